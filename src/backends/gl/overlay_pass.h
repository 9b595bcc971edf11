#pragma once
// The developers' inspector over the interface: the frame's overlay triangles in screen pixels, each draw
// scissored to its rect, with the overlay's atlas as a single-channel coverage texture uploaded only when its
// version changes. Needs a current OpenGL ES 3.0 (or desktop 3.3 core) context.
#include "platform/render_backend.h"

#include "backends/gl/screen_batch.h"

#include <cstdint>
#include <string>

namespace kestrin {

class OverlayPass {
  public:
    OverlayPass() = default;
    OverlayPass(const OverlayPass&) = delete;
    OverlayPass& operator=(const OverlayPass&) = delete;

    bool Init(std::string* error, const std::string& header);
    // Draws into the bound framebuffer of width x height pixels.
    void Draw(const OverlayList& overlay, int width, int height);
    // Frees the GL objects; call with the context current.
    void Shutdown();

  private:
    gl::ScreenBatch batch_;
    std::uint64_t atlasVersion_ = 0;
    bool hasAtlas_ = false;
};

} // namespace kestrin
