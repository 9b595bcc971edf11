/*
 * Checks when footsteps sound, how far apart they are and which surface's clips they use. Each
 * test builds a level from a tagged floor, a player body and a steps object whose controller
 * refers to the body, its animator and an audio source. It then sets the input, steps the world
 * and reads the one-shot sounds recorded with their game times. Tests that go through cases
 * needing a different level create a fresh World for each, so nothing carries over from one to the
 * next.
 */
#include "player_rig.h"

#include <vector>

namespace kestrin::testing {
namespace {

const char* const kSix = R"(["Concrete", "Grass", "Dirt", "Metal", "Water", "Wood"])";

// Gives a JSON list of three clips, for example grass_1.wav to grass_3.wav; the tests recognise a
// surface by the name before the underscore.
std::string Clips(const std::string& surface) {
    return R"(["player/steps/)" + surface + R"(_1.wav", "player/steps/)" + surface +
           R"(_2.wav", "player/steps/)" + surface + R"(_3.wav"])";
}

// Whatever is passed as extra goes in after the last clip list, so it must begin with a comma. It
// may repeat a field already written, as the "Dirt": [] case does, and the tests count on the
// later value winning.
std::string StepsJson(const std::string& tags = kSix, const std::string& extra = "") {
    return R"({"id": "steps", "name": "Steps", "components": [{"type": "AudioSource", "playOnAwake": false},
        {"type": "FootstepsController", "movement": {"object": "body", "component": "PlayerController"},
         "characterAnimRoot": {"object": "body", "component": "Animator"}, "PlayerPos": {"object": "body"},
         "Tags": )" +
           tags + R"(, "Source": {"object": "steps", "component": "AudioSource"},
         "Concrete": )" +
           Clips("concrete") + R"(, "Grass": )" + Clips("grass") + R"(, "Dirt": )" + Clips("dirt") +
           R"(, "Metal": )" + Clips("metal") + R"(, "Water": )" + Clips("water") + R"(, "Wood": )" +
           Clips("wood") + extra + "}]}";
}

class Footsteps : public PlayerWorld {
  protected:
    void LoadOn(const std::string& floorTag, const std::string& tags = kSix, const std::string& extra = "") {
        // Far back on the floor, so that a run stays on it.
        Load(LevelText({FloorJson(floorTag), BodyJson("Windows", "[0, 0.95, -18]"), StepsJson(tags, extra)}));
        w.Step(10); // at rest: the walking speed is set and the body settles on the floor
        // Drops sounds made while settling, so that Heard() starts from the moment a test sets its
        // input.
        w.sounds().ClearEvents();
    }
    FootstepsController* steps() { return Get<FootstepsController>("steps"); }
    // Game times and clip names of the steps heard so far.
    std::vector<std::pair<double, std::string>> Heard() {
        std::vector<std::pair<double, std::string>> out;
        for (auto& e : w.sounds().events())
            if (e.kind == AudioEvent::Kind::OneShot && e.object == "Steps") out.emplace_back(e.time, e.clip);
        return out;
    }
};

TEST_F(Footsteps, CadenceIsTwoStepsASecondWalkingAndThreePointTwoRunning) {
    LoadOn("Grass");
    Axes(0, 1);
    w.StepSeconds(3);
    auto walk = Heard();
    // Three seconds at two steps a second: about 0, 0.5, 1, 1.5, 2 and 2.5 seconds after the
    // start.
    ASSERT_EQ(walk.size(), 6u);
    // Ten settling frames have already passed on the game clock, so they are taken off first.
    EXPECT_LT(walk[0].first - 10 * kDt, 1.5 * kDt); // the first qualifying frame sounds at once
    for (std::size_t i = 1; i < walk.size(); ++i) {
        // Steps can only sound on a frame, so an interval may miss its length by up to one frame,
        // plus rounding.
        EXPECT_NEAR(walk[i].first - walk[i - 1].first, 0.5, kDt + 1e-4) << i;
        EXPECT_EQ(walk[i].second.rfind("grass_", 0), 0u) << walk[i].second;
    }
    in().keys = {"left shift"};
    w.StepSeconds(3);
    auto all = Heard();
    ASSERT_GT(all.size(), walk.size() + 5);
    // The interval already running at the switch ends at its walking length; the ones after are shorter.
    EXPECT_NEAR(all[walk.size()].first - walk.back().first, 0.5, kDt + 1e-4);
    // 1 / 3.2 steps a second = 0.3125 s.
    for (std::size_t i = walk.size() + 1; i < all.size(); ++i)
        EXPECT_NEAR(all[i].first - all[i - 1].first, 0.3125, kDt + 1e-4) << i;
    EXPECT_TRUE(steps()->IsRunning);
    EXPECT_FLOAT_EQ(steps()->Cadence, 3.2f);
}

