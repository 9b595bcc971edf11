// Deep hierarchies: the transform caches world poses and marks stale transforms without recursion, so a
// chain 10,000 deep (built in code: level files stop at a depth limit) links in either order, runs a frame
// with correct world poses and ends with its scene; and the changed flag still reads through a parent's
// change.
#include "support/world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

constexpr int kDepth = 10'000;

// Object i is the parent of object i + 1, each one unit above and turned 1 degree about Y from its parent,
// linked leaf first or root first.
std::vector<std::shared_ptr<GameObject>> Chain(int depth, bool childrenFirst) {
    std::vector<std::shared_ptr<GameObject>> objs(depth);
    for (int i = 0; i < depth; ++i) {
        objs[i] = std::make_shared<GameObject>("n" + std::to_string(i), "n" + std::to_string(i));
        objs[i]->transform().SetLocalPosition(Vector3(0, 1, 0));
        objs[i]->transform().SetLocalRotation(Euler(0, 1, 0));
    }
    for (int k = 0; k < depth; ++k) {
        int i = childrenFirst ? depth - 1 - k : k;
        if (i > 0) objs[i]->transform().SetParent(&objs[i - 1]->transform(), false);
    }
    return objs; // parents before children, as the engine takes them
}

class DeepChain : public ::testing::TestWithParam<bool> {};

TEST_P(DeepChain, LoadsRunsAndEnds) {
    {
        World w;
        w.engine().AddObjects(Chain(kDepth, GetParam()));
        w.Step();
        GameObject* leaf = w.Find("n" + std::to_string(kDepth - 1));
        ASSERT_NE(leaf, nullptr);
        // Turns about Y leave each step straight up: the leaf stands at the chain's height.
        EXPECT_NEAR(leaf->transform().position().y, static_cast<float>(kDepth), 0.5f);
        EXPECT_NEAR(leaf->transform().eulerAngles().y, static_cast<float>((kDepth % 360)), 0.5f);
        // Moving the root moves the leaf, once the stale mark has run down the chain.
        w.Find("n0")->transform().SetPosition(Vector3(5, 1, 0));
        EXPECT_NEAR(leaf->transform().position().x, 5.0f, 1e-3f);
        w.Find("n0")->transform().SetParent(nullptr);
        w.Step();
    } // the scene ends with the world
    SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(Orders, DeepChain, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ChildrenFirst" : "ParentsFirst"; });

TEST(TransformCache, ChangedFlagAndWorldPoseFollowTheHierarchy) {
    GameObject a("a", "a"), b("b", "b"), c("c", "c"), other("o", "o");
    b.transform().SetParent(&a.transform(), false);
    c.transform().SetParent(&b.transform(), false);
    b.transform().SetLocalPosition(Vector3(0, 0, 1));
    c.transform().SetLocalPosition(Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(c.transform().position().z, 2);

    struct Step {
        const char* what;
        void (*change)(GameObject& a, GameObject& b, GameObject& c, GameObject& other);
        bool a, b, c; // hasChanged afterwards
    };
    const Step steps[] = {
        {"the root moves", [](auto& a, auto&, auto&, auto&) { a.transform().SetPosition(Vector3(1, 0, 0)); },
         true, true, true},
        {"the middle turns",
         [](auto&, auto& b, auto&, auto&) { b.transform().SetLocalEulerAngles(Vector3(0, 90, 0)); }, false,
         true, true},
        {"the leaf scales", [](auto&, auto&, auto& c, auto&) { c.transform().SetLocalScale(Vector3(2)); },
         false, false, true},
        {"an unrelated object moves",
         [](auto&, auto&, auto&, auto& o) { o.transform().SetPosition(Vector3(9)); }, false, false, false},
        {"code sets the middle's flag", [](auto&, auto& b, auto&, auto&) { b.transform().hasChanged = true; },
         false, true, false},
        {"the leaf is moved to another parent",
         [](auto&, auto&, auto& c, auto& o) { c.transform().SetParent(&o.transform(), true); }, false, false,
         true},
    };
    for (const Step& s : steps) {
        for (GameObject* g : {&a, &b, &c, &other})
            g->transform().hasChanged = false;
        s.change(a, b, c, other);
        EXPECT_EQ(static_cast<bool>(a.transform().hasChanged), s.a) << s.what;
        EXPECT_EQ(static_cast<bool>(b.transform().hasChanged), s.b) << s.what;
        EXPECT_EQ(static_cast<bool>(c.transform().hasChanged), s.c) << s.what;
    }
    // Kept its world pose across the move: a at x 1, b one forward of it and turned 90, c one forward of b.
    EXPECT_NEAR(c.transform().position().x, 2.0f, 1e-5f);
    EXPECT_NEAR(c.transform().position().z, 1.0f, 1e-5f);
    // The cached pose follows a change of the old parent no more, and of the new one at once.
    a.transform().SetPosition(Vector3(50, 0, 0));
    EXPECT_NEAR(c.transform().position().x, 2.0f, 1e-5f);
    other.transform().SetPosition(Vector3(10, 0, 0));
    EXPECT_NEAR(c.transform().position().x, 3.0f, 1e-4f);
    EXPECT_NEAR(c.transform().localToWorldMatrix()[3].x, 3.0f, 1e-4f);
}

} // namespace
