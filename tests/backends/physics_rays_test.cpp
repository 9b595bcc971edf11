#include "physics_test_world.h"

#include <optional>

namespace kestrin::bullet::testing {
namespace {

constexpr std::uintptr_t kWall = 1, kTrigger = 2, kMesh = 3;

class RaycastTest : public PhysicsFixture {
  protected:
    void SetUp() override {
        // The base version installs the error handler that fills errors, so it must still run.
        PhysicsFixture::SetUp();
        Floor();
        Box({0, 1, 5}, {1, 1, 1}, kWall, 3);          // front face at z = 4.5, layer 3
        Box({0, 1, 2}, {1, 1, 1}, kTrigger, 0, true); // front face at z = 1.5, a trigger
    }
};

struct RayCase {
    const char* name;
    float length;
    std::uint32_t mask;
    bool hitTriggers;
    std::optional<std::uintptr_t> user; // nothing: no hit
    float distance;
};

TEST_F(RaycastTest, LengthMaskAndTriggerSettingDecideTheNearestHit) {
    const RayCase cases[] = {
        {"trigger is nearest", 10, ~0u, true, kTrigger, 1.5f},
        {"trigger skipped", 10, ~0u, false, kWall, 4.5f},
        {"too short for the wall", 4.4f, ~0u, false, std::nullopt, 0},
        {"just long enough", 4.6f, ~0u, false, kWall, 4.5f},
        {"wall's layer masked out", 10, ~(1u << 3), false, std::nullopt, 0},
        {"only the wall's layer", 10, 1u << 3, true, kWall, 4.5f},
        {"empty mask", 10, 0, true, std::nullopt, 0},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        RayHit hit;
        bool found = world.Raycast({0, 1, 0}, {0, 0, 2}, c.length, c.mask, c.hitTriggers, hit, &said);
        ASSERT_EQ(found, c.user.has_value());
        if (!found) continue;
        EXPECT_EQ(hit.user, *c.user);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    }
}

TEST_F(RaycastTest, DefaultTriggerSettingIsUsedByTheShortForm) {
    RayHit hit;
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, 0, 1}, 10, ~0u, hit, &said));
    EXPECT_EQ(hit.user, kTrigger);
    world.SetRaysHitTriggers(false);
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, 0, 1}, 10, ~0u, hit, &said));
    EXPECT_EQ(hit.user, kWall);
}

TEST_F(RaycastTest, DisabledRemovedAndSwitchedOffCharactersAreNeverHit) {
    BodyId character = Character({0, 0, 1}, 7); // stands in front of the trigger
    RayHit hit;
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, 0, 1}, 10, ~0u, false, hit, &said));
    EXPECT_EQ(hit.user, 7u);
    EXPECT_NEAR(hit.distance, 0.5f, 1e-3f);

    world.SetEnabled(character, false, &said);
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, 0, 1}, 10, ~0u, false, hit, &said));
    EXPECT_EQ(hit.user, kWall);

    world.SetEnabled(character, true, &said);
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, 0, 1}, 10, ~0u, false, hit, &said));
    EXPECT_EQ(hit.user, 7u);

    world.Remove(character, &said);
    ASSERT_TRUE(world.Raycast({0, 1, 0}, {0, 0, 1}, 10, ~0u, false, hit, &said));
    EXPECT_EQ(hit.user, kWall);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(PhysicsFixture, RayHitsATriangleMeshFromEitherSide) {
    ShapeDesc mesh;
    mesh.kind = ShapeDesc::Kind::Mesh;
    mesh.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    mesh.indices = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(world.AddCollider(mesh, {0, 2, 0}, glm::quat(1, 0, 0, 0), 0, false, kMesh, &said));
    RayHit hit;
    ASSERT_TRUE(world.Raycast({1, 5, 1}, {0, -1, 0}, 10, ~0u, false, hit, &said));
    EXPECT_EQ(hit.user, kMesh);
    EXPECT_NEAR(hit.distance, 3, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    ASSERT_TRUE(world.Raycast({1, 0, 1}, {0, 1, 0}, 10, ~0u, false, hit, &said));
    EXPECT_NEAR(hit.distance, 2, 1e-3f);
    EXPECT_NEAR(hit.normal.y, -1, 1e-3f);
}

TEST_F(PhysicsFixture, ShapeCentreOffsetsTheShapeButNotThePose) {
    ShapeDesc sphere;
    sphere.kind = ShapeDesc::Kind::Sphere;
    sphere.radius = 0.5f;
    sphere.center = {0, 0, 2};
    glm::quat quarterTurn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)); // +Z turns to +X
    BodyId id = world.AddCollider(sphere, {0, 1, 0}, quarterTurn, 0, false, 5, &said);
    RayHit hit;
    ASSERT_TRUE(world.Raycast({-5, 1, 0}, {1, 0, 0}, 20, ~0u, false, hit, &said));
    EXPECT_NEAR(hit.point.x, 1.5f, 1e-3f); // sphere centre at x = 2
    glm::vec3 pos;
    glm::quat rot;
    world.Pose(id, pos, rot);
    EXPECT_NEAR(glm::length(pos - glm::vec3(0, 1, 0)), 0, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(rot, quarterTurn)), 1, 1e-5f);
}

