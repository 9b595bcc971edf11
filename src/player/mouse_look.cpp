#include "player/mouse_look.h"

#include "platform/input.h"
#include "platform/level.h"
#include "platform/prefs.h"

#include <cmath>

namespace kestrin {

KESTRIN_DESCRIBE(
    MouseLook, "",
    ({KESTRIN_FIELD(MouseLook, PlatformConfig), KESTRIN_FIELD(MouseLook, LockCursor),
      KESTRIN_FIELD(MouseLook, MouseSensitivity), KESTRIN_FIELD(MouseLook, MousePadSensitivity),
      KESTRIN_FIELD(MouseLook, MaxY), KESTRIN_FIELD(MouseLook, MinY), KESTRIN_FIELD(MouseLook, PlayerBody),
      KESTRIN_FIELD(MouseLook, Around), KESTRIN_FIELD(MouseLook, X), KESTRIN_FIELD(MouseLook, Y),
      KESTRIN_FIELD(MouseLook, XRotation)}),
    ({KESTRIN_OP(MouseLook, AimWindows), KESTRIN_OP(MouseLook, AimAndroid), KESTRIN_OP(MouseLook, MousePad)}))

namespace {
// Lower bound first, as the look has always clamped: with MinY above MaxY a pitch below MinY becomes MinY and
// any other becomes MaxY.
float ClampPitch(float a, float lo, float hi) {
    if (a < lo) return lo;
    if (a > hi) return hi;
    return a;
}
} // namespace

void MouseLook::Validate(LevelWarnings& w) const {
    if (!PlayerBody) w.Empty("PlayerBody", "the camera pitches but nothing turns left or right");
    if (MinY > MaxY)
        w.Warn("MinY",
               "above MaxY: a pitch below MinY is set to MinY and any other to MaxY, so the view flips "
               "between the two every frame");
}

void MouseLook::Start() {
    if (LockCursor) Engine::Get().input().cursorLocked = true;
}

void MouseLook::Update() {
    if (PlatformConfig == JoystickCongif::Windows) {
        if (!Aim("Mouse X", "Mouse Y")) return;
    } else {
        if (!Aim("LeftJoystickX", "LeftJoystickY")) return;
    }
    MousePad();
}

void MouseLook::AimWindows() { Aim("Mouse X", "Mouse Y"); }
void MouseLook::AimAndroid() { Aim("LeftJoystickX", "LeftJoystickY"); }

// A stored value that is not a number would spoil the body's orientation for good (and every pose saved from
// it), so it counts as absent.
float MouseLook::Sensitivity(const char* key, float def, bool& warned) {
    float v = PlayerPrefs::GetFloat(key, def);
    if (std::isfinite(v)) return v;
    if (!warned) {
        warned = true;
        Debug::LogWarning(std::string("MouseLook on \"") + gameObject().name +
                          "\": the stored look sensitivity \"" + key + "\" is not a finite number; using " +
                          FormatFloat(def));
    }
    return def;
}

bool MouseLook::Aim(const char* axisX, const char* axisY) {
    MouseSensitivity = Sensitivity("Controller", 100.0f, warnedController_);
    float dt = Time::deltaTime();
    X = Input::GetAxis(axisX) * MouseSensitivity * dt;
    Y = Input::GetAxis(axisY) * MouseSensitivity * dt;
    return LookStep(X, Y);
}

// The drag is already this frame's distance, so no frame time: touch still turns while the game is paused.
void MouseLook::MousePad() {
    MousePadSensitivity = Sensitivity("Touchpad", 0.1f, warnedTouchpad_);
    X = MousePadSensitivity * Around.x;
    Y = MousePadSensitivity * Around.y;
    LookStep(X, Y);
}

bool MouseLook::LookStep(float yaw, float pitch) {
    XRotation = ClampPitch(XRotation - pitch, MinY, MaxY);
    transform().SetLocalRotation(Euler(XRotation, 0, 0));
    GameObject* body = PlayerBody.get();
    if (!body) return false;
    body->transform().Rotate(Vector3(0, 1, 0), yaw, Space::Self);
    return true;
}

} // namespace kestrin
