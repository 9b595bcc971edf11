/*
 * Runs the culling component against a fake plugin that records every call and gives scripted
 * answers, so both sides of the exchange can be checked. In a frame the component sends the camera
 * view, then checks the static and the dynamic casters. A check carries six floats per box, a
 * results array that lives on between frames, and a list of changed indices with its count; only
 * listed changes reach the renderers. Casters are gathered when the component is enabled, so the
 * tests create them before the camera and step the world before reading anything.
 */
#include "fake_shadow_plugin.h"
#include "shadow_test_support.h"

#include <gtest/gtest.h>

#include <climits>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

class ShadowCulling : public ::testing::Test {
  protected:
    void SetUp() override { RegisterRenderingComponents(); }
    World w{NoBackends()};
    FakeShadowPlugin fake;

    // Caster i stands at x = i, so a box in the plugin's array can be traced back to its renderer.
    std::vector<MeshRenderer*> Row(int n, bool isStatic = false) {
        std::vector<MeshRenderer*> out;
        for (int i = 0; i < n; ++i)
            out.push_back(AddCaster(w, "caster" + std::to_string(i), {float(i), 0, 10}, 1, On, isStatic));
        return out;
    }
};

// Checks come in pairs each frame: the static set first, then the dynamic one.
constexpr int kStatic = 0, kDynamic = 1;
// Check indices count from zero over the whole run: 0 and 1 belong to frame 1, 2 and 3 to frame 2.
// An odd index is therefore a dynamic check.
bool IsDynamicCheck(int checkIndex) { return checkIndex % 2 == kDynamic; }

} // namespace

TEST_F(ShadowCulling, ManagesOnlyOwnRenderersCastingExactlyOn) {
    GameObject* holder = w.Create("holder");
    std::vector<MeshRenderer*> managed = {
        AddCaster(w, "dynamic", {0, 0, 5}),
        AddCaster(w, "static", {0, 0, 6}, 1, On, true),
        AddCaster(w, "child", {0, 0, 7}, 1, On, false, holder),
    };
    std::vector<MeshRenderer*> untouched = {
        AddCaster(w, "off", {1, 0, 5}, 1, Off),
        AddCaster(w, "twoSided", {2, 0, 5}, 1, ShadowCastingMode::TwoSided),
        AddCaster(w, "shadowsOnly", {3, 0, 5}, 1, ShadowCastingMode::ShadowsOnly),
    };
    // Casts exactly On like the managed ones, so only its inactive state can keep it out of the
    // gathering.
    MeshRenderer* inactive = AddCaster(w, "inactive", {4, 0, 5});
    inactive->gameObject().SetActive(false);
    AddCullingCamera(w);
    fake.AnswerBy([](int, int) { return 0; }); // the plugin drops every shadow it is asked about

    w.Step();
    ASSERT_EQ(fake.checks.size(), 2u);
    EXPECT_EQ(fake.checks[kStatic].count, 1);
    EXPECT_EQ(fake.checks[kDynamic].count, 2);
    EXPECT_EQ(Modes(managed), std::vector<ShadowCastingMode>(3, Off));
    EXPECT_EQ(Modes(untouched), (std::vector<ShadowCastingMode>{Off, ShadowCastingMode::TwoSided,
                                                                ShadowCastingMode::ShadowsOnly}));
    EXPECT_EQ(inactive->shadowCastingMode, On);

    // An object that becomes active later waits for the next enabling.
    inactive->gameObject().SetActive(true);
    w.Step(3);
    // Still the two dynamic casters gathered at enabling.
    EXPECT_EQ(fake.checks.back().count, 2);
    EXPECT_EQ(inactive->shadowCastingMode, On);
    EXPECT_EQ(untouched[1]->shadowCastingMode, ShadowCastingMode::TwoSided);
}

