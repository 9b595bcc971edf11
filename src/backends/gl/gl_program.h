#pragma once
// Shader programs for every pass: one GLSL body, given the context's version line, compiled and linked with
// the driver's log kept for the message, and uniforms found by name.
#include "backends/gl/gl_calls.h"

#include <string>

namespace kestrin::gl {

// "#version 300 es" on a GLES context, "#version 330 core" on a desktop one.
inline std::string VersionHeader(bool gles) { return gles ? "#version 300 es\n" : "#version 330 core\n"; }

// One triangle covering the screen, from the vertex index alone: the vertex stage of every full-screen pass.
inline constexpr const char* kFullScreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Compiles and links; 0 with the driver's log in `log` when either fails.
GLuint LinkProgram(const std::string& header, const char* vertex, const char* fragment, std::string& log);

// A pass's program. Deleted by Delete (with the context current), never by a destructor: the GL names go
// with the context.
class Program {
  public:
    // Builds it; false with `failure` followed by the driver's log in `error` when it does not build.
    bool Build(const std::string& header, const char* vertex, const char* fragment, const char* failure,
               std::string* error) {
        std::string log;
        id_ = LinkProgram(header, vertex, fragment, log);
        if (!id_ && error) *error = failure + log;
        return id_ != 0;
    }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    void Use() const { glUseProgram(id_); }
    GLuint id() const { return id_; }
    void Delete() {
        if (id_) glDeleteProgram(id_);
        id_ = 0;
    }

  private:
    GLuint id_ = 0;
};

} // namespace kestrin::gl
