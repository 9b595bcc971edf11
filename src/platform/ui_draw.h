#pragma once
// Drawing: the laid-out controls as quads for the renderer, in hierarchy order, then the open dropdown's
// list, the notice band and the figures; text comes from the glyph atlas, sprites from the render backend.
#include "platform/ui.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrin {

class UiFocus;
class UiFontAtlas;
class UiLayout;
class UiPointers;

class UiDrawing {
  public:
    UiDrawing(Engine& engine, const UiLayout& layout, const UiFocus& focus, const UiPointers& pointers);
    ~UiDrawing();
    UiDrawing(const UiDrawing&) = delete;
    UiDrawing& operator=(const UiDrawing&) = delete;
    // The fonts text is drawn from, read from the content folder when first needed.
    void SetFonts(const std::vector<std::string>& paths);
    // Lists everything of the last layout on a screen of this size; glyphs placed meanwhile go to `atlas`.
    void Build(RenderState& render, int width, int height, const std::string& statsText,
               std::vector<UiQuad>& quads, UiAtlas& atlas);
    void ShowNotice(const std::string& text, float seconds, bool error);
    const std::string& notice() const;

  private:
    struct TextLine {
        std::size_t begin, end;
        float width;
    };
    void DrawObject(RenderState& render, GameObject& g, std::vector<UiQuad>& q);
    void DrawList(std::vector<UiQuad>& q);
    void DrawText(const std::string& text, Vector4 rect, float pixelSize, Color color, TextAlign align,
                  std::vector<UiQuad>& q, Vector4 clip = Vector4(0, 0, -1, -1));
    void Rect(Vector4 r, Color c, std::vector<UiQuad>& q, Vector4 clip = Vector4(0, 0, -1, -1));
    void Disc(Vector4 r, Color c, std::vector<UiQuad>& q);
    // The image's sprite as loaded by the renderer; 0 (drawn as a flat colour) when it names none or its
    // file cannot be read, which is reported once per file.
    TextureId SpriteOf(RenderState& render, const Image& img);
    void DrawNotice(int width, int height, std::vector<UiQuad>& q);
    void DrawStats(const std::string& statsText, int width, int height, std::vector<UiQuad>& q);

    Engine& engine_;
    const UiLayout& layout_;
    const UiFocus& focus_;
    const UiPointers& pointers_;
    std::unique_ptr<UiFontAtlas> font_;
    std::unordered_map<std::string, TextureId> sprites_; // failures too, so a bad file is read once
    std::uint64_t spritesFor_ = 0;                       // the render backend's serial they came from
    // Scratch lists kept between frames so that a steady frame allocates nothing.
    std::vector<std::uint32_t> codepoints_;
    std::vector<TextLine> lines_;
    std::vector<UiQuad> noticeText_;
    std::string notice_;
    double noticeUntil_ = 0;
    bool noticeError_ = false;
};

} // namespace kestrin
