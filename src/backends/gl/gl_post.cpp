/*
 * Turns a finished scene picture into the final one in full-screen passes, with optional bloom,
 * grading, vignette and grain. Init must succeed first; then, for each frame, SceneTarget hands
 * out the framebuffer to draw the scene into, and Apply reads the texture behind it and writes the
 * result to the target. The passes share three quarter-size textures, which the bloom passes fill
 * in turn and the composite reads. The half-float flag ties the steps together: it picks the
 * texture format and decides whether the composite maps linear light to the screen.
 */
#include "backends/gl/gl_post.h"

#include "backends/gl/gl_program.h"

#include <algorithm>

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

// Bloom, then the grade, then the vignette, then the grain (on top, as film's is). Each is left out at 0.
constexpr const char* kCompositeFragment = R"(
precision highp float;
precision highp int;
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloomTex;
uniform sampler2D uHaloTex;
uniform float uBloom;
uniform float uVignette;
uniform float uGrain;
uniform uint uSeed;
uniform float uGrading;
uniform vec3 uTint;
uniform float uAspect;
uniform int uToneMap; // 1: the scene's picture holds exposed linear light
out vec4 fragColor;

vec3 ToScreen(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
// The lit pass's filmic curve: the glow is added in linear light, then both are mapped together.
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

// A little desaturated, a gentle S-curve (deeper shadows, firmer highlights) and the tint, which colours the
// shadows most and leaves the highlights nearly neutral.
vec3 Grade(vec3 c) {
    float l = Luma(c);
    vec3 g = mix(vec3(l), c, 0.82);
    g = mix(g, g * g * (3.0 - 2.0 * g), 0.3);
    g *= mix(uTint, vec3(1.0), clamp(l, 0.0, 1.0) * 0.6);
    return g;
}

void main() {
    vec3 c = texture(uScene, vUv).rgb;
    if (uBloom > 0.0)
        c += (texture(uBloomTex, vUv).rgb * 1.2 + texture(uHaloTex, vUv).rgb * 0.8) * uBloom;
    c = uToneMap != 0 ? ToScreen(Filmic(c)) : clamp(c, 0.0, 1.0);
    if (uGrading > 0.0) c = mix(c, clamp(Grade(c), 0.0, 1.0), uGrading);
    if (uVignette > 0.0) {
        // 0 in the middle of the screen, 1 in its corners; the middle is left as it is.
        vec2 d = (vUv - 0.5) * vec2(uAspect, 1.0);
        float r = length(d) / length(vec2(0.5 * uAspect, 0.5));
        c *= 1.0 - uVignette * 0.35 * smoothstep(0.5, 1.0, r);
    }
    if (uGrain > 0.0) {
        uint h = Hash(uvec3(uvec2(gl_FragCoord.xy), uSeed));
        // Two uniform values summed: a triangular noise of mean 0 in [-1, 1].
        float n = float(h & 0xFFFFu) / 65535.0 + float(h >> 16u) / 65535.0 - 1.0;
        // Strongest in the mid-tones, faint in black, so the dark stays dark rather than turning grey.
        float l = clamp(Luma(c), 0.0, 1.0);
        c += n * uGrain * 0.05 * sqrt(l) * (1.0 - 0.6 * l);
    }
    fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// Sets the texture bound at the time. Linear filtering is what lets one tap average several texels
// in the bright pass and the blur; clamping keeps the glow at one edge from picking up the
// opposite edge. There are no mipmaps, so GL's default mipmapped minification would leave the
// texture incomplete.
void LinearClamp() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Writes the new texture's name over `tex`, so the caller frees the old one first and owns both
// objects afterwards. The framebuffer is left bound, which SceneTarget relies on to attach the
// depth buffer and check the status.
GLuint ColourTarget(GLuint& tex, int w, int h, bool halfFloat) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    if (halfFloat)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    LinearClamp();
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    return fbo;
}

} // namespace

