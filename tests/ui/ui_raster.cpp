/*
 * Draws a list of interface quads into an 8-bit picture by blending them over a background in list
 * order, so later quads cover earlier ones. Each pixel centre inside a quad is mapped back to
 * texture coordinates and sampled from a sprite or from the glyph atlas. The backend supplies the
 * sprites: it keeps uploaded pixels under the ids that quads later carry, so an upload has to come
 * before the drawing that uses it. Finished pictures can be read pixel by pixel or written as PNG.
 */
#include "ui/ui_raster.h"

#include "platform/image_file.h"

#include <algorithm>
#include <cmath>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STBIW_WINDOWS_UTF8
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kestrin::testing {

// No bounds check: x and y must lie inside the image. With a width of 4, pixel (1, 2) starts at
// byte (2 * 4 + 1) * 4 = 36.
Color RgbaImage::At(int x, int y) const {
    std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f};
}

namespace {

// Returns coverage from 0 to 1; an empty atlas gives 0, which leaves an untextured quad invisible.
float Sample(const UiAtlas& a, float u, float v) {
    if (a.width <= 0 || a.height <= 0 || a.coverage.empty()) return 0;
    // Bilinear, as the GL pass's linear filter.
    float x = u * static_cast<float>(a.width) - 0.5f, y = v * static_cast<float>(a.height) - 0.5f;
    // Floor, not a plain cast: u = 0 gives x = -0.5, so x0 = -1 and fx = 0.5, where truncation
    // would give a negative weight. The clamp in `at` then keeps texel -1 on the edge.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int xi, int yi) {
        xi = std::clamp(xi, 0, a.width - 1);
        yi = std::clamp(yi, 0, a.height - 1);
        return a.coverage[static_cast<std::size_t>(yi) * static_cast<std::size_t>(a.width) +
                          static_cast<std::size_t>(xi)] /
               255.0f;
    };
    float top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    float bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Bilinear with clamped edges, as the GL pass's sprite sampler (without its mipmaps).
Color SampleRgba(const RgbaImage& t, float u, float v) {
    // White leaves the quad's own colour unchanged when multiplied in.
    if (t.width <= 0 || t.height <= 0) return {1, 1, 1, 1};
    float x = u * static_cast<float>(t.width) - 0.5f, y = v * static_cast<float>(t.height) - 0.5f;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int xi, int yi) {
        return t.At(std::clamp(xi, 0, t.width - 1), std::clamp(yi, 0, t.height - 1));
    };
    auto mix = [](Color a, Color b, float f) {
        return Color{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
                     a.a + (b.a - a.a) * f};
    };
    return mix(mix(at(x0, y0), at(x0 + 1, y0), fx), mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy);
}

} // namespace

TextureId CpuTextureBackend::UploadTexture(const ImageData& image) {
    ++loads;
    // Nothing is ever removed from the map, so its size plus one is always an unused id; the first
    // is 1.
    TextureId id{static_cast<std::uint32_t>(textures_.size() + 1)};
    RgbaImage& t = textures_[id.value];
    t.width = image.width;
    t.height = image.height;
    t.pixels = image.pixels;
    return id;
}

RgbaImage RasteriseUi(const std::vector<UiQuad>& quads, const UiAtlas& atlas, int width, int height,
                      Color background, const UiTextures* textures) {
    RgbaImage img;
    img.width = width;
    img.height = height;
    // Kept as floats so that stacked translucent quads are rounded once, at the end. No alpha is
    // stored, as the result is opaque.
    std::vector<float> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = background.r;
        rgb[i + 1] = background.g;
        rgb[i + 2] = background.b;
    }
    static const RgbaImage kWhite{1, 1, {255, 255, 255, 255}};
    for (const UiQuad& q : quads) {
        // Also keeps the divisions by q.w and q.h below from dividing by zero.
        if (q.w <= 0 || q.h <= 0) continue;
        const RgbaImage* sprite = nullptr;
        if (q.texture) {
            sprite = &kWhite;
            if (textures)
                if (auto it = textures->find(q.texture.value); it != textures->end()) sprite = &it->second;
        }
        float x0 = q.x, y0 = q.y, x1 = q.x + q.w, y1 = q.y + q.h;
        // A negative clip width means no clipping; a width of zero hides the quad.
        if (q.clip.z >= 0) {
            x0 = std::max(x0, q.clip.x);
            y0 = std::max(y0, q.clip.y);
            x1 = std::min(x1, q.clip.x + q.clip.z);
            y1 = std::min(y1, q.clip.y + q.clip.w);
        }
        int px0 = std::max(0, static_cast<int>(std::floor(x0))),
            py0 = std::max(0, static_cast<int>(std::floor(y0)));
        int px1 = std::min(width, static_cast<int>(std::ceil(x1))),
            py1 = std::min(height, static_cast<int>(std::ceil(y1)));
        for (int y = py0; y < py1; ++y) {
            float cy = static_cast<float>(y) + 0.5f;
            // The far edge is excluded, so quads that meet at an edge never both paint the same
            // pixel.
            if (cy < y0 || cy >= y1) continue;
            // Measured from the unclipped quad, so a clip cuts the picture instead of squeezing
            // it: with q.y = 100, q.h = 200 and v from 0 to 1, row 150 gets 0.2525 whatever the
            // clip.
            float v = q.v0 + (cy - q.y) / q.h * (q.v1 - q.v0);
            for (int x = px0; x < px1; ++x) {
                float cx = static_cast<float>(x) + 0.5f;
                if (cx < x0 || cx >= x1) continue;
                float u = q.u0 + (cx - q.x) / q.w * (q.u1 - q.u0);
                Color c = q.color;
                if (sprite) {
                    Color t = SampleRgba(*sprite, u, v);
                    c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
                } else {
                    // Coverage thins only the alpha; the colour stays the quad's.
                    c.a *= Sample(atlas, u, v);
                }
                float a = c.a;
                if (a <= 0) continue;
                float* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)) *
                                3];
                p[0] = p[0] * (1 - a) + c.r * a;
                p[1] = p[1] * (1 - a) + c.g * a;
                p[2] = p[2] * (1 - a) + c.b * a;
            }
        }
    }
    img.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4) {
        // Clamped before the conversion so that colours above 1 don't wrap round in a byte; 0.5
        // becomes 128.
        for (int k = 0; k < 3; ++k)
            img.pixels[j + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(
                std::lround(std::clamp(rgb[i + static_cast<std::size_t>(k)], 0.0f, 1.0f) * 255));
        img.pixels[j + 3] = 255;
    }
    return img;
}

bool WritePng(const RgbaImage& image, const std::string& path) {
    // Rows are tightly packed, hence the stride of width * 4 bytes; stb returns 0 on failure.
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) !=
           0;
}

} // namespace kestrin::testing