TEST_F(ShadowCulling, AppliesExactlyTheListedChangesAndCarriesVerdictsAcrossFrames) {
    std::vector<MeshRenderer*> rs = Row(10);
    AddCullingCamera(w);
    fake.answer = [](int c, const float*, int n, int* results, int* diff, int* count) {
        // Leaves the empty static check alone, so the indices written below refer to the ten
        // dynamic casters.
        if (!IsDynamicCheck(c) || n != 10) return;
        // The component acts on the diff list and does not compare results itself. Renderer 7
        // therefore stays On although its result is 0.
        if (c == 1) { // frame 1: 5 goes off and is listed; 7 is changed but not listed
            results[5] = 0;
            results[7] = 0;
            diff[0] = 5;
            *count = 1;
        } else if (c == 3) { // frame 2: 5 comes back
            results[5] = 1;
            diff[0] = 5;
            *count = 1;
        }
    };

    w.Step();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rs[i]->shadowCastingMode, i == 5 ? Off : On) << "renderer " << i;
    w.Step();
    EXPECT_EQ(Modes(rs), std::vector<ShadowCastingMode>(10, On));
    // The plugin finds its own verdicts of the frame before, the unlisted one included.
    std::vector<int> expected(10, 1);
    // Check 3 is the dynamic check of frame 2. Both zeros written in check 1 are still there,
    // which shows that the results array is kept and not rebuilt from the renderers' modes.
    expected[5] = expected[7] = 0;
    EXPECT_EQ(fake.checks[3].resultsOnEntry, expected);
    // The count is zeroed before the call, so a plugin that writes nothing reports no changes.
    for (auto& c : fake.checks)
        EXPECT_EQ(c.changeCountOnEntry, 0);
}

