// Live input through SDL: events pushed into SDL's queue reach the player as a keyboard, a mouse used as a
// finger and a game controller would; and the scripted taps and drags at pixel positions.
#include "backends/sdl/sdl_window.h"
#include "game.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "player/mouse_look.h"
#include "player/platform_profile.h"
#include "render_fixture.h"
#include "support/world.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <fstream>

namespace kestrin::testing {
namespace {

using Platform = MasterPlatformerController::SpecificPlatform;

// Each test pushes SDL events, steps the world so the window backend can read them, then looks at
// the input system or at the player's body. A pushed event has no effect until a Step follows it.
class LiveInput : public ::testing::Test {
  protected:
    // The screen size fixes what the mouse tests' pixel positions mean: at 160 wide, the halves
    // meet at x = 80.
    void SetUp() override {
        RegisterGameComponents();
        std::string err;
        auto win = SdlWindowBackend::MakeInputOnly(&err);
        ASSERT_TRUE(win) << err;
        w.engine().SetWindow(std::move(win));
        w.engine().render().screenWidth = 160;
        w.engine().render().screenHeight = 120;
        ASSERT_TRUE(w.LoadText(ReadFixture("player.json"), &err)) << err;
        // Drops whatever SDL queued while starting up, so a test's first Step reads only the
        // events it pushed itself.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // Ends the window backend (and its hold on SDL) before the next test starts its own.
        w.engine().SetWindow(nullptr);
    }
    // The id must exist in player.json: the result of Find is used without a null check.
    template <typename T> T* Get(const std::string& id) { return w.Find(id)->GetComponent<T>(); }
    Vector3 BodyPosition() { return w.Find("body")->transform().position(); }
    // In degrees. The tests subtract two readings directly, so a turn must not cross the point
    // where the angle wraps.
    float Yaw() { return EulerAngles(w.Find("body")->transform().rotation()).y; }

    static void Key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = k;
        // SDL_PushEvent returns 0 when an event filter drops the event and a negative number on an
        // error, so only 1 means it was queued. A failed ASSERT here leaves this helper, not the
        // test that called it.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // SDL does not work out relative motion for pushed events: dx has to match the change in x
    // since the last event. It is ignored for button events.
    static void Mouse(Uint32 type, int x, int y, int dx = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y, e.motion.xrel = dx;
            // Marks the left button as held during the motion, as in a real drag.
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x, e.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    World w;
};

TEST_F(LiveInput, KeysPushedIntoTheQueueWalkThePlayer) {
    w.Step(5); // settle on the floor
    Vector3 start = BodyPosition();
    Key(SDLK_w, true);
    w.Step(60);
    EXPECT_TRUE(w.engine().input().GetKey("w"));
    Vector3 walked = BodyPosition();
    EXPECT_GT(walked.z - start.z, 1.0f) << "a second of W walks forward";
    EXPECT_LT(std::fabs(walked.x - start.x), 0.05f);
    Key(SDLK_w, false);
    // Ten frames for the walk to die out before the resting position is taken.
    w.Step(10);
    Vector3 stopped = BodyPosition();
    w.Step(30);
    EXPECT_LT(glm::length(BodyPosition() - stopped), 0.02f) << "released: the player stands";
    // A key pressed and released between two frames still counts in the next one.
    Key(SDLK_d, true);
    // Both events wait in the queue for the same Step. Input that looked only at the final state
    // of the key would see it up and miss the press.
    Key(SDLK_d, false);
    w.Step();
    EXPECT_TRUE(w.engine().input().GetKeyDown("d"));
    w.Step();
    EXPECT_FALSE(w.engine().input().GetKey("d"));
}

TEST_F(LiveInput, AControllerPluggedInAndOutSwitchesTheProfileBothWays) {
    auto* profile = Get<MasterPlatformerController>("profile");
    w.Step();
    // Stops here if a real controller is attached, since the switch to Windows below would then
    // prove nothing.
    ASSERT_EQ(profile->Plataforma, Platform::Android) << "no controller on this machine";
    EXPECT_TRUE(w.engine().input().GetJoystickNames().empty());

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    // Returns a device index, negative on failure. The index serves both to find the instance id
    // and to detach the pad.
    int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    w.Step(2);
    EXPECT_EQ(w.engine().input().GetJoystickNames().size(), 1u);
    EXPECT_EQ(profile->Plataforma, Platform::Windows);
    EXPECT_EQ(Get<MouseLook>("cam")->PlatformConfig, MouseLook::JoystickCongif::Windows);

    // The pad's stick walks the player through the same bindings as the keys.
    SDL_Joystick* js = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    // SDL finds only joysticks that are already open by instance id, so this also shows that the
    // window backend opened the pad.
    ASSERT_NE(js, nullptr);
    // SDL's vertical axis is negative upwards, so full deflection of -32767 has to arrive as +1 on
    // "Vertical".
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTY, -32767); // stick pushed up
    w.Step(2);
    EXPECT_NEAR(w.engine().input().GetAxis("Vertical"), 1.0f, 0.01f);
    SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTY, 0);

    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    w.Step(2);
    EXPECT_TRUE(w.engine().input().GetJoystickNames().empty());
    EXPECT_EQ(profile->Plataforma, Platform::Android);
    EXPECT_EQ(Get<MouseLook>("cam")->PlatformConfig, MouseLook::JoystickCongif::Android);
}

// With no touch screen the mouse is one finger: a drag on the right half of the screen (the touch-look
// field's) turns the camera, one on the left half does not.
TEST_F(LiveInput, TheMouseAsAFingerDraggingOnTheLookFieldTurnsTheCamera) {
    w.Step(2);
    float before = Yaw();
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 60);
    w.Step();
    for (int i = 1; i <= 10; ++i) {
        // x runs from 104 to 140 in steps of 4, so the ten relative motions add up to 40 pixels.
        Mouse(SDL_MOUSEMOTION, 100 + 4 * i, 60, 4);
        w.Step();
    }
    Mouse(SDL_MOUSEBUTTONUP, 140, 60);
    w.Step();
    float turned = Yaw() - before;
    // 40 pixels at the look field's default sensitivity of 0.1 degree a pixel.
    EXPECT_NEAR(turned, 4.0f, 0.5f);

