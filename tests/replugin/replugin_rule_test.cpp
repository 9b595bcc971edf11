// The verdict rule itself: apparent size against the threshold in pixels of
// the 1080-pixel reference screen, the far cut, and the choices for cameras
// inside a sphere, boxes behind the camera and unusable input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "replugin_support.h"

namespace kestrin::replugin::testing {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Verdict of a single box, checked alone: the remainder path.
int VerdictAlone(const Box& box, float threshold) {
    return RunCheck(Flatten({box}), {-7}, threshold).results[0];
}

// The same box in every lane of a few full blocks plus a remainder, so both
// paths of the kernel judge it.
std::vector<int> VerdictsInBlocks(const Box& box, float threshold) {
    return RunCheck(Flatten(std::vector<Box>(11, box)), std::vector<int>(11, -7), threshold).results;
}

void ExpectVerdict(const Box& box, float threshold, int expected) {
    EXPECT_EQ(VerdictAlone(box, threshold), expected);
    EXPECT_EQ(VerdictsInBlocks(box, threshold), std::vector<int>(11, expected));
}

struct ThresholdCase {
    const char* name;
    float fovDegrees;
    float threshold;
    Box size; // only the size is used; the centre is placed below
    float dirX, dirY, dirZ;
    double pixels; // apparent diameter the box is placed to show
    int expected;
};

std::ostream& operator<<(std::ostream& os, const ThresholdCase& c) { return os << c.name; }

class ThresholdRule : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(ThresholdRule, KeepsShadowOnlyFromThresholdUp) {
    const ThresholdCase& c = GetParam();
    const ReferenceView view{c.fovDegrees, 1.0e6f, 3.0f, -2.0f, 5.0f};
    ApplyView(view);
    const double radius = 0.5 * std::sqrt(double(c.size.sx) * c.size.sx + double(c.size.sy) * c.size.sy +
                                          double(c.size.sz) * c.size.sz);
    const double d = DistanceForPixels(radius, c.fovDegrees, c.pixels);
    const double len = std::sqrt(double(c.dirX) * c.dirX + double(c.dirY) * c.dirY + double(c.dirZ) * c.dirZ);
    const Box box{float(view.x + d * c.dirX / len),
                  float(view.y + d * c.dirY / len),
                  float(view.z + d * c.dirZ / len),
                  c.size.sx,
                  c.size.sy,
                  c.size.sz};
    ExpectVerdict(box, c.threshold, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, ThresholdRule,
    ::testing::Values(
        ThresholdCase{"Fov90JustAbove", 90.0f, 16.0f, {0, 0, 0, 2, 0, 0}, 0, 0, 1, 16.02, 1},
        ThresholdCase{"Fov90JustBelow", 90.0f, 16.0f, {0, 0, 0, 2, 0, 0}, 0, 0, 1, 15.98, 0},
        ThresholdCase{"Fov60DiagonalJustAbove", 60.0f, 16.0f, {0, 0, 0, 1, 2, 2}, 2, 3, 6, 16.02, 1},
        ThresholdCase{"Fov60DiagonalJustBelow", 60.0f, 16.0f, {0, 0, 0, 1, 2, 2}, 2, 3, 6, 15.98, 0},
        ThresholdCase{"SidewaysJustAbove", 75.0f, 4.0f, {0, 0, 0, 0.3f, 0.1f, 0.2f}, -1, 0.2f, 0, 4.004, 1},
        ThresholdCase{"SidewaysJustBelow", 75.0f, 4.0f, {0, 0, 0, 0.3f, 0.1f, 0.2f}, -1, 0.2f, 0, 3.996, 0},
        ThresholdCase{"BigThresholdAbove", 40.0f, 300.0f, {0, 0, 0, 6, 1, 3}, 1, -1, 1, 300.3, 1},
        ThresholdCase{"BigThresholdBelow", 40.0f, 300.0f, {0, 0, 0, 6, 1, 3}, 1, -1, 1, 299.7, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelScale, PixelsAreOfThe1080Reference) {
    // Worked by hand: fov 90 gives tan 45 = 1, so a radius-1 box at distance d
    // shows 1080 / d pixels; 16 pixels is at d = 67.5.
    ApplyView({90.0f, 1000.0f, 0, 0, 0});
    ExpectVerdict({0, 0, 67.0f, 2, 0, 0}, 16.0f, 1);
    ExpectVerdict({0, 0, 68.0f, 2, 0, 0}, 16.0f, 0);
    // The aspect ratio plays no part: the vertical field of view sets the scale.
    SetFrustum(0.25f, 90.0f, 0.1f, 1000.0f, 0, 0, 0, 0, 0, 1, 0, 1, 0);
    ExpectVerdict({0, 0, 67.0f, 2, 0, 0}, 16.0f, 1);
    ExpectVerdict({0, 0, 68.0f, 2, 0, 0}, 16.0f, 0);
}

TEST(FarCut, DropsOnlyWhatLiesWhollyBeyondFarPlusRadius) {
    ApplyView({60.0f, 100.0f, 0, 0, 0});
    // Radius 10: plenty of pixels, so only the far cut can drop it.
    ExpectVerdict({0, 0, 109.9f, 20, 0, 0}, 16.0f, 1);
    ExpectVerdict({0, 0, 110.1f, 20, 0, 0}, 16.0f, 0);
    ExpectVerdict({77.0f, 0, -77.9f, 0, 0, 20}, 16.0f, 1); // d = 109.53, sideways and behind
    ExpectVerdict({78.0f, 0, -78.0f, 0, 0, 20}, 16.0f, 0); // d = 110.31
    // A threshold of 0 keeps any size, but not past the far cut.
    ExpectVerdict({0, 0, 100.5f, 0, 0, 0}, 0.0f, 0);
    ExpectVerdict({0, 0, 99.5f, 0, 0, 0}, 0.0f, 1);
}

TEST(FarCut, InfiniteFarClipNeverCuts) {
    ApplyView({60.0f, Inf, 0, 0, 0});
    ExpectVerdict({0, 0, 1.0e7f, 0.01f, 0.01f, 0.01f}, 0.0f, 1);
    ExpectVerdict({0, 0, 1.0e7f, 0.01f, 0.01f, 0.01f}, 16.0f, 0);
}

TEST(CameraPlacement, InsideTheSphereAlwaysKeeps) {
    ApplyView({60.0f, 1000.0f, 0.5f, 0, 0});
    const Box cube{0, 0, 0, 2, 2, 2}; // radius sqrt(3)
    ExpectVerdict(cube, 1.0e9f, 1);
    ApplyView({60.0f, 1000.0f, 1.8f, 0, 0}); // just outside: only pixels count, and 1e9 is out of reach
    ExpectVerdict(cube, 1.0e9f, 0);
}

TEST(CameraPlacement, BehindTheCameraIsJudgedBySizeAlone) {
    const float d = float(DistanceForPixels(1.0, 60.0, 16.0));
    const std::vector<float> bounds = Flatten({{0, 0, d * 0.99f, 2, 0, 0},
                                               {0, 0, -d * 0.99f, 2, 0, 0},
                                               {0, 0, d * 1.01f, 2, 0, 0},
                                               {0, 0, -d * 1.01f, 2, 0, 0},
                                               {d * 0.99f, 0, 0, 2, 0, 0}});
    const std::vector<int> expected{1, 1, 0, 0, 1};
    ApplyView({60.0f, 1000.0f, 0, 0, 0}, 0, 0, 1);
    EXPECT_EQ(RunCheck(bounds, std::vector<int>(5, 1), 16.0f).results, expected);
    // Turning round changes nothing.
    ApplyView({60.0f, 1000.0f, 0, 0, 0}, 0, 0, -1);
    EXPECT_EQ(RunCheck(bounds, std::vector<int>(5, 1), 16.0f).results, expected);
}

TEST(Threshold, ZeroNegativeOrNaNKeepsEverySizeWithinFar) {
    ApplyView({60.0f, 1000.0f, 0, 0, 0});
    for (float threshold : {0.0f, -5.0f, NaN}) {
        SCOPED_TRACE(threshold);
        ExpectVerdict({0, 0, 500.0f, 0, 0, 0}, threshold, 1);
        ExpectVerdict({0, 0, 500.0f, 0.01f, 0, 0}, threshold, 1);
    }
    ExpectVerdict({0, 0, 500.0f, 0.01f, 0, 0}, Inf, 0);
}

TEST(BadInput, BoxWithNaNKeepsItsShadow) {
    ApplyView({60.0f, 100.0f, 0, 0, 0});
    ExpectVerdict({NaN, 0, 1.0e6f, 0.01f, 0.01f, 0.01f}, 16.0f, 1);
    ExpectVerdict({0, 0, 1.0e6f, NaN, 0.01f, 0.01f}, 16.0f, 1);
}

struct BadView {
    const char* name;
    float fovDegrees, farClip, x;
};

std::ostream& operator<<(std::ostream& os, const BadView& v) { return os << v.name; }

class UnusableView : public ::testing::TestWithParam<BadView> {};

TEST_P(UnusableView, KeepsEveryShadow) {
    const BadView& v = GetParam();
    ApplyView({v.fovDegrees, v.farClip, v.x, 0, 0});
    // Tiny and far beyond any sensible far clip: dropped by any usable view.
    ExpectVerdict({0, 0, 1.0e5f, 0.01f, 0.01f, 0.01f}, 16.0f, 1);
    // A usable view afterwards takes effect again.
    ApplyView({60.0f, 1000.0f, 0, 0, 0});
    ExpectVerdict({0, 0, 1.0e5f, 0.01f, 0.01f, 0.01f}, 16.0f, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Views, UnusableView,
    ::testing::Values(BadView{"FovZero", 0.0f, 1000.0f, 0}, BadView{"Fov180", 180.0f, 1000.0f, 0},
                      BadView{"FovNaN", NaN, 1000.0f, 0}, BadView{"FovNegative", -60.0f, 1000.0f, 0},
                      BadView{"FarZero", 60.0f, 0.0f, 0}, BadView{"FarNaN", 60.0f, NaN, 0},
                      BadView{"PositionNaN", 60.0f, 1000.0f, NaN},
                      BadView{"PositionInf", 60.0f, 1000.0f, Inf}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrin::replugin::testing
