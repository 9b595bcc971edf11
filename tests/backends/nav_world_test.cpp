/*
 * Bakes small levels into a NavWorld and checks how agents plan, walk, stop and report mistakes on
 * them. The fixture owns one world and one message string; a test bakes first, then adds agents,
 * gives them destinations and steps the world. Paths are planned inside Step, not in
 * SetDestination, so a new path stays pending until the next step, and tests step once before
 * reading it. Messages pile up in the string over a whole test, which is why they are checked by
 * position and count. The determinism test builds worlds of its own instead.
 */
#include "nav_test_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kestrin::detour::testing {
namespace {

// Thirty steps make a second, so the loops of 600 steps below allow 20 seconds of walking.
constexpr float kDt = 1.0f / 30.0f;

// The baked surface sits up to one cell height (0.1) above the floor, so places compare on the ground plane.
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

class NavFixture : public ::testing::Test {
  protected:
    // May be called again in the same test: it bakes into the same world, and agents already there
    // stay.
    void Bake(const TestLevel& level) {
        std::string error;
        ASSERT_TRUE(nav.Build(level.vertices, level.indices, NavBuildSettings{}, &error)) << error;
    }
    // Steps until the agent stands at the end of its path (or the time runs out); returns the steps taken.
    int RunToRest(AgentId id, float seconds = 20) {
        // Steps before it tests the velocity, because an agent with a fresh destination stands
        // still until a step has planned its path; testing first would end the run at once.
        int steps = 0;
        do {
            nav.Step(kDt, &said);
            ++steps;
        } while (steps * kDt < seconds && glm::length(nav.Velocity(id)) > 0);
        return steps;
    }
    // What the world said of the fixture's and the test's calls, a message each, in order.
    std::vector<std::string> Errors() const {
        // Rebuilt from the whole string on each call, so earlier messages keep their index as new
        // ones arrive.
        std::vector<std::string> out;
        ForEachError(said, [&](const std::string& m) { out.push_back(m); });
        return out;
    }
    NavWorld nav;
    std::string said; // every call the fixture and its tests make passes this
};

// The wall spans x from -4 to 4 across the straight line from z = -5 to z = 5, so the agent has to
// go round one end; which end is left open.
TEST_F(NavFixture, AgentWalksAroundAWallToItsDestination) {
    Bake(TestLevel().Floor(10).Box({-4, 0, -0.5f}, {4, 2, 0.5f}));
    AgentId id = nav.AddAgent({0, 0, -5}, AgentParams{}, &said);
    ASSERT_TRUE(nav.SetDestination(id, {0, 0, 5}, &said));
    EXPECT_TRUE(nav.PathPending(id));
    // While the path is pending its length is not known, and the distance reads as infinite, not
    // as zero, which would look like having arrived.
    EXPECT_TRUE(std::isinf(nav.RemainingDistance(id)));

    nav.Step(kDt, &said);
    EXPECT_FALSE(nav.PathPending(id));
    ASSERT_TRUE(nav.HasPath(id));
    EXPECT_FALSE(nav.PathPartial(id));
    // Around an end of the wall (eroded by the agent radius): well over the straight 10 m.
    float initial = nav.RemainingDistance(id);
    // Through the wall's bare corners the way is 6.02 + 1 + 6.02 = 13.04. The lower bound leaves
    // room for a cut corner, the upper one for the detour the agent's radius adds.
    EXPECT_GT(initial, 12.5f);
    EXPECT_LT(initial, 15.0f);
    // The next corner to steer for must lie beyond an end of the wall, at either side.
    EXPECT_GT(std::abs(nav.SteeringTarget(id).x), 4);

    float previous = initial;
    // The step taken above has already set the agent moving; otherwise this loop would end before
    // its first pass.
    for (int i = 0; i < 600 && glm::length(nav.Velocity(id)) > 0; ++i) {
        nav.Step(kDt, &said);
        // Clear of the wall by most of the radius; the baked outline may cut corners by a couple of cells.
        glm::vec3 p = nav.Position(id);
        // Distance from the wall's box on the ground, axis by axis, with zero where the agent is
        // within the box's span. At x = 4.3, z = 0.9 it is (0.3, 0.4), so 0.5 from the corner.
        glm::vec2 outside(std::max(std::abs(p.x) - 4, 0.0f), std::max(std::abs(p.z) - 0.5f, 0.0f));
        ASSERT_GT(glm::length(outside), 0.35f) << "too close to the wall at " << p.x << ", " << p.z;
        float remaining = nav.RemainingDistance(id);
        // The distance left may not grow along the way, apart from rounding.
        EXPECT_LE(remaining, previous + 1e-3f);
        previous = remaining;
    }
    EXPECT_NEAR(Flat(nav.Position(id), {0, 0, 5}), 0, 0.01f);
    EXPECT_NEAR(nav.RemainingDistance(id), 0, 1e-3f);
    EXPECT_EQ(nav.Velocity(id), glm::vec3(0));
    EXPECT_TRUE(Errors().empty());
}

struct ArrivalCase {
    const char* name;
    bool autoBraking;
    float stoppingDistance;
};

class ArrivalTest : public NavFixture, public ::testing::WithParamInterface<ArrivalCase> {};

// At 6 units/s² the agent needs 0.5 s and about 0.75 units to reach its speed of 3, so the 16
// units leave a long stretch at full speed between start and arrival.
TEST_P(ArrivalTest, BrakingAndStoppingDistanceShapeTheArrival) {
    const ArrivalCase& c = GetParam();
    Bake(TestLevel().Floor(10));
    AgentParams params;
    params.speed = 3;
    params.acceleration = 6;
    params.autoBraking = c.autoBraking;
    params.stoppingDistance = c.stoppingDistance;
    AgentId id = nav.AddAgent({-8, 0, 0}, params, &said);
    ASSERT_TRUE(nav.SetDestination(id, {8, 0, 0}, &said));

    std::vector<float> speeds;
    for (int i = 0; i < 600; ++i) {
        nav.Step(kDt, &said);
        float v = glm::length(nav.Velocity(id));
        // A zero on the very first step is recorded and does not end the loop; a later one ends it
        // unrecorded, so the last entry is the speed of the final move.
        if (v == 0 && !speeds.empty()) break;
        speeds.push_back(v);
    }
    // The checks below read the entry before the last and compare neighbours, so a run this short
    // would prove nothing.
    ASSERT_GE(speeds.size(), 3u);
    // At rest it reports its stopping distance exactly or less, never the rounding of the last move above
    // it: braking ends on the stopping point, full speed up to one step inside it.
    float remaining = nav.RemainingDistance(id);
    // Without braking one step covers 3 / 30 = 0.1, so with a stopping distance of 2 the agent may
    // rest with 1.9 to 2 left. With braking it has to end on 2 exactly.
    float inside = c.autoBraking ? 0.0f : params.speed * kDt;
    EXPECT_LE(remaining, c.stoppingDistance);
    EXPECT_GE(remaining, c.stoppingDistance - inside - 1e-3f);
    // The path is a straight line along x, so the distance left also gives the place.
    EXPECT_NEAR(nav.Position(id).x, 8 - remaining, 0.01f);
    if (c.autoBraking) {
        EXPECT_EQ(remaining, c.stoppingDistance);
    }
    EXPECT_TRUE(nav.HasPath(id));
    for (std::size_t i = 1; i < speeds.size(); ++i) {
        EXPECT_LE(speeds[i], params.speed + 1e-3f);
        // One step may add at most 6 / 30 = 0.2 to the speed.
        EXPECT_LE(speeds[i] - speeds[i - 1], params.acceleration * kDt + 1e-3f) << "step " << i;
    }
    if (c.autoBraking) {
        // Slows by at most acceleration * dt a step, and is down to a crawl on the last one.
        for (std::size_t i = 1; i < speeds.size(); ++i)
            EXPECT_GE(speeds[i] - speeds[i - 1], -params.acceleration * kDt - 1e-3f) << "step " << i;
        // That is 0.4, against a top speed of 3: the agent must not brake from high speed to
        // nothing in one step.
        EXPECT_LE(speeds.back(), 2 * params.acceleration * kDt + 1e-3f);
    } else {
        // Full speed up to the step before the last (which may be a partial one onto the stopping point).
        EXPECT_NEAR(speeds[speeds.size() - 2], params.speed, 1e-3f);
    }
    // It stays put afterwards.
    glm::vec3 rest = nav.Position(id);
    nav.Step(kDt, &said);
    EXPECT_EQ(nav.Position(id), rest);
}

// Crosses both braking modes with stopping distances of 0, 2 and 0.5. The name of each case
// becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Modes, ArrivalTest,
                         ::testing::Values(ArrivalCase{"BrakesToTheEnd", true, 0},
                                           ArrivalCase{"BrakesToTheStoppingDistance", true, 2},
                                           ArrivalCase{"FullSpeedToTheEnd", false, 0},
                                           ArrivalCase{"FullSpeedToTheStoppingDistance", false, 2},
                                           ArrivalCase{"BrakesToHalfAUnit", true, 0.5f},
                                           ArrivalCase{"FullSpeedToHalfAUnit", false, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavFixture, DisabledAndStoppedAgentsStandButKeepTheirPlans) {
    Bake(TestLevel().Floor(10));
    AgentId id = nav.AddAgent({-8, 0, 0}, AgentParams{}, &said);
    ASSERT_TRUE(nav.SetDestination(id, {8, 0, 2}, &said));
    for (int i = 0; i < 30; ++i)
        nav.Step(kDt, &said);
    glm::vec3 halted = nav.Position(id);
    // Makes sure the agent was well under way, since standing still later would prove nothing for
    // one that never started.
    ASSERT_GT(halted.x, -7);

    nav.SetEnabled(id, false, &said);
    for (int i = 0; i < 30; ++i)
        nav.Step(kDt, &said);
    EXPECT_EQ(nav.Position(id), halted);
    EXPECT_EQ(nav.Velocity(id), glm::vec3(0));
    EXPECT_NEAR(Flat(nav.Destination(id), {8, 0, 2}), 0, 0.01f);
    EXPECT_TRUE(nav.HasPath(id));

    // Enabled again before it is stopped, so that standing still in the next step can only be the
    // work of Stop.
    nav.SetEnabled(id, true, &said);
    nav.Stop(id, &said);
    nav.Step(kDt, &said);
    EXPECT_EQ(nav.Position(id), halted);
    EXPECT_TRUE(nav.HasPath(id));
    EXPECT_GT(nav.RemainingDistance(id), 10);

    // No new destination is given, so arriving shows that the plan outlived both the disabling and
    // the stop.
    nav.Resume(id, &said);
    RunToRest(id);
    EXPECT_NEAR(Flat(nav.Position(id), {8, 0, 2}), 0, 0.01f);
}

TEST_F(NavFixture, ADisabledAgentsNewPathWaitsUntilItIsEnabled) {
    Bake(TestLevel().Floor(10));
    AgentId id = nav.AddAgent({0, 0, 0}, AgentParams{}, &said);
    nav.SetEnabled(id, false, &said);
    ASSERT_TRUE(nav.SetDestination(id, {5, 0, 0}, &said));
    nav.Step(kDt, &said);
    EXPECT_TRUE(nav.PathPending(id));
    nav.SetEnabled(id, true, &said);
    // One step after enabling both plans the path and makes the first move along it.
    nav.Step(kDt, &said);
    EXPECT_FALSE(nav.PathPending(id));
    EXPECT_GT(nav.Position(id).x, 0);
}

TEST_F(NavFixture, DestinationsAndPlacesAwayFromTheMeshAreRefused) {
    Bake(TestLevel().Floor(10));
    // Placed 0.3 above the floor, near enough to be taken and set down on the baked surface.
    AgentId id = nav.AddAgent({0, 0.3f, 0}, AgentParams{}, &said);
    EXPECT_TRUE(nav.IsOnMesh(id));
    EXPECT_NEAR(nav.Position(id).y, 0, 0.15f);
    // The floor ends at 10, so 50 is far off the mesh. The refusal leaves no path pending: the
    // distance reads 0, not infinite, and the destination is the agent's own place.
    EXPECT_FALSE(nav.SetDestination(id, {50, 0, 0}, &said));
    EXPECT_FALSE(nav.PathPending(id));
    EXPECT_EQ(nav.RemainingDistance(id), 0);
    EXPECT_EQ(nav.Destination(id), nav.Position(id));

    // A warp to a place off the mesh is reported and leaves the agent on the mesh.
    nav.Warp(id, {50, 0, 0}, &said);
    EXPECT_FALSE(Errors().empty());
    EXPECT_TRUE(nav.IsOnMesh(id));

    // An agent added off the mesh still gets an id, but takes no destination until a warp puts it
    // on the mesh.
    AgentId far = nav.AddAgent({50, 0, 0}, AgentParams{}, &said);
    EXPECT_FALSE(nav.IsOnMesh(far));
    EXPECT_FALSE(nav.SetDestination(far, {0, 0, 0}, &said));
    nav.Warp(far, {1, 0, 1}, &said);
    EXPECT_TRUE(nav.IsOnMesh(far));
    EXPECT_TRUE(nav.SetDestination(far, {3, 0, 1}, &said));
}

TEST_F(NavFixture, AgentsAreReachedByIdAfterOthersAreRemovedAndBadCallsNameTheirAgent) {
    Bake(TestLevel().Floor(10));
    AgentId a = nav.AddAgent({-4, 0, 0}, AgentParams{}, &said);
    AgentId b = nav.AddAgent({0, 0, 0}, AgentParams{}, &said);
    AgentId c = nav.AddAgent({4, 0, 0}, AgentParams{}, &said);
    // Takes out the middle one of three, so the ids on either side must still find their own
    // agents; the places at -4 and 4 would show a mix-up.
    nav.RemoveAgent(b, &said);
    EXPECT_EQ(nav.AgentCount(), 2u);
    EXPECT_TRUE(Errors().empty());
    EXPECT_NEAR(nav.Position(a).x, -4, 0.05f);
    EXPECT_NEAR(nav.Position(c).x, 4, 0.05f);
    ASSERT_TRUE(nav.SetDestination(c, {4, 0, 4}, &said));
    for (int i = 0; i < 90; ++i)
        nav.Step(1.0f / 30, &said); // the step walks the agents left, and only those
    EXPECT_NEAR(nav.Position(c).z, 4, 0.05f);
    EXPECT_NEAR(nav.Position(a).x, -4, 0.05f);

    // Removing the same id twice must be reported and not hit another agent.
    nav.RemoveAgent(b, &said);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "RemoveAgent(" + std::to_string(b.value) + "): no such agent");
    AgentParams bad;
    bad.speed = -1;
    nav.SetParams(a, bad, &said);
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[1],
              "SetParams(" + std::to_string(a.value) + "): speed -1.000000 is negative; using 0");
    // The speed is still -1 here, yet one message is expected, about the radius alone.
    bad.radius = std::nanf("");
    nav.SetParams(a, bad, &said);
    ASSERT_EQ(Errors().size(), 3u);
    EXPECT_EQ(Errors()[2], "SetParams(" + std::to_string(a.value) + "): radius is not finite");
    // A refused agent gives an id that tests false, and its message has no number because there is
    // no agent to name.
    EXPECT_FALSE(nav.AddAgent({0, 0, 0}, bad, &said));
    EXPECT_EQ(Errors().back(), "AddAgent: radius is not finite");
    // The removed agent's id is not handed out again.
    AgentId d = nav.AddAgent({0, 0, 2}, AgentParams{}, &said);
    EXPECT_NE(d, b);
    EXPECT_NEAR(nav.Position(d).z, 2, 0.05f);
    RunToRest(c);
    EXPECT_NEAR(nav.Position(c).z, 4, 0.05f);
}

