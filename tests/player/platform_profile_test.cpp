/*
 * Runs levels in which a profile component pushes one platform setting to the player's movement,
 * look and back buttons, and a touch pad copies stick and drag values to the first two. A test
 * loads a level, sets the manual controller list or the touch components, steps the world and
 * reads the receivers' fields. Order matters throughout: objects are created in level order, the
 * push runs at creation and again in later frames, and a back button's Result is fixed when it is
 * created.
 */
#include "player_rig.h"

namespace kestrin::testing {
namespace {

using PC = PlayerController::JoystickCongif;
using ML = MouseLook::JoystickCongif;
using BB = BackButtonAlternate::Configuration;

// The profile object, a back button that exists from the start and one on a panel shown later.
std::string ProfileLevel(const std::string& plataforma, const std::string& buttons) {
    // The body and the early button start as Android, so a Windows value found in them later can
    // only have come from a push. Both arguments are pasted in as they are: buttons must be a
    // complete JSON array, brackets included.
    return LevelText({BodyJson("Android", "[0, 50, 0]"),
                      R"({"id": "early", "name": "Early", "components": [{"type": "BackButtonAlternate",
                        "Config": "Android", "Active": [{"object": "shown"}]}]},
                     {"id": "late", "name": "Late", "active": false, "components": [{"type": "BackButtonAlternate",
                        "Config": "OnlyBack", "Active": [{"object": "shown"}]}]},
                     {"id": "shown", "name": "Shown", "active": false},
                     {"id": "profile", "name": "Profile", "components": [{"type": "MasterPlatformerController",
                        "Plataforma": ")" +
                          plataforma +
                          R"(", "Controller": {"object": "body", "component": "PlayerController"},
                        "Mouse": {"object": "cam", "component": "MouseLook"}, "ButtonAlternate": )" +
                          buttons + "}]}"});
}

// Has no SetUp, so each test loads its own level, and the getters are of use only after that.
class Profile : public PlayerWorld {
  protected:
    PlayerController* pc() { return Get<PlayerController>("body"); }
    MouseLook* look() { return Get<MouseLook>("cam"); }
    BackButtonAlternate* early() { return Get<BackButtonAlternate>("early"); }
    // The label tells apart calls whose failures would otherwise all point at the same lines here.
    void Expect(PC p, ML m, BB b, const char* when) {
        EXPECT_EQ(pc()->PlatformConfig, p) << when;
        EXPECT_EQ(look()->PlatformConfig, m) << when;
        EXPECT_EQ(early()->Config, b) << when;
    }
    const std::string kBoth = R"([{"object": "early", "component": "BackButtonAlternate"},
                                  {"object": "late", "component": "BackButtonAlternate"}])";
};

TEST_F(Profile, FollowsTheControllerListFromTheFirstFrame) {
    Load(ProfileLevel("Windows", kBoth));
    // The level value is pushed when created (the profile object comes last, after the early back button was
    // created with its own Config).
    Expect(PC::Windows, ML::Windows, BB::Windows, "at creation");
    // Config already reads Windows here, but Result was chosen from the level's Android before the
    // push came.
    EXPECT_EQ(early()->Result, "PauseAndroid");
    w.Step();
    // The level's Windows lasts only until the first frame, which finds an empty controller list
    // and switches to Android.
    Expect(PC::Android, ML::Android, BB::Android, "no controller");
    // The component overwrites its own field too, so the level's value is not kept anywhere to
    // return to.
    EXPECT_EQ(Get<MasterPlatformerController>("profile")->Plataforma,
              MasterPlatformerController::SpecificPlatform::Android);
    in().controllers = {""}; // only the number of entries counts
    w.Step();
    Expect(PC::Windows, ML::Windows, BB::Windows, "controller connected");
    in().controllers = {};
    w.Step();
    Expect(PC::Android, ML::Android, BB::Android, "controller gone");
}

