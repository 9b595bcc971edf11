/*
 * Turns the laid-out controls into one flat list of textured quads, appended in the order they are
 * to lie over each other. Build empties the list, walks the layout's order, then adds the open
 * dropdown list, the notice and the figures. Each step reads state owned by the layout, focus and
 * pointers and changes none of it. Text is wrapped and placed here glyph by glyph; the lookups can
 * add glyphs and warnings to the font atlas, so Build collects both after the last text. DrawText
 * leaves its lines in a shared scratch list, which the notice reads to size its band.
 */
#include "platform/ui_draw.h"

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui_focus.h"
#include "platform/ui_font.h"
#include "platform/ui_layout.h"
#include "platform/ui_live.h"
#include "platform/ui_pointers.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

// The negative size stands for no clipping and must match the default clip in the header.
constexpr Vector4 kNoClip{0, 0, -1, -1};

// Dark text on a bright face, light text otherwise. A face with alpha 0.3 or less gets light text
// whatever its colour, since mostly what lies behind it shows. The lit list row (0.85, 0.86, 0.88)
// has a brightness of about 0.86, so its text is dark.
Color TextOn(Color bg) {
    float lum = 0.3f * bg.r + 0.59f * bg.g + 0.11f * bg.b;
    return bg.a > 0.3f && lum > 0.5f ? Color{0.05f, 0.05f, 0.06f, 1} : Color{0.95f, 0.95f, 0.95f, 1};
}

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

} // namespace

// Engine, layout, focus and pointers are held by reference and must outlive this object.
UiDrawing::UiDrawing(Engine& engine, const UiLayout& layout, const UiFocus& focus, const UiPointers& pointers)
    : engine_(engine), layout_(layout), focus_(focus), pointers_(pointers),
      font_(std::make_unique<UiFontAtlas>()) {}
// Defined here because the header only forward-declares UiFontAtlas, and deleting it through
// unique_ptr needs the full type.
UiDrawing::~UiDrawing() = default;

void UiDrawing::Rect(Vector4 r, Color c, std::vector<UiQuad>& q, Vector4 clip) {
    // Callers rely on this to drop empty shapes, such as a slider's filled part at its minimum.
    if (r.z <= 0 || r.w <= 0 || c.a <= 0) return;
    // Plain colour is drawn from a spot in the font's atlas, so rects need no texture of their
    // own.
    Vector4 uv = font_->WhiteUv();
    q.push_back({r.x, r.y, r.z, r.w, uv.x, uv.y, uv.z, uv.w, c, clip});
}

void UiDrawing::Disc(Vector4 r, Color c, std::vector<UiQuad>& q) {
    if (r.z <= 0 || r.w <= 0 || c.a <= 0) return;
    Vector4 uv = font_->DiscUv();
    q.push_back({r.x, r.y, r.z, r.w, uv.x, uv.y, uv.z, uv.w, c, kNoClip});
}

TextureId UiDrawing::SpriteOf(RenderState& r, const Image& img) {
    if (img.sprite.empty()) return TextureId{};
    // Texture ids belong to the backend that loaded them. When its serial changes the cache is
    // emptied, and each sprite is loaded again on its next use.
    if (spritesFor_ != r.backendSerial()) {
        sprites_.clear();
        spritesFor_ = r.backendSerial();
    }
    if (auto it = sprites_.find(img.sprite); it != sprites_.end()) return it->second;
    std::string err;
    TextureId id = r.LoadTexture(img.sprite, &err);
    if (!id && !err.empty())
        engine_.LogWarning(img.gameObject().name + ": Image: sprite " + err + "; drawn as a flat colour");
    // A zero id is stored after a failure as well, so the file is not tried again until the
    // backend's serial changes.
    sprites_.emplace(img.sprite, id);
    return id;
}

