/*
 * Turns characters into glyph bitmaps held in one square coverage atlas, drawing each when it is
 * first asked for. Get goes through FontFor, which reads the fonts on the first lookup, then Place
 * reserves room, the glyph is drawn there and Touch records the changed rectangle. CopyChangesTo
 * hands that rectangle, or the whole atlas, to a receiver and starts recording afresh. When no
 * room is left, Reset wipes the atlas and raises its version, so texture coordinates handed out
 * earlier no longer match. NextCodepoint stands apart and splits UTF-8 text into the code points
 * the other calls take.
 */
#include "platform/ui_font.h"

#include "platform/json_util.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kestrin {

namespace {
// 64 MiB; Load checks this before it allocates a buffer for the file.
constexpr std::uintmax_t kMaxFontBytes = 64u << 20;
constexpr int kDiscSize = 64;
// Empty texels between neighbours, so that filtered sampling at one glyph's edge does not pick up
// the next.
constexpr int kPad = 1;
} // namespace

// stbtt_fontinfo points into data, so the bytes must stay put for as long as info is used. Fonts
// are held by unique_ptr, which keeps a Font* steady while the list grows.
struct UiFontAtlas::Font {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

// The size must be at least 69: Reset writes the disc into columns 5 to 68 without checking the
// width.
UiFontAtlas::UiFontAtlas(int size) {
    atlas_.width = atlas_.height = size;
    Reset();
}

UiFontAtlas::~UiFontAtlas() = default;

void UiFontAtlas::SetFonts(const std::vector<std::string>& paths, const std::string& folder) {
    // The same list again is a no-op, so repeated calls keep the glyphs already drawn.
    if (paths == paths_ && folder == folder_) return;
    paths_ = paths;
    folder_ = folder;
    fonts_.clear();
    loaded_ = false;
    // The character slots hold raw Font pointers, so they have to be emptied together with fonts_.
    ForgetLookups();
    Reset();
}

std::vector<std::string> UiFontAtlas::TakeWarnings() {
    std::vector<std::string> w;
    w.swap(warnings_);
    return w;
}

void UiFontAtlas::Load() {
    // Set before anything is read, so fonts that fail are not tried again on each lookup; only
    // SetFonts clears it.
    loaded_ = true;
    for (auto& name : paths_) {
        // With folder "ui" the name "a.ttf" becomes "ui/a.ttf", and with no folder "./a.ttf". An
        // empty or absolute name stays as it is.
        std::string p =
            name.empty() || name[0] == '/' ? name : (folder_.empty() ? "." : folder_) + "/" + name;
        // p differs from name only when the folder was put in front, so absolute paths skip this
        // check.
        if (p != name && !jsonutil::ResolvesInside(p, folder_.empty() ? "." : folder_)) {
            warnings_.push_back(
                "UI font \"" + p +
                "\" is missing or leads outside the content folder; its characters show blank");
            continue;
        }
        std::error_code ec;
        auto st = std::filesystem::status(p, ec);
        if (ec || !std::filesystem::is_regular_file(st)) {
            warnings_.push_back("UI font \"" + p + "\" is not a readable file; its characters show blank");
            continue;
        }
        auto size = std::filesystem::file_size(p, ec);
        if (ec || size > kMaxFontBytes || size == 0) {
            warnings_.push_back("UI font \"" + p + "\" is empty or too large; its characters show blank");
            continue;
        }
        auto f = std::make_unique<Font>();
        f->data.resize(static_cast<std::size_t>(size));
        std::ifstream in(p, std::ios::binary);
        in.read(reinterpret_cast<char*>(f->data.data()), static_cast<std::streamsize>(size));
        // A short or failed read leaves the stream false and gives -1, the same value stb returns
        // for data it does not recognise. Index 0 picks the first font of a collection.
        int offset = in ? stbtt_GetFontOffsetForIndex(f->data.data(), 0) : -1;
        if (offset < 0 || !stbtt_InitFont(&f->info, f->data.data(), offset)) {
            warnings_.push_back("UI font \"" + p + "\" is not a TrueType font; its characters show blank");
            continue;
        }
        // The order of paths_ is kept, and FontFor relies on it as the order of preference.
        fonts_.push_back(std::move(f));
    }
}

// Forgets every glyph and rebuilds the fixed shapes. The new version and changedAll_ make the next
// CopyChangesTo send the whole atlas, as a rectangle could not describe this.
void UiFontAtlas::Reset() {
    atlas_.coverage.assign(static_cast<std::size_t>(atlas_.width) * static_cast<std::size_t>(atlas_.height),
                           0);
    ++atlas_.version;
    glyphs_.clear();
    // The white texel block and the disc sit at the top left.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            atlas_.coverage[static_cast<std::size_t>(y * atlas_.width + x)] = 255;
    for (int y = 0; y < kDiscSize; ++y)
        for (int x = 0; x < kDiscSize; ++x) {
            float dx = static_cast<float>(x) + 0.5f - kDiscSize / 2.0f;
            float dy = static_cast<float>(y) + 0.5f - kDiscSize / 2.0f;
            // Distance inside a circle of radius 31, measured from the pixel's centre. Adding 0.5
            // and clamping gives a one-pixel soft edge: full coverage at 30.5 from the centre,
            // half at 31 and none from 31.5.
            float d = kDiscSize / 2.0f - 1 - std::sqrt(dx * dx + dy * dy);
            float c = std::clamp(d + 0.5f, 0.0f, 1.0f);
            atlas_.coverage[static_cast<std::size_t>(y * atlas_.width + 4 + kPad + x)] =
                static_cast<std::uint8_t>(std::lround(c * 255));
        }
    // Glyph shelves begin at row 65, under the disc and its padding, so Place can never hand out
    // the fixed shapes' texels.
    shelfX_ = 0;
    shelfY_ = kDiscSize + kPad;
    shelfH_ = 0;
    changedAll_ = true;
}

// Grows one bounding box around everything placed. An empty box is replaced rather than merged, or
// its zero corner would stretch the result to the top left. For example (10, 70, 5, 8) and then
// (40, 66, 4, 4) give x 10 to 44 and y 66 to 78.
void UiFontAtlas::Touch(int x, int y, int w, int h) {
    if (changedX1_ <= changedX0_ || changedY1_ <= changedY0_) {
        changedX0_ = x, changedY0_ = y, changedX1_ = x + w, changedY1_ = y + h;
        return;
    }
    changedX0_ = std::min(changedX0_, x);
    changedY0_ = std::min(changedY0_, y);
    changedX1_ = std::max(changedX1_, x + w);
    changedY1_ = std::max(changedY1_, y + h);
}

void UiFontAtlas::CopyChangesTo(UiAtlas& out) {
    if (out.version == atlas_.version) return;
    // The rectangle only describes changes since copiedVersion_, so a receiver at any other
    // version, or with another size, needs everything. With two receivers taking turns, each new
    // version therefore reaches the one left behind as a whole copy.
    const bool whole = changedAll_ || out.version != copiedVersion_ || out.width != atlas_.width ||
                       out.height != atlas_.height || out.coverage.size() != atlas_.coverage.size();
    if (whole) {
        out = atlas_;
        out.changedSince = 0;
        out.changedX = out.changedY = out.changedW = out.changedH = 0;
    } else {
        const int w = std::max(0, changedX1_ - changedX0_), h = std::max(0, changedY1_ - changedY0_);
        const auto width = static_cast<std::size_t>(atlas_.width);
        for (int y = changedY0_; y < changedY0_ + h; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(changedX0_);
            std::copy_n(atlas_.coverage.begin() + static_cast<std::ptrdiff_t>(at), w,
                        out.coverage.begin() + static_cast<std::ptrdiff_t>(at));
        }
        // Must read the receiver's old version before the next line overwrites it.
        out.changedSince = out.version;
        out.version = atlas_.version;
        out.changedX = changedX0_, out.changedY = changedY0_, out.changedW = w, out.changedH = h;
    }
    copiedVersion_ = atlas_.version;
    changedAll_ = false;
    changedX0_ = changedY0_ = changedX1_ = changedY1_ = 0;
}

Vector4 UiFontAtlas::WhiteUv() const {
    float w = static_cast<float>(atlas_.width), h = static_cast<float>(atlas_.height);
    // Spans the middle of the 4 by 4 white block, from the centre of texel 1 to the centre of
    // texel 2, so linear filtering reads only white.
    return {1.5f / w, 1.5f / h, 2.5f / w, 2.5f / h};
}

Vector4 UiFontAtlas::DiscUv() const {
    float w = static_cast<float>(atlas_.width), h = static_cast<float>(atlas_.height);
    float x0 = 4 + kPad;
    return {x0 / w, 0, (x0 + kDiscSize) / w, kDiscSize / h};
}

// Fills shelves from left to right; a new shelf starts below the tallest glyph of the last one. In
// a 1024 wide atlas with shelfX_ at 1010, a glyph 20 wide needs 1031 and so wraps. On false, x and
// y are left untouched.
bool UiFontAtlas::Place(int w, int h, int& x, int& y) {
    // Turns away what could not fit even on an empty shelf before the shelf position is moved.
    if (w + kPad > atlas_.width || h + kPad > atlas_.height) return false;
    if (shelfX_ + w + kPad > atlas_.width) {
        shelfY_ += shelfH_ + kPad;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h + kPad > atlas_.height) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + kPad;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

void UiFontAtlas::ForgetLookups() {
    chars_.fill(CharSlot{});
    kerns_.fill(KernSlot{});
}

// Returns null only when no font could be loaded. A character that no font has yields the first
// font with glyph index 0.
UiFontAtlas::Font* UiFontAtlas::FontFor(std::uint32_t cp, int& glyphIndex) {
    if (!loaded_) Load();
    // The product wraps at 32 bits and the shift drops its low 7 bits; 'A' (65) lands in slot 459.
    // Characters that share a slot just replace each other.
    CharSlot& slot = chars_[(cp * 2654435761u >> 7) % chars_.size()];
    if (slot.cp == cp) {
        glyphIndex = slot.glyph;
        return slot.font;
    }
    Font* font = fonts_.empty() ? nullptr : fonts_.front().get();
    // Nothing has it: the first font's missing-glyph box is at least visible.
    glyphIndex = 0;
    for (auto& f : fonts_) {
        int g = stbtt_FindGlyphIndex(&f->info, static_cast<int>(cp));
        if (g != 0) {
            glyphIndex = g;
            font = f.get();
            break;
        }
    }
    slot = {cp, glyphIndex, font};
    return font;
}

bool UiFontAtlas::Covers(std::uint32_t cp) {
    int g = 0;
    return FontFor(cp, g) && g != 0;
}

float UiFontAtlas::Ascent(int px) {
    int g;
    // The font that draws 'A' sets the line metrics, so a line's height does not depend on which
    // fallback fonts its characters need.
    Font* f = FontFor('A', g);
    if (!f) return static_cast<float>(px) * 0.8f;
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&f->info, &asc, &desc, &gap);
    // The scale is px over ascent minus descent. With ascent 1600, descent -400 and px 20 it is
    // 0.01, so the result is 16.
    return static_cast<float>(asc) * stbtt_ScaleForPixelHeight(&f->info, static_cast<float>(px));
}

float UiFontAtlas::LineHeight(int px) {
    int g;
    Font* f = FontFor('A', g);
    if (!f) return static_cast<float>(px);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&f->info, &asc, &desc, &gap);
    // desc is negative below the baseline, so subtracting it adds its depth. With the figures
    // above and a gap of 200, the line is 22 pixels high.
    return static_cast<float>(asc - desc + gap) * stbtt_ScaleForPixelHeight(&f->info, static_cast<float>(px));
}

