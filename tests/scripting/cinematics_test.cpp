/*
 * Plays small levels written as JSON text and checks the cinematic volume, the component that
 * starts a director, and the trigger that drives an animator parameter with sounds. A test loads
 * its level, moves tagged bodies in and out of a trigger box, steps the world so the entry or
 * leave is noticed, then reads back active flags, logged events, the parameter or the sound log.
 * Results are read only after a step, since moving a body alone runs no component. Waits stop just
 * short of an end and then pass it, so an early end fails as well as a late one.
 */
#include "platform/animation.h"
#include "platform/audio.h"
#include "scripting/cinematics.h"
#include "scripting_world.h"

namespace kestrin::testing {
namespace {

// The centre of both trigger boxes used below. The outside point is ten units away on z, well past
// their half sizes of 1 and 1.5.
const Vector3 kInside{0, 1, 0};
const Vector3 kOutside{0, 1, -10};

class CinematicsTest : public ScriptingTest {
  protected:
    // Gameplay g1, g2 and cinematic c1, c2, laid out for play (or for the cinematic in start mode), with an
    // empty slot in each list.
    void LoadCinematic(bool startMode) {
        // Start mode never runs the entry steps by itself, so the level must already stand in its
        // cinematic state: g1 and g2 off, c1 and c2 on.
        bool inCinema = startMode;
        Load(BodyJson("player", "Player", kOutside) + "," + BodyJson("monster", "Monster", {5, 1, -10}) +
             "," + PlainJson("g1", !inCinema) + "," + PlainJson("g2", !inCinema) + "," +
             PlainJson("c1", inCinema) + "," + PlainJson("c2", inCinema) + "," +
             R"({"id": "cine", "name": "cine", "position": [0, 1, 0], "components": [
                 {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                 {"type": "Cinematics", "CinematicTime": 5, "UseInStart": )" +
             (startMode ? "true" : "false") + R"(,
                  "ToCinema": [{"object": "c1"}, null, {"object": "c2"}],
                  "Gameplay": [{"object": "g1"}, null, {"object": "g2"}]}]})");
    }
    // All four objects must agree, so a half-switched level is neither state. The second object of
    // each list comes after the null slot, so it also shows that an empty slot does not stop the
    // switching.
    bool CinemaState() { return !Active("g1") && !Active("g2") && Active("c1") && Active("c2"); }
    bool PlayState() { return Active("g1") && Active("g2") && !Active("c1") && !Active("c2"); }
};

TEST_F(CinematicsTest, EntryEndsFiveSecondsAfterTheFirstStartDespiteLeavingAndReentering) {
    LoadCinematic(false);
    w.Step(2);
    w.ClearEvents();
    // A body with another tag sets nothing off.
    MoveTo("monster", kInside);
    w.Step(3);
    EXPECT_TRUE(PlayState());
    MoveTo("monster", {5, 1, -10});
    w.Step();

    MoveTo("player", kInside);
    w.Step();
    // Taken after the step that notices the entry, so the five seconds are measured from the start
    // itself.
    float start = Now();
    EXPECT_TRUE(CinemaState());
    Seconds(2);
    MoveTo("player", kOutside); // leaving does nothing
    Seconds(1);
    EXPECT_TRUE(CinemaState());
    MoveTo("player", kInside); // a second start, which must not push the end back
    // 2 + 1 + 1.8 makes 4.8 seconds since the first entry, just before the end. Had the second
    // entry at 3 seconds restarted the wait, the end would move to about 8.
    Seconds(1.8f);
    EXPECT_TRUE(CinemaState());
    EXPECT_FALSE(Gone("cine"));

    // The limit of 6 seconds turns an end that never comes into a failed check instead of an
    // endless loop.
    while (!Gone("cine") && Now() - start < 6)
        w.Step();
    EXPECT_TRUE(Gone("cine"));
    EXPECT_NEAR(Now() - start, 5.0f, 0.05f);
    EXPECT_TRUE(PlayState());
    // Runs on to about 8 seconds, where an end counted from the second entry would fall. The
    // counts below then show that the end ran once.
    Seconds(3);
    EXPECT_TRUE(PlayState());
    EXPECT_EQ(CountFor("destroyed", "cine"), 1u);
    EXPECT_EQ(CountFor("hidden", "c1"), 1u);
    EXPECT_EQ(CountFor("shown", "g1"), 1u);
}

