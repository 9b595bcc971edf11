// The renderer draws the interface's quads over the scene as the CPU rasteriser does, on an offscreen EGL
// context (Mesa's software renderer on a machine without a GPU).
#include "backends/gl/gl_renderer.h"
#include "platform/image_file.h"
#include "platform/ui_font.h"
#include "ui/ui_fixture.h"

#include <cstdlib>

using namespace kestrin;
using namespace kestrin::testing;

TEST(UiGlPass, TheRendererDrawsTheControlsAsTheCpuRasteriserDoes) {
    UiScreen s(ScreenSize{480, 270, "Small480x270"}, "");
    std::string err;
    auto ctx = MakeOffscreenGlContext(&err);
    if (!ctx) GTEST_SKIP() << "no GL context can be made on this machine: " << err;
    auto r = MakeGlRenderer(std::move(ctx), &err);
    ASSERT_TRUE(r) << err;
    s.engine().render().SetBackend(std::move(r));
    // No camera: the renderer clears to black and draws only the interface.
    s.w().Load(
        LevelText({R"({"id": "c", "components": [{"type": "Canvas"}]})",
                   R"({"id": "b", "parent": "c", "components": [
                               {"type": "RectTransform", "anchoredPosition": [-300, -200], "sizeDelta": [400, 80]},
                               {"type": "Button"}, {"type": "Text", "text": "Новая игра 新游戏", "fontSize": 30}]})",
                   R"({"id": "s", "parent": "c", "components": [
                               {"type": "RectTransform", "anchoredPosition": [200, 0], "sizeDelta": [500, 50]},
                               {"type": "Slider", "value": 0.6}]})",
                   R"({"id": "k", "parent": "c", "components": [
                               {"type": "RectTransform", "anchoredPosition": [-300, 150], "sizeDelta": [200, 200]},
                               {"type": "Joystick"}]})",
                   // 256 units on this screen: the 96-pixel sprite at its own size, tinted and half filled.
                   R"({"id": "t", "parent": "c", "components": [
                               {"type": "RectTransform", "anchoredPosition": [300, -220], "sizeDelta": [256, 256]},
                               {"type": "Image", "sprite": "ui/tank_icon.png", "color": [1, 0.6, 0.2, 1],
                                "fillAmount": 0.5}]})"}));
    s.engine().ui().Select(s.w().Find("b"));
    s.w().Step(2);
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(s.engine().render().backend().ReadPixels(rgba, w, h));
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 270);
    const RenderFrame& f = s.engine().render().lastFrame();
    ASSERT_FALSE(f.ui.empty());
    UiTextures textures;
    for (const UiQuad& q : f.ui)
        if (q.texture && !textures.count(q.texture.value)) {
            ImageData img;
            ASSERT_TRUE(LoadImage(ContentDir(), "ui/tank_icon.png", AssetBudgets{},
                                  AssetBudgets{}.sceneDecodedBytes, img, &err))
                << err;
            textures[q.texture.value] = {img.width, img.height, img.pixels};
        }
    ASSERT_EQ(textures.size(), 1u); // the sprite went to the renderer
    RgbaImage cpu = RasteriseUi(f.ui, f.uiAtlas, w, h, Color{0, 0, 0, 1}, &textures);
    double sum = 0;
    std::size_t far = 0, lit = 0;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        int d = std::abs(static_cast<int>(rgba[i]) - static_cast<int>(cpu.pixels[i]));
        sum += d;
        if (d > 48) ++far;
        if (rgba[i] > 100) ++lit;
    }
    EXPECT_GT(lit, rgba.size() / 50); // something was drawn
    EXPECT_LT(sum / static_cast<double>(rgba.size() * 3 / 4), 1.5);
    EXPECT_LT(far, rgba.size() / 500);
    // The sprite's body shows in its tint on the GPU as well, and nothing past its fill.
    Vector4 t = s.RectOf("t");
    auto gpuAt = [&](float x, float y) {
        std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
        return Color{rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, 1};
    };
    Color body = gpuAt(t.x + t.z * 0.45f, t.y + t.w * 0.6f),
          past = gpuAt(t.x + t.z * 0.55f, t.y + t.w * 0.6f);
    EXPECT_GT(body.r, 0.7f);
    EXPECT_NEAR(body.g / body.r, 0.6f, 0.05f);
    EXPECT_LT(past.r, 0.05f);
}

