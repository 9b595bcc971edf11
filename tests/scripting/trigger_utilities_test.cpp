/*
 * Runs the scripting components that show, hide, destroy, spawn or tag objects, on small scenes
 * written as JSON text. The volume tests load their scene with LoadVolume and then move tagged
 * bodies with Enter and Leave, which step a frame before the test looks at the targets. The timer
 * and spawner tests let game time pass with Seconds and look at the objects or the recorded trace
 * events. Several target lists hold a null between real entries, so an empty slot must not stop
 * the entries after it. Random choices are judged by tallies over about 300 draws.
 */
#include "platform/prefs.h"
#include "scripting/trigger_utilities.h"
#include "scripting_world.h"
#include "support/alloc_counter.h"

#include <map>

namespace kestrin::testing {
namespace {

// The centre of the volume that LoadVolume builds, which spans -2 to 2 in x and z and 0 to 2 in y.
// kOutside lies 8 units beyond its face at z = -2.
const Vector3 kInside{0, 1, 0};
const Vector3 kOutside{0, 1, -10};

// Three bodies wait in a row at z = -10, 3 units apart in x, so their capsules of radius 0.4 touch
// neither each other nor the volume.
class TriggerVolumeTest : public ScriptingTest {
  protected:
    // A volume at the origin with one component of the given type over the targets t1, t2 (and an empty
    // slot).
    void LoadVolume(const std::string& type, const std::string& list, bool targetsActive,
                    const std::string& extra = "") {
        // `list` is the key under which the component takes its targets, which differs between the
        // types. `extra` is pasted straight after the list's closing bracket, so it must begin
        // with a comma.
        Load(BodyJson("player", "Player", kOutside) + "," + BodyJson("player2", "Player", {3, 1, -10}) + "," +
             BodyJson("monster", "Monster", {-3, 1, -10}) + "," + PlainJson("t1", targetsActive) + "," +
             PlainJson("t2", targetsActive) + "," +
             R"({"id": "vol", "name": "vol", "position": [0, 1, 0], "components": [
                 {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4]},
                 {"type": ")" +
             type + R"(", ")" + list + R"(": [{"object": "t1"}, null, {"object": "t2"}])" + extra + "}]}");
        // One frame with all bodies outside, so that a later move inside is a real entry.
        w.Step();
    }
    // Tests with two bodies inside pass separate spots: (1, 1, 1) is 1.4 from the centre, more
    // than the 0.8 at which two capsules would overlap.
    void Enter(const std::string& body, const Vector3& p = kInside) {
        MoveTo(body, p);
        w.Step();
    }
    void Leave(const std::string& body) {
        // player2 goes back to its own x = 3; other bodies go to x = 0, the monster too, although
        // it was loaded at x = -3.
        MoveTo(body, {body == "player2" ? 3.0f : 0.0f, 1, -10});
        w.Step();
    }
};

// The monster stays inside while the player enters, so the activation has to come from the body
// that enters and its tag, not from the volume having been empty.
TEST_F(TriggerVolumeTest, ActivatorOnEveryPlayerEntryOnly) {
    LoadVolume("TirggerActivator", "Targets", false);
    Enter("monster");
    EXPECT_FALSE(Active("t1"));
    EXPECT_FALSE(Active("t2"));
    Enter("player", {1, 1, 1});
    EXPECT_TRUE(Active("t1"));
    EXPECT_TRUE(Active("t2"));
    // A later entry activates again what something else hid meanwhile.
    Obj("t1")->SetActive(false);
    // t1 was hidden by hand, and leaving must not bring it back; only the next entry does.
    Leave("player");
    EXPECT_FALSE(Active("t1"));
    Enter("player", {1, 1, 1});
    EXPECT_TRUE(Active("t1"));
}

// The targets start hidden and must follow the player through in, out and in again before a second
// player body joins.
TEST_F(TriggerVolumeTest, AreaObjectsFollowEntriesAndTheFirstLeave) {
    LoadVolume("AreaObjects", "Objs", false);
    Enter("player", {1, 1, 1});
    EXPECT_TRUE(Active("t1") && Active("t2"));
    Leave("player");
    EXPECT_FALSE(Active("t1") || Active("t2"));
    Enter("player", {1, 1, 1});
    EXPECT_TRUE(Active("t1") && Active("t2"));
    // No count of bodies: the first qualifying leave hides while another player body is still inside.
    Enter("player2", {-1, 1, -1});
    Leave("player");
    EXPECT_FALSE(Active("t1") || Active("t2"));
    // Other tags neither show nor hide.
    Enter("monster");
    Leave("monster");
    EXPECT_FALSE(Active("t1"));
}

