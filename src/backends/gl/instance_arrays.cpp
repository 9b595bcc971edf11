/*
 * Gives each batch of a frame its own vertex array and instance buffer, and skips the upload when
 * the bytes match the last ones sent. After BeginFrame, the first Bind of a mesh takes its first
 * array, the second its second, so batches that come in a steady order meet their own old data.
 */
#include "backends/gl/instance_arrays.h"

#include "backends/gl/gl_assets.h"

#include <cstring>

namespace kestrin::gl {

InstanceArrays::Array InstanceArrays::Make(const GpuMesh& m) const {
    Array a;
    glGenVertexArrays(1, &a.vao);
    glBindVertexArray(a.vao);
    SetMeshAttributes(m.vbo, m.ibo);
    glGenBuffers(1, &a.vbo);
    // An attribute pointer records the buffer bound when it is set, so the instance buffer must be
    // bound before the loop.
    glBindBuffer(GL_ARRAY_BUFFER, a.vbo);
    for (const InstanceAttribute& at : attributes_) {
        glEnableVertexAttribArray(at.location);
        glVertexAttribPointer(at.location, at.size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride_),
                              reinterpret_cast<void*>(at.offset));
        glVertexAttribDivisor(at.location, 1);
    }
    return a;
}

void InstanceArrays::Bind(std::size_t mesh, const GpuMesh& m, const void* data, std::size_t count) {
    if (mesh >= arrays_.size()) arrays_.resize(mesh + 1), next_.resize(mesh + 1, 0);
    std::vector<Array>& list = arrays_[mesh];
    std::size_t k = next_[mesh]++;
    bool made = k == list.size();
    if (made) list.push_back(Make(m));
    Array& a = list[k];
    if (!made) glBindVertexArray(a.vao);
    std::size_t bytes = count * stride_;
    // A steady item's instances are the same frame after frame: the buffer already holds them.
    if (a.held.size() == bytes && std::memcmp(a.held.data(), data, bytes) == 0) return;
    // The GL_ARRAY_BUFFER binding is not part of a vertex array, so a reused array needs its
    // buffer bound by hand; Make leaves a new one bound.
    if (!made) glBindBuffer(GL_ARRAY_BUFFER, a.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
    a.held.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + bytes);
}

void InstanceArrays::Shutdown() {
    for (auto& list : arrays_)
        for (Array& a : list) {
            glDeleteVertexArrays(1, &a.vao);
            glDeleteBuffers(1, &a.vbo);
        }
    arrays_.clear();
    next_.clear();
}

} // namespace kestrin::gl
