// What the game did, seen from outside: the state dump holds what each facility keeps for a component, and
// the trace tells plays from one-shots and reports moving values where they start and end.
#include "platform/animation.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/level.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using namespace kestrin;
using namespace kestrin::testing;
using nlohmann::json;

namespace {

// Shared by all tests here. The expected numbers come from it: the volume fade starts from 0.4,
// the filter's own cutoff is 1200, and the emission factor of 0.25 is the level's value that a
// renderer's copy must not be confused with.
constexpr const char* kLevel = R"({
  "render": {"fog": true, "fogColor": [0.1, 0.2, 0.3], "fogMode": "Exponential", "fogStartDistance": 2,
             "fogEndDistance": 30},
  "objects": [
  {"id": "rig", "name": "Rig", "components": [{"type": "Animator", "controller": "controllers/player.json"}]},
  {"id": "speaker", "name": "Speaker", "components": [
    {"type": "AudioSource", "clip": "audio/atmosphere/facility_hum.wav", "loop": true, "volume": 0.4,
     "mixer": "audio/mixers/Interior.json"},
    {"type": "AudioLowPassFilter", "cutoffFrequency": 1200}]},
  {"id": "lamp", "name": "Lamp", "components": [
    {"type": "MeshRenderer", "shadowCastingMode": "TwoSided", "materialName": "Bulb",
     "materialFloatNames": ["_EmissionFactor"], "materialFloatValues": [0.25]}]},
  {"id": "slider", "name": "Slider", "components": [{"type": "Slider", "value": 0.3}]},
  {"id": "quality", "name": "Quality", "components": [{"type": "Dropdown", "options": ["Low", "High"], "value": 1}]},
  {"id": "mute", "name": "Mute", "components": [{"type": "Toggle", "isOn": true}]}
]})";

// Returns a pointer into `dump`, so the dump has to outlive it, or null when the object or the
// component is not there. With several components of one type, the first is returned.
const json* DumpedComponent(const json& dump, const std::string& id, const std::string& type) {
    for (auto& o : dump["objects"])
        if (o["id"] == id)
            for (auto& c : o["components"])
                if (c["type"] == type) return &c;
    return nullptr;
}

// The pointers lead into the World's own event list. Collect them after the last step of interest
// and do not use them once events have been cleared or added.
std::vector<const TraceEvent*> Events(const World& w, const std::string& kind) {
    std::vector<const TraceEvent*> out;
    for (auto& e : w.events())
        if (e.kind == kind) out.push_back(&e);
    return out;
}

} // namespace

