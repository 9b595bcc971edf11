#include "scripting/env_motion.h"
#include "scripting/env_register.h"
#include "support/world.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

struct Motion : ::testing::Test {
    Motion() { RegisterEnvironmentComponents(); }
    testing::World w;
    void Load(const std::string& objects) {
        std::string err;
        ASSERT_TRUE(w.LoadText(R"({"objects": [)" + objects + "]}", &err)) << err;
    }
    Transform& T(const std::string& id) { return w.Find(id)->transform(); }
};

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(Motion, TranslatorMovesAlongTheTargetsOwnAxesPerFrame) {
    Load(R"({"id": "door", "name": "door", "rotation": [0, 90, 0], "position": [1, 0, 0]},
            {"id": "mover", "name": "mover", "components": [{"type": "ObjectTranslator",
             "Target": {"object": "door"}, "Speed": 0.5, "Dir": [0, 0, 1]}]})");
    w.Step(1);
    // Its forward axis after a quarter turn about up is world +x.
    ExpectNear(T("door").position(), {1.5f, 0, 0});
    // Per frame, not per second: the same step at another frame time, and while paused.
    w.Step(1, 0.25f);
    w.engine().SetTimeScale(0);
    w.Step(2);
    ExpectNear(T("door").position(), {3, 0, 0});
}

TEST_F(Motion, RotatorTurnsAboutTheTargetsOwnAxesPerFrame) {
    Load(R"({"id": "fan", "name": "fan", "rotation": [0, 0, 90]},
            {"id": "spin", "name": "spin", "components": [{"type": "ObjectRotator",
             "Target": {"object": "fan"}, "Speed": 1, "DirectionTo": [0, 1, 0]}]},
            {"id": "idle", "name": "idle", "components": [{"type": "ObjectRotator", "Speed": 1,
             "DirectionTo": [0, 1, 0]}, {"type": "ObjectTranslator", "Speed": 1, "Dir": [1, 0, 0]}]})");
    const Quaternion start = T("fan").rotation();
    w.Step(60);
    // Sixty frames of one degree about its own (tilted) up axis.
    const Quaternion expect = start * AngleAxis(60, Vector3(0, 1, 0));
    EXPECT_NEAR(std::abs(glm::dot(T("fan").rotation(), expect)), 1, 1e-5);
    ExpectNear(T("fan").up(), start * Vector3(0, 1, 0));
    // Without a target nothing moves, and the empty slots were reported.
    ExpectNear(T("idle").position(), {0, 0, 0});
    int warned = 0;
    for (auto& m : w.engine().warnings())
        warned += m.find(".Target: empty") != std::string::npos;
    EXPECT_EQ(warned, 2);
}

TEST_F(Motion, LookAtFollowsTheTaggedObjectFoundEachFrame) {
    Load(R"({"id": "cam", "name": "cam", "tag": "MainCamera", "position": [0, 0, 10]},
            {"id": "other", "name": "other", "position": [10, 0, 0]},
            {"id": "eye", "name": "eye", "components": [{"type": "LookAtTargetName"}]})");
    auto* look = w.Find("eye")->GetComponent<LookAtTargetName>();
    w.Step(1);
    EXPECT_EQ(look->Target.get(), w.Find("cam"));
    ExpectNear(T("eye").forward(), {0, 0, 1});

    T("cam").SetPosition({0, 10, 0.0001f});
    w.Step(1);
    EXPECT_GT(T("eye").forward().y, 0.99f);

    // Retagged: the new bearer is followed at once; with no bearer the object keeps its last turn.
    w.Find("cam")->SetTag("Untagged");
    w.Find("other")->SetTag("MainCamera");
    w.Step(1);
    EXPECT_EQ(look->Target.get(), w.Find("other"));
    ExpectNear(T("eye").forward(), {1, 0, 0});
    w.Find("other")->SetTag("Untagged");
    w.Step(1);
    EXPECT_EQ(look->Target.get(), nullptr);
    ExpectNear(T("eye").forward(), {1, 0, 0});
}

} // namespace
} // namespace kestrin
