// The physics and navigation facilities as components see them: real Bullet and Detour underneath.
#include "platform/animation.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "probe.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// Writes each trigger callback down as its kind plus the other object's name, so that a test can
// compare a whole sequence with one expected list. Enters and exits are logged every time they
// come, while a run of equal stays is folded into one entry, which keeps the expected list
// independent of how many frames a contact lasted.
class TriggerLog : public Component {
    KESTRIN_COMPONENT(TriggerLog)
  public:
    std::vector<std::string> seen;
    void OnTriggerEnter(Collider& o) override { seen.push_back("enter " + o.gameObject().name); }
    void OnTriggerStay(Collider& o) override {
        // The empty test must come first, as back() on an empty vector is undefined. Only
        // neighbours are folded: with two objects inside at once, "stay A", "stay B", "stay A"
        // would all be kept.
        if (seen.empty() || seen.back() != "stay " + o.gameObject().name)
            seen.push_back("stay " + o.gameObject().name);
    }
    void OnTriggerExit(Collider& o) override { seen.push_back("exit " + o.gameObject().name); }
};
KESTRIN_DESCRIBE(TriggerLog, "", ({}), ({}))

// Writes its name into a shared list at every IK step it is given.
class IKLog : public Component {
    KESTRIN_COMPONENT(IKLog)
  public:
    std::string label;
    std::vector<std::string>* log = nullptr;
    void OnAnimatorIK(int) override {
        if (log) log->push_back(label);
    }
};
KESTRIN_DESCRIBE(IKLog, "", ({}), ({}))

constexpr const char* kLevel = R"({"objects": [
  {"id": "floor", "static": true, "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
  {"id": "box", "name": "Box", "position": [0, 1, 5], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1]},
     {"type": "TriggerLog"}]},
  {"id": "wall", "static": true, "position": [0, 1, 10], "components": [{"type": "BoxCollider", "size": [6, 2, 1]}]},
  {"id": "ghost", "layer": 2, "position": [10, 1, 0], "components": [{"type": "BoxCollider", "size": [1, 2, 1]}]},
  {"id": "body", "name": "Body", "position": [0, 1, 0], "components": [{"type": "CharacterBody", "radius": 0.4, "height": 1.8},
     {"type": "TriggerLog"}]}]})";

} // namespace

TEST(Facilities, TriggerEnterStayLeaveReachBothObjectsInOrder) {
    // kLevel names TriggerLog as a string, so its description is requested before the text is
    // loaded; the other tests that load this level keep the same order.
    TriggerLog::StaticDesc();
    World w;
    ASSERT_TRUE(w.LoadText(kLevel));
    auto* body = w.Find("body")->GetComponent<CharacterBody>();
    // 120 moves of 0.1 ask for 12 units, more than the way to the wall's front face at z = 9.5.
    // The body therefore passes right through the trigger, which fills z = 4.5 to 5.5, and still
    // has frames left to push against the wall.
    for (int i = 0; i < 120; ++i) {
        body->Move(Vector3(0, -0.1f, 0.1f)); // pressed to the floor, walking toward +z through the box
        w.Step();
    }
    auto& boxSeen = w.Find("box")->GetComponent<TriggerLog>()->seen;
    auto& bodySeen = w.Find("body")->GetComponent<TriggerLog>()->seen;
    // The whole list is compared, so a contact that broke and came back halfway would fail here
    // with a second enter.
    EXPECT_EQ(boxSeen, (std::vector<std::string>{"enter Body", "stay Body", "exit Body"}));
    EXPECT_EQ(bodySeen, (std::vector<std::string>{"enter Box", "stay Box", "exit Box"}));
    EXPECT_TRUE(body->isGrounded());
    // The wall stopped the walk short of z = 10 - 0.5 - radius.
    EXPECT_LT(body->transform().position().z, 9.2f);
    // With radius 0.4 the body can get to about z = 9.1. This lower bound shows that it really
    // reached the wall and was not held up earlier, for example at the trigger.
    EXPECT_GT(body->transform().position().z, 8.5f);
}

