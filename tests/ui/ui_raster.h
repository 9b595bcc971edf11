#pragma once
// The interface's quad list drawn on the CPU into an RGBA image, the way the GL pass draws it, so that tests
// can look at the picture without a GPU and screenshots can be made before a window exists.
#include "platform/render_backend.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrin::testing {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // rows from the top
    Color At(int x, int y) const;
};

// Sprite pictures by texture id.
using UiTextures = std::map<std::uint32_t, RgbaImage>;

// Clears to `background` and draws the quads in order, each sampling the atlas as coverage, or, for a quad
// that names a texture, that texture's colour tinted by the quad's (white when `textures` lacks it).
RgbaImage RasteriseUi(const std::vector<UiQuad>& quads, const UiAtlas& atlas, int width, int height,
                      Color background, const UiTextures* textures = nullptr);

// A renderer that draws nothing but takes textures as the GL renderer does (decoded by the engine under the
// same file checks), keeping their pixels for the CPU rasteriser.
class CpuTextureBackend final : public RenderBackend {
  public:
    std::string DeviceName() const override { return "CpuTextures"; }
    MeshId UploadMesh(const MeshData&) override { return MeshId{}; }
    TextureId UploadTexture(const ImageData& image) override;
    void Draw(const RenderFrame&) override {}
    bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }
    const UiTextures& textures() const { return textures_; }
    int loads = 0; // how many images it was given

  private:
    UiTextures textures_;
};
bool WritePng(const RgbaImage& image, const std::string& path);

} // namespace kestrin::testing