TEST(StateDump, HoldsWhatEachFacilityKeepsForItsComponents) {
    World w;
    ASSERT_TRUE(w.LoadText(kLevel));
    w.Step();
    Engine& e = w.engine();
    auto* anim = w.Find("rig")->GetComponent<Animator>();
    anim->SetFloat("Forward", 0.5f);
    anim->SetFloat("Right", 1, 0.1f, 0.1f); // damped: halfway in one step
    anim->SetBool("Run", true);
    anim->SetIKPosition(AvatarIKGoal::LeftHand, Vector3(1, 2, 3));
    anim->SetIKPositionWeight(AvatarIKGoal::LeftHand, 0.75f);
    // The constructor takes w first, so this is y = 1. The dump writes x, y, z, w and therefore
    // shows [0, 1, 0, 0].
    anim->SetIKRotation(AvatarIKGoal::RightFoot, Quaternion(0, 0, 1, 0)); // w, x, y, z
    anim->SetIKRotationWeight(AvatarIKGoal::RightFoot, 0.5f);
    auto* source = w.Find("speaker")->GetComponent<AudioSource>();
    ASSERT_TRUE(source->mixer);
    // Higher than the 1200 of the source's own filter, so the dump can show which of the two wins.
    ASSERT_TRUE(source->mixer->SetFloat("LowpassInterior", 8000));
    w.Find("lamp")->GetComponent<MeshRenderer>()->material().SetFloat("_EmissionFactor", 0.8f);
    e.input().cursorLocked = true;
    e.app().targetFrameRate = 30;
    e.render().quality.level = 0;
    e.render().quality.shadowResolution = ShadowResolution::Low;
    e.render().quality.shadows = ShadowQuality::HardOnly;
    e.render().quality.shadowDistance = 12;

    // No step lies between the changes above and this call: the dump has to read the live state of
    // each facility, not a copy taken during the last frame.
    json dump = json::parse(DumpState(e));

    const json* a = DumpedComponent(dump, "rig", "Animator");
    ASSERT_TRUE(a && a->contains("facility"));
    const json& params = (*a)["facility"]["parameters"];
    // Compared exactly because 0.5 has an exact binary form. Values such as 0.4 or 0.8 change
    // slightly when a float is widened to a double, so those checks use a tolerance.
    EXPECT_EQ(params["Forward"], (json{{"type", "Float"}, {"value", 0.5}}));
    EXPECT_NEAR(params["Right"]["value"].get<double>(), 0.5, 1e-6);
    EXPECT_EQ(params["Run"], (json{{"type", "Bool"}, {"value", true}}));
    const json& ik = (*a)["facility"]["ik"];
    EXPECT_EQ(ik["LeftHand"]["position"], json::array({1.0, 2.0, 3.0}));
    EXPECT_EQ(ik["LeftHand"]["positionWeight"], 0.75);
    EXPECT_EQ(ik["LeftHand"]["positionSet"], true);
    EXPECT_EQ(ik["RightFoot"]["rotation"], json::array({0.0, 1.0, 0.0, 0.0})); // x, y, z, w
    EXPECT_EQ(ik["RightFoot"]["rotationWeight"], 0.5);
    // A goal that was never set is still dumped, marked as not set.
    EXPECT_EQ(ik["LeftFoot"]["positionSet"], false);

    const json* s = DumpedComponent(dump, "speaker", "AudioSource");
    ASSERT_TRUE(s && s->contains("facility"));
    const json& play = (*s)["facility"];
    EXPECT_EQ(play["clip"], "facility_hum");
    EXPECT_EQ(play["playing"], true);
    EXPECT_NEAR(play["volume"].get<double>(), 0.4, 1e-6);
    EXPECT_EQ(play["loop"], true);
    // The mixer's filter comes first, then the components on the object. Both are listed, although
    // only the lower cutoff decides what is heard.
    ASSERT_EQ(play["filters"].size(), 2u);
    EXPECT_EQ(play["filters"][0]["type"], "mixerLowpass");
    EXPECT_EQ(play["filters"][0]["cutoffFrequency"], 8000.0);
    EXPECT_EQ(play["filters"][1]["type"], "AudioLowPassFilter");
    EXPECT_EQ(play["filters"][1]["cutoffFrequency"], 1200.0);
    EXPECT_EQ(play["lowpassHz"], 1200.0) << "the lower of the two is heard";
    EXPECT_EQ(dump["mixers"]["Interior"]["exposed"]["LowpassInterior"], 8000.0);
    // Exposed by the mixer but never set here, so the dump lists more than the parameters the game
    // has touched.
    EXPECT_EQ(dump["mixers"]["Interior"]["exposed"]["InteriorVolume"], 0.0);

    const json* r = DumpedComponent(dump, "lamp", "MeshRenderer");
    ASSERT_TRUE(r && r->contains("facility"));
    EXPECT_EQ((*r)["facility"]["shadowCastingMode"], "TwoSided");
    // Asking for material() gave this renderer a copy of its own, which the name shows. The float
    // set above went to that copy.
    EXPECT_EQ((*r)["facility"]["material"]["name"], "Bulb (copy)");
    EXPECT_NEAR((*r)["facility"]["material"]["floats"]["_EmissionFactor"].get<double>(), 0.8, 1e-6)
        << "the renderer's own copy, not the level's value";

    // Each control reports its value in its own shape: a number, an index with its text, or a
    // boolean. The slider's expected value is built from the float 0.3f so that it widens to the
    // same double as the dumped one and can be compared exactly.
    for (auto [id, type, value] : {std::tuple{"slider", "Slider", json(0.3f)},
                                   std::tuple{"quality", "Dropdown", json{{"index", 1}, {"text", "High"}}},
                                   std::tuple{"mute", "Toggle", json(true)}}) {
        const json* c = DumpedComponent(dump, id, type);
        ASSERT_TRUE(c && c->contains("facility")) << id;
        EXPECT_EQ((*c)["facility"]["value"], value) << id;
        EXPECT_TRUE((*c)["facility"].contains("screenRect")) << id;
    }

    EXPECT_EQ(dump["input"]["cursorLocked"], true);
    const json& rs = dump["renderSettings"];
    EXPECT_EQ(rs["fog"], true);
    EXPECT_NEAR(rs["fogColor"][2].get<double>(), 0.3, 1e-6);
    EXPECT_EQ(rs["fogMode"], "Exponential");
    EXPECT_EQ(rs["fogStartDistance"], 2.0);
    EXPECT_EQ(rs["fogEndDistance"], 30.0);
    EXPECT_EQ(rs["qualityLevel"], 0);
    EXPECT_EQ(rs["shadowResolution"], "Low");
    EXPECT_EQ(rs["shadows"], "HardOnly");
    EXPECT_EQ(rs["shadowDistance"], 12.0);
    EXPECT_EQ(rs["targetFrameRate"], 30);
}

TEST(Trace, TellsAOneShotAndARestartFromAPlay) {
    World w;
    ASSERT_TRUE(w.LoadText(kLevel));
    w.Step();
    auto* source = w.Find("speaker")->GetComponent<AudioSource>();
    // Drops what loading and the first frame recorded, including the start of the looping source.
    w.ClearEvents();
    source->PlayOneShot(source->clip);
    source->Play(); // over its own playing sound
    source->Stop();
    source->Play();
    // Four calls give three events of this kind, as Stop is not a "sound". Get returns an empty
    // string for an attribute the event does not have, which is how a plain play is recognised.
    auto sounds = Events(w, "sound");
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0]->Get("oneShot"), "true");
    EXPECT_EQ(sounds[0]->Get("restarted"), "");
    EXPECT_EQ(sounds[1]->Get("oneShot"), "");
    EXPECT_EQ(sounds[1]->Get("restarted"), "true");
    EXPECT_EQ(sounds[2]->Get("oneShot"), "");
    EXPECT_EQ(sounds[2]->Get("restarted"), "") << "a play after a stop starts afresh";
}

