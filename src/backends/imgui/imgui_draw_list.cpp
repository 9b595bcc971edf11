/*
 * Flattens ImGui's per-window lists into one overlay: vertices are moved and scaled to framebuffer
 * pixels, indices rebased, and each drawable command becomes one draw in its original order.
 */
#include "backends/imgui/imgui_draw_list.h"

namespace kestrin {

void ConvertDrawData(const ImDrawData& dd, const UiAtlas& atlas, OverlayList& out) {
    const ImVec2 off = dd.DisplayPos, sc = dd.FramebufferScale;
    for (int l = 0; l < dd.CmdListsCount; ++l) {
        const ImDrawList& list = *dd.CmdLists[l];
        // ImGui's indices count from their own list. If the first list added 100 vertices to an
        // empty overlay, index 3 of the second becomes 103, plus the command's VtxOffset.
        const auto base = static_cast<std::uint32_t>(out.vertices.size());
        for (const ImDrawVert& v : list.VtxBuffer)
            out.vertices.push_back(
                {(v.pos.x - off.x) * sc.x, (v.pos.y - off.y) * sc.y, v.uv.x, v.uv.y, v.col});
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            OverlayDraw d;
            d.firstIndex = static_cast<std::uint32_t>(out.indices.size());
            d.indexCount = cmd.ElemCount;
            for (unsigned i = 0; i < cmd.ElemCount; ++i)
                out.indices.push_back(base + cmd.VtxOffset +
                                      list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)]);
            // ImGui gives two corners, the overlay takes a corner and a size: at scale 2 and no
            // offset, (10, 20, 110, 70) becomes (20, 40, 200, 100).
            d.clip =
                Vector4((cmd.ClipRect.x - off.x) * sc.x, (cmd.ClipRect.y - off.y) * sc.y,
                        (cmd.ClipRect.z - cmd.ClipRect.x) * sc.x, (cmd.ClipRect.w - cmd.ClipRect.y) * sc.y);
            out.draws.push_back(d);
        }
    }
    // The overlay list is kept from frame to frame: the atlas is copied in only when it is not there yet.
    if (!out.draws.empty() && out.atlas.version != atlas.version) out.atlas = atlas;
}

} // namespace kestrin
