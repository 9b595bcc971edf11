#include "player/player_controller.h"

#include "platform/input.h"
#include "platform/level.h"

namespace kestrin {

KESTRIN_DESCRIBE(
    PlayerController, "",
    ({KESTRIN_FIELD(PlayerController, PlatformConfig), KESTRIN_FIELD(PlayerController, Anim),
      KESTRIN_FIELD(PlayerController, Forward), KESTRIN_FIELD(PlayerController, Right),
      KESTRIN_FIELD(PlayerController, Controller), KESTRIN_FIELD(PlayerController, H),
      KESTRIN_FIELD(PlayerController, V), KESTRIN_FIELD(PlayerController, VirtualMove),
      KESTRIN_FIELD(PlayerController, speed), KESTRIN_FIELD(PlayerController, speedRun),
      KESTRIN_FIELD(PlayerController, Gravity), KESTRIN_FIELD(PlayerController, isRunning)}),
    ({KESTRIN_OP(PlayerController, Run), KESTRIN_OP(PlayerController, Walk),
      KESTRIN_OP(PlayerController, VibrationConect), KESTRIN_OP(PlayerController, VibrationDeisconect),
      KESTRIN_OP(PlayerController, WindowsMovement), KESTRIN_OP(PlayerController, AndroidMovement)}))

void PlayerController::Validate(LevelWarnings& w) const {
    if (!Anim) w.Empty("Anim", "the player reads its input but neither animates nor moves");
    if (!Controller)
        w.Empty("Controller", "the player animates but does not move, and never starts or ends a run");
}

void PlayerController::Update() {
    if (PlatformConfig == JoystickCongif::Windows)
        WindowsMovement();
    else
        AndroidMovement();
}

// Neither the axis input nor the joystick is normalised: a diagonal is faster, and on touch the two add up.
// The downward pull is a constant speed, not an acceleration, so the body stays pressed to the ground.
bool PlayerController::MoveBody() {
    CharacterBody* body = Controller.get();
    if (!body) return false;
    Transform& t = transform();
    Vector3 d = (t.right() * H + t.forward() * V + t.up() * Gravity) * currenSpeed * Time::deltaTime();
    body->Move(d);
    return true;
}

void PlayerController::WindowsMovement() {
    H = Input::GetAxis("Horizontal");
    V = Input::GetAxis("Vertical");
    Animator* anim = Anim.get();
    if (!anim) return;
    anim->SetFloat(Right, H);
    anim->SetFloat(Forward, V);
    if (!MoveBody()) return;
    CheckRunWindows();
}

void PlayerController::AndroidMovement() {
    H = Input::GetAxis("Horizontal") + VirtualMove.x;
    V = Input::GetAxis("Vertical") + VirtualMove.y;
    Animator* anim = Anim.get();
    if (!anim) return;
    float dt = Time::deltaTime();
    anim->SetFloat(Right, H, 0.1f, dt);
    anim->SetFloat(Forward, V, 0.1f, dt);
    if (!MoveBody()) return;
    CheckRunAndroid();
    if (H == 0 && V <= 0) {
        anim->SetBool("Run", false);
        isRunning = false;
    }
}

// A latch: once started, the run lasts through any input until the player is at rest.
void PlayerController::CheckRunWindows() {
    Animator* anim = Anim.get();
    if (Input::GetButtonDown("Run") && !isRunning && V >= 0.5f) {
        isRunning = true;
        currenSpeed = speedRun;
        anim->SetBool("Run", true);
    }
    if (H == 0 && V <= 0) {
        anim->SetBool("Run", false);
        isRunning = false;
        currenSpeed = speed;
    }
}

// The flag is raised only by the on-screen control; it survives slow input, which walks meanwhile.
void PlayerController::CheckRunAndroid() {
    Animator* anim = Anim.get();
    if (isRunning && V >= 0.5f) {
        currenSpeed = speedRun;
        anim->SetBool("Run", true);
    } else {
        currenSpeed = speed;
        anim->SetBool("Run", false);
    }
}

void PlayerController::Run() { isRunning = true; }
void PlayerController::Walk() { isRunning = false; }

// Haptics are not wired to anything yet.
void PlayerController::VibrationConect() {}
void PlayerController::VibrationDeisconect() {}

} // namespace kestrin
