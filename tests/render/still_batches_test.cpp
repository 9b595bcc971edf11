// Items that stand still are drawn from their cell's combined buffer: in fewer draws, with the very picture
// they had while drawn one by one, and an item that moves, is switched off or is destroyed leaves the cell
// in the next frame.
#include "backends/gl/light_choice.h"
#include "render_fixture.h"

#include <cstring>

namespace kestrin::testing {
namespace {

class StillBatches : public RenderTest {
  public:
    using RenderTest::kH;
    using RenderTest::kW;
};

// Where the shapes stand in the picture: x = 3, 5, 7, 9 m at 6 m ahead of a camera at x = 6.
int Column(float x) {
    return static_cast<int>(
        std::lround(StillBatches::kW / 2.0 +
                    (x - 6) / 6.0 / (std::tan(glm::radians(30.0)) * 4 / 3) * StillBatches::kW / 2.0));
}
int Row(float y) {
    return static_cast<int>(std::lround(StillBatches::kH / 2.0 -
                                        y / 6.0 / std::tan(glm::radians(30.0)) * StillBatches::kH / 2.0));
}
Vector3 Around(const Picture& p, float x, float y) {
    int c = Column(x), r = Row(y);
    return p.Mean(c - 2, r - 2, c + 3, r + 3);
}
int Differing(const Picture& a, const Picture& b) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
        n += std::memcmp(&a.rgba[i], &b.rgba[i], 3) != 0;
    return n;
}
// How much of the colour's own hue a region shows.
bool Shows(const Vector3& seen, const Vector3& colour) {
    return glm::length(seen) > 0.15f && Distance(glm::normalize(seen), glm::normalize(colour)) < 0.25f;
}

TEST_F(StillBatches, MergedItemsDrawInFewCallsWithTheSamePicture) {
    Load("still_shapes.json");
    Picture single = Shot();
    // Five meshes: one instanced draw each in both passes.
    EXPECT_EQ(renderer->stats().litDrawCalls, 5);
    int shadowSingle = renderer->stats().shadowDrawCalls;
    EXPECT_GE(shadowSingle, 4);
    Picture merged = Shot(12);
    EXPECT_EQ(renderer->stats().litDrawCalls, 1) << "one cell, one texture, one winding";
    EXPECT_EQ(renderer->stats().litInstances, 5);
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 1);
    EXPECT_EQ(renderer->stats().shadowInstances, 5);
    EXPECT_EQ(Differing(single, merged), 0) << "the combined buffer draws the same pixels";
    EXPECT_TRUE(Shows(Around(merged, 3, 0), {0.9f, 0.1f, 0.1f}));
    // Stepped back and turned away, the cell's bounds are out of view and nothing is drawn.
    w.Find("cam")->transform().SetPositionAndRotation({6, 0, -30}, Euler(0, 180, 0));
    Shot();
    EXPECT_EQ(renderer->stats().litDrawCalls, 0);
    if (HasFailure() || KeepPictures()) single.Save("still_single"), merged.Save("still_merged");
}

TEST_F(StillBatches, AMovedSwitchedOffOrDestroyedItemLeavesItsCellInTheNextFrame) {
    Load("still_shapes.json");
    Picture before = Shot(12);
    ASSERT_EQ(renderer->stats().litDrawCalls, 1);
    const Vector3 red(0.9f, 0.1f, 0.1f), green(0.1f, 0.9f, 0.1f), blue(0.1f, 0.1f, 0.9f);
    ASSERT_TRUE(Shows(Around(before, 3, 0), red));
    ASSERT_TRUE(Shows(Around(before, 5, 0), green));
    ASSERT_TRUE(Shows(Around(before, 7, 0), blue));

    // Moved up by 2 m: gone from its old place, drawn at its new one, on its own.
    w.Find("red")->transform().SetPosition({3, 2, 6});
    Picture moved = Shot();
    EXPECT_FALSE(Shows(Around(moved, 3, 0), red)) << "its old place is empty";
    EXPECT_TRUE(Shows(Around(moved, 3, 2), red)) << "it draws where it went";
    EXPECT_EQ(renderer->stats().litDrawCalls, 2);
    // Standing still again, it joins the cell at its new place.
    Picture settled = Shot(12);
    EXPECT_EQ(renderer->stats().litDrawCalls, 1);
    EXPECT_TRUE(Shows(Around(settled, 3, 2), red));

    w.Find("green")->SetActive(false);
    Picture off = Shot();
    EXPECT_FALSE(Shows(Around(off, 5, 0), green)) << "a switched-off item is not drawn";
    EXPECT_EQ(renderer->stats().litInstances, 4);

    Destroy(w.Find("blue"));
    Shot(); // the destroy takes effect at the end of this frame
    Picture gone = Shot();
    EXPECT_FALSE(Shows(Around(gone, 7, 0), blue)) << "a destroyed item is not drawn";
    EXPECT_EQ(renderer->stats().litInstances, 3);
    EXPECT_EQ(renderer->stats().shadowInstances, 3);
    if (HasFailure() || KeepPictures())
        before.Save("still_before"), moved.Save("still_moved"), off.Save("still_off"),
            gone.Save("still_gone");
}

LightItem Point(Vector3 at, float range) {
    LightItem L;
    L.type = LightType::Point;
    L.position = at;
    L.range = range;
    return L;
}

// The lights a batch round the origin with a radius of 1 m takes.
TEST(BatchLights, OnlyLightsThatReachAndAtMostTheNearestEight) {
    LightItem sun;
    sun.type = LightType::Directional;
    struct Case {
        const char* what;
        std::vector<LightItem> lights;
        std::vector<int> chosen;
    };
    const Case cases[] = {
        {"a light whose range ends short of the bounds is left out, one that reaches them is in",
         {Point({5, 0, 0}, 3.9f), Point({5, 0, 0}, 4.2f)},
         {1}},
        {"a directional light always shades", {Point({50, 0, 0}, 5), sun}, {1}},
        {"a light inside the bounds", {Point({0.5f, 0, 0}, 0.1f)}, {0}},
        {"of ten that reach, the eight nearest, in the frame's order",
         {Point({9, 0, 0}, 20), Point({1, 0, 0}, 20), Point({5, 0, 0}, 20), Point({2, 0, 0}, 20),
          Point({10, 0, 0}, 20), Point({3, 0, 0}, 20), Point({4, 0, 0}, 20), Point({6, 0, 0}, 20),
          Point({7, 0, 0}, 20), Point({8, 0, 0}, 20)},
         {1, 2, 3, 5, 6, 7, 8, 9}},
        {"the directional light stays when point lights crowd in",
         {Point({1, 0, 0}, 10), Point({2, 0, 0}, 10), Point({3, 0, 0}, 10), Point({4, 0, 0}, 10),
          Point({5, 0, 0}, 10), Point({6, 0, 0}, 10), Point({7, 0, 0}, 10), Point({8, 0, 0}, 10), sun},
         {0, 1, 2, 3, 4, 5, 6, 8}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        int out[gl::kBatchLights];
        int n = gl::ChooseLights(c.lights.data(), c.lights.size(), Vector3(0), 1, out);
        std::vector<int> got(out, out + n);
        EXPECT_EQ(got, c.chosen) << c.what;
        for (int k = n; k < gl::kBatchLights; ++k)
            EXPECT_EQ(out[k], -1) << c.what;
    }
}

} // namespace
} // namespace kestrin::testing
