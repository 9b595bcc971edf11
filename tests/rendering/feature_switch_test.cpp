/*
 * Checks the switch that turns small-shadow culling on and off, and the frame counter whose label
 * reports the current choice. Each test loads a small scene from JSON, feeds keys, touches and
 * frame times through Frame, then reads the shared selection, the culler's enabled flag, the
 * caster's shadow mode or the label. A scripted plugin answers the culler, so the outcome of a
 * check is known in advance. The selection is static and outlives both scenes and worlds, so the
 * fixture resets it around every test.
 */
#include "fake_shadow_plugin.h"
#include "platform/app.h"
#include "platform/input.h"
#include "rendering/feature_switch.h"
#include "shadow_test_support.h"

#include <gtest/gtest.h>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

const std::string kWith = "Rendering with SmallShadowsOptimizer";
const std::string kWithout = "Rendering without SmallShadowsOptimizer";

// The full label text, compared as a whole where the exact frame count matters. The feature name
// stands on a line of its own, which lets other tests search for it between two line breaks
// whatever the count is.
std::string Report(int frames, const std::string& feature) {
    return "FPS " + std::to_string(frames) + " 1920 x 1080 Null\n" + feature + "\n(Press space to toggle)";
}

class FeatureSwitch : public ::testing::Test {
  protected:
    // Component types are registered before a test loads its scene, and input is set to manual so
    // that the keys and touches come from Frame.
    void SetUp() override {
        RegisterRenderingComponents();
        SwitchFeatures_SmallShadows::selection = 0; // class-wide: every test starts from a fresh run's value
        w.engine().input().SetManual(true);
    }
    void TearDown() override { SwitchFeatures_SmallShadows::selection = 0; }

    // One frame with the given keys held and touches on the screen.
    void Frame(std::vector<std::string> keys = {}, std::vector<Touch> touches = {}, float dt = 1.0f / 60.0f) {
        // Both lists are replaced on every call, so a key or touch that is not passed again counts
        // as released. A plain Frame() between two presses makes the second one a new press.
        w.engine().input().manual().keys = std::move(keys);
        w.engine().input().manual().touches = std::move(touches);
        w.Step(1, dt);
    }
    static Touch Finger(TouchPhase phase) {
        Touch t;
        t.phase = phase;
        return t;
    }

    // Members are destroyed in reverse order: the fake goes first and removes its plugin override,
    // then the world is destroyed.
    World w{NoBackends()};
    FakeShadowPlugin fake;
};

constexpr const char* kBench = R"({"objects": [
  {"id": "caster", "components": [{"type": "MeshRenderer"}]},
  {"id": "cam", "tag": "MainCamera", "components": [
    {"type": "Camera"}, {"type": "SmallShadowOptimizer"}, {"type": "SwitchFeatures_SmallShadows"},
    {"type": "FPS_SS"}, {"type": "Text"}]}]})";

} // namespace

TEST_F(FeatureSwitch, FrameCounterReportsAfterTheSumPassesOneSecond) {
    ASSERT_TRUE(
        w.LoadText(R"({"objects": [{"id": "hud", "components": [{"type": "FPS_SS"}, {"type": "Text"}]}]})"));
    Text* label = w.Find("hud")->GetComponent<Text>();
    // The label is recorded after every frame, so the test sees when the text changes as well as
    // what it finally says.
    std::vector<std::string> shown;
    for (int frame = 1; frame <= 15; ++frame) {
        Frame({}, {}, 0.25f);
        shown.push_back(label->text);
    }
    EXPECT_EQ(w.engine().app().targetFrameRate, 200);
    // 4 x 0.25 is exactly 1.0, not enough: the 5th frame reports 4, then every 5th frame reports 5.
    for (int frame = 1; frame <= 15; ++frame) {
        // Frames 1 to 4 show nothing, 5 to 9 show the first report of 4, and from frame 10 on the
        // label says 5; the report at frame 15 repeats the same text.
        const std::string expected = frame < 5 ? "" : frame < 10 ? Report(4, kWith) : Report(5, kWith);
        EXPECT_EQ(shown[frame - 1], expected) << "frame " << frame;
    }
}

