// Procedural surface textures: tileable value noise and simple patterns, written as PNG.
#include "textures.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace facility_gen {
namespace {

// Side length in pixels. Patterns that repeat 2, 4, 8, 16 or 64 times across it land on whole
// pixels.
constexpr int kSize = 256;

// Stateless integer mixing with unsigned wraparound, so a given cell and seed give the same value
// on every run.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// Dividing by 2^32 keeps the result at or above 0 and strictly below 1.
double Rand(int x, int y, std::uint32_t seed) {
    return Hash(std::uint32_t(x), std::uint32_t(y), seed) / 4294967296.0;
}

// Flattens the slope to zero at 0 and 1, which hides creases where noise cells meet.
double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise on a lattice of `period` cells across the texture, wrapping so that the texture tiles.
double Noise(double u, double v, int period, std::uint32_t seed) {
    double x = u * period, y = v * period;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = Smooth(x - x0), fy = Smooth(y - y0);
    auto at = [&](int i, int j) {
        // The double modulo also folds negative indices: with period 4, both -1 and 3 read cell 3.
        return Rand(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Each octave doubles the lattice and halves the weight. Whole-number periods keep every octave
// wrapping at 1, and dividing by the summed weights keeps the result within 0 to 1. At least one
// octave is needed, or this divides zero by zero.
double Fbm(double u, double v, int period, int octaves, std::uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise(u, v, period << o, seed + std::uint32_t(o) * 101u);
        norm += amp;
        amp *= 0.5;
    }
    return sum / norm;
}

// Channels are nominally 0 to 1, but shaders may overshoot; Textures clamps them when it writes
// bytes.
struct Rgb {
    double r, g, b;
};
Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }

using Shader = std::function<Rgb(double u, double v, int x, int y)>;

Rgb Concrete(double u, double v, int x, int y) {
    double n = Fbm(u, v, 4, 6, 11);
    // Hashed per pixel rather than interpolated, so about 1.5% of pixels become single dark
    // specks.
    double speck = Rand(x, y, 12) > 0.985 ? -0.12 : 0;
    double stain = std::max(0.0, Fbm(u, v, 2, 3, 13) - 0.55) * 0.6;
    double g = 0.46 + (n - 0.5) * 0.22 + speck - stain;
    return {g, g * 0.99, g * 0.96};
}

Rgb MetalPanel(double u, double v, int x, int y) {
    // Four panels with dark seams and a rivet near each corner; brushed streaks run across.
    double pu = std::fmod(u * 2, 1.0), pv = std::fmod(v * 2, 1.0);
    double brushed = Noise(u * 0.05, v, 64, 21) * 0.08 + Fbm(u, v, 4, 4, 22) * 0.1;
    double g = 0.5 + brushed;
    // Distance to the nearest panel edge, as a fraction of a panel. A panel is 128 pixels, so the
    // two outermost pixels on each side go dark and the third is brightened.
    double seam = std::min(std::min(pu, 1 - pu), std::min(pv, 1 - pv));
    if (seam < 0.012)
        g *= 0.35;
    else if (seam < 0.025)
        g *= 1.15;
    for (double cu : {0.08, 0.92})
        for (double cv : {0.08, 0.92}) {
            double d = std::hypot(pu - cu, pv - cv);
            // Replaces the brushed shade with a dome, from 0.72 at the centre to 0.57 at the rim,
            // about 3 pixels out.
            if (d < 0.025) g = 0.72 - d * 6;
        }
    (void)x;
    (void)y;
    Rgb base{g * 0.92, g * 0.95, g};
    // Only noise above 0.62 rusts, which leaves separate patches: 0.72 blends in 22% rust.
    double rust = std::max(0.0, Fbm(u, v, 4, 4, 23) - 0.62) * 2.2;
    return Mix(base, {0.42, 0.22, 0.1}, std::min(1.0, rust));
}

Rgb Grating(double u, double v, int x, int y) {
    // Bars every 1/16 of the texture one way, every 1/8 the other; the holes show a dark void.
    double a = std::fmod(u * 16, 1.0), b = std::fmod(v * 8, 1.0);
    // Both sets of bars come out 4 pixels wide, as 0.22 of 16 pixels and 0.14 of 32.
    bool bar = a < 0.22 || b < 0.14;
    double wear = Fbm(u, v, 8, 3, 31) * 0.15;
    (void)x;
    (void)y;
    if (!bar) return {0.04, 0.04, 0.045};
    // Lights just the first pixel of each bar, as if from one side.
    double edge = (a < 0.05 || b < 0.03) ? 1.2 : 1.0;
    double g = (0.42 + wear) * edge;
    return {g, g * 0.97, g * 0.9};
}

Rgb Tiles(double u, double v, int x, int y) {
    double tu = u * 8, tv = v * 8;
    int iu = int(tu), iv = int(tv);
    double fu = tu - iu, fv = tv - iv;
    // Hashing the tile's index rather than the pixel gives each tile one flat shade.
    double tint = 0.86 + Rand(iu, iv, 41) * 0.08;
    double dirt = Fbm(u, v, 4, 5, 42);
    (void)x;
    (void)y;
    bool grout = fu < 0.05 || fv < 0.05;
    if (grout) return Scale({0.42, 0.42, 0.4}, 0.8 + dirt * 0.4);
    Rgb tile{tint * 0.9, tint * 0.94, tint * 0.95};
    return Mix(tile, {0.45, 0.42, 0.3}, std::max(0.0, dirt - 0.55) * 1.5);
}

Rgb Wood(double u, double v, int x, int y) {
    // Four planks across v, each with its own shade and grain offset.
    int plank = int(v * 4);
    double pv = v * 4 - plank;
    double off = Rand(plank, 0, 51);
    double grain = Fbm(u * 1.0 + off, pv * 0.25, 4, 4, 52);
    // The plank position alone would give three straight bands; adding the grain noise bends them.
    double rings = 0.5 + 0.5 * std::sin((pv * 6 + grain * 8) * 3.14159265);
    double shade = 0.85 + off * 0.25;
    double g = (0.55 + 0.25 * rings * 0.5 + (grain - 0.5) * 0.2) * shade;
    if (pv < 0.03 || pv > 0.97) g *= 0.45;
    // plank ends at a different place on each plank
    double endAt = std::fmod(off * 3.7, 1.0);
    if (std::fabs(u - endAt) < 0.004) g *= 0.5;
    (void)x;
    (void)y;
    return {g * 0.62, g * 0.42, g * 0.24};
}

Rgb Dirt(double u, double v, int x, int y) {
    double n = Fbm(u, v, 4, 6, 61);
    double pebble = Noise(u, v, 48, 62) > 0.86 ? 0.12 : 0;
    double g = 0.3 + (n - 0.5) * 0.25 + pebble + (Rand(x, y, 63) - 0.5) * 0.04;
    return {g * 1.05, g * 0.8, g * 0.55};
}

Rgb Grass(double u, double v, int x, int y) {
    // Stretching v by four makes the noise cells four times as long as they are wide, like upright
    // blades.
    double blades = Noise(u, v * 0.25, 96, 71);
    double patch = Fbm(u, v, 4, 4, 72);
    double g = 0.28 + blades * 0.22 + (patch - 0.5) * 0.2 + (Rand(x, y, 73) - 0.5) * 0.05;
    Rgb green{g * 0.45, g, g * 0.3};
    return Mix(green, {0.36, 0.3, 0.18}, std::max(0.0, patch - 0.62) * 2.0);
}

Rgb Water(double u, double v, int x, int y) {
    double a = Fbm(u, v, 4, 5, 81), b = Fbm(u + 0.37, v + 0.11, 4, 5, 82);
    // Peaks where the two noise fields are equal, which traces thin winding lines. A difference of
    // 0.05 gives 0.8, and the sixth power narrows that to about 0.26.
    double ripple = 1.0 - std::fabs(a - b) * 4.0;
    // The clamp must come before the even power, which would turn large negative values into
    // bright areas.
    ripple = std::pow(std::max(0.0, ripple), 6.0);
    (void)x;
    (void)y;
    return Mix({0.05, 0.12, 0.14}, {0.32, 0.45, 0.48}, ripple * 0.7);
}

Rgb Hazard(double u, double v, int x, int y) {
    // Crossing a texture edge adds exactly 8 to the product, so the diagonal stripes continue
    // unbroken.
    double s = std::fmod((u + v) * 8, 1.0);
    double wear = Fbm(u, v, 8, 4, 91);
    (void)x;
    (void)y;
    Rgb c = s < 0.5 ? Rgb{0.85, 0.65, 0.08} : Rgb{0.08, 0.08, 0.08};
    return Mix(c, {0.35, 0.33, 0.3}, std::max(0.0, wear - 0.6) * 2.0);
}

Rgb Cloth(double u, double v, int x, int y) {
    // A weave for the figures' clothes, light grey so that the renderer's colour tints it.
    double w = (std::fmod(u * 64, 1.0) < 0.5) != (std::fmod(v * 64, 1.0) < 0.5) ? 0.06 : 0;
    double g = 0.8 + w + (Fbm(u, v, 8, 3, 101) - 0.5) * 0.15 + (Rand(x, y, 102) - 0.5) * 0.04;
    return {g, g, g};
}

} // namespace

// Runs each shader over every pixel and encodes the result in memory; the caller gets paths and
// PNG bytes, in list order.
std::vector<TextureFile> Textures() {
    const struct {
        const char* name;
        Shader shader;
    } list[] = {{"concrete", Concrete}, {"metal_panel", MetalPanel},
                {"grating", Grating},   {"tiles", Tiles},
                {"wood", Wood},         {"dirt", Dirt},
                {"grass", Grass},       {"water", Water},
                {"hazard", Hazard},     {"cloth", Cloth}};
    std::vector<TextureFile> out;
    for (auto& t : list) {
        std::vector<unsigned char> px(kSize * kSize * 3);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Sampling at pixel centres keeps u and v strictly between 0 and 1, so the tile
                // and plank indices stay in range.
                Rgb c = t.shader((x + 0.5) / kSize, (y + 0.5) / kSize, x, y);
                unsigned char* p = &px[(y * kSize + x) * 3];
                // Clamping first matters, since a value outside 0 to 255 would wrap in the cast.
                p[0] = (unsigned char)std::lround(std::clamp(c.r, 0.0, 1.0) * 255);
                p[1] = (unsigned char)std::lround(std::clamp(c.g, 0.0, 1.0) * 255);
                p[2] = (unsigned char)std::lround(std::clamp(c.b, 0.0, 1.0) * 255);
            }
        TextureFile f;
        f.path = std::string("textures/") + t.name + ".png";
        stbi_write_png_to_func(
            [](void* ctx, void* data, int size) {
                auto* bytes = static_cast<std::string*>(ctx);
                // Appends, so the encoder may deliver its output in one piece or several.
                bytes->append(static_cast<const char*>(data), std::size_t(size));
            },
            &f.bytes, kSize, kSize, 3, px.data(), kSize * 3);
        out.push_back(std::move(f));
    }
    return out;
}

} // namespace facility_gen
