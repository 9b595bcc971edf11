// The lit pass draws the items that share a mesh, a texture and a winding in one instanced draw: each of
// them must still show its own colour, texture, emission and shadow-receiving flag.
#include "render_fixture.h"

namespace kestrin::testing {
namespace {

class Batching : public RenderTest {};

// Seven boxes in a row at 5 m, lit head-on with no ambient light, so a flat box shows its colour's hue (the
// filmic curve lifts and softens it a little).
TEST_F(Batching, BoxesSharingAMeshEachShowTheirOwnLook) {
    Load("batch_row.json");
    Picture p = Shot();
    // Where box i (x = i - 3 m at 5 m) lands: 60 degrees of view over 160 pixels at 4:3.
    auto centre = [](int i) {
        return static_cast<int>(
            std::lround(kW / 2.0 + (i - 3) / 5.0 / (std::tan(glm::radians(30.0)) * 4 / 3) * kW / 2.0));
    };
    auto mean = [&](int i) { return p.Mean(centre(i) - 3, kH / 2 - 3, centre(i) + 3, kH / 2 + 3); };
    struct Look {
        int box;
        Vector3 colour;
    };
    // The glowing box is black and shows only its emission; the last box repeats the first one's colour
    // after five boxes of other looks.
    const Look flat[] = {{0, {0.9f, 0.1f, 0.1f}}, {1, {0.1f, 0.9f, 0.1f}}, {3, {0.1f, 0.1f, 0.9f}},
                         {4, {0.2f, 0.6f, 0.9f}}, {5, {0.9f, 0.9f, 0.1f}}, {6, {0.9f, 0.1f, 0.1f}}};
    for (const Look& l : flat) {
        Vector3 m = mean(l.box);
        EXPECT_LT(Distance(glm::normalize(m), glm::normalize(l.colour)), 0.15f)
            << "box " << l.box << " shows " << m.r << ", " << m.g << ", " << m.b;
        EXPECT_GT(glm::length(m), 0.7f * glm::length(l.colour)) << "box " << l.box << " is lit, not dim";
    }
    EXPECT_LT(Distance(mean(6), mean(0)), 0.01f) << "the same look shows the same after five others";
    // The textured box, white itself, shows its yellow and black stripes: at this size, their average.
    Vector3 striped = mean(2);
    EXPECT_GT(Distance(striped, Vector3(1)), 0.5f) << "the texture is drawn, not the white texel";
    EXPECT_GT(striped.r, striped.b + 0.1f);
    EXPECT_GT(striped.g, striped.b + 0.1f);
    // The flat boxes in one draw on each side of the cell edge at x = 0 (runs split by cell, so that each
    // run's bounds choose its lights), and the textured one in another.
    EXPECT_EQ(renderer->stats().litInstances, 7);
    EXPECT_EQ(renderer->stats().litDrawCalls, 3);
    if (HasFailure() || KeepPictures()) p.Save("batch_row");
}

// Darker pixels in the columns [x0, x1) of `lit` than of `off`, the same view with the bar casting nothing.
int Darker(const Picture& lit, const Picture& off, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < lit.height; ++y)
        for (int x = x0; x < x1; ++x)
            n += off.Brightness(x, y) - lit.Brightness(x, y) > 0.15f;
    return n;
}

// Three floor tiles and a bar above them in one draw; the bar's shadow crosses all three tiles, and the
// middle one, between two that receive shadows, does not.
TEST_F(Batching, ATileBetweenTwoBatchedOnesKeepsItsOwnShadowReceivingFlag) {
    Load("batch_floor.json");
    MeshRenderer* bar = Get<MeshRenderer>("bar");
    Picture lit = Shot();
    EXPECT_EQ(renderer->stats().litInstances, 4);
    EXPECT_EQ(renderer->stats().litDrawCalls, 2); // the left tile lies in the next cell
    bar->shadowCastingMode = ShadowCastingMode::Off;
    Picture off = Shot();
    // The middle tile spans about the middle fifth of the view where the shadow falls.
    const int left = kW * 3 / 10, middle0 = kW * 2 / 5, middle1 = kW * 3 / 5, right = kW * 7 / 10;
    EXPECT_GT(Darker(lit, off, 0, left), 20) << "the left tile receives the bar's shadow";
    EXPECT_GT(Darker(lit, off, right, kW), 20) << "the right tile receives it";
    EXPECT_EQ(Darker(lit, off, middle0, middle1), 0) << "the middle tile receives no shadow";
    // Where the shadow would fall on it, once it receives shadows too.
    Get<MeshRenderer>("middle")->receiveShadows = true;
    bar->shadowCastingMode = ShadowCastingMode::On;
    Picture all = Shot();
    EXPECT_GT(Darker(all, off, middle0, middle1), 20);
    if (HasFailure() || KeepPictures()) lit.Save("batch_floor"), all.Save("batch_floor_all");
}

} // namespace
} // namespace kestrin::testing