float UiFontAtlas::Kern(std::uint32_t a, std::uint32_t b, int px) {
    int ga, gb;
    Font* fa = FontFor(a, ga);
    Font* fb = FontFor(b, gb);
    if (!fa || fa != fb) return 0;
    std::uint64_t pair = (static_cast<std::uint64_t>(a) << 32) | b;
    // The two multipliers differ, so that "AV" and "VA" tend to get separate slots. The slot keeps
    // font units, which lets one entry serve every pixel size.
    KernSlot& slot = kerns_[((a * 2654435761u) ^ (b * 40503u)) % kerns_.size()];
    if (slot.pair != pair) slot = {pair, stbtt_GetGlyphKernAdvance(&fa->info, ga, gb)};
    if (slot.units == 0) return 0;
    return static_cast<float>(slot.units) * stbtt_ScaleForPixelHeight(&fa->info, static_cast<float>(px));
}

// The reference points into glyphs_, which a later Get may clear through Reset, so use or copy it
// before asking for another glyph.
const Glyph& UiFontAtlas::Get(std::uint32_t cp, int px) {
    px = std::clamp(px, 4, 256);
    // The clamped size fits the low 16 bits: 'A' at 20 pixels gives 0x410014. Requests above 256
    // share the entry for 256.
    std::uint64_t key = (static_cast<std::uint64_t>(cp) << 16) | static_cast<std::uint64_t>(px);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph gl;
    int gi = 0;
    if (Font* f = FontFor(cp, gi)) {
        float scale = stbtt_ScaleForPixelHeight(&f->info, static_cast<float>(px));
        int adv, lsb;
        stbtt_GetGlyphHMetrics(&f->info, gi, &adv, &lsb);
        // Set before any bitmap work, so a space, whose box is empty, still moves the pen without
        // taking room in the atlas.
        gl.advance = static_cast<float>(adv) * scale;
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBox(&f->info, gi, scale, scale, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        int ax = 0, ay = 0;
        if (w > 0 && h > 0 && !Place(w, h, ax, ay)) {
            // Full: start the atlas over; glyphs of this frame are placed again as they are asked for.
            Reset();
            // A second failure means the glyph is too big even for a fresh atlas; it keeps its
            // advance but draws nothing.
            if (!Place(w, h, ax, ay)) w = h = 0;
        }
        if (w > 0 && h > 0) {
            // Draws straight into the atlas, with the atlas width as the row stride.
            stbtt_MakeGlyphBitmap(&f->info,
                                  &atlas_.coverage[static_cast<std::size_t>(ay * atlas_.width + ax)], w, h,
                                  atlas_.width, scale, scale, gi);
            ++atlas_.version;
            Touch(ax, ay, w, h);
            float aw = static_cast<float>(atlas_.width), ah = static_cast<float>(atlas_.height);
            gl.u0 = static_cast<float>(ax) / aw;
            gl.v0 = static_cast<float>(ay) / ah;
            gl.u1 = static_cast<float>(ax + w) / aw;
            gl.v1 = static_cast<float>(ay + h) / ah;
            gl.width = static_cast<float>(w);
            gl.height = static_cast<float>(h);
            gl.xOffset = static_cast<float>(x0);
            gl.yOffset = static_cast<float>(y0);
        }
        gl.valid = true;
    }
    // Stored only now because Reset above may have emptied the map. Without any font an entry with
    // valid false is cached too, until SetFonts changes the list.
    return glyphs_[key] = gl;
}

// Needs i below s.size(), and moves i by at least one byte, so a loop over the text ends. E2 82
// AC, for example, decodes to 0x20AC and moves i by 3.
std::uint32_t NextCodepoint(const std::string& s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    // n is the number of continuation bytes the lead byte promises, or -1 for a byte that cannot
    // start a character.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the string skips only its first byte, and decoding resumes
    // at the next one.
    if (n < 0 || i + static_cast<std::size_t>(n) >= s.size() + (n == 0 ? 1 : 0)) {
        ++i;
        return 0xFFFD;
    }
    if (n == 0) {
        ++i;
        return c;
    }
    // Keeps the lead byte's payload bits: a mask of 0x1F, 0x0F or 0x07 for 1, 2 or 3 continuation
    // bytes.
    std::uint32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        unsigned char x = b(i + static_cast<std::size_t>(k));
        if ((x & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (x & 0x3F);
    }
    i += static_cast<std::size_t>(n) + 1;
    return cp;
}

} // namespace kestrin
