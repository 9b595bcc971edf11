// The game played through SDL events as a person's hands give them: clicks and taps that start and end
// inside one frame, frames from 1/144 s to a 0.3 s hitch, two fingers at once, a controller plugged in while
// the level runs; from the Menu into the Facility, through its pause panel and back to the Menu.
#include "game.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/ui.h"
#include "player/mouse_look.h"
#include "player/platform_profile.h"
#include "player/player_controller.h"
#include "support/live_driver.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kestrin::testing {
namespace {

class LivePlay : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGameComponents();
        world = std::make_unique<World>();
        drive = std::make_unique<LiveDriver>(*world);
    }
    void TearDown() override {
        drive.reset();
        world.reset();
    }
    void Load(const char* scene) {
        std::string err;
        ASSERT_TRUE(world->LoadScene(scene, &err)) << err;
        drive->Play(0.5f);
    }
    bool Shown(const std::string& id) const {
        GameObject* g = world->Find(id);
        return g && g->activeInHierarchy();
    }
    Engine& engine() { return world->engine(); }
    std::string Scene() { return engine().scenes().activeSceneName(); }
    float Yaw() { return EulerAngles(world->Find("pl_player")->transform().rotation()).y; }
    Vector3 Position() { return world->Find("pl_player")->transform().position(); }
    // The pause panel as a player sees it: shown, game time held, the cursor free to click.
    void ExpectPaused(bool paused, const char* when) {
        EXPECT_EQ(Shown("pl_pause_panel"), paused) << when;
        EXPECT_EQ(engine().timeScale(), paused ? 0.0f : 1.0f) << when;
        EXPECT_EQ(drive->cursorLocked(), !paused) << when;
    }
    // Pause or menu changes reach the cursor at the start of the next frame.
    void Settle() { drive->Play(0.1f); }

    std::unique_ptr<World> world;
    std::unique_ptr<LiveDriver> drive;
};

TEST_F(LivePlay, MenuToFacilityByClicksPauseResumeSettingsAndBackToTheMenu) {
    Load("Menu");
    EXPECT_FALSE(drive->cursorLocked()) << "the Menu takes no lock";
    drive->Click(drive->Centre("mn_btn_new"));
    ASSERT_TRUE(drive->PlayUntil([&] { return Scene() == "Facility"; }, 10)) << "a click on New game";
    Settle();
    EXPECT_TRUE(drive->cursorLocked()) << "the look locks the cursor";

    drive->Play(1); // the player settles on the floor
    Vector3 start = Position();
    drive->KeyDown(SDLK_w);
    drive->Play(1.5f);
    drive->KeyUp(SDLK_w);
    drive->Play(0.3f);
    EXPECT_GT(glm::length(Position() - start), 2.0f) << "W held for 1.5 s walks";

    drive->KeyTap(SDLK_ESCAPE);
    Settle();
    ExpectPaused(true, "Escape");
    drive->Click(drive->Centre("pl_resume"));
    Settle();
    ExpectPaused(false, "a click on Resume (the lock is back)");

    drive->KeyTap(SDLK_ESCAPE);
    Settle();
    drive->Click(drive->Centre("pl_pause_to_settings"));
    Settle();
    EXPECT_TRUE(Shown("pl_pause_settings"));
    EXPECT_FALSE(Shown("pl_pause_menu"));
    ExpectPaused(true, "in the settings");
    // A drag on the look sensitivity slider reaches the store that the look reads each frame.
    Vector4 r;
    ASSERT_TRUE(UISystem::ScreenRect(*world->Find("pl_set_look"), r));
    drive->MouseDown(Vector2(r.x + r.z * 0.5f, r.y + r.w / 2));
    drive->Frame(1.0f / 60);
    drive->MouseMove(Vector2(r.x + r.z - 2, r.y + r.w / 2));
    drive->Frame(1.0f / 60);
    drive->MouseUp(Vector2(r.x + r.z - 2, r.y + r.w / 2));
    Settle();
    EXPECT_NEAR(engine().prefs().GetFloat("Controller", 0), 300, 1) << "dragged to the slider's end";
    drive->Click(drive->Centre("pl_set_back"));
    Settle();
    EXPECT_FALSE(Shown("pl_pause_settings"));
    EXPECT_TRUE(Shown("pl_pause_menu"));
    ExpectPaused(true, "back from the settings");

    drive->Click(drive->Centre("pl_pause_to_menu"));
    ASSERT_TRUE(drive->PlayUntil([&] { return Scene() == "Menu"; }, 2)) << "a click on Main menu";
    Settle();
    EXPECT_EQ(engine().timeScale(), 1.0f) << "the Menu runs";
    EXPECT_FALSE(drive->cursorLocked()) << "and its buttons can be clicked";
    drive->Click(drive->Centre("mn_btn_new"));
    EXPECT_TRUE(drive->PlayUntil([&] { return Scene() == "Facility"; }, 10)) << "New game again";
}

