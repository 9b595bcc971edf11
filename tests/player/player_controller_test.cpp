#include "player_rig.h"

#include <cmath>

namespace kestrin::testing {
namespace {

class Movement : public PlayerWorld {
  protected:
    void SetUp() override { Load(LevelText({FloorJson(), BodyJson(profile)})); }
    PlayerController* pc() { return Get<PlayerController>("body"); }
    Animator* anim() { return Get<Animator>("body"); }
    Vector3 pos() { return w.Find("body")->transform().position(); }
    // Horizontal distance covered over n frames.
    float Walk(int frames) {
        Vector3 a = pos();
        w.Step(frames);
        Vector3 b = pos();
        return std::hypot(b.x - a.x, b.z - a.z);
    }
    std::string profile = "Windows";
};

class AndroidMovement : public Movement {
  protected:
    AndroidMovement() { profile = "Android"; }
};

// Input is neither normalised nor clamped: a diagonal is faster, and on touch the axis and joystick add up.
TEST_F(Movement, DisplacementIsTheUnnormalisedInputTimesTheSpeed) {
    w.Step(30); // the first rest sets the walking speed
    Axes(1, 1);
    w.Step(); // settle the contact with the floor
    EXPECT_NEAR(Walk(60), 3.0f * std::sqrt(2.0f), 0.05f);
    Axes(0, 1);
    w.Step();
    EXPECT_NEAR(Walk(60), 3.0f, 0.05f);
    EXPECT_TRUE(w.Find("body")->GetComponent<CharacterBody>()->isGrounded());
}

TEST_F(AndroidMovement, AxisAndJoystickAddUp) {
    w.Step(10);
    Axes(0, 1);
    pc()->VirtualMove = Vector2(0, 1);
    w.Step();
    EXPECT_FLOAT_EQ(pc()->V, 2.0f);
    EXPECT_NEAR(Walk(60), 6.0f, 0.1f);
    // Sideways on the stick, forward on the keys.
    Axes(0, 1);
    pc()->VirtualMove = Vector2(1, 0);
    w.Step();
    EXPECT_FLOAT_EQ(pc()->H, 1.0f);
    EXPECT_NEAR(Walk(60), 3.0f * std::sqrt(2.0f), 0.05f);
}

// The downward pull is a speed, not an acceleration: full from the first frame, scaled by the speed factor.
TEST(MovementPull, IsAConstantSpeedScaledByTheSpeedFactor) {
    RegisterPlayerComponents();
    struct Case {
        bool run;
        float expected;
    } cases[] = {{false, -9.81f * 3}, {true, -9.81f * 7}};
    for (const Case& c : cases) {
        World w;
        w.engine().input().SetManual(true);
        ASSERT_TRUE(w.LoadText(LevelText({BodyJson("Android", "[0, 50, 0]")})));
        auto* pc = w.Find("body")->GetComponent<PlayerController>();
        if (c.run) {
            pc->Run();
            pc->VirtualMove = Vector2(0, 1);
        }
        w.Step(); // the first run check sets the speed factor of the frames after it
        EXPECT_EQ(w.Find("body")->transform().position().y, 50.0f);
        for (int i = 0; i < 3; ++i) {
            float y0 = w.Find("body")->transform().position().y;
            w.Step();
            float vy = (w.Find("body")->transform().position().y - y0) / kDt;
            EXPECT_NEAR(vy, c.expected, 0.01f) << "run " << c.run << " frame " << i;
        }
    }
}

// On this profile the speed factor is first set at rest or by a run: a player holding input from the very
// first frame stands still, pull included.
TEST_F(Movement, WindowsStandsStillUntilTheFirstRest) {
    Axes(0, 1);
    Vector3 start = pos();
    w.Step(30);
    EXPECT_EQ(pos(), start);
    EXPECT_EQ(pc()->currentSpeedFactor(), 0.0f);
    Axes(0, 0);
    w.Step();
    EXPECT_EQ(pc()->currentSpeedFactor(), 3.0f);
    Axes(0, 1);
    w.Step();
    EXPECT_GT(Walk(30), 1.4f);
}

TEST_F(Movement, WindowsRunIsALatchStartedFromHalfForward) {
    w.Step(5);
    struct Press {
        float v;
        bool runs;
    } presses[] = {{0.4f, false}, {0.5f, true}};
    for (const Press& p : presses) {
        Axes(0, p.v);
        in().keys = {};
        w.Step();
        in().keys = {"left shift"};
        w.Step();
        EXPECT_EQ(pc()->isRunning, p.runs) << "V " << p.v;
        EXPECT_EQ(anim()->GetBool("Run"), p.runs) << "V " << p.v;
    }
    // Releasing the button and holding only sideways input keeps the run.
    in().keys = {};
    Axes(1, 0);
    w.Step(20);
    EXPECT_TRUE(pc()->isRunning);
    EXPECT_EQ(pc()->currentSpeedFactor(), 7.0f);
    EXPECT_NEAR(Walk(60), 7.0f, 0.1f);
    // Walking straight backward is rest for the run.
    Axes(0, -1);
    w.Step();
    EXPECT_FALSE(pc()->isRunning);
    EXPECT_FALSE(anim()->GetBool("Run"));
    EXPECT_EQ(pc()->currentSpeedFactor(), 3.0f);
}

TEST_F(AndroidMovement, RunFlagSurvivesSlowInputAndEndsAtRest) {
    w.Step(5);
    pc()->Run();
    pc()->VirtualMove = Vector2(0, 0.3f);
    w.Step();
    EXPECT_TRUE(pc()->isRunning);
    EXPECT_FALSE(anim()->GetBool("Run"));
    EXPECT_EQ(pc()->currentSpeedFactor(), 3.0f);
    pc()->VirtualMove = Vector2(0, 0.6f);
    w.Step();
    EXPECT_TRUE(anim()->GetBool("Run"));
    EXPECT_EQ(pc()->currentSpeedFactor(), 7.0f);
    // The run button of the other profile does nothing here.
    pc()->Walk();
    in().keys = {"left shift"};
    w.Step();
    EXPECT_EQ(pc()->currentSpeedFactor(), 3.0f);
    pc()->Run();
    pc()->VirtualMove = Vector2(0, 0);
    w.Step();
    EXPECT_FALSE(pc()->isRunning);
    EXPECT_FALSE(anim()->GetBool("Run"));
}

// Paused: no movement and the damped parameters stand still, yet the input is still read.
TEST_F(Movement, PausedReadsInputButNeitherMovesNorDamps) {
    w.Step(5);
    w.engine().SetTimeScale(0);
    Axes(0.5f, 1);
    Vector3 start = pos();
    w.Step(10);
    EXPECT_EQ(pos(), start);
    EXPECT_FLOAT_EQ(anim()->GetFloat("Forward"), 1.0f); // undamped on this profile
    EXPECT_FLOAT_EQ(anim()->GetFloat("Right"), 0.5f);
    pc()->PlatformConfig = PlayerController::JoystickCongif::Android;
    Axes(0, -1);
    w.Step(10);
    EXPECT_FLOAT_EQ(pc()->V, -1.0f);
    EXPECT_FLOAT_EQ(anim()->GetFloat("Forward"), 1.0f); // damped: still
    EXPECT_EQ(pos(), start);
}

TEST_F(PlayerWorld, MovementWithoutItsReferencesStopsWhereTheyAreNeeded) {
    Load(LevelText({FloorJson(), R"({"id": "a", "name": "No animator", "position": [0, 0.95, 0],
        "components": [{"type": "CharacterBody"}, {"type": "PlayerController", "PlatformConfig": "Android",
                        "Controller": {"object": "a", "component": "CharacterBody"}}]},
       {"id": "b", "name": "No body", "position": [5, 0.95, 0],
        "components": [{"type": "Animator", "controller": "controllers/player.json"},
                       {"type": "PlayerController", "PlatformConfig": "Android",
                        "Anim": {"object": "b", "component": "Animator"}}]})"}));
    EXPECT_TRUE(Warned("PlayerController.Anim"));
    EXPECT_TRUE(Warned("PlayerController.Controller"));
    Axes(0, 1);
    Vector3 a0 = w.Find("a")->transform().position();
    w.Step(30);
    auto* a = Get<PlayerController>("a");
    auto* b = Get<PlayerController>("b");
    EXPECT_FLOAT_EQ(a->V, 1.0f);
    EXPECT_EQ(w.Find("a")->transform().position(), a0);
    EXPECT_EQ(a->currentSpeedFactor(), 0.0f);
    EXPECT_GT(Get<Animator>("b")->GetFloat("Forward"), 0.9f); // animated up to the move
    EXPECT_EQ(b->currentSpeedFactor(), 0.0f);                 // but no run check
}

} // namespace
} // namespace kestrin::testing
