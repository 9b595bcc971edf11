#pragma once
// Plays as people do: SDL events pushed into the queue of the game's own SDL window backend (input only, no
// window needed), frames of uneven length with hitches, presses and releases inside one frame, several
// fingers at once, and a game controller plugged in while the game runs.
#include "support/world.h"

#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrin {
class SdlWindowBackend;
}

namespace kestrin::testing {

class LiveDriver {
  public:
    // Puts an SDL input backend with a screen of this size (pixels) into the world's engine; the queue starts
    // empty. The backend leaves with the driver.
    LiveDriver(World& w, int width = 1280, int height = 720);
    ~LiveDriver();
    LiveDriver(const LiveDriver&) = delete;
    LiveDriver& operator=(const LiveDriver&) = delete;

    SdlWindowBackend& window() { return *window_; }
    bool cursorLocked() const;

    // Frame lengths a phone and a desktop give: 1/30, 1/60 and 1/144 s frames, and a 0.3 s hitch.
    static const std::vector<float>& UnevenFrames();
    // One frame of dt seconds. Background scene builds are waited for first, so a run takes the same frames
    // every time.
    void Frame(float dt);
    // Frames whose lengths cycle through `frames` (carried on from the last call) until `seconds` have
    // passed.
    void Play(float seconds, const std::vector<float>& frames = UnevenFrames());
    // Plays as above until `done` holds after a frame, at most `seconds`; returns whether it held.
    bool PlayUntil(const std::function<bool()>& done, float seconds,
                   const std::vector<float>& frames = UnevenFrames());

    // Each event goes into the queue now and is seen by the next frame.
    void KeyDown(SDL_Keycode k);
    void KeyUp(SDL_Keycode k);
    void KeyTap(SDL_Keycode k); // down and up before the same frame
    void MouseMove(Vector2 to); // with the relative motion from the last position
    void MouseDown(Vector2 at);
    void MouseUp(Vector2 at);
    void Click(Vector2 at); // down and up before the same frame
    // Fingers on the touch screen, at pixel positions.
    void FingerDown(long finger, Vector2 at);
    void FingerMove(long finger, Vector2 to);
    void FingerUp(long finger, Vector2 at);
    // A virtual game controller; -1 when SDL cannot attach one (the test should then fail). Its buttons are
    // set by SDL's button numbers, as a pad sends them.
    int PlugController(const char* name);
    void SetControllerButton(int device, SDL_GameControllerButton b, bool down);
    void UnplugController(int device);

    // The centre of an object's screen rect as of the last layout; fails the test when it has none.
    Vector2 Centre(const std::string& id) const;

  private:
    void Push(SDL_Event& e);
    World& w_;
    SdlWindowBackend* window_ = nullptr;
    int width_, height_;
    Vector2 mouse_{0};
    std::size_t nextFrame_ = 0;
    std::vector<Vector2> fingers_; // last position by finger number, for the motion's deltas
};

} // namespace kestrin::testing
