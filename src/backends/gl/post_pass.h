#pragma once
// Post-processing: while any effect is on, the scene is drawn into this pass's colour texture instead of the
// frame's target; Apply then draws the picture with the effects into the target in one full-screen pass
// (after the glow's bright pass and blur at a quarter of the size), and the interface goes on top of that
// unchanged. The composite is built from the rows of the effects' table (platform/post_effects.h). With no
// effect on the scene goes straight to the target and none of this runs.
#include "platform/render_backend.h"

#include "backends/gl/gl_calls.h"
#include "backends/gl/gl_program.h"

#include <string>

namespace kestrin {

class PostPass {
  public:
    PostPass() = default;
    PostPass(const PostPass&) = delete;
    PostPass& operator=(const PostPass&) = delete;

    // Builds the shaders under the context's version line; false with the driver's log when they do not.
    // With halfFloat the scene's picture holds linear light brighter than white, so the brightest parts
    // glow the most, and the composite maps it to the screen.
    bool Init(const std::string& header, bool halfFloat, std::string* error);
    // The framebuffer to draw the scene into, of the frame's size, sharing the frame's depth buffer.
    GLuint SceneTarget(int width, int height, GLuint depthRenderbuffer);
    // Draws the effects over the scene's picture into `target`; returns the full-screen passes drawn.
    int Apply(const PostParams& p, GLuint target, int width, int height);
    // Whether the scene's picture holds linear light (half float), which Apply then maps to the screen;
    // else the picture comes already mapped. Known once SceneTarget has made the picture.
    bool hdr() const { return halfFloat_; }
    // Frees the GL objects; call with the context current.
    void Shutdown();

  private:
    // Draws the bright parts into bloomTex_[0] and their blurs (the tight glow in 0, the halo in 2).
    int Glow(float threshold, int w, int h);
    void DeleteTargets();
    gl::Program bright_, blur_, composite_;
    GLint brightScene_ = -1, brightTexel_ = -1, brightThreshold_ = -1;
    GLint blurSource_ = -1, blurStep_ = -1;
    GLint scene_ = -1, bloomTex_ = -1, haloTex_ = -1, seed_ = -1, aspect_ = -1, toneMap_ = -1;
    GLint effect_[kMaxPostEffects] = {}; // each row's intensity and parameters
    int glowRow_ = -1;                   // the row whose intensity asks for the glow
    GLuint vao_ = 0;
    GLuint sceneTex_ = 0, sceneFbo_ = 0, sceneDepth_ = 0;
    GLuint bloomTextures_[3] = {0, 0, 0}, bloomFbo_[3] = {0, 0, 0};
    int width_ = 0, height_ = 0, bloomW_ = 0, bloomH_ = 0;
    bool halfFloat_ = false;
};

} // namespace kestrin
