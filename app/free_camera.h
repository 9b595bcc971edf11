#pragma once
// A camera for looking round a level without walking the player there: it flies from where the main camera
// is, with the movement keys, the mouse or a controller's sticks, while the game gets no input and its time
// stands still (T lets it run). The main camera is never moved: the picture is only drawn from the flying
// pose, so the player's own view comes back as it was when the flight ends.
#include "platform/engine.h"
#include "platform/math.h"

namespace kestrin {

class FreeCamera final : public EngineSystem {
  public:
    // Metres a second, and how much faster with Shift (or the left stick pressed in).
    static constexpr float kSpeed = 4, kFast = 4;
    // Degrees of turn per pixel of mouse movement, and per second of a stick held over.
    static constexpr float kMouseDegrees = 0.15f, kStickDegrees = 120;

    explicit FreeCamera(Engine& engine);
    ~FreeCamera() override;
    FreeCamera(const FreeCamera&) = delete;
    FreeCamera& operator=(const FreeCamera&) = delete;

    void SetOn(bool on);
    bool on() const { return on_; }
    // Whether the game's time runs while flying (off at the start of each flight; T switches it).
    bool timeRuns() const { return timeRuns_; }
    // Between frames: Shift+F3 starts and ends the flight, T switches the game's time while flying.
    void HandleKeys();
    // Flies by the frame's input just before the frame is drawn.
    void FrameOutput(float dt) override;

    const Vector3& position() const { return position_; }
    const Quaternion& rotation() const { return rotation_; }

  private:
    void TakeCameraPose();
    Engine& engine_;
    bool on_ = false, timeRuns_ = false;
    bool needsPose_ = false;
    // The start rotation is kept exactly until the look turns, so a flight that does not turn draws just
    // what the player's camera would.
    bool turned_ = false;
    float yaw_ = 0, pitch_ = 0;
    Vector3 position_{0};
    Quaternion rotation_{1, 0, 0, 0};
};

} // namespace kestrin
