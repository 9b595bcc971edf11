// Smoothing by quality level as a person sees it: the slanted edge of a bright box against black shows a
// ramp of in-between pixels at the higher levels and a hard staircase at the lowest, with the interface
// over it as sharp at every level; a distant floor grating keeps its pattern at the highest level.
#include "render_fixture.h"

namespace kestrin::testing {
namespace {

class AntiAlias : public RenderTest {
  protected:
    // Each level's smoothing at the whole size, so that edges are compared pixel for pixel.
    void Level(int level) {
        w.engine().render().SetQualityLevel(level);
        w.engine().render().quality.renderScale = 1;
    }
    static bool IsBadge(const Vector3& c) { return c.r > c.g + 0.3f; }
    // Pixels between the box's own brightness and the black round it: the edge's in-between shades.
    static int InBetween(const Picture& p) {
        float inside = p.Brightness(p.width / 2, p.height / 2);
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                if (IsBadge(p.At(x, y))) continue; // the interface's, not the scene's
                float b = p.Brightness(x, y);
                n += b > 0.15f * inside && b < 0.85f * inside;
            }
        return n;
    }
    // The spread of the floor's brightness across rows [y0, y1) of the middle half of the view: the
    // pattern's contrast.
    static float Spread(const Picture& p, int y0, int y1) {
        double m = 0, m2 = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = p.width / 4; x < p.width * 3 / 4; ++x) {
                double b = p.Brightness(x, y);
                if (b < 0.01) continue; // beyond the floor's far edge
                m += b, m2 += b * b, ++n;
            }
        if (n == 0) return 0;
        m /= n;
        return static_cast<float>(std::sqrt(std::max(0.0, m2 / n - m * m)));
    }
};

TEST_F(AntiAlias, HigherLevelsSmoothASlantedEdgeAndLeaveTheInterfaceSharp) {
    Load("edge_box.json");
    Level(0);
    Picture low = Shot();
    EXPECT_EQ(renderer->stats().edgePasses, 0);
    Level(1);
    Picture medium = Shot();
    EXPECT_EQ(renderer->stats().edgePasses, 1);
    Level(2);
    Picture high = Shot();
    int nLow = InBetween(low), nMedium = InBetween(medium), nHigh = InBetween(high);
    // Without smoothing a pixel is box or black; the box's four edges are some 130 pixels long.
    RecordProperty("inBetween",
                   std::to_string(nLow) + " " + std::to_string(nMedium) + " " + std::to_string(nHigh));
    EXPECT_LT(nLow, 20);
    EXPECT_GT(nMedium, nLow + 60) << "low " << nLow << ", medium " << nMedium;
    EXPECT_GT(nHigh, nLow + 60) << "low " << nLow << ", high " << nHigh;
    // The box itself keeps its brightness and size: smoothing moves only its edge.
    EXPECT_NEAR(high.Brightness(kW / 2, kH / 2), low.Brightness(kW / 2, kH / 2), 0.01f);
    EXPECT_NEAR(high.Mean(0, 0, kW, kH).g, low.Mean(0, 0, kW, kH).g, 0.01f);
    // The interface's badge is drawn over the smoothed picture: every pixel in and round it is the same at
    // every level, so its edge is not softened.
    int badge = 0;
    for (int y = 1; y < kH - 1; ++y)
        for (int x = 1; x < kW - 1; ++x) {
            if (!IsBadge(low.At(x, y))) continue;
            ++badge;
            for (const Picture* p : {&medium, &high})
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        EXPECT_LT(Distance(p->At(x + dx, y + dy), low.At(x + dx, y + dy)), 0.02f)
                            << "at " << x + dx << ", " << y + dy;
        }
    EXPECT_GT(badge, 100) << "the badge is drawn";
    if (HasFailure() || KeepPictures())
        low.Save("edge_low"), medium.Save("edge_medium"), high.Save("edge_high");
}

