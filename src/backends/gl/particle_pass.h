#pragma once
// Particle systems as puffs of billboards facing the camera, blended over the lit scene.
#include "backends/gl/gl_program.h"
#include "backends/gl/gl_renderer.h"

#include <string>

#include <glm/mat4x4.hpp>

namespace kestrin {

class ParticlePass {
  public:
    bool Init(const std::string& header, std::string* error);
    // linearOut: the scene's picture holds linear light, so the puffs' screen colour is written as such.
    void Draw(const RenderFrame& f, const glm::mat4& viewProj, bool linearOut, GlFrameStats& stats);
    void Shutdown();

  private:
    gl::Program program_;
    GLint viewProj_ = -1, origin_ = -1, right_ = -1, up_ = -1, time_ = -1, count_ = -1, color_ = -1;
    GLuint vao_ = 0; // the puffs' corners come from the vertex index alone
};

} // namespace kestrin