TEST_F(LivePlay, KeysAndAControllerPluggedInMidRunWorkThePausePanel) {
    Load("Facility");
    // Escape, P and Enter as bound in the input settings.
    drive->KeyTap(SDLK_p);
    Settle();
    ExpectPaused(true, "P");
    drive->KeyTap(SDLK_p);
    Settle();
    ExpectPaused(false, "P again");
    drive->KeyTap(SDLK_ESCAPE);
    Settle();
    ExpectPaused(true, "Escape");
    EXPECT_EQ(engine().ui().selected(), world->Find("pl_resume")) << "the panel selects its first button";
    drive->KeyTap(SDLK_RETURN);
    Settle();
    ExpectPaused(false, "Enter on Resume");

    // Escape in the settings goes back to the pause choices, not out of the pause.
    drive->KeyTap(SDLK_ESCAPE);
    Settle();
    drive->KeyTap(SDLK_DOWN);
    Settle();
    EXPECT_EQ(engine().ui().selected(), world->Find("pl_pause_to_settings"))
        << "down stays in the panel, off the touch controls";
    drive->KeyTap(SDLK_RETURN);
    Settle();
    EXPECT_TRUE(Shown("pl_pause_settings"));
    drive->KeyTap(SDLK_ESCAPE);
    Settle();
    EXPECT_TRUE(Shown("pl_pause_menu"));
    ExpectPaused(true, "Escape in the settings");
    // P leaves the pause from anywhere in it, and the next pause opens on its choices again.
    drive->KeyTap(SDLK_DOWN);
    drive->Frame(1.0f / 60);
    drive->KeyTap(SDLK_RETURN);
    Settle();
    ASSERT_TRUE(Shown("pl_pause_settings"));
    drive->KeyTap(SDLK_p);
    Settle();
    ExpectPaused(false, "P from the settings");
    EXPECT_FALSE(Shown("pl_pause_settings"));

    auto* profile = world->Get<MasterPlatformerController>("pl_platform");
    EXPECT_EQ(profile->Plataforma, MasterPlatformerController::SpecificPlatform::Android);
    int pad = drive->PlugController("Test pad");
    ASSERT_GE(pad, 0);
    Settle();
    EXPECT_EQ(profile->Plataforma, MasterPlatformerController::SpecificPlatform::Windows);
    struct Press {
        SDL_GameControllerButton button;
        const char* shown; // what is shown after it
    };
    // The pause button chose its key when the level began on touch; the pad works the panel it opens.
    drive->KeyTap(SDLK_ESCAPE);
    Settle();
    ExpectPaused(true, "Escape with the pad plugged in");
    const Press presses[] = {{SDL_CONTROLLER_BUTTON_DPAD_DOWN, "pl_pause_menu"},
                             {SDL_CONTROLLER_BUTTON_A, "pl_pause_settings"},
                             {SDL_CONTROLLER_BUTTON_B, "pl_pause_menu"}};
    for (const Press& p : presses) {
        drive->SetControllerButton(pad, p.button, true);
        drive->Frame(1.0f / 144);
        drive->SetControllerButton(pad, p.button, false);
        Settle();
        EXPECT_TRUE(Shown(p.shown)) << "after button " << p.button;
    }
    drive->SetControllerButton(pad, SDL_CONTROLLER_BUTTON_START, true);
    drive->Frame(1.0f / 30);
    drive->SetControllerButton(pad, SDL_CONTROLLER_BUTTON_START, false);
    Settle();
    ExpectPaused(false, "Start again");
    drive->UnplugController(pad);
    Settle();
    EXPECT_EQ(profile->Plataforma, MasterPlatformerController::SpecificPlatform::Android);
}

// Every panel that waits for a pointer frees the cursor while shown and gives it back to the look after.
TEST_F(LivePlay, EachMenuPanelFreesTheCursorWhileShown) {
    Load("Facility");
    for (const char* panel : {"pl_pause_panel", "sc_code_ui"}) {
        SCOPED_TRACE(panel);
        ASSERT_TRUE(drive->cursorLocked());
        world->Find(panel)->SetActive(true);
        Settle();
        EXPECT_FALSE(drive->cursorLocked()) << "shown";
        world->Find(panel)->SetActive(false);
        Settle();
        EXPECT_TRUE(drive->cursorLocked()) << "hidden";
    }
}

