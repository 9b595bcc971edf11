#pragma once
// Smoothing the 3D picture's edges by quality level. With four samples a pixel the scene is drawn into a
// multisampled target and resolved into the picture it was meant for; with the edge filter it is drawn into
// a texture and filtered into that picture in one full-screen pass. Either way the post-processing and the
// interface come after, unchanged; with none the scene goes straight to its picture.
#include "backends/gl/gl_calls.h"
#include "backends/gl/gl_program.h"

#include <string>

namespace kestrin {

class AntiAliasPass {
  public:
    enum Mode { kNone = 0, kEdge = 1, kMsaa4 = 2 };

    AntiAliasPass() = default;
    AntiAliasPass(const AntiAliasPass&) = delete;
    AntiAliasPass& operator=(const AntiAliasPass&) = delete;

    // Builds the edge filter under the context's version line; false with the driver's log.
    bool Init(const std::string& header, std::string* error);
    // The framebuffer the 3D pass draws into, for a picture `dest` of the given colour format (GL_RGBA8 or
    // GL_RGBA16F); `dest` itself for kNone or where the driver cannot make the target.
    GLuint Target(int mode, GLuint dest, GLenum format, int width, int height);
    // Resolves or filters what was drawn into Target's framebuffer into `dest`; returns the full-screen
    // passes drawn (0 for a resolve).
    int Finish(GLuint dest, int width, int height);
    void Shutdown();

  private:
    void DeleteTargets();
    gl::Program program_;
    GLuint vao_ = 0;
    GLint source_ = -1, texel_ = -1;
    GLuint fbo_ = 0, colour_ = 0, depth_ = 0, texture_ = 0;
    int mode_ = kNone, width_ = 0, height_ = 0;
    GLenum format_ = 0;
    bool failed_ = false; // the driver refused this mode's target: drawn without smoothing
};

} // namespace kestrin
