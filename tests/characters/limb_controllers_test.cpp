// Limb placement on the animator's limb anchors.
#include "characters_fixture.h"

namespace kestrin::testing {
namespace {

// Checks that the foot and hand controllers put the animator's limb goals on the surface beneath
// the animated pose. A LimbCase describes the limb pair, the anchor height, the controller
// settings and the expected goals. Character turns it into level text, and LimbPlacement loads
// that with two anchors and reads the goals back from the Animator. Two separate tests cover
// tilting on a slope and a controller with no Animator assigned.
struct LimbCase {
    const char* name;
    bool hands;
    float anchorY; // height of both animated goals
    int layer;     // ray mask
    // Works both as the reach below the animated goal and as the height kept above the surface
    // found. With 0.15 a foot on the floor is placed at 0.15.
    float distances;
    std::string surface; // an extra collider under the left limb, or ""
    bool leftSet, rightSet;
    // Compared only for a limb expected to be set, so the cases with no surface in reach put 0
    // here.
    float leftY, rightY; // placed heights
};

std::string Character(const LimbCase& c) {
    // This word completes the anchor field names, such as leftFootAnchor, so it must match the
    // limb pair the controller drives.
    std::string a = c.hands ? "Hand" : "Foot";
    std::string cls = c.hands ? "HandController" : "FootController";
    return R"({"id": "body", "name": "Body", "layer": 2, "position": [0, 0, 0], "components": [
        {"type": "Animator", "controller": "controllers/civilian.json", "left)" +
           a + R"(Anchor": {"object": "la"},
         "right)" +
           a + R"(Anchor": {"object": "ra"}},
        {"type": ")" +
           cls + R"(", "Anim": {"object": "body", "component": "Animator"}, "Layer": )" +
           std::to_string(c.layer) + R"(, "Distances": )" + FormatFloat(c.distances) + "}]}";
}

class LimbPlacement : public ::testing::TestWithParam<LimbCase> {};

TEST_P(LimbPlacement, GoalsPlacedOnTheSurfaceUnderTheAnimatedPose) {
    RegisterAll();
    const LimbCase& c = GetParam();
    World w;
    std::vector<std::string> objs{Floor(), Character(c)};
    // The anchors hang 0.3 to either side of the body. The extra surfaces span x from -0.45 to
    // -0.15, so they lie under the left limb and never under the right.
    objs.push_back(R"({"id": "la", "name": "Left anchor", "parent": "body", "position": [-0.3, )" +
                   FormatFloat(c.anchorY) + R"(, 0], "components": []})");
    objs.push_back(R"({"id": "ra", "name": "Right anchor", "parent": "body", "position": [0.3, )" +
                   FormatFloat(c.anchorY) + R"(, 0], "components": []})");
    if (!c.surface.empty()) objs.push_back(c.surface);
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step(2);
    auto* anim = Comp<Animator>(w, "body");
    AvatarIKGoal left = c.hands ? AvatarIKGoal::LeftHand : AvatarIKGoal::LeftFoot;
    AvatarIKGoal right = c.hands ? AvatarIKGoal::RightHand : AvatarIKGoal::RightFoot;
    for (AvatarIKGoal g : {left, right}) {
        // The weights are expected to be 1 in all cases, even where no surface is found and the
        // goal itself stays unset.
        EXPECT_EQ(anim->GetIKPositionWeight(g), 1.0f);
        EXPECT_EQ(anim->GetIKRotationWeight(g), 1.0f);
    }
    const auto& l = anim->goal(left);
    const auto& r = anim->goal(right);
    EXPECT_EQ(l.positionSet, c.leftSet);
    EXPECT_EQ(r.positionSet, c.rightSet);
    if (c.leftSet) {
        EXPECT_NEAR(l.position.y, c.leftY, 1e-3);
        // Placement changes the height and keeps the animated x.
        EXPECT_NEAR(l.position.x, -0.3f, 1e-3);
    }
    if (c.rightSet) {
        EXPECT_NEAR(r.position.y, c.rightY, 1e-3);
    }
    // The other pair of limbs is never touched.
    AvatarIKGoal other = c.hands ? AvatarIKGoal::LeftFoot : AvatarIKGoal::LeftHand;
    EXPECT_EQ(anim->GetIKPositionWeight(other), 0.0f);
}

// The top lies at 0.45 + 0.45 = 0.9, well above the animated foot at 0.1, so the surface must be
// looked for from above the foot.
const std::string kStep = R"({"id": "step", "name": "Step", "static": true, "position": [-0.3, 0.45, 0],
    "components": [{"type": "BoxCollider", "size": [0.3, 0.9, 0.3]}]})";
