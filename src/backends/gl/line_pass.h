#pragma once
// Debug lines over the scene (colliders, trigger volumes, the navigation mesh and paths), one draw a frame.
#include "backends/gl/gl_program.h"
#include "backends/gl/gl_renderer.h"

#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

namespace kestrin {

class LinePass {
  public:
    bool Init(const std::string& header, std::string* error);
    void Draw(const RenderFrame& f, const glm::mat4& viewProj, GlFrameStats& stats);
    void Shutdown();

  private:
    gl::Program program_;
    GLint viewProj_ = -1;
    GLuint vao_ = 0, vbo_ = 0;
    std::vector<float> data_; // kept between frames so a steady frame allocates nothing
};

} // namespace kestrin
