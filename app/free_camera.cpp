/*
 * Flies a separate view through the level while the game's input is diverted and its time is held.
 * SetOn switches these together and leaves a request for a starting pose, which FrameOutput
 * fulfils from the main camera before it moves anything. FrameOutput then writes the pose into the
 * render state each frame, and switching off clears the override there.
 */
#include "free_camera.h"

#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

constexpr float kStickDeadZone = 0.19f; // as the game's own stick bindings
constexpr float kDegrees = 57.29577951308232f;

float Stick(const DeviceState& d, const char* axis) {
    const float* v = d.GamepadAxis(axis);
    return v && std::abs(*v) > kStickDeadZone ? std::clamp(*v, -1.0f, 1.0f) : 0.0f;
}

// Each list counts once, so W with the up arrow is still 1, and W with S is 0.
float Keys(const DeviceState& d, std::initializer_list<const char*> plus,
           std::initializer_list<const char*> minus) {
    float v = 0;
    for (const char* k : plus)
        if (d.HasKey(k)) {
            v += 1;
            break;
        }
    for (const char* k : minus)
        if (d.HasKey(k)) {
            v -= 1;
            break;
        }
    return v;
}

const char* const kKeysNotice =
    "Free camera: W A S D fly, E / Q (Space / C) up and down, Shift faster, the mouse or the sticks look. "
    "T: the game's time runs or stands still (standing still now). Shift+F3: back to the player.";

} // namespace

FreeCamera::FreeCamera(Engine& engine) : engine_(engine) { engine_.AddSystem(this); }

FreeCamera::~FreeCamera() {
    // Gives input, time and view back to the game while the engine still knows this system; the
    // engine must outlive it.
    SetOn(false);
    engine_.RemoveSystem(this);
}

void FreeCamera::SetOn(bool on) {
    if (on == on_) return;
    on_ = on;
    // Each flight starts with the game's time standing still, as its notice says.
    if (on) timeRuns_ = false;
    engine_.input().SetDivert(on);
    engine_.SetTimeHeld(on && !timeRuns_);
    RenderState& r = engine_.render();
    if (on) {
        // The pose is taken when the next frame has run its steps, just before it is drawn.
        needsPose_ = true;
        turned_ = false;
        engine_.ui().ShowNotice(kKeysNotice, 6);
    } else {
        r.viewOverride = false;
        engine_.ui().ShowNotice("Free camera off: the player's view", 1.5f);
    }
}

void FreeCamera::HandleKeys() {
    InputSystem& in = engine_.input();
    bool shift = in.DeviceKey("left shift") || in.DeviceKey("right shift");
    if (shift && in.DeviceKeyDown("f3")) {
        // Leaves at once, so a T pressed in the same frame does not switch the time as well.
        SetOn(!on_);
        return;
    }
    if (on_ && in.DeviceKeyDown("t")) {
        timeRuns_ = !timeRuns_;
        engine_.SetTimeHeld(!timeRuns_);
        engine_.ui().ShowNotice(
            timeRuns_ ? "Free camera: the game's time runs" : "Free camera: the game's time stands still", 2);
    }
}

void FreeCamera::TakeCameraPose() {
    needsPose_ = false;
    // Without a main camera the last pose stays in use.
    if (Camera* cam = Camera::main()) {
        position_ = cam->transform().position();
        rotation_ = cam->transform().rotation();
    }
    // Yaw and pitch of the view's forward direction; a roll is dropped once the look turns.
    Vector3 f = rotation_ * Vector3(0, 0, 1);
    // Forward (1, 0, 0) gives yaw 90; a forward y of -0.5 gives pitch 30, so looking down is
    // positive.
    yaw_ = std::atan2(f.x, f.z) * kDegrees;
    pitch_ = std::asin(std::clamp(-f.y, -1.0f, 1.0f)) * kDegrees;
}

void FreeCamera::FrameOutput(float) {
    if (!on_) return;
    if (needsPose_) TakeCameraPose();
    const DeviceState& d = engine_.input().devices();
    // Real time: the game's may be standing still.
    const float dt = engine_.unscaledDeltaTime();

    // Mouse movement is already a distance per frame, so only the stick's rate is scaled by dt: 10
    // pixels turn 1.5 degrees, a full stick 2 degrees in 1/60 s.
    float turnX = d.mouseDelta.x * kMouseDegrees + Stick(d, "rightX") * kStickDegrees * dt;
    float turnY = d.mouseDelta.y * kMouseDegrees + Stick(d, "rightY") * kStickDegrees * dt;
    if (turnX != 0 || turnY != 0) {
        turned_ = true;
        yaw_ = std::fmod(yaw_ + turnX, 360.0f);
        pitch_ = std::clamp(pitch_ - turnY, -89.0f, 89.0f);
    }
    if (turned_) rotation_ = Euler(pitch_, yaw_, 0);

    float forward = Keys(d, {"w", "up"}, {"s", "down"}) + Stick(d, "leftY");
    float right = Keys(d, {"d", "right"}, {"a", "left"}) + Stick(d, "leftX");
    float up = Keys(d, {"e", "space"}, {"q", "c"}) + (d.HasButton("RB") ? 1.0f : 0.0f) -
               (d.HasButton("LB") ? 1.0f : 0.0f);
    bool fast = d.HasKey("left shift") || d.HasKey("right shift") || d.HasButton("leftStick");
    // Forward and sideways follow the look, up and down the world's vertical.
    Vector3 move = rotation_ * Vector3(right, 0, forward) + Vector3(0, up, 0);
    if (SqrMagnitude(move) > 0) position_ += move * (kSpeed * (fast ? kFast : 1.0f) * dt);

    RenderState& r = engine_.render();
    r.viewOverride = true;
    r.viewPosition = position_;
    r.viewRotation = rotation_;
}

} // namespace kestrin
