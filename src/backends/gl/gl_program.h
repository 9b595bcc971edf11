#pragma once
// Shader programs for the renderer and the interface pass: one GLSL body, given the context's version line.
#include "backends/gl/gl_calls.h"

#include <string>

namespace kestrin::gl {

// "#version 300 es" on a GLES context, "#version 330 core" on a desktop one.
inline std::string VersionHeader(bool gles) { return gles ? "#version 300 es\n" : "#version 330 core\n"; }

// Compiles and links; 0 with the driver's log in `log` when either fails.
GLuint LinkProgram(const std::string& header, const char* vertex, const char* fragment, std::string& log);

} // namespace kestrin::gl