TEST(Facilities, ADisabledTriggerLeavesItsContactsSilently) {
    TriggerLog::StaticDesc();
    World w;
    ASSERT_TRUE(w.LoadText(kLevel));
    auto* body = w.Find("body")->GetComponent<CharacterBody>();
    // Puts the body at the trigger's centre at once, so that the contact begins without a walk.
    body->Teleport(Vector3(0, 1, 5));
    w.Step(2);
    auto* log = w.Find("body")->GetComponent<TriggerLog>();
    ASSERT_EQ(log->seen.front(), "enter Box");
    // Disabling the collider ends the contact without an exit callback: the last entry is still
    // the stay from before, three frames later.
    w.Find("box")->GetComponent<BoxCollider>()->SetEnabled(false);
    w.Step(3);
    EXPECT_EQ(log->seen.back(), "stay Box");
    // Switched back on: a fresh enter.
    w.Find("box")->GetComponent<BoxCollider>()->SetEnabled(true);
    w.Step(2);
    EXPECT_EQ(log->seen.back(), "stay Box");
    // The last entry alone could be left over from before the switch, so the second enter is what
    // proves that the contact began anew. The zero exits below cover both the switching off and
    // the switching on.
    EXPECT_EQ(std::count(log->seen.begin(), log->seen.end(), "enter Box"), 2);
    EXPECT_EQ(std::count(log->seen.begin(), log->seen.end(), "exit Box"), 0);
}

TEST(Facilities, RaysByLengthMaskAndTriggerSetting) {
    TriggerLog::StaticDesc();
    World w;
    ASSERT_TRUE(w.LoadText(kLevel));
    w.Step();
    RaycastHit hit;
    // Asserted rather than expected, because hit.collider is dereferenced on the next line and
    // would mean nothing after a miss.
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 2), Vector3(0, 0, 1), hit, 20));
    EXPECT_EQ(hit.collider->gameObject().id(), "box"); // triggers are hit by default
    // The ray starts at z = 2 and the trigger's near face is at 5 - 0.5 = 4.5, hence 2.5.
    EXPECT_NEAR(hit.distance, 2.5f, 0.05f);
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 2), Vector3(0, 0, 1), hit, 20,
                                 PhysicsSystem::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject().id(), "wall");
    // The wall's near face looks back along the ray, so its normal points toward -z.
    EXPECT_NEAR(hit.normal.z, -1, 1e-3);
    // A length of 2 ends at z = 4, half a unit before the trigger's face.
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 1, 2), Vector3(0, 0, 1), hit, 2.0f)); // too short
    // Layer 2 is left out of the default mask.
    EXPECT_FALSE(Physics::Raycast(Vector3(5, 1, 0), Vector3(1, 0, 0), hit, 20));
    // The ghost's near face is at x = 9.5, only 4.5 from the start, so the miss above came from
    // the mask and not from the length. With all bits set the same ray finds it.
    ASSERT_TRUE(Physics::Raycast(Vector3(5, 1, 0), Vector3(1, 0, 0), hit, 20, ~0u));
    EXPECT_EQ(hit.collider->gameObject().id(), "ghost");
    // Changes what the default trigger setting means for this engine: the very call that hit the
    // box at the top now goes through it to the wall.
    w.engine().physics().queriesHitTriggers = false;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 1, 2), Vector3(0, 0, 1), hit, 20));
    EXPECT_EQ(hit.collider->gameObject().id(), "wall");
}