TEST_F(Footsteps, InputMustPassHalfOnEitherAxis) {
    // The first case puts both axes at exactly 0.5: the limit itself is not enough, and the axes
    // are not combined, since their joint length of about 0.71 would pass.
    struct Case {
        float h, v;
        bool heard;
    } cases[] = {
        {0.5f, 0.5f, false}, {0.51f, 0, true}, {0, 0.51f, true}, {-0.6f, 0, true}, {0, -0.51f, true}};
    LoadOn("Concrete");
    for (const Case& c : cases) {
        w.sounds().ClearEvents();
        Axes(c.h, c.v);
        // Long enough to outlast the half-second interval that the case before may have left
        // running.
        w.StepSeconds(1);
        EXPECT_EQ(!Heard().empty(), c.heard) << c.h << ", " << c.v;
        EXPECT_FLOAT_EQ(steps()->x, std::fabs(c.h));
    }
}

TEST_F(Footsteps, SurfaceIsRecognisedByTag) {
    struct Case {
        const char* tag;
        const char* clipPrefix; // nullptr: silent
    } cases[] = {{"Concrete", "concrete_"}, {"Grass", "grass_"}, {"Dirt", "dirt_"},     {"Metal", "metal_"},
                 {"Water", "water_"},       {"Wood", "wood_"},   {"Untagged", nullptr}, {"Danger", nullptr}};
    for (const Case& c : cases) {
        World fresh;
        fresh.engine().input().SetManual(true);
        ASSERT_TRUE(fresh.LoadText(LevelText({FloorJson(c.tag), BodyJson("Windows"), StepsJson()})));
        fresh.Step(10);
        fresh.engine().input().manual().axisOverrides = {{"Vertical", 1}};
        fresh.StepSeconds(2);
        std::size_t n = 0;
        for (auto& e : fresh.sounds().events()) {
            if (e.kind != AudioEvent::Kind::OneShot) continue;
            ++n;
            // Stops the test here for a silent surface, before the null prefix reaches rfind
            // below.
            ASSERT_NE(c.clipPrefix, nullptr) << c.tag << " played " << e.clip;
            EXPECT_EQ(e.clip.rfind(c.clipPrefix, 0), 0u) << c.tag << " played " << e.clip;
        }
        if (c.clipPrefix) {
            // Steps at about 0, 0.5, 1 and 1.5 seconds.
            EXPECT_EQ(n, 4u) << c.tag;
        }
    }
}

TEST_F(Footsteps, SilentInTheAir) {
    // Falling with nothing within reach of the probe.
    Load(LevelText({BodyJson("Android", "[0, 50, 0]"), StepsJson()}));
    // Full forward input, so the silence comes from the missing ground and not from a lack of
    // movement.
    Get<PlayerController>("body")->VirtualMove = Vector2(0, 1);
    w.StepSeconds(1);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Footsteps, SilentWhenTheBodyIsNotGroundedEvenAboveASurface) {
    // The offset lowers the probe's start by 2.5, so with the body raised to 3 it begins at 0.5,
    // with the floor close below.
    LoadOn("Concrete", kSix, R"(, "offset": [0, -2.5, 0])");
    auto* body = w.Find("body");
    body->GetComponent<CharacterBody>()->SetEnabled(false);
    body->transform().SetPosition(Vector3(0, 3, 0)); // the probe starts half a unit above the floor
    Axes(0, 1);
    w.StepSeconds(1);
    EXPECT_TRUE(Heard().empty());
    body->GetComponent<CharacterBody>()->SetEnabled(true);
    body->GetComponent<CharacterBody>()->Teleport(Vector3(0, 0.95f, 0));
    // Back at 0.95, the old offset would start the probe at 0.95 - 2.5 = -1.55, under the floor's
    // surface.
    steps()->offset = Vector3(0);
    w.StepSeconds(1);
    EXPECT_FALSE(Heard().empty());
}

