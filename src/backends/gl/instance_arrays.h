#pragma once
// Vertex arrays that hold a mesh's vertices and a buffer of its instances with the instance attributes set
// up once, so a batch's draw costs a bind of its array (and an upload only when its instances changed):
// ES 3.0 has no base-instance draw, so a batch cannot start part way into one shared instance buffer
// without moving every attribute pointer. A mesh drawn in several batches a frame gets an array each.
#include "backends/gl/gl_scene.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrin::gl {

// One per-instance attribute: location, float components, offset in the instance.
struct InstanceAttribute {
    GLuint location;
    GLint size;
    std::size_t offset;
};

class InstanceArrays {
  public:
    InstanceArrays(const InstanceAttribute* attributes, std::size_t count, std::size_t stride)
        : attributes_(attributes, attributes + count), stride_(stride) {}
    // Starts a frame: every mesh's next batch takes its first array again.
    void BeginFrame() { next_.assign(next_.size(), 0); }
    // Binds the vertex array for the next batch of mesh (its index in the renderer's meshes) holding
    // instances [data, data + count): made on first use, and the instances uploaded only when they differ
    // from what the array's buffer holds.
    void Bind(std::size_t mesh, const GpuMesh& m, const void* data, std::size_t count);
    void Shutdown();

  private:
    struct Array {
        GLuint vao = 0, vbo = 0;
        std::vector<unsigned char> held; // what the buffer holds
    };
    Array Make(const GpuMesh& m) const;
    std::vector<InstanceAttribute> attributes_;
    std::size_t stride_;
    std::vector<std::vector<Array>> arrays_; // by mesh, then by batch of the frame
    std::vector<std::size_t> next_;          // by mesh: the next batch's array
};

} // namespace kestrin::gl