void UiDrawing::DrawText(const std::string& text, Vector4 r, float pixelSize, Color color, TextAlign align,
                         std::vector<UiQuad>& q, Vector4 clip) {
    if (text.empty() || color.a <= 0) return;
    // Glyphs are looked up at whole pixel sizes, so 17.6 is measured and drawn at 18.
    int px = std::clamp(static_cast<int>(std::lround(pixelSize)), 4, 256);
    auto& cps = codepoints_;
    cps.clear();
    // NextCodepoint moves i past the character it reads; the loop has no step of its own.
    for (std::size_t i = 0; i < text.size();)
        cps.push_back(NextCodepoint(text, i));
    // Greedy wrapping at spaces, or between any two characters of a word wider than the rect.
    auto& lines = lines_;
    lines.clear();
    std::size_t begin = 0, lastSpace = std::string::npos;
    float w = 0, wAtSpace = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        // The newline belongs to neither line. The remembered space is dropped because it lies on
        // the line just ended.
        if (cps[i] == '\n') {
            lines.push_back({begin, i, w});
            begin = i + 1;
            w = 0;
            lastSpace = std::string::npos;
            continue;
        }
        float adv = font_->Get(cps[i], px).advance;
        if (cps[i] == ' ') {
            lastSpace = i;
            // The width is taken before the space, so a space at a break does not shift
            // right-aligned or centred lines.
            wAtSpace = w;
        }
        // A space never starts a new line, and i > begin leaves at least one character on each
        // wrapped line, even in a rect narrower than a glyph. With advances of 10 and a width of
        // 40, "ab cd" overflows at d: the first line ends at the space with width 20, and the
        // second starts at c.
        if (w + adv > r.z && i > begin && cps[i] != ' ') {
            if (lastSpace != std::string::npos && lastSpace > begin) {
                lines.push_back({begin, lastSpace, wAtSpace});
                begin = lastSpace + 1;
                w = 0;
                // The characters after the space move to the new line, so their width is summed
                // afresh; the current one is added below.
                for (std::size_t k = begin; k < i; ++k)
                    w += font_->Get(cps[k], px).advance;
            } else {
                lines.push_back({begin, i, w});
                begin = i;
                w = 0;
            }
            lastSpace = std::string::npos;
        }
        w += adv;
    }
    // The last line has no break to end it. Text ending in a newline therefore gets an empty final
    // line, which counts towards the height.
    lines.push_back({begin, cps.size(), w});
    float lh = font_->LineHeight(px);
    float asc = font_->Ascent(px);
    // Centred in the rect; a block taller than its rect starts at the rect's top instead of above it.
    float top = r.y + std::max((r.w - lh * static_cast<float>(lines.size())) / 2, 0.0f);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const TextLine& ln = lines[li];
        float x = align == TextAlign::Left    ? r.x
                  : align == TextAlign::Right ? r.x + r.z - ln.width
                                              : r.x + (r.z - ln.width) / 2;
        // Each line starts on a whole pixel, as does its baseline.
        x = std::round(x);
        float baseline = std::round(top + asc + lh * static_cast<float>(li));
        for (std::size_t i = ln.begin; i < ln.end; ++i) {
            const Glyph& g = font_->Get(cps[i], px);
            // A glyph without width, such as a blank, adds no quad but still moves the pen.
            if (g.width > 0)
                q.push_back({x + g.xOffset, baseline + g.yOffset, g.width, g.height, g.u0, g.v0, g.u1, g.v1,
                             color, clip});
            x += g.advance;
            // Kerning joins neighbours on the same line; the check also keeps the index from
            // running past the last character.
            if (i + 1 < ln.end) x += font_->Kern(cps[i], cps[i + 1], px);
        }
    }
}

