/*
 * Checks which pairs OverlappingTriggerPairs reports as bodies and characters enter, leave or
 * change role. None of these tests steps the world: positions change through MoveCharacter or
 * SetPose, and the next query must already reflect them. Each query's result is compared as a
 * whole, so a stale or extra pair fails the test too.
 */
#include "physics_test_world.h"

namespace kestrin::bullet::testing {
namespace {

using Pairs = std::vector<std::pair<std::uintptr_t, std::uintptr_t>>;

constexpr std::uintptr_t kZone = 10, kWalker = 20;

TEST_F(PhysicsFixture, CharacterWalkingThroughATriggerBoxIsPairedOnlyWhileInside) {
    Floor();
    Box({0, 1, 5}, {2, 2, 2}, kZone, 0, true); // spans z 4..6
    BodyId walker = Character({0, 0, 0}, kWalker);
    world.MoveCharacter(walker, {0, -0.1f, 0}, &said);

    int entered = 0, left = 0;
    bool inside = false;
    Pairs pairs;
    // The walker covers about 10 m along z, starting well before the box and ending well past it.
    for (int frame = 1; frame <= 100; ++frame) {
        glm::vec3 pos = world.MoveCharacter(walker, {0, -0.05f, 0.1f}, &said);
        world.OverlappingTriggerPairs(pairs);
        bool paired = pairs == Pairs{{kZone, kWalker}};
        ASSERT_TRUE(pairs.empty() || paired) << "unexpected pairs at frame " << frame;
        // The capsule (radius 0.5) spans z - 0.5 .. z + 0.5; leave the exact boundary frames alone.
        float gap = std::max(4.0f - (pos.z + 0.5f), (pos.z - 0.5f) - 6.0f);
        // A positive gap is the distance still clear of the box, a negative one the depth inside.
        // At z = 3.4 the front reaches 3.9, so the gap is 0.1; at z = 5 it is -1.5.
        if (gap > 0.02f) {
            EXPECT_FALSE(paired) << "z " << pos.z;
        } else if (gap < -0.02f) {
            EXPECT_TRUE(paired) << "z " << pos.z;
        }
        // Counts changes rather than frames, so a pair that flickers would push either count above
        // one.
        entered += paired && !inside;
        left += !paired && inside;
        inside = paired;
    }
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
}

TEST_F(PhysicsFixture, PairsNeedAMovingSideAndComeSortedTriggerFirst) {
    BodyId zone = Box({0, 0, 0}, {4, 4, 4}, 1, 0, true);
    Box({1.2f, -0.2f, 0}, {1, 1, 1}, 2); // static, overlapping: no pair
    BodyId mover = Box({-1, 0.2f, 0}, {1.2f, 1.2f, 1.2f}, 3);
    world.MakeBody(mover, 1, false, true, &said); // kinematic
    BodyId movingZone = Box({0, 1, 0}, {1, 1, 1}, 4, 0, true);
    world.MakeBody(movingZone, 1, false, true, &said); // a kinematic trigger inside the static one
    BodyId late = Box({0, -1, 0}, {1, 1, 1}, 5);
    world.MakeBody(late, 1, false, false, &said); // dynamic, no gravity
    Pairs pairs;
    world.OverlappingTriggerPairs(pairs);
    // Body 3 reaches x = -0.4 and zone 4 begins at x = -0.5, so they overlap as well. The two
    // triggers, 1 and 4, are listed once, not in both orders.
    EXPECT_EQ(pairs, (Pairs{{1, 3}, {1, 4}, {1, 5}, {4, 3}}));

    world.SetEnabled(mover, false, &said);
    world.OverlappingTriggerPairs(pairs);
    EXPECT_EQ(pairs, (Pairs{{1, 4}, {1, 5}}));

    world.SetTrigger(zone, false, &said);
    world.Remove(late, &said);
    world.OverlappingTriggerPairs(pairs);
    // Body 1 is now solid and zone 4 is the only trigger left, so the same two bodies come back in
    // the opposite order.
    EXPECT_EQ(pairs, (Pairs{{4, 1}}));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(PhysicsFixture, TeleportedBodyLeavesTheTriggerAtOnce) {
    Box({0, 0, 0}, {2, 2, 2}, 1, 0, true);
    BodyId mover = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 2);
    world.MakeBody(mover, 1, false, true, &said);
    Pairs pairs;
    world.OverlappingTriggerPairs(pairs);
    // The mover lies wholly inside the zone without touching its faces, and that counts as an
    // overlap.
    EXPECT_EQ(pairs.size(), 1u);
    world.SetPose(mover, {10, 0, 0}, glm::quat(1, 0, 0, 0), &said);
    world.OverlappingTriggerPairs(pairs);
    EXPECT_TRUE(pairs.empty());
    world.SetPose(mover, {1.1f, 0, 0}, glm::quat(1, 0, 0, 0), &said); // 0.15 into it
    world.OverlappingTriggerPairs(pairs);
    EXPECT_EQ(pairs.size(), 1u);
    // 0.25 clear of it: the broadphase may still hold the old pair, the exact test must not report it.
    world.SetPose(mover, {1.5f, 0, 0}, glm::quat(1, 0, 0, 0), &said);
    world.OverlappingTriggerPairs(pairs);
    EXPECT_TRUE(pairs.empty());
}

} // namespace
} // namespace kestrin::bullet::testing
