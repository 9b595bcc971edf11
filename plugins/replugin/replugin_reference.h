// A plain one-box-at-a-time version of the small-shadow rule, for tests and
// benchmarks only: it is not part of the shared library. It takes the view
// directly instead of keeping it in static storage, and computes the same
// float expressions in the same order as the plugin, so both must agree on
// every box, bit for bit, including at the threshold.
#pragma once

#include <cfloat>
#include <cmath>
#include <numbers>

#include "replugin.h"

namespace kestrin::replugin {

struct ReferenceView {
    float fovDegrees = 60.0f;
    float farClip = 1000.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct ReferenceConstants {
    bool usable = false;
    float kSq = 0.0f, tSq = 0.0f, farSq = INFINITY, farSq4 = INFINITY;
};

inline float ToFloatOrInfinity(double x) { return x > FLT_MAX ? INFINITY : float(x); }

inline ReferenceConstants ReferenceConstantsFor(const ReferenceView& view, float threshold) {
    ReferenceConstants c;
    c.usable = view.fovDegrees > 0.0f && view.fovDegrees < 180.0f && view.farClip > 0.0f &&
               std::isfinite(view.x) && std::isfinite(view.y) && std::isfinite(view.z);
    if (!c.usable) return c;
    const double k = REPLUGIN_REFERENCE_HEIGHT / std::tan(double(view.fovDegrees) * (std::numbers::pi / 360.0));
    c.kSq = k * k > FLT_MAX ? FLT_MAX : float(k * k);
    c.tSq = threshold > 0.0f ? threshold * threshold : 0.0f;
    c.farSq = ToFloatOrInfinity(double(view.farClip) * view.farClip);
    c.farSq4 = ToFloatOrInfinity(4.0 * view.farClip * view.farClip);
    return c;
}

inline int ReferenceVerdict(const ReferenceView& view, const ReferenceConstants& c, const float* box) {
    if (!c.usable) return 1;
    const float dx = box[0] - view.x;
    const float dy = box[1] - view.y;
    const float dz = box[2] - view.z;
    const float distSq = dx * dx + dy * dy + dz * dz;
    const float diagonalSq = box[3] * box[3] + box[4] * box[4] + box[5] * box[5];
    const float radiusSq = diagonalSq * 0.25f;

    // Camera outside the sphere and apparent diameter r k / d below the threshold.
    if (distSq > radiusSq && radiusSq * c.kSq < c.tSq * distSq) return 0;
    // Whole sphere beyond the far clip: d > far + r.
    const float margin = distSq - radiusSq - c.farSq;
    if (margin > 0.0f && margin * margin > c.farSq4 * radiusSq) return 0;
    return 1;
}

inline void ReferenceCheckBounds(const ReferenceView& view, const float* bounds, int count, int* results,
                                 float threshold, int* resultsDiff, int* changeCount) {
    const ReferenceConstants c = ReferenceConstantsFor(view, threshold);
    *changeCount = 0;
    for (int i = 0; i < count; ++i) {
        const int verdict = ReferenceVerdict(view, c, bounds + 6 * i);
        if (results[i] != verdict) resultsDiff[(*changeCount)++] = i;
        results[i] = verdict;
    }
}

}  // namespace kestrin::replugin
