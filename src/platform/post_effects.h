#pragma once
// The post-processing effects, one row each: the name a level gives `PostProcessEffect::effect`, the fields
// of the component it reads (with their defaults and ranges) and its shader. The level loader checks names
// against this table and the renderer builds its composite from the rows, so a new effect is one row and its
// shader text. Plain data: headless runs and `kestrin check` read it without a renderer.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrin {

// Rows the frame's figures have room for.
inline constexpr std::size_t kMaxPostEffects = 8;
// An effect's intensity is held in [0, this] before it is weighed against the others of its row, then in the
// row's own range.
inline constexpr float kPostIntensityCeiling = 4;

// Where a row applies: on the scene's light before the tone map (as a glow adds light), or on the picture
// as it will be seen. Rows apply in table order within each stage.
enum class PostStage { kLinear, kScreen };

// A field of PostProcessEffect that a row reads, held in [min, max] (a colour is not held).
struct PostEffectParam {
    const char* field;
    int size; // 1: a number, 3: a colour's red, green and blue
    float defaultValue[3];
    float min, max;
};

struct PostEffect {
    const char* name;
    PostStage stage;
    // The intensity's range (its default is 1: the effect's standard look, 0: none).
    float intensityMax;
    // At most three numbers in all, after the intensity.
    PostEffectParam params[2];
    std::size_t paramCount;
    // Draws the bright parts glowing at a quarter of the size first (its first parameter is the threshold);
    // the shader reads them as uBloomTex and uHaloTex.
    bool glow;
    // GLSL ES 3.00: `vec3 <name>(vec3 c, vec4 fx)`, c the colour so far at vUv and fx the intensity then the
    // parameters; it runs only while the intensity is above 0. It may read vUv, uScene, uBloomTex, uHaloTex,
    // uSeed (the frame's), uAspect (width over height), Luma(c) and Hash(uvec3).
    const char* shader;
};

// Every effect, in the order they apply within a stage.
std::span<const PostEffect> PostEffects();
// The row of that name; -1 when there is none.
int PostEffectIndex(const char* name);
// "A, B or C": the names, for a message.
const char* PostEffectNames();

// The enabled effects of a frame, by row of the table. A row is left out while its intensity is 0.
struct PostParams {
    float fx[kMaxPostEffects][4] = {}; // the intensity, then the row's parameters
    std::uint32_t grainSeed = 0;       // moves the grain from frame to frame, the same for the same frames
    float intensity(std::size_t row) const { return fx[row][0]; }
    bool any() const {
        for (const auto& f : fx)
            if (f[0] > 0) return true;
        return false;
    }
    // One effect of `row` at `intensity` with its fields' values (the row's parameters in order): of several
    // effects of a row the strongest counts, with its own parameters.
    void Add(int row, float intensity, const float* values);
};

} // namespace kestrin
