// Images that name a sprite show its picture, tinted and cut to their fill; a sprite that cannot be read is
// reported once and the image keeps its flat colour.
#include "ui/ui_fixture.h"

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// An image 200 x 200 px at (100, 100) of the desktop screen.
std::string ImageAt(const std::string& id, int x, const std::string& fields) {
    return R"({"id": ")" + id + R"(", "parent": "c", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [)" +
           std::to_string(x) + R"(, 100], "sizeDelta": [200, 200]},
        {"type": "Image", )" +
           fields + "}]}";
}

const UiQuad* QuadAt(const std::vector<UiQuad>& quads, Vector4 r) {
    for (const UiQuad& q : quads)
        if (std::abs(q.x - r.x) < 0.5f && std::abs(q.y - r.y) < 0.5f && q.h == r.w) return &q;
    return nullptr;
}

} // namespace

TEST(UiSprite, TheSpriteShowsTintedAndCutToTheFill) {
    UiScreen s(kDesktop, "");
    s.w().Load(LevelText({R"({"id": "c", "components": [{"type": "Canvas"}]})",
                          ImageAt("tank", 100, R"("sprite": "ui/tank_icon.png", "color": [1, 0.2, 0.1, 1],
                                                  "fillAmount": 0.5)")}));
    s.w().Step(2);
    Vector4 r = s.RectOf("tank");
    const UiQuad* q = QuadAt(s.engine().render().lastFrame().ui, r);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->texture);
    EXPECT_FLOAT_EQ(q->w, 100);
    EXPECT_FLOAT_EQ(q->u1, 0.5f);
    RgbaImage pic = s.Picture();
    // The tank's body (light metal) in the image's red; the corners of the picture are clear; the right half
    // lies past the fill.
    Color body = pic.At(static_cast<int>(r.x + r.z * 0.45f), static_cast<int>(r.y + r.w * 0.6f));
    EXPECT_GT(body.r, 0.7f);
    EXPECT_LT(body.g, 0.25f);
    Color corner = pic.At(static_cast<int>(r.x + 4), static_cast<int>(r.y + 4));
    Color past = pic.At(static_cast<int>(r.x + r.z * 0.55f), static_cast<int>(r.y + r.w * 0.6f));
    for (Color c : {corner, past})
        EXPECT_LT(c.r, 0.1f);
    EXPECT_TRUE(s.w().engine().warnings().empty());
}

TEST(UiSprite, AnUnreadableSpriteIsReportedOnceAndTheImageDrawsFlat) {
    const struct {
        const char* sprite;
        const char* said; // what the warning says of the file
    } cases[] = {
        {"ui/no_such_sprite.png", "ui/no_such_sprite.png"},
        {"scenes/Menu.json", "scenes/Menu.json: not a readable image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sprite);
        UiScreen s(kDesktop, "");
        s.w().Load(LevelText(
            {R"({"id": "c", "components": [{"type": "Canvas"}]})",
             ImageAt("a", 100,
                     std::string(R"("color": [0.2, 0.9, 0.3, 1], "fillAmount": 0.25, "sprite": ")") +
                         c.sprite + "\""),
             ImageAt("b", 400,
                     std::string(R"("color": [0.2, 0.9, 0.3, 1], "sprite": ")") + c.sprite + "\"")}));
        auto* backend = dynamic_cast<CpuTextureBackend*>(&s.engine().render().backend());
        ASSERT_NE(backend, nullptr);
        s.w().Step(5);
        EXPECT_EQ(s.w().Warned(c.said), 1u);
        // Read once for both images, not again each frame.
        EXPECT_EQ(s.engine().render().assets().reads(), 1u);
        for (const char* id : {"a", "b"}) {
            Vector4 r = s.RectOf(id);
            const UiQuad* q = QuadAt(s.engine().render().lastFrame().ui, r);
            ASSERT_NE(q, nullptr) << id;
            EXPECT_FALSE(q->texture);
            EXPECT_FLOAT_EQ(q->w, id[0] == 'a' ? 50.0f : 200.0f); // the flat bar keeps the fill
            Color px = s.Picture().At(static_cast<int>(r.x + 20), static_cast<int>(r.y + 100));
            EXPECT_GT(px.g, 0.8f) << id;
        }
    }
}

// Swapping the renderer loads sprites again from the new one: ids of the old one mean nothing there.
TEST(UiSprite, ANewRendererLoadsTheSpriteAgain) {
    UiScreen s(kDesktop, "");
    s.w().Load(LevelText({R"({"id": "c", "components": [{"type": "Canvas"}]})",
                          ImageAt("tank", 100, R"("sprite": "ui/tank_icon.png")")}));
    s.w().Step();
    auto fresh = std::make_unique<CpuTextureBackend>();
    CpuTextureBackend* second = fresh.get();
    s.engine().render().SetBackend(std::move(fresh));
    s.w().Step(2);
    EXPECT_EQ(second->loads, 1);
    const UiQuad* q = QuadAt(s.engine().render().lastFrame().ui, s.RectOf("tank"));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(second->textures().count(q->texture.value));
}
