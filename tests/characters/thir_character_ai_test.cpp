// Civilians: fear of the nearest enemy, walking and running between path points, death.
#include "characters_fixture.h"

namespace kestrin::testing {
namespace {

using Mode = ThirCharacterAI::BehaviourNPC;

struct FearCase {
    const char* name;
    std::string start; // extra fields of the civilian
    float monster;     // distance of the one enemy, < 0 for none
    Mode mode;
    // Compared with the negation of canPatrol, which turns false with fright.
    bool frightened;
};

class CivilianFear : public ::testing::TestWithParam<FearCase> {};

// The civilian takes its first frame alone. The enemy is then placed straight ahead of where it
// stands at that moment, so the distance is the case's value even if the civilian has moved, and a
// single further frame must find the enemy and decide.
TEST_P(CivilianFear, DecidedByTheNearestEnemyAtTen) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Civilian("civ", Vector3(0, 0, 0), GetParam().start));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step();
    auto* civ = Comp<ThirCharacterAI>(w, "civ");
    if (GetParam().monster >= 0)
        w.Create("monster", w.Find("civ")->transform().position() + Vector3(0, 0, GetParam().monster))
            ->SetTag("Monster");
    w.Step();
    EXPECT_EQ(civ->npcMode, GetParam().mode);
    EXPECT_EQ(!civ->canPatrol, GetParam().frightened);
    if (GetParam().monster >= 0) {
        // The enemy is stored as the target in the cases at ten units too, where the civilian does
        // not run.
        EXPECT_EQ(civ->finalTarget.get(), w.Find("monster"));
    }
}

