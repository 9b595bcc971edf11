#include "player_rig.h"

#include <vector>

namespace kestrin::testing {
namespace {

// The run state is set by hand on a footsteps component that has nothing to check (no movement), so it keeps
// what the test writes.
class Stamina : public PlayerWorld {
  protected:
    void SetUp() override {
        Load(LevelText({R"({"id": "steps", "name": "Steps", "components": [{"type": "FootstepsController"}]},
            {"id": "breath", "name": "Breath", "components": [{"type": "AudioSource", "playOnAwake": false},
              {"type": "RunStaminaEffect", "source": {"object": "breath", "component": "AudioSource"},
               "breathClips": ["player/breath/run_1.wav", "player/breath/run_2.wav", "player/breath/run_3.wav"],
               "breathStayClips": ["player/breath/stay_1.wav", "player/breath/stay_2.wav"]}]})"}));
        s = Get<RunStaminaEffect>("breath");
        steps = Get<FootstepsController>("steps");
    }
    void Running(bool r) { steps->IsRunning = r; }
    std::vector<std::pair<double, std::string>> Breaths() {
        std::vector<std::pair<double, std::string>> out;
        for (auto& e : w.sounds().events())
            if (e.kind == AudioEvent::Kind::OneShot) out.emplace_back(e.time, e.clip);
        return out;
    }
    RunStaminaEffect* s = nullptr;
    FootstepsController* steps = nullptr;
};

TEST_F(Stamina, FindsTheLevelsFootstepsWhenCreated) { EXPECT_EQ(s->controller.get(), steps); }

TEST_F(Stamina, RunningDrainsTheReserveAndTiresTheRunnerWhoThenBreathesHeavily) {
    Running(true);
    w.StepSeconds(7.5f);
    EXPECT_NEAR(s->timeStamina, 7.5f, 1e-3f);
    EXPECT_FALSE(s->tired);
    EXPECT_TRUE(Breaths().empty());
    w.StepSeconds(7.5f);
    w.Step();
    EXPECT_TRUE(s->tired);
    EXPECT_EQ(s->timeStamina, 0.0f);
    auto b = Breaths();
    ASSERT_EQ(b.size(), 1u); // the first breath sounds in the same frame
    EXPECT_EQ(b[0].second, "run_1");
    EXPECT_NEAR(b[0].first, 15.0, 2 * kDt);
    // Running on empty holds the reserve at exactly 0; the next breaths come every 1/0.3 s.
    w.StepSeconds(7);
    EXPECT_EQ(s->timeStamina, 0.0f);
    b = Breaths();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_NEAR(b[1].first - b[0].first, 1 / 0.3, kDt + 1e-3);
    EXPECT_EQ(b[1].second, "run_2");
    EXPECT_EQ(b[2].second, "run_3");
}

TEST_F(Stamina, TiredUntilTheReserveIsFullAgain) {
    Running(true);
    w.StepSeconds(15.1f);
    ASSERT_TRUE(s->tired);
    Running(false);
    w.StepSeconds(14);
    EXPECT_TRUE(s->tired);
    EXPECT_NEAR(s->timeStamina, 14.0f, 0.02f);
    Running(true); // still tired: the next breath is a heavy one
    w.sounds().ClearEvents();
    w.StepSeconds(3.5f);
    auto b = Breaths();
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b[0].second.rfind("run_", 0), 0u);
    Running(false);
    w.StepSeconds(4.4f);
    EXPECT_TRUE(s->tired); // 10.5 + 4.4 s: not yet full
    w.StepSeconds(0.2f);
    EXPECT_FALSE(s->tired);
    EXPECT_EQ(s->timeStamina, 15.0f);
    w.sounds().ClearEvents();
    w.StepSeconds(5);
    EXPECT_TRUE(Breaths().empty()); // rested: silent
}

// One timer and one position serve both lists: after a switch the next breath waits out the running interval,
// and the position carries over (wrapping to the start of the list about to play).
TEST_F(Stamina, BreathsShareOneTimerAndOnePosition) {
    Running(true);
    w.StepSeconds(15.05f); // tired: run_1 at 15 s
    w.StepSeconds(3.4f);   // run_2 at about 18.33 s
    Running(false);
    w.StepSeconds(6);
    auto b = Breaths();
    ASSERT_GE(b.size(), 5u);
    std::vector<std::string> names;
    for (auto& x : b)
        names.push_back(x.second);
    // After run_2 the position is 2: past the end of the two-clip list, so it starts again there.
    EXPECT_EQ(names[0], "run_1");
    EXPECT_EQ(names[1], "run_2");
    EXPECT_EQ(names[2], "stay_1");
    EXPECT_EQ(names[3], "stay_2");
    EXPECT_EQ(names[4], "stay_1");
    EXPECT_NEAR(b[2].first - b[1].first, 1 / 0.3, kDt + 1e-3); // the interval set by the heavy breath
    EXPECT_NEAR(b[3].first - b[2].first, 1 / 0.8, kDt + 1e-3);
}

TEST_F(Stamina, ReserveAboveTheMaximumIsCutAndPauseHoldsEverything) {
    s->timeStamina = 40;
    Running(true);
    w.Step();
    EXPECT_EQ(s->timeStamina, 15.0f);
    w.StepSeconds(15.1f);
    ASSERT_TRUE(s->tired);
    float reserve = s->timeStamina;
    float next = s->nextBreathTime();
    std::size_t heard = Breaths().size();
    w.engine().SetTimeScale(0);
    Running(false);
    w.StepSeconds(5);
    EXPECT_EQ(s->timeStamina, reserve);
    EXPECT_EQ(s->nextBreathTime(), next);
    EXPECT_EQ(Breaths().size(), heard);
}

TEST_F(PlayerWorld, StaminaWithoutFootstepsInTheLevelStandsStill) {
    Load(LevelText({R"({"id": "breath", "name": "Breath", "components": [
        {"type": "RunStaminaEffect", "timeStamina": 3}]})"}));
    EXPECT_TRUE(Warned("has no FootstepsController"));
    EXPECT_TRUE(Warned("RunStaminaEffect.breathClips"));
    w.StepSeconds(2);
    EXPECT_EQ(Get<RunStaminaEffect>("breath")->timeStamina, 3.0f);
}

TEST_F(PlayerWorld, TiredWithNoSourceOrNoClipsBreathesSilently) {
    Load(LevelText(
        {R"({"id": "steps", "name": "Steps", "components": [{"type": "FootstepsController", "IsRunning": true}]},
                   {"id": "breath", "name": "Breath", "components": [
                     {"type": "RunStaminaEffect", "timeStamina": 0.1, "breathClips": ["player/breath/run_1.wav"]}]})"}));
    EXPECT_TRUE(Warned("RunStaminaEffect.source"));
    w.StepSeconds(2);
    auto* s = Get<RunStaminaEffect>("breath");
    EXPECT_TRUE(s->tired);
    EXPECT_EQ(w.sounds().CountEvents(AudioEvent::Kind::OneShot), 0u);
    Get<FootstepsController>("steps")->IsRunning = false;
    w.StepSeconds(4);
    EXPECT_GT(s->nextBreathTime(), 1.0f); // breaths are still timed
}

} // namespace
} // namespace kestrin::testing
