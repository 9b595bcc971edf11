/*
 * Turns the rendered scene into the final picture through a chain of full-screen triangles.
 * SceneTarget supplies the framebuffer the scene is drawn into, and Apply then reads its texture,
 * runs Glow if the glow effect is on, and composites into the caller's target. The composite
 * shader is assembled from the PostEffects table, whose row order also indexes the uniforms and
 * the parameters. Whether the scene holds linear light or screen colours hangs on halfFloat_,
 * which SceneTarget may lower, so Apply reads it afresh on each call.
 */
#include "backends/gl/post_pass.h"

#include "backends/gl/gl_target.h"
#include "platform/post_effects.h"

#include <algorithm>
#include <span>
#include <string>

namespace kestrin {

namespace {

// The parts above the threshold, a quarter of the size: four bilinear taps cover the 4 x 4 texels of each
// output texel, each tap kept by how far it rises above the threshold (a soft knee, so glows fade in).
constexpr const char* kBrightFragment = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
uniform float uThreshold;
out vec4 fragColor;
vec3 Bright(vec2 uv) {
    vec3 c = texture(uScene, uv).rgb;
    float b = max(c.r, max(c.g, c.b));
    float knee = max(0.5 * (1.0 - uThreshold), 1e-3);
    float soft = clamp(b - uThreshold + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee);
    return c * (max(soft, b - uThreshold) / max(b, 1e-4));
}
void main() {
    vec3 sum = Bright(vUv + vec2(-1.0, -1.0) * uTexel) + Bright(vUv + vec2(1.0, -1.0) * uTexel) +
               Bright(vUv + vec2(-1.0, 1.0) * uTexel) + Bright(vUv + vec2(1.0, 1.0) * uTexel);
    fragColor = vec4(sum * 0.25, 1.0);
}
)";

// A nine-tap Gaussian along one axis in five bilinear fetches.
constexpr const char* kBlurFragment = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;
out vec4 fragColor;
void main() {
    vec3 c = texture(uSource, vUv).rgb * 0.2270270270;
    c += texture(uSource, vUv + uStep * 1.3846153846).rgb * 0.3162162162;
    c += texture(uSource, vUv - uStep * 1.3846153846).rgb * 0.3162162162;
    c += texture(uSource, vUv + uStep * 3.2307692308).rgb * 0.0702702703;
    c += texture(uSource, vUv - uStep * 3.2307692308).rgb * 0.0702702703;
    fragColor = vec4(c, 1.0);
}
)";

// What every effect's shader may use (post_effects.h), and the map from the scene's light to the screen.
constexpr const char* kCompositeHead = R"(
precision highp float;
precision highp int;
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloomTex;
uniform sampler2D uHaloTex;
uniform uint uSeed;
uniform float uAspect;
uniform int uToneMap; // 1: the scene's picture holds exposed linear light
out vec4 fragColor;

vec3 ToScreen(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
// The lit pass's filmic curve: light added before it is mapped with the scene's.
vec3 Filmic(vec3 x) {
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

float Luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Integer hash of the pixel and the frame: the same on every GPU, so a run's pictures repeat.
uint Hash(uvec3 v) {
    v = v * 1664525u + 1013904223u;
    v.x += v.y * v.z; v.y += v.z * v.x; v.z += v.x * v.y;
    v ^= v >> 16u;
    v.x += v.y * v.z; v.y += v.z * v.x; v.z += v.x * v.y;
    return v.x ^ v.y ^ v.z;
}
)";

// The composite: every row's uniform and shader, then the rows on the light, the tone map, and the rows on
// the picture, each left out while its intensity is 0.
std::string CompositeFragment() {
    // A row named X yields "uniform vec4 uX;" and the line "if (uX.x > 0.0) c = X(c, uX);", so its
    // shader text must define a function of exactly that name taking the colour and the vec4.
    // Uniforms are gathered ahead of all the bodies, which lets one row's shader read another's.
    // Within a stage, effects run in table order.
    std::string head = kCompositeHead, body, linear, screen;
    for (const PostEffect& e : PostEffects()) {
        std::string name = e.name;
        head += "uniform vec4 u" + name + ";\n";
        body += e.shader;
        (e.stage == PostStage::kLinear ? linear : screen) +=
            "    if (u" + name + ".x > 0.0) c = " + name + "(c, u" + name + ");\n";
    }
    // Linear rows work on unclamped light before the tone map; screen rows receive 0..1 colours,
    // and the last clamp catches what they push outside.
    return head + body + "void main() {\n    vec3 c = texture(uScene, vUv).rgb;\n" + linear +
           "    c = uToneMap != 0 ? ToScreen(Filmic(c)) : clamp(c, 0.0, 1.0);\n" + screen +
           "    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);\n}\n";
}

} // namespace

