#include "platform/engine.h"

#include <gtest/gtest.h>

using namespace kestrin;

namespace {
void ExpectVec(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(Math, EulerAppliesZThenXThenY) {
    Quaternion q = Euler(90, 90, 0);
    // x first turns forward to down; then y turns down (about the world y) to itself.
    ExpectVec(q * Vector3(0, 0, 1), Vector3(0, -1, 0));
    // Right: x leaves it, y 90 turns +X to -Z.
    ExpectVec(q * Vector3(1, 0, 0), Vector3(0, 0, -1));
    Quaternion r = Euler(0, 90, 90);
    // z first: +X to +Y, then y 90 leaves +Y.
    ExpectVec(r * Vector3(1, 0, 0), Vector3(0, 1, 0));
    Vector3 e = EulerAngles(Euler(30, 45, 10));
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 45, 1e-3);
    EXPECT_NEAR(e.z, 10, 1e-3);
}

TEST(Math, LookRotationCases) {
    ExpectVec(LookRotation(Vector3(1, 0, 0)) * Vector3(0, 0, 1), Vector3(1, 0, 0));
    ExpectVec(LookRotation(Vector3(1, 0, 0)) * Vector3(0, 1, 0), Vector3(0, 1, 0));
    Quaternion id = LookRotation(Vector3(0));
    EXPECT_FLOAT_EQ(id.w, 1);
    // Parallel to up: the shortest rotation from +Z.
    ExpectVec(LookRotation(Vector3(0, 2, 0)) * Vector3(0, 0, 1), Vector3(0, 1, 0));
}

TEST(Math, SlerpIsClampedAndShortest) {
    Quaternion a = Euler(0, 0, 0), b = Euler(0, 90, 0);
    EXPECT_NEAR(Angle(Slerp(a, b, 2.0f), b), 0, 1e-3);
    EXPECT_NEAR(Angle(Slerp(a, b, -1.0f), a), 0, 1e-3);
    EXPECT_NEAR(Angle(Slerp(a, b, 0.5f), Euler(0, 45, 0)), 0, 1e-3);
    EXPECT_NEAR(Angle(Slerp(a, -b, 0.5f), Euler(0, 45, 0)), 0, 1e-3);
    EXPECT_FLOAT_EQ(Fade(0, 10, 2), 10);
    EXPECT_FLOAT_EQ(Fade(0, 10, 0.25f), 2.5f);
}

TEST(Math, TransformTurnsAndMovesAboutOwnAxes) {
    GameObject g("g", "g");
    Transform& t = g.transform();
    t.SetRotation(Euler(0, 90, 0));
    t.Translate(Vector3(0, 0, 2)); // own forward is world +X
    ExpectVec(t.position(), Vector3(2, 0, 0));
    t.Rotate(Vector3(90, 0, 0)); // pitch about own right (world -Z): forward goes down
    ExpectVec(t.forward(), Vector3(0, -1, 0));
    t.Translate(Vector3(0, 0, 1), Space::World);
    ExpectVec(t.position(), Vector3(2, 0, 1));

    GameObject p("p", "p"), c("c", "c");
    p.transform().SetPosition(Vector3(1, 0, 0));
    p.transform().SetRotation(Euler(0, 90, 0));
    p.transform().SetLocalScale(Vector3(2));
    c.transform().SetParent(&p.transform(), false);
    c.transform().SetLocalPosition(Vector3(0, 0, 1));
    ExpectVec(c.transform().position(), Vector3(3, 0, 0));
    c.transform().hasChanged = false;
    p.transform().Translate(Vector3(0, 1, 0));
    EXPECT_TRUE(c.transform().hasChanged);
    c.transform().LookAt(Vector3(3, 1, 5));
    ExpectVec(c.transform().forward(), Vector3(0, 0, 1));
    c.transform().SetParent(nullptr);
    ExpectVec(c.transform().position(), Vector3(3, 1, 0));
}
