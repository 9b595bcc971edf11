// The pursuing enemy: target choice, the chase, attacks on the player and on civilians, its voice.
#include "characters_fixture.h"

#include <cmath>
#include <limits>

namespace kestrin::testing {
namespace {

using Mode = EnemyAi::BehaviourNPC;

// One row of the choice table. target is an index into offsets, and the three expectations are
// read after a single step with the objects in place. A row that leaves chased at -1 makes no
// claim about the log, so only rows that set it check which object was announced.
struct ChoiceCase {
    const char* name;
    std::vector<Vector3> offsets; // hunted objects relative to the enemy, in search order
    int target;
    Mode mode;
    EnemyAi::FaceTarget align;
    int chased = -1; // the object the chase is logged for: the first inside the chase radius in search order
};

class EnemyTargetChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Each row runs in two fresh worlds. The enemy is loaded and stepped with nothing to hunt, then
// the objects are created around it and one more step must give the whole outcome: target, mode
// and facing. Strict radii mean that an object at exactly 5 leaves the mode at Stay, while one at
// 4.99 starts the chase.
TEST_P(EnemyTargetChoice, NearestBySquaredDistanceWithStrictRadii) {
    RegisterAll();
    // Alone, and followed in the list by many objects high above everything (farther than any of the case's):
    // a short list and a long one are searched differently, and must choose alike.
    for (int padding : {0, 60}) {
        SCOPED_TRACE(padding);
        World w;
        std::vector<std::string> objs{Floor()};
        Append(objs, Enemy("enemy", Vector3(0, 0, 0)));
        ASSERT_TRUE(w.LoadText(LevelText(objs)));
        // This step must come before the hunted objects exist: it fixes Stay as the starting mode
        // and gives the agent a frame to take its place before its position is read.
        w.Step();
        auto* ai = Comp<EnemyAi>(w, "enemy");
        ASSERT_TRUE(ai);
        ASSERT_EQ(ai->npcMode, Mode::Stay);
        // Offsets are taken from where the agent actually stands, so the radii are met exactly.
        const Vector3 at = w.Find("enemy")->transform().position();
        // Kept in creation order, so that the row's target index picks out the expected object.
        std::vector<GameObject*> hunted;
        for (std::size_t i = 0; i < GetParam().offsets.size(); ++i) {
            GameObject* g = w.Create("hunted" + std::to_string(i), at + GetParam().offsets[i]);
            g->SetTag("Character");
            hunted.push_back(g);
        }
        // The padding forms a grid with x and z from -4 to 3 at height 40, so each object is at
        // least 40 away, beyond the largest offset in the table, 28. It is created after the
        // hunted objects, which leaves their place in the search order unchanged.
        for (int i = 0; i < padding; ++i)
            w.Create("far" + std::to_string(i),
                     at + Vector3(static_cast<float>(i % 8 - 4), 40, static_cast<float>(i / 8 - 4)))
                ->SetTag("Character");
        w.Step();
        EXPECT_EQ(ai->finalTarget.get(), hunted[GetParam().target]);
        EXPECT_EQ(ai->npcMode, GetParam().mode);
        EXPECT_EQ(ai->align, GetParam().align);
        // The list holds the tagged objects at whatever distance, padding included; the radii only
        // decide what the enemy does about them.
        ASSERT_EQ(ai->contras.size(), hunted.size() + static_cast<std::size_t>(padding));
        // The last matching message wins, and the string stays empty if no chase was announced.
        std::string logged;
        for (const TraceEvent& e : w.events())
            if (e.kind == "log" && e.Get("message").find(" chases ") != std::string::npos)
                logged = e.Get("message");
        // The announced object may differ from the chosen one. In FirstInsideIsNotTheNearest the
        // distances are 4, 9 and 1: the target is index 2, but the log names hunted0, the first
        // one under 5.
        if (GetParam().chased >= 0) {
            EXPECT_EQ(logged, "enemy chases hunted" + std::to_string(GetParam().chased));
        }
        // Only a chase sends the agent to the target, so Stay rows skip this. Height is left out
        // of the comparison.
        if (GetParam().mode == Mode::Persecution) {
            Vector3 d = Comp<NavAgent>(w, "enemy")->destination();
            Vector3 t = hunted[GetParam().target]->transform().position();
            EXPECT_NEAR(d.x, t.x, 0.05f);
            EXPECT_NEAR(d.z, t.z, 0.05f);
        }
    }
}

using FT = EnemyAi::FaceTarget;
// The rows pin the chase radius at 5 and the facing radius at 2.5, each with a value on the limit
// and one just inside. In HeightCounts the first object is sqrt(17), about 4.12, away and loses to
// the one at 2; ignoring height it would be at 1 and win. In AllFarAway two objects tie at
// sqrt(401), about 20.02, and the earlier one, index 1, is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnemyTargetChoice,
    ::testing::Values(
        ChoiceCase{"TieKeepsFirst", {{3, 0, 0}, {-3, 0, 0}}, 0, Mode::Persecution, FT::HoldOn},
        ChoiceCase{"TieKeepsFirstOtherAxis", {{0, 0, -4}, {4, 0, 0}}, 0, Mode::Persecution, FT::HoldOn},
        ChoiceCase{"AtChaseRadiusNoChase", {{5, 0, 0}}, 0, Mode::Stay, FT::HoldOn},
        ChoiceCase{"InsideChaseRadius", {{4.99f, 0, 0}}, 0, Mode::Persecution, FT::HoldOn},
        ChoiceCase{"AtFacingRadiusHolds", {{0, 0, 2.5f}}, 0, Mode::Persecution, FT::HoldOn},
        ChoiceCase{"InsideFacingRadius", {{0, 0, 2.49f}}, 0, Mode::Persecution, FT::FaceTarget},
        ChoiceCase{"NearerLaterWins", {{8, 0, 0}, {0, 0, 2}}, 1, Mode::Persecution, FT::FaceTarget},
        ChoiceCase{"FartherLaterIgnored", {{0, 0, 2}, {8, 0, 0}}, 0, Mode::Persecution, FT::FaceTarget},
        ChoiceCase{"NearestOutsideFarOnesIgnored", {{9, 0, 0}, {6, 0, 0}}, 1, Mode::Stay, FT::HoldOn},
        // Crowds: the nearest stands anywhere in the list; the chase is announced for the first one inside.
        ChoiceCase{"NearestInTheMiddle",
                   {{7, 0, 7}, {6, 0, -6}, {0, 0, 3}, {1, 0, -3.5f}, {-3, 0, 0.5f}},
                   2,
                   Mode::Persecution,
                   FT::HoldOn,
                   2},
        ChoiceCase{"FirstInsideIsNotTheNearest",
                   {{4, 0, 0}, {9, 0, 0}, {0, 0, 1}},
                   2,
                   Mode::Persecution,
                   FT::FaceTarget,
                   0},
        ChoiceCase{"HeightCounts", {{0, 4, 1}, {2, 0, 0}}, 1, Mode::Persecution, FT::FaceTarget, 0},
        ChoiceCase{"TieOfFourAfterAFarOne",
                   {{6, 0, 0}, {0, 0, 2}, {2, 0, 0}, {-2, 0, 0}, {0, 0, -2}},
                   1,
                   Mode::Persecution,
                   FT::FaceTarget,
                   1},
        ChoiceCase{"SamePlaceKeepsFirst", {{3, 0, 1}, {3, 0, 1}}, 0, Mode::Persecution, FT::HoldOn, 0},
        ChoiceCase{
            "AllFarAway", {{28, 0, 0}, {-20, 0, 1}, {0, 0, 25}, {-20, 0, -1}}, 1, Mode::Stay, FT::HoldOn}),
    [](const auto& info) { return std::string(info.param.name); });

// Moves the hunted objects on a lattice in its Update, between the enemies' own updates, so that a search
// must see them where they stand at that moment, not where an earlier search left them.
class HuntedShuffler : public Component {
    KESTRIN_COMPONENT(HuntedShuffler)
  public:
    // Each object draws once per frame and moves on about one draw in three, so some keep their
    // place while others change theirs between two searches.
    void Update() override {
        for (GameObject* g : Engine::Get().FindGameObjectsWithTag("Character")) {
            // A linear congruential generator in unsigned arithmetic, where overflow wraps by
            // definition. With the fixed starting seed the crowd moves the same way in each run.
            // The draws below use shifted bits because the lowest bits of such a generator repeat
            // after short periods.
            seed_ = seed_ * 1103515245u + 12345u;
            if ((seed_ >> 16) % 3 != 0) continue;
            // An object with a parent moves the parent instead, so its world position changes
            // without its own transform being written. Several children of one carrier can move it
            // more than once in a frame.
            Transform& t = g->transform().parent() ? *g->transform().parent() : g->transform();
            // Gives a whole step from -2 to 2. The remainder is cast to int before 2 is
            // subtracted, since 0 - 2 in unsigned arithmetic would wrap to a huge number.
            auto step = [&](int shift) {
                return static_cast<float>(static_cast<int>((seed_ >> shift) % 5) - 2);
            };
            Vector3 p = t.localPosition() + Vector3(step(18), 0, step(22));
            // Whole steps and whole limits keep the crowd on the lattice, which is what produces
            // exact ties. The clamp also holds y at 0.
            t.SetLocalPosition(glm::clamp(p, Vector3(-24, 0, -24), Vector3(24, 0, 24)));
        }
    }

