#include "physics_test_world.h"

#include <cmath>

namespace kestrin::bullet::testing {
namespace {

constexpr float kEps = 3e-3f;

TEST_F(PhysicsFixture, GroundedNeedsGroundWithinTheSkinAfterADownwardMove) {
    Floor();
    BodyId c = Character({0, 0.3f, 0});
    glm::vec3 p = world.MoveCharacter(c, {0, -1, 0}, &said);
    EXPECT_NEAR(p.y, kSkin, kEps);
    EXPECT_TRUE(world.IsGrounded(c));
    EXPECT_TRUE(world.LastMoveFlags(c) & kCharacterBelow);

    p = world.MoveCharacter(c, {0, -0.001f, 0}, &said); // pressed on, still within the skin
    EXPECT_NEAR(p.y, kSkin, kEps);
    EXPECT_TRUE(world.IsGrounded(c));

    world.MoveCharacter(c, {0.1f, 0, 0}, &said); // no downward component
    EXPECT_FALSE(world.IsGrounded(c));

    world.MoveCharacter(c, {0, -0.1f, 0}, &said);
    p = world.MoveCharacter(c, {0, 0.5f, 0}, &said); // jump
    EXPECT_NEAR(p.y, kSkin + 0.5f, kEps);
    EXPECT_FALSE(world.IsGrounded(c));

    BodyId high = Character({5, 3, 0});
    p = world.MoveCharacter(high, {0, -0.1f, 0}, &said);
    EXPECT_NEAR(p.y, 2.9f, 1e-4f);
    EXPECT_FALSE(world.IsGrounded(high));
    EXPECT_EQ(world.LastMoveFlags(high), kCharacterNone);
}

TEST_F(PhysicsFixture, WallsStopTheCharacterAndItSlidesAlongThem) {
    Floor();
    Box({2.5f, 1, 0}, {1, 2, 20}); // face at x = 2
    Box({0, 1, 3.5f}, {20, 2, 1}); // face at z = 3
    BodyId c = Character({0, 0, 0});
    const float stop = 2 - 0.5f - kSkin;

    glm::vec3 p = world.MoveCharacter(c, {3, -0.05f, 0}, &said);
    EXPECT_NEAR(p.x, stop, kEps);
    EXPECT_NEAR(p.z, 0, kEps);
    EXPECT_TRUE(world.LastMoveFlags(c) & kCharacterSides);

    p = world.MoveCharacter(c, {1, -0.05f, 1},
                            &said); // into the wall at 45 degrees: the tangential part survives
    EXPECT_NEAR(p.x, stop, kEps);
    EXPECT_NEAR(p.z, 1, kEps);

    p = Walk(c, {0.2f, 0, 0.2f}, 20); // into the corner
    EXPECT_NEAR(p.x, stop, kEps);
    EXPECT_NEAR(p.z, stop + 1, kEps);
    EXPECT_NEAR(p.y, kSkin, kEps);
}

TEST_F(PhysicsFixture, ADisabledCharacterNeitherMovesNorBlocks) {
    Floor();
    BodyId blocker = Character({2, 0, 0});
    BodyId walker = Character({0, 0, 0});
    world.SetEnabled(blocker, false, &said);
    glm::vec3 p = Walk(walker, {0.1f, 0, 0}, 40);
    EXPECT_NEAR(p.x, 4, kEps);
    EXPECT_TRUE(Errors().empty());
    p = world.MoveCharacter(blocker, {1, 0, 0}, &said);
    EXPECT_EQ(p, glm::vec3(2, 0, 0));
    EXPECT_FALSE(Errors().empty());
}

TEST_F(PhysicsFixture, ACharacterPlacedInsideAWallIsPushedOut) {
    Floor();
    Box({0, 1, 0.3f}, {4, 2, 0.4f}); // slab over z 0.1..0.5; the capsule reaches z 0.5
    BodyId c = Character({0, 0.02f, 0});
    glm::vec3 p = world.MoveCharacter(c, {0, -0.05f, 0}, &said);
    EXPECT_LE(p.z, 0.1f - 0.5f + kEps);
    EXPECT_NEAR(p.y, kSkin, kEps);
}

TEST_F(PhysicsFixture, TriangleMeshFloorsAndWallsHoldTheCharacterLikeBoxes) {
    ShapeDesc mesh;
    mesh.kind = ShapeDesc::Kind::Mesh;
    // A floor quad, and a wall quad at x = 2 whose front faces away from the character: it blocks from behind
    // too.
    mesh.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5},
                     {2, 0, -5},  {2, 3, -5}, {2, 3, 5}, {2, 0, 5}};
    mesh.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7};
    ASSERT_TRUE(world.AddCollider(mesh, {0, 0, 0}, glm::quat(1, 0, 0, 0), 0, false, 1, &said));
    BodyId c = Character({0, 0.5f, 0});
    glm::vec3 p = world.MoveCharacter(c, {0, -1, 0}, &said);
    EXPECT_NEAR(p.y, kSkin, kEps);
    EXPECT_TRUE(world.IsGrounded(c));
    p = Walk(c, {0.1f, 0, 0.02f}, 40);
    EXPECT_NEAR(p.x, 2 - 0.5f - kSkin, kEps);
    EXPECT_NEAR(p.z, 0.8f, kEps);
    EXPECT_NEAR(p.y, kSkin, kEps);
}

