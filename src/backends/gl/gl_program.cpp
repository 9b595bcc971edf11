/*
 * Turns a pair of GLSL bodies into a linked program, putting the same version header in front of
 * each. A failed compile or link deletes what was made so far, leaves the driver's message in the
 * log and returns 0, so callers need only test the result.
 */
#include "backends/gl/gl_program.h"

namespace kestrin::gl {

namespace {
GLuint Compile(GLenum type, const std::string& src, std::string& log) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log = buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

GLuint LinkProgram(const std::string& header, const char* vertex, const char* fragment, std::string& log) {
    GLuint v = Compile(GL_VERTEX_SHADER, header + vertex, log);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, header + fragment, log);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here, and goes when the program does.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        log = buf;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

} // namespace kestrin::gl