// The parts below are not exclusive: one object can be a control, an image and a text at once.
// They are appended background first, so marks, knobs and text come out on top. The object must
// have a RectTransform.
void UiDrawing::DrawObject(RenderState& render, GameObject& g, std::vector<UiQuad>& q) {
    Vector4 r = g.GetComponent<RectTransform>()->screenRect();
    float s = layout_.ScaleOf(g);
    auto* sel = LiveOn<Selectable>(g);
    Color tint{1, 1, 1, 1};
    bool pressed = false;
    // A press counts only while the pointer is still inside the rect, so sliding off the control
    // takes the pressed look away.
    for (auto& p : pointers_.pointers())
        if (p.target.get() == &g && !p.onList && InsideRect(r, p.last)) pressed = true;
    if (sel) {
        bool hovered = false;
        // A pointer that belongs to something else, or to nothing, only highlights the control it
        // passes over.
        for (auto& p : pointers_.pointers())
            if (p.target.get() != &g && InsideRect(r, p.last)) hovered = true;
        // The first match wins: disabled hides every other state, and pressed shows over selected.
        tint = !sel->interactable                                     ? sel->disabledColor
               : pressed                                              ? sel->pressedColor
               : (focus_.selected() == &g || focus_.focused() == sel) ? sel->selectedColor
               : hovered                                              ? sel->highlightedColor
                                                                      : sel->normalColor;
    }
    // The colour later marks and text must contrast with: the tint, or the image's tinted colour
    // if there is one.
    Color face = tint;
    if (auto* img = LiveOn<Image>(g)) {
        Color c = Mul(img->color, tint);
        face = c;
        float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
        // A sprite fills from the left as the flat bar does, showing the same part of its picture.
        if (TextureId sprite = SpriteOf(render, *img)) {
            // With a fill of 0.25, a rect 200 wide gives a quad 50 wide showing the left quarter
            // of the picture. This bypasses Rect, so the checks for nothing to draw are made here.
            if (fill > 0 && c.a > 0)
                q.push_back({r.x, r.y, r.z * fill, r.w, 0, 0, fill, 1, c, kNoClip, sprite});
        } else if (img->round)
            Disc(r, c, q);
        else
            Rect({r.x, r.y, r.z * fill, r.w}, c, q);
    } else if (sel && !dynamic_cast<Slider*>(sel)) {
        // A control without an image gets a plain background in its tint; a slider draws its own
        // track instead.
        Rect(r, tint, q);
    }
    if (auto* sl = dynamic_cast<Slider*>(sel)) {
        float span = sl->maxValue - sl->minValue;
        // An empty range puts the handle at the left rather than dividing by zero.
        float t = span != 0 ? std::clamp((sl->value - sl->minValue) / span, 0.0f, 1.0f) : 0;
        float handle = r.w;
        float track = std::max(r.w * 0.22f, 2.0f);
        float ty = r.y + (r.w - track) / 2;
        Rect({r.x + handle / 2, ty, r.z - handle, track}, Color{0.3f, 0.31f, 0.33f, 0.9f}, q);
        // The handle's centre travels between points half a handle in from each end, so it stays
        // inside the rect. At 200 by 20 it covers 180, and t = 0.5 puts it 100 from the left.
        float hx = r.x + handle / 2 + t * (r.z - handle);
        Rect({r.x + handle / 2, ty, hx - r.x - handle / 2, track}, Color{0.75f, 0.16f, 0.12f, 1}, q);
        Color knob = focus_.selected() == &g || pressed ? Color{1, 1, 1, 1} : Color{0.7f, 0.71f, 0.73f, 1};
        if (!sl->interactable) knob = sl->disabledColor;
        Disc({hx - handle / 2, r.y, handle, handle}, knob, q);
    }
    if (auto* d = dynamic_cast<Dropdown*>(sel)) {
        float pad = 10 * s;
        DrawText(focus_.open() == d ? "\u25B2" : "\u25BC", {r.x, r.y, r.z - pad, r.w}, r.w * 0.4f,
                 TextOn(face), TextAlign::Right, q);
    }
    if (auto* tg = dynamic_cast<Toggle*>(sel); tg && tg->isOn) {
        // The mark is a square half the rect's height: 40 tall gives an inset of 10 and a side of
        // 20.
        float m = r.w * 0.25f;
        Rect({r.x + m, r.y + m, r.w - 2 * m, r.w - 2 * m}, TextOn(face), q);
    }
    if (auto* f = dynamic_cast<InputField*>(sel)) {
        float pad = 12 * s;
        Vector4 inner{r.x + pad, r.y, r.z - 2 * pad, r.w};
        Color tc = TextOn(face);
        // Remembers where the field's own quads begin, so the caret can be placed from them and
        // the placeholder cut off again.
        std::size_t first = q.size();
        DrawText(f->text, inner, static_cast<float>(f->fontSize) * s, tc, TextAlign::Left, q, r);
        // Tells whether any glyph was drawn, taken before the placeholder adds its own quads.
        bool empty = q.size() == first;
        if (f->text.empty()) {
            Color dim{tc.r, tc.g, tc.b, 0.45f};
            DrawText(f->placeholder, inner, static_cast<float>(f->fontSize) * s, dim, TextAlign::Left, q, r);
        }
        if (focus_.focused() == f) {
            if (empty) q.resize(first); // the caret starts at the left, not after the placeholder
            float x = inner.x;
            for (std::size_t i = first; i < q.size(); ++i)
                x = std::max(x, q[i].x + q[i].w);
            if (!empty) x += 2 * s;
            float ch = static_cast<float>(f->fontSize) * s * 1.1f;
            Rect({x, r.y + (r.w - ch) / 2, std::max(2 * s, 1.0f), ch}, tc, q);
        }
    }
    if (auto* j = LiveOn<Joystick>(g)) {
        float d = std::min(r.z, r.w);
        Vector2 c(r.x + r.z / 2, r.y + r.w / 2);
        bool held = pressed || glm::length(j->Direction) > 0;
        Disc({c.x - d / 2, c.y - d / 2, d, d}, Color{1, 1, 1, held ? 0.22f : 0.14f}, q);
        float k = d * 0.42f;
        // The y axis is flipped because screen y grows downwards. For a pad 200 across the knob is
        // 84, so a Direction of length 1 moves it 58 and it just touches the rim.
        Vector2 kc = c + Vector2(j->Direction.x, -j->Direction.y) * ((d - k) / 2);
        Disc({kc.x - k / 2, kc.y - k / 2, k, k}, Color{1, 1, 1, held ? 0.75f : 0.45f}, q);
    }
    if (auto* tf = LiveOn<TouchField>(g)) {
        // The look field is the right part of the view: an edge, shown only while a finger is on it (a line
        // through the middle of the picture at all times reads as a fault), and a faint ring at the finger.
        if (tf->Pressed) {
            float e = std::max(2 * s, 1.0f);
            Color edge(1, 1, 1, 0.12f);
            Rect({r.x, r.y, r.z, e}, edge, q);
            Rect({r.x, r.y + r.w - e, r.z, e}, edge, q);
            Rect({r.x, r.y, e, r.w}, edge, q);
            Rect({r.x + r.z - e, r.y, e, r.w}, edge, q);
        }
        for (auto& p : pointers_.pointers())
            if (p.target.get() == &g && tf->Pressed) {
                float d = 90 * s;
                Disc({p.last.x - d / 2, p.last.y - d / 2, d, d}, Color{1, 1, 1, 0.18f}, q);
            }
    }
    if (auto* t = LiveOn<Text>(g))
        DrawText(t->text, r, static_cast<float>(t->fontSize) * s, t->color, t->alignment, q);
}

