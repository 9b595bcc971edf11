#pragma once
// The in-game inspector drawn with Dear ImGui over the frame. F1 opens and closes it. On a window it reads
// the window's events and keeps from the game the pointer and key events it wants; offscreen it draws without
// input, so a run can take a picture of it.
#include "platform/render.h"

#include <memory>
#include <string>

namespace kestrin {

class SdlWindowBackend;

struct ImGuiInspectorOptions {
    bool open = false;
    // The object shown at first (an id); empty: the main camera's object, else the first object.
    std::string select;
    // The bytes of a TrueType font, read from the content folder by the engine layer; empty: ImGui's own
    // small font.
    std::string fontBytes;
    Engine* engine = nullptr; // the engine it inspects; none: it draws nothing
};

// `window` is null offscreen. The inspector hooks the window's events for as long as it lives.
std::unique_ptr<FrameOverlay> MakeImGuiInspector(SdlWindowBackend* window, const ImGuiInspectorOptions& o);

} // namespace kestrin
