/*
 * Turns key presses, clicks and finger moves into SDL events, which the engine's window backend
 * takes from the queue at the next step. The input calls only queue; time passes in Frame, which
 * PlayUntil calls in a loop, so a whole tap can land inside one frame. Remembered mouse and finger
 * positions give motion events their deltas. Controllers go through SDL's virtual joysticks
 * instead of pushed events.
 */
#include "support/live_driver.h"

#include "backends/sdl/sdl_window.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "platform/ui.h"

namespace kestrin::testing {

// When no backend can be made, window_ stays null: cursorLocked then gives false, and window()
// must not be called.
LiveDriver::LiveDriver(World& w, int width, int height) : w_(w), width_(width), height_(height) {
    std::string err;
    auto win = SdlWindowBackend::MakeInputOnly(&err, width, height);
    if (!win) {
        Fail("no SDL input: " + err);
        return;
    }
    window_ = win.get();
    w_.engine().SetWindow(std::move(win));
    w_.engine().render().screenWidth = width;
    w_.engine().render().screenHeight = height;
    // From the default centre, (640, 360), a first move to (740, 360) sends a relative motion of
    // (100, 0).
    mouse_ = Vector2(width / 2, height / 2);
    // Events left from before are dropped, so the first frame sees none of them.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

LiveDriver::~LiveDriver() {
    // The backend, and its hold on SDL, ends before the next driver starts its own.
    if (window_) w_.engine().SetWindow(nullptr);
}

bool LiveDriver::cursorLocked() const { return window_ && window_->cursorLocked(); }

const std::vector<float>& LiveDriver::UnevenFrames() {
    static const std::vector<float> frames = {1.0f / 60,  1.0f / 144, 1.0f / 30, 1.0f / 60, 1.0f / 144,
                                              1.0f / 144, 0.3f,       1.0f / 60, 1.0f / 30, 1.0f / 144};
    return frames;
}

void LiveDriver::Frame(float dt) {
    w_.engine().scenes().WaitForBackgroundBuilds();
    w_.engine().Step(dt);
}

void LiveDriver::Play(float seconds, const std::vector<float>& frames) {
    PlayUntil([] { return false; }, seconds, frames);
}

// The total may pass `seconds` by part of a frame: 0.1 s from the start of UnevenFrames takes
// seven frames, as six reach 0.0875 and the hitch makes it 0.3875. At 0 seconds no frame runs and
// `done` is not asked. `frames` must not be empty, as its size is the divisor.
bool LiveDriver::PlayUntil(const std::function<bool()>& done, float seconds,
                           const std::vector<float>& frames) {
    for (float t = 0; t < seconds;) {
        float dt = frames[nextFrame_++ % frames.size()];
        Frame(dt);
        t += dt;
        if (done()) return true;
    }
    return false;
}

void LiveDriver::Push(SDL_Event& e) {
    e.common.timestamp = SDL_GetTicks();
    // A result of 0 means an event filter dropped the event, which fails the test too.
    if (SDL_PushEvent(&e) != 1) Fail(std::string("SDL_PushEvent: ") + SDL_GetError());
}

namespace {
SDL_Event KeyEvent(SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    return e;
}
} // namespace

void LiveDriver::KeyDown(SDL_Keycode k) {
    SDL_Event e = KeyEvent(k, true);
    Push(e);
}

void LiveDriver::KeyUp(SDL_Keycode k) {
    SDL_Event e = KeyEvent(k, false);
    Push(e);
}

void LiveDriver::KeyTap(SDL_Keycode k) {
    KeyDown(k);
    KeyUp(k);
}

void LiveDriver::MouseMove(Vector2 to) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(to.x);
    e.motion.y = static_cast<int>(to.y);
    e.motion.xrel = static_cast<int>(to.x - mouse_.x);
    e.motion.yrel = static_cast<int>(to.y - mouse_.y);
    mouse_ = to;
    Push(e);
}

// The pointer is moved first when it is elsewhere; a press where it already rests sends the button
// event alone.
void LiveDriver::MouseDown(Vector2 at) {
    if (at != mouse_) MouseMove(at);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
    Push(e);
}

void LiveDriver::MouseUp(Vector2 at) {
    if (at != mouse_) MouseMove(at);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_RELEASED;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
    Push(e);
}

void LiveDriver::Click(Vector2 at) {
    MouseDown(at);
    MouseUp(at);
}

namespace {
// A touch screen of its own: not SDL's mouse-as-touch device, which the backend leaves out.
constexpr SDL_TouchID kScreen = 1;
} // namespace

// Positions are stored by finger number: starting with finger 2 makes three entries, the unused
// ones at 0. A negative number still sends its event but is not remembered.
void LiveDriver::FingerDown(long finger, Vector2 at) {
    if (finger >= 0 && static_cast<std::size_t>(finger) >= fingers_.size())
        fingers_.resize(static_cast<std::size_t>(finger) + 1, Vector2(0));
    if (finger >= 0) fingers_[static_cast<std::size_t>(finger)] = at;
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = kScreen;
    e.tfinger.fingerId = finger;
    // SDL's touch positions are fractions of the screen: pixel 640 of 1280 becomes 0.5.
    e.tfinger.x = at.x / static_cast<float>(width_);
    e.tfinger.y = at.y / static_cast<float>(height_);
    e.tfinger.pressure = 1;
    Push(e);
}

void LiveDriver::FingerMove(long finger, Vector2 to) {
    // A number with no stored position starts from its target, so its deltas are 0.
    Vector2 from = finger >= 0 && static_cast<std::size_t>(finger) < fingers_.size()
                       ? fingers_[static_cast<std::size_t>(finger)]
                       : to;
    if (finger >= 0 && static_cast<std::size_t>(finger) < fingers_.size())
        fingers_[static_cast<std::size_t>(finger)] = to;
    SDL_Event e{};
    e.type = SDL_FINGERMOTION;
    e.tfinger.touchId = kScreen;
    e.tfinger.fingerId = finger;
    e.tfinger.x = to.x / static_cast<float>(width_);
    e.tfinger.y = to.y / static_cast<float>(height_);
    e.tfinger.dx = (to.x - from.x) / static_cast<float>(width_);
    e.tfinger.dy = (to.y - from.y) / static_cast<float>(height_);
    e.tfinger.pressure = 1;
    Push(e);
}

void LiveDriver::FingerUp(long finger, Vector2 at) {
    SDL_Event e{};
    e.type = SDL_FINGERUP;
    e.tfinger.touchId = kScreen;
    e.tfinger.fingerId = finger;
    e.tfinger.x = at.x / static_cast<float>(width_);
    e.tfinger.y = at.y / static_cast<float>(height_);
    Push(e);
}

int LiveDriver::PlugController(const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) Fail(std::string("no virtual controller: ") + SDL_GetError());
    return device;
}

void LiveDriver::SetControllerButton(int device, SDL_GameControllerButton b, bool down) {
    // The lookup finds only an opened joystick, and the driver opens none itself, so the backend
    // must have done so before.
    SDL_Joystick* js = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    if (!js) {
        Fail("controller " + std::to_string(device) + " is not open");
        return;
    }
    // SDL reads this state at its next joystick update, so a press and release set before the same
    // update leave no event.
    SDL_JoystickSetVirtualButton(js, b, down ? SDL_PRESSED : SDL_RELEASED);
}

void LiveDriver::UnplugController(int device) {
    if (SDL_JoystickDetachVirtual(device) != 0) Fail(std::string("detach: ") + SDL_GetError());
}

// A rect of x 100, y 50, width 120, height 60 gives (160, 80). After a failure the result is (0,
// 0) and the test runs on.
Vector2 LiveDriver::Centre(const std::string& id) const {
    GameObject* g = w_.Find(id);
    Vector4 r;
    if (!g || !UISystem::ScreenRect(*g, r)) {
        Fail("no screen rect for \"" + id + "\"");
        return Vector2(0);
    }
    return Vector2(r.x + r.z / 2, r.y + r.w / 2);
}

} // namespace kestrin::testing