void UiDrawing::SetFonts(const std::vector<std::string>& paths) {
    font_->SetFonts(paths, engine_.config().contentDir);
}

void UiDrawing::Build(RenderState& render, int width, int height, const std::string& statsText,
                      std::vector<UiQuad>& quads, UiAtlas& atlas) {
    quads.clear();
    // An object may have gone since the layout ran; its reference then yields null and is skipped.
    for (auto& ref : layout_.order())
        if (GameObject* g = ref.get()) DrawObject(render, *g, quads);
    DrawList(quads);
    DrawNotice(width, height, quads);
    DrawStats(statsText, width, height, quads);
    for (auto& w : font_->TakeWarnings())
        engine_.LogWarning(w);
    // Must follow the last text, or glyphs placed by it would be missing from the atlas.
    font_->CopyChangesTo(atlas);
}

void UiDrawing::DrawList(std::vector<UiQuad>& quads) {
    Vector4 box;
    float ih;
    Dropdown* d = focus_.open();
    if (!d || !focus_.ListGeometry(layout_.height(), box, ih)) return;
    float s = layout_.ScaleOf(d->gameObject());
    Rect(box, Color{0.08f, 0.085f, 0.09f, 0.97f}, quads);
    // Without a caption to copy the size from, text takes 45% of the row height.
    float fontPx = ih * 0.45f;
    if (auto* cap = d->captionText.get()) fontPx = static_cast<float>(cap->fontSize) * s;
    for (std::size_t i = 0; i < d->options.size(); ++i) {
        Vector4 item{box.x, box.y + ih * static_cast<float>(i) - focus_.listScroll, box.z, ih};
        // Rows wholly outside the box are skipped, and partly visible ones are clipped to it. With
        // rows of 40 scrolled by 60, row 0 ends 20 above the box and is skipped, while row 1 shows
        // its lower half.
        if (item.y + item.w < box.y || item.y > box.y + box.w) continue;
        bool chosen = static_cast<int>(i) == d->value, lit = static_cast<int>(i) == focus_.listHighlight;
        // The highlight wins over the chosen value; other rows stay transparent and show the panel
        // behind.
        Color bg = lit      ? Color{0.85f, 0.86f, 0.88f, 1}
                   : chosen ? Color{0.3f, 0.1f, 0.09f, 1}
                            : Color{0, 0, 0, 0};
        if (bg.a > 0) Rect(item, bg, quads, box);
        DrawText(d->options[i], {item.x + 14 * s, item.y, item.z - 28 * s, item.w}, fontPx,
                 lit ? TextOn(bg) : Color{0.95f, 0.95f, 0.95f, 1}, TextAlign::Left, quads, box);
    }
}

