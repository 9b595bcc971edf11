// Light as a person sees it: a strong lamp close to a wall leaves the wall's falloff visible round it
// instead of a flat white patch, and a room without its lamp is clearly darker than with it.
#include "render_fixture.h"

namespace kestrin::testing {
namespace {

class LampLight : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Load("lamp_wall.json");
    }
    static int FlatWhite(const Picture& p) {
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                n += p.At(x, y) == Vector3(1);
        return n;
    }
    static float Luminance(const Picture& p) {
        Vector3 m = p.Mean(0, 0, p.width, p.height);
        return 0.2126f * m.r + 0.7152f * m.g + 0.0722f * m.b;
    }
};

TEST_F(LampLight, AStrongLampByAWallKeepsTheFalloffAroundIt) {
    Picture p = Shot();
    // The lamp 0.8 m from the wall lights a wide patch far above the wall's colour; it must roll off into
    // white at most in a small spot, with brightness still falling from the middle outwards.
    EXPECT_LT(FlatWhite(p), kW * kH / 50) << "flat white pixels";
    float middle = p.Brightness(kW / 2, kH / 2), ring = p.Brightness(kW / 2 + 20, kH / 2),
          outer = p.Brightness(kW / 2 + 50, kH / 2);
    EXPECT_GT(middle, ring + 0.03f);
    EXPECT_GT(ring, outer + 0.05f);
    EXPECT_GT(middle, 0.85f) << "the lit middle is bright";
    if (HasFailure() || KeepPictures()) p.Save("lamp_wall");
}

TEST_F(LampLight, ARoomWithoutItsLampIsClearlyDarker) {
    Picture lit = Shot();
    Get<Light>("lamp")->intensity = 0;
    Picture dark = Shot();
    // Lit by the dim ambient light alone the wall is under a third as bright as under the lamp, yet not
    // black.
    EXPECT_LT(Luminance(dark), Luminance(lit) / 3)
        << "dark " << Luminance(dark) << ", lit " << Luminance(lit);
    EXPECT_GT(Luminance(dark), 0.01f);
    if (HasFailure() || KeepPictures()) lit.Save("room_lit"), dark.Save("room_dark");
}

} // namespace
} // namespace kestrin::testing