// Anisotropic filtering: far along the floor the grating is seen edge-on, where plain mipmapping blurs it
// into flat grey; at the highest level its bars still show.
TEST_F(AntiAlias, ADistantGratingKeepsItsPatternAtTheHighestLevel) {
    Load("grating_floor.json");
    Level(0);
    Picture low = Shot();
    Level(2);
    Picture high = Shot();
    // The rows just below the floor's far edge in the middle of the view.
    int top = 0;
    while (top < kH && low.Brightness(kW / 2, top) < 0.01f)
        ++top;
    ASSERT_LT(top, kH - 30) << "the floor is in view";
    float sdLow = Spread(low, top + 4, top + 24), sdHigh = Spread(high, top + 4, top + 24);
    RecordProperty("spreadLow", std::to_string(sdLow));
    RecordProperty("spreadHigh", std::to_string(sdHigh));
    EXPECT_GT(sdHigh, sdLow * 1.5f) << "low " << sdLow << ", high " << sdHigh;
    EXPECT_NEAR(high.Mean(0, top + 4, kW, top + 24).r, low.Mean(0, top + 4, kW, top + 24).r, 0.02f)
        << "as bright on the whole";
    if (HasFailure() || KeepPictures()) low.Save("grating_low"), high.Save("grating_high");
}

// Shimmer: while the camera creeps forward, a grating too fine for the pixels flickers where its pattern
// folds into the pixel grid. Each frame is held against the converged picture of the same view (drawn at
// four times the size with the highest level's filtering and averaged down), and what counts is how much
// that error changes from one frame to the next; a change the converged picture makes too is motion, not
// shimmer.
TEST_F(AntiAlias, ADistantGratingShimmersLessAtTheHighestLevel) {
    Load("grating_floor.json");
    Transform& cam = w.Find("cam")->transform();
    auto brightness = [](const Picture& p) {
        std::vector<float> b(static_cast<std::size_t>(p.width) * p.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                b[static_cast<std::size_t>(y) * p.width + x] = p.Brightness(x, y);
        return b;
    };
    auto shotAt = [&](int level, int scale) {
        Level(level);
        w.engine().render().screenWidth = kW * scale;
        w.engine().render().screenHeight = kH * scale;
        Picture p = Shot();
        std::vector<float> b = brightness(p), out(static_cast<std::size_t>(kW) * kH, 0.0f);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                out[static_cast<std::size_t>(y / scale) * kW + x / scale] +=
                    b[static_cast<std::size_t>(y) * p.width + x] / static_cast<float>(scale * scale);
        return out;
    };
    constexpr int kFrames = 12;
    const Vector3 start = cam.position();
    std::vector<std::vector<float>> low, high, truth;
    for (int i = 0; i < kFrames; ++i) {
        cam.SetPosition(start + Vector3(0, 0, 0.05f * static_cast<float>(i)));
        low.push_back(shotAt(0, 1));
        high.push_back(shotAt(2, 1));
        truth.push_back(shotAt(2, 4));
    }
    // The floor in the middle half of the view, where the converged picture is lit.
    auto shimmer = [&](const std::vector<std::vector<float>>& frames) {
        double sum = 0;
        int n = 0;
        for (int i = 1; i < kFrames; ++i)
            for (int y = 0; y < kH; ++y)
                for (int x = kW / 4; x < kW * 3 / 4; ++x) {
                    std::size_t k = static_cast<std::size_t>(y) * kW + x;
                    if (truth[i][k] < 0.01f) continue;
                    sum += std::abs((frames[i][k] - truth[i][k]) - (frames[i - 1][k] - truth[i - 1][k]));
                    ++n;
                }
        return n ? sum / n : 0.0;
    };
    double sLow = shimmer(low), sHigh = shimmer(high);
    RecordProperty("shimmerLow", std::to_string(sLow));
    RecordProperty("shimmerHigh", std::to_string(sHigh));
    EXPECT_GT(sLow, 0.0) << "the far floor is in view";
    // Measured 0.0257 at the lowest level and 0.0152 at the highest (about 0.65 to 0.7 of it at creeps of
    // 2 to 10 cm a frame).
    EXPECT_LT(sHigh, 0.85 * sLow) << "low " << sLow << ", high " << sHigh;
}

} // namespace
} // namespace kestrin::testing