void UiDrawing::ShowNotice(const std::string& text, float seconds, bool error) {
    notice_ = text;
    // A negative time counts as zero, which hides the notice at once. A new notice replaces the
    // one showing.
    noticeUntil_ = engine_.realtime() + std::max(seconds, 0.0f);
    noticeError_ = error;
}

const std::string& UiDrawing::notice() const {
    // Static, because the function returns a reference and needs an empty string that outlives the
    // call.
    static const std::string kNone;
    return engine_.realtime() < noticeUntil_ ? notice_ : kNone;
}

void UiDrawing::DrawNotice(int width, int height, std::vector<UiQuad>& q) {
    if (notice().empty() || width <= 0 || height <= 0) return;
    // Readable on a phone and on a desktop window alike, and never more than half the screen.
    float px = std::clamp(static_cast<float>(height) / 36.0f, 12.0f, 28.0f);
    float margin = std::round(px * 0.6f);
    // The zero height makes DrawText start at the top margin instead of centring the block.
    Vector4 text{margin, margin, static_cast<float>(width) - 2 * margin, 0};
    noticeText_.clear();
    // Laid out first, so that the band behind it fits its lines.
    DrawText(notice_, text, px, Color{1, 1, 1, 1}, TextAlign::Left, noticeText_,
             Vector4(0, 0, static_cast<float>(width), static_cast<float>(height) / 2));
    // lines_ still holds the notice's wrapped lines, so no other DrawText may come between that
    // call and this one.
    float lines = static_cast<float>(std::max<std::size_t>(lines_.size(), 1));
    float band = std::min(lines * font_->LineHeight(static_cast<int>(std::lround(px))) + 2 * margin,
                          static_cast<float>(height) / 2);
    Rect({0, 0, static_cast<float>(width), band},
         noticeError_ ? Color{0.45f, 0.04f, 0.03f, 0.88f} : Color{0.02f, 0.02f, 0.03f, 0.8f}, q);
    // The text goes in after the band so that it lies over it.
    q.insert(q.end(), noticeText_.begin(), noticeText_.end());
}

void UiDrawing::DrawStats(const std::string& statsText, int width, int height, std::vector<UiQuad>& q) {
    if (statsText.empty() || width <= 0 || height <= 0) return;
    // Small, so it hides little of the picture, yet never below what a glance reads.
    float px = std::clamp(static_cast<float>(height) / 48.0f, 11.0f, 20.0f);
    float pad = std::round(px * 0.5f);
    // The width follows the font size, not the text, so the panel stays steady as figures change.
    // At a height of 720 the text is 15 and the panel 210 wide.
    float panelW = std::min(std::round(px * 14.0f), static_cast<float>(width));
    // Counts written newlines only; lines added by wrapping do not make the panel taller, and text
    // is clipped to it.
    std::size_t lineCount =
        1 + static_cast<std::size_t>(std::count(statsText.begin(), statsText.end(), '\n'));
    float lineH = font_->LineHeight(static_cast<int>(std::lround(px)));
    float panelH = std::min(static_cast<float>(lineCount) * lineH + 2 * pad, static_cast<float>(height));
    // At the top's middle: the corners hold the game's own controls (the pause button, the objective).
    Vector4 panel{std::round((static_cast<float>(width) - panelW) / 2), 0, panelW, panelH};
    Rect(panel, Color{0, 0, 0, 0.85f}, q);
    DrawText(statsText, {panel.x + pad, pad, panelW - 2 * pad, panelH - 2 * pad}, px, Color{0.9f, 1, 0.7f, 1},
             TextAlign::Left, q, panel);
}

} // namespace kestrin
