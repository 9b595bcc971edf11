#pragma once
// Watches a value that components move frame by frame (a volume fade, a mixer's cutoff, a damped animator
// parameter), so that observers hear where its motion starts and where it ends instead of every frame.
#include <algorithm>
#include <cmath>

namespace kestrin {

class ChangeWatch {
  public:
    enum class Report { None, Start, Through, End };
    // A change per frame at or below this share of the value's size (at least 1) counts as standing still:
    // a fade toward its target creeps on long after it is done to the ear or the eye.
    static constexpr float kStill = 1e-4f;
    // Creeping this share away from the last report still counts as a move, so a very slow fade is heard too.
    static constexpr float kDrift = 0.05f;

    // Called once a frame with the value as it now stands; the first call only takes the value in. With an
    // interval above 0, a value still moving is reported again once that much time has passed.
    Report Observe(float v, double now, double interval = 0) {
        if (!seen_) {
            seen_ = true;
            last_ = reported_ = v;
            return Report::None;
        }
        float scale = std::max(1.0f, std::abs(v));
        bool still = std::abs(v - last_) <= kStill * scale;
        float before = last_;
        last_ = v;
        if (!moving_) {
            if (still && std::abs(v - reported_) <= kDrift * scale) return Report::None;
            moving_ = true;
            from_ = still ? reported_ : before;
            return Mark(v, now, Report::Start);
        }
        if (still) {
            moving_ = false;
            return Mark(v, now, Report::End);
        }
        if (interval > 0 && now - reportedAt_ >= interval) return Mark(v, now, Report::Through);
        return Report::None;
    }
    // Where the motion reported by the last Start set out from.
    float from() const { return from_; }
    float reported() const { return reported_; }
    bool moving() const { return moving_; }

  private:
    Report Mark(float v, double now, Report r) {
        reported_ = v;
        reportedAt_ = now;
        return r;
    }
    bool seen_ = false, moving_ = false;
    float last_ = 0, reported_ = 0, from_ = 0;
    double reportedAt_ = 0;
};

} // namespace kestrin