// The mouse held as a finger on the look field when Escape frees the cursor: it lets go rather than jump
// from the screen's centre to the cursor, which would turn the view while paused.
TEST_F(LivePlay, TheMouseHeldOnTheLookFieldLetsGoWhenThePauseFreesTheCursor) {
    Load("Facility");
    ASSERT_TRUE(drive->cursorLocked());
    drive->MouseDown(Vector2(640, 360));
    drive->Frame(1.0f / 60);
    drive->MouseMove(Vector2(670, 360));
    drive->Frame(1.0f / 60);
    drive->KeyTap(SDLK_ESCAPE);
    Settle();
    ExpectPaused(true, "Escape while looking");
    float paused = Yaw();
    drive->MouseMove(Vector2(100, 600));
    Settle();
    EXPECT_NEAR(std::remainder(Yaw() - paused, 360.0f), 0.0f, 0.01f);
    EXPECT_FALSE(world->Get<TouchField>("pl_look_field")->Pressed);
    drive->MouseUp(Vector2(100, 600));
    drive->Click(drive->Centre("pl_resume"));
    Settle();
    ExpectPaused(false, "a fresh click on Resume");
}

// A finger that lifts stops the turn at once: the look field reads (0, 0) from the next frame, whatever the
// frame lengths; two fingers (one on the stick, one on the field) both let go.
TEST_F(LivePlay, ASwipeOnTheLookFieldStopsTurningWhenTheFingerLifts) {
    Load("Facility");
    Vector2 look = drive->Centre("pl_look_field") + Vector2(0, 100);
    Vector2 stick = drive->Centre("pl_joystick");
    for (bool withStick : {false, true}) {
        SCOPED_TRACE(withStick ? "stick held too" : "one finger");
        if (withStick) drive->FingerDown(1, stick);
        drive->FingerDown(0, look);
        drive->Frame(1.0f / 60);
        if (withStick) drive->FingerMove(1, stick - Vector2(0, 60)); // pushed forward
        float before = Yaw();
        // The last move and the lift come in the same frame, as a quick swipe gives them.
        const float steps[] = {1.0f / 30, 1.0f / 144, 0.3f, 1.0f / 60, 1.0f / 144};
        for (int i = 1; i <= 5; ++i) {
            drive->FingerMove(0, look + Vector2(20.0f * i, 0));
            if (i == 5) drive->FingerUp(0, look + Vector2(100, 0));
            if (i == 5 && withStick) drive->FingerUp(1, stick - Vector2(0, 60));
            drive->Frame(steps[i - 1]);
            if (i == 4 && withStick) {
                EXPECT_GT(world->Get<PlayerController>("pl_player")->VirtualMove.y, 0.5f)
                    << "the stick is held";
            }
        }
        drive->Frame(1.0f / 60); // the pad's copy may reach the look a frame late
        EXPECT_NEAR(std::remainder(Yaw() - before, 360.0f), 10.0f, 0.2f) << "100 px at 0.1 degree a pixel";
        float lifted = Yaw();
        drive->Play(1.5f);
        EXPECT_NEAR(std::remainder(Yaw() - lifted, 360.0f), 0.0f, 0.01f) << "no turn once lifted";
        EXPECT_EQ(world->Get<TouchField>("pl_look_field")->TouchDist, Vector2(0));
        EXPECT_EQ(world->Get<PlayerController>("pl_player")->VirtualMove, Vector2(0));
    }
}

// A press and its release before one frame still press the button, at any frame length: the button sees the
// touch begin in that frame and end in the next.
TEST_F(LivePlay, ATapOrClickInsideOneFramePressesAButton) {
    Load("Facility");
    for (float dt : LiveDriver::UnevenFrames()) {
        for (bool finger : {false, true}) {
            SCOPED_TRACE(std::string(finger ? "finger" : "mouse") + " in a frame of " + std::to_string(dt));
            Vector2 at = drive->Centre("pl_pause_button");
            // The lock puts the mouse-as-finger at the centre of the screen, so the mouse clicks once free.
            if (!finger) world->engine().input().cursorLocked = false;
            Settle();
            if (finger)
                drive->FingerDown(7, at), drive->FingerUp(7, at);
            else
                drive->Click(at);
            drive->Frame(dt);
            ASSERT_EQ(engine().input().touchCount(), 1);
            EXPECT_EQ(engine().input().GetTouch(0).phase, TouchPhase::Began);
            drive->Frame(dt);
            ASSERT_EQ(engine().input().touchCount(), 1);
            EXPECT_EQ(engine().input().GetTouch(0).phase, TouchPhase::Ended);
            drive->Frame(dt);
            EXPECT_EQ(engine().input().touchCount(), 0);
            EXPECT_TRUE(Shown("pl_pause_panel")) << "the pause button was pressed";
            drive->KeyTap(SDLK_ESCAPE);
            Settle();
            ASSERT_FALSE(Shown("pl_pause_panel"));
        }
    }
}

} // namespace
} // namespace kestrin::testing
