#pragma once
// Pictures the passes draw into: colour textures and render buffers of a size, framebuffers over them, and
// copies between them (a multisampled resolve, the frame to a window). Every pass makes its targets here.
#include "backends/gl/gl_calls.h"

namespace kestrin::gl {

// Linear filtering, clamped at the edges: a picture sampled by a full-screen pass.
void LinearClamp();
// A colour texture of w x h, half float (linear light brighter than white) or eight bits, bound.
GLuint ColourTexture(int w, int h, bool halfFloat);
// A framebuffer drawing into `texture`, left bound.
GLuint FramebufferFor(GLuint texture);
// A framebuffer that writes only depth, into `depthTexture`, left bound.
GLuint DepthFramebufferFor(GLuint depthTexture);
// A render buffer of w x h in `format`, multisampled when samples > 0.
GLuint Renderbuffer(GLenum format, int w, int h, GLsizei samples = 0);
// Copies the colour of w x h from one framebuffer to the other at the same size (a multisampled resolve),
// leaving `to` bound.
void Resolve(GLuint from, GLuint to, int w, int h);

// The frame's own picture: eight-bit colour and a depth buffer of the frame's size, which the scene passes
// share, the interface goes on, and screenshots read.
class FrameTarget {
  public:
    // Remade when the size changes.
    void Ensure(int w, int h);
    void Delete();
    GLuint framebuffer() const { return fbo_; }
    GLuint depth() const { return depth_; }
    // Copies the picture to the default framebuffer of dw x dh (a window's), scaled.
    void Present(int dw, int dh) const { ScaleTo(0, dw, dh); }
    // Copies the picture over the whole of framebuffer `to` of dw x dh, filtered linearly, leaving `to`
    // bound.
    void ScaleTo(GLuint to, int dw, int dh) const;

  private:
    GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

} // namespace kestrin::gl
