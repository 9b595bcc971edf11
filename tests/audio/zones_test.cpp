#include "audio_fixture.h"

#include <cmath>

namespace kestrin::audiotest {
namespace {

constexpr Vector3 kOutside{0, 0.95f, -10};
constexpr float kFrame = 1.0f / 60.0f;

using Zones = AudioWorld;

TEST_F(Zones, EnteringFadesTheZoneUpAndTheAmbienceDownByTheFrameTime) {
    Load(LevelText(
        {Body("player", "Player", kOutside), Zone("zone", {0, 1.5f, 0}, R"("maxVolume": 1)"), Atmosphere()}));
    w.Step(5);
    EXPECT_FLOAT_EQ(VolumeOf("zone"), 0);
    EXPECT_FLOAT_EQ(VolumeOf("atmo"), 1);

    // The body enters in the first of these frames; each frame closes 1/60 of the gap.
    MoveTo("player", {0, 0.95f, 0});
    w.Step(60);
    EXPECT_TRUE(Get<AudioBoxZone>("zone").isIn());
    EXPECT_NEAR(VolumeOf("zone"), 1 - std::pow(59.0 / 60.0, 60), 1e-5); // about 0.64
    EXPECT_NEAR(VolumeOf("atmo"), std::pow(59.0 / 60.0, 60), 1e-5);     // about 36% of where it was
    EXPECT_FALSE(Get<GlobalAtmosphere>("atmo").playAtmosphere());

    // Paused: the fades stand still, the flags still follow the body.
    w.engine().SetTimeScale(0);
    const float zone = VolumeOf("zone"), atmo = VolumeOf("atmo");
    MoveTo("player", kOutside);
    w.Step(30);
    EXPECT_FALSE(Get<AudioBoxZone>("zone").isIn());
    EXPECT_TRUE(Get<GlobalAtmosphere>("atmo").playAtmosphere());
    EXPECT_FLOAT_EQ(VolumeOf("zone"), zone);
    EXPECT_FLOAT_EQ(VolumeOf("atmo"), atmo);

    w.engine().SetTimeScale(1);
    w.Step(1);
    EXPECT_NEAR(VolumeOf("zone"), zone * (1 - kFrame), 1e-6);
    EXPECT_NEAR(VolumeOf("atmo"), atmo + (1 - atmo) * kFrame, 1e-6);
    // Playback itself is never started or stopped by the zone: the sources play from the start.
    EXPECT_TRUE(Get<AudioSource>("zone").isPlaying());
    EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::Stop), 0u);
}

TEST_F(Zones, OverlappingZonesKeepPlainFlags) {
    // a spans z -2..2, b spans z 1..5; the body (radius 0.4) stands in both at z 1.5.
    Load(LevelText({Body("player", "Player", kOutside), Zone("a", {0, 1.5f, 0}, ""),
                    Zone("b", {0, 1.5f, 3}, ""), Atmosphere()}));
    auto& atmo = Get<GlobalAtmosphere>("atmo");
    MoveTo("player", {0, 0.95f, -1});
    w.Step(10);
    MoveTo("player", {0, 0.95f, 1.5f});
    w.Step(10);
    EXPECT_TRUE(Get<AudioBoxZone>("a").isIn());
    EXPECT_TRUE(Get<AudioBoxZone>("b").isIn());
    EXPECT_FALSE(atmo.playAtmosphere());

    // Leaving a while still inside b turns the ambience back up; b's own sound keeps rising.
    MoveTo("player", {0, 0.95f, 4});
    w.Step(1);
    EXPECT_FALSE(Get<AudioBoxZone>("a").isIn());
    EXPECT_TRUE(Get<AudioBoxZone>("b").isIn());
    EXPECT_TRUE(atmo.playAtmosphere());
    const float b = VolumeOf("b"), a = VolumeOf("a");
    w.Step(30);
    EXPECT_GT(VolumeOf("b"), b);
    EXPECT_LT(VolumeOf("a"), a);
}

TEST_F(Zones, OnlyTheTagPlayerCountsAndOnlySuppressingZonesTouchTheSuppressor) {
    struct Case {
        const char* tag;
        const char* mode;
        bool zoneIn, supressing;
    } cases[] = {
        {"Player", "None", true, false},
        {"Player", "Supress", true, true},
        {"Character", "Supress", false, false},
        {"Untagged", "None", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.mode);
        Load(LevelText({Body("body", c.tag, kOutside),
                        Zone("zone", {0, 1.5f, 0}, std::string(R"("supressMode": ")") + c.mode + "\""),
                        Atmosphere(), Suppressor()}));
        w.Step(2);
        MoveTo("body", {0, 0.95f, 0});
        w.Step(2);
        EXPECT_EQ(Get<AudioBoxZone>("zone").isIn(), c.zoneIn);
        EXPECT_EQ(Get<GlobalAtmosphere>("atmo").playAtmosphere(), !c.zoneIn);
        EXPECT_EQ(Get<AudioSupressor>("supp").isSupressing(), c.supressing);
        MoveTo("body", kOutside);
        w.Step(2);
        EXPECT_FALSE(Get<AudioBoxZone>("zone").isIn());
        EXPECT_FALSE(Get<AudioSupressor>("supp").isSupressing());
        EXPECT_TRUE(Get<GlobalAtmosphere>("atmo").playAtmosphere());
    }
}