TEST_F(FeatureSwitch, FrameCounterCountsThroughAPause) {
    ASSERT_TRUE(
        w.LoadText(R"({"objects": [{"id": "hud", "components": [{"type": "FPS_SS"}, {"type": "Text"}]}]})"));
    Text* label = w.Find("hud")->GetComponent<Text>();
    Frame({}, {}, 0.25f);
    Frame({}, {}, 0.25f);
    w.engine().SetTimeScale(0);
    for (int i = 0; i < 10; ++i)
        Frame({}, {}, 0.25f);
    EXPECT_EQ(label->text, "");
    w.engine().SetTimeScale(1);
    for (int i = 0; i < 3; ++i)
        Frame({}, {}, 0.25f);
    // Paused frames add to the count but not to the time. The sum is 0.5 before the pause, stays
    // there for 10 frames, and reaches 1.25 on the third frame after it. That is the 15th frame,
    // and as in the test above the reporting frame is not in its own count, hence 14.
    EXPECT_EQ(label->text, Report(14, kWith));
}

TEST_F(FeatureSwitch, SpaceTogglesTheCullingInTheSameFrame) {
    ASSERT_TRUE(w.LoadText(kBench));
    auto* culler = w.Find("cam")->GetComponent<SmallShadowOptimizer>();
    auto* caster = w.Find("caster")->GetComponent<MeshRenderer>();
    Text* label = w.Find("cam")->GetComponent<Text>();
    // A verdict of 0 for every box makes the culler turn the caster's shadow Off, so the shadow
    // mode tells whether culling is at work.
    fake.AnswerBy([](int, int) { return 0; });
    Frame();
    EXPECT_EQ(caster->shadowCastingMode, Off);

    Frame({"space"});
    EXPECT_EQ(SwitchFeatures_SmallShadows::selection, 1);
    EXPECT_FALSE(culler->enabled());
    EXPECT_EQ(caster->shadowCastingMode, On) << "disabling restores the shadows in the frame of the press";
    // 70 frames of 1/60 s are about 1.17 s, more than one reporting period, so the label has been
    // rewritten at least once since the press.
    for (int i = 0; i < 70; ++i)
        Frame();
    EXPECT_NE(label->text.find("\n" + kWithout + "\n"), std::string::npos) << label->text;
    EXPECT_EQ(caster->shadowCastingMode, On);

    Frame({"space"});
    EXPECT_TRUE(culler->enabled());
    for (int i = 0; i < 70; ++i)
        Frame();
    EXPECT_NE(label->text.find("\n" + kWith + "\n"), std::string::npos) << label->text;
    EXPECT_EQ(caster->shadowCastingMode, Off);
}

// Each case plays its keys and touches frame by frame and counts the frames in which the selection
// changed. Only a new press counts, not a held one, and a second finger landing beside a resting
// one does nothing.
TEST_F(FeatureSwitch, OnePressPerFrameWhateverTriggersIt) {
    ASSERT_TRUE(w.LoadText(kBench));
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> keys; // per frame
        std::vector<std::vector<Touch>> touches;    // per frame
        int toggles;
    };
    const Touch began = Finger(TouchPhase::Began), held = Finger(TouchPhase::Stationary),
                moved = Finger(TouchPhase::Moved);
    const std::vector<Case> cases = {
        {"space and a touch in one frame", {{"space"}}, {{began}}, 1},
        {"space and the A button in one frame", {{"space", "return"}}, {{}}, 1},
        {"the A button", {{"return"}}, {{}}, 1},
        {"a held touch", {{}, {}, {}, {}}, {{began}, {held}, {moved}, {held}}, 1},
        {"a held key", {{"space"}, {"space"}, {"space"}}, {{}, {}, {}}, 1},
        {"a second finger while the first stays", {{}, {}}, {{held}, {held, began}}, 0},
        {"two taps", {{}, {}, {}}, {{began}, {}, {began}}, 2},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        SwitchFeatures_SmallShadows::selection = 0;
        // An empty frame releases what the previous case still held and lets the culler follow the
        // reset selection before the presses begin.
        Frame();
        auto* culler = w.Find("cam")->GetComponent<SmallShadowOptimizer>();
        int toggles = 0;
        for (std::size_t f = 0; f < tc.keys.size(); ++f) {
            const int before = SwitchFeatures_SmallShadows::selection;
            Frame(tc.keys[f], tc.touches[f]);
            // Compares the value before and after the frame, so two flips within one frame would
            // cancel out and count as 0. That is how the cases with two triggers at once, which
            // expect 1, catch a double toggle.
            toggles += SwitchFeatures_SmallShadows::selection != before;
            // The culler follows the selection in the frame of the press.
            EXPECT_EQ(culler->enabled(), SwitchFeatures_SmallShadows::selection == 0) << "frame " << f;
        }
        EXPECT_EQ(toggles, tc.toggles);
    }
}

