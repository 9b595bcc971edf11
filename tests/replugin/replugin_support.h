// Shared helpers for the small-shadow plugin tests: building box arrays,
// handing a view to the plugin and calling it with guard entries around the
// output arrays.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "replugin.h"
#include "replugin_reference.h"

namespace kestrin::replugin::testing {

inline constexpr int Guard = 0x5A5A5A5A;
inline constexpr int GuardCount = 8;

struct Box {
    float cx, cy, cz, sx, sy, sz;
};

inline std::vector<float> Flatten(const std::vector<Box>& boxes) {
    std::vector<float> out;
    for (const Box& b : boxes)
        out.insert(out.end(), {b.cx, b.cy, b.cz, b.sx, b.sy, b.sz});
    return out;
}

// Forward and up only orient the camera; pass them so a test can turn it.
inline void ApplyView(const ReferenceView& v, float fx = 0.0f, float fy = 0.0f, float fz = 1.0f) {
    SetFrustum(16.0f / 9.0f, v.fovDegrees, 0.1f, v.farClip, v.x, v.y, v.z, fx, fy, fz, 0.0f, 1.0f, 0.0f);
}

// Distance at which a sphere of radius r appears `pixels` high on the
// 1080-pixel reference screen, by the small-angle rule r * k / d.
inline double DistanceForPixels(double radius, double fovDegrees, double pixels) {
    const double k = REPLUGIN_REFERENCE_HEIGHT / std::tan(fovDegrees * std::numbers::pi / 360.0);
    return radius * k / pixels;
}

struct CheckOutcome {
    std::vector<int> results; // verdicts after the call
    std::vector<int> changes; // the first change-count entries of resultsDiff
    int changeCount = -1;
    bool guardsIntact = true;
};

// Calls CheckBounds on `initial` verdicts, as a caller would, with guard
// entries before and after both output arrays. The odd number of leading
// guards also leaves the arrays off 16-byte alignment.
inline CheckOutcome RunCheck(const float* bounds, const std::vector<int>& initial, float threshold) {
    constexpr int lead = 3;
    const int count = int(initial.size());
    std::vector<int> results(lead + count + GuardCount, Guard);
    std::copy(initial.begin(), initial.end(), results.begin() + lead);
    std::vector<int> diff(lead + count + GuardCount, Guard);
    int changeCount = 12345; // whatever is there on entry must not matter
    CheckBounds(bounds, count, results.data() + lead, threshold, diff.data() + lead, &changeCount);

    CheckOutcome out;
    out.changeCount = changeCount;
    for (int g = 0; g < lead + count + GuardCount; ++g) {
        if (g >= lead && g < lead + count) continue;
        out.guardsIntact = out.guardsIntact && results[g] == Guard && diff[g] == Guard;
    }
    out.results.assign(results.begin() + lead, results.begin() + lead + count);
    if (changeCount >= 0 && changeCount <= count)
        out.changes.assign(diff.begin() + lead, diff.begin() + lead + changeCount);
    return out;
}

inline CheckOutcome RunCheck(const std::vector<float>& bounds, const std::vector<int>& initial,
                             float threshold) {
    return RunCheck(bounds.data(), initial, threshold);
}

// Boxes from pebbles to buildings, near and far, around the origin.
inline std::vector<Box> RandomBoxes(int count, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> position(-300.0f, 300.0f);
    std::uniform_real_distribution<float> logSize(std::log(0.05f), std::log(40.0f));
    std::vector<Box> boxes;
    for (int i = 0; i < count; ++i)
        boxes.push_back({position(rng), position(rng) * 0.1f, position(rng), std::exp(logSize(rng)),
                         std::exp(logSize(rng)), std::exp(logSize(rng))});
    return boxes;
}

} // namespace kestrin::replugin::testing
