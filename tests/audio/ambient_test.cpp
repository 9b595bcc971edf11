/*
 * Drives the ambient sound components through whole frames of a test world and checks what they
 * did to the sources. Each test builds a level as JSON text, loads it, changes positions,
 * preferences or active states, and steps the world so that the components react. Results are read
 * from component fields, source volumes, engine warnings and the list of recorded sound events.
 * Changes have to be made before the step that is meant to see them, and many expected values
 * depend on the exact number of frames stepped.
 */
#include "audio_fixture.h"

#include "platform/prefs.h"

#include <cmath>

namespace kestrin::audiotest {
namespace {

// The trigger box of Sources is 4 by 3 by 4 around (0, 1.5, 0), so it ends at z = -2 and this
// point lies well clear of it.
constexpr Vector3 kOutside{0, 0.95f, -10};
constexpr Vector3 kInside{0, 0.95f, 0};

// The extra text is spliced in after the last field of TriggerAmbient, so it has to begin with a
// comma. Both sources start at volume 0, which makes the first fade step easy to work out.
std::string Sources(const std::string& extra = "") {
    return R"({"id": "drip", "name": "drip", "position": [5, 1, 5], "components": [
                {"type": "AudioSource", "clip": "audio/ambient/dripping_water.wav", "loop": true, "volume": 0}]},
              {"id": "hiss", "name": "hiss", "position": [6, 1, 5], "components": [
                {"type": "AudioSource", "clip": "audio/ambient/pipe_hiss.wav", "loop": true, "volume": 0}]},
              {"id": "amb", "name": "amb", "position": [0, 1.5, 0], "components": [
                {"type": "BoxCollider", "isTrigger": true, "size": [4, 3, 4]},
                {"type": "TriggerAmbient", "Source": [{"object": "drip", "component": "AudioSource"},
                                                      {"object": "hiss", "component": "AudioSource"}])" +
           extra + "}]}";
}

using Ambient = AudioWorld;

TEST_F(Ambient, FadesByAPerFrameFractionTowardTheStoredVolumeEvenWhilePaused) {
    Load(LevelText({Body("player", "Player", kOutside), Sources()}));
    auto& amb = Get<TriggerAmbient>("amb");
    MoveTo("player", kInside);
    w.Step(1);
    ASSERT_TRUE(amb.IsIn);
    // Nothing stored under "FX": the inside volume is 0.5.
    EXPECT_FLOAT_EQ(amb.Volume, 0.5f);
    // One frame covers 0.05 of the way to the target: from 0 toward 0.5 that is 0.025.
    EXPECT_NEAR(VolumeOf("drip"), 0.5f * 0.05f, 1e-6);
    w.Step(19);
    // Each frame leaves 0.95 of the gap, so after 20 frames in all the gap is 0.5 * 0.95^20, about
    // 0.179, and the volume about 0.321.
    EXPECT_NEAR(VolumeOf("drip"), 0.5 * (1 - std::pow(0.95, 20)), 1e-5);

    // The fraction is per frame, not per second: a pause does not stop it.
    w.engine().SetTimeScale(0);
    // The second source is measured here, which also shows that the fade reaches every listed
    // source and not just the first.
    float v = VolumeOf("hiss");
    w.Step(10);
    EXPECT_NEAR(VolumeOf("hiss"), 0.5 - (0.5 - v) * std::pow(0.95, 10), 1e-5);

    // A new stored volume is followed from the next frame on.
    PlayerPrefs::SetFloat("FX", 0.9f);
    v = VolumeOf("drip");
    w.Step(1);
    EXPECT_FLOAT_EQ(amb.Volume, 0.9f);
    EXPECT_NEAR(VolumeOf("drip"), v + (0.9f - v) * 0.05f, 1e-6);
    w.engine().SetTimeScale(1);
    // 0.95^200 is about 0.00004, so the volume has practically arrived at 0.9.
    w.Step(200);
    EXPECT_NEAR(VolumeOf("drip"), 0.9f, 1e-3);

    // Outside, the target is Out whatever is stored.
    MoveTo("player", kOutside);
    w.Step(1);
    EXPECT_FALSE(amb.IsIn);
    // One step down from 0.9 gives 0.855, so the target outside is 0. The tolerance is wider
    // because the fade above only came near 0.9.
    EXPECT_NEAR(VolumeOf("drip"), 0.9f * 0.95f, 1e-3);
}

TEST_F(Ambient, OnlyTheTagToBodySwitchesItAndSpeedIsHeldAtOne) {
    struct Case {
        const char* tag;
        const char* fields;
        bool in;
        // With the defaults this is 0.5 * 0.05 = 0.025. In the last case a Speed of 4 is held at
        // 1, so one frame goes the whole way to 0.3; unheld, it would overshoot to 1.2.
        float after1; // volume of the first source after the first frame inside
    } cases[] = {
        {"Player", "", true, 0.025f},
        {"Character", "", false, 0.0f},
        {"Character", R"(, "TagTo": "Character", "Keys": "AmbientLevel", "Speed": 4)", true, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + c.fields);
        Load(LevelText({Body("body", c.tag, kOutside), Sources(c.fields)}));
        // Stored in every case, but only the last one names this key; the first still gets the 0.5
        // used when nothing is stored.
        PlayerPrefs::SetFloat("AmbientLevel", 0.3f);
        MoveTo("body", kInside);
        w.Step(1);
        EXPECT_EQ(Get<TriggerAmbient>("amb").IsIn, c.in);
        EXPECT_NEAR(VolumeOf("drip"), c.after1, 1e-6);
        MoveTo("body", kOutside);
        w.Step(1);
        EXPECT_FALSE(Get<TriggerAmbient>("amb").IsIn);
    }
}

TEST_F(Ambient, AStoredVolumeOutOfRangeIsHeldAndReportedOnce) {
    Load(LevelText({Body("player", "Player", kInside), Sources()}));
    PlayerPrefs::SetFloat("FX", 7);
    // The bad value stays stored for all 100 frames, so a warning given per frame would show up in
    // the count below.
    w.Step(100);
    EXPECT_FLOAT_EQ(Get<TriggerAmbient>("amb").Volume, 1);
    EXPECT_LE(VolumeOf("drip"), 1);
    int n = 0;
    for (auto& m : w.engine().warnings())
        n += m.find("stored preference \"FX\" is 7") != std::string::npos;
    EXPECT_EQ(n, 1);
}

// Clips are matched by bare name, as the events carry it: "distant_scream" for
// audio/cues/distant_scream.wav. The times keep the order of the recorded events.
std::vector<double> ShotTimes(testing::World& w, const std::string& clip) {
    std::vector<double> t;
    for (auto& e : w.sounds().events())
        if (e.kind == AudioEvent::Kind::OneShot && e.clip == clip) t.push_back(e.time);
    return t;
}

// The argument is the text of a JSON array, such as "[30]". The source does not play on awake, so
// any sound comes from AudioShot.
std::string Cue(const std::string& timers) {
    return R"({"id": "cue", "name": "cue", "components": [{"type": "AudioSource", "playOnAwake": false},
              {"type": "AudioShot", "clip": "audio/cues/distant_scream.wav", "timers": )" +
           timers + "}]}";
}

TEST_F(Ambient, AudioShotRepeatsAtItsPeriodInGameTimeAndAPauseDelaysIt) {
    Load(LevelText({Cue("[30]")}));
    w.Step(1, 0.25f); // the period is drawn and scheduled before this first frame
    const double start = w.engine().time();
    // 95 seconds take in the plays at 30, 60 and 90 but end before the one at 120.
    w.StepSeconds(95, 0.25f);
    auto t = ShotTimes(w, "distant_scream");
    ASSERT_EQ(t.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(t[i], start + 30 * (i + 1), 1e-6);

    // Ten seconds of pause: the fourth play comes ten seconds later in real time, in its place in game time.
    w.engine().SetTimeScale(0);
    w.StepSeconds(10, 0.25f);
    w.engine().SetTimeScale(1);
    // About 25 seconds of game time remain, or 100 steps of 0.25. The limit of 400 ends the loop
    // if the play never comes, and stopping at the play lets the real time be checked below.
    for (int i = 0; i < 400 && ShotTimes(w, "distant_scream").size() < 4; ++i)
        w.Step(1, 0.25f);
    t = ShotTimes(w, "distant_scream");
    ASSERT_EQ(t.size(), 4u);
    EXPECT_NEAR(t[3], start + 120, 1e-6);
    // 120 seconds of game time plus the 10 paused ones.
    EXPECT_NEAR(w.engine().realtime(), start + 130, 1e-3);
}

TEST(AmbientDraw, AudioShotDrawsItsPeriodOnceFromTheList) {
    RegisterAudioComponents();
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        testing::WorldOptions o;
        o.seed = seed;
        testing::World local(o);
        std::string err;
        ASSERT_TRUE(local.LoadText(LevelText({Cue("[10, 20, 30, 40, 50, 60, 70]")}), &err)) << err;
        local.Step(1);
        float p = local.Find("cue")->GetComponent<AudioShot>()->period();
        // Comparing floats with == works here because these whole numbers are exact in a float.
        EXPECT_TRUE(p == 10 || p == 20 || p == 30 || p == 40 || p == 50 || p == 60 || p == 70) << p;
        const double start = local.engine().time();
        // No multiple of a listed period falls on 149, so the count does not hang on rounding at
        // the end: a period of 30 gives 4 plays and one of 70 gives 2.
        local.StepSeconds(149, 0.25f);
        auto t = ShotTimes(local, "distant_scream");
        ASSERT_EQ(t.size(), static_cast<std::size_t>(149.0 / p)) << "period " << p;
        // Even spacing over the whole run shows that the period is not drawn again after a play.
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(t[i], start + p * (i + 1), 1e-3);
    }
}

TEST_F(Ambient, AudioShotWithoutTimersWarnsAndStaysSilent) {
    Load(LevelText({Cue("[]")}));
    w.StepSeconds(100, 0.25f);
    EXPECT_TRUE(ShotTimes(w, "distant_scream").empty());
    bool warned = false;
    for (auto& m : w.engine().warnings())
        warned |= m.find("AudioShot.timers: empty list") != std::string::npos;
    EXPECT_TRUE(warned);
    // Called directly, the cue plays at once.
    Get<AudioShot>("cue").Shot();
    EXPECT_EQ(ShotTimes(w, "distant_scream").size(), 1u);
}

TEST_F(Ambient, TheFirstFilterOfEachListedObjectGetsTheCutoff) {
    Load(LevelText({R"({"id": "plain", "name": "plain", "components": [{"type": "AudioSource"}]})",
                    R"({"id": "filtered", "name": "filtered", "components": [{"type": "AudioSource"},
                    {"type": "AudioLowPassFilter", "cutoffFrequency": 3000}]})",
                    R"({"id": "gone", "name": "gone", "components": [{"type": "AudioSource"}]})",
                    R"({"id": "set", "name": "set", "components": [{"type": "SetLowPassFilter", "Sources": [
                    {"object": "plain", "component": "AudioSource"}, {"object": "gone", "component": "AudioSource"},
                    {"object": "filtered", "component": "AudioSource"}]}]})"}));
    // Destruction waits for the end of the frame, so the object is still there when the filters
    // are placed, and its entry must not upset the one listed after it.
    Destroy(&Obj("gone"));
    w.Step(1); // destroyed at the end of this frame, after the filters are placed
    auto filters = [&](const std::string& id) {
        std::vector<AudioLowPassFilter*> f;
        Obj(id).GetComponents(f);
        return f;
    };
    auto plain = filters("plain");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_FLOAT_EQ(plain[0]->cutoffFrequency, 500);
    auto filtered = filters("filtered");
    // A filter is added even where one exists, but the cutoff goes to the first one found. The old
    // filter therefore drops from 3000 to 500 and the added one is left alone.
    ASSERT_EQ(filtered.size(), 2u);
    EXPECT_FLOAT_EQ(filtered[0]->cutoffFrequency, 500);  // the one that was there first
    EXPECT_FLOAT_EQ(filtered[1]->cutoffFrequency, 5000); // the new one keeps its default
    w.Step(10);
    EXPECT_EQ(filters("plain").size(), 1u); // once, before the first frame only
}

