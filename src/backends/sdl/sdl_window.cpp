// SDL2 window and devices. Held keys and buttons are kept from the events themselves (not from SDL's
// keyboard snapshot), so events pushed into the queue count as much as a real keyboard's; a key or button
// pressed and released within one frame still counts in that frame, and a finger (or the mouse as one) down
// and up within one frame begins in it and ends in the next.
#include "backends/sdl/sdl_window.h"
#include "backends/sdl/sdl_surface.h"

#include "platform/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

namespace kestrin {

namespace {

// Key names are SDL's own in lower case, so "Left Shift" becomes "left shift". These strings are
// what held_, pressed_ and live.keys carry.
std::string KeyName(SDL_Keycode k) {
    std::string n = SDL_GetKeyName(k);
    for (auto& c : n)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

// Returns null for a button that has no name here; both callers test for that and leave the button
// out.
const char* ButtonName(int b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return "A";
    case SDL_CONTROLLER_BUTTON_B:
        return "B";
    case SDL_CONTROLLER_BUTTON_X:
        return "X";
    case SDL_CONTROLLER_BUTTON_Y:
        return "Y";
    case SDL_CONTROLLER_BUTTON_BACK:
        return "back";
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return "guide";
    case SDL_CONTROLLER_BUTTON_START:
        return "start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return "leftStick";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return "rightStick";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return "LB";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return "RB";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return "dpadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return "dpadDown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return "dpadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return "dpadRight";
    default:
        return nullptr;
    }
}

class SdlWindow final : public SdlWindowBackend, private GraphicsContextMaker {
  public:
    SdlWindow(std::unique_ptr<SdlSurface> surface, int w, int h)
        : surface_(std::move(surface)), w_(w), h_(h) {}
    ~SdlWindow() override {
        for (auto& c : pads_)
            SDL_GameControllerClose(c.pad);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
    }

    void Poll(DeviceState& live, WindowEvents& ev) override {
        pressed_.clear();
        padPressed_.clear();
        mouseDelta_ = Vector2(0);
        wheel_ = 0;
        // Fingers that ended last frame are gone; the others are still until they move.
        fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                      [](const Finger& f) {
                                          return f.phase == TouchPhase::Ended ||
                                                 f.phase == TouchPhase::Canceled;
                                      }),
                       fingers_.end());
        for (auto& f : fingers_) {
            if (f.liftedAt) {
                // Down and up inside the last frame: it began there, and ends here where it was lifted.
                f.delta = *f.liftedAt - f.pos;
                f.pos = *f.liftedAt;
                f.liftedAt.reset();
                f.phase = TouchPhase::Ended;
                continue;
            }
            f.phase = TouchPhase::Stationary;
            f.delta = Vector2(0);
        }
        if (lockChanged_) {
            lockChanged_ = false;
            // The mouse held as a finger would jump between the screen's centre and the cursor: it lets go
            // (canceled, no click), and the next press starts afresh where the cursor is.
            if (Finger* f = FindFinger(kMouseFinger)) f->phase = TouchPhase::Canceled;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (!hook_ || !hook_(&e)) Handle(e, ev, live);

        live.keys.insert(live.keys.end(), held_.begin(), held_.end());
        for (auto& k : pressed_)
            if (!live.HasKey(k)) live.keys.push_back(k);
        live.mouseDelta += mouseDelta_;
        live.wheel += wheel_;
        for (auto& p : pads_) {
            auto axis = [&](SDL_GameControllerAxis a) {
                return static_cast<float>(SDL_GameControllerGetAxis(p.pad, a)) / 32767.0f;
            };
            // Stick up is positive, as the forward and look-up axes expect.
            live.gamepadAxes.emplace_back("leftX", axis(SDL_CONTROLLER_AXIS_LEFTX));
            live.gamepadAxes.emplace_back("leftY", -axis(SDL_CONTROLLER_AXIS_LEFTY));
            live.gamepadAxes.emplace_back("rightX", axis(SDL_CONTROLLER_AXIS_RIGHTX));
            live.gamepadAxes.emplace_back("rightY", -axis(SDL_CONTROLLER_AXIS_RIGHTY));
            live.gamepadAxes.emplace_back("triggers", axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) -
                                                          axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
            for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
                if (const char* n = ButtonName(b);
                    n && SDL_GameControllerGetButton(p.pad, static_cast<SDL_GameControllerButton>(b)) &&
                    !live.HasButton(n))
                    live.gamepadButtons.emplace_back(n);
        }
        for (auto& n : padPressed_)
            if (!live.HasButton(n)) live.gamepadButtons.push_back(n);
        live.controllers.clear();
        for (auto& p : pads_)
            live.controllers.push_back(p.name);
        for (auto& f : fingers_)
            live.touches.push_back({f.id, f.pos, f.delta, f.phase});
        live.text += text_;
        text_.clear();
    }