TEST_F(NavFixture, WarpPlansAgainFromTheNewPlace) {
    Bake(TestLevel().Floor(10));
    AgentId id = nav.AddAgent({-8, 0, 0}, AgentParams{}, &said);
    ASSERT_TRUE(nav.SetDestination(id, {8, 0, 0}, &said));
    nav.Step(kDt, &said);
    nav.Warp(id, {6, 0, 0}, &said);
    EXPECT_TRUE(nav.PathPending(id));
    nav.Step(kDt, &said);
    // From x = 6 only 2 units remain, while the path planned before the warp was about 16 long.
    EXPECT_LT(nav.RemainingDistance(id), 2.01f);
    RunToRest(id);
    EXPECT_NEAR(nav.Position(id).x, 8, 0.05f);
}

TEST_F(NavFixture, AFailedBakeSaysWhyAndKeepsTheOldMesh) {
    struct Case {
        const char* name;
        TestLevel level;
        NavBuildSettings settings;
        const char* expected;
    };
    TestLevel wall;
    // All four corners lie at x = 0, so the only surface is upright and offers no ground to walk
    // on.
    wall.Quad({0, 0, 0}, {0, 3, 0}, {0, 3, 5}, {0, 0, 5}, {1, 1, 1}); // vertical only
    TestLevel badIndex = TestLevel().Floor(5);
    // Floor makes four vertices, so valid indices run from 0 to 3; the message has to give both
    // the position, 4, and the value, 99.
    badIndex.indices[4] = 99;
    NavBuildSettings badCell;
    badCell.cellSize = 0;
    TestLevel huge = TestLevel().Floor(5000);
    const Case cases[] = {
        {"empty", TestLevel(), {}, "0 indices"},
        {"nothing walkable", wall, {}, "nothing walkable"},
        {"index out of range", badIndex, {}, "index 4 is 99"},
        {"bad cell size", TestLevel().Floor(5), badCell, "cellSize"},
        {"too big for one tile", huge, {}, "raise cellSize"},
    };
    // A good mesh and an agent come first, so that each failing bake has something it could spoil.
    Bake(TestLevel().Floor(10));
    AgentId id = nav.AddAgent({0, 0, 0}, AgentParams{}, &said);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(nav.Build(c.level.vertices, c.level.indices, c.settings, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_TRUE(nav.HasMesh());
    }
    // Planning across the floor after all the failures shows the old mesh still works, not merely
    // that one is present.
    EXPECT_TRUE(nav.SetDestination(id, {5, 0, 5}, &said));
    nav.Step(kDt, &said);
    EXPECT_TRUE(nav.HasPath(id));
}

TEST_F(NavFixture, RebakingReplacesAgentsAndReplansTheirPaths) {
    Bake(TestLevel().Floor(10));
    AgentId id = nav.AddAgent({0, 0, -5}, AgentParams{}, &said);
    ASSERT_TRUE(nav.SetDestination(id, {0, 0, 5}, &said));
    nav.Step(kDt, &said);
    EXPECT_NEAR(nav.RemainingDistance(id), 10, 0.05f);
    Bake(TestLevel().Floor(10).Box({-4, 0, -0.5f}, {4, 2, 0.5f}));
    // The new bake alone puts the path back to pending; the agent keeps its id and destination,
    // and the next step plans round the wall.
    EXPECT_TRUE(nav.PathPending(id));
    nav.Step(kDt, &said);
    EXPECT_GT(nav.RemainingDistance(id), 12.5f);
}

// Two equal agents start on one point with one goal, so nothing but the world's own separation can
// part them.
TEST_F(NavFixture, AgentsOnTheSameSpotMoveApart) {
    Bake(TestLevel().Floor(10));
    AgentId a = nav.AddAgent({-5, 0, 0}, AgentParams{}, &said);
    AgentId b = nav.AddAgent({-5, 0, 0}, AgentParams{}, &said);
    ASSERT_TRUE(nav.SetDestination(a, {5, 0, 0}, &said));
    ASSERT_TRUE(nav.SetDestination(b, {5, 0, 0}, &said));
    float closest = 100;
    for (int i = 0; i < 60; ++i) {
        nav.Step(kDt, &said);
        // The first second is left out to give them time to part. The start value of 100 exceeds
        // any distance on this floor, whose diagonal is about 28.
        if (i > 30) closest = std::min(closest, glm::length(nav.Position(a) - nav.Position(b)));
    }
    EXPECT_GT(closest, 0.5f);
}

// Runs the same scene in two separate worlds. Twelve agents start in a row and swap sides, the
// first going from x = -6 to 6 and the last from 5 to -5, so they cross and crowd at the wall.
TEST(NavDeterminism, TheSameCallsGiveTheSameRun) {
    auto run = [] {
        NavWorld nav;
        TestLevel level = TestLevel().Floor(10).Box({-4, 0, -0.5f}, {4, 2, 0.5f});
        nav.Build(level.vertices, level.indices, NavBuildSettings{}, nullptr);
        std::vector<AgentId> ids;
        for (int i = 0; i < 12; ++i) {
            ids.push_back(nav.AddAgent({-6 + float(i), 0, -5}, AgentParams{}, nullptr));
            nav.SetDestination(ids.back(), {6 - float(i), 0, 5}, nullptr);
        }
        for (int i = 0; i < 200; ++i)
            nav.Step(kDt, nullptr);
        std::vector<float> out;
        for (AgentId id : ids) {
            glm::vec3 p = nav.Position(id);
            out.insert(out.end(), {p.x, p.y, p.z});
        }
        return out;
    };
    // Compared without tolerance: the coordinates must be equal as floats, not just close.
    EXPECT_EQ(run(), run());
}

} // namespace
} // namespace kestrin::detour::testing
