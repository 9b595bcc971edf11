#pragma once
// Private to the renderer: meshes and images the engine decoded (platform/mesh_file.h, platform/image_file.h)
// turned into GL buffers and textures. Nothing here reads a file.
#include "platform/image_file.h"
#include "platform/mesh_file.h"

#include <GLES3/gl3.h>

namespace kestrin::gl {

struct MeshBuffers {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0; // indices
};

// The vertices and indices in buffers of a vertex array that the renderer's programs read (position at
// attribute 0, normal at 1, texture coordinates at 2); false, with nothing made, for a mesh without triangles
// or with an index past its vertices. Needs a current context.
bool UploadMeshBuffers(const MeshData& mesh, MeshBuffers& out);

// Points attributes 0 to 2 of the bound vertex array at a mesh's vertices and binds its indices (the
// instanced passes make arrays of their own over the same buffers). `stride` is wider for vertices that carry
// more after the mesh's own (a still cell's combined ones).
void SetMeshAttributes(GLuint vbo, GLuint ibo, GLsizei stride = sizeof(MeshVertex));

// An RGBA image as a texture with its mipmaps, filtered trilinearly and repeating; false, with nothing made,
// for an image that is not RGBA or holds fewer pixels than its size says. Needs a current context.
bool UploadTextureImage(const ImageData& image, GLuint& out);

} // namespace kestrin::gl
