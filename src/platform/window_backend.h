#pragma once
// What the engine asks of a window and its live input (SDL2 in the game). Plain types only.
#include "platform/types.h"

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

class WindowBackend {
  public:
    virtual ~WindowBackend() = default;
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