TEST_F(TriggerVolumeTest, AreaObjectsWithAnotherTag) {
    // TagTo replaces the default tag instead of adding to it: the player's entry now does nothing.
    LoadVolume("AreaObjects", "Objs", false, R"(, "TagTo": "Monster")");
    Enter("player", {1, 1, 1});
    EXPECT_FALSE(Active("t1"));
    Enter("monster", {-1, 1, -1});
    EXPECT_TRUE(Active("t1") && Active("t2"));
}

// t2 is shown again by hand between two entries, so finding it hidden at the end proves that the
// component works more than once. The leave in between is needed, since a body that stays inside
// makes no new entry.
TEST_F(TriggerVolumeTest, DesactivatorHidesOnEachEntry) {
    LoadVolume("TriggerObjectDesactivator", "Targets", true);
    Enter("monster");
    EXPECT_TRUE(Active("t1"));
    Enter("player", {1, 1, 1});
    EXPECT_FALSE(Active("t1") || Active("t2"));
    Obj("t2")->SetActive(true);
    Leave("player");
    Enter("player", {1, 1, 1});
    EXPECT_FALSE(Active("t2"));
}

// t1 is destroyed by the test before the volume is entered, so its slot refers to an object that
// no longer exists when the component walks the list. t2 comes after it and must still be
// destroyed.
TEST_F(TriggerVolumeTest, DestructorSkipsEntriesAlreadyGone) {
    LoadVolume("TriggerObjectDestructor", "Targets", true);
    Obj("t1")->SetActive(true);
    Destroy(Obj("t1"));
    w.Step();
    ASSERT_TRUE(Gone("t1"));
    Enter("player", {1, 1, 1});
    EXPECT_TRUE(Gone("t2"));
    Leave("player");
    Enter("player", {1, 1, 1}); // nothing left to destroy
    // One for t1 by the test and one for t2 by the volume; the second entry adds none.
    EXPECT_EQ(w.Count("destroyed"), 2u);
}

// ---- ActiveByCondition ----

TEST_F(ScriptingTest, ActiveByConditionShowsWhileTheConditionHoldsAndNeverHides) {
    Load(PlainJson("cond", false) + "," + PlainJson("a", false) + "," + PlainJson("b", false) + "," +
         R"({"id": "abc", "name": "abc", "components": [{"type": "ActiveByCondition",
              "TargetActivateCondition": {"object": "cond"}, "ForActive": [{"object": "a"}, null, {"object": "b"}]}]})");
    // The condition is active in frames 10 to 19 only. The change is made before the step, so it
    // must show in the same frame, and from frame 20 on the objects stay shown although the
    // condition is off.
    for (int frame = 1; frame <= 30; ++frame) {
        if (frame == 10) Obj("cond")->SetActive(true);
        if (frame == 20) Obj("cond")->SetActive(false);
        w.Step();
        bool want = frame >= 10;
        EXPECT_EQ(Active("a"), want) << frame;
        EXPECT_EQ(Active("b"), want) << frame;
    }
}

TEST_F(ScriptingTest, ActiveByConditionRestoresAnObjectHiddenElsewhereWhileTheConditionHolds) {
    Load(PlainJson("cond") + "," + PlainJson("a", false) + "," +
         R"({"id": "abc", "name": "abc", "components": [{"type": "ActiveByCondition",
              "TargetActivateCondition": {"object": "cond"}, "ForActive": [{"object": "a"}]}]})");
    w.Step(15);
    ASSERT_TRUE(Active("a"));
    // The condition still holds, so a single frame must be enough to show the object again; a
    // component that acted only when the condition changed would fail here.
    Obj("a")->SetActive(false);
    w.Step();
    EXPECT_TRUE(Active("a"));
}

