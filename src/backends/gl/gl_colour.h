#pragma once
// Colours as the level gives them (screen terms) turned into the linear terms light is added up in.
#include "platform/types.h"

#include <algorithm>
#include <cmath>

namespace kestrin::gl {

inline float SrgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

inline glm::vec3 SrgbToLinear(const Color& c) {
    return {SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b)};
}

inline float LinearToSrgb(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// The shaders' filmic curve, on the CPU.
inline float Filmic(float x) {
    return std::clamp((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f, 1.0f);
}

// The exposed linear light that the filmic curve and the screen encoding turn into the screen value s, so a
// colour given on screen terms (the fog's) can be mixed before the curve and still come out as given.
inline float ExposedLinearFor(float s) {
    float lo = 0, hi = 64;
    for (int i = 0; i < 40; ++i) {
        float mid = 0.5f * (lo + hi);
        (LinearToSrgb(Filmic(mid)) < s ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

} // namespace kestrin::gl