  private:
    std::uint32_t seed_ = 7;
};
KESTRIN_DESCRIBE(HuntedShuffler, "", ({}), ({}))

// Measures, right after its enemy's update, what the walk through the whole list gives.
class ScanCheck : public Component {
    KESTRIN_COMPONENT(ScanCheck)
  public:
    int checks = 0, mismatches = 0;
    // Has to run after the EnemyAi on the same object, in the same frame and before the crowd
    // moves again; otherwise it would measure other positions than the search saw.
    void Update() override {
        auto* ai = GetComponent<EnemyAi>();
        const Vector3 me = transform().position();
        float best = std::numeric_limits<float>::infinity();
        GameObject* target = nullptr;
        // Walks the enemy's own list in order and skips references that no longer resolve. The
        // strict comparison keeps the first of several equally near objects, the same tie rule the
        // table above demands.
        for (auto& c : ai->contras)
            if (GameObject* g = c.get()) {
                float d2 = SqrMagnitude(g->transform().position() - me);
                if (d2 < best) best = d2, target = g;
            }
        // A frame without a target is not counted, so the expected number of checks also proves
        // that there was something to choose in each frame.
        if (!target) return;
        ++checks;
        auto align = std::sqrt(best) < ai->attackDistance ? EnemyAi::FaceTarget::FaceTarget
                                                          : EnemyAi::FaceTarget::HoldOn;
        // The mode is tested in one direction only: inside minDistance the enemy must be chasing,
        // but outside it may still be, because a chase outlasts the distance that started it.
        if (ai->finalTarget.get() != target || ai->align != align ||
            (std::sqrt(best) < ai->minDistance && ai->npcMode != Mode::Persecution))
            ++mismatches;
    }
};
KESTRIN_DESCRIBE(ScanCheck, "", ({}), ({}))

// Crowds on a lattice (many ties, several in one place, some carried by a parent) moving between the
// updates of three enemies: each choice is the one the walk through the whole list makes.
TEST(EnemyAi, InAMovingCrowdEachEnemyChoosesAsAWalkThroughTheWholeListWould) {
    RegisterAll();
    // The level text below names HuntedShuffler as a component type, so its description is
    // requested before the level is loaded.
    HuntedShuffler::StaticDesc();
    ScanCheck::StaticDesc();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Enemy("e0", Vector3(-6, 0, 0)));
    // The place in the list matters: after e0 and before e1, so that e0 searches before the crowd
    // moves and the other two after it.
    objs.push_back(R"({"id": "shuffle", "components": [{"type": "HuntedShuffler"}]})");
    Append(objs, Enemy("e1", Vector3(5, 0, 3)));
    Append(objs, Enemy("e2", Vector3(0, 0, -8)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    for (const char* id : {"e0", "e1", "e2"})
        w.Add<ScanCheck>(w.Find(id));
    GameObject* carrier = w.Create("carrier", Vector3(2, 0, 2));
    std::uint32_t seed = 99;
    // Positions are whole numbers from -20 to 20 on both axes. Every tenth object, 15 of the 150,
    // hangs on the carrier and so tests world positions that change through a parent.
    for (int i = 0; i < 150; ++i) {
        seed = seed * 1664525u + 1013904223u;
        Vector3 at(static_cast<float>(static_cast<int>((seed >> 8) % 41) - 20), 0,
                   static_cast<float>(static_cast<int>((seed >> 20) % 41) - 20));
        GameObject* g = w.Create("h" + std::to_string(i), at, i % 10 == 0 ? carrier : nullptr);
        g->SetTag("Character");
    }
    w.Step(90);
    for (const char* id : {"e0", "e1", "e2"}) {
        auto* check = w.Find(id)->GetComponent<ScanCheck>();
        // One check per step: fewer would mean that the checker did not run or found no target.
        EXPECT_EQ(check->checks, 90) << id;
        EXPECT_EQ(check->mismatches, 0) << id;
    }
}

// The chase never ends by distance: the enemy keeps running between waypoints until an attack ends.
TEST(EnemyAi, ChaseStaysUntilAnAttackEnds) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Enemy("enemy", Vector3(0, 0, 0)));
    Append(objs, Civilian("civ", Vector3(3, 0, 0)));
    // Remains in the hunt when the civilian dies. With an empty list the enemy would end in Stay
    // rather than Patrol, as KillingTheLastHuntedLeavesItStanding shows.
    objs.push_back(Marker("far", "Character", Vector3(25, 0, 25)));
    for (int i = 0; i < 3; ++i)
        objs.push_back(Marker("wp" + std::to_string(i), "NPC", Vector3(-12 + 8.0f * i, 0, -8)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step();
    auto* ai = Comp<EnemyAi>(w, "enemy");
    auto* agent = Comp<NavAgent>(w, "enemy");
    auto* anim = Comp<Animator>(w, "enemy");
    auto* steps = Comp<NpcFootStepSystem>(w, "enemy");
    ASSERT_EQ(ai->npcMode, Mode::Persecution);
    // The civilian is carried far away at once: out of the chase radius for good.
    Comp<NavAgent>(w, "civ")->Warp(Vector3(-25, 0, 25));
    // Switched off after the warp so that the civilian cannot walk back into range during the
    // eight seconds that follow.
    Comp<NavAgent>(w, "civ")->SetEnabled(false);
    Vector3 civAt = w.Find("civ")->transform().position();
    int waypointChoices = 0;
    Vector3 lastDest = agent->destination();
    for (int f = 0; f < 8 * 60; ++f) {
        w.Step();
        ASSERT_EQ(ai->npcMode, Mode::Persecution) << "frame " << f;
        ASSERT_FLOAT_EQ(agent->speed, 4.0f);
        ASSERT_TRUE(anim->GetBool("Persecution"));
        ASSERT_TRUE(steps->isRunning);
        Vector3 d = agent->destination();
        // A new choice shows either as a moved destination or as a pending path; the second
        // catches the same waypoint being drawn again, which leaves the destination where it was.
        // The first frame is exempt from the pending test.
        if (Distance(d, lastDest) > 0.1f || (f > 0 && agent->pathPending())) {
            // The waypoints lie at x = -12, -4 and 4 with z = -8. The match allows 0.3 for the
            // destination being placed slightly off the marker.
            for (int i = 0; i < 3; ++i)
                if (std::abs(d.x - (-12 + 8.0f * i)) < 0.3f && std::abs(d.z + 8) < 0.3f) ++waypointChoices;
            lastDest = d;
        }
    }
    EXPECT_GT(Distance(agent->destination(), civAt), 10.0f) << "the chase destination is no longer refreshed";
    EXPECT_GE(waypointChoices, 3) << "runs from waypoint to waypoint while still chasing";
    // An attack (here on the civilian brought back) ends the chase 1.5 s after the contact.
    Comp<NavAgent>(w, "civ")->SetEnabled(true);
    Comp<NavAgent>(w, "civ")->Warp(w.Find("enemy")->transform().position());
    w.sounds().ClearEvents();
    int frames = 0;
    while (w.sounds().CountEvents(AudioEvent::Kind::OneShot, "attack_1") == 0 && frames++ < 30)
        w.Step();
    ASSERT_LT(frames, 30) << "the civilian never touched the enemy";
    // 1.4 s and then 0.15 s more bracket the end at 1.5 s, with the chase still on at the first
    // check and over at the second.
    w.StepSeconds(1.4f);
    EXPECT_EQ(ai->npcMode, Mode::Persecution);
    w.StepSeconds(0.15f);
    EXPECT_EQ(ai->npcMode, Mode::Patrol);
    EXPECT_FLOAT_EQ(agent->speed, 2.0f);
    EXPECT_FALSE(anim->GetBool("Persecution"));
    EXPECT_FALSE(steps->isRunning);
}

// Game time of the first frame in which pred holds, stepping at most maxFrames.
template <typename P> double FirstTime(World& w, P pred, int maxFrames) {
    // The condition is tested before each step, so one that already holds returns the current time
    // without advancing the world. It is tested once more after the last step, and -1 means it
    // never held; callers assert a result of at least 0 or compare it with an expected time.
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return w.engine().time();
        w.Step();
    }
    return pred() ? w.engine().time() : -1;
}

TEST(EnemyAi, CatchingThePlayerFollowsTheTimeline) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Enemy("enemy", Vector3(0, 0, 0)));
    Append(objs, Player(Vector3(0, 1, -10)));
    // Keeps the hunt list filled, so that the enemy can go on to Patrol after the attack.
    objs.push_back(Marker("far", "Character", Vector3(20, 0, 20)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step(5);
    auto* ai = Comp<EnemyAi>(w, "enemy");
    auto* look = Comp<MouseLook>(w, "camera");
    auto* over = Comp<GameOverLook>(w, "camera");
    auto* anim = Comp<Animator>(w, "enemy");
    ASSERT_TRUE(look->enabled());
    ASSERT_EQ(ai->npcMode, Mode::Stay);
    Comp<CharacterBody>(w, "player")->Teleport(w.Find("enemy")->transform().position() + Vector3(0, 1, 0.6f));
    // Cleared after the teleport but before the next step, so the single attack sound counted
    // below belongs to this contact.
    w.sounds().ClearEvents();

    // Losing look control serves as the sign of the contact, and t0 is the zero point for the 1.0
    // s and 1.5 s marks below.
    double t0 = FirstTime(
        w, [&] { return !look->enabled(); }, 10);
    ASSERT_GE(t0, 0) << "the player never touched the enemy";
    // At the contact: look control gone, camera handed over, one attack parameter and the attack sound.
    EXPECT_EQ(over->state, GameOverLook::CameraState::GameOver);
    EXPECT_EQ(over->headTransform.get(), &w.Find("enemy_head")->transform());
    EXPECT_EQ(over->posTransform.get(), &w.Find("enemy_anchor")->transform());
    // The attack is drawn from a list, so the test counts how many parameters are on instead of
    // expecting a certain one.
    int attacks = 0;
    for (auto& n : ai->attackRandomList)
        attacks += anim->GetBool(n);
    EXPECT_EQ(attacks, 1);
    EXPECT_EQ(ai->current.get(), w.Find("player"));
    EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::OneShot, "attack_1"), 1u);
    Quaternion before = w.Find("camera")->transform().rotation();
    w.Step();
    EXPECT_GT(Angle(before, w.Find("camera")->transform().rotation()), 0.5f)
        << "the camera turns from the next frame";

    auto* pc = Comp<PlayerController>(w, "player");
    // The reverb zone appearing on the player marks the moment the consequences set in.
    double t1 = FirstTime(
        w, [&] { return w.Find("player")->GetComponent<AudioReverbZone>() != nullptr; }, 120);
    // Events can only be seen at frame ends, so the tolerance is one frame at 60 per second plus a
    // little for rounding.
    EXPECT_NEAR(t1 - t0, 1.0, 1.0 / 60 + 1e-4);
    EXPECT_FALSE(pc->enabled());
    EXPECT_FALSE(Comp<CharacterBody>(w, "player")->enabled());
    EXPECT_TRUE(w.Find("black")->activeSelf());
    // The player stands well inside the chase radius, yet the mode has not changed: this attack
    // came from contact, not from the search for hunted objects.
    EXPECT_EQ(ai->npcMode, Mode::Stay);

    double t2 = FirstTime(
        w, [&] { return ai->npcMode == Mode::Patrol; }, 60);
    EXPECT_NEAR(t2 - t0, 1.5, 1.0 / 60 + 1e-4);
    for (auto& n : ai->attackRandomList)
        EXPECT_FALSE(anim->GetBool(n)) << n;
}