// halfFloat is only a request: SceneTarget drops to eight bits if the driver refuses the format.
bool PostPass::Init(const std::string& header, bool halfFloat, std::string* error) {
    halfFloat_ = halfFloat;
    const std::string composite = CompositeFragment();
    if (!bright_.Build(header, gl::kFullScreenVertex, kBrightFragment,
                       "the bloom bright-pass shader does not build: ", error) ||
        !blur_.Build(header, gl::kFullScreenVertex, kBlurFragment,
                     "the blur shader does not build: ", error) ||
        !composite_.Build(header, gl::kFullScreenVertex, composite.c_str(),
                          "the post-processing shader does not build: ", error)) {
        // The builds stop at the first failure, so this releases the programs that were already
        // built.
        Shutdown();
        return false;
    }
    brightScene_ = bright_.Uniform("uScene");
    brightTexel_ = bright_.Uniform("uTexel");
    brightThreshold_ = bright_.Uniform("uThreshold");
    blurSource_ = blur_.Uniform("uSource");
    blurStep_ = blur_.Uniform("uStep");
    scene_ = composite_.Uniform("uScene");
    bloomTex_ = composite_.Uniform("uBloomTex");
    haloTex_ = composite_.Uniform("uHaloTex");
    std::span<const PostEffect> rows = PostEffects();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A uniform the compiler dropped has location -1, which glUniform calls ignore, so such
        // rows need no special case.
        effect_[i] = composite_.Uniform(("u" + std::string(rows[i].name)).c_str());
        // The first row marked as glow drives the bloom passes; later ones do not replace it.
        if (rows[i].glow && glowRow_ < 0) glowRow_ = static_cast<int>(i);
    }
    seed_ = composite_.Uniform("uSeed");
    aspect_ = composite_.Uniform("uAspect");
    toneMap_ = composite_.Uniform("uToneMap");
    glGenVertexArrays(1, &vao_);
    return true;
}

