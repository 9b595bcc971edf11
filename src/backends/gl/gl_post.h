#pragma once
// Post-processing: while any effect is on, the scene is drawn into this pass's colour texture instead of the
// frame's target; Apply then draws the graded picture into the target in one full-screen pass (after the
// bloom's bright pass and blur at a quarter of the size), and the interface goes on top of that unchanged.
// With no effect on the scene goes straight to the target and none of this runs.
#include "platform/render_backend.h"

#include "backends/gl/gl_calls.h"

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
    struct Composite {
        GLuint program = 0;
        GLint scene = -1, bloomTex = -1, haloTex = -1, bloom = -1, vignette = -1, grain = -1, seed = -1,
              grading = -1, tint = -1, aspect = -1, toneMap = -1;
    };
    void DeleteTargets();
    GLuint bright_ = 0, blur_ = 0;
    GLint brightScene_ = -1, brightTexel_ = -1, brightThreshold_ = -1;
    GLint blurSource_ = -1, blurStep_ = -1;
    Composite composite_;
    GLuint vao_ = 0;
    GLuint sceneTex_ = 0, sceneFbo_ = 0, sceneDepth_ = 0;
    GLuint bloomTex_[3] = {0, 0, 0}, bloomFbo_[3] = {0, 0, 0};
    int width_ = 0, height_ = 0, bloomW_ = 0, bloomH_ = 0;
    bool halfFloat_ = false;
};

} // namespace kestrin
