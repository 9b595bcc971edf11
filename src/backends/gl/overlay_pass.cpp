/*
 * Draws one frame's overlay triangles over whatever the bound framebuffer already holds. Init
 * builds the shader and records the vertex layout, and until it has succeeded Draw returns at
 * once. Each Draw refreshes the atlas if its version moved, replaces both buffers with the frame's
 * lists, then issues one scissored call per visible draw.
 */
#include "backends/gl/overlay_pass.h"

#include "backends/gl/gl_calls.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrin {

namespace {

// Maps pixels counted from the top left to clip space: on an 800 x 600 screen, (400, 150) becomes
// (0, 0.5).
const char* const kVertex = R"(
uniform vec2 uScreen;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* const kFragment = R"(
precision mediump float;
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

} // namespace

bool OverlayPass::Init(std::string* error, const std::string& header) {
    if (batch_.program.id()) return true;
    if (!batch_.Init(header, kVertex, kFragment, "overlay shader: ", error, [] {
            const GLsizei stride = sizeof(OverlayVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetof(OverlayVertex, x)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetof(OverlayVertex, u)));
            glEnableVertexAttribArray(2);
            // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<const void*>(offsetof(OverlayVertex, rgba)));
        }))
        return false;
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void OverlayPass::Shutdown() {
    batch_.Delete();
    // A new texture starts without an image, so the next Draw has to upload even when the version
    // is unchanged.
    hasAtlas_ = false;
}

void OverlayPass::Draw(const OverlayList& o, int width, int height) {
    if (!batch_.program.id() || o.draws.empty() || width <= 0 || height <= 0) return;
    const UiAtlas& atlas = o.atlas;
    if (!gl::AtlasUsable(atlas)) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batch_.texture);
    if (!hasAtlas_ || atlas.version != atlasVersion_) {
        // Coverage rows are tightly packed bytes; the default alignment of 4 would read a 5-byte
        // row as 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas.coverage.data());
        atlasVersion_ = atlas.version;
        hasAtlas_ = true;
    }
    // The index buffer binding belongs to the vertex array, so this must come before the index
    // upload below.
    glBindVertexArray(batch_.vao);
    glBindBuffer(GL_ARRAY_BUFFER, batch_.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(o.vertices.size() * sizeof(OverlayVertex)),
                 o.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(o.indices.size() * sizeof(std::uint32_t)),
                 o.indices.data(), GL_STREAM_DRAW);

    batch_.Begin(width, height);
    glEnable(GL_SCISSOR_TEST);
    for (const OverlayDraw& d : o.draws) {
        // Indices past the list are never drawn, whatever the draw says.
        if (d.firstIndex >= o.indices.size() || d.indexCount == 0) continue;
        // With 100 indices, a draw of 30 from index 90 is cut to 10, of which GL draws three whole
        // triangles.
        std::size_t count = std::min<std::size_t>(d.indexCount, o.indices.size() - d.firstIndex);
        // Edges round outwards to keep partly covered pixels: x 10.4 with width 20.2 gives 10 to
        // 31. Clamping to the screen leaves rects wholly outside it empty, and those are skipped.
        int x0 = std::clamp(static_cast<int>(std::floor(d.clip.x)), 0, width);
        int y0 = std::clamp(static_cast<int>(std::floor(d.clip.y)), 0, height);
        int x1 = std::clamp(static_cast<int>(std::ceil(d.clip.x + d.clip.z)), 0, width);
        int y1 = std::clamp(static_cast<int>(std::ceil(d.clip.y + d.clip.w)), 0, height);
        if (x1 <= x0 || y1 <= y0) continue;
        // Our pixels count from the top, the framebuffer's from the bottom.
        glScissor(x0, height - y1, x1 - x0, y1 - y0);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(d.firstIndex * sizeof(std::uint32_t)));
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
}

} // namespace kestrin