// The top lies at 0.05 + 0.05 = 0.1, level with the animated hand.
const std::string kLowStep = R"({"id": "step", "name": "Step", "static": true, "position": [-0.3, 0.05, 0],
    "components": [{"type": "BoxCollider", "size": [0.3, 0.1, 0.3]}]})";

INSTANTIATE_TEST_SUITE_P(
    Cases, LimbPlacement,
    ::testing::Values(
        LimbCase{"OnTheFloor", false, 0.1f, 1, 0.15f, "", true, true, 0.15f, 0.15f},
        LimbCase{"LiftedOntoASurfaceAbove", false, 0.1f, 1, 0.15f, kStep, true, true, 1.05f, 0.15f},
        LimbCase{"FloorBeyondDistances", false, 1.0f, 1, 0.15f, "", false, false, 0, 0},
        LimbCase{"FloorJustWithinDistances", false, 1.0f, 1, 1.05f, "", true, true, 1.05f, 1.05f},
        LimbCase{"LayerOutsideMaskIgnored", false, 0.1f, 2, 0.15f, "", false, false, 0, 0},
        LimbCase{"HandsOnALedge", true, 0.1f, 1, 0.05f, kLowStep, true, false, 0.15f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FootController, SlopeTiltsTheFootAndKeepsTheHeading) {
    RegisterAll();
    World w;
    // Only the limb pair, mask and Distances matter here, since Character reads nothing else from
    // the case.
    LimbCase c{"", false, 0.1f, 1, 0.3f, "", true, true, 0, 0};
    std::vector<std::string> objs{Floor(), Character(c)};
    objs.push_back(
        R"({"id": "la", "name": "L", "parent": "body", "position": [-0.3, 0.1, 0], "components": []})");
    objs.push_back(
        R"({"id": "ra", "name": "R", "parent": "body", "position": [0.3, 0.1, 0], "components": []})");
    // A ramp rising to the left, tilted about the character's forward axis.
    objs.push_back(
        R"({"id": "ramp", "name": "Ramp", "static": true, "position": [0, 0.2, 0], "rotation": [0, 0, 20],
        "components": [{"type": "BoxCollider", "size": [4, 0.2, 4]}]})");
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    // Fixes the heading at +z, the direction the foot's forward is compared with below.
    w.Find("body")->transform().SetRotation(Euler(0, 0, 0));
    w.Step(2);
    const auto& g = Comp<Animator>(w, "body")->goal(AvatarIKGoal::LeftFoot);
    ASSERT_TRUE(g.rotationSet);
    // The ramp's up direction after 20 degrees about z, roughly (-0.34, 0.94, 0).
    Vector3 normal = Euler(0, 0, 20) * Vector3(0, 1, 0);
    Vector3 up = g.rotation * Vector3(0, 1, 0);
    Vector3 fwd = g.rotation * Vector3(0, 0, 1);
    EXPECT_NEAR(glm::dot(up, normal), 1.0f, 1e-4);
    // The tilt axis is the forward axis itself, so the heading must come out unchanged. A tilt
    // about another axis would pitch the foot as well.
    EXPECT_NEAR(glm::dot(fwd, Vector3(0, 0, 1)), 1.0f, 1e-4);
}

TEST(FootController, WithoutAnAnimatorNothingChanges) {
    RegisterAll();
    World w;
    // The body has an Animator, but the controller's Anim field is not set. The controller must
    // warn and not pick up the one beside it.
    ASSERT_TRUE(w.LoadText(LevelText({Floor(), R"({"id": "body", "name": "Body", "components": [
        {"type": "Animator", "controller": "controllers/civilian.json"},
        {"type": "FootController", "Layer": 1, "Distances": 0.1}]})"})));
    EXPECT_TRUE(HasWarning(w, "Anim"));
    w.Step(2);
    auto* anim = Comp<Animator>(w, "body");
    // The weight stays 0, where a working controller raises it to 1 even without a surface.
    EXPECT_EQ(anim->GetIKPositionWeight(AvatarIKGoal::LeftFoot), 0.0f);
    EXPECT_FALSE(anim->goal(AvatarIKGoal::LeftFoot).positionSet);
}

} // namespace
} // namespace kestrin::testing