TEST_F(ScriptingTest, ActiveByConditionHoldingAllocatesNothingPerFrame) {
    Load(PlainJson("cond") + "," + PlainJson("a") + "," + PlainJson("kid", true, "a") + "," +
         R"({"id": "abc", "name": "abc", "components": [{"type": "ActiveByCondition",
              "TargetActivateCondition": {"object": "cond"}, "ForActive": [{"object": "a"}, null]}]})");
    // Three frames first, so that allocations made once at the start are not counted. The target
    // is already active and has a child, so repeated work on its hierarchy would show up in the
    // count.
    w.Step(3);
    // The counter covers the whole program, so the rest of the engine's frame must not allocate
    // either.
    EXPECT_EQ(CountAllocations([&] { w.Step(10); }), 0u);
}

TEST_F(ScriptingTest, ActiveByConditionUnderAnInactiveParentActivatesNothing) {
    Load(PlainJson("parent", false) + "," + PlainJson("cond", true, "parent") + "," + PlainJson("a", false) +
         "," +
         R"({"id": "abc", "name": "abc", "components": [{"type": "ActiveByCondition",
              "TargetActivateCondition": {"object": "cond"}, "ForActive": [{"object": "a"}]}]})");
    // The condition object's own flag is on and only its parent is off, so the component has to go
    // by the state in the hierarchy.
    ASSERT_TRUE(Obj("cond")->activeSelf());
    w.Step(10);
    EXPECT_FALSE(Active("a"));
    Obj("parent")->SetActive(true);
    w.Step();
    EXPECT_TRUE(Active("a"));
}

// ---- Timers ----

TEST_F(ScriptingTest, StartObjectActivatorCountsGameTime) {
    Load(PlainJson("t1", false) + "," +
         R"({"id": "soa", "name": "soa", "components": [{"type": "StartObjectActivator", "Timer": 3,
              "Targets": [null, {"object": "t1"}]}]})");
    Seconds(1);
    // With a time scale of 0 the frames still run but game time stands still, so the next 2
    // seconds must not count towards the timer of 3.
    w.engine().SetTimeScale(0);
    Seconds(2);
    w.engine().SetTimeScale(1);
    Seconds(1.9f); // 4.9 s of real time, 2.9 of game time
    EXPECT_FALSE(Active("t1"));
    // Brings game time to 3.05 s, three frames past the timer.
    Seconds(0.15f);
    EXPECT_TRUE(Active("t1"));
}

TEST_F(ScriptingTest, TimeObjectDestructorDestroysAfterItsTimer) {
    Load(PlainJson("t1") + "," + PlainJson("t2", false) + "," +
         R"({"id": "tod", "name": "tod", "components": [{"type": "TimeObjectDestructor", "Timer": 2,
              "Targets": [{"object": "t1"}, null, {"object": "t2"}]}]})");
    Seconds(1.95f);
    EXPECT_FALSE(Gone("t1"));
    // From 1.95 to 2.05 s: three frames on either side of the timer leave room for rounding in the
    // summed frame times.
    Seconds(0.1f);
    EXPECT_TRUE(Gone("t1"));
    EXPECT_TRUE(Gone("t2")); // inactive objects are destroyed too
}

// The scene gives only the target, so both the ten seconds and the tag come from the component's
// defaults.
TEST_F(ScriptingTest, SetTagAtTimeWithDefaultsTagsThePlayerAfterTenSeconds) {
    Load(
        PlainJson("dummy") + "," +
        R"({"id": "stt", "name": "stt", "components": [{"type": "SetTagAtTime", "target": {"object": "dummy"}}]})");
    Seconds(9.95f);
    EXPECT_EQ(Obj("dummy")->tag(), "Untagged");
    Seconds(0.1f);
    EXPECT_EQ(Obj("dummy")->tag(), "Player");
    // The search by tag must find the object under its new tag too, not only the object's own
    // field.
    EXPECT_EQ(w.engine().FindWithTag("Player"), Obj("dummy"));
}

TEST_F(ScriptingTest, EmisorCondicionalWritesTheProgressFlag) {
    Load(R"({"id": "em", "name": "em", "components": [{"type": "EmisorCondicional"}]},
            {"id": "em2", "name": "em2", "components": [{"type": "EmisorCondicional", "Key": "OtherFlag", "Valor": -7}]})");
    // Loading alone writes nothing; the flag appears with the first frame. The second emitter
    // overrides both key and value.
    EXPECT_EQ(PlayerPrefs::GetInt("ActiverTargetting", 0), 0);
    w.Step();
    EXPECT_EQ(PlayerPrefs::GetInt("ActiverTargetting", 0), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("OtherFlag", 0), -7);
}

