#pragma once
// The main light's shadow map: the casters in reach drawn into a depth texture, one instanced draw per mesh
// (still items one draw per cell),
// with the map's placement snapped to whole texels so edges do not crawl as the camera moves.
#include "backends/gl/gl_program.h"
#include "backends/gl/gl_renderer.h"
#include "backends/gl/gl_scene.h"
#include "backends/gl/instance_arrays.h"
#include "backends/gl/static_batches.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

class ShadowPass {
  public:
    using GetQueryObjectUi64 = void (*)(GLuint, GLenum, std::uint64_t*);

    ShadowPass();

    bool Init(const std::string& header, std::string* error);
    // GPU timing through this entry point (null: none); gles says the query can be disjoint.
    void SetTimer(GetQueryObjectUi64 getQuery, bool gles);
    void SetTimed(bool on) { timed_ = on; }
    // Draws the casters of f for light L seen from v; returns the matrix from world to the map's clip space.
    // Still items come from their cells' combined buffers, a draw per cell in reach.
    glm::mat4 Draw(const RenderFrame& f, const LightItem& L, const SceneView& v, const GpuAssets& assets,
                   const gl::StaticBatches& statics, GlFrameStats& stats);
    // The map to sample, or a lit 1 x 1 one when none was drawn (the sampler always has a depth texture).
    GLuint Texture(bool drawn);
    int size() const { return size_; }
    // A texel's size in the world, for the lit pass's push off the surface.
    float texelWorld() const { return texelWorld_; }
    void Shutdown();

  private:
    void EnsureMap(int size);
    void DeleteMap();
    gl::Program depth_;
    GLint viewProj_ = -1, tableBase_ = -1, table_ = -1;
    gl::InstanceArrays arrays_; // each mesh's casters as model-matrix instances
    // The casters by mesh; kept between frames so a steady frame allocates nothing.
    std::vector<std::uint32_t> keptItems_;
    std::vector<std::size_t> meshCasters_, meshStart_;
    std::vector<glm::mat4> instances_;
    GLuint fbo_ = 0, texture_ = 0, dummy_ = 0;
    int size_ = 0;
    float texelWorld_ = 0;
    bool timed_ = false, gles_ = false;
    GLuint query_ = 0;
    GetQueryObjectUi64 getQuery_ = nullptr;
};

} // namespace kestrin