TEST_F(CinematicsTest, StartModeOnlyEndsTheLaidOutCinematicAndAPauseLengthensIt) {
    LoadCinematic(true);
    w.ClearEvents();
    w.Step();
    EXPECT_TRUE(CinemaState());
    // Counts cannot be negative, so a zero sum means both are zero.
    EXPECT_EQ(CountFor("shown", "c1") + CountFor("hidden", "g1"), 0u); // entry steps did not run
    Seconds(2);
    w.engine().SetTimeScale(0);
    w.Step(120); // two paused seconds: game time stands
    w.engine().SetTimeScale(1);
    // An entry while armed runs the entry steps again but keeps the end.
    MoveTo("player", kInside);
    // Game time is now about 4.8 seconds, as the pause added none. The next 0.3 takes it past 5.
    Seconds(2.8f);
    EXPECT_TRUE(CinemaState());
    EXPECT_FALSE(Gone("cine"));
    Seconds(0.3f);
    EXPECT_TRUE(Gone("cine"));
    EXPECT_TRUE(PlayState());
    // Frames go on counting through the pause: 2 + 2.8 + 0.3 game seconds and 2 paused ones give
    // 7.1. The tolerance of 0.05 is three frames.
    EXPECT_NEAR(w.engine().frameCount() / 60.0, 7.1, 0.05); // 5 game seconds + 2 paused ones
}

TEST_F(CinematicsTest, EmptyListsStillWaitAndRemoveTheVolume) {
    // The player already stands in the volume, so the wait starts without a move. With one second
    // to wait, 0.9 is still before the end and 1.1 is after it.
    Load(BodyJson("player", "Player", kInside) + "," +
         R"({"id": "cine", "name": "cine", "position": [0, 1, 0], "components": [
              {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
              {"type": "Cinematics", "CinematicTime": 1}]})");
    Seconds(0.9f);
    EXPECT_FALSE(Gone("cine"));
    Seconds(0.2f);
    EXPECT_TRUE(Gone("cine"));
}

TEST(HoldToCinema, PlaysItsDirectorBeforeTheFirstFrame) {
    Registered r;
    World w;
    std::string err;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
        {"id": "tl", "name": "tl", "components": [{"type": "TimelinePlayer", "duration": 4}]},
        {"id": "hold", "name": "hold", "components": [{"type": "HoldToCinema", "Director": {"object": "tl", "component": "TimelinePlayer"}}]},
        {"id": "none", "name": "none", "components": [{"type": "HoldToCinema"}]}]})",
                           &err))
        << err;
    // Read between load and the first step, so the change to Playing below can only come from that
    // step.
    EXPECT_EQ(w.Find("tl")->GetComponent<TimelinePlayer>()->state(), PlayState::Paused);
    w.Step();
    EXPECT_EQ(w.Find("tl")->GetComponent<TimelinePlayer>()->state(), PlayState::Playing);
    // The empty one was reported at load.
    bool warned = false;
    for (auto& m : w.engine().warnings())
        warned |= m.find("HoldToCinema.Director") != std::string::npos;
    EXPECT_TRUE(warned);
}

// ---- CallAnimationScriptTrigger ----

class AnimationTriggerTest : public ScriptingTest {
  protected:
    void LoadTrigger(const std::string& tagTo, bool useSound) {
        // Both arguments are pasted into the JSON as they are, so tagTo must not hold a quote or a
        // backslash. The zone reaches 1.5 units each way, which leaves room for bodies at x = -1,
        // 0 and 1 together.
        Load(BodyJson("player", "Player", kOutside) + "," + BodyJson("monster", "Monster", {4, 1, -10}) +
             "," + BodyJson("civilian", "Character", {-4, 1, -10}) + "," +
             R"({"id": "door", "name": "door", "components": [
                  {"type": "Animator", "controller": "controllers/scripting_cinematic.json"},
                  {"type": "AudioSource", "playOnAwake": false}]},
                {"id": "zone", "name": "zone", "position": [0, 1, 0], "components": [
                  {"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3]},
                  {"type": "CallAnimationScriptTrigger", "Anim": {"object": "door", "component": "Animator"},
                   "Attach": "Cinematic", "TagTo": ")" +
             tagTo + R"(", "Sonido": {"UseSound": )" + (useSound ? "true" : "false") +
             R"(, "Source": {"object": "door", "component": "AudioSource"},
                   "ClipIn": "scripting/cinematic_in.wav", "ClipOut": "scripting/cinematic_out.wav"}}]})");
        w.Step();
        w.sounds().ClearEvents();
    }
    bool Param() { return Obj("door")->GetComponent<Animator>()->GetBool("Cinematic"); }
    std::size_t Shots(const std::string& clip) {
        return w.sounds().CountEvents(AudioEvent::Kind::OneShot, clip);
    }
};