bool PostPass::Init(const std::string& header, bool halfFloat, std::string* error) {
    // Only a request at this point: SceneTarget may lower it to false.
    halfFloat_ = halfFloat;
    std::string log;
    auto link = [&](const char* fragment, const char* what) {
        GLuint p = gl::LinkProgram(header, gl::kFullScreenVertex, fragment, log);
        if (!p && error) *error = std::string("the ") + what + " shader does not build: " + log;
        return p;
    };
    // The chain stops at the first program that fails, so `error` names that one, and Shutdown
    // frees those already linked.
    if (!(bright_ = link(kBrightFragment, "bloom bright-pass")) || !(blur_ = link(kBlurFragment, "blur")) ||
        !(composite_.program = link(kCompositeFragment, "post-processing"))) {
        Shutdown();
        return false;
    }
    // A name the driver has optimised away gives -1, which glUniform calls ignore.
    brightScene_ = glGetUniformLocation(bright_, "uScene");
    brightTexel_ = glGetUniformLocation(bright_, "uTexel");
    brightThreshold_ = glGetUniformLocation(bright_, "uThreshold");
    blurSource_ = glGetUniformLocation(blur_, "uSource");
    blurStep_ = glGetUniformLocation(blur_, "uStep");
    auto u = [&](const char* n) { return glGetUniformLocation(composite_.program, n); };
    composite_.scene = u("uScene");
    composite_.bloomTex = u("uBloomTex");
    composite_.haloTex = u("uHaloTex");
    composite_.bloom = u("uBloom");
    composite_.vignette = u("uVignette");
    composite_.grain = u("uGrain");
    composite_.seed = u("uSeed");
    composite_.grading = u("uGrading");
    composite_.tint = u("uTint");
    composite_.aspect = u("uAspect");
    composite_.toneMap = u("uToneMap");
    // Holds no attributes, as the vertex stage works from gl_VertexID alone, but a core profile
    // context draws nothing without a vertex array bound.
    glGenVertexArrays(1, &vao_);
    return true;
}

