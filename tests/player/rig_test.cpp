// The player rig as the levels carry it: the test level, the facility fragment, and a steady frame's cost.
#include "player_rig.h"

#include "backends/install.h"
#include "platform/level.h"
#include "platform/register.h"
#include "platform/scenes.h"
#include "support/alloc_counter.h"

#include <cmath>

namespace kestrin::testing {
namespace {

class Rig : public PlayerWorld {
  protected:
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(w.LoadScene("PlayerTest", &err)) << err;
        w.Step();
        warnings = w.engine().warnings();
    }
    std::vector<std::string> warnings;
};

TEST_F(Rig, TestLevelLoadsCleanAndThePlayerStandsOnTheFloor) {
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    w.Step(30);
    auto* body = w.Find("pl_player")->GetComponent<CharacterBody>();
    EXPECT_TRUE(body->isGrounded());
    EXPECT_NEAR(w.Find("pl_player")->transform().position().y, 0.98f, 0.05f);
    EXPECT_EQ(Get<PlayerController>("pl_player")->PlatformConfig, PlayerController::JoystickCongif::Android);
}

TEST_F(Rig, PauseHoldsGameTimeWhileTouchLookStillTurns) {
    w.Step(10);
    in().keys = {"p"};
    w.Step(2);
    in().keys = {};
    ASSERT_TRUE(w.Find("pl_pause_panel")->activeInHierarchy());
    EXPECT_EQ(w.engine().timeScale(), 0.0f);
    EXPECT_FALSE(w.Find("pl_hud")->activeSelf());
    double t = w.engine().time();
    Transform& body = w.Find("pl_player")->transform();
    Vector3 at = body.position();
    float yaw = EulerAngles(body.rotation()).y;
    Get<Joystick>("pl_joystick")->Direction = Vector2(0, 1);
    Get<TouchField>("pl_look_field")->TouchDist = Vector2(10, 0); // one degree a frame
    w.Step(); // the touch pad's copy may reach the look a frame later
    yaw = EulerAngles(body.rotation()).y;
    w.Step(30);
    EXPECT_EQ(w.engine().time(), t);
    EXPECT_EQ(body.position(), at);
    EXPECT_NEAR(EulerAngles(body.rotation()).y - yaw, 30.0f, 0.01f);
    Get<TouchField>("pl_look_field")->TouchDist = Vector2(0);
    // "Back" closes the panel from inside it.
    in().keys = {"backspace"};
    w.Step(2);
    in().keys = {};
    w.Step();
    EXPECT_FALSE(w.Find("pl_pause_panel")->activeSelf());
    EXPECT_TRUE(w.Find("pl_hud")->activeSelf());
    EXPECT_EQ(w.engine().timeScale(), 1.0f);
    w.Step(30);
    EXPECT_GT(Distance(body.position(), at), 1.0f);
}

// The on-screen run control and the joystick: walking, then running, tires the player, who breathes.
TEST_F(Rig, TouchRunTiresThePlayer) {
    Get<Joystick>("pl_joystick")->Direction = Vector2(0, 1);
    w.Step(30);
    w.Find("pl_run_button")->GetComponent<Button>()->Click();
    Get<TouchField>("pl_look_field")->TouchDist = Vector2(11, 0); // run in a circle to stay on the floor
    w.StepSeconds(10.5f);
    auto* stamina = Get<RunStaminaEffect>("pl_breath");
    EXPECT_TRUE(Get<PlayerController>("pl_player")->isRunning);
    EXPECT_TRUE(stamina->tired);
    EXPECT_GE(w.sounds().CountEvents(AudioEvent::Kind::OneShot, "run_1"), 1u);
    EXPECT_GE(w.sounds().CountEvents(AudioEvent::Kind::OneShot), 30u); // steps
    EXPECT_TRUE(w.Find("pl_player")->GetComponent<CharacterBody>()->isGrounded());
}

// Every reference and list of the rig removed: warnings at load, and the game runs on.
TEST_F(PlayerWorld, RigWithoutItsReferencesWarnsAndRuns) {
    Load(LevelText({FloorJson(), R"(
        {"id": "body", "name": "Player", "position": [0, 0.95, 0], "components": [
          {"type": "CharacterBody"}, {"type": "PlayerController"}]},
        {"id": "cam", "name": "Camera", "parent": "body", "components": [{"type": "MouseLook"}]},
        {"id": "misc", "name": "Misc", "components": [{"type": "MasterPlatformerController", "ButtonAlternate": [null]},
          {"type": "ScreenPad"}, {"type": "FootstepsController"}, {"type": "RunStaminaEffect"},
          {"type": "BackButton"}, {"type": "BackButtonAlternate"}, {"type": "PauseManager"}]})"}));
    for (const char* field :
         {"PlayerController.Anim", "MouseLook.PlayerBody", "MasterPlatformerController.Controller",
          "MasterPlatformerController.ButtonAlternate/0", "ScreenPad.Controller",
          "FootstepsController.movement", "FootstepsController.Tags", "RunStaminaEffect.source",
          "BackButton.Active", "PauseManager.PauseItem"})
        EXPECT_TRUE(Warned(field)) << field;
    in().axisOverrides = {{"Vertical", 1}, {"Mouse X", 1}};
    in().keys = {"escape", "left shift"};
    in().controllers = {"Gamepad"};
    w.StepSeconds(2);
    EXPECT_EQ(w.engine().timeScale(), 1.0f);
}

// A steady frame of the whole rig, walking, running, tired and looking, allocates nothing. The engine here
// has no trace listener and no sound log, as in a release run.
TEST(RigAllocations, SteadyFrameAllocatesNothing) {
    RegisterEngineComponents();
    RegisterPlayerComponents();
    EngineConfig cfg;
    cfg.contentDir = ContentDir();
    Engine e(cfg);
    InstallDefaultBackends(e);
    e.input().SetManual(true);
    std::string err;
    ASSERT_TRUE(e.scenes().LoadNow("PlayerTest", &err)) << err;
    ASSERT_FALSE(e.tracing());
    auto* joy = e.FindById("pl_joystick")->GetComponent<Joystick>();
    auto* field = e.FindById("pl_look_field")->GetComponent<TouchField>();
    auto* stamina = e.FindById("pl_breath")->GetComponent<RunStaminaEffect>();
    auto* steps = e.FindById("pl_footsteps")->GetComponent<FootstepsController>();
    joy->Direction = Vector2(0, 1);
    field->TouchDist = Vector2(11, 1);
    e.input().manual().axisOverrides = {{"LeftJoystickX", 0.2f}, {"LeftJoystickY", 0.0f}};
    for (int i = 0; i < 60; ++i)
        e.Step(kDt);
    e.FindById("pl_run_button")->GetComponent<Button>()->Click();
    for (int i = 0; i < 600; ++i)
        e.Step(kDt); // warm up: tired, breathing, every buffer at its size
    ASSERT_TRUE(stamina->tired);
    ASSERT_TRUE(steps->IsRunning);
    float stepBefore = steps->nextStepTime(), breathBefore = stamina->nextBreathTime();
    std::size_t allocations = CountAllocations([&] {
        for (int i = 0; i < 300; ++i)
            e.Step(kDt);
    });
    EXPECT_EQ(allocations, 0u);
    // Steps and breaths did sound meanwhile.
    EXPECT_GT(steps->nextStepTime(), stepBefore + 4.5f);
    EXPECT_GT(stamina->nextBreathTime(), breathBefore + 3.0f);
    EXPECT_GT(CountAllocations([] {
                  int* volatile p = new int(1);
                  delete p;
              }),
              0u); // the counter is live
    EXPECT_TRUE(e.FindById("pl_player")->GetComponent<CharacterBody>()->isGrounded());
}

} // namespace
} // namespace kestrin::testing
