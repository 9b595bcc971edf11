/*
 * Makes, prepares and frees the GL objects behind a pass that draws in screen pixels. Init has to
 * succeed before Begin, which sets all the state such a draw relies on.
 */
#include "backends/gl/screen_batch.h"

#include "backends/gl/gl_target.h"

namespace kestrin::gl {

bool ScreenBatch::Init(const std::string& header, const char* vertex, const char* fragment,
                       const char* failure, std::string* error, const std::function<void()>& layout) {
    if (!program.Build(header, vertex, fragment, failure, error)) return false;
    screen = program.Uniform("uScreen");
    atlas = program.Uniform("uAtlas");
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    layout();
    // The vertex array records this binding, so it is made while vao is still bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBindVertexArray(0);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    LinearClamp();
    return true;
}

void ScreenBatch::Begin(int width, int height) const {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha adds up as coverage: 0.5 over 0.5 leaves 0.75, where the colour's factors would leave
    // 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program.Use();
    glUniform2f(screen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(atlas, 0);
}

void ScreenBatch::Delete() {
    // Init makes the buffers only once the program has built, so no program means nothing to free.
    if (!program.id()) return;
    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &ibo);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    program.Delete();
    vao = vbo = ibo = texture = 0;
}

} // namespace kestrin::gl