    void SetCursorLock(bool locked) override {
        if (locked == locked_) return;
        // Without a window the lock is only kept: the mouse-as-finger rule follows it all the same.
        locked_ = locked;
        lockChanged_ = true;
        if (surface_) SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
    }
    bool cursorLocked() const override { return locked_; }

    void Present() override {
        if (surface_) surface_->Swap();
    }
    int width() const override { return w_; }
    int height() const override { return h_; }
    void SetEventHook(EventHook hook) override { hook_ = std::move(hook); }
    void* nativeWindow() const override { return surface_ ? surface_->window() : nullptr; }
    GraphicsContextMaker* contextMaker() override { return surface_ ? this : nullptr; }

    // Picks up the pads already plugged in at start. SDL may announce the same ones again through
    // added events, which AddPad ignores.
    bool OpenPads() {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i)) AddPad(i);
        return true;
    }

  private:
    // The window is made with the renderer's context; from then on the screen is its drawable.
    std::unique_ptr<GraphicsContext> MakeContext(const GraphicsContextRequest& kind,
                                                 std::string* error) override {
        auto context = surface_->MakeContext(kind, error);
        if (context) surface_->DrawableSize(w_, h_);
        return context;
    }

    struct Pad {
        SDL_GameController* pad;
        // The instance id stays with a pad for as long as it is connected, unlike the device
        // index, which shifts as others come and go.
        SDL_JoystickID id;
        std::string name;
    };
    struct Finger {
        SDL_FingerID sdl;
        int id;
        Vector2 pos{0}, delta{0};
        TouchPhase phase = TouchPhase::Began;
        // Lifted in the frame it went down: reported as begun now and ended in the next poll, so a quick tap
        // is still a press and its release.
        std::optional<Vector2> liftedAt;
    };

    // Takes a device index, whereas RemovePad takes an instance id, because SDL's added and
    // removed events carry different numbers in the same field.
    void AddPad(int deviceIndex) {
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
        // A pad that is already open must not be opened and listed a second time.
        for (auto& p : pads_)
            if (p.id == id) return;
        SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
        if (!c) return;
        // SDL may have no name for the pad, so a null or empty one becomes "Controller".
        const char* n = SDL_GameControllerName(c);
        pads_.push_back(
            {c, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)), n && *n ? n : "Controller"});
    }

    void RemovePad(SDL_JoystickID id) {
        for (auto it = pads_.begin(); it != pads_.end(); ++it)
            if (it->id == id) {
                SDL_GameControllerClose(it->pad);
                // Erasing invalidates the iterator, so the loop has to end here.
                pads_.erase(it);
                return;
            }
    }

    // A finger still on the glass by SDL's id: one already lifted (or a tap waiting for its end) is done, so
    // the same SDL id coming down again is a new finger. The engine's ids are small numbers, the lowest free
    // one for a new finger.
    Finger* FindFinger(SDL_FingerID f) {
        for (auto it = fingers_.rbegin(); it != fingers_.rend(); ++it)
            if (it->sdl == f && !it->liftedAt && it->phase != TouchPhase::Ended &&
                it->phase != TouchPhase::Canceled)
                return &*it;
        return nullptr;
    }
    void FingerDown(SDL_FingerID sdl, Vector2 pos) {
        int id = 0;
        while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; }))
            ++id;
        fingers_.push_back({sdl, id, pos, Vector2(0), TouchPhase::Began, std::nullopt});
    }
    void FingerMove(SDL_FingerID sdl, Vector2 pos) {
        if (Finger* f = FindFinger(sdl)) {
            f->delta += pos - f->pos;
            f->pos = pos;
            if (f->phase != TouchPhase::Began) f->phase = TouchPhase::Moved;
        }
    }
    void FingerUp(SDL_FingerID sdl, Vector2 pos) {
        if (Finger* f = FindFinger(sdl)) {
            if (f->phase == TouchPhase::Began) {
                f->liftedAt = pos;
                return;
            }
            f->delta += pos - f->pos;
            f->pos = pos;
            f->phase = TouchPhase::Ended;
        }
    }

    // No touch screen: the left mouse button is one finger, so the touch controls work on a desktop.
    bool MouseIsFinger() const { return SDL_GetNumTouchDevices() == 0; }
    // Mouse positions come in window points; the screen is in drawable pixels (more of them on a HiDPI one).
    Vector2 ToPixels(int x, int y) const {
        int ww = 0, wh = 0;
        if (SDL_Window* window = surface_ ? surface_->window() : nullptr) SDL_GetWindowSize(window, &ww, &wh);
        Vector2 scale =
            ww > 0 && wh > 0 ? Vector2(static_cast<float>(w_) / ww, static_cast<float>(h_) / wh) : Vector2(1);
        return Vector2(static_cast<float>(x), static_cast<float>(y)) * scale;
    }
    static constexpr SDL_FingerID kMouseFinger = -1000;

    void Handle(const SDL_Event& e, WindowEvents& ev, DeviceState& live) {
        switch (e.type) {
        case SDL_QUIT:
            ev.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int w = e.window.data1, h = e.window.data2;
                if (surface_) surface_->DrawableSize(w, h);
                w_ = w;
                h_ = h;
                ev.resized = true;
                ev.width = w;
                ev.height = h;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                ev.focusLost = true;
                // Keys held while the window loses focus never see their release.
                held_.clear();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                ev.focusGained = true;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            ev.enterBackground = true;
            break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            ev.enterForeground = true;
            break;
        case SDL_APP_LOWMEMORY:
            ev.lowMemory = true;
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat) {
                std::string k = KeyName(e.key.keysym.sym);
                if (std::find(held_.begin(), held_.end(), k) == held_.end()) held_.push_back(k);
                pressed_.push_back(std::move(k));
            }
            break;
        case SDL_KEYUP: {
            std::string k = KeyName(e.key.keysym.sym);
            held_.erase(std::remove(held_.begin(), held_.end(), k), held_.end());
            break;
        }
        case SDL_TEXTINPUT:
            text_ += e.text.text;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // Screen y grows downward; the look axes take up as positive.
            mouseDelta_ += Vector2(static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel));
            if (MouseIsFinger() && FindFinger(kMouseFinger)) {
                Vector2 p = locked_ ? FindFinger(kMouseFinger)->pos + ToPixels(e.motion.xrel, e.motion.yrel)
                                    : ToPixels(e.motion.x, e.motion.y);
                FingerMove(kMouseFinger, glm::clamp(p, Vector2(0), Vector2(w_ - 1, h_ - 1)));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            std::string k = "mouse " + std::to_string(b);
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                if (std::find(held_.begin(), held_.end(), k) == held_.end()) held_.push_back(k);
                pressed_.push_back(k);
            } else {
                held_.erase(std::remove(held_.begin(), held_.end(), k), held_.end());
            }
            if (b == 0 && MouseIsFinger()) {
                Vector2 p = ToPixels(e.button.x, e.button.y);
                if (locked_) p = Vector2(w_ / 2, h_ / 2);
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    FingerDown(kMouseFinger, p);
                else if (Finger* f = FindFinger(kMouseFinger))
                    FingerUp(kMouseFinger, f->pos);
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            wheel_ += static_cast<float>(e.wheel.y);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            Vector2 p(e.tfinger.x * static_cast<float>(w_), e.tfinger.y * static_cast<float>(h_));
            if (e.type == SDL_FINGERDOWN)
                FingerDown(e.tfinger.fingerId, p);
            else if (e.type == SDL_FINGERMOTION)
                FingerMove(e.tfinger.fingerId, p);
            else
                FingerUp(e.tfinger.fingerId, p);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            AddPad(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            RemovePad(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            // Held buttons are read from the devices after the events; this keeps a short press.
            if (const char* n = ButtonName(e.cbutton.button)) padPressed_.emplace_back(n);
            break;
        default:
            break;
        }
        (void)live;
    }

    std::unique_ptr<SdlSurface> surface_; // null for input only
    EventHook hook_;
    int w_, h_;
    bool locked_ = false;
    bool lockChanged_ = false; // since the last poll
    // held_ lasts from press to release or loss of focus; the other two last one Poll.
    std::vector<std::string> held_, pressed_, padPressed_;
    Vector2 mouseDelta_{0};
    float wheel_ = 0;
    std::vector<Pad> pads_;
    std::vector<Finger> fingers_;
    std::string text_;
};

