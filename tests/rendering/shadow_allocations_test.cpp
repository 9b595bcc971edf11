#include "rendering/spinner.h"
#include "shadow_test_support.h"
#include "support/alloc_counter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kestrin;
using namespace kestrin::testing;

// The per-frame pass with the real plugin: casters orbit a point ahead of the camera, so their distance and
// with it their verdicts change from frame to frame, and every dynamic box is measured again each frame.
TEST(ShadowCullingAllocations, PerFramePassAllocatesNothing) {
    RegisterRenderingComponents();
    World w(NoBackends());
    GameObject* carousel = w.Create("carousel", {0, 0, 60});
    w.Add<Spinner>(carousel)->degreesPerSecond = Vector3(0, 90, 0);
    std::vector<MeshRenderer*> rs;
    for (int i = 0; i < 1000; ++i) {
        const float a = float(i) * 0.0062831853f; // a full turn over the ring
        rs.push_back(
            AddCaster(w, "orbiter", {50 * std::cos(a), 0, 50 * std::sin(a)}, 0.5f, On, false, carousel));
    }
    for (int i = 0; i < 1000; ++i)
        rs.push_back(AddCaster(w, "fixed", {float(i % 40) - 20, 0, float(i / 40) * 4 + 5}, 0.3f, On, true));
    SmallShadowOptimizer* culler = AddCullingCamera(w);
    w.Step(3); // the plugin is loaded at the first call
    ASSERT_TRUE(culler->isActiveAndEnabled());

    std::vector<ShadowCastingMode> before = Modes(rs), after;
    after.reserve(rs.size());
    std::size_t allocations = 0;
    int framesWithChanges = 0;
    for (int frame = 0; frame < 60; ++frame) {
        allocations += CountAllocations([&] { culler->Update(); });
        after = Modes(rs);
        if (after != before) ++framesWithChanges;
        before.swap(after);
        // The spinner turns the carousel between passes, as the frame does.
        carousel->transform().Rotate(Vector3(0, 1.5f, 0));
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(framesWithChanges, 30) << "the counted passes should apply changed verdicts";
}

// The demo content: every one of its 10,000 casters is managed, and its pass with the real plugin, while the
// carousels and spinners move, allocates nothing either.
TEST(ShadowCullingAllocations, ShadowBenchSceneIsManagedWholeAndItsPassAllocatesNothing) {
    RegisterRenderingComponents();
    World w(NoBackends());
    std::string error;
    ASSERT_TRUE(w.LoadScene("ShadowBench", &error)) << error;
    EXPECT_THAT(w.engine().warnings(), ::testing::IsEmpty());
    auto* culler = w.Find("sb_camera")->GetComponent<SmallShadowOptimizer>();
    ASSERT_NE(culler, nullptr);
    std::vector<Spinner*> spinners = w.engine().FindObjectsOfType<Spinner>();
    std::vector<MeshRenderer*> casters;
    for (MeshRenderer* r : w.engine().FindObjectsOfType<MeshRenderer>())
        if (r->gameObject().id() != "sb_ground") casters.push_back(r);
    ASSERT_EQ(casters.size(), 10000u);
    w.Step(2);

    std::size_t off = 0;
    for (MeshRenderer* r : casters)
        off += r->shadowCastingMode == ShadowCastingMode::Off;
    EXPECT_GT(off, 1000u) << "small and distant casters lose their shadows";
    EXPECT_LT(off, 9000u) << "large and near ones keep them";

    std::size_t allocations = 0;
    for (int frame = 0; frame < 20; ++frame) {
        for (Spinner* s : spinners)
            s->Update();
        allocations += CountAllocations([&] { culler->Update(); });
    }
    EXPECT_EQ(allocations, 0u);
}
