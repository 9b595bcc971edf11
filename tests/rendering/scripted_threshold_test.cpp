// The culling threshold set by a scripted input step while the game runs: the next frame's checks pass the
// new value, and the plugin's verdicts follow it.
#include "fake_shadow_plugin.h"
#include "platform/input.h"
#include "shadow_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// At frame 5 the threshold goes from 16 to 400: far above the size a one-unit box ten units away shows.
void ScriptThreshold(World& w) {
    std::string path = TempPath("threshold_set.json");
    std::ofstream(path) << R"({"steps": [{"frames": 5, "set": {"object": "Main Camera",
        "component": "SmallShadowOptimizer", "field": "SizeThreshold", "value": 400}}]})";
    std::string err;
    ASSERT_TRUE(w.engine().input().LoadScript(path, &err)) << err;
}

} // namespace

TEST(ScriptedThreshold, TheNextChecksPassTheNewValue) {
    RegisterRenderingComponents();
    World w{NoBackends()};
    FakeShadowPlugin fake;
    AddCaster(w, "caster", {0, 0, 10});
    SmallShadowOptimizer* o = AddCullingCamera(w);
    ScriptThreshold(w);
    w.Step(4);
    ASSERT_EQ(fake.checks.size(), 8u);
    EXPECT_EQ(fake.checks.back().threshold, 16.0f);
    w.Step();
    EXPECT_EQ(o->SizeThreshold, 400.0f);
    ASSERT_EQ(fake.checks.size(), 10u);
    EXPECT_EQ(fake.checks[8].threshold, 400.0f);
    EXPECT_EQ(fake.checks[9].threshold, 400.0f);
}

TEST(ScriptedThreshold, ThePluginsVerdictsFollowIt) {
    RegisterRenderingComponents();
    World w{NoBackends()};
    MeshRenderer* r = AddCaster(w, "caster", {0, 0, 10});
    AddCullingCamera(w);
    ScriptThreshold(w);
    w.Step(4);
    ASSERT_EQ(w.Warned("plugin"), 0u) << "the small-shadow plugin did not load";
    EXPECT_EQ(r->shadowCastingMode, On);
    w.Step();
    EXPECT_EQ(r->shadowCastingMode, Off);
}