// The setter starts inactive, so its work waits until the object it lists has been destroyed. The
// null entry is reported already at load, by its index in the list.
TEST_F(Ambient, SetLowPassFilterSkipsEntriesWhoseObjectIsGone) {
    Load(LevelText(
        {R"({"id": "gone", "name": "gone", "components": [{"type": "AudioSource"}]})",
         R"({"id": "set", "name": "set", "active": false, "components": [{"type": "SetLowPassFilter",
                    "mainCutoffFrecuency": 2, "Sources": [{"object": "gone", "component": "AudioSource"}, null]}]})"}));
    bool warned = false;
    for (auto& m : w.engine().warnings())
        warned |= m.find("SetLowPassFilter.Sources/1: empty entry") != std::string::npos;
    EXPECT_TRUE(warned);
    Destroy(&Obj("gone"));
    // This step completes the destruction; only then is the setter switched on, so it meets an
    // entry whose object no longer exists.
    w.Step(1);
    Obj("set").SetActive(true);
    w.Step(1);
    EXPECT_EQ(w.Find("gone"), nullptr);
}

TEST_F(Ambient, RandomSoundEnablePlaysOnceForEachEnabling) {
    Load(LevelText(
        {R"({"id": "radio", "name": "radio", "components": [{"type": "AudioSource", "playOnAwake": false},
                    {"type": "RandomSoundEnable", "source": {"object": "radio", "component": "AudioSource"},
                     "clips": ["audio/random/radio_static_1.wav", "audio/random/radio_static_2.wav",
                               "audio/random/radio_static_3.wav"]}]})",
         R"({"id": "empty", "name": "empty", "components": [{"type": "RandomSoundEnable", "clips": []}]})"}));
    auto shots = [&] { return w.sounds().CountEvents(AudioEvent::Kind::OneShot); };
    EXPECT_EQ(shots(), 1u); // the first enabling, at load
    w.Step(30);
    EXPECT_EQ(shots(), 1u);
    Obj("radio").SetActive(false);
    w.Step(1);
    Obj("radio").SetActive(true);
    w.Step(1);
    EXPECT_EQ(shots(), 2u);
    // rfind with position 0 matches only at the start of the name, so this is a prefix test that
    // accepts whichever of the three clips was drawn.
    for (auto& e : w.sounds().events())
        EXPECT_EQ(e.clip.rfind("radio_static_", 0), 0u) << e.clip;

    // Enabling with an empty clip list has nothing to choose from, so it must add no event and the
    // count stays at 2.
    Obj("empty").SetActive(false);
    Obj("empty").SetActive(true);
    EXPECT_EQ(shots(), 2u);
}

} // namespace
} // namespace kestrin::audiotest