    float after = Yaw();
    // This drag runs from x = 20 to 60 and so stays left of the middle at 80 all the way.
    Mouse(SDL_MOUSEBUTTONDOWN, 20, 60);
    w.Step();
    for (int i = 1; i <= 10; ++i) {
        Mouse(SDL_MOUSEMOTION, 20 + 4 * i, 60, 4);
        w.Step();
    }
    Mouse(SDL_MOUSEBUTTONUP, 60, 60);
    w.Step(2);
    EXPECT_NEAR(Yaw(), after, 0.01f) << "the left half is the joystick's, not the look field's";
    EXPECT_FALSE(Get<TouchField>("look_field")->Pressed);
}

// No window backend is set here: the touches come from the script file alone.
TEST(ScriptedPointer, ADragOnTheLookFieldTurnsTheCameraAndATapIsOneFrameDownThenUp) {
    RegisterGameComponents();
    World w;
    w.engine().render().screenWidth = 160;
    w.engine().render().screenHeight = 120;
    std::string err;
    ASSERT_TRUE(w.LoadText(ReadFixture("player.json"), &err)) << err;
    ASSERT_TRUE(w.engine().input().LoadScript(FixturesDir() + "/render/look_drag.json", &err)) << err;
    auto yaw = [&] { return EulerAngles(w.Find("body")->transform().rotation()).y; };
    float before = yaw();
    std::vector<TouchPhase> phases;
    // 60 * 12 / 10 is 72 frames, or 1.2 seconds at 60 frames a second.
    for (int i = 0; i < 60 * 12 / 10; ++i) {
        w.Step();
        // Frames without a touch add nothing, so the last phase of the drag and the first of the
        // tap sit side by side in the list.
        if (w.engine().input().touchCount() > 0) phases.push_back(w.engine().input().GetTouch(0).phase);
    }
    // 40 pixels to the right in all.
    EXPECT_NEAR(yaw() - before, 4.0f, 0.3f);
    // The checks below index back from the end. Four is the least a drag and a tap can give: began
    // and ended, twice.
    ASSERT_GE(phases.size(), 4u);
    EXPECT_EQ(phases.front(), TouchPhase::Began);
    EXPECT_EQ(phases[phases.size() - 3], TouchPhase::Ended) << "the drag lifts at its end";
    EXPECT_EQ(phases[phases.size() - 2], TouchPhase::Began) << "the tap goes down";
    EXPECT_EQ(phases.back(), TouchPhase::Ended) << "and up in the next frame";
}

// The reported place is the entry's index, then its key. The third case has a valid first entry,
// so its error must name entry 1.
TEST(ScriptedPointer, MalformedTapsAndDragsAreReportedWithTheirPlace) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {R"([{"at": 1, "tap": [1]}])", "/0/tap: expected a tap position [x, y]"},
        {R"([{"from": 1, "to": 2, "drag": {"from": [1, 2]}}])",
         "/0/drag: expected {\"from\": [x, y], \"to\": [x, y]}"},
        {R"([{"at": 1, "keys": ["w"]}, {"frames": 3, "tap": [4, 5]}])",
         "/1/frames: taps and drags are timed"},
    };
    RegisterGameComponents();
    World w;
    for (const Case& c : cases) {
        std::string path = TempPath("pointer.json");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // LoadScript reads it. Each case overwrites the one before.
        std::ofstream(path) << c.text;
        std::string err;
        EXPECT_FALSE(w.engine().input().LoadScript(path, &err)) << c.text;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // The world is shared by all the cases, so nothing of one script may stay for the next.
        w.engine().input().ClearScript();
    }
}

} // namespace
} // namespace kestrin::testing
