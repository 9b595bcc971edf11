#pragma once
// The first-person body: reads the movement input of the current profile, drives the animator and moves the
// character body, and latches the run.
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"

#include <string>

namespace kestrin {

class PlayerController : public Component {
    KESTRIN_COMPONENT(PlayerController)
  public:
    enum class JoystickCongif { Android = 0, Windows = 1 };

    JoystickCongif PlatformConfig = JoystickCongif::Windows;
    Ref<Animator> Anim;
    std::string Forward = "Forward";
    std::string Right = "Right";
    Ref<CharacterBody> Controller;
    float H = 0;
    float V = 0;
    Vector2 VirtualMove{0};

  private:
    float currenSpeed = 0;

  public:
    float speed = 3;
    float speedRun = 7;
    float Gravity = -9.81f;
    bool isRunning = false;

    void Update() override;
    void Validate(LevelWarnings& w) const override;

    void Run();
    void Walk();
    void VibrationConect();
    void VibrationDeisconect();
    void WindowsMovement();
    void AndroidMovement();

    // The speed factor of the coming frame's displacement.
    float currentSpeedFactor() const { return currenSpeed; }

  private:
    // False when the level data lacks what the step needs; the frame's step ends there.
    bool MoveBody();
    void CheckRunWindows();
    void CheckRunAndroid();
};
KESTRIN_ENUM(PlayerController::JoystickCongif, Android, Windows)

} // namespace kestrin
