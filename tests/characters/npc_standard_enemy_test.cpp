// The standard enemy: the sight ray, the attack distance, the trigger attack and the piling waits.
#include "characters_fixture.h"

#include <cmath>

namespace kestrin::testing {
namespace {

using States = NpcStandardEnemy::States;

// A standard enemy at the origin; its eye one unit up. withAgent false leaves m_Resources.Agent empty.
std::vector<std::string> Standard(float timeSearching = 5, bool withAgent = true,
                                  const std::string& targetTag = "Player") {
    std::string agentRef = withAgent ? R"("Agent": {"object": "std", "component": "NavAgent"},)" : "";
    return {
        R"({"id": "std", "name": "Standard", "tag": "Monster", "layer": 2, "position": [0, 0, 0], "components": [
        {"type": "NavAgent", "speed": 0, "radius": 0.4, "acceleration": 40},
        {"type": "Animator", "controller": "controllers/standard_enemy.json"},
        {"type": "AudioSource", "clip": "characters/standard/hit.wav", "playOnAwake": false},
        {"type": "SphereCollider", "isTrigger": true, "radius": 1.5, "center": [0, 1, 0]},
        {"type": "PhysicsBody", "isKinematic": true, "useGravity": false},
        {"type": "NpcStandardEnemy", "m_Resources": {"Anim": {"object": "std", "component": "Animator"}, )" +
            agentRef + R"( "Eye": {"object": "std_eye"}, "AudioPatrol": {"object": "std_patrol"},
            "AudioAttack": {"object": "std_alert"}, "AudioHit": {"object": "std", "component": "AudioSource"}},
         "m_MachineTarget": {"TagsToTarget": ")" +
            targetTag + R"(", "TimeSearching": )" + FormatFloat(timeSearching) + R"(},
         "m_MachinePatrol": {"TagToPatrol": "NPC", "PatrolWalkID": "PatrolWalk"}}]})",
        R"({"id": "std_eye", "name": "Eye", "parent": "std", "position": [0, 1, 0], "components": []})",
        R"({"id": "std_patrol", "name": "Patrol sound", "parent": "std", "active": false, "components": [
        {"type": "AudioSource", "clip": "characters/standard/patrol.wav", "loop": true}]})",
        R"({"id": "std_alert", "name": "Alert sound", "parent": "std", "active": false, "components": [
        {"type": "AudioSource", "clip": "characters/standard/alert.wav", "loop": true}]})"};
}

std::vector<std::string> Level(const Vector3& player, std::vector<std::string> extraObjects,
                               std::vector<std::string> enemy = Standard()) {
    std::vector<std::string> objs{Floor()};
    Append(objs, enemy);
    Append(objs, Player(player));
    Append(objs, extraObjects);
    return objs;
}

struct SightCase {
    const char* name;
    Vector3 player;
    std::string blocker; // an object between eye and player, or ""
    bool seen;
};

class StandardEnemySight : public ::testing::TestWithParam<SightCase> {};

TEST_P(StandardEnemySight, SeesThePlayerOnlyAlongAClearRayOfFifteen) {
    RegisterAll();
    World w;
    std::vector<std::string> extra;
    if (!GetParam().blocker.empty()) extra.push_back(GetParam().blocker);
    ASSERT_TRUE(w.LoadText(LevelText(Level(GetParam().player, extra))));
    w.Step();
    auto* e = Comp<NpcStandardEnemy>(w, "std");
    EXPECT_EQ(static_cast<bool>(e->m_MachineTarget.ComunTarget), GetParam().seen);
    EXPECT_EQ(w.Find("std_alert")->activeSelf(), GetParam().seen);
    EXPECT_FLOAT_EQ(Comp<NavAgent>(w, "std")->speed, GetParam().seen ? 2.0f : 0.0f);
    // The eye is aimed at the player whether or not it sees it.
    Vector3 toPlayer =
        Normalized(w.Find("player")->transform().position() - w.Find("std_eye")->transform().position());
    EXPECT_GT(glm::dot(w.Find("std_eye")->transform().forward(), toPlayer), 0.9999f);
}

