#pragma once
// ImGui's draw lists as the renderer's plain overlay, so the renderer draws the inspector as it draws any
// overlay and ImGui needs no renderer backend of its own.
#include "platform/render.h"

#include <imgui.h>

namespace kestrin {

// Appends one flat vertex and index list in pixels; the atlas is copied in only when the list (kept from
// frame to frame) does not hold this version of it yet.
void ConvertDrawData(const ImDrawData& dd, const UiAtlas& atlas, OverlayList& out);

} // namespace kestrin
