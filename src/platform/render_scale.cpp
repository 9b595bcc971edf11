#include "platform/render_scale.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

constexpr int kMinSteps = 40, kMaxSteps = 80; // kMinRenderScale and kMaxRenderScale over kGrid
constexpr int kStepLimit = 4;                 // kMaxStep over kGrid

// The grid step at or below a scale; a hair under a grid line counts as on it.
int StepsBelow(double s) { return static_cast<int>(std::floor(s / RenderScaleController::kGrid + 1e-6)); }

} // namespace

void RenderScaleController::Reset(float scale) {
    steps_ = std::isfinite(scale) ? std::clamp(StepsBelow(scale), kMinSteps, kMaxSteps) : kMaxSteps;
    count_ = 0;
}

float RenderScaleController::Feed(double frameMs, double budgetMs) {
    if (!(frameMs > 0) || !std::isfinite(frameMs) || !(budgetMs > 0) || !std::isfinite(budgetMs))
        return scale();
    recent_[count_ % kWindow] = frameMs;
    ++count_;
    if (count_ < static_cast<std::size_t>(kWindow)) return scale();
    // The median of the last frames: one hitch (a load, a page fault) moves nothing.
    std::array<double, kWindow> sorted = recent_;
    std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
    const double t = sorted[kWindow / 2];
    // A frame's cost grows about with its pixels, the square of the scale: the scale that would take the
    // aimed share of the budget.
    const int fit = StepsBelow(scale() * std::sqrt(kAim * budgetMs / t));
    int next = steps_;
    if (t > budgetMs)
        next = std::min(fit, steps_ - 1); // over: down, at least a step
    else if (count_ >= static_cast<std::size_t>(kRaiseFrames) && fit > steps_)
        next = fit; // room held for a while: up to what is predicted to fit
    // Between the two (under the budget, but a step up would not fit the aim) the scale holds: that band
    // keeps it from going back and forth.
    next = std::clamp(std::clamp(next, steps_ - kStepLimit, steps_ + kStepLimit), kMinSteps, kMaxSteps);
    if (next != steps_) {
        steps_ = next;
        count_ = 0;
    }
    return scale();
}

} // namespace kestrin
