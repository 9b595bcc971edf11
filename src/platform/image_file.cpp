// PNG and JPEG files decoded into images, and pictures written as PNG.
#include "platform/image_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

namespace kestrin {

// The checks run from cheap to costly: the file's own cap, the header's size, the two budgets,
// then the decode. `out` is emptied first, so a failed load leaves an empty image, never the
// caller's earlier one.
bool LoadImage(const std::string& folder, const std::string& relative, const AssetBudgets& budgets,
               std::uint64_t bytesLeft, ImageData& out, std::string* error) {
    out = {};
    auto fail = [&](const std::string& why) {
        if (error) *error = relative + ": " + why;
        return false;
    };
    std::vector<unsigned char> bytes;
    if (!ReadAssetFile(folder, relative, kMaxAssetBytes, bytes, error)) return false;
    int w = 0, h = 0, comp = 0;
    // Only the header is parsed here. `comp` gets the file's own channel count, which nothing
    // below relies on.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp) || w <= 0 ||
        h <= 0)
        return fail(std::string("not a readable image: ") +
                    (stbi_failure_reason() ? stbi_failure_reason() : "unknown format"));
    // The size the header gives is checked before a pixel is decoded.
    const std::string size = std::to_string(w) + " x " + std::to_string(h);
    if (w > kMaxImageSide || h > kMaxImageSide)
        return fail("width x height: " + size + ", more than " + std::to_string(kMaxImageSide) +
                    " pixels a side");
    // With both sides at most 8192, this is at most 67,108,864 pixels, or 268,435,456 bytes once
    // multiplied by four, so neither product can wrap.
    const std::uint64_t pixels = std::uint64_t(w) * std::uint64_t(h);
    if (pixels > budgets.texturePixels)
        return fail("width x height: " + size + " = " + std::to_string(pixels) +
                    " pixels pass the budget of " + std::to_string(budgets.texturePixels) +
                    " (budgets.texturePixels)");
    // Four bytes a pixel, whatever the file stores: a grey 1024 x 1024 image still needs 4,194,304
    // of the bytes left.
    if (pixels * 4 > bytesLeft)
        return fail("width x height: " + size +
                    ": decoding it would take the renderer's meshes and images past " +
                    std::to_string(budgets.sceneDecodedBytes) + " bytes (budgets.sceneDecodedBytes)");
    int dw = 0, dh = 0;
    // The final 4 makes the decoder expand every image to RGBA. The buffer belongs to this
    // function, so each path after a successful decode has to free it.
    unsigned char* px =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &dw, &dh, &comp, 4);
    if (!px) return fail(stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
    // The copy below takes its length from the header's size, so a smaller decoded picture would
    // be read past its end.
    if (dw != w || dh != h) {
        stbi_image_free(px);
        return fail("the decoded size differs from the header's " + size);
    }
    out.width = w;
    out.height = h;
    out.channels = 4;
    out.pixels.assign(px, px + pixels * 4);
    stbi_image_free(px);
    return true;
}

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string* error) {
    // The signs are tested first because a negative side would become a huge number in the cast. A
    // 640 x 360 picture needs 921,600 bytes; a longer buffer is accepted and its tail ignored.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        if (error) *error = path + ": no picture to write";
        return false;
    }
    // The fastest level: a picture written every few seconds of play must not cost more than the frames.
    stbi_write_png_compression_level = 1;
    // The last argument is the bytes from one row to the next; rows are packed, so 640 pixels take
    // 2560.
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        if (error) *error = path + ": cannot be written";
        return false;
    }
    return true;
}

} // namespace kestrin