// Returns the same framebuffer until the size or the depth buffer changes, then rebuilds every
// target. The cached path binds nothing, so the caller binds the result itself. The depth
// renderbuffer stays the caller's and is never deleted here.
GLuint PostPass::SceneTarget(int w, int h, GLuint depth) {
    if (sceneFbo_ && w == width_ && h == height_ && depth == sceneDepth_) return sceneFbo_;
    DeleteTargets();
    sceneTex_ = gl::ColourTexture(w, h, halfFloat_);
    sceneFbo_ = gl::FramebufferFor(sceneTex_);
    // This attaches to whichever framebuffer is bound, and so relies on FramebufferFor leaving the
    // new one bound.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (halfFloat_ && glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // A driver that names the extension but cannot draw into the format: eight bits then.
        halfFloat_ = false;
        DeleteTargets();
        sceneTex_ = gl::ColourTexture(w, h, false);
        sceneFbo_ = gl::FramebufferFor(sceneTex_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    // A 1920 x 1080 scene gets 480 x 270 glow targets; the floor of 1 keeps a scene under four
    // pixels wide or high from asking for an empty texture.
    bloomW_ = std::max(1, w / 4);
    bloomH_ = std::max(1, h / 4);
    for (int i = 0; i < 3; ++i) {
        bloomTextures_[i] = gl::ColourTexture(bloomW_, bloomH_, halfFloat_);
        bloomFbo_[i] = gl::FramebufferFor(bloomTextures_[i]);
    }
    // Recorded last because DeleteTargets zeroes the size on the way here.
    width_ = w;
    height_ = h;
    sceneDepth_ = depth;
    return sceneFbo_;
}

// Leaves the tight glow in texture 0 and the halo in texture 2, and returns the five draws it
// made. It relies on Apply having bound the vertex array, made unit 0 active and turned blending
// and depth testing off.
int PostPass::Glow(float threshold, int w, int h) {
    int passes = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, bloomFbo_[0]);
    glViewport(0, 0, bloomW_, bloomH_);
    bright_.Use();
    glBindTexture(GL_TEXTURE_2D, sceneTex_);
    glUniform1i(brightScene_, 0);
    glUniform2f(brightTexel_, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    // At a threshold of 0.8 the knee is 0.1: brightness 0.7 keeps nothing, 0.8 keeps 0.025 / 0.8
    // (about 3%), and from 0.9 up the plain excess takes over, 0.1 / 0.9 there.
    glUniform1f(brightThreshold_, threshold);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++passes;
    // Across and down twice: the first result is the tight glow (kept in 0), the second, blurred again
    // twice as wide, the halo (in 2).
    blur_.Use();
    glUniform1i(blurSource_, 0);
    // Round one goes 0 to 1 to 0, round two 0 to 1 to 2. Texture 1 is scratch, so no pass samples
    // the texture it is drawing into and the second round leaves 0 intact.
    static constexpr int kFrom[2][2] = {{0, 1}, {0, 1}}, kTo[2][2] = {{1, 0}, {1, 2}};
    for (int round = 0; round < 2; ++round)
        for (int axis = 0; axis < 2; ++axis) {
            glBindFramebuffer(GL_FRAMEBUFFER, bloomFbo_[kTo[round][axis]]);
            glBindTexture(GL_TEXTURE_2D, bloomTextures_[kFrom[round][axis]]);
            // The spread is 1 texel, then 2.5, which puts the outermost taps of the second round
            // about 8 texels out.
            float spread = 1.0f + 1.5f * static_cast<float>(round);
            glUniform2f(blurStep_, axis == 0 ? spread / static_cast<float>(bloomW_) : 0.0f,
                        axis == 1 ? spread / static_cast<float>(bloomH_) : 0.0f);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++passes;
        }
    return passes;
}

// Needs the w and h last given to SceneTarget, since they size both the viewport and the scene's
// texel step. Returns the number of draws: one, or six with the glow.
int PostPass::Apply(const PostParams& p, GLuint target, int w, int h) {
    int passes = 0;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    // When this is skipped the glow textures keep older contents, so an effect that samples them
    // should depend on the glow row being on.
    if (glowRow_ >= 0 && p.intensity(static_cast<std::size_t>(glowRow_)) > 0)
        passes += Glow(p.fx[glowRow_][1], w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, w, h);
    composite_.Use();
    // Glow leaves one of its own textures on unit 0, so the scene has to be bound again.
    glBindTexture(GL_TEXTURE_2D, sceneTex_);
    glUniform1i(scene_, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloomTextures_[0]);
    glUniform1i(bloomTex_, 1);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, bloomTextures_[2]);
    glUniform1i(haloTex_, 2);
    glActiveTexture(GL_TEXTURE0);
    // Zero rows are sent too: uniforms keep their values between frames, and an effect just
    // switched off would otherwise go on running.
    for (std::size_t i = 0; i < PostEffects().size(); ++i)
        glUniform4fv(effect_[i], 1, p.fx[i]);
    glUniform1ui(seed_, p.grainSeed);
    glUniform1f(aspect_, static_cast<float>(w) / static_cast<float>(h));
    glUniform1i(toneMap_, halfFloat_ ? 1 : 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++passes;
    glBindVertexArray(0);
    // Only the depth mask is put back; depth testing, culling and blending stay off for the caller
    // to set again.
    glDepthMask(GL_TRUE);
    return passes;
}

// Clearing the names makes the next SceneTarget call rebuild, and makes a second call here do
// nothing.
void PostPass::DeleteTargets() {
    if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
    if (sceneTex_) glDeleteTextures(1, &sceneTex_);
    for (int i = 0; i < 3; ++i) {
        if (bloomFbo_[i]) glDeleteFramebuffers(1, &bloomFbo_[i]);
        if (bloomTextures_[i]) glDeleteTextures(1, &bloomTextures_[i]);
        bloomFbo_[i] = bloomTextures_[i] = 0;
    }
    sceneFbo_ = sceneTex_ = 0;
    width_ = height_ = 0;
}

// Also serves as Init's failure path, so it has to cope with programs and a vertex array that were
// never made.
void PostPass::Shutdown() {
    DeleteTargets();
    bright_.Delete();
    blur_.Delete();
    composite_.Delete();
    if (vao_) glDeleteVertexArrays(1, &vao_);
    vao_ = 0;
}

} // namespace kestrin