TEST(UiGlPass, GlyphsAddedLaterReachTheScreenThroughTheirRectangleOnly) {
    UiScreen s(ScreenSize{480, 270, "Small480x270"}, "");
    std::string err;
    auto ctx = MakeOffscreenGlContext(&err);
    if (!ctx) GTEST_SKIP() << "no GL context can be made on this machine: " << err;
    auto r = MakeGlRenderer(std::move(ctx), &err);
    ASSERT_TRUE(r) << err;
    GlRenderBackend* gl = r.get();
    s.engine().render().SetBackend(std::move(r));
    s.w().Load(LevelText({R"({"id": "c", "components": [{"type": "Canvas"}]})",
                          R"({"id": "t", "parent": "c", "components": [
                               {"type": "RectTransform", "sizeDelta": [460, 200]},
                               {"type": "Text", "text": "Hello", "fontSize": 40}]})"}));
    s.w().Step(2);
    const int whole = gl->stats().uiAtlasWholeUploads;
    EXPECT_GE(whole, 1);
    // New characters in two frames: each frame's glyphs go up as a rectangle, on top of what is there.
    s.w().Find("t")->GetComponent<Text>()->text = "Привет мир";
    s.w().Step(1);
    s.w().Find("t")->GetComponent<Text>()->text = "Привет 世界 Wörld";
    s.w().Step(1);
    EXPECT_EQ(gl->stats().uiAtlasWholeUploads, whole);
    EXPECT_EQ(gl->stats().uiAtlasPartUploads, 2);
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(gl->ReadPixels(rgba, w, h));
    const RenderFrame& f = s.engine().render().lastFrame();
    RgbaImage cpu = RasteriseUi(f.ui, f.uiAtlas, w, h, Color{0, 0, 0, 1});
    std::size_t far = 0, lit = 0;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        if (std::abs(static_cast<int>(rgba[i]) - static_cast<int>(cpu.pixels[i])) > 48) ++far;
        if (rgba[i] > 100) ++lit;
    }
    EXPECT_GT(lit, 500u); // the text shows
    EXPECT_LT(far, rgba.size() / 500);
}

TEST(UiFontAtlasCopy, ACopyOneVersionBehindTakesOnlyTheNewGlyphsRectangle) {
    UiFontAtlas atlas;
    atlas.SetFonts(UISystem::DefaultFontPaths(), ContentDir());
    UiAtlas frame;
    atlas.Get('A', 32);
    atlas.CopyChangesTo(frame);
    EXPECT_EQ(frame.changedSince, 0u); // the first copy is whole
    EXPECT_EQ(frame.coverage, atlas.atlas().coverage);
    const std::uint64_t before = frame.version;
    const Glyph& g = atlas.Get(0x4E2D, 48); // 中, which the content's Chinese texts use
    const Glyph& k = atlas.Get('k', 20);
    ASSERT_GT(g.u1, g.u0);
    ASSERT_GT(k.u1, k.u0);
    atlas.CopyChangesTo(frame);
    EXPECT_EQ(frame.version, atlas.atlas().version);
    EXPECT_EQ(frame.changedSince, before);
    EXPECT_EQ(frame.coverage, atlas.atlas().coverage);
    // The rectangle bounds both glyphs and nothing placed earlier.
    const float aw = static_cast<float>(frame.width), ah = static_cast<float>(frame.height);
    for (const Glyph* q : {&g, &k}) {
        EXPECT_LE(frame.changedX, q->u0 * aw);
        EXPECT_LE(frame.changedY, q->v0 * ah);
        EXPECT_GE(frame.changedX + frame.changedW, q->u1 * aw);
        EXPECT_GE(frame.changedY + frame.changedH, q->v1 * ah);
    }
    EXPECT_LT(frame.changedW * frame.changedH, frame.width * frame.height / 8);
    // A copy that missed a step, or nothing new: whole, or left alone.
    UiAtlas stale = frame;
    atlas.Get('Q', 30);
    atlas.CopyChangesTo(frame);
    atlas.Get('R', 30);
    atlas.CopyChangesTo(stale);
    EXPECT_EQ(stale.changedSince, 0u);
    EXPECT_EQ(stale.coverage, atlas.atlas().coverage);
    const std::uint64_t v = stale.version;
    atlas.CopyChangesTo(stale);
    EXPECT_EQ(stale.version, v);
}