// Running needs a distance strictly under ten. At exactly ten a runner stops but a walker keeps
// walking, and fright already present is not taken back: canPatrol stays false. With no enemy the
// mode is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, CivilianFear,
    ::testing::Values(FearCase{"CalmInsideTen", "", 9.99f, Mode::Persecution, true},
                      FearCase{"CalmAtTenStands", "", 10, Mode::Stay, false},
                      FearCase{"WalkerAtTenKeepsWalking", R"(, "npcMode": "Patrol")", 10, Mode::Patrol,
                               false},
                      FearCase{"FrightenedAtTenStops", R"(, "npcMode": "Persecution", "canPatrol": false)",
                               10, Mode::Stay, true},
                      FearCase{"NoEnemyNoChange", R"(, "npcMode": "Patrol")", -1, Mode::Patrol, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Several enemies: the target is the first of the nearest, the fright is told with the first one inside the
// radius in the search's order, and an enemy that moved between frames is measured where it stands.
TEST(ThirCharacterAI, NearestOfSeveralEnemiesWhereTheyStand) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Civilian("civ", Vector3(0, 0, 0)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step();
    const Vector3 at = w.Find("civ")->transform().position();
    std::vector<GameObject*> m;
    for (const Vector3& d : {Vector3(0, 0, 12), Vector3(0, 0, 9), Vector3(0, 0, -6), Vector3(6, 0, 0)}) {
        m.push_back(w.Create("m" + std::to_string(m.size()), at + d));
        m.back()->SetTag("Monster");
    }
    w.Step();
    auto* civ = Comp<ThirCharacterAI>(w, "civ");
    EXPECT_EQ(civ->finalTarget.get(), m[2]); // m3 lies as near: the first stays
    EXPECT_EQ(civ->npcMode, Mode::Persecution);
    std::vector<std::string> told;
    for (const TraceEvent& e : w.events())
        if (e.kind == "log" && e.Get("message").find("is frightened by") != std::string::npos)
            told.push_back(e.Get("message"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("is frightened by m1"), std::string::npos) << told[0];

    m[0]->transform().SetPosition(at + Vector3(0, 0, 1));
    w.Step();
    EXPECT_EQ(civ->finalTarget.get(), m[0]);
    for (GameObject* g : m)
        g->transform().SetPosition(at + Vector3(0, 0, 30));
    m[3]->transform().SetPosition(at + Vector3(-20, 0, 0));
    w.Step();
    EXPECT_EQ(civ->finalTarget.get(), m[3]);
    EXPECT_EQ(civ->npcMode, Mode::Stay); // frightened before, and nothing inside the radius now
}

TEST(ThirCharacterAI, FrightenedForGoodWithTheFearSoundKept) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Civilian("civ", Vector3(0, 0, 0)));
    // Points at x -9, -3, 3 and 9, all at z -6, on the far side of the civilian from the enemy at
    // z 8.
    for (int i = 0; i < 4; ++i)
        objs.push_back(Marker("pp" + std::to_string(i), "PeoplePath", Vector3(-9 + 6.0f * i, 0, -6)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step();
    GameObject* monster = w.Create("monster", Vector3(0, 0, 8));
    monster->SetTag("Monster");
    w.Step(2);
    auto* civ = Comp<ThirCharacterAI>(w, "civ");
    auto* agent = Comp<NavAgent>(w, "civ");
    ASSERT_EQ(civ->npcMode, Mode::Persecution);
    EXPECT_TRUE(w.Find("civ_fear")->activeSelf());
    // Two frames have passed since the enemy appeared, so a count of one also shows that the sound
    // is not restarted on each frame of fear.
    EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::Play, "fear"), 1u);
    EXPECT_FLOAT_EQ(agent->speed, 2.3f);
    EXPECT_TRUE(Comp<Animator>(w, "civ")->GetBool("Persecution"));
    EXPECT_TRUE(Comp<NpcFootStepSystem>(w, "civ")->isRunning);
    EXPECT_EQ(civ->Points.size(), 4u);
    // Running faster than 1 unit a second, "Walk" still stays within 1.
    float maxWalk = 0;
    for (int f = 0; f < 120; ++f) {
        // The enemy is moved along before every frame to stay five units off; otherwise the
        // civilian could run out of its range of ten and stop before reaching full speed.
        monster->transform().SetPosition(w.Find("civ")->transform().position() + Vector3(0, 0, 5));
        w.Step();
        maxWalk = std::max(maxWalk, Comp<Animator>(w, "civ")->GetFloat("Walk"));
    }
    // Shows that the run came close to the top of the range; without it the upper limit below
    // could pass on a civilian that hardly moved.
    EXPECT_GT(maxWalk, 0.9f);
    EXPECT_LE(maxWalk, 1.0f);
    // The enemy retreats: the civilian stands, still afraid and still heard.
    monster->transform().SetPosition(w.Find("civ")->transform().position() + Vector3(0, 0, 15));
    // Fifteen units is beyond the range, so the mode falls back to Stay, while canPatrol and the
    // fear sound keep their frightened state.
    w.Step(2);
    EXPECT_EQ(civ->npcMode, Mode::Stay);
    EXPECT_FLOAT_EQ(agent->speed, 0.0f);
    EXPECT_TRUE(w.Find("civ_fear")->activeSelf());
    EXPECT_FALSE(civ->canPatrol);
}

TEST(ThirCharacterAI, WalkerHeadsForAPointAtOnceAndWithoutPointsStays) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Civilian("walker", Vector3(0, 0, 0), R"(, "npcMode": "Patrol")"));
    objs.push_back(Marker("pp", "PeoplePath", Vector3(6, 0, 6)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step(2);
    // No path yet: a remaining distance of 0 counts as arrived (0.5 or less), so a point is chosen.
    Vector3 d = Comp<NavAgent>(w, "walker")->destination();
    EXPECT_NEAR(d.x, 6, 0.2f);
    EXPECT_NEAR(d.z, 6, 0.2f);
    EXPECT_FLOAT_EQ(Comp<NavAgent>(w, "walker")->speed, 1.5f);
    EXPECT_FALSE(Comp<NpcFootStepSystem>(w, "walker")->isRunning);
    // An inactive object drops out of the tag searches, which leaves the walker with no point to
    // choose.
    w.Find("pp")->SetActive(false);
    Vector3 before = Comp<NavAgent>(w, "walker")->destination();
    // Long enough to arrive and look for another point: the marker is about 8.5 units from the
    // start, arrival counts from 0.5 away, and six seconds at 1.5 cover 9 units.
    w.StepSeconds(6);
    EXPECT_LT(Distance(Comp<NavAgent>(w, "walker")->destination(), before), 0.01f)
        << "nothing to choose: kept";
}

// A path point is reached at a remaining distance of 0.5 or less: an agent resting at a stopping distance of
// 0.5 is there, and walks on to the next point.
TEST(ThirCharacterAI, ReachesAPointAtAStoppingDistanceOfTheThresholdAndWalksOn) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    Append(objs, Civilian("walker", Vector3(0, 0, 0), R"(, "npcMode": "Patrol")", 0.5f));
    // Both points lie 5 units from the start and 6 from each other, so standing at one never
    // counts as having reached the other.
    objs.push_back(Marker("pp0", "PeoplePath", Vector3(-3, 0, 4)));
    objs.push_back(Marker("pp1", "PeoplePath", Vector3(3, 0, 4)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    Legs legs = WalkLegs(w, *Comp<NavAgent>(w, "walker"), 30);
    // A walker that took 0.5 as not yet arrived would rest at its first point and never get this
    // many legs.
    EXPECT_GE(legs.walked, 4) << "stood for good at a path point";
    // Confirms that the agent did rest exactly on the threshold; resting any closer, it would not
    // put the inclusive comparison to the test.
    EXPECT_FLOAT_EQ(legs.highestAtRest, 0.5f);
}

TEST(ThirCharacterAI, HitContactKillsAndDeathIsFinal) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    // Starts already frightened, so that the fear sound is on and its end at death can be seen.
    Append(objs, Civilian("civ", Vector3(0, 0, 0), R"(, "npcMode": "Persecution", "canPatrol": false)"));
    // The blade begins ten units away, clear of the civilian, so the check that it is alive comes
    // before any contact.
    objs.push_back(R"({"id": "blade", "name": "Blade", "tag": "Hit", "position": [10, 1, 0],
        "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1, 2, 1]}]})");
    objs.push_back(Marker("pp", "PeoplePath", Vector3(-6, 0, 0)));
    // Twenty units is out of fear range, so the civilian stands still instead of running from the
    // blade. This is also the one enemy counted in contras at the end.
    objs.push_back(Marker("monster", "Monster", Vector3(0, 0, 20)));
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step(2);
    auto* civ = Comp<ThirCharacterAI>(w, "civ");
    ASSERT_TRUE(civ->IsAlive);
    EXPECT_TRUE(w.Find("civ_fear")->activeSelf());
    // The box is two units high, so raising its centre by one makes it span the civilian from the
    // feet up.
    w.Find("blade")->transform().SetPosition(w.Find("civ")->transform().position() + Vector3(0, 1, 0));
    w.Step(2);
    ASSERT_FALSE(civ->IsAlive);
    // Losing its tag takes the body out of searches by tag, such as the one enemies use to find
    // whom to hunt.
    EXPECT_EQ(w.Find("civ")->tag(), "Untagged");
    EXPECT_TRUE(w.Find("civ_blood")->activeSelf());
    EXPECT_TRUE(w.Find("civ_death")->activeSelf());
    EXPECT_FALSE(w.Find("civ_fear")->activeSelf()) << "the fear sound ends with life";
    EXPECT_FALSE(Comp<NavAgent>(w, "civ")->enabled());
    EXPECT_FALSE(Comp<Animator>(w, "civ")->enabled());
    auto* steps = Comp<NpcFootStepSystem>(w, "civ");
    EXPECT_FALSE(steps->enabled());
    // A second death (the enemy's attack arriving late) repeats the same settings.
    civ->Die();
    w.sounds().ClearEvents();
    // Well above the motion threshold of the footsteps, so the silence can't be put down to a lack
    // of movement.
    Comp<Animator>(w, "civ")->SetFloat("Walk", 1);
    w.StepSeconds(1);
    EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::OneShot), 0u) << "no steps after death";
    EXPECT_FALSE(civ->IsAlive);
    // Death switches off the agent, the animator and the footsteps but not this component, whose
    // update goes on searching for enemies.
    EXPECT_EQ(civ->contras.size(), 1u) << "the lists are still rebuilt";
}

} // namespace
} // namespace kestrin::testing
