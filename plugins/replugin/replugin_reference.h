// A plain one-box-at-a-time version of the small-shadow rule, for tests and
// benchmarks only: it is not part of the shared library. It takes the view
// directly instead of keeping it in static storage, and computes the same
// float expressions in the same order as the plugin, so both must agree on
// every box, bit for bit, including at the threshold.
#pragma once

#include <algorithm>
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
    float sizeFactor = INFINITY; // max(1/4, (k / 2T)^2)
    float farSq = INFINITY;
};

inline ReferenceConstants ReferenceConstantsFor(const ReferenceView& view, float threshold) {
    ReferenceConstants c;
    c.usable = view.fovDegrees > 0.0f && view.fovDegrees < 180.0f && view.farClip > 0.0f &&
               std::isfinite(view.x) && std::isfinite(view.y) && std::isfinite(view.z);
    if (!c.usable) return c;
    const double k =
        REPLUGIN_REFERENCE_HEIGHT / std::tan(double(view.fovDegrees) * (std::numbers::pi / 360.0));
    if (threshold > 0.0f) {
        const double half = k / (2.0 * double(threshold));
        const double factor = std::max(0.25, half * half);
        c.sizeFactor = factor > FLT_MAX ? FLT_MAX : float(factor);
    }
    const double farSq = double(view.farClip) * view.farClip;
    c.farSq = farSq > FLT_MAX ? INFINITY : float(farSq);
    return c;
}

inline int ReferenceVerdict(const ReferenceView& view, const ReferenceConstants& c, const float* box) {
    if (!c.usable) return 1;
    const float dx = box[0] - view.x;
    const float dy = box[1] - view.y;
    const float dz = box[2] - view.z;
    const float distSq = dx * dx + dy * dy + dz * dz;
    const float diagonalSq = box[3] * box[3] + box[4] * box[4] + box[5] * box[5];

    // Camera outside the sphere (d > r) and apparent diameter r k / d below T:
    // d^2 > r^2 and r^2 k^2 < T^2 d^2, with r^2 = diagonal^2 / 4.
    if (diagonalSq * c.sizeFactor < distSq) return 0;
    // Whole sphere beyond the far clip, d > far + r, squared twice:
    // d^2 - (r^2 + far^2) > 2 far r.
    const float margin = distSq - (diagonalSq * 0.25f + c.farSq);
    if (margin > 0.0f && margin * margin > c.farSq * diagonalSq) return 0;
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

} // namespace kestrin::replugin