TEST_F(ShadowCulling, MalformedAnswersAreBoundedAndReportedOnce) {
    struct Case {
        const char* name;
        int count;
        std::vector<int> diff; // at most 4 entries: the array the plugin is lent has 4
        std::vector<ShadowCastingMode> expected;
    };
    // With four renderers, a count of -3 applies nothing and a count of 9 is cut to the four
    // entries there are. In the last row -1, 4 and INT_MAX are skipped one by one, and the valid
    // index 2 after them still takes effect.
    const std::vector<Case> cases = {
        {"negative count", -3, {0, 1, 2, 3}, {On, On, On, On}},
        {"count above the renderers", 9, {0, 1, 2, 3}, {Off, Off, Off, Off}},
        {"indices out of range", 4, {-1, 4, INT_MAX, 2}, {On, On, Off, On}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A fresh world per row keeps the warnings counted below to that row's own.
        World world(NoBackends());
        FakeShadowPlugin plugin;
        std::vector<MeshRenderer*> rs;
        for (int i = 0; i < 4; ++i)
            rs.push_back(AddCaster(world, "r" + std::to_string(i), {float(i), 0, 10}));
        AddCullingCamera(world);
        plugin.answer = [&tc](int c, const float*, int n, int* results, int* diff, int* count) {
            if (!IsDynamicCheck(c)) return;
            for (int i = 0; i < n; ++i)
                results[i] = 0;
            // The second bound keeps the fake inside the n entries it is lent; only the count and
            // the index values are meant to be wrong.
            for (std::size_t k = 0; k < tc.diff.size() && int(k) < n; ++k)
                diff[k] = tc.diff[k];
            *count = tc.count;
        };
        // The same bad answer comes in three frames, yet one warning is expected.
        world.Step(3);
        EXPECT_EQ(Modes(rs), tc.expected);
        std::size_t reports = 0;
        for (auto& m : world.engine().warnings())
            if (m.find("small-shadow plugin") != std::string::npos) ++reports;
        EXPECT_EQ(reports, 1u) << "one report per gathering, not one per frame";
    }
}

TEST_F(ShadowCulling, DisablingRestoresAtOnceAndEnablingGathersAnew) {
    std::vector<MeshRenderer*> rs = Row(6);
    SmallShadowOptimizer* culler = AddCullingCamera(w);
    // Even slots keep their shadow and odd ones lose it, so a restored or regathered list is easy
    // to tell from a culled one.
    fake.AnswerBy([](int, int i) { return i % 2 == 0 ? 1 : 0; });
    w.Step();
    EXPECT_EQ(Modes(rs), (std::vector<ShadowCastingMode>{On, Off, On, Off, On, Off}));

    rs.push_back(AddCaster(w, "late", {9, 0, 10})); // made after the gathering
    culler->SetEnabled(false);
    // Read without a step in between: the restoring happens inside SetEnabled, not in the next
    // frame's pass.
    EXPECT_EQ(Modes(rs), std::vector<ShadowCastingMode>(7, On)) << "restored at once, before any frame";
    const std::size_t callsWhileEnabled = fake.calls.size();
    w.Step(2);
    EXPECT_EQ(fake.calls.size(), callsWhileEnabled) << "nothing runs while disabled";

    culler->SetEnabled(true);
    w.Step();
    const auto& check = fake.checks.back();
    EXPECT_EQ(check.count, 7);
    // The second gathering starts with all verdicts at 1, so nothing from the time before
    // disabling leaks in. The late caster is now slot 6, an even one, and stays On.
    EXPECT_EQ(check.resultsOnEntry, std::vector<int>(7, 1));
    EXPECT_EQ(Modes(rs), (std::vector<ShadowCastingMode>{On, Off, On, Off, On, Off, On}));
}

TEST_F(ShadowCulling, DynamicBoxIsMeasuredOnceAfterAMoveAndStaticBoxesNever) {
    MeshRenderer* mover = AddCaster(w, "mover", {0, 0, 10});
    MeshRenderer* fixed = AddCaster(w, "fixed", {0, 0, 30}, 1, On, true);
    AddCullingCamera(w);
    auto dynamicBox = [&] { return fake.checks.back().bounds; };
    // The last two checks are one frame's pair, static before dynamic, so at least one step must
    // have run before either lambda is called.
    auto staticBox = [&] { return fake.checks[fake.checks.size() - 2].bounds; };

    w.Step(9);
    // A box is its centre followed by its full size.
    EXPECT_EQ(dynamicBox(), (std::vector<float>{0, 0, 10, 1, 1, 1}));
    mover->transform().SetPosition({0, 2, 20});
    fixed->transform().SetPosition({0, 0, 40});
    w.Step(); // frame 10
    EXPECT_EQ(dynamicBox(), (std::vector<float>{0, 2, 20, 1, 1, 1}));
    // The transform's flag is what triggers a new measurement, and the component clears it once
    // the box is taken. Left set, it would have the box measured again in the next frame.
    EXPECT_FALSE(mover->transform().hasChanged);

    // A bigger mesh without a transform change is not measured again: the box is not polled.
    mover->boundsSize = Vector3(3);
    w.Step(5);
    EXPECT_EQ(dynamicBox(), (std::vector<float>{0, 2, 20, 1, 1, 1}));
    // One unit of movement is enough to measure the whole box again, so the size of 3 set earlier
    // arrives together with the new z of 21.
    mover->transform().SetPosition({0, 2, 21});
    w.Step();
    EXPECT_EQ(dynamicBox(), (std::vector<float>{0, 2, 21, 3, 3, 3}));
    // Still z = 30, although the object was moved to 40.
    EXPECT_EQ(staticBox(), (std::vector<float>{0, 0, 30, 1, 1, 1}));
}

TEST_F(ShadowCulling, SizeThresholdChangedWhileRunningReachesTheNextChecks) {
    Row(2);
    SmallShadowOptimizer* culler = AddCullingCamera(w);
    w.Step();
    culler->SizeThreshold = 4.5f;
    w.Step();
    ASSERT_EQ(fake.checks.size(), 4u);
    EXPECT_EQ(fake.checks[0].threshold, 16.0f);
    EXPECT_EQ(fake.checks[1].threshold, 16.0f);
    // Two frames give four checks, and the new value holds for both checks of the second frame.
    EXPECT_EQ(fake.checks[2].threshold, 4.5f);
    EXPECT_EQ(fake.checks[3].threshold, 4.5f);
}

TEST_F(ShadowCulling, SceneWithoutCastersStillCallsThePluginEveryFrame) {
    // Casts Off, so it is not gathered and both checks carry a count of 0.
    AddCaster(w, "off", {0, 0, 5}, 1, Off);
    w.engine().render().screenWidth = 1280;
    w.engine().render().screenHeight = 720;
    // Created inactive, so the camera's values are in place before activation enables the culling
    // component.
    GameObject* cam = w.Create("Main Camera", {1, 2, 3}, nullptr, false);
    cam->SetTag("MainCamera");
    cam->transform().SetEulerAngles({0, 90, 0});
    auto* c = w.Add<Camera>(cam);
    c->fieldOfView = 50;
    c->nearClipPlane = 0.5f;
    c->farClipPlane = 200;
    w.Add<SmallShadowOptimizer>(cam);
    cam->SetActive(true);

    w.Step(3);
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), {"view", "check 0", "check 0"});
    EXPECT_EQ(fake.calls, expected);
    // The view is thirteen floats: aspect ratio, field of view, near and far planes, position,
    // forward and up. Here the aspect is 1280 / 720, about 1.78.
    const auto& v = fake.views.back();
    EXPECT_FLOAT_EQ(v[0], 1280.0f / 720.0f);
    EXPECT_EQ((std::vector<float>(v.begin() + 1, v.begin() + 7)),
              (std::vector<float>{50, 0.5f, 200, 1, 2, 3}));
    EXPECT_NEAR(v[7], 1, 1e-5); // turned 90 degrees about Y: forward is +X
    EXPECT_NEAR(v[8], 0, 1e-5);
    EXPECT_NEAR(v[9], 0, 1e-5);
    EXPECT_NEAR(v[10], 0, 1e-5);
    EXPECT_NEAR(v[11], 1, 1e-5);
    EXPECT_NEAR(v[12], 0, 1e-5);
}

