#pragma once
// The interface drawn over the scene: the frame's quad list in screen pixels, one shader, one dynamic
// vertex buffer, and the glyph atlas as a single-channel texture uploaded only when its version changes;
// sprites are the renderer's own textures, drawn one texture per run of quads.
// Needs a current OpenGL ES 3.0 (or desktop 3.3 core) context; call Draw after the scene, before Present.
#include "platform/render_backend.h"

#include "backends/gl/screen_batch.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kestrin {

class UiPass {
  public:
    UiPass() = default;
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    // Compiles the shader under the context's version line and makes the buffers; false (with the driver's
    // log in `error`) when it cannot.
    bool Init(std::string* error = nullptr, const std::string& header = "#version 300 es\n");
    void Draw(const std::vector<UiQuad>& quads, const UiAtlas& atlas, int width, int height);
    // The GL texture name of a renderer texture (0 when it has none), for quads that show a sprite.
    void SetTextureLookup(std::function<unsigned(TextureId)> lookup) { textureName_ = std::move(lookup); }
    void Draw(const RenderFrame& frame) { Draw(frame.ui, frame.uiAtlas, frame.width, frame.height); }
    // How the atlas reached the texture so far: whole uploads and rectangle updates.
    int atlasWholeUploads() const { return atlasWholeUploads_; }
    int atlasPartUploads() const { return atlasPartUploads_; }
    // Frees the GL objects; call with the context current (the destructor makes no GL calls).
    void Shutdown();

  private:
    gl::ScreenBatch batch_;
    unsigned white_ = 0, spriteSampler_ = 0;
    int spriteLoc_ = -1, useSpriteLoc_ = -1;
    std::function<unsigned(TextureId)> textureName_;
    std::uint64_t atlasVersion_ = 0;
    int atlasWidth_ = 0, atlasHeight_ = 0;
    bool hasAtlas_ = false;
    int atlasWholeUploads_ = 0, atlasPartUploads_ = 0;
    std::size_t indexQuads_ = 0;
    std::vector<float> vertices_;
};

} // namespace kestrin