TEST(EnemyAi, KilledCivilianIsRetaggedAndDroppedFromTheHunt) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Enemy("enemy", Vector3(0, 0, 0)));
    Append(objs, Civilian("civ", Vector3(0, 0, 20)));
    objs.push_back(Marker("far", "Character", Vector3(20, 0, -20)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step(3);
    auto* ai = Comp<EnemyAi>(w, "enemy");
    auto* civ = Comp<ThirCharacterAI>(w, "civ");
    ASSERT_EQ(ai->contras.size(), 2u);
    // Half a unit away, close enough for contact within the few frames allowed below.
    Comp<NavAgent>(w, "civ")->Warp(w.Find("enemy")->transform().position() + Vector3(0, 0, 0.5f));
    w.sounds().ClearEvents();
    double t0 = FirstTime(
        w, [&] { return w.sounds().CountEvents(AudioEvent::Kind::OneShot, "attack_1") > 0; }, 10);
    ASSERT_GE(t0, 0);
    EXPECT_EQ(ai->current.get(), w.Find("civ"));
    double t1 = FirstTime(
        w, [&] { return !civ->IsAlive; }, 120);
    EXPECT_NEAR(t1 - t0, 1.0, 1.0 / 60 + 1e-4);
    GameObject* g = w.Find("civ");
    // The tag is what the hunt searches by, so taking it away is what removes the body from the
    // list.
    EXPECT_EQ(g->tag(), "Untagged");
    EXPECT_FALSE(Comp<NavAgent>(w, "civ")->enabled());
    EXPECT_FALSE(Comp<Animator>(w, "civ")->enabled());
    EXPECT_FALSE(Comp<NpcFootStepSystem>(w, "civ")->enabled());
    EXPECT_TRUE(w.Find("civ_blood")->activeSelf());
    EXPECT_TRUE(w.Find("civ_death")->activeSelf());
    EXPECT_GE(w.sounds().CountEvents(AudioEvent::Kind::Play, "death"), 1u);
    // No camera was involved.
    EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::Play, "black_screen"), 0u);
    // The list is checked one step after the kill, once the enemy has had another update to search
    // again.
    w.Step();
    ASSERT_EQ(ai->contras.size(), 1u);
    EXPECT_EQ(ai->contras[0].get(), w.Find("far"));
    double t2 = FirstTime(
        w, [&] { return ai->npcMode == Mode::Patrol; }, 60);
    EXPECT_NEAR(t2 - t0, 1.5, 1.0 / 60 + 1e-4);
}