// Both switchers flip the same static selection in the frame of the press, 0 to 1 and back to 0,
// so the culler ends that frame enabled.
TEST_F(FeatureSwitch, TwoSwitchersCancelOut) {
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "caster", "components": [{"type": "MeshRenderer"}]},
      {"id": "cam", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "SmallShadowOptimizer"},
        {"type": "SwitchFeatures_SmallShadows"}, {"type": "SwitchFeatures_SmallShadows"}]}]})"));
    Frame();
    Frame({"space"});
    EXPECT_EQ(SwitchFeatures_SmallShadows::selection, 0);
    EXPECT_TRUE(w.Find("cam")->GetComponent<SmallShadowOptimizer>()->enabled());
}

TEST_F(FeatureSwitch, SelectionSurvivesASceneLoad) {
    ASSERT_TRUE(w.LoadText(kBench));
    fake.AnswerBy([](int, int) { return 0; });
    Frame();
    Frame({"space"});
    ASSERT_EQ(SwitchFeatures_SmallShadows::selection, 1);

    ASSERT_TRUE(w.LoadText(kBench));
    // Looked up again because the second load builds the scene anew; the selection is what carries
    // over.
    auto* culler = w.Find("cam")->GetComponent<SmallShadowOptimizer>();
    auto* caster = w.Find("caster")->GetComponent<MeshRenderer>();
    Frame();
    EXPECT_FALSE(culler->enabled()) << "culling off from the switcher's first frame";
    EXPECT_EQ(caster->shadowCastingMode, On);
    // Taken after the first frame, so a check made before the switcher disabled the culler is
    // allowed; from here on the number must not grow.
    const std::size_t checks = fake.checks.size();
    for (int i = 0; i < 70; ++i)
        Frame();
    EXPECT_EQ(fake.checks.size(), checks);
    EXPECT_EQ(caster->shadowCastingMode, On);
    EXPECT_NE(w.Find("cam")->GetComponent<Text>()->text.find(kWithout), std::string::npos);
}

TEST_F(FeatureSwitch, MissingCullerOrLabelIsTolerated) {
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "switch", "components": [{"type": "SwitchFeatures_SmallShadows"}]},
      {"id": "counter", "components": [{"type": "FPS_SS"}]}]})"));
    std::size_t loadWarnings = 0;
    for (auto& m : w.engine().warnings())
        if (m.find("SwitchFeatures_SmallShadows") != std::string::npos ||
            m.find("FPS_SS") != std::string::npos)
            ++loadWarnings;
    // One warning for each of the two components, which load without the culler and the label they
    // work with.
    EXPECT_EQ(loadWarnings, 2u);
    Frame({"space"});
    EXPECT_EQ(SwitchFeatures_SmallShadows::selection, 1);
    // Long enough for the counter to reach a report with no label to write to.
    for (int i = 0; i < 70; ++i)
        Frame();
    EXPECT_EQ(w.engine().app().targetFrameRate, 200);
}
