/*
 * Turns the frame's lines into one vertex list on the CPU and draws it with a single call, each
 * vertex carrying its line's colour. Init must succeed before Draw, which uploads the whole list
 * afresh whenever there are lines.
 */
#include "backends/gl/line_pass.h"

namespace kestrin {

namespace {

constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kLineFragment = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

} // namespace

bool LinePass::Init(const std::string& header, std::string* error) {
    if (!program_.Build(header, kLineVertex, kLineFragment, "the line shader does not build: ", error))
        return false;
    viewProj_ = program_.Uniform("uViewProj");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // A vertex is seven floats, three of position and four of colour: 28 bytes, with the colour
    // starting at byte 12. Draw must pack its data in this same order.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(12));
    glBindVertexArray(0);
    return true;
}

void LinePass::Draw(const RenderFrame& f, const glm::mat4& viewProj, GlFrameStats& stats) {
    if (f.lines.empty()) return;
    data_.clear();
    for (const LineItem& l : f.lines)
        for (const Vector3& p : {l.from, l.to})
            data_.insert(data_.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
    program_.Use();
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, &viewProj[0][0]);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Respecifying the whole buffer lets the driver hand out new storage instead of waiting for an
    // earlier draw to finish with the old.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data_.size() * sizeof(float)), data_.data(),
                 GL_STREAM_DRAW);
    // Two vertices a line: 10 lines make 20 vertices, or 560 bytes.
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(f.lines.size() * 2));
    ++stats.drawCalls;
    glBindVertexArray(0);
}

void LinePass::Shutdown() {
    program_.Delete();
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    vao_ = vbo_ = 0;
}

} // namespace kestrin
