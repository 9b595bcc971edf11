#include "platform/master_limiter.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

MasterLimiter::MasterLimiter(float ceilingDb, int lookaheadFrames, float releaseSeconds, int sampleRate)
    : ceiling_(std::pow(10.0f, ceilingDb / 20.0f)), lookahead_(std::max(1, lookaheadFrames)),
      release_(1.0f - std::exp(-1.0f / (std::max(1e-3f, releaseSeconds) *
                                        static_cast<float>(std::max(1, sampleRate))))),
      delay_(static_cast<std::size_t>(lookahead_) * 2, 0.0f),
      needed_(static_cast<std::size_t>(lookahead_), 1.0f) {}

void MasterLimiter::Process(float* stereo, std::size_t frames) {
    const std::size_t n = static_cast<std::size_t>(lookahead_);
    for (std::size_t f = 0; f < frames; ++f) {
        float l = stereo[2 * f], r = stereo[2 * f + 1];
        float peak = std::max(std::fabs(l), std::fabs(r));
        float need = peak > ceiling_ ? ceiling_ / peak : 1.0f;
        // The frame leaving the delay line now, and what the coming frames will need.
        float outL = delay_[2 * at_], outR = delay_[2 * at_ + 1], outNeed = needed_[at_];
        delay_[2 * at_] = l;
        delay_[2 * at_ + 1] = r;
        needed_[at_] = need;
        at_ = (at_ + 1) % n;
        float target = *std::min_element(needed_.begin(), needed_.end());
        if (target < gain_) {
            // Down in time for the peak: by the lookahead's end the gain has reached what it needs.
            gain_ += (target - gain_) / static_cast<float>(n);
        } else {
            gain_ += (target - gain_) * release_;
        }
        // What leaves never passes the ceiling, whatever the envelope did.
        float g = std::min(gain_, outNeed);
        stereo[2 * f] = outL * g;
        stereo[2 * f + 1] = outR * g;
    }
}

} // namespace kestrin