// The wall covers x = -5 to 5 on the straight line between start and goal, so the agent can only
// arrive by going round one of its ends.
TEST(Facilities, AnAgentWalksTheBakedMeshAroundAWall) {
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "floor", "static": true, "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [30, 1, 30]}]},
      {"id": "wall", "static": true, "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [10, 2, 1]}]},
      {"id": "agent", "position": [0, 0, -5], "components": [{"type": "NavAgent", "stoppingDistance": 0.5}]}]})"));
    auto* a = w.Find("agent")->GetComponent<NavAgent>();
    ASSERT_TRUE(a->isOnNavMesh());
    a->SetDestination(Vector3(0, 0, 5));
    // Setting a destination only files the request; the path is there after the next step. Until
    // then the remaining distance is infinite, so a check against the stopping distance can't take
    // the agent for arrived.
    EXPECT_TRUE(a->pathPending());
    EXPECT_TRUE(std::isinf(a->remainingDistance()));
    w.Step();
    EXPECT_FALSE(a->pathPending());
    EXPECT_GT(a->remainingDistance(), 10.5f); // the way round is longer than the straight 10
    float maxAbsX = 0;
    // The limit of 900 frames, 15 s at 60 a second, ends the loop even if the agent gets stuck;
    // the distance check after it tells arrival from running out of time.
    for (int i = 0; i < 60 * 15 && a->remainingDistance() >= a->stoppingDistance; ++i) {
        w.Step();
        maxAbsX = std::max(maxAbsX, std::fabs(a->transform().position().x));
    }
    EXPECT_LT(a->remainingDistance(), 0.5f + 1e-3f);
    // Shows that the way led round an end of the wall and not through it. The absolute value lets
    // the agent choose either side.
    EXPECT_GT(maxAbsX, 4.5f);
    // The goal is at z = 5 and the agent stops 0.5 before it.
    EXPECT_NEAR(a->transform().position().z, 4.5f, 0.6f);
    // The agent faces where it went: toward +z at the end.
    EXPECT_GT(a->transform().forward().z, 0.5f);

    a->SetDestination(Vector3(8, 0, 8));
    // One step lets the request for (8, 0, 8) be taken up before the agent is disabled.
    w.Step();
    a->SetEnabled(false);
    Vector3 stood = a->transform().position();
    a->SetDestination(Vector3(-8, 0, -8)); // ignored while disabled
    w.Step(30);
    EXPECT_EQ(a->transform().position(), stood);
    a->SetEnabled(true);
    // The destination from before the disabling is still in place: the ignored call has not
    // overwritten it with -8.
    EXPECT_NEAR(a->destination().x, 8, 0.3f);
}

TEST(Facilities, ASourceOnlyPlaysWhileEnabledAndLeavesTheMixWhenDestroyed) {
    World w;
    GameObject* g = w.Create("radio");
    auto* s = w.Add<AudioSource>(g);
    s->playOnAwake = false;
    std::string err;
    auto clip = AssetRegistry::Get().Load(AudioClip::kAssetKind, "ui/click.wav", &err);
    ASSERT_TRUE(clip) << err;
    // The cast is unchecked and relies on the load above having asked for AudioClip's own kind.
    // The result shares ownership with clip.
    s->clip = Asset<AudioClip>(std::static_pointer_cast<AudioClip>(clip), "ui/click.wav");
    s->SetEnabled(false);
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    s->SetEnabled(true);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    // Neither g nor s is used after this; the check looks at the mix's own list of sources
    // instead.
    Destroy(g);
    w.Step(2); // the mix must not touch the destroyed source
    EXPECT_TRUE(w.engine().audio().sources().empty());
}

namespace {
// Freezes its object's body before the first frame, as a level's start-up step would.
class Freezer : public Component {
    KESTRIN_COMPONENT(Freezer)
  public:
    void Start() override {
        // An object without a body is left alone.
        if (auto* b = GetComponent<PhysicsBody>()) b->SetKinematic(true);
    }
};
KESTRIN_DESCRIBE(Freezer, "", ({}), ({}))
} // namespace

