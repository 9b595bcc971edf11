// Post-processing as a person sees it: a grey view with one small glowing lamp in its middle, and the four
// effects switched on one by one, by the settings, and under the interface.
#include "render_fixture.h"

#include "platform/post_effects.h"
#include "platform/prefs.h"
#include "progress/settings_appliers.h"
#include "support/alloc_counter.h"

namespace kestrin::testing {
namespace {

class Post : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Load("post_lamp.json");
    }
    PostProcessEffect* Effect(const std::string& id) { return Get<PostProcessEffect>(id); }
    // Mean brightness of the square of side 2 * half round (cx, cy).
    static float Around(const Picture& p, int cx, int cy, int half) {
        Vector3 m = p.Mean(cx - half, cy - half, cx + half, cy + half);
        return (m.r + m.g + m.b) / 3;
    }
    // The mean of the ring between radii r0 and r1 round the middle of the picture.
    static float Ring(const Picture& p, float r0, float r1) {
        float sum = 0;
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                float d = std::hypot(x + 0.5f - p.width / 2.0f, y + 0.5f - p.height / 2.0f);
                if (d >= r0 && d < r1) sum += p.Brightness(x, y), ++n;
            }
        return sum / static_cast<float>(n);
    }
    float Corners(const Picture& p) {
        return (Around(p, 6, 6, 6) + Around(p, kW - 6, 6, 6) + Around(p, 6, kH - 6, 6) +
                Around(p, kW - 6, kH - 6, 6)) /
               4;
    }
};

TEST_F(Post, WithNoEffectOnTheFrameIsDrawnWithoutAPostPass) {
    Picture none = Shot();
    EXPECT_EQ(renderer->stats().postPasses, 0);
    EXPECT_NEAR(none.Brightness(2, 2), 0.3f, 0.01f);
    EXPECT_GT(none.Brightness(kW / 2, kH / 2), 0.9f) << "the lamp glows nearly white";
}

TEST_F(Post, TheVignetteDarkensTheCornersAndLeavesTheMiddle) {
    Picture off = Shot();
    Effect("fx_vignette")->SetEnabled(true);
    Picture on = Shot();
    EXPECT_GT(renderer->stats().postPasses, 0);
    EXPECT_LT(Corners(on), Corners(off) - 0.05f) << "off " << Corners(off) << ", on " << Corners(on);
    EXPECT_GT(Corners(on), 0.5f * Corners(off)) << "darker, not black";
    EXPECT_NEAR(Around(on, kW / 2, kH / 2, 20), Around(off, kW / 2, kH / 2, 20), 0.005f);
    // Darker the further out: halfway to a corner lies between the middle and the corner.
    float half = Around(on, kW / 4, kH / 4, 4);
    EXPECT_LT(Corners(on), half);
    EXPECT_LE(half, Around(on, kW / 2, kH / 2 - 20, 4) + 0.005f);
    if (HasFailure() || KeepPictures()) on.Save("post_vignette");
}

TEST_F(Post, BloomBrightensTheSurroundingsOfTheGlowingLamp) {
    Picture off = Shot();
    Effect("fx_bloom")->SetEnabled(true);
    Picture on = Shot();
    // The lamp is some 8 pixels across: the ring just outside it takes its glow, the corners none.
    float near0 = Ring(off, 7, 14), near1 = Ring(on, 7, 14);
    EXPECT_GT(near1, near0 + 0.03f) << "without " << near0 << ", with " << near1;
    EXPECT_GT(Ring(on, 7, 14), Ring(on, 20, 30)) << "the glow fades with distance";
    EXPECT_NEAR(Corners(on), Corners(off), 0.01f);
    EXPECT_GT(on.Brightness(kW / 2, kH / 2), 0.95f);
    // Nothing above the threshold, nothing glows: the dimmed lamp leaves the picture as it was.
    Get<MeshRenderer>("lamp")->emissionColor = Color(0.2f, 0.2f, 0.2f, 1);
    Effect("fx_bloom")->SetEnabled(false);
    Picture dimOff = Shot();
    Effect("fx_bloom")->SetEnabled(true);
    EXPECT_NEAR(Ring(Shot(), 7, 14), Ring(dimOff, 7, 14), 0.005f);
    if (HasFailure() || KeepPictures()) on.Save("post_bloom"), off.Save("post_none");
}

