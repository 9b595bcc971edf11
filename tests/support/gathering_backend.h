#pragma once
// A renderer that takes every mesh and texture and draws nothing, so a frame is gathered as for a real one
// with no driver cost (the render cache's tests and the gathering benchmark).
#include "platform/render_backend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin::testing {

class GatheringBackend final : public RenderBackend {
  public:
    std::string DeviceName() const override { return "gathering"; }
    MeshId UploadMesh(const MeshData&) override { return MeshId{++meshes_}; }
    TextureId UploadTexture(const ImageData&) override { return TextureId{++textures_}; }
    void Draw(const RenderFrame&) override {}
    bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }

  private:
    std::uint32_t meshes_ = 0, textures_ = 0;
};

} // namespace kestrin::testing