// Trigger volumes (zones, checkpoints) are not ground: the probe passes through them.
TEST_F(PlayerWorld, ProbeIgnoresTriggerVolumes) {
    // The zone is 0.1 thick around height 0.3, between the body and the floor, and tagged Grass: a
    // probe that stopped at triggers would play grass clips.
    Load(LevelText({FloorJson("Concrete"), BodyJson("Windows"),
                    R"({"id": "zone", "name": "Zone", "tag": "Grass", "position": [0, 0.3, 0],
                    "components": [{"type": "BoxCollider", "isTrigger": true, "size": [30, 0.1, 30]}]})",
                    StepsJson()}));
    w.Step(10);
    Axes(0, 1);
    w.StepSeconds(1);
    EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::OneShot), 2u);
    for (auto& e : w.sounds().events())
        EXPECT_EQ(e.clip.rfind("concrete_", 0), 0u) << e.clip;
}

// Rest clears the published run state in the same frame, whatever the animator still says.
TEST_F(PlayerWorld, RestClearsTheRunStateInTheSameFrame) {
    // The steps read a second animator that the body does not drive, so its Run flag stays true
    // when the input goes to rest.
    Load(LevelText(
        {FloorJson(), BodyJson("Windows"),
         R"({"id": "other", "name": "Other animator", "components": [
                      {"type": "Animator", "controller": "controllers/player.json"}]})",
         StepsJson(kSix, R"(, "characterAnimRoot": {"object": "other", "component": "Animator"})")}));
    Get<Animator>("other")->SetBool("Run", true);
    auto* steps = Get<FootstepsController>("steps");
    // Below the half needed for a step, yet not rest, so the run state is still taken from the
    // animator.
    Axes(0.2f, 0);
    w.Step();
    EXPECT_TRUE(steps->IsRunning);
    Axes(0, 0);
    w.Step();
    EXPECT_FALSE(steps->IsRunning);
    EXPECT_FLOAT_EQ(steps->Cadence, 3.2f); // from the animator, before the rest rule
}

TEST_F(Footsteps, PauseHoldsTheIntervalWhereItStood) {
    LoadOn("Concrete");
    Axes(0, 1);
    w.StepSeconds(0.2f);
    ASSERT_EQ(Heard().size(), 1u);
    float next = steps()->nextStepTime();
    w.engine().SetTimeScale(0);
    w.StepSeconds(2);
    EXPECT_EQ(Heard().size(), 1u);
    EXPECT_EQ(steps()->nextStepTime(), next);
    w.engine().SetTimeScale(1);
    // 0.2 s of the 0.5 s interval had passed before the pause, leaving 0.3 s; the next step falls
    // within this half second and a third does not.
    w.StepSeconds(0.5f);
    auto heard = Heard();
    ASSERT_EQ(heard.size(), 2u);
    // Event times are game times, so the two paused seconds do not widen the gap.
    EXPECT_NEAR(heard[1].first - heard[0].first, 0.5, kDt + 1e-4);
}

TEST_F(Footsteps, ShortTagListsAndEmptyClipListsAreSilentThere) {
    // With two tags, Grass is still found while Metal matches nothing; the last case keeps all six
    // tags but empties the Dirt clips.
    struct Case {
        const char* floor;
        std::string tags, extra;
        bool heard;
        const char* warning;
    } cases[] = {
        {"Grass", R"(["Concrete", "Grass"])", "", true, "FootstepsController.Tags: has 2 entries"},
        {"Metal", R"(["Concrete", "Grass"])", "", false, "FootstepsController.Tags: has 2 entries"},
        {"Dirt", kSix, R"(, "Dirt": [])", false, "FootstepsController.Dirt: no clips"},
    };
    for (const Case& c : cases) {
        World fresh;
        fresh.engine().input().SetManual(true);
        ASSERT_TRUE(
            fresh.LoadText(LevelText({FloorJson(c.floor), BodyJson("Windows"), StepsJson(c.tags, c.extra)})));
        bool warned = false;
        for (auto& m : fresh.engine().warnings())
            warned |= m.find(c.warning) != std::string::npos;
        EXPECT_TRUE(warned) << c.warning;
        fresh.Step(10);
        fresh.engine().input().manual().axisOverrides = {{"Vertical", 1}};
        fresh.StepSeconds(2);
        EXPECT_EQ(fresh.sounds().CountEvents(AudioEvent::Kind::OneShot) > 0, c.heard) << c.floor;
        // The rest of the step check still runs.
        fresh.engine().input().manual().axisOverrides = {};
        fresh.Step();
        EXPECT_FALSE(fresh.Find("steps")->GetComponent<FootstepsController>()->IsRunning);
    }
}

} // namespace
} // namespace kestrin::testing