TEST_F(Post, FilmGrainIsFaintNoiseThatMovesWithTheFrameOnly) {
    Picture off = Shot();
    Effect("fx_grain")->SetEnabled(true);
    Picture a = Shot();
    // The same frame drawn again gives the same grain; the next frame moves it.
    w.engine().render().DrawFrame();
    Picture again;
    ASSERT_TRUE(renderer->ReadPixels(again.rgba, again.width, again.height));
    EXPECT_EQ(again.rgba, a.rgba) << "the grain follows the frame, not the clock";
    Picture next = Shot();
    EXPECT_NE(next.rgba, a.rgba);
    int changed = 0;
    float worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            float d = std::fabs(a.Brightness(x, y) - off.Brightness(x, y));
            changed += d > 0.5f / 255;
            worst = std::max(worst, d);
        }
    EXPECT_GT(changed, kW * kH / 2) << "grain over the whole picture";
    EXPECT_LT(worst, 0.06f) << "faint";
    EXPECT_NEAR(Around(a, kW / 4, kH / 4, 15), Around(off, kW / 4, kH / 4, 15), 0.005f) << "no brighter";
}

TEST_F(Post, ColourGradingTintsTheShadowsAndKeepsTheLightBright) {
    Picture off = Shot();
    Effect("fx_grade")->SetEnabled(true);
    Picture on = Shot();
    Vector3 grey0 = off.Mean(4, 4, 40, 40), grey1 = on.Mean(4, 4, 40, 40);
    EXPECT_LT(std::fabs(grey0.b - grey0.r), 0.01f);
    EXPECT_GT(grey1.b - grey1.r, 0.05f) << "the grey takes the cold tint";
    EXPECT_LT((grey1.r + grey1.g + grey1.b) / 3, (grey0.r + grey0.g + grey0.b) / 3 + 0.01f)
        << "the dark parts are not lifted";
    Vector3 lamp = on.At(kW / 2, kH / 2);
    EXPECT_GT(std::min({lamp.r, lamp.g, lamp.b}), 0.85f) << "the light stays nearly white";
    // At half strength the grade lies between none and full.
    Effect("fx_grade")->intensity = 0.5f;
    Vector3 half = Shot().Mean(4, 4, 40, 40);
    EXPECT_GT(half.b - half.r, 0.3f * (grey1.b - grey1.r));
    EXPECT_LT(half.b - half.r, 0.7f * (grey1.b - grey1.r));
    if (HasFailure() || KeepPictures()) on.Save("post_grade");
}

// "Kestrin_Post" = 1 turns every listed effect off through the settings applier: the picture is then the
// one drawn with no effect, to the byte; 0 turns them on again.
TEST_F(Post, PostProcessingSetOffInTheSettingsGivesThePictureWithoutEffects) {
    Picture none = Shot();
    PlayerPrefs::SetInt("Kestrin_Post", 0);
    Get<GetPost>("settings")->SetEnabled(true);
    Picture on = Shot();
    EXPECT_TRUE(Effect("fx_vignette")->enabled());
    EXPECT_GT(renderer->stats().postPasses, 0);
    EXPECT_NE(on.rgba, none.rgba);
    PlayerPrefs::SetInt("Kestrin_Post", 1);
    Picture off = Shot();
    EXPECT_FALSE(Effect("fx_bloom")->enabled());
    EXPECT_EQ(renderer->stats().postPasses, 0);
    EXPECT_EQ(off.rgba, none.rgba);
    if (HasFailure() || KeepPictures()) on.Save("post_settings_on"), off.Save("post_settings_off");
}

TEST_F(Post, TheInterfaceIsDrawnOverTheEffectsUnchanged) {
    w.Find("badge")->SetActive(true);
    Picture plain = Shot();
    ASSERT_LT(Distance(plain.At(10, 10), Vector3(0.3f, 0.7f, 0.3f)), 0.02f) << "the badge in the corner";
    for (const char* id : {"fx_vignette", "fx_grain", "fx_grade", "fx_bloom"})
        Effect(id)->SetEnabled(true);
    Picture post = Shot();
    for (int y = 2; y < 26; ++y)
        for (int x = 2; x < 26; ++x)
            ASSERT_LT(Distance(post.At(x, y), plain.At(x, y)), 0.5f / 255) << x << ", " << y;
    EXPECT_LT(Around(post, kW - 6, kH - 6, 6), Around(plain, kW - 6, kH - 6, 6) - 0.03f)
        << "the scene's corner beside it is darkened";
}

TEST_F(Post, AnUnknownEffectIsALoadWarningAndDrawsNothing) {
    std::string text = ReadFixture("post_lamp.json");
    std::string from = "\"effect\": \"Vignette\"";
    text.replace(text.find(from), from.size(), "\"effect\": \"Vinyette\"");
    Picture none = Shot();
    std::string err;
    ASSERT_TRUE(w.LoadText(text, &err)) << err;
    EXPECT_EQ(w.Warned("unknown effect \"Vinyette\""), 1u);
    EXPECT_EQ(w.Warned("fx_vignette"), 1u) << "the warning names the object";
    Effect("fx_vignette")->SetEnabled(true);
    Picture p = Shot();
    EXPECT_EQ(renderer->stats().postPasses, 0);
    EXPECT_EQ(p.rgba, none.rgba);
}