TEST_F(AnimationTriggerTest, EachPassingTestActsAndTheFirstLeaveSwitchesOff) {
    LoadTrigger("Player", true);
    MoveTo("player", kInside);
    w.Step();
    EXPECT_TRUE(Param());
    EXPECT_EQ(Shots("cinematic_in"), 1u);

    // The parameter is already on, yet the entry sound plays again: each entry acts without
    // looking at the current state.
    MoveTo("monster", {1, 1, 0});
    w.Step();
    EXPECT_TRUE(Param());
    EXPECT_EQ(Shots("cinematic_in"), 2u);

    // No count of bodies: the player's leave switches off while the enemy stays inside.
    MoveTo("player", kOutside);
    w.Step();
    EXPECT_FALSE(Param());
    EXPECT_EQ(Shots("cinematic_out"), 1u);

    // An entry switches the parameter back on although the monster never left. The third sound
    // follows those of the player and the monster.
    MoveTo("civilian", {-1, 1, 0});
    w.Step();
    EXPECT_TRUE(Param());
    EXPECT_EQ(Shots("cinematic_in"), 3u);
}

TEST_F(AnimationTriggerTest, ABodyPassingTwoTestsSoundsTwiceInOneFrame) {
    // The trigger accepts "Monster" by itself, so naming it as TagTo as well makes one body pass
    // two separate tests.
    LoadTrigger("Monster", true);
    MoveTo("player", kInside); // "Player" is not a tag this trigger counts
    w.Step();
    EXPECT_FALSE(Param());
    EXPECT_EQ(Shots(""), 0u);

    MoveTo("monster", {1, 1, 0});
    w.Step();
    EXPECT_TRUE(Param());
    auto& ev = w.sounds().events();
    // Must stop the test on a wrong size, because the lines below index both entries.
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].frame, ev[1].frame);
    EXPECT_EQ(ev[0].clip, "cinematic_in");
    EXPECT_EQ(ev[1].clip, "cinematic_in");

    MoveTo("monster", {4, 1, -10});
    w.Step();
    EXPECT_FALSE(Param());
    EXPECT_EQ(Shots("cinematic_out"), 2u);
}

TEST_F(AnimationTriggerTest, WithoutSoundOrWithoutTagToOnlyTheParameterMoves) {
    LoadTrigger("", false);
    MoveTo("player", kInside); // an unset TagTo matches nobody
    w.Step();
    EXPECT_FALSE(Param());
    MoveTo("civilian", {-1, 1, 0});
    w.Step();
    EXPECT_TRUE(Param());
    MoveTo("civilian", {-4, 1, -10});
    w.Step();
    EXPECT_FALSE(Param());
    // Looks at the whole log, so a sound under some other clip name would fail too.
    EXPECT_TRUE(w.sounds().events().empty());
}

TEST_F(AnimationTriggerTest, SoundWithoutASourceStillSetsTheParameter) {
    LoadTrigger("Player", true);
    auto* t = Obj("zone")->GetComponent<CallAnimationScriptTrigger>();
    // Emptied on the live component after a complete load, so the missing source is first met when
    // the player enters.
    t->Sonido.Source.Reset();
    MoveTo("player", kInside);
    w.Step();
    EXPECT_TRUE(Param());
    EXPECT_TRUE(w.sounds().events().empty());
}

} // namespace
} // namespace kestrin::testing