TEST(ShadowCullingCamera, PicksTheGivenThenItsOwnThenTheMainCamera) {
    RegisterRenderingComponents();
    enum class Where { Given, Own, MainOnly, None };
    struct Case {
        const char* name;
        Where where;
        float expectedZ; // the deciding camera's position; NAN: no call at all
    };
    // Each candidate camera stands at its own z, so the position in the recorded view tells which
    // one was picked. The NAN of the last row is not compared.
    for (const Case& tc : {Case{"given", Where::Given, -3}, Case{"own", Where::Own, -2},
                           Case{"main", Where::MainOnly, -1}, Case{"none", Where::None, NAN}}) {
        SCOPED_TRACE(tc.name);
        World w(NoBackends());
        FakeShadowPlugin fake;
        fake.AnswerBy([](int, int) { return 0; });
        MeshRenderer* r = AddCaster(w, "caster", {0, 0, 10});
        if (tc.where != Where::None) {
            GameObject* main = w.Create("main", {0, 0, -1});
            main->SetTag("MainCamera");
            w.Add<Camera>(main);
        }
        GameObject* given = w.Create("given", {0, 0, -3});
        if (tc.where == Where::Given) w.Add<Camera>(given);
        GameObject* holder = w.Create("holder", {0, 0, -2}, nullptr, false);
        // In the Given row the holder has a camera too, so the given one has to win over both its
        // own and the main camera.
        if (tc.where == Where::Given || tc.where == Where::Own) w.Add<Camera>(holder);
        auto* culler = w.Add<SmallShadowOptimizer>(holder);
        if (tc.where == Where::Given) culler->cameraToUse = Ref<Camera>(given->GetComponent<Camera>());
        // Activated only now, after cameraToUse is set, so the component is enabled with its final
        // settings.
        holder->SetActive(true);

        w.Step(2);
        if (tc.where == Where::None) {
            EXPECT_TRUE(fake.calls.empty());
            EXPECT_EQ(r->shadowCastingMode, On);
        } else {
            ASSERT_EQ(fake.views.size(), 2u);
            // Element 6 of the view is the z of the camera's position.
            EXPECT_EQ(fake.views[0][6], tc.expectedZ);
            EXPECT_EQ(r->shadowCastingMode, Off);
        }
    }
}

TEST_F(ShadowCulling, DestroyedRenderersAreSkippedAndKeepTheirSlot) {
    std::vector<MeshRenderer*> rs = Row(3);
    SmallShadowOptimizer* culler = AddCullingCamera(w);
    // Checks 0 and 1 make up frame 1, so the casters are still On when the middle one is
    // destroyed.
    fake.AnswerBy([](int c, int) { return c < 2 ? 1 : 0; }); // from frame 2 on, everything goes off
    w.Step();
    // From here on rs[1] must not be read, as its object is destroyed.
    Destroy(&rs[1]->gameObject());
    w.Step(3);
    EXPECT_EQ(rs[0]->shadowCastingMode, Off);
    EXPECT_EQ(rs[2]->shadowCastingMode, Off);
    EXPECT_EQ(fake.checks.back().count, 3);
    // Slot 1 covers floats 6 to 11 and still holds the destroyed caster's last box. Closing the
    // gap would shift slot 2 and pair its kept verdict with the wrong renderer.
    EXPECT_EQ(
        std::vector<float>(fake.checks.back().bounds.begin() + 6, fake.checks.back().bounds.begin() + 12),
        (std::vector<float>{1, 0, 10, 1, 1, 1}));
    // Restoring also has to pass over the destroyed slot and still reach the renderer after it.
    culler->SetEnabled(false);
    EXPECT_EQ(rs[0]->shadowCastingMode, On);
    EXPECT_EQ(rs[2]->shadowCastingMode, On);
}