// Rays that ignore a layer may leave out the tree of moving bodies while only that layer moves there; every
// way for a body such a ray can hit to get there must be seen. The crowd are triggers on layer 2, as the
// characters of a level are.
TEST_F(PhysicsFixture, RaysIgnoringAMovingCrowdStillHitWhatJoinsIt) {
    Floor();
    constexpr std::uint32_t kNotTwo = ~(1u << 2);
    auto spot = [](std::size_t i) { return glm::vec3(float(i % 8) * 2 - 8, 1, float(i / 8) * 2 - 4); };
    std::vector<BodyId> crowd;
    for (std::size_t i = 0; i < 40; ++i) {
        crowd.push_back(Box(spot(i), {0.8f, 2, 0.8f}, 100 + i, 2, true));
        world.MakeBody(crowd.back(), 1, false, true, &said);
    }
    // Frames of the crowd moving, long enough for what stands still to settle in the fixed tree.
    int frame = 0;
    auto play = [&] {
        std::vector<std::pair<std::uintptr_t, std::uintptr_t>> pairs;
        for (int f = 0; f < 4; ++f, ++frame) {
            for (std::size_t i = 0; i < crowd.size(); ++i)
                world.SetPose(crowd[i], spot(i) + glm::vec3(0.01f * float(frame % 3), 0, 0),
                              glm::quat(1, 0, 0, 0), &said);
            world.StepBodies(1.0f / 60, &said);
            world.OverlappingTriggerPairs(pairs);
        }
    };
    // Straight down from above at (x, z); the user of what it hits, 0 for nothing.
    auto down = [&](float x, float z, std::uint32_t mask, bool triggers) -> std::uintptr_t {
        RayHit hit;
        return world.Raycast({x, 5, z}, {0, -1, 0}, 10, mask, triggers, hit, &said) ? hit.user : 0;
    };
    play();
    EXPECT_EQ(down(-6, -2, kNotTwo, true), kFloorUser);
    EXPECT_EQ(down(-6, -2, ~0u, true), 109u);

    world.SetLayer(crowd[9], 0, &said); // in place, without a move
    EXPECT_EQ(down(-6, -2, kNotTwo, true), 109u);
    EXPECT_EQ(down(-6, -2, kNotTwo, false), kFloorUser);
    world.SetTrigger(crowd[9], false, &said);
    EXPECT_EQ(down(-6, -2, kNotTwo, false), 109u);
    world.SetLayer(crowd[9], 2, &said);
    play();
    EXPECT_EQ(down(-6, -2, kNotTwo, false), kFloorUser);

    BodyId joined = Box({9, 1, 9}, {1, 2, 1}, 7, 0, true); // a visible trigger, moving from its first frame
    world.MakeBody(joined, 1, false, true, &said);
    EXPECT_EQ(down(9, 9, kNotTwo, true), 7u);
    play();
    world.SetPose(joined, {9, 1, 9.01f}, glm::quat(1, 0, 0, 0), &said);
    EXPECT_EQ(down(9, 9, kNotTwo, true), 7u);

    BodyId wall = Box({-9, 1, -9}, {1, 2, 1}, 8); // static: settles in the fixed tree, then is moved
    play();
    EXPECT_EQ(down(-9, -9, kNotTwo, false), 8u);
    world.SetPose(wall, {-9, 1, 9}, glm::quat(1, 0, 0, 0), &said);
    EXPECT_EQ(down(-9, 9, kNotTwo, false), 8u);
    EXPECT_EQ(down(-9, -9, kNotTwo, false), kFloorUser);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

} // namespace
} // namespace kestrin::bullet::testing
