/*
 * Creates the textures, render buffers and framebuffers that passes draw into, and copies colour
 * between framebuffers. The making functions leave the new object bound and return its name, which
 * is then the caller's to delete. FrameTarget instead owns what it makes: Ensure has to run before
 * its framebuffer is drawn to or copied, because ScaleTo reads the size that Ensure stored.
 */
#include "backends/gl/gl_target.h"

namespace kestrin::gl {

void LinearClamp() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLuint ColourTexture(int w, int h, bool halfFloat) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    if (halfFloat)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    LinearClamp();
    return tex;
}

GLuint FramebufferFor(GLuint texture) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return fbo;
}

GLuint DepthFramebufferFor(GLuint depthTexture) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    // Nothing is attached for colour, and desktop GL 3.3 counts a framebuffer incomplete while its
    // draw or read buffer names a missing attachment.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    return fbo;
}

GLuint Renderbuffer(GLenum format, int w, int h, GLsizei samples) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    return rb;
}

void Resolve(GLuint from, GLuint to, int w, int h) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Resolving samples needs source and destination rectangles of the same size, hence one w and
    // h for both.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, to);
}

void FrameTarget::Ensure(int w, int h) {
    // The test of fbo_ makes the first call build even when the size asked for is 0 x 0.
    if (fbo_ && w == width_ && h == height_) return;
    Delete();
    colour_ = Renderbuffer(GL_RGBA8, w, h);
    depth_ = Renderbuffer(GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    width_ = w;
    height_ = h;
}

void FrameTarget::Delete() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    // Zeroed names make the next Ensure build again at an unchanged size, and a second Delete do
    // nothing.
    fbo_ = colour_ = depth_ = 0;
}

void FrameTarget::ScaleTo(GLuint to, int dw, int dh) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Linear filtering is allowed for colour only, so depth stays behind.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, to);
}

} // namespace kestrin::gl
