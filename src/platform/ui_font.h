#pragma once
// Glyphs from TrueType fonts rasterised on demand into one coverage atlas, which also holds a white texel
// for flat colours and a disc for round controls.
#include "platform/render_backend.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrin {

struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float xOffset = 0, yOffset = 0; // from the pen on the baseline to the bitmap's top left, pixels
    float width = 0, height = 0;    // bitmap size, pixels
    float advance = 0;
    bool valid = false;
};

class UiFontAtlas {
  public:
    explicit UiFontAtlas(int size = 1024);
    ~UiFontAtlas();
    // Fonts are read on first use; a missing one is reported once (TakeWarnings). A relative path is read
    // from inside `folder` (links followed, it must stay there), an absolute one as it is.
    void SetFonts(const std::vector<std::string>& paths, const std::string& folder = "");
    const Glyph& Get(std::uint32_t codepoint, int pixelSize);
    // Whether some font has a real glyph for it (not the missing-glyph box).
    bool Covers(std::uint32_t codepoint);
    float Ascent(int pixelSize);
    float LineHeight(int pixelSize);
    // Kerning between two characters at a size, pixels (0 across fonts).
    float Kern(std::uint32_t a, std::uint32_t b, int pixelSize);
    Vector4 WhiteUv() const;
    Vector4 DiscUv() const;
    const UiAtlas& atlas() const { return atlas_; }
    // Brings `out` up to the atlas: the rectangle of the glyphs placed since the last copy when `out` is that
    // copy, else the whole atlas; `out` then names what changed, for its own holder.
    void CopyChangesTo(UiAtlas& out);
    std::vector<std::string> TakeWarnings();

  private:
    struct Font;
    bool Place(int w, int h, int& x, int& y);
    void Reset();
    Font* FontFor(std::uint32_t codepoint, int& glyphIndex);
    void Load();

    UiAtlas atlas_;
    std::vector<std::string> paths_;
    std::string folder_;
    std::vector<std::unique_ptr<Font>> fonts_;
    bool loaded_ = false;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    // Which font draws a character, and the kerning of a pair in font units: both are looked up for every
    // character of every text every frame, and the font's tables are slow to search. Fixed slots, replaced
    // on a clash, so that text never seen before allocates nothing.
    struct CharSlot {
        std::uint32_t cp = 0xFFFFFFFFu;
        int glyph = 0;
        Font* font = nullptr;
    };
    struct KernSlot {
        std::uint64_t pair = ~std::uint64_t{0};
        int units = 0;
    };
    std::array<CharSlot, 512> chars_{};
    std::array<KernSlot, 1024> kerns_{};
    void ForgetLookups();
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    // What changed since the version last copied out: a rectangle, or everything after a reset.
    void Touch(int x, int y, int w, int h);
    bool changedAll_ = true;
    int changedX0_ = 0, changedY0_ = 0, changedX1_ = 0, changedY1_ = 0;
    std::uint64_t copiedVersion_ = 0;
    std::vector<std::string> warnings_;
};

// Decodes one UTF-8 character at `i` and moves past it; an ill-formed byte reads as U+FFFD.
std::uint32_t NextCodepoint(const std::string& s, std::size_t& i);

} // namespace kestrin
