#pragma once
// What the engine asks of a window and its live input (SDL2 in the game). Plain types only.
#include "platform/types.h"

#include <memory>
#include <string>

namespace kestrin {

struct DeviceState;

// What happened to the window and the app since the last poll.
struct WindowEvents {
    bool quit = false;
    bool resized = false;
    int width = 0, height = 0;
    bool focusLost = false, focusGained = false;
    // A phone app sent to the background and brought back; a low-memory warning.
    bool enterBackground = false, enterForeground = false, lowMemory = false;
};

// A drawing context a window made on its surface for a renderer, in the window system's plain entry points:
// the window names no renderer, the renderer no window system.
class GraphicsContext {
  public:
    virtual ~GraphicsContext() = default;
    virtual bool MakeCurrent() = 0;
    // The surface's drawable in pixels.
    virtual void DrawableSize(int& w, int& h) const = 0;
    // An entry point of the context's API; null when there is none.
    virtual void* GetProc(const char* name) const = 0;
};

// The kind of context a renderer can draw with.
struct GraphicsContextRequest {
    enum class Api { OpenGlEs, OpenGlCore } api = Api::OpenGlEs;
    int major = 3, minor = 0;
};

// What a window hands the renderer that draws on it. The renderer asks for the kinds it can use in its own
// order; a kind the window system refuses leaves the window as it was, ready for the next.
class GraphicsContextMaker {
  public:
    virtual ~GraphicsContextMaker() = default;
    // A context of that kind on the surface, current, swapping as the window was asked to (vsync); null with
    // the window system's reason.
    virtual std::unique_ptr<GraphicsContext> MakeContext(const GraphicsContextRequest& kind,
                                                         std::string* error) = 0;
};

class WindowBackend {
  public:
    virtual ~WindowBackend() = default;
    // What a renderer draws on this window through; null for a window without a surface.
    virtual GraphicsContextMaker* contextMaker() { return nullptr; }
    // Adds the devices' live state to `live` (cleared by the caller each frame).
    virtual void Poll(DeviceState& live, WindowEvents& events) = 0;
    virtual void SetCursorLock(bool locked) = 0;
    virtual void Present() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

// No window: offscreen and headless runs, tests.
class NullWindowBackend final : public WindowBackend {
  public:
    NullWindowBackend(int w = 1280, int h = 720) : w_(w), h_(h) {}
    void Poll(DeviceState&, WindowEvents&) override {}
    void SetCursorLock(bool) override {}
    void Present() override {}
    int width() const override { return w_; }
    int height() const override { return h_; }

  private:
    int w_, h_;
};

} // namespace kestrin
