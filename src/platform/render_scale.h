#pragma once
// The dynamic render scale: fed the time each frame took to draw and the time the frame-rate target allows,
// it lowers the 3D picture's scale when recent frames run over and raises it when they leave room. It reads
// no clock, so a test can feed it any model of a frame's cost.
#include <array>
#include <cstddef>

namespace kestrin {

// The range a render scale may take, as a fraction of the screen's width and height.
inline constexpr float kMinRenderScale = 0.5f, kMaxRenderScale = 1.0f;

class RenderScaleController {
  public:
    // Scales are kept on a grid this fine: a step of it moves a 1280-pixel-wide picture by 16 pixels.
    static constexpr float kGrid = 1.0f / 80;
    // A decision to lower waits for this many frames at the current scale; to raise, for kRaiseFrames.
    static constexpr int kWindow = 8, kRaiseFrames = 30;
    // No step moves the scale by more than this, so a change goes unnoticed.
    static constexpr float kMaxStep = 0.05f;
    // Aimed at this share of the budget, so a frame's ordinary jitter does not push it over.
    static constexpr double kAim = 0.94;

    explicit RenderScaleController(float start = kMaxRenderScale) { Reset(start); }

    // Starts again from `scale` (held in range), forgetting the frames seen.
    void Reset(float scale);
    // One frame drawn at the current scale took frameMs where budgetMs is allowed; returns the scale for the
    // next frame. A time that is not a positive number is not counted.
    float Feed(double frameMs, double budgetMs);
    float scale() const { return static_cast<float>(steps_) / 80.0f; }

  private:
    int steps_ = 80; // the scale in grid steps
    std::array<double, kWindow> recent_{};
    std::size_t count_ = 0; // frames seen at the current scale
};

} // namespace kestrin
