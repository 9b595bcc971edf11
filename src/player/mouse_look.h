#pragma once
// The first-person view: pitch on the camera, yaw on the body, from the profile's look axes and the touch
// drag.
#include "platform/engine.h"

namespace kestrin {

class MouseLook : public Component {
    KESTRIN_COMPONENT(MouseLook)
  public:
    enum class JoystickCongif { Android = 0, Windows = 1 };

    JoystickCongif PlatformConfig = JoystickCongif::Windows;
    bool LockCursor = false;
    float MouseSensitivity = 100;
    float MousePadSensitivity = 0.1f;
    float MaxY = 90;
    float MinY = -90;
    Ref<GameObject> PlayerBody;
    Vector2 Around{0};
    float X = 0;
    float Y = 0;
    float XRotation = 0;

    void Start() override;
    void Update() override;
    void Validate(LevelWarnings& w) const override;

    void AimWindows();
    void AimAndroid();
    void MousePad();

  private:
    // False when there is no body to turn; the frame's look ends there.
    bool LookStep(float yaw, float pitch);
    bool Aim(const char* axisX, const char* axisY);
    float Sensitivity(const char* key, float def, bool& warned);
    bool warnedController_ = false;
    bool warnedTouchpad_ = false;
};
KESTRIN_ENUM(MouseLook::JoystickCongif, Android, Windows)

} // namespace kestrin