TEST_F(Post, ASteadyFrameWithEveryEffectOnAllocatesNothing) {
    for (const char* id : {"fx_vignette", "fx_grain", "fx_grade", "fx_bloom"})
        Effect(id)->SetEnabled(true);
    w.Step(3);
    RenderState& r = w.engine().render();
    EXPECT_EQ(CountAllocations([&] { r.DrawFrame(); }), 0u);
    EXPECT_GT(renderer->stats().postPasses, 1);
}

// The effects' table is what levels are checked against: every row's fields exist on the component with the
// row's defaults, and the fringe is one of the rows.
TEST(PostEffectTable, RowsNameTheComponentsFieldsWithTheirDefaults) {
    const PostProcessEffect fx;
    ASSERT_GE(PostEffectIndex("ChromaticFringe"), 0);
    EXPECT_LT(PostEffectIndex("Vinyette"), 0);
    EXPECT_NE(std::string(PostEffectNames()).find("ChromaticFringe"), std::string::npos);
    for (const PostEffect& e : PostEffects()) {
        EXPECT_NE(std::string(e.shader).find(std::string("vec3 ") + e.name + "("), std::string::npos)
            << e.name << ": the shader defines the row's function";
        for (std::size_t i = 0; i < e.paramCount; ++i) {
            const PostEffectParam& p = e.params[i];
            const std::string field = p.field;
            if (field == "threshold") {
                EXPECT_EQ(p.defaultValue[0], fx.threshold) << e.name;
            } else if (field == "tint") {
                EXPECT_EQ(p.defaultValue[0], fx.tint.r) << e.name;
                EXPECT_EQ(p.defaultValue[1], fx.tint.g) << e.name;
                EXPECT_EQ(p.defaultValue[2], fx.tint.b) << e.name;
            } else {
                ADD_FAILURE() << e.name << " reads \"" << field
                              << "\", which PostProcessEffect does not have";
            }
        }
    }
}

// Of several effects of one row the strongest counts, with its own fields, each held in the row's range.
TEST(PostEffectTable, TheStrongestEffectOfARowCountsWithItsOwnFields) {
    const auto bloom = static_cast<std::size_t>(PostEffectIndex("Bloom"));
    const auto vignette = static_cast<std::size_t>(PostEffectIndex("Vignette"));
    PostParams p;
    EXPECT_FALSE(p.any());
    const float weak[1] = {0.5f}, strong[1] = {2.0f};
    p.Add(static_cast<int>(bloom), 0.5f, weak);
    p.Add(static_cast<int>(bloom), 9, strong);
    p.Add(static_cast<int>(bloom), 1, weak);
    EXPECT_TRUE(p.any());
    EXPECT_EQ(p.intensity(bloom), 4) << "held in [0, 4]";
    EXPECT_FLOAT_EQ(p.fx[bloom][1], 0.99f) << "the strongest's threshold, held in [0, 0.99]";
    p.Add(static_cast<int>(vignette), 3, nullptr);
    EXPECT_EQ(p.intensity(vignette), 1.5f);
    p.Add(-1, 1, nullptr);
    p.Add(static_cast<int>(PostEffects().size()), 1, nullptr);
}

class Fringe : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Load("fringe_grid.json");
    }
};

// Red and blue taken a little further out and in: nothing moves in the middle, the bright boxes near the
// edges get coloured rims, and green (which the fringe leaves) stays as it was everywhere.
TEST_F(Fringe, TheFringeColoursTheEdgesOfThePictureAndLeavesItsMiddle) {
    EXPECT_EQ(w.Warned("unknown effect"), 0u) << "the table names the effect";
    // Against the fringe at a hundredth of its strength: the same picture through the same composite, as
    // good as unshifted.
    PostProcessEffect* fx = Get<PostProcessEffect>("fx_fringe");
    fx->SetEnabled(true);
    fx->intensity = 0.01f;
    Picture off = Shot();
    fx->intensity = 1;
    Picture on = Shot();
    EXPECT_GT(renderer->stats().postPasses, 0);
    float middle = 0, outside = 0;
    int middleN = 0, outsideN = 0, greenMoved = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Vector3 d = glm::abs(on.At(x, y) - off.At(x, y));
            greenMoved += d.g > 0.5f / 255;
            float r = std::hypot(x + 0.5f - kW / 2.0f, y + 0.5f - kH / 2.0f);
            if (r < 25) middle += d.r + d.b, ++middleN;
            if (r > 55) outside += d.r + d.b, ++outsideN;
        }
    middle /= static_cast<float>(middleN);
    outside /= static_cast<float>(outsideN);
    EXPECT_GT(outside, 0.004f) << "the edges take a fringe";
    EXPECT_GT(outside, 8 * middle) << "middle " << middle << ", edges " << outside;
    EXPECT_EQ(greenMoved, 0);
    if (HasFailure() || KeepPictures()) on.Save("post_fringe"), off.Save("post_fringe_off");
}

} // namespace
} // namespace kestrin::testing
