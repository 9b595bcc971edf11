#pragma once
// Shader programs for the renderer and the interface pass: one GLSL body, given the context's version line.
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

} // namespace kestrin::gl