TEST(EnemyAi, KillingTheLastHuntedLeavesItStanding) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    // Starting in Patrol makes the final Stay a real change of mode and not merely the starting
    // value.
    Append(objs, Enemy("enemy", Vector3(0, 0, 0), R"(, "npcMode": "Patrol")"));
    Append(objs, Civilian("civ", Vector3(0, 0, 0.5f)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    // Long enough for both the kill at 1.0 s and the end of the attack at 1.5 s. With nobody left
    // to hunt, the enemy stands instead of patrolling.
    w.StepSeconds(3);
    auto* ai = Comp<EnemyAi>(w, "enemy");
    EXPECT_FALSE(Comp<ThirCharacterAI>(w, "civ")->IsAlive);
    EXPECT_TRUE(ai->contras.empty());
    EXPECT_EQ(ai->npcMode, Mode::Stay);
    EXPECT_FLOAT_EQ(Comp<NavAgent>(w, "enemy")->speed, 0.0f);
    EXPECT_TRUE(Comp<Animator>(w, "enemy")->GetBool("Persecution"))
        << "standing still with the chase parameter on";
}

// A "Player" body without game over, in a level without a main camera: the attack plays out and the enemy
// patrols afterwards.
TEST(EnemyAi, AttackOnABodyWithoutConsequence) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Enemy("enemy", Vector3(0, 0, 0)));
    objs.push_back(Marker("far", "Character", Vector3(20, 0, 20)));
    // Has the tag and a collider to be touched, but none of the player's components, so the attack
    // must cope with finding nothing to switch off.
    objs.push_back(
        R"({"id": "dummy", "name": "Dummy", "tag": "Player", "position": [0, 1, 0.5], "components": [
        {"type": "SphereCollider", "radius": 0.3}, {"type": "PhysicsBody", "isKinematic": true}]})");
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    // Just past the 1.5 s at which an attack ends.
    w.StepSeconds(1.6f);
    auto* ai = Comp<EnemyAi>(w, "enemy");
    EXPECT_EQ(ai->current.get(), w.Find("dummy"));
    EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::OneShot, "attack_1"), 1u);
    EXPECT_EQ(ai->npcMode, Mode::Patrol);
}

