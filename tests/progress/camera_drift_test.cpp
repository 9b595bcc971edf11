// The Menu's camera sways across its backdrop and comes back to where it started.
#include "progress/camera_drift.h"
#include "progress_fixture.h"

namespace kestrin::testing {
namespace {

TEST_F(ProgressTest, CameraDriftSwaysAroundItsStartingPose) {
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
        {"id": "cam", "name": "Cam", "position": [1, 2, 3], "rotation": [0, 200, 0],
         "components": [{"type": "CameraDrift", "yawAmplitude": 20, "drift": [0.4, 0, 0], "period": 8}]},
        {"id": "still", "name": "Still", "position": [0, 1, 0],
         "components": [{"type": "CameraDrift", "period": 0}]}]})"));
    Transform& cam = w.Find("cam")->transform();
    w.StepSeconds(2); // a quarter of the period: at the far end of the swing
    EXPECT_NEAR(EulerAngles(cam.rotation()).y, 220, 0.5f);
    EXPECT_NEAR(cam.position().x, 1.4f, 0.01f);
    EXPECT_NEAR(cam.position().y, 2, 1e-4f);
    w.StepSeconds(4); // three quarters: the other end
    EXPECT_NEAR(EulerAngles(cam.rotation()).y, 180, 0.5f);
    w.StepSeconds(2);
    EXPECT_NEAR(EulerAngles(cam.rotation()).y, 200, 0.5f);
    EXPECT_NEAR(cam.position().x, 1, 0.01f);
    // A period of zero holds the camera still.
    EXPECT_EQ(w.Find("still")->transform().position(), Vector3(0, 1, 0));
}

} // namespace
} // namespace kestrin::testing
