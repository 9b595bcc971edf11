/*
 * Gives the 3D scene somewhere else to be drawn when smoothing is on, then brings the result into
 * the picture it was meant for. Init runs once with a context current; after that a frame calls
 * Target, binds and draws into what it returns, and calls Finish with the same dest and size. One
 * framebuffer with its attachments is kept between frames and made again only when the mode,
 * format or size changes. Finish picks its path from the mode the kept framebuffer was made for.
 */
#include "backends/gl/antialias_pass.h"

#include "backends/gl/gl_target.h"

#include <algorithm>

namespace kestrin {

namespace {

// Finds the direction of a high-contrast edge from the four diagonal neighbours' brightness and blends
// along it, across at most a few pixels; a pixel with no edge through it is left as it is. Brightness is
// compressed first, so the same thresholds serve a linear picture brighter than white.
constexpr const char* kEdgeFragment = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uTexel;
out vec4 fragColor;
float Luma(vec3 c) {
    float l = dot(c, vec3(0.299, 0.587, 0.114));
    return l / (1.0 + l) * 2.0;
}
void main() {
    vec3 m = texture(uSource, vUv).rgb;
    float lm = Luma(m);
    float nw = Luma(texture(uSource, vUv + vec2(-1.0, -1.0) * uTexel).rgb);
    float ne = Luma(texture(uSource, vUv + vec2(1.0, -1.0) * uTexel).rgb);
    float sw = Luma(texture(uSource, vUv + vec2(-1.0, 1.0) * uTexel).rgb);
    float se = Luma(texture(uSource, vUv + vec2(1.0, 1.0) * uTexel).rgb);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.0312, hi * 0.125)) {
        fragColor = vec4(m, 1.0);
        return;
    }
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.25 * 0.125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uSource, vUv + dir * (1.0 / 3.0 - 0.5)).rgb +
                    texture(uSource, vUv + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uSource, vUv - dir * 0.5).rgb + texture(uSource, vUv + dir * 0.5).rgb);
    float lb = Luma(b);
    // The wider blend reached past the edge's far side when it leaves the neighbourhood's range.
    fragColor = vec4(lb < lo || lb > hi ? a : b, 1.0);
}
)";

} // namespace

// The vertex array is made only once the program has built, so a failed Init leaves none behind.
// No attributes are ever set on it: it exists because a desktop core context refuses to draw with
// no vertex array bound.
bool AntiAliasPass::Init(const std::string& header, std::string* error) {
    if (!program_.Build(header, gl::kFullScreenVertex, kEdgeFragment,
                        "the edge filter does not build: ", error))
        return false;
    source_ = program_.Uniform("uSource");
    texel_ = program_.Uniform("uTexel");
    glGenVertexArrays(1, &vao_);
    return true;
}

// Reusing the kept framebuffer does not bind it, while making a new one leaves it bound, so the
// caller has to bind the returned name itself in either case.
GLuint AntiAliasPass::Target(int mode, GLuint dest, GLenum format, int w, int h) {
    if (mode != kEdge && mode != kMsaa4) return dest;
    if (fbo_ && mode == mode_ && format == format_ && w == width_ && h == height_) return fbo_;
    // A refusal is remembered by mode and format but not by size, so a driver that said no is not
    // asked again each frame or at each resize. Asking for the other smoothing mode or another
    // format tries afresh.
    if (failed_ && mode == mode_ && format == format_) return dest;
    DeleteTargets();
    mode_ = mode;
    format_ = format;
    width_ = w;
    height_ = h;
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (mode == kMsaa4) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        // At most four samples, fewer where the driver has fewer: a limit of 8 gives 4, a limit of
        // 2 gives 2. Depth and colour are made with the same count, since a framebuffer that mixes
        // them is incomplete.
        GLsizei samples = std::clamp(static_cast<GLsizei>(most), 1, 4);
        depth_ = gl::Renderbuffer(GL_DEPTH_COMPONENT24, w, h, samples);
        // A resolve needs the same format on both sides.
        colour_ = gl::Renderbuffer(format, w, h, samples);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    } else {
        depth_ = gl::Renderbuffer(GL_DEPTH_COMPONENT24, w, h);
        // The filter samples the scene, so colour goes into a texture here instead of a
        // renderbuffer; the flag asks for half floats when the picture itself has them.
        texture_ = gl::ColourTexture(w, h, format == GL_RGBA16F);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Deleting the bound framebuffer puts the binding back to framebuffer 0, so dest is not
        // bound on return.
        DeleteTargets();
        mode_ = mode;
        format_ = format;
        failed_ = true;
        return dest;
    }
    failed_ = false;
    return fbo_;
}

int AntiAliasPass::Finish(GLuint dest, int w, int h) {
    // With no framebuffer held the scene went straight into dest, and there is nothing to bring
    // over.
    if (!fbo_) return 0;
    if (mode_ == kMsaa4) {
        gl::Resolve(fbo_, dest, w, h);
        return 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, dest);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    program_.Use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glUniform1i(source_, 0);
    // One pixel in texture coordinates: at a width of 1600 the shader's neighbours lie 0.000625 to
    // either side.
    glUniform2f(texel_, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // Depth writes and the depth test are put back on for later passes; culling and blending stay
    // off.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    return 1;
}

// Leaves mode_, format_ and failed_ alone, so a remembered refusal outlives the names deleted
// here.
void AntiAliasPass::DeleteTargets() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (texture_) glDeleteTextures(1, &texture_);
    fbo_ = colour_ = depth_ = texture_ = 0;
    width_ = height_ = 0;
}

void AntiAliasPass::Shutdown() {
    DeleteTargets();
    program_.Delete();
    if (vao_) glDeleteVertexArrays(1, &vao_);
    vao_ = 0;
}

} // namespace kestrin
