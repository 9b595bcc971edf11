#pragma once
// The window and the live devices on SDL2: keyboard, mouse (relative under cursor lock), game controllers
// with hot-plug, touches, typed text, and the app's lifecycle events.
#include "platform/window_backend.h"

#include <functional>
#include <memory>
#include <string>

namespace kestrin {

struct SdlWindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
    std::string title = "Kestrin";
};

class SdlWindowBackend : public WindowBackend {
  public:
    // Input devices only: no window, no context (events still arrive, so tests can push them); fingers are
    // placed on a screen of this size.
    static std::unique_ptr<SdlWindowBackend> MakeInputOnly(std::string* error, int width = 1280,
                                                           int height = 720);
    // A window for a renderer, which makes its context through contextMaker(): the SDL window itself comes
    // with that context (the context keeps the window's video state alive with it).
    static std::unique_ptr<SdlWindowBackend> MakeWindow(const SdlWindowOptions& o, std::string* error);
    // Whether a display is there for a window: the video driver SDL would pick can start.
    static bool DisplayAvailable();

    // Sees each event (an SDL_Event) before the game does; when it returns true the game never sees it: the
    // inspector keeps the pointer and the keys it is using.
    using EventHook = std::function<bool(const void* sdlEvent)>;
    virtual void SetEventHook(EventHook hook) = 0;
    // Whether the cursor is locked now (what the engine last asked for).
    virtual bool cursorLocked() const = 0;
    // The SDL_Window; null for an input-only backend, and until the renderer has made its context.
    virtual void* nativeWindow() const = 0;
};

} // namespace kestrin
