#pragma once
// What the interface and the inspector passes share: a program over vertices in screen pixels (origin at the
// top left), one vertex array with a streamed vertex buffer and an index buffer, and the glyph atlas as a
// single-channel coverage texture.
#include "platform/render_backend.h"

#include "backends/gl/gl_program.h"

#include <functional>
#include <string>

namespace kestrin::gl {

// Whether the atlas holds the coverage its size says; a pass draws nothing with one that does not.
inline bool AtlasUsable(const UiAtlas& atlas) {
    return atlas.width > 0 && atlas.height > 0 &&
           atlas.coverage.size() >=
               static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height);
}

struct ScreenBatch {
    Program program;
    GLint screen = -1, atlas = -1; // uScreen (the screen's size in pixels) and uAtlas
    GLuint vao = 0, vbo = 0, ibo = 0, texture = 0;

    // Builds the program and the buffers; `layout` sets the vertex attributes while the vertex buffer is
    // bound. The atlas texture is left bound.
    bool Init(const std::string& header, const char* vertex, const char* fragment, const char* failure,
              std::string* error, const std::function<void()>& layout);
    // Blended over the frame without depth or culling, the program in use with the screen's size and the
    // atlas on texture unit 0.
    void Begin(int width, int height) const;
    void Delete();
};

} // namespace kestrin::gl
