#pragma once
// The interface's quad list drawn on the CPU into an RGBA image, the way the GL pass draws it, so that tests
// can look at the picture without a GPU and screenshots can be made before a window exists.
#include "platform/render_backend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin::testing {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // rows from the top
    Color At(int x, int y) const;
};

// Clears to `background` and draws the quads in order, each sampling the atlas as coverage.
RgbaImage RasteriseUi(const std::vector<UiQuad>& quads, const UiAtlas& atlas, int width, int height,
                      Color background);
bool WritePng(const RgbaImage& image, const std::string& path);

} // namespace kestrin::testing
