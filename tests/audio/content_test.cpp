#include "audio_fixture.h"
#include "support/alloc_counter.h"

namespace kestrin::audiotest {
namespace {

// The Facility's audio fragment, walked along the player's route toward +z: quarters, machinery hall, its
// far door, the vent duct, the washroom, storage.
TEST_F(AudioWorld, FacilityFragmentLoadsCleanlyAndActsAlongTheRoute) {
    Load(R"({"include": ["scenes/facility/audio.json"], "objects": [)" +
         Body("walker", "Player", {0, 0.95f, -20}) + "]}");
    EXPECT_TRUE(w.engine().warnings().empty()) << w.engine().warnings().front();
    auto& supp = Get<AudioSupressor>("au_suppressor");
    auto& atmo = Get<GlobalAtmosphere>("au_atmosphere");

    struct Stop {
        float z;
        bool machinery, vents, washroom;
    } route[] = {
        {-20, false, false, false},  {-14, true, false, false},   {-9, false, false, false},
        {-1.3f, false, true, false}, {18.5f, false, false, true}, {27, false, false, false},
    };
    for (const Stop& s : route) {
        SCOPED_TRACE(s.z);
        MoveTo("walker", {0, 0.95f, s.z});
        w.StepSeconds(3);
        EXPECT_EQ(Get<AudioBoxZone>("au_zone_machinery").isIn(), s.machinery);
        EXPECT_EQ(Get<AudioBoxZone>("au_zone_vents").isIn(), s.vents);
        EXPECT_EQ(Get<TriggerAmbient>("au_ambient_washroom").IsIn, s.washroom);
        EXPECT_EQ(atmo.playAtmosphere(), !(s.machinery || s.vents));
        EXPECT_EQ(supp.isSupressing(), s.vents);
        if (s.vents) {
            EXPECT_LT(supp.currentLowpass, 3000);
            float v = 0;
            ASSERT_TRUE(supp.audioMixers[0]->GetFloat("LowpassInterior", v));
            EXPECT_FLOAT_EQ(v, supp.currentLowpass);
        }
        if (s.washroom) {
            EXPECT_GT(VolumeOf("au_drip_source"), 0.45f);
        }
    }
    // The cue with periods of 8, 12 or 16 s has played by now; the hiss wears its 500 Hz filter.
    EXPECT_GE(w.sounds().CountEvents(AudioEvent::Kind::OneShot, "distant_scream"), 1u);
    auto* filter = Obj("au_hiss_source").GetComponent<AudioLowPassFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_FLOAT_EQ(filter->cutoffFrequency, 500);
}

// Fades, flags and cutoff writes run every frame of every level: they must not allocate. (The frame itself
// records a trace event for each volume change, so the steps are counted on their own.)
TEST_F(AudioWorld, PerFrameStepsAllocateNothing) {
    Load(R"({"include": ["scenes/facility/audio.json"], "objects": [)" +
         Body("walker", "Player", {0, 0.95f, -3}) + "]}");
    w.Step(5);
    std::vector<Component*> steps = {
        &Get<GlobalAtmosphere>("au_atmosphere"), &Get<AudioSupressor>("au_suppressor"),
        &Get<AudioBoxZone>("au_zone_vents"), &Get<TriggerAmbient>("au_ambient_washroom")};
    EXPECT_EQ(testing::CountAllocations([&] {
                  for (int i = 0; i < 60; ++i)
                      for (Component* c : steps)
                          c->Update();
              }),
              0u);
}

} // namespace
} // namespace kestrin::audiotest