// A back button chooses its button when it is created; the profile pushed later only reaches buttons
// created after it.
TEST_F(Profile, BackButtonsKeepTheButtonChosenAtCreation) {
    Load(ProfileLevel("Android", kBoth));
    in().controllers = {"Gamepad"};
    w.Step();
    EXPECT_EQ(early()->Config, BB::Windows);
    EXPECT_EQ(early()->Result, "PauseAndroid");
    w.Find("late")->SetActive(true); // created now, under the Windows profile
    auto* late = Get<BackButtonAlternate>("late");
    EXPECT_EQ(late->Result, "PauseWindows");
    in().controllers = {};
    w.Step(2);
    // Config follows the push to Android while Result stays PauseWindows, which is why "start"
    // still works below.
    EXPECT_EQ(late->Config, BB::Android);
    // "start" is bound to the pause button of the Windows profile only.
    in().gamepadButtons = {"start"};
    w.Step();
    EXPECT_TRUE(w.Find("shown")->activeSelf());
    w.Find("shown")->SetActive(false);
    in().gamepadButtons = {};
    // A frame with the button up makes the next "start" a new press, and disabling the late button
    // leaves the early one as the only listener.
    w.Step();
    late->SetEnabled(false);
    in().gamepadButtons = {"start"};
    w.Step();
    EXPECT_FALSE(w.Find("shown")->activeSelf()); // the early one listens to its Android button only
}

// The push goes movement, look, buttons and ends at the first gap: without a look, even a full
// list is not reached, while movement is updated in every case.
TEST_F(Profile, ShortOrBrokenReceiverListsStopThePush) {
    struct Case {
        const char* name;
        std::string buttons;
        bool removeMouse;
        bool earlyUpdated;
    } cases[] = {
        {"empty list", "[]", false, false},
        {"no look", kBoth, true, false},
        {"full", kBoth, false, true},
    };
    for (const Case& c : cases) {
        // A world per case keeps the cleared Mouse reference from leaking into the next one.
        World fresh;
        fresh.engine().input().SetManual(true);
        ASSERT_TRUE(fresh.LoadText(ProfileLevel("Android", c.buttons)));
        auto* mpc = fresh.Find("profile")->GetComponent<MasterPlatformerController>();
        // Cleared after loading, so the push at creation still had all its receivers and only the
        // frame's push meets the gap.
        if (c.removeMouse) mpc->Mouse.Reset();
        fresh.engine().input().manual().controllers = {"Gamepad"};
        fresh.Step();
        auto* pcomp = fresh.Find("body")->GetComponent<PlayerController>();
        auto* bb = fresh.Find("early")->GetComponent<BackButtonAlternate>();
        EXPECT_EQ(pcomp->PlatformConfig, PC::Windows) << c.name;
        EXPECT_EQ(bb->Config == BB::Windows, c.earlyUpdated) << c.name;
    }
}

TEST_F(PlayerWorld, ScreenPadCopiesTheTouchControlsEveryFrame) {
    Load(LevelText({BodyJson("Windows", "[0, 50, 0]"),
                    R"({"id": "joy", "name": "Joy", "components": [{"type": "Joystick"}]},
                   {"id": "field", "name": "Field", "components": [{"type": "TouchField"}]},
                   {"id": "pad", "name": "Pad", "components": [{"type": "ScreenPad",
                      "Field": {"object": "field", "component": "TouchField"},
                      "Joy": {"object": "joy", "component": "Joystick"},
                      "CameraController": {"object": "cam", "component": "MouseLook"},
                      "Controller": {"object": "body", "component": "PlayerController"}}]})"}));
    auto* pc = Get<PlayerController>("body");
    auto* look = Get<MouseLook>("cam");
    Get<Joystick>("joy")->Direction = Vector2(-0.25f, 0.75f);
    Get<TouchField>("field")->TouchDist = Vector2(12, -3);
    w.Step();
    EXPECT_EQ(pc->VirtualMove, Vector2(-0.25f, 0.75f));
    EXPECT_EQ(look->Around, Vector2(12, -3));
    // Zero must be copied like any other value, or a released stick would keep the player walking.
    Get<Joystick>("joy")->Direction = Vector2(0);
    Get<TouchField>("field")->TouchDist = Vector2(0);
    w.Step();
    EXPECT_EQ(pc->VirtualMove, Vector2(0));
    EXPECT_EQ(look->Around, Vector2(0));
}

} // namespace
} // namespace kestrin::testing
