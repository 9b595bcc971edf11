/*
 * Checks how bodies behave in a live PhysicsWorld: falling, resting, switching between dynamic and
 * kinematic, losing their support, and refusing bad input. A body takes two calls, AddCollider for
 * the shape and then MakeBody to let it move; after that StepBodies advances time and Pose or
 * Velocity reads the outcome. The fixture tests share one world and one message string per test,
 * while the determinism test builds its own worlds so that two runs can be compared.
 */
#include "physics_test_world.h"

#include <cmath>
#include <limits>

namespace kestrin::bullet::testing {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

glm::vec3 PositionOf(const PhysicsWorld& world, BodyId id) {
    glm::vec3 pos(0);
    glm::quat rot;
    world.Pose(id, pos, rot);
    return pos;
}

// Adds a collider only, so the ball stays put until the test calls MakeBody on it. Passing nullptr
// for the messages keeps this call out of the fixture's error list.
BodyId Ball(PhysicsWorld& world, const glm::vec3& pos, std::uintptr_t user = 0) {
    ShapeDesc sphere;
    sphere.kind = ShapeDesc::Kind::Sphere;
    sphere.radius = 0.5f;
    return world.AddCollider(sphere, pos, glm::quat(1, 0, 0, 0), 0, false, user, nullptr);
}

void StepFrames(PhysicsWorld& world, int frames) {
    for (int i = 0; i < frames; ++i)
        world.StepBodies(kFrame, nullptr);
}

TEST_F(PhysicsFixture, DynamicBodyFallsAndLandsWhileKinematicStays) {
    Floor();
    BodyId ball = Ball(world, {0, 5, 0});
    world.MakeBody(ball, 1, true, false, &said);
    BodyId crate = Box({3, 5, 0}, {1, 1, 1});
    // Same mass and gravity flag as the ball; only the last flag, kinematic, differs, so that flag
    // alone must keep the crate in the air.
    world.MakeBody(crate, 1, true, true, &said);

    StepFrames(world, 30);
    // Half a second of free fall: 5 - g t^2 / 2, give or take the integrator's first-order error.
    EXPECT_NEAR(PositionOf(world, ball).y, 5 - 0.5f * 9.81f * 0.25f, 0.06f);
    // Velocity gains 9.81 / 60 on each of the 30 steps, 4.905 in all, with no position error mixed
    // in, which is why this tolerance is much tighter than the one above.
    EXPECT_NEAR(world.Velocity(ball).y, -9.81f * 0.5f, 1e-3f);
    EXPECT_EQ(PositionOf(world, crate), glm::vec3(3, 5, 0));

    StepFrames(world, 120);
    EXPECT_NEAR(PositionOf(world, ball).y, 0.5f, 0.02f);
    EXPECT_LT(glm::length(world.Velocity(ball)), 0.1f);

    // The ball has come to rest by now, so this also checks that a teleport leaves it able to fall
    // again. A step of zero length must not move it; the next real frame must.
    world.SetPose(ball, {0, 4, 0}, glm::quat(1, 0, 0, 0), &said);
    glm::vec3 paused = PositionOf(world, ball);
    world.StepBodies(0, &said);
    EXPECT_EQ(PositionOf(world, ball), paused);
    world.StepBodies(kFrame, &said);
    EXPECT_LT(PositionOf(world, ball).y, paused.y);
}

TEST_F(PhysicsFixture, GravityCanBeSwitchedAndVelocitySet) {
    BodyId ball = Ball(world, {0, 5, 0});
    world.MakeBody(ball, 2, false, false, &said);
    world.SetVelocity(ball, {1, 0, 0}, &said);
    StepFrames(world, 60);
    // 60 frames of 1/60 s at 1 m/s cover 1 m, and y holds because gravity was off from the start.
    EXPECT_NEAR(PositionOf(world, ball).x, 1, 1e-3f);
    EXPECT_NEAR(PositionOf(world, ball).y, 5, 1e-4f);
    world.SetUseGravity(ball, true, &said);
    StepFrames(world, 10);
    // Ten frames of gravity give about -1.6 m/s, so -1 leaves some margin.
    EXPECT_LT(world.Velocity(ball).y, -1);

    // The ball is falling when it turns kinematic: it must stop dead, and fall again once it is
    // dynamic.
    world.SetKinematic(ball, true, &said);
    glm::vec3 held = PositionOf(world, ball);
    StepFrames(world, 10);
    EXPECT_EQ(PositionOf(world, ball), held);
    world.SetKinematic(ball, false, &said);
    StepFrames(world, 10);
    EXPECT_LT(PositionOf(world, ball).y, held.y);
}

TEST_F(PhysicsFixture, ADynamicMeshFallsAsItsConvexHull) {
    Floor();
    ShapeDesc tetra;
    tetra.kind = ShapeDesc::Kind::Mesh;
    tetra.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    tetra.indices = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
    BodyId id = world.AddCollider(tetra, {0, 3, 0}, glm::quat(1, 0, 0, 0), 0, false, 9, &said);
    world.MakeBody(id, 1, true, false, &said);
    StepFrames(world, 180);
    glm::vec3 pos = PositionOf(world, id);
    // The pose is the mesh's origin, which is one corner of the tetrahedron, so its resting height
    // depends on the face it lands on. The upper bound proves that it fell, the lower one that the
    // floor held it.
    EXPECT_LT(pos.y, 1);
    EXPECT_GT(pos.y, -0.05f);
}

enum class TakeAway { Remove, Disable, MakeTrigger, MoveAway };

class SupportTest : public PhysicsFixture, public ::testing::WithParamInterface<TakeAway> {};

// Bullet stops simulating a sleeping body until something wakes it, so every way of taking the
// shelf away has to wake the box, or it would hang in the air.
TEST_P(SupportTest, ABodyAsleepOnItsSupportFallsWhenTheSupportGoes) {
    Floor();
    BodyId shelf = Box({0, 2, 0}, {2, 0.2f, 2});
    // The shelf's top is at 2 + 0.1 = 2.1 and the box's half height is 0.5, so 2.6 puts the box
    // exactly on it.
    BodyId box = Box({0, 2.6f, 0}, {1, 1, 1});
    world.MakeBody(box, 1, true, false, &said);
    StepFrames(world, 360); // long enough to fall asleep
    ASSERT_NEAR(PositionOf(world, box).y, 2.6f, 0.02f);
    switch (GetParam()) {
    case TakeAway::Remove:
        world.Remove(shelf, &said);
        break;
    case TakeAway::Disable:
        world.SetEnabled(shelf, false, &said);
        break;
    case TakeAway::MakeTrigger:
        world.SetTrigger(shelf, true, &said);
        break;
    case TakeAway::MoveAway:
        world.SetPose(shelf, {10, 2, 0}, glm::quat(1, 0, 0, 0), &said);
        break;
    }
    StepFrames(world, 60);
    // Falling the 2.1 m to the floor takes about 0.65 s, so after one second the box should be
    // near y = 0.5.
    EXPECT_LT(PositionOf(world, box).y, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Ways, SupportTest,
                         ::testing::Values(TakeAway::Remove, TakeAway::Disable, TakeAway::MakeTrigger,
                                           TakeAway::MoveAway));

TEST(PhysicsDeterminism, TheSameCallsGiveTheSameResult) {
    auto simulate = [] {
        PhysicsWorld world;
        ShapeDesc floor;
        floor.size = {20, 1, 20};
        world.AddCollider(floor, {0, -0.5f, 0}, glm::quat(1, 0, 0, 0), 0, false, 0, nullptr);
        std::vector<BodyId> boxes;
        for (int i = 0; i < 8; ++i) {
            ShapeDesc box;
            box.size = {1, 1, 1};
            // Growing tilts and staggered x offsets make the boxes tumble and hit each other, so a
            // difference in contact order would show up in the result.
            glm::quat tilt = glm::angleAxis(0.1f * float(i), glm::normalize(glm::vec3(1, 0, 1)));
            BodyId id = world.AddCollider(box, {0.3f * float(i % 3), 1.0f + 1.2f * float(i), 0}, tilt, 0,
                                          false, 0, nullptr);
            world.MakeBody(id, 1, true, false, nullptr);
            boxes.push_back(id);
        }
        for (int i = 0; i < 240; ++i)
            world.StepBodies(kFrame, nullptr);
        std::vector<float> out;
        for (BodyId id : boxes) {
            glm::vec3 p = PositionOf(world, id);
            out.insert(out.end(), {p.x, p.y, p.z});
        }
        return out;
    };
    // Compared bit for bit with no tolerance: 24 floats, three for each of the eight boxes, from
    // two separate worlds.
    EXPECT_EQ(simulate(), simulate());
}

TEST_F(PhysicsFixture, BadInputIsReportedAndNothingBreaks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ShapeDesc box;
    // A layer is a bit in a 32-bit ray mask, so 31 is the highest valid one.
    EXPECT_FALSE(world.AddCollider(box, {0, 0, 0}, glm::quat(1, 0, 0, 0), 32, false, 0, &said));
    EXPECT_NE(LastError().find("layer 32"), std::string::npos);

    ShapeDesc mesh;
    mesh.kind = ShapeDesc::Kind::Mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // With three vertices the valid indices are 0 to 2; the message names the position, 2, and the
    // value found there, 5.
    mesh.indices = {0, 1, 5};
    EXPECT_FALSE(world.AddCollider(mesh, {0, 0, 0}, glm::quat(1, 0, 0, 0), 0, false, 0, &said));
    EXPECT_NE(LastError().find("index 2 is 5"), std::string::npos);
    mesh.indices = {0, 1};
    EXPECT_FALSE(world.AddCollider(mesh, {0, 0, 0}, glm::quat(1, 0, 0, 0), 0, false, 0, &said));

    EXPECT_FALSE(world.AddCollider(box, {nan, 0, 0}, glm::quat(1, 0, 0, 0), 0, false, 0, &said));
    EXPECT_FALSE(world.AddCharacter(0, 2, {0, 1, 0}, 0.3f, 45, 0.01f, {0, 0, 0}, 0, 0, &said));
    // Every call so far was refused, and none may leave a half-made body behind.
    EXPECT_EQ(world.BodyCount(), 0u);

    world.MakeBody(BodyId{999}, 1, true, false, &said);
    EXPECT_NE(LastError().find("MakeBody(999): no such body"), std::string::npos);

    BodyId ball = Ball(world, {0, 5, 0}, 4);
    world.MakeBody(ball, -1, true, false, &said);
    EXPECT_NE(LastError().find("mass"), std::string::npos);
    // The negative mass is reported, yet the ball still becomes a dynamic body and falls.
    StepFrames(world, 10);
    EXPECT_LT(PositionOf(world, ball).y, 5);

    world.SetLayer(ball, -1, &said); // kept on layer 0
    RayHit hit;
    EXPECT_TRUE(world.Raycast({0, 10, 0}, {0, -1, 0}, 20, 1u, false, hit, &said));
    glm::vec3 before = PositionOf(world, ball);
    // Neither a NaN step nor a NaN pose may change the ball, hence the exact comparison.
    world.StepBodies(nan, &said);
    world.SetPose(ball, {nan, 0, 0}, glm::quat(1, 0, 0, 0), &said);
    EXPECT_EQ(PositionOf(world, ball), before);
    // A zero-thickness or mirrored box still collides as a box.
    box.size = {-2, 0, 2};
    EXPECT_TRUE(world.AddCollider(box, {0, -3, 0}, glm::quat(1, 0, 0, 0), 0, false, 0, &said));
    // A point 0.9 off the centre on both axes is hit only if the size of -2 still counts as a half
    // extent of 1.
    EXPECT_TRUE(world.Raycast({0.9f, -1, 0.9f}, {0, -1, 0}, 5, ~0u, false, hit, &said));
    EXPECT_NEAR(hit.point.y, -3, 0.01f);
}

} // namespace
} // namespace kestrin::bullet::testing
