#pragma once
// A window's surface on SDL2 for a renderer. The SDL window is made with the first context a renderer asks
// for, since the window system picks a window's pixel format (and on some drivers its whole platform) by the
// kind of context it is to hold: each kind asked for gets a window of its own until one takes.
#include "backends/sdl/sdl_window.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace kestrin {

struct SdlVideo;

class SdlSurface final : public GraphicsContextMaker {
  public:
    // Starts SDL's video; null with the reason.
    static std::unique_ptr<SdlSurface> Start(const SdlWindowOptions& o, std::string* error);
    explicit SdlSurface(const SdlWindowOptions& o, std::shared_ptr<SdlVideo> video);

    std::unique_ptr<GraphicsContext> MakeContext(const GraphicsContextRequest& kind,
                                                 std::string* error) override;
    // Null until a context is made.
    SDL_Window* window() const;
    // The drawable in pixels; false (w and h as they were) before the window is made.
    bool DrawableSize(int& w, int& h) const;
    void Swap();

  private:
    SdlWindowOptions o_;
    std::shared_ptr<SdlVideo> video_;
};

} // namespace kestrin