// Notifications follow the objects' creation, not where the allocator happened to put them.
TEST(Facilities, TriggerNotificationsComeInCreationOrderWhateverTheAllocationOrder) {
    TriggerLog::StaticDesc();
    for (bool reverse : {false, true}) {
        World w;
        auto zone = std::make_shared<GameObject>("zone", "Zone");
        zone->AddComponent<BoxCollider>()->isTrigger = true;
        // The zone reaches from x = -5 to 5 and the walkers stand at -3, -1, 1 and 3, so all four
        // are inside it from the first step and their enters fall together.
        zone->GetComponent<BoxCollider>()->size = Vector3(10);
        zone->AddComponent<TriggerLog>();
        std::vector<std::shared_ptr<GameObject>> walkers(4);
        for (int k = 0; k < 4; ++k) {
            // Only the order of allocation changes between the passes: in reverse, k = 0 makes W3
            // first. Id, name and position follow i, so both passes describe the same scene.
            int i = reverse ? 3 - k : k; // allocated in this order
            walkers[i] = std::make_shared<GameObject>("w" + std::to_string(i), "W" + std::to_string(i));
            walkers[i]->transform().SetLocalPosition(Vector3(-3.0f + 2.0f * static_cast<float>(i), 0, 0));
            walkers[i]->AddComponent<BoxCollider>();
            walkers[i]->AddComponent<PhysicsBody>()->isKinematic = true;
        }
        std::vector<std::shared_ptr<GameObject>> created{zone};
        created.insert(created.end(), walkers.begin(), walkers.end());
        w.engine().AddObjects(created); // creation order: zone, W0 .. W3
        w.Step();
        auto& seen = zone->GetComponent<TriggerLog>()->seen;
        // Has to stop the test when it fails, since begin() + 4 below would run past the end of a
        // shorter list. Only the first four entries are compared, as stays may follow them.
        ASSERT_GE(seen.size(), 4u) << (reverse ? "reverse" : "forward");
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
                  (std::vector<std::string>{"enter W0", "enter W1", "enter W2", "enter W3"}))
            << (reverse ? "allocated last to first" : "allocated first to last");
    }
}

// A body frozen by a component of the same load never moves, even in a long first frame.
TEST(Facilities, ABodyFrozenBeforeItsFirstFrameNeverMoves) {
    Freezer::StaticDesc();
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "crate", "position": [0, 5, 0], "components": [{"type": "BoxCollider"},
        {"type": "PhysicsBody", "useGravity": true, "isKinematic": false}, {"type": "Freezer"}]}]})"));
    for (int i = 0; i < 8; ++i) {
        // Eight frames of 0.25 s make 2 s, ample time for an unfrozen crate to fall well away from
        // y = 5. Checking after every frame names the one in which it slipped.
        w.Step(1, 0.25f);
        EXPECT_EQ(w.Find("crate")->transform().position(), Vector3(0, 5, 0)) << "frame " << i + 1;
    }
}

// An agent the navigation backend refuses is reported, and its object stays where it stands.
TEST(Facilities, AFailedAgentAddIsReportedAndLeavesItsObjectAlone) {
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "floor", "static": true, "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [30, 1, 30]}]}]})"));
    // Created inactive, so that the bad speed is set before activation hands the agent to
    // navigation. The spot itself lies well within the 30 by 30 floor and is not the reason for
    // the refusal.
    GameObject* g = w.Create("Walker", Vector3(3, 0, 4), nullptr, false);
    auto* agent = g->AddComponent<NavAgent>();
    agent->speed = std::numeric_limits<float>::quiet_NaN();
    g->SetActive(true);
    EXPECT_FALSE(agent->isOnNavMesh());
    bool reported = false;
    // Once found, the message stays found: warnings after it can't set the flag back to false.
    for (auto& m : w.engine().warnings())
        reported =
            reported || m.find("\"Walker\" could not be placed on the navigation mesh") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_FALSE(agent->SetDestination(Vector3(-5, 0, -5)));
    w.Step(30);
    EXPECT_EQ(g->transform().position(), Vector3(3, 0, 4));
}