TEST(EnemyAi, StopsAtWaypointsOnlyWithAStoppingDistance) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    // The last argument is the stopping distance, the only setting besides position in which the
    // two enemies differ. At rest the remaining distance is 0: 0 < 0 fails for this one, while 0 <
    // 0.5 lets the roamer choose.
    Append(objs, Enemy("stuck", Vector3(-10, 0, 0), R"(, "npcMode": "Patrol")", 0.0f));
    Append(objs, Enemy("roamer", Vector3(10, 0, 0), R"(, "npcMode": "Patrol")", 0.5f));
    objs.push_back(Marker("far", "Character", Vector3(0, 0, 28)));
    objs.push_back(Marker("wp", "NPC", Vector3(0, 0, -10)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    EXPECT_TRUE(HasWarning(w, "stopping distance 0"));
    w.StepSeconds(1);
    // With nothing to reach the stopping distance of 0 is never undercut: no waypoint is ever chosen.
    EXPECT_LT(Distance(Comp<NavAgent>(w, "stuck")->destination(), Vector3(-10, 0, 0)), 0.3f);
    // Comparing z alone is enough: the roamer starts at z = 0 and the only waypoint lies at z =
    // -10.
    EXPECT_LT(std::abs(Comp<NavAgent>(w, "roamer")->destination().z + 10), 0.3f);
}

// Its agent runs without braking and halts strictly inside the stopping distance, so each waypoint reached
// (remaining under 0.5 for a stopping distance of 0.5) sends it to the next.
TEST(EnemyAi, LeavesEachWaypointReachedAtItsStoppingDistance) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Enemy("roamer", Vector3(0, 0, 0), R"(, "npcMode": "Patrol")", 0.5f));
    objs.push_back(Marker("far", "Character", Vector3(0, 0, 28)));
    objs.push_back(Marker("wp0", "NPC", Vector3(-4, 0, -6)));
    objs.push_back(Marker("wp1", "NPC", Vector3(4, 0, -6)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    // Two waypoints are needed so that leaving one gives a real leg to walk. The highest remaining
    // distance seen at rest must stay under 0.5, since resting at exactly 0.5 would not count as
    // arrival.
    Legs legs = WalkLegs(w, *Comp<NavAgent>(w, "roamer"), 30);
    EXPECT_GE(legs.walked, 4) << "stood for good at a waypoint";
    EXPECT_GE(legs.highestAtRest, 0.0f) << "never came to rest";
    EXPECT_LT(legs.highestAtRest, 0.5f);
}

TEST(EnemyAiVoice, FollowsTheEnemyState) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Enemy("enemy", Vector3(0, 0, 0)));
    // Both voices start inactive, so an active one later on can only have been switched on by the
    // voice component.
    objs.push_back(R"({"id": "idle", "name": "Idle voice", "parent": "enemy", "active": false, "components": [
        {"type": "AudioSource", "clip": "characters/enemy/voice_idle.wav", "loop": true}]})");
    objs.push_back(
        R"({"id": "chase", "name": "Chase voice", "parent": "enemy", "active": false, "components": [
        {"type": "AudioSource", "clip": "characters/enemy/voice_chase.wav", "loop": true}]})");
    objs.push_back(R"({"id": "voice", "name": "Voice", "components": []})");
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    auto* v = w.Find("enemy")->AddComponent<EnemyAiVoice>();
    // Order matters: index 0 is the voice for standing, index 1 the one for the chase. The list is
    // filled before the first step, while enemyScript is left for the component to find.
    v->soundsFx = {Ref<GameObject>(w.Find("idle")), Ref<GameObject>(w.Find("chase"))};
    w.Step(2);
    EXPECT_EQ(v->enemyScript.get(), Comp<EnemyAi>(w, "enemy"));
    EXPECT_TRUE(w.Find("idle")->activeSelf());
    EXPECT_FALSE(w.Find("chase")->activeSelf());
    // At 3 units the prey is inside the chase radius of 5, so the next steps must swap the voices.
    w.Create("prey", w.Find("enemy")->transform().position() + Vector3(3, 0, 0))->SetTag("Character");
    w.Step(2);
    EXPECT_FALSE(w.Find("idle")->activeSelf());
    EXPECT_TRUE(w.Find("chase")->activeSelf());
    // Two frames of chase give one start: the voice is not restarted while the state stays the
    // same.
    EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::Play, "voice_chase"), 1u);
}

TEST(EnemyAi, FacesTheNearTargetAboutTheVerticalOnly) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Enemy("enemy", Vector3(0, 0, 0)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step();
    // The agent must not turn the body itself, or the test could not tell its rotation from the
    // enemy's own facing.
    Comp<NavAgent>(w, "enemy")->updateRotation = false;
    Comp<NavAgent>(w, "enemy")->SetEnabled(false); // holds the enemy in place while it turns
    // The distance is sqrt(5), about 2.24, inside the facing radius of 2.5. Aiming straight at the
    // prey would give a forward y of about 0.45; turning about the vertical alone leaves it at 0
    // and brings x to 1.
    GameObject* prey = w.Create("prey", w.Find("enemy")->transform().position() + Vector3(2, 1, 0));
    prey->SetTag("Character");
    w.StepSeconds(2);
    Vector3 f = w.Find("enemy")->transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-3);
    EXPECT_NEAR(f.y, 0, 1e-4);
}

} // namespace
} // namespace kestrin::testing
