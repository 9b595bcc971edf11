/*
 * Checks decoded meshes and images on the CPU, then hands them to GL as buffers and textures. Each
 * upload clears its output first and makes GL objects only after the checks pass, so a false
 * return leaves nothing to delete.
 */
#include "backends/gl/gl_assets.h"

#include "backends/gl/gl_calls.h"

#include <limits>

namespace kestrin::gl {

bool UploadMeshBuffers(const MeshData& data, MeshBuffers& out) {
    // Names already held in out are forgotten here, not deleted; their owner deletes them first.
    out = {};
    // What a draw call can count, and every index a vertex: the driver is never asked to read past a buffer.
    if (data.indices.empty() ||
        data.indices.size() > static_cast<std::size_t>(std::numeric_limits<GLsizei>::max()))
        return false;
    // This also turns away a mesh without vertices, as even index 0 is then out of range.
    for (std::uint32_t i : data.indices)
        if (i >= data.vertices.size()) return false;
    glGenVertexArrays(1, &out.vao);
    glBindVertexArray(out.vao);
    glGenBuffers(1, &out.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, out.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &out.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, out.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * 4),
                 data.indices.data(), GL_STATIC_DRAW);
    SetMeshAttributes(out.vbo, out.ibo);
    // The index buffer binding belongs to the vertex array, so the array is unbound before later
    // code can bind another index buffer into it.
    glBindVertexArray(0);
    out.count = static_cast<GLsizei>(data.indices.size());
    return true;
}

// Each pointer call records the buffer bound at that moment, so vbo is bound first. The offsets
// are bytes: three position floats fill 0 to 11, three normal floats 12 to 23, two texture
// coordinates 24 to 31.
void SetMeshAttributes(GLuint vbo, GLuint ibo, GLsizei stride) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
}

bool UploadTextureImage(const ImageData& image, GLuint& out) {
    out = 0;
    // Dividing instead of multiplying width by height keeps a huge size from overflowing. A 2 x 2
    // image needs 16 bytes: 15 gives 3 whole pixels, 1 full row, and is refused.
    if (image.channels != 4 || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() / 4 / static_cast<std::size_t>(image.width) <
            static_cast<std::size_t>(image.height))
        return false;
    glGenTextures(1, &out);
    glBindTexture(GL_TEXTURE_2D, out);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return true;
}

} // namespace kestrin::gl
