#include "platform/post_effects.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

namespace kestrin {

namespace {

constexpr float kUnheld = std::numeric_limits<float>::infinity();

// Glow round the bright parts, added as light so the brightest glow the most.
constexpr const char* kBloom = R"(
vec3 Bloom(vec3 c, vec4 fx) {
    return c + (texture(uBloomTex, vUv).rgb * 1.2 + texture(uHaloTex, vUv).rgb * 0.8) * fx.x;
}
)";

// A lens's colour fringe: red taken a little further out from the middle and blue a little further in, by
// nothing in the middle and most in the corners. Added as the difference, so light added before it stays.
constexpr const char* kChromaticFringe = R"(
vec3 ChromaticFringe(vec3 c, vec4 fx) {
    vec2 d = vUv - 0.5;
    float r = length(d * vec2(uAspect, 1.0)) / length(vec2(0.5 * uAspect, 0.5));
    vec2 shift = d * (fx.x * 0.02 * r);
    c.r += texture(uScene, vUv + shift).r - texture(uScene, vUv).r;
    c.b += texture(uScene, vUv - shift).b - texture(uScene, vUv).b;
    return c;
}
)";

// A little desaturated, a gentle S-curve (deeper shadows, firmer highlights) and the tint, which colours the
// shadows most and leaves the highlights nearly neutral.
constexpr const char* kColorGrading = R"(
vec3 GradeTinted(vec3 c, vec3 tint) {
    float l = Luma(c);
    vec3 g = mix(vec3(l), c, 0.82);
    g = mix(g, g * g * (3.0 - 2.0 * g), 0.3);
    g *= mix(tint, vec3(1.0), clamp(l, 0.0, 1.0) * 0.6);
    return g;
}
vec3 ColorGrading(vec3 c, vec4 fx) {
    return mix(c, clamp(GradeTinted(c, fx.yzw), 0.0, 1.0), fx.x);
}
)";

// 0 in the middle of the screen, 1 in its corners; the middle is left as it is.
constexpr const char* kVignette = R"(
vec3 Vignette(vec3 c, vec4 fx) {
    vec2 d = (vUv - 0.5) * vec2(uAspect, 1.0);
    float r = length(d) / length(vec2(0.5 * uAspect, 0.5));
    return c * (1.0 - fx.x * 0.35 * smoothstep(0.5, 1.0, r));
}
)";

// Two uniform values summed: a triangular noise of mean 0 in [-1, 1], strongest in the mid-tones and faint in
// black, so the dark stays dark rather than turning grey.
constexpr const char* kFilmGrain = R"(
vec3 FilmGrain(vec3 c, vec4 fx) {
    uint h = Hash(uvec3(uvec2(gl_FragCoord.xy), uSeed));
    float n = float(h & 0xFFFFu) / 65535.0 + float(h >> 16u) / 65535.0 - 1.0;
    float l = clamp(Luma(c), 0.0, 1.0);
    return c + n * fx.x * 0.05 * sqrt(l) * (1.0 - 0.6 * l);
}
)";

// The glow and the fringe on the light, then the grade, the vignette and the grain (on top, as film's is).
constexpr PostEffect kEffects[] = {
    {"Bloom", PostStage::kLinear, 4, {{"threshold", 1, {0.8f}, 0, 0.99f}}, 1, true, kBloom},
    {"ChromaticFringe", PostStage::kLinear, 4, {}, 0, false, kChromaticFringe},
    {"ColorGrading",
     PostStage::kScreen,
     1,
     {{"tint", 3, {0.94f, 1.0f, 1.04f}, -kUnheld, kUnheld}},
     1,
     false,
     kColorGrading},
    {"Vignette", PostStage::kScreen, 1.5f, {}, 0, false, kVignette},
    {"FilmGrain", PostStage::kScreen, 4, {}, 0, false, kFilmGrain},
};
static_assert(std::size(kEffects) <= kMaxPostEffects, "the frame's figures hold kMaxPostEffects rows");

} // namespace

std::span<const PostEffect> PostEffects() { return kEffects; }

int PostEffectIndex(const char* name) {
    for (std::size_t i = 0; i < std::size(kEffects); ++i)
        if (std::strcmp(kEffects[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

const char* PostEffectNames() {
    static const std::string names = [] {
        std::string s;
        for (std::size_t i = 0; i < std::size(kEffects); ++i) {
            if (i > 0) s += i + 1 == std::size(kEffects) ? " or " : ", ";
            s += kEffects[i].name;
        }
        return s;
    }();
    return names.c_str();
}

void PostParams::Add(int row, float intensity, const float* values) {
    if (row < 0 || static_cast<std::size_t>(row) >= std::size(kEffects)) return;
    const PostEffect& e = kEffects[row];
    float* f = fx[row];
    float s = std::clamp(intensity, 0.0f, kPostIntensityCeiling);
    if (!(s > f[0])) return;
    f[0] = std::min(s, e.intensityMax);
    int k = 1;
    for (std::size_t p = 0; p < e.paramCount; ++p)
        for (int c = 0; c < e.params[p].size && k < 4; ++c, ++k)
            f[k] = e.params[p].size == 1 ? std::clamp(values[k - 1], e.params[p].min, e.params[p].max)
                                         : values[k - 1];
}

} // namespace kestrin