// The player capsule has a radius of 0.4: its surface lies 0.4 short of its centre on the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandardEnemySight,
    ::testing::Values(SightCase{"SurfaceAt14_9", {15.3f, 1, 0}, "", true},
                      SightCase{"SurfaceAt15_1", {15.5f, 1, 0}, "", false},
                      SightCase{"Behind", {0, 1, -8}, "", true},
                      SightCase{"WallBetween",
                                {8, 1, 0},
                                R"({"id": "wall", "name": "Wall", "static": true, "position": [4, 1, 0],
            "components": [{"type": "BoxCollider", "size": [0.5, 3, 3]}]})",
                                false},
                      SightCase{"TriggerBetween",
                                {8, 1, 0},
                                R"({"id": "zone", "name": "Zone", "position": [4, 1, 0],
            "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.5, 3, 3]}]})",
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NpcStandardEnemy, AttacksAtHitDistancesUpToTheLimitInclusive) {
    RegisterAll();
    World w;
    ASSERT_TRUE(w.LoadText(LevelText(Level(Vector3(1.3f, 1, 0), {}))));
    w.Step();
    auto* e = Comp<NpcStandardEnemy>(w, "std");
    auto* anim = Comp<Animator>(w, "std");
    Comp<NavAgent>(w, "std")->SetEnabled(false); // holds the distance still
    w.Step(5);                                   // past the trigger entry, which attacks by itself
    Transform& eye = w.Find("std_eye")->transform();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(eye.position(), eye.forward(), hit, 15));
    const float d = hit.distance;
    ASSERT_NEAR(d, 0.9f, 0.05f);
    struct Case {
        float limit;
        bool attacks;
    } cases[] = {{d, true}, {std::nextafter(d, 0.0f), false}, {d - 0.01f, false}, {d + 0.01f, true}};
    for (auto c : cases) {
        e->m_Resources.DistanceToAttack = c.limit;
        anim->ResetTrigger("Attacking");
        w.sounds().ClearEvents();
        w.Step();
        EXPECT_EQ(anim->GetTrigger("Attacking"), c.attacks) << "limit " << c.limit << " hit " << d;
        EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::Play, "hit"), c.attacks ? 1u : 0u);
    }
    EXPECT_FLOAT_EQ(NpcStandardEnemy().m_Resources.DistanceToAttack, 0.5f);
}

TEST(NpcStandardEnemy, TriggerEntryAttacksOncePerEntry) {
    RegisterAll();
    World w;
    ASSERT_TRUE(w.LoadText(LevelText(Level(Vector3(-10, 1, -10), {}))));
    w.Step();
    Comp<NavAgent>(w, "std")->SetEnabled(false);
    auto* body = Comp<CharacterBody>(w, "player");
    w.sounds().ClearEvents();
    for (int entry = 1; entry <= 2; ++entry) {
        body->Teleport(Vector3(1.2f, 1, 0)); // inside the trigger, the ray's hit well beyond 0.5
        w.Step(20);
        EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::Play, "hit"), static_cast<std::size_t>(entry));
        body->Teleport(Vector3(-10, 1, -10));
        w.Step(5);
    }
}

TEST(NpcStandardEnemy, StandsAtStartThenPatrols) {
    RegisterAll();
    World w;
    auto objs = Level(Vector3(28, 1, 28),
                      {Marker("wp0", "NPC", Vector3(-10, 0, 5)), Marker("wp1", "NPC", Vector3(8, 0, -6))});
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    auto* e = Comp<NpcStandardEnemy>(w, "std");
    auto* agent = Comp<NavAgent>(w, "std");
    w.StepSeconds(4.9f);
    EXPECT_EQ(e->Estados, States::Idle);
    EXPECT_FLOAT_EQ(agent->speed, 0.0f);
    EXPECT_FALSE(w.Find("std_patrol")->activeSelf());
    w.StepSeconds(0.2f);
    EXPECT_EQ(e->Estados, States::Patrol);
    EXPECT_FLOAT_EQ(agent->speed, 1.8f);
    EXPECT_TRUE(w.Find("std_patrol")->activeSelf());
    Vector3 d = agent->destination();
    bool atWaypoint = Distance(d, Vector3(-10, d.y, 5)) < 0.3f || Distance(d, Vector3(8, d.y, -6)) < 0.3f;
    EXPECT_TRUE(atWaypoint) << d.x << "," << d.z;
    EXPECT_EQ(e->m_MachinePatrol.TargetPatrol.size(), 2u);
}

// A waypoint counts as reached only strictly under 0.5: resting at a stopping distance of 0.5 it is not, so
// the patrol step leaves the agent where it stands; a hair less and a new waypoint is chosen.
struct ArrivalCase {
    const char* name;
    float stoppingDistance;
    bool choosesAgain;
};
class StandardEnemyArrival : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(StandardEnemyArrival, PatrolStepNeedsStrictlyLessThanHalfAUnit) {
    const ArrivalCase& c = GetParam();
    RegisterAll();
    World w;
    ASSERT_TRUE(w.LoadText(LevelText(Level(Vector3(28, 1, 28), {Marker("wp", "NPC", Vector3(0, 0, 5))}))));
    auto* e = Comp<NpcStandardEnemy>(w, "std");
    auto* agent = Comp<NavAgent>(w, "std");
    agent->stoppingDistance = c.stoppingDistance;
    w.StepSeconds(5.1f); // the first wait ends: patrol, and the walk to the only waypoint
    ASSERT_EQ(e->Estados, States::Patrol);
    w.StepSeconds(6);
    ASSERT_EQ(glm::length(agent->velocity()), 0.0f);
    ASSERT_FALSE(agent->pathPending());
    EXPECT_FLOAT_EQ(agent->remainingDistance(), c.stoppingDistance);
    e->OnPatrol();
    EXPECT_EQ(agent->pathPending(), c.choosesAgain);
}

