#include "backends/gl/overlay_pass.h"

#include "backends/gl/gl_program.h"

#include "backends/gl/gl_calls.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrin {

namespace {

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
    if (program_) return true;
    std::string log;
    program_ = gl::LinkProgram(header, kVertex, kFragment, log);
    if (!program_) {
        if (error) *error = "overlay shader: " + log;
        return false;
    }
    screenLoc_ = glGetUniformLocation(program_, "uScreen");
    atlasLoc_ = glGetUniformLocation(program_, "uAtlas");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = sizeof(OverlayVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(OverlayVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(OverlayVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(OverlayVertex, rgba)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBindVertexArray(0);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void OverlayPass::Shutdown() {
    if (!program_) return;
    glDeleteTextures(1, &texture_);
    glDeleteBuffers(1, &ibo_);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
    program_ = vao_ = vbo_ = ibo_ = texture_ = 0;
    hasAtlas_ = false;
}

void OverlayPass::Draw(const OverlayList& o, int width, int height) {
    if (!program_ || o.draws.empty() || width <= 0 || height <= 0) return;
    const UiAtlas& atlas = o.atlas;
    if (atlas.width <= 0 || atlas.height <= 0 ||
        atlas.coverage.size() <
            static_cast<std::size_t>(atlas.width) * static_cast<std::size_t>(atlas.height))
        return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    if (!hasAtlas_ || atlas.version != atlasVersion_) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas.coverage.data());
        atlasVersion_ = atlas.version;
        hasAtlas_ = true;
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(o.vertices.size() * sizeof(OverlayVertex)),
                 o.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(o.indices.size() * sizeof(std::uint32_t)),
                 o.indices.data(), GL_STREAM_DRAW);

    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(program_);
    glUniform2f(screenLoc_, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(atlasLoc_, 0);
    for (const OverlayDraw& d : o.draws) {
        // Indices past the list are never drawn, whatever the draw says.
        if (d.firstIndex >= o.indices.size() || d.indexCount == 0) continue;
        std::size_t count = std::min<std::size_t>(d.indexCount, o.indices.size() - d.firstIndex);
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
