#pragma once
// Images as plain data for a renderer: PNG and JPEG files decoded under the file rules and budgets of
// asset_file.h; and pictures written as PNG (screenshots).
#include "platform/asset_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

struct ImageData {
    int width = 0, height = 0;
    int channels = 4;                 // bytes a pixel: the decoder gives RGBA
    std::vector<std::uint8_t> pixels; // width x height x channels, rows from the top
};

inline constexpr int kMaxImageSide = 8192;

// A PNG or JPEG image as RGBA, its size checked against the budgets (bytesLeft: what the renderer's files may
// still decode to) before it is decoded; false with "file: what".
bool LoadImage(const std::string& folder, const std::string& relative, const AssetBudgets& budgets,
               std::uint64_t bytesLeft, ImageData& out, std::string* error);

// Writes RGBA rows from the top as a PNG; false with the reason.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string* error);

} // namespace kestrin