INSTANTIATE_TEST_SUITE_P(StoppingDistances, StandardEnemyArrival,
                         ::testing::Values(ArrivalCase{"AtTheThreshold", 0.5f, false},
                                           ArrivalCase{"JustInside", 0.49f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every frame in which the ray meets something starts one more wait (two when the enemy idles at its goal);
// none is merged, and each ends with its own patrol step.
TEST(NpcStandardEnemy, WaitsPileUpOnePerSightedFrame) {
    RegisterAll();
    const std::string wall = R"({"id": "wall", "name": "Wall", "static": true, "position": [4, 1, 0],
        "components": [{"type": "BoxCollider", "size": [0.5, 3, 3]}]})";
    for (bool withAgent : {false, true}) {
        SCOPED_TRACE(withAgent ? "agent at its goal" : "no agent");
        World w;
        ASSERT_TRUE(w.LoadText(LevelText(Level(Vector3(8, 1, 0), {wall}, Standard(0.5f, withAgent)))));
        w.Step();
        std::size_t perFrame = withAgent ? 2 : 1;
        EXPECT_EQ(w.engine().sequenceCount(), 1 + perFrame); // the start's wait, then this frame's
        w.Step(19);
        EXPECT_EQ(w.engine().sequenceCount(), 1 + 20 * perFrame);
        // Out of sight and nothing on the line: no more waits start, and each one left ends with a patrol
        // step.
        Comp<CharacterBody>(w, "player")->Teleport(Vector3(-28, 1, 28));
        GameObject* patrol = w.Find("std_patrol");
        int patrolSteps = 0;
        for (int f = 0; f < 60; ++f) {
            patrol->SetActive(false);
            w.Step();
            patrolSteps += patrol->activeSelf();
        }
        EXPECT_EQ(w.engine().sequenceCount(), 0u);
        EXPECT_GE(patrolSteps, 19) << "about one frame with a patrol step for each sighted frame";
        EXPECT_LE(patrolSteps, 22);
    }
}

// Once the first waits of a pursuit end, the patrol speed is written after the pursuit speed in the same
// frame.
TEST(NpcStandardEnemy, PatrolSpeedOverwritesPursuitSpeed) {
    RegisterAll();
    World w;
    ASSERT_TRUE(w.LoadText(LevelText(Level(Vector3(12, 1, 0), {}, Standard(1.0f)))));
    auto* agent = Comp<NavAgent>(w, "std");
    auto* e = Comp<NpcStandardEnemy>(w, "std");
    w.Step();
    ASSERT_TRUE(e->m_MachineTarget.ComunTarget);
    int pursuit = 0, frames = 0;
    while (w.engine().time() < 0.95) {
        w.Step();
        ++frames;
        pursuit += agent->speed == 2.0f;
    }
    EXPECT_EQ(pursuit, frames) << "pursuit speed every frame before the first waits end";
    w.StepSeconds(0.1f);
    int patrol = 0;
    frames = 0;
    for (int f = 0; f < 60; ++f) {
        w.Step();
        ++frames;
        patrol += agent->speed == 1.8f;
        ASSERT_TRUE(agent->speed == 2.0f || agent->speed == 1.8f);
    }
    EXPECT_GE(patrol, frames - 3) << "a wait ends in nearly every frame, after the sight step";
    EXPECT_EQ(e->Estados, States::Patrol);
    EXPECT_TRUE(w.Find("std_alert")->activeSelf());
}

TEST(NpcStandardEnemy, PursuesWhatTheTagSearchFindsButAimsAtThePlayer) {
    RegisterAll();
    World w;
    // The target tag is "Character": the eye still aims at the player, whose body does not count.
    auto objs = Level(Vector3(6, 1, 0),
                      {Marker("first", "Character", Vector3(-20, 0, -20)),
                       R"({"id": "decoy", "name": "Decoy", "tag": "Character", "position": [3, 1, 0],
                           "components": [{"type": "SphereCollider", "radius": 0.3}]})"},
                      Standard(5, true, "Character"));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step();
    auto* e = Comp<NpcStandardEnemy>(w, "std");
    ASSERT_TRUE(e->m_MachineTarget.ComunTarget);
    // The ray met the decoy; the pursuit goes to the first object the tag search returns.
    EXPECT_EQ(&e->m_MachineTarget.ComunTarget->gameObject(), w.Find("first"));
    EXPECT_TRUE(w.Find("std_alert")->activeSelf());
}

} // namespace
} // namespace kestrin::testing
