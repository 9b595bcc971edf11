#include "player_rig.h"

#include "platform/prefs.h"

#include <cmath>
#include <limits>

namespace kestrin::testing {
namespace {

class Look : public PlayerWorld {
  protected:
    void SetUp() override { Load(LevelText({FloorJson(), BodyJson(profile)})); }
    MouseLook* look() { return Get<MouseLook>("cam"); }
    Transform& body() { return w.Find("body")->transform(); }
    Transform& cam() { return w.Find("cam")->transform(); }
    // Yaw of the body in degrees, positive to the right of +Z.
    float Yaw() {
        Vector3 f = body().forward();
        return std::atan2(f.x, f.z) * 57.29578f;
    }
    std::string profile = "Windows";
};

TEST_F(Look, PitchIsClampedOnTheStoredAngleAndRespondsAtOnceOnReversal) {
    in().axisOverrides = {{"Mouse Y", 1}}; // 100 degrees a second upward
    w.Step(120);
    EXPECT_FLOAT_EQ(look()->XRotation, -90.0f);
    in().axisOverrides = {{"Mouse Y", -1}};
    w.Step();
    EXPECT_NEAR(look()->XRotation, -90.0f + 100.0f * kDt, 1e-3f);
    // Looking up tilts the view up, and the camera keeps no yaw or roll of its own.
    in().axisOverrides = {{"Mouse Y", 1}};
    w.Step(120);
    EXPECT_GT(cam().forward().y, 0.99f);
    in().axisOverrides = {{"Mouse Y", -1}};
    w.Step(240);
    EXPECT_FLOAT_EQ(look()->XRotation, 90.0f);
    EXPECT_LT(cam().forward().y, -0.99f);
}

// Yaw goes to the body, so the body's forward (which movement follows) turns with the view; pitch stays on
// the camera.
TEST_F(Look, YawTurnsTheBodyAndPitchOnlyTheCamera) {
    cam().SetLocalRotation(Euler(0, 40, 10)); // replaced on the first frame
    in().axisOverrides = {{"Mouse X", 0.6f}, {"Mouse Y", -0.3f}};
    w.Step(60);
    EXPECT_NEAR(Yaw(), 60.0f, 0.01f);
    EXPECT_NEAR(look()->XRotation, 30.0f, 0.01f);
    EXPECT_NEAR(body().forward().y, 0.0f, 1e-5f);
    Vector3 local = glm::inverse(body().rotation()) * cam().forward();
    EXPECT_NEAR(local.x, 0.0f, 1e-5f);                                             // no yaw of its own
    EXPECT_LT(local.y, -0.49f);                                                    // looking down
    EXPECT_NEAR((glm::inverse(body().rotation()) * cam().right()).y, 0.0f, 1e-5f); // no roll
}

// The drag is this frame's distance: no frame time, so it is the same at any frame rate and while paused.
TEST_F(Look, TouchTurnHasNoFrameTimeFactor) {
    struct Case {
        float dt;
        float timeScale;
    } cases[] = {{1.0f / 60, 1}, {1.0f / 20, 1}, {1.0f / 60, 0}};
    for (const Case& c : cases) {
        w.engine().SetTimeScale(c.timeScale);
        float before = Yaw();
        look()->Around = Vector2(100, 0);
        in().axisOverrides = {{"Mouse X", 1}}; // paused: the mouse turns nothing
        w.Step(1, c.dt);
        float mouse = c.timeScale == 0 ? 0.0f : 100.0f * c.dt;
        EXPECT_NEAR(Yaw() - before, 10.0f + mouse, 1e-3f) << "dt " << c.dt << " scale " << c.timeScale;
        EXPECT_FLOAT_EQ(look()->X, 10.0f); // left holding the touch step
        look()->Around = Vector2(0);
        in().axisOverrides = {};
    }
    // Dragging up looks up.
    look()->Around = Vector2(0, 50);
    w.Step();
    EXPECT_FLOAT_EQ(look()->XRotation, -5.0f);
}

TEST_F(Look, SensitivitiesAreReadFromThePreferencesEveryFrame) {
    look()->Around = Vector2(100, 0);
    w.Step();
    float before = Yaw();
    w.engine().prefs().SetFloat("Touchpad", 0.2f);
    w.engine().prefs().SetFloat("Controller", 50);
    in().axisOverrides = {{"Mouse X", 1}};
    w.Step();
    EXPECT_NEAR(Yaw() - before, 20.0f + 50.0f * kDt, 1e-3f);
    EXPECT_FLOAT_EQ(look()->MousePadSensitivity, 0.2f);
    EXPECT_FLOAT_EQ(look()->MouseSensitivity, 50.0f);
    // A stored value that is not a number counts as absent, with one warning.
    w.engine().prefs().SetFloat("Touchpad", std::numeric_limits<float>::quiet_NaN());
    w.engine().prefs().DeleteKey("Controller");
    before = Yaw();
    w.Step(2);
    EXPECT_NEAR(Yaw() - before, 2 * (10.0f + 100.0f * kDt), 1e-3f);
    EXPECT_TRUE(Warned("\"Touchpad\" is not a finite number"));
}

class AndroidLook : public Look {
  protected:
    AndroidLook() { profile = "Android"; }
};

TEST_F(AndroidLook, UsesTheStickAxesAndStillTheTouchDrag) {
    in().axisOverrides = {{"Mouse X", 1}, {"LeftJoystickX", -0.5f}};
    look()->Around = Vector2(30, 0);
    w.Step(60);
    EXPECT_NEAR(Yaw(), -50.0f + 60 * 3.0f, 0.05f);
}

TEST_F(PlayerWorld, LookWithoutABodyPitchesTheCameraOnly) {
    Load(LevelText(
        {R"({"id": "cam", "name": "Camera", "components": [{"type": "MouseLook", "MinY": -30}]})"}));
    EXPECT_TRUE(Warned("MouseLook.PlayerBody"));
    auto* look = Get<MouseLook>("cam");
    in().axisOverrides = {{"Mouse Y", 1}, {"Mouse X", 1}};
    look->Around = Vector2(0, 1000); // the first look step ends the frame: the touch step never runs
    w.Step(60);
    EXPECT_FLOAT_EQ(look->XRotation, -30.0f);
    EXPECT_NEAR(look->Y, 100.0f * kDt, 1e-4f);
}

// Limits the wrong way round: the lower bound is tested first, so the pitch flips between the two, and the
// load warning says so.
TEST_F(PlayerWorld, CrossedPitchLimitsFlipBetweenThemAndAreReported) {
    Load(LevelText({R"({"id": "cam", "name": "Camera", "components": [{"type": "MouseLook", "MinY": 10,
                    "MaxY": -10}]})"}));
    auto* look = Get<MouseLook>("cam");
    EXPECT_TRUE(Warned("MouseLook.MinY: above MaxY"));
    EXPECT_TRUE(Warned("flips between the two every frame"));
    w.Step();
    EXPECT_FLOAT_EQ(look->XRotation, 10.0f);
    w.Step();
    EXPECT_FLOAT_EQ(look->XRotation, -10.0f);
    w.Step();
    EXPECT_FLOAT_EQ(look->XRotation, 10.0f);
}

// A game controller selects this profile, so its right stick looks around as the mouse does.
TEST_F(Look, GamepadRightStickLooksOnTheControllerProfile) {
    struct Case {
        float stick, yaw;
    } cases[] = {{0.5f, 50.0f}, {0.1f, 0.0f}}; // below the dead zone: nothing
    for (const Case& c : cases) {
        float before = Yaw();
        in().gamepadAxes = {{"rightX", c.stick}};
        w.Step(60);
        EXPECT_NEAR(Yaw() - before, c.yaw, 0.01f) << c.stick;
    }
}

} // namespace
} // namespace kestrin::testing