TEST_F(Zones, SuppressionSetsInFourTimesAsFastAsItClears) {
    Load(LevelText(
        {Suppressor(R"("audioMixers": ["audio/mixers/Interior.json", "audio/mixers/Ambience.json"])"),
         R"({"id": "bare", "name": "bare", "components": [{"type": "AudioSupressor", "audioMixers": []}]})"}));
    auto& s = Get<AudioSupressor>("supp");
    auto& bare = Get<AudioSupressor>("bare");
    w.Step(10);
    EXPECT_FLOAT_EQ(s.currentLowpass, 22000); // a level starts unmuffled

    s.Supress();
    bare.Supress();
    w.Step(1);
    const float fast = (22000 - s.currentLowpass) / (22000 - 1000);
    EXPECT_NEAR(fast, 2 * kFrame, 1e-5);
    w.Step(59);
    const double expectLow = 1000 + 21000 * std::pow(1 - 2 * kFrame, 60); // about 87% of the gap in a second
    EXPECT_NEAR(s.currentLowpass, expectLow, 0.5);
    for (const auto& m : s.audioMixers) {
        float v = 0;
        ASSERT_TRUE(m->GetFloat("LowpassInterior", v));
        EXPECT_FLOAT_EQ(v, s.currentLowpass) << m->name;
        EXPECT_FLOAT_EQ(m->lowpassCutoff, s.currentLowpass) << m->name;
    }
    // With no mixer to write to, the cutoff still moves the same way.
    EXPECT_FLOAT_EQ(bare.currentLowpass, s.currentLowpass);

    s.Normal();
    const float before = s.currentLowpass;
    w.Step(1);
    const float slow = (s.currentLowpass - before) / (22000 - before);
    EXPECT_NEAR(slow, 0.5f * kFrame, 1e-5);
    EXPECT_NEAR(fast / slow, 4, 1e-2);
    w.Step(59);
    EXPECT_NEAR(s.currentLowpass, 22000 - (22000 - before) * std::pow(1 - 0.5 * kFrame, 60), 0.5);
}

TEST_F(Zones, LevelFaultsLoadWithWarningsAndNothingCrashes) {
    // No ambience and no suppressor in the level, a zone without a source, a zone whose box is solid, a
    // mixer that does not expose the cutoff and an empty mixer slot.
    Load(LevelText(
        {Body("player", "Player", kOutside), Zone("zone", {0, 1.5f, 0}, R"("supressMode": "Supress")"),
         R"({"id": "mute", "name": "mute", "position": [0, 1.5, 0], "components": [
                    {"type": "BoxCollider", "isTrigger": true, "size": [4, 3, 4]}, {"type": "AudioBoxZone"}]})",
         R"({"id": "solid", "name": "solid", "position": [20, 1.5, 0], "components": [
                    {"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "AudioSource", "loop": true},
                    {"type": "AudioBoxZone"}]})",
         R"({"id": "supp2", "name": "supp2", "active": false, "components": [{"type": "AudioSupressor",
                    "audioMixers": ["audio/mixers/Music.json", null]}]})"}));
    auto has = [&](const std::string& part) {
        for (auto& m : w.engine().warnings())
            if (m.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("\"mute\" (mute), AudioBoxZone.source: the object has no audio source"));
    EXPECT_TRUE(has("\"solid\" (solid), AudioBoxZone.bCollider: the box volume is not a trigger"));
    EXPECT_TRUE(has("AudioSupressor.audioMixers/0: mixer \"Music\" exposes no \"LowpassInterior\""));
    EXPECT_TRUE(has("AudioSupressor.audioMixers/1: empty entry"));

    MoveTo("player", {0, 0.95f, 0});
    w.Step(30);
    EXPECT_TRUE(Get<AudioBoxZone>("zone").isIn());
    EXPECT_TRUE(Get<AudioBoxZone>("mute").isIn());
    EXPECT_GT(VolumeOf("zone"), 0.3f);
    MoveTo("player", kOutside);
    w.Step(30);
    EXPECT_FALSE(Get<AudioBoxZone>("zone").isIn());
}

} // namespace
} // namespace kestrin::audiotest