// ---- Random choices ----

TEST_F(ScriptingTest, StartRandomObjectActivatorShowsExactlyOneEntryPerLoad) {
    // The tally runs over all loads, so the draws must differ from load to load: a generator
    // restarted from the same seed each time would put all 300 in one entry.
    std::map<std::string, int> tally;
    const int loads = 300;
    for (int i = 0; i < loads; ++i) {
        Load(PlainJson("a", false) + "," + PlainJson("b", false) + "," + PlainJson("c", false) + "," +
             R"({"id": "sroa", "name": "sroa", "components": [{"type": "StartRandomObjectActivator",
                  "Content": [{"object": "a"}, {"object": "b"}, {"object": "c"}]}]})");
        w.Step();
        int shown = 0;
        for (const char* id : {"a", "b", "c"})
            if (Active(id)) {
                ++shown;
                ++tally[id];
            }
        ASSERT_EQ(shown, 1) << "load " << i;
    }
    for (const char* id : {"a", "b", "c"}) {
        // The limits lie 30 from the expected 100, more than 3.5 standard deviations, so an even
        // draw rarely misses them and a strongly skewed one does.
        EXPECT_GT(tally[id], 70) << id; // about a third each (sd ~8)
        EXPECT_LT(tally[id], 130) << id;
    }
}

// The template is inactive and the points have different rotations, so a copy shows by its state
// and pose whether it was activated and placed properly.
class SpawnTest : public ScriptingTest {
  protected:
    // std::to_string writes six decimals, so a period of 0.1f goes into the scene as 0.100000.
    void LoadSpawner(float period) {
        Load(
            R"({"id": "tmpl", "name": "Crate", "active": false, "components": [{"type": "BoxCollider", "isTrigger": true}]},
                {"id": "pt0", "name": "pt0", "position": [5, 0, 0], "rotation": [0, 90, 0]},
                {"id": "pt1", "name": "pt1", "position": [-5, 0, 0]},
                {"id": "pt2", "name": "pt2", "position": [0, 0, 5], "rotation": [0, 180, 0]},
                {"id": "spawner", "name": "spawner", "components": [{"type": "SpawnGO", "GO": {"object": "tmpl"},
                  "Time": )" +
            std::to_string(period) +
            R"(, "Points": [{"object": "pt0"}, {"object": "pt1"}, {"object": "pt2"}]}]})");
    }
    // Copies carry the template's name, so the id tells them apart. The pointers are borrowed from
    // the engine and must not be used once a copy is destroyed.
    std::vector<GameObject*> Copies() {
        std::vector<GameObject*> out;
        for (auto& g : w.engine().objects())
            if (g->name == "Crate" && g->id() != "tmpl") out.push_back(g.get());
        return out;
    }
};

TEST_F(SpawnTest, CopiesEveryPeriodAtTheDrawnPointsWithoutEnd) {
    LoadSpawner(4);
    w.ClearEvents();
    // With a period of 4 the copies are due at 4, 8 and so on to 40, which makes ten; the next
    // would come at 44, and none comes at time 0.
    Seconds(41);
    std::vector<double> times;
    for (auto& e : w.events())
        if (e.kind == "created" && e.Get("from") == "tmpl") times.push_back(e.time);
    ASSERT_EQ(times.size(), 10u);
    // Each time is compared with its absolute due time, so lateness must not add up: one frame
    // lost per period would be 0.17 s by the tenth copy, past the 0.05 allowed.
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], 4.0 * (i + 1), 0.05) << i;

    auto copies = Copies();
    ASSERT_EQ(copies.size(), 10u);
    for (GameObject* c : copies) {
        EXPECT_TRUE(c->activeInHierarchy());
        EXPECT_EQ(c->transform().parent(), nullptr);
        bool atAPoint = false;
        for (const char* p : {"pt0", "pt1", "pt2"}) {
            const Transform& t = Obj(p)->transform();
            // A quaternion and its negative are the same rotation, hence the absolute value of the
            // dot product.
            if (Distance(t.position(), c->transform().position()) < 1e-4f &&
                std::abs(glm::dot(t.rotation(), c->transform().rotation())) > 0.9999f)
                atAPoint = true;
        }
        EXPECT_TRUE(atAPoint) << c->id();
    }
}

