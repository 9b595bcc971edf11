// What a person sees in small offscreen scenes: fog, shadows, field of view, background.
#include "render_fixture.h"

#include "platform/physics.h"
#include "rendering/small_shadow_optimizer.h"
#include "support/alloc_counter.h"

namespace kestrin::testing {
namespace {

// The near wall fills the left half of the view at 4 m, the far wall the right half at 60 m.
struct FogCase {
    const char* name;
    FogMode mode;
    float density;
};
// Printed by name, so that the test's name does not carry a pointer's value from run to run.
void PrintTo(const FogCase& c, std::ostream* os) { *os << c.name; }

class Fog : public RenderTest, public ::testing::WithParamInterface<FogCase> {};

TEST_P(Fog, TheFarWallTakesTheFogColourAndTheNearOneDoesNot) {
    Load("fog_walls.json");
    RenderSettingsState& s = w.engine().render().settings;
    s.fogMode = GetParam().mode;
    s.fogDensity = GetParam().density;
    Picture p = Shot();
    const Vector3 fog(0.9f, 0.4f, 0.1f);
    Vector3 nearWall = p.Mean(10, 40, 60, 80), farWall = p.Mean(100, 40, 150, 80);
    EXPECT_LT(Distance(farWall, fog), 0.04f) << GetParam().name;
    EXPECT_GT(Distance(nearWall, fog), 0.35f) << GetParam().name;
    // With an effect on, the scene's light goes through the post-processing before it is mapped to the
    // screen: the fog still comes out as given (the grain adds noise of mean 0).
    Get<PostProcessEffect>("fx_grain")->SetEnabled(true);
    Picture post = Shot();
    Get<PostProcessEffect>("fx_grain")->SetEnabled(false);
    EXPECT_GT(renderer->stats().postPasses, 0);
    EXPECT_LT(Distance(post.Mean(100, 40, 150, 80), fog), 0.04f) << GetParam().name << " under an effect";
    // Without fog both walls show their own colour, the far one as lit as the near one.
    s.fog = false;
    Picture clear = Shot();
    EXPECT_LT(Distance(clear.Mean(10, 40, 60, 80), clear.Mean(100, 40, 150, 80)), 0.03f);
    EXPECT_GT(Distance(clear.Mean(100, 40, 150, 80), fog), 0.35f);
    if (HasFailure() || KeepPictures()) p.Save(std::string("fog_") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Modes, Fog,
                         ::testing::Values(FogCase{"linear", FogMode::Linear, 0.01f},
                                           FogCase{"exponential", FogMode::Exponential, 0.12f},
                                           FogCase{"squared", FogMode::ExponentialSquared, 0.08f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixels of `lit` at least `by` darker than in `bare` (the scene without the caster), outside the pixels
// where the caster itself is drawn (where `noShadow`, the caster drawn without its shadow, differs from
// `bare`).
int ShadowPixels(const Picture& lit, const Picture& noShadow, const Picture& bare, float by = 0.15f) {
    int n = 0;
    for (int y = 0; y < bare.height; ++y)
        for (int x = 0; x < bare.width; ++x) {
            if (Distance(noShadow.At(x, y), bare.At(x, y)) > 0.02f) continue; // the caster itself
            if (bare.Brightness(x, y) - lit.Brightness(x, y) > by) ++n;
        }
    return n;
}

class Shadows : public RenderTest {
  protected:
    MeshRenderer* caster() { return Get<MeshRenderer>("caster"); }
    // The floor alone, and the caster drawn without any shadow.
    void References(Picture& bare, Picture& noShadow) {
        caster()->gameObject().SetActive(false);
        bare = Shot();
        caster()->gameObject().SetActive(true);
        w.engine().render().quality.shadows = ShadowQuality::Disable;
        noShadow = Shot();
        w.engine().render().quality.shadows = ShadowQuality::All;
    }
};

TEST_F(Shadows, ACasterDarkensTheFloorOnlyWhileItCasts) {
    Load("shadow_box.json");
    Picture bare, noShadow;
    References(bare, noShadow);
    ASSERT_GT(noShadow.CountUnlike(Vector3(0), 0.02f), 0);

    Picture on = Shot();
    int shadow = ShadowPixels(on, noShadow, bare);
    EXPECT_GT(shadow, 40) << "a box casting its shadow on the floor";
    // Two-sided and shadows-only casters cast too; the latter is itself not drawn.
    caster()->shadowCastingMode = ShadowCastingMode::TwoSided;
    EXPECT_GT(ShadowPixels(Shot(), noShadow, bare), 40);
    caster()->shadowCastingMode = ShadowCastingMode::ShadowsOnly;
    Picture only = Shot();
    EXPECT_GT(ShadowPixels(only, bare, bare), 40);
    EXPECT_EQ(only.CountUnlike(Vector3(0.9f, 0.1f, 0.1f), 0.3f), only.width * only.height)
        << "a shadows-only caster is not drawn";

    caster()->shadowCastingMode = ShadowCastingMode::Off;
    Picture off = Shot();
    EXPECT_EQ(ShadowPixels(off, noShadow, bare), 0) << "casting off: no shadow";
    if (HasFailure() || KeepPictures()) on.Save("shadow_on"), off.Save("shadow_off");
}

TEST_F(Shadows, TheCullingComponentSwitchingASmallCasterOffRemovesItsShadow) {
    Load("shadow_box.json");
    Picture bare, noShadow;
    References(bare, noShadow);
    ASSERT_GT(ShadowPixels(Shot(), noShadow, bare), 40);

    // The plugin judges sizes on its reference screen, where this caster looks about 70 pixels large: a
    // threshold of 200 makes it small.
    GameObject* cam = w.Find("cam");
    cam->SetActive(false);
    cam->AddComponent<SmallShadowOptimizer>()->SizeThreshold = 200;
    cam->SetActive(true);
    Picture culled = Shot(2);
    EXPECT_EQ(caster()->shadowCastingMode, ShadowCastingMode::Off);
    EXPECT_EQ(ShadowPixels(culled, noShadow, bare), 0) << "the culled caster still shadows the floor";
    if (HasFailure() || KeepPictures()) culled.Save("shadow_culled");
}

// The shadow pass leaves out casters whose shadow cannot fall in view, but not one that is itself out of
// view while its shadow is in it.
TEST_F(Shadows, ACasterOutOfViewStillShadowsWhatIsInView) {
    Load("shadow_box.json");
    // Above the top of the view, which looks 5 degrees below the horizon at most; the sun throws its
    // shadow 0.7 m along +x per metre of height, onto the floor in front of the camera.
    caster()->transform().SetPosition(Vector3(-3, 5, 0));
    Picture bare, noShadow;
    References(bare, noShadow);
    ASSERT_EQ(noShadow.CountUnlike(Vector3(0), 0.02f), bare.CountUnlike(Vector3(0), 0.02f))
        << "the caster itself is out of the picture";
    Picture on = Shot();
    EXPECT_GT(ShadowPixels(on, noShadow, bare), 40);
    EXPECT_EQ(renderer->stats().shadowInstances, 1);
    // Behind the camera, its shadow falls behind it too: culled before it reaches the renderer.
    caster()->transform().SetPosition(Vector3(0, 0.6f, -12));
    Shot();
    EXPECT_EQ(renderer->stats().shadowCasters, 0);
    EXPECT_EQ(renderer->stats().shadowInstances, 0);
    if (HasFailure() || KeepPictures()) on.Save("shadow_from_out_of_view");
}

// Sub-pixel column where each row crosses from shadow to light, then how far those points stray from the
// straight line through them: the staircase of a coarse shadow map strays further.
double EdgeRoughness(const Picture& p, int& rows) {
    std::vector<double> ys, xs;
    for (int y = 10; y < p.height - 10; ++y) {
        float dark = p.Brightness(2, y), light = p.Brightness(p.width - 3, y);
        if (light - dark < 0.3f) continue;
        float mid = (dark + light) / 2;
        for (int x = 3; x < p.width - 3; ++x) {
            float a = p.Brightness(x - 1, y), b = p.Brightness(x, y);
            if (a < mid && b >= mid) {
                xs.push_back(x - 1 + (mid - a) / (b - a));
                ys.push_back(y);
                break;
            }
        }
    }
    rows = static_cast<int>(xs.size());
    if (rows < 10) return -1;
    double my = 0, mx = 0;
    for (std::size_t i = 0; i < xs.size(); ++i)
        my += ys[i], mx += xs[i];
    my /= rows, mx /= rows;
    double sxy = 0, syy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i)
        sxy += (ys[i] - my) * (xs[i] - mx), syy += (ys[i] - my) * (ys[i] - my);
    double slope = sxy / syy, sum = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        double r = xs[i] - (mx + slope * (ys[i] - my));
        sum += r * r;
    }
    return std::sqrt(sum / rows);
}

TEST_F(Shadows, ALowerQualityLevelGivesACoarserShadowEdge) {
    Load("shadow_edge.json");
    RenderState& r = w.engine().render();
    r.SetQualityLevel(2);
    Picture high = Shot();
    r.SetQualityLevel(0);
    Picture low = Shot();
    EXPECT_LT(r.lastFrame().shadows.resolution, 2048);
    EXPECT_EQ(r.lastFrame().shadows.taps, 1);
    int highRows = 0, lowRows = 0;
    double highRough = EdgeRoughness(high, highRows), lowRough = EdgeRoughness(low, lowRows);
    ASSERT_GE(highRows, 40) << "the shadow edge crosses the view";
    ASSERT_GE(lowRows, 40);
    EXPECT_GT(lowRough, 0.4) << "high " << highRough << " px, low " << lowRough << " px";
    EXPECT_GT(lowRough, 2.5 * highRough) << "high " << highRough << " px, low " << lowRough << " px";
    if (HasFailure() || KeepPictures()) high.Save("edge_high"), low.Save("edge_low");
}

// Pixels a row takes to rise from a tenth to nine tenths of the way from shadow (left) to light (right),
// averaged over the rows the edge crosses: how soft the shadow filter draws the edge.
double EdgeRamp(const Picture& p, int& rows) {
    double sum = 0;
    rows = 0;
    for (int y = 10; y < p.height - 10; ++y) {
        float dark = p.Brightness(2, y), light = p.Brightness(p.width - 3, y);
        if (light - dark < 0.3f) continue;
        auto crossing = [&](float level) {
            for (int x = 3; x < p.width - 3; ++x) {
                float a = p.Brightness(x - 1, y), b = p.Brightness(x, y);
                if (a < level && b >= level) return x - 1 + (level - a) / (b - a);
            }
            return -1.0f;
        };
        float from = crossing(dark + 0.1f * (light - dark)), to = crossing(dark + 0.9f * (light - dark));
        if (from < 0 || to < from) continue;
        sum += to - from;
        ++rows;
    }
    return rows ? sum / rows : -1;
}

// Every level's filter leaves the floor in the light as bright as with no shadow at all (no acne) and the
// floor in the shadow clearly darker; the softer filters of the upper levels ramp the edge over more pixels
// than the single tap of the lowest; each level change shows in the very next frame.
TEST_F(Shadows, TheShadowFilterFollowsTheQualityLevel) {
    Load("shadow_edge.json");
    RenderState& r = w.engine().render();
    double ramp[3] = {};
    for (int level : {2, 0, 1}) {
        SCOPED_TRACE(r.quality.names[static_cast<std::size_t>(level)]);
        r.SetQualityLevel(level);
        r.quality.renderScale = 1; // the filter's own edge, not the lower levels' scaled-up picture
        Picture p = Shot();
        int rows = 0;
        ramp[level] = EdgeRamp(p, rows);
        EXPECT_GE(rows, 40) << "the shadow edge crosses the view";
        r.quality.shadows = ShadowQuality::Disable;
        Picture unshadowed = Shot();
        float shadowed = p.Mean(2, 10, 20, 110).g, lit = p.Mean(140, 10, 158, 110).g;
        EXPECT_NEAR(lit, unshadowed.Mean(140, 10, 158, 110).g, 0.01f) << "the lit floor keeps its light";
        EXPECT_GT(lit - shadowed, 0.4f) << "lit " << lit << ", shadowed " << shadowed;
        if (HasFailure() || KeepPictures())
            p.Save("filter_" + r.quality.names[static_cast<std::size_t>(level)]);
    }
    // Even the single tap weighs the comparisons of four texels: no hard staircase at the lowest level.
    EXPECT_GT(ramp[0], 1.5) << "low " << ramp[0] << " px";
    EXPECT_GT(ramp[2], 1.5 * ramp[0]) << "low " << ramp[0] << " px, high " << ramp[2] << " px";
    EXPECT_GT(ramp[1], 1.5 * ramp[0]) << "low " << ramp[0] << " px, medium " << ramp[1] << " px";
    // Back to the top level: the next frame has its soft edge again.
    r.SetQualityLevel(2);
    int rows = 0;
    EXPECT_NEAR(EdgeRamp(Shot(), rows), ramp[2], 0.05);
}

// A steady frame gathers and draws without touching the heap: the frame's lists keep their room.
TEST_F(Shadows, ASteadyFrameAllocatesNothing) {
    Load("shadow_box.json");
    w.Step(3);
    RenderState& r = w.engine().render();
    EXPECT_EQ(CountAllocations([&] { r.DrawFrame(); }), 0u);
    EXPECT_EQ(r.lastFrame().items.size(), 2u);
    EXPECT_EQ(r.lastFrame().lights.size(), 1u);
}

// Emission adds to the lit colour, scaled by the material copy's "_EmissionFactor" when it has one.
TEST_F(Shadows, EmissionFollowsTheMaterialCopysFactor) {
    Load("shadow_box.json");
    Get<Light>("sun")->intensity = 0;
    w.engine().render().settings.ambientLight = Color(0, 0, 0, 1);
    MeshRenderer* box = Get<MeshRenderer>("caster");
    box->emissionColor = Color(0, 0.8f, 0, 1);
    Picture full = Shot();
    box->material().SetFloat("_EmissionFactor", 0.5f);
    Picture half = Shot();
    box->material().SetFloat("_EmissionFactor", 0);
    Picture none = Shot();
    auto greenest = [](const Picture& p) {
        float g = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                g = std::max(g, p.At(x, y).g);
        return g;
    };
    // Light through the filmic curve: half the glow is clearly dimmer, though not half as bright on screen.
    EXPECT_GT(greenest(full), 0.7f);
    EXPECT_LT(greenest(half), greenest(full) - 0.06f);
    EXPECT_GT(greenest(half), 0.4f);
    EXPECT_LT(greenest(none), 0.02f) << "unlit and not glowing: black";
}

class View : public RenderTest {};

TEST_F(View, ANarrowerFieldOfViewShowsTheBoxLarger) {
    Load("box_in_view.json");
    const Vector3 bg(0.1f, 0.6f, 0.2f);
    Camera* cam = Get<Camera>("cam");
    cam->fieldOfView = 60;
    int wide = Shot().CountUnlike(bg, 0.05f);
    cam->fieldOfView = 30;
    int narrow = Shot().CountUnlike(bg, 0.05f);
    ASSERT_GT(wide, 50);
    // Size on screen goes as 1 / tan(fov / 2): (tan 30 / tan 15)^2 is about 4.6 in area.
    EXPECT_GT(narrow, 3.5 * wide);
    EXPECT_LT(narrow, 6.0 * wide);
}

TEST_F(View, TheBackgroundColourShowsWhereNothingIsDrawn) {
    Load("box_in_view.json");
    Camera* cam = Get<Camera>("cam");
    Picture green = Shot();
    int box = green.CountUnlike(Vector3(0.1f, 0.6f, 0.2f), 0.02f);
    EXPECT_GT(box, 50);
    EXPECT_LT(box, green.width * green.height / 4);
    cam->backgroundColor = Color(0.7f, 0.1f, 0.5f, 1);
    Picture red = Shot();
    EXPECT_LT(Distance(red.At(0, 0), Vector3(0.7f, 0.1f, 0.5f)), 0.01f);
    EXPECT_EQ(red.CountUnlike(Vector3(0.7f, 0.1f, 0.5f), 0.02f), box) << "the background is everywhere else";
    // The camera's clip distances: the box 6 m away is gone with the far plane at 5 m.
    cam->farClipPlane = 5;
    EXPECT_EQ(Shot().CountUnlike(Vector3(0.7f, 0.1f, 0.5f), 0.02f), 0);
}

TEST_F(View, APlayingParticleSystemShowsPuffsAndAStoppedOneNothing) {
    Load("box_in_view.json");
    Get<MeshRenderer>("box")->gameObject().SetActive(false);
    GameObject* smoke = w.Create("smoke", Vector3(0, -0.5f, 3));
    auto* ps = smoke->AddComponent<ParticleSystem>();
    const Vector3 bg(0.1f, 0.6f, 0.2f);
    ps->Play();
    w.Step(30);
    Picture playing = Shot();
    int puffs = playing.CountUnlike(bg, 0.03f);
    EXPECT_GT(puffs, 100);
    EXPECT_LT(puffs, kW * kH / 2);
    if (HasFailure() || KeepPictures()) playing.Save("particles");
    ps->Stop();
    EXPECT_EQ(Shot().CountUnlike(bg, 0.01f), 0);
}

TEST_F(View, DebugLinesShowCollidersAndTriggerVolumesOnlyWhenAskedFor) {
    Load("box_in_view.json");
    Get<MeshRenderer>("box")->gameObject().SetActive(false);
    w.Add<BoxCollider>(w.Create("wall", Vector3(-1.5f, 0, 6)));
    w.Add<BoxCollider>(w.Create("zone", Vector3(1.5f, 0, 6)))->isTrigger = true;
    auto count = [](const Picture& p, const Vector3& c) {
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                n += Distance(p.At(x, y), c) < 0.1f;
        return n;
    };
    const Vector3 solid(1, 0.6f, 0.1f), trigger(0.2f, 1, 0.3f);
    Picture plain = Shot();
    EXPECT_EQ(count(plain, solid) + count(plain, trigger), 0);
    w.engine().render().debugLines = true;
    Picture lines = Shot();
    EXPECT_GT(count(lines, solid), 40);
    EXPECT_GT(count(lines, trigger), 40);
    if (HasFailure() || KeepPictures()) lines.Save("debug_lines");
}

TEST_F(View, ScreenSizeChangesReachThePictureInTheSameFrame) {
    Load("box_in_view.json");
    w.engine().render().screenWidth = 96;
    w.engine().render().screenHeight = 64;
    Picture p = Shot();
    EXPECT_EQ(p.width, 96);
    EXPECT_EQ(p.height, 64);
}

} // namespace
} // namespace kestrin::testing