// The trace names the volume as "object" and what moved into it as "other", whatever the heap: between two
// triggers, the one that stays put is the volume; between two moving ones, the larger.
TEST(TriggerTrace, NamesTheVolumeAndWhatEntersIt) {
    kestrin::testing::World w;
    // What moves comes first in the file, so that an order by creation or by address would get it wrong.
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "small", "name": "Small walker", "position": [0.5, 1, 0],
       "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.3},
                      {"type": "PhysicsBody", "isKinematic": true, "useGravity": false}]},
      {"id": "reach", "name": "Big reach", "position": [0, 1, 0],
       "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 1.5},
                      {"type": "PhysicsBody", "isKinematic": true, "useGravity": false}]},
      {"id": "room", "name": "Room", "position": [0, 1, 0],
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4]}]}]})"));
    w.Step(3);
    std::vector<std::pair<std::string, std::string>> enters;
    for (auto& e : w.events())
        if (e.kind == "trigger_enter") enters.emplace_back(e.Get("other"), e.Get("object"));
    // Sorted because the test is about who is named in which role, not about the order of the
    // events.
    std::sort(enters.begin(), enters.end());
    // Each pair reads as what entered, then the volume. The room has no body and so is the volume
    // for both spheres; between the spheres, radius 1.5 beats 0.3. Comparing the whole list also
    // shows that no pair was traced twice in the three steps.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Big reach", "Room"}, {"Small walker", "Big reach"}, {"Small walker", "Room"}};
    EXPECT_EQ(enters, expected);
}

// A backend's word on a call reaches the log where the call returned, each message a warning of its own with
// the facility's name, in the order said, including those of a frame's step.
TEST(Facilities, WhatTheBackendsSayOfACallIsLoggedOneWarningAMessage) {
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "floor", "static": true, "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [30, 1, 30]}]},
      {"id": "walker", "position": [0, 0, 0], "components": [{"type": "NavAgent", "speed": -1, "acceleration": -2}]},
      {"id": "body", "position": [5, 1, 0], "components": [{"type": "CharacterBody", "stepOffset": -1}]}]})"));
    w.Step();
    std::vector<std::string> said;
    for (auto& m : w.engine().warnings())
        if (m.rfind("navigation: ", 0) == 0 || m.rfind("physics: ", 0) == 0) said.push_back(m);
    const std::vector<std::string> expected = {
        "physics: AddCharacter: step offset -1.000000 is not usable; using 0",
        "navigation: AddAgent: speed -1.000000 is negative; using 0",
        "navigation: AddAgent: acceleration -2.000000 is negative; using 0",
        "navigation: SetParams(1): speed -1.000000 is negative; using 0",
        "navigation: SetParams(1): acceleration -2.000000 is negative; using 0",
    };
    EXPECT_EQ(said, expected);
}

// A facility tells the engine that built it, also while another engine is the current one (a second world in
// the same process): what it reports never lands in a stranger's trace.
TEST(Facilities, EachFacilityReportsToTheEngineThatBuiltIt) {
    World a;
    {
        World b; // the current engine while it lives
        a.ClearEvents();
        b.ClearEvents();
        a.engine().prefs().SetInt("Kestrin_HUD", 1);
        EXPECT_FALSE(a.engine().app().OpenURL("ftp://example.org/")); // refused, with a warning
        a.engine().app().Quit();
        std::vector<std::string> kinds;
        for (const TraceEvent& e : a.events())
            kinds.push_back(e.kind);
        EXPECT_EQ(kinds, (std::vector<std::string>{"pref_write", "warning", "quit"}));
        EXPECT_TRUE(b.events().empty());
    }
    a.Step(); // its own engine current again for the rest of its run
}

// The IK pass leaves out the components without an IK step once it has seen them; those with one are still
// called, in their order, as they are enabled, added and destroyed.
TEST(Facilities, IKStepsFollowTheObjectsComponentsAsTheyChange) {
    TriggerLog::StaticDesc();
    IKLog::StaticDesc();
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [{"id": "body", "components": [
        {"type": "TriggerLog"}, {"type": "Animator"}, {"type": "IKLog"}, {"type": "TriggerLog"}]}]})"));
    GameObject* body = w.Find("body");
    std::vector<std::string> log;
    auto* a = body->GetComponent<IKLog>();
    a->label = "a";
    a->log = &log;
    a->SetEnabled(false);
    w.Step(2);
    EXPECT_TRUE(log.empty());
    a->SetEnabled(true);
    w.Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a"}));

    auto* b = body->AddComponent<IKLog>();
    b->label = "b";
    b->log = &log;
    log.clear();
    w.Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "b"}));

    Destroy(a);
    log.clear();
    w.Step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b"})); // gone at the end of the frame
}
