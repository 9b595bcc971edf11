// Character footsteps: motion threshold, surface by tag, the strict time gate.
#include "characters_fixture.h"

namespace kestrin::testing {
namespace {

// A walker standing on a floor with the given tag; its motion parameter "Walk" is set by the test.
std::vector<std::string> Walker(const std::string& floorTag, const std::string& extra = "") {
    // The extra fields go in just before the last character of the component's text, its closing
    // brace. So extra must be empty or begin with a comma, as in , "groundDistance": 0.
    std::string steps = Steps("walker", "Walk");
    steps.insert(steps.size() - 1, extra);
    return {Floor(floorTag),
            R"({"id": "walker", "name": "Walker", "layer": 2, "position": [0, 0, 0], "components": [
        {"type": "Animator", "controller": "controllers/civilian.json"},
        {"type": "AudioSource", "playOnAwake": false}, )" +
                steps + "]}"};
}

// Counts the one-shot sounds logged since the last ClearEvents, matched by the object's name
// "Walker" and not by its id "walker".
std::size_t Steps(World& w) {
    std::size_t n = 0;
    for (auto& e : w.sounds().events())
        if (e.kind == AudioEvent::Kind::OneShot && e.object == "Walker") ++n;
    return n;
}

struct SurfaceCase {
    const char* name;
    std::string floorTag;
    std::string extra;
    float motion;
    bool sounds;
    // Read only when sounds is true; the silent cases leave it empty.
    const char* clipPrefix;
};

class CharacterFootsteps : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(CharacterFootsteps, SoundOnlyWhenMovingOnAListedSurface) {
    RegisterAll();
    World w;
    ASSERT_TRUE(w.LoadText(LevelText(Walker(GetParam().floorTag, GetParam().extra))));
    Comp<Animator>(w, "walker")->SetFloat("Walk", GetParam().motion);
    w.StepSeconds(1);
    EXPECT_EQ(Steps(w) > 0, GetParam().sounds);
    if (GetParam().sounds)
        for (auto& e : w.sounds().events())
            if (e.kind == AudioEvent::Kind::OneShot) {
                // Searching backwards from position 0 can match only at the very start, so a
                // result of 0 means the clip name begins with the prefix.
                EXPECT_EQ(e.clip.rfind(GetParam().clipPrefix, 0), 0u) << e.clip;
            }
}

// The threshold is inclusive: 0.1 sounds and 0.0999 does not. PairedByPosition shows that a tag
// picks its clips by its index in Tags: "Metal" put first plays the concrete_ clips.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterFootsteps,
    ::testing::Values(SurfaceCase{"AtThreshold", "Concrete", "", 0.1f, true, "concrete_"},
                      SurfaceCase{"BelowThreshold", "Concrete", "", 0.0999f, false, ""},
                      SurfaceCase{"Wood", "Wood", "", 1, true, "wood_"},
                      SurfaceCase{"Untagged", "Untagged", "", 1, false, ""},
                      SurfaceCase{"Unlisted", "Finish", "", 1, false, ""},
                      SurfaceCase{"PairedByPosition", "Metal",
                                  R"(, "Tags": ["Metal", "Grass", "Dirt", "Concrete", "Water", "Wood"])", 1,
                                  true, "concrete_"},
                      SurfaceCase{"NoGroundDistance", "Concrete", R"(, "groundDistance": 0)", 1, false, ""},
                      SurfaceCase{"EmptySetSilent", "Concrete", R"(, "Concrete": null)", 1, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Frame times that are exact binary fractions land on the gate exactly: a step there must wait for the next
// frame.
TEST(NpcFootStepSystem, SoundsOnlyStrictlyAfterTheGate) {
    RegisterAll();
    struct Case {
        bool running;
        float rate; // exact binary period
        float dt;
        // Walking at 2 steps a second gives a period of 0.5. The step at 0.25 sets the gate to
        // 0.75; the frame at 0.75 only equals it, so the next step comes at 1.0, and the one after
        // at 1.75 for a gate of 1.5. Running halves all these times.
        std::vector<double> expected;
    } cases[] = {{false, 2, 0.25f, {0.25, 1.0, 1.75}}, {true, 4, 0.125f, {0.125, 0.5, 0.875}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.running ? "running" : "walking");
        World w;
        ASSERT_TRUE(w.LoadText(LevelText(Walker("Concrete"))));
        Comp<Animator>(w, "walker")->SetFloat("Walk", 1);
        auto* f = Comp<NpcFootStepSystem>(w, "walker");
        f->isRunning = c.running;
        (c.running ? f->runInterval : f->interval) = c.rate;
        w.Step(7, c.dt);
        std::vector<double> times;
        for (auto& e : w.sounds().events())
            if (e.kind == AudioEvent::Kind::OneShot) times.push_back(e.time);
        // Exact comparison of doubles holds because every time here is a sum of powers of two.
        EXPECT_EQ(times, c.expected);
    }
}

TEST(NpcFootStepSystem, RatesAndTheGateCarriedAcrossPace) {
    RegisterAll();
    World w;
    ASSERT_TRUE(w.LoadText(LevelText(Walker("Grass"))));
    auto* f = Comp<NpcFootStepSystem>(w, "walker");
    Comp<Animator>(w, "walker")->SetFloat("Walk", 0.5f);
    w.StepSeconds(3);
    std::size_t walking = Steps(w);
    // Three seconds at two a second allow six steps; five is accepted because each step slips to
    // the first frame past its gate.
    EXPECT_GE(walking, 5u);
    EXPECT_LE(walking, 6u) << "two steps a second at most";
    // Switching to a run keeps the walking gate.
    float gate = f->stepGate();
    f->isRunning = true;
    w.sounds().ClearEvents();
    // The frame that passes the gate may already sound, so silence is checked only for frames at
    // or before it.
    while (w.engine().time() < gate) {
        w.Step();
        if (w.engine().time() <= gate) {
            EXPECT_EQ(Steps(w), 0u);
        }
    }
    // Drops a step made by the frame that crossed the gate, so the count covers just the next
    // three seconds: 3 times 3.2 is 9.6, hence 9 or 10.
    w.sounds().ClearEvents();
    w.StepSeconds(3);
    EXPECT_GE(Steps(w), 9u);
    EXPECT_LE(Steps(w), 10u) << "3.2 steps a second at most";
    // Switched off, it makes no steps.
    f->SetEnabled(false);
    w.sounds().ClearEvents();
    w.StepSeconds(1);
    EXPECT_EQ(Steps(w), 0u);
}

} // namespace
} // namespace kestrin::testing