// A success must be matched by one SdlWindow, whose destructor shuts these subsystems down again.
bool InitInput(std::string* error) {
    // Each kind of device reports for itself: no mouse events made up from touches, nor touches from the
    // mouse (the mouse-as-finger rule is ours, and only where there is no touch screen).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Lets controllers keep reporting while the window does not have the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        if (error) *error = std::string("SDL input could not start: ") + SDL_GetError();
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<SdlWindowBackend> SdlWindowBackend::MakeInputOnly(std::string* error, int width, int height) {
    if (!InitInput(error)) return nullptr;
    auto w = std::make_unique<SdlWindow>(nullptr, width, height);
    w->OpenPads();
    return w;
}

std::unique_ptr<SdlWindowBackend> SdlWindowBackend::MakeWindow(const SdlWindowOptions& o,
                                                               std::string* error) {
    auto surface = SdlSurface::Start(o, error);
    if (!surface || !InitInput(error)) return nullptr;
    auto win = std::make_unique<SdlWindow>(std::move(surface), o.width, o.height);
    win->OpenPads();
    return win;
}

// Decides from environment variables alone and does not start SDL. A named video driver settles
// the answer; only without one are the X11 and Wayland displays looked at.
bool SdlWindowBackend::DisplayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) {
        std::string d = driver;
        // These drivers show nothing on a screen. Any other name is taken as a display without
        // trying it.
        if (d == "offscreen" || d == "dummy" || d == "evdev") return false;
        return true;
    }
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set.
    return (x && *x) || (wl && *wl);
}

} // namespace kestrin