TEST_F(SpawnTest, PointsAreDrawnEvenlyAtTheirPoseOfTheMoment) {
    LoadSpawner(0.1f);
    Obj("pt1")->transform().SetPosition({-7, 2, 0}); // a moved point spawns where it is now
    // 300 copies are due by 30 s; the check below lets one be missing at the edge.
    Seconds(30.05f);
    auto copies = Copies();
    ASSERT_GE(copies.size(), 299u);
    std::map<int, int> perPoint;
    for (GameObject* c : copies) {
        Vector3 p = c->transform().position();
        // The points stand at x = 5, -7 and 0, so x alone tells which was drawn. A copy at the old
        // x = -5 would also fall in class 1 and fail the check on -7.
        int k = p.x > 1 ? 0 : p.x < -1 ? 1 : 2;
        ++perPoint[k];
        if (k == 1) {
            EXPECT_NEAR(p.x, -7, 1e-4);
        }
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(perPoint[k], 70) << k;
        EXPECT_LT(perPoint[k], 130) << k;
    }
    // The copies outlive the spawner, which stops with its object.
    std::size_t made = copies.size();
    // Ten more copies would be due in the next second, so an unchanged count shows that the
    // spawning has stopped.
    Destroy(Obj("spawner"));
    Seconds(1);
    EXPECT_EQ(Copies().size(), made);
}

// s1 has no template, s2 no points and s3 only an empty slot. Three seconds are six periods, and
// no step on the way may record a created object, loading included.
TEST_F(ScriptingTest, SpawnGOWithoutTemplateOrPointsCreatesNothing) {
    Load(
        PlainJson("pt") + "," +
        R"({"id": "s1", "name": "s1", "components": [{"type": "SpawnGO", "Time": 0.5, "Points": [{"object": "pt"}]}]},
            {"id": "s2", "name": "s2", "components": [{"type": "SpawnGO", "Time": 0.5, "GO": {"object": "pt"}}]},
            {"id": "s3", "name": "s3", "components": [{"type": "SpawnGO", "Time": 0.5, "GO": {"object": "pt"}, "Points": [null]}]})");
    Seconds(3);
    EXPECT_EQ(w.Count("created"), 0u);
}

// ---- isKinematic ----

TEST_F(ScriptingTest, IsKinematicFreezesTheBodiesOfItsActiveChildren) {
    // crate and off hang under the rig, one active and one not, while free has the same body
    // outside it and shows that gravity acts in this scene.
    Load(R"({"id": "floor", "name": "floor", "static": true, "position": [0, -0.5, 0],
              "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
            {"id": "rig", "name": "rig", "position": [0, 5, 0], "components": [{"type": "isKinematic"}]},
            {"id": "crate", "name": "crate", "parent": "rig", "components": [
              {"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "PhysicsBody"}]},
            {"id": "off", "name": "off", "parent": "rig", "active": false, "position": [3, 0, 0], "components": [
              {"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "PhysicsBody"}]},
            {"id": "free", "name": "free", "position": [6, 5, 0], "components": [
              {"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "PhysicsBody"}]})");
    w.Step();
    auto* k = Obj("rig")->GetComponent<isKinematic>();
    // Only the active child's body is collected; the inactive one keeps its own setting.
    ASSERT_EQ(k->rigidbodies.size(), 1u);
    EXPECT_EQ(k->rigidbodies[0].get(), Obj("crate")->GetComponent<PhysicsBody>());
    EXPECT_TRUE(Obj("crate")->GetComponent<PhysicsBody>()->isKinematic);
    EXPECT_FALSE(Obj("off")->GetComponent<PhysicsBody>()->isKinematic);
    float y = Obj("crate")->transform().position().y;
    EXPECT_NEAR(y, 5, 0.01);
    // In one second the free crate drops from y = 5 to about its resting height of 0.5 on the
    // floor, while the frozen one must keep exactly the height read after the first frame.
    w.Step(60);
    EXPECT_FLOAT_EQ(Obj("crate")->transform().position().y, y);
    EXPECT_LT(Obj("free")->transform().position().y, 3); // the control body falls
}

} // namespace
} // namespace kestrin::testing