GLuint PostPass::SceneTarget(int w, int h, GLuint depth) {
    // The usual case from frame to frame: nothing is remade while the size and the depth buffer's
    // name stay the same.
    if (sceneFbo_ && w == width_ && h == height_ && depth == sceneDepth_) return sceneFbo_;
    DeleteTargets();
    sceneFbo_ = ColourTarget(sceneTex_, w, h, halfFloat_);
    // The depth buffer is borrowed: it is attached here but never deleted by this class.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // The flag stays lowered afterwards, so later resizes go straight to eight bits. This is why
    // hdr() has to be asked after SceneTarget, as the renderer does before it picks the edge
    // target's format and the lit pass's output.
    if (halfFloat_ && glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // A driver that names the extension but cannot draw into the format: eight bits then.
        halfFloat_ = false;
        DeleteTargets();
        sceneFbo_ = ColourTarget(sceneTex_, w, h, false);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    // Integer division, with a floor of 1 for tiny pictures: 1920 x 1080 gives 480 x 270, while a
    // width of 3 would otherwise give 0.
    bloomW_ = std::max(1, w / 4);
    bloomH_ = std::max(1, h / 4);
    // This leaves the last bloom framebuffer bound, so the caller must bind the returned one
    // before drawing the scene.
    for (int i = 0; i < 3; ++i)
        bloomFbo_[i] = ColourTarget(bloomTex_[i], bloomW_, bloomH_, halfFloat_);
    width_ = w;
    height_ = h;
    sceneDepth_ = depth;
    return sceneFbo_;
}

// `w` and `h` must be the size last given to SceneTarget, and not 0, since both are divided by.
// Returns 6 with bloom on (bright pass, four blurs, composite) and 1 without.
int PostPass::Apply(const PostParams& p, GLuint target, int w, int h) {
    int passes = 0;
    // The target may carry the scene's own depth buffer, so a depth test could reject parts of the
    // full-screen triangle, and depth writes would overwrite what the scene left there.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    if (p.bloom > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, bloomFbo_[0]);
        glViewport(0, 0, bloomW_, bloomH_);
        glUseProgram(bright_);
        glBindTexture(GL_TEXTURE_2D, sceneTex_);
        glUniform1i(brightScene_, 0);
        // A texel of the full-size scene, not of the bloom texture: the taps step through the
        // picture being read.
        glUniform2f(brightTexel_, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
        glUniform1f(brightThreshold_, p.bloomThreshold);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++passes;
        // Across and down twice: the first result is the tight glow (kept in 0), the second, blurred again
        // twice as wide, the halo (in 2).
        glUseProgram(blur_);
        glUniform1i(blurSource_, 0);
        // Indexed by round, then axis. Round 0 goes 0 to 1 to 0, round 1 goes 0 to 1 to 2, so no
        // pass reads the texture it draws into, and the last one leaves the tight glow in 0
        // intact.
        static constexpr int kFrom[2][2] = {{0, 1}, {0, 1}}, kTo[2][2] = {{1, 0}, {1, 2}};
        for (int round = 0; round < 2; ++round)
            for (int axis = 0; axis < 2; ++axis) {
                glBindFramebuffer(GL_FRAMEBUFFER, bloomFbo_[kTo[round][axis]]);
                glBindTexture(GL_TEXTURE_2D, bloomTex_[kFrom[round][axis]]);
                // 1 in the first round and 2.5 in the second, so the outermost taps reach about
                // 3.2 and then 8.1 bloom texels.
                float spread = 1.0f + 1.5f * static_cast<float>(round);
                // One axis is always 0, which makes the blur separable: five fetches across and
                // five down instead of a full square. At a bloom width of 480 the steps across are
                // 1/480, then 2.5/480.
                glUniform2f(blurStep_, axis == 0 ? spread / static_cast<float>(bloomW_) : 0.0f,
                            axis == 1 ? spread / static_cast<float>(bloomH_) : 0.0f);
                glDrawArrays(GL_TRIANGLES, 0, 3);
                ++passes;
            }
    }
    // The bloom passes changed both framebuffer and viewport, so both are set again at full size.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, w, h);
    glUseProgram(composite_.program);
    glBindTexture(GL_TEXTURE_2D, sceneTex_);
    glUniform1i(composite_.scene, 0);
    // Bound even with bloom off, when the textures may hold an older frame's glow or nothing yet;
    // the shader does not sample them while uBloom is 0.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloomTex_[0]);
    glUniform1i(composite_.bloomTex, 1);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, bloomTex_[2]);
    glUniform1i(composite_.haloTex, 2);
    // Back to unit 0, so later texture binds that choose no unit do not land on the halo's.
    glActiveTexture(GL_TEXTURE0);
    glUniform1f(composite_.bloom, p.bloom);
    glUniform1f(composite_.vignette, p.vignette);
    glUniform1f(composite_.grain, p.grain);
    // The seed is a uint in the shader, so it needs the unsigned call; glUniform1i would raise an
    // error and leave it unset.
    glUniform1ui(composite_.seed, p.grainSeed);
    glUniform1f(composite_.grading, p.grading);
    glUniform3f(composite_.tint, p.gradingTint.r, p.gradingTint.g, p.gradingTint.b);
    glUniform1f(composite_.aspect, static_cast<float>(w) / static_cast<float>(h));
    // In eight bits the lit pass has already mapped the picture, and mapping it again would change
    // its colours.
    glUniform1i(composite_.toneMap, halfFloat_ ? 1 : 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++passes;
    glBindVertexArray(0);
    // Depth clears obey this mask too. Depth test, culling and blending stay off; the renderer
    // turns the depth test back on itself.
    glDepthMask(GL_TRUE);
    return passes;
}

void PostPass::DeleteTargets() {
    if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
    if (sceneTex_) glDeleteTextures(1, &sceneTex_);
    for (int i = 0; i < 3; ++i) {
        if (bloomFbo_[i]) glDeleteFramebuffers(1, &bloomFbo_[i]);
        if (bloomTex_[i]) glDeleteTextures(1, &bloomTex_[i]);
        bloomFbo_[i] = bloomTex_[i] = 0;
    }
    // The zeroed framebuffer is what makes SceneTarget rebuild next time, so the remembered depth
    // name can stay as it is.
    sceneFbo_ = sceneTex_ = 0;
    width_ = height_ = 0;
}

// Works on a half-built pass and when called twice, as each name is checked before deletion and
// zeroed after it.
void PostPass::Shutdown() {
    DeleteTargets();
    // Pointers to the members, so that the zero is written back to them and not to copies.
    for (GLuint* p : {&bright_, &blur_, &composite_.program})
        if (*p) glDeleteProgram(*p), *p = 0;
    if (vao_) glDeleteVertexArrays(1, &vao_);
    vao_ = 0;
}

} // namespace kestrin