TEST(Trace, VolumeAndMixerFadesAreToldWhereTheyStartAndEnd) {
    World w;
    ASSERT_TRUE(w.LoadText(kLevel));
    w.Step();
    auto* source = w.Find("speaker")->GetComponent<AudioSource>();
    AudioMixer& mixer = *source->mixer;
    w.ClearEvents();
    // A fade over half a second, then a hold; then a jump.
    for (int f = 1; f <= 30; ++f) {
        // Ends at f = 30 with 0.4 + 0.6 = 1 for the volume and 22000 - 12000 = 10000 for the
        // mixer, the values checked below.
        source->volume = 0.4f + 0.02f * f;
        mixer.SetFloat("LowpassInterior", 22000 - 400.0f * f);
        w.Step();
    }
    // The hold is needed for the fade to be seen as ended: an end is reported only when a frame
    // passes without a change.
    w.Step(30);
    // A jump in a single frame is told like a fade, with a start and an end, which brings the
    // volume events to four. The mixer is left alone here and stays at two.
    source->volume = 0.2f;
    w.Step(5);

    auto volume = Events(w, "volume");
    ASSERT_EQ(volume.size(), 4u) << "two fades, each told twice, not once a frame";
    EXPECT_EQ(volume[0]->Get("fade"), "start");
    EXPECT_EQ(volume[0]->Get("from"), "0.4");
    EXPECT_EQ(volume[1]->Get("fade"), "end");
    EXPECT_EQ(volume[1]->Get("volume"), "1");
    // The first change falls in frame N and the thirtieth in N + 29, so the first still frame is N
    // + 30.
    EXPECT_EQ(volume[1]->frame, volume[0]->frame + 30) << "ends in the first frame it holds still";
    EXPECT_EQ(volume[2]->Get("fade"), "start");
    EXPECT_EQ(volume[2]->Get("from"), "1");
    EXPECT_EQ(volume[3]->Get("volume"), "0.2");
    EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::Volume), 4u) << "observers hear the same";

    auto mix = Events(w, "mixer");
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_EQ(mix[0]->Get("mixer"), "Interior");
    EXPECT_EQ(mix[0]->Get("parameter"), "LowpassInterior");
    EXPECT_EQ(mix[0]->Get("fade"), "start");
    EXPECT_EQ(mix[0]->Get("from"), "22000");
    EXPECT_EQ(mix[1]->Get("fade"), "end");
    EXPECT_EQ(mix[1]->Get("value"), "10000");
}

TEST(Trace, AnimatorParametersAreToldWhenTheyChange) {
    World w;
    ASSERT_TRUE(w.LoadText(kLevel));
    w.Step();
    auto* anim = w.Find("rig")->GetComponent<Animator>();
    w.ClearEvents();
    anim->SetBool("Run", true);
    anim->SetBool("Run", true); // no change, nothing told
    w.Step();
    // A damped float driven toward 1 every frame for two seconds: told at most every 0.1 s, and once settled.
    for (int f = 0; f < 120; ++f) {
        // Damping needs a call per frame, each moving the value part of the way toward 1. The last
        // argument matches the length of one step.
        anim->SetFloat("Forward", 1, 0.1f, 1.0f / 60);
        w.Step();
    }
    auto events = Events(w, "animator");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0]->Get("parameter"), "Run");
    EXPECT_EQ(events[0]->Get("value"), "true");
    std::vector<const TraceEvent*> forward;
    for (auto* e : events)
        if (e->Get("parameter") == "Forward") forward.push_back(e);
    ASSERT_GE(forward.size(), 3u);
    // Two seconds at one event per 0.1 s give 20, with room for one at the start and one for the
    // settled value.
    EXPECT_LE(forward.size(), 22u);
    // The last pair is left out, because the settled value may be told sooner than 0.1 s after the
    // event before it.
    for (std::size_t i = 1; i + 1 < forward.size(); ++i)
        EXPECT_GE(forward[i]->time - forward[i - 1]->time, 0.1 - 1e-6) << "event " << i;
    EXPECT_NEAR(std::stof(forward.back()->Get("value")), 1.0f, 1e-3f) << "the settled value is told";
    // The drive goes on for two seconds, so the last event shows that repeating the same target
    // stops being reported once the value has settled.
    EXPECT_LT(forward.back()->time, 1.5) << "settles well before the drive stops";
    // The count is taken before the extra frames and no event pointer is used after them, since
    // new events could move the list.
    std::size_t told = w.events().size();
    w.Step(30);
    EXPECT_EQ(w.events().size(), told) << "a settled parameter is quiet";
}