enum class Obstacle { Step, Ramp };

struct ClimbCase {
    const char* name;
    Obstacle obstacle;
    float size; // step height in metres, ramp angle in degrees
    bool climbs;
};

class ClimbTest : public PhysicsFixture, public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(ClimbTest, StepsUpToTheOffsetAndSlopesUpToTheLimitAreClimbed) {
    const ClimbCase& c = GetParam();
    Floor();
    if (c.obstacle == Obstacle::Step) {
        Box({4, c.size / 2, 0}, {4, c.size, 4}); // front face at x = 2
    } else {
        // A slab whose top face starts on the floor at x = 1 and rises towards +X.
        float a = glm::radians(c.size);
        glm::vec3 center(1 + 4 * std::cos(a) + 0.5f * std::sin(a), 4 * std::sin(a) - 0.5f * std::cos(a), 0);
        Box(center, {8, 1, 4}, 0, 0, false, glm::angleAxis(a, glm::vec3(0, 0, 1)));
    }
    BodyId body = Character({0, 0, 0});
    glm::vec3 p = Walk(body, {0.05f, 0, 0}, 100);
    if (c.obstacle == Obstacle::Step) {
        if (c.climbs) {
            EXPECT_GT(p.x, 3);
            EXPECT_NEAR(p.y, c.size + kSkin, kEps);
        } else {
            // Held at the rim: the lower sphere (centre at 0.5 + skin) meets the edge, not the face below it.
            float reach = 0.5f + kSkin, below = std::max(reach - c.size, 0.0f);
            EXPECT_NEAR(p.x, 2 - std::sqrt(reach * reach - below * below), 0.02f);
            EXPECT_NEAR(p.y, kSkin, kEps);
            EXPECT_NEAR(glm::length(Walk(body, {0.05f, 0, 0}, 20) - p), 0, 1e-3f) << "creeps";
        }
    } else if (c.climbs) {
        EXPECT_GT(p.x, 2.5f);
        // Resting on the incline, the capsule's lower sphere keeps the skin to the plane.
        float a = glm::radians(c.size);
        EXPECT_NEAR(p.y, (p.x - 1) * std::tan(a) + (0.5f + kSkin) / std::cos(a) - 0.5f, 0.01f);
    } else {
        EXPECT_LT(p.x, 1);
        EXPECT_LT(p.y, 0.05f);
    }
    EXPECT_TRUE(world.IsGrounded(body));
}

INSTANTIATE_TEST_SUITE_P(Obstacles, ClimbTest,
                         ::testing::Values(ClimbCase{"LowStep", Obstacle::Step, 0.2f, true},
                                           ClimbCase{"StepJustUnderTheOffset", Obstacle::Step, 0.28f, true},
                                           // The capsule's round bottom alone would ride up these.
                                           ClimbCase{"StepJustOverTheOffset", Obstacle::Step, 0.34f, false},
                                           ClimbCase{"StepOverTheOffset", Obstacle::Step, 0.4f, false},
                                           ClimbCase{"WalkableRamp", Obstacle::Ramp, 30, true},
                                           ClimbCase{"SteepRamp", Obstacle::Ramp, 60, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrin::bullet::testing
