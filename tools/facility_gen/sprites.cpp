// The interface's sprites: round button faces, the crosshair, the tank icon, the saving notice's plate and
// the two gamepad layouts of the settings page, drawn as anti-aliased shapes and written as RGBA PNG.
// Shapes are light so that an image's tint colours them; transparent pixels keep the colour of the shape
// they border, so filtering at an edge never darkens it.
#include "content.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <cmath>
#include <functional>

namespace facility_gen {
namespace {

struct Rgba {
    double r, g, b, a;
};

// Signed distances in pixels (negative inside).
double Circle(double x, double y, double cx, double cy, double radius) {
    return std::hypot(x - cx, y - cy) - radius;
}
double Box(double x, double y, double cx, double cy, double hw, double hh, double round = 0) {
    double dx = std::fabs(x - cx) - (hw - round), dy = std::fabs(y - cy) - (hh - round);
    double outside = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
    return outside + std::min(std::max(dx, dy), 0.0) - round;
}
double Segment(double x, double y, double ax, double ay, double bx, double by, double width) {
    double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - dx * t, py - dy * t) - width / 2;
}
double Ring(double d, double width) { return std::fabs(d) - width / 2; }
// Coverage of a shape at a pixel from its distance: a one-pixel soft edge.
double Cover(double d) { return std::clamp(0.5 - d, 0.0, 1.0); }

// A picture built by painting shapes over each other.
class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), px_(std::size_t(w) * std::size_t(h), Rgba{1, 1, 1, 0}) {}
    void Paint(const std::function<double(double, double)>& dist, Rgba c) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                double a = Cover(dist(x + 0.5, y + 0.5)) * c.a;
                if (a <= 0) continue;
                Rgba& p = px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)];
                double out = a + p.a * (1 - a);
                if (p.a <= 0) { // over nothing: take the colour as it is
                    p = {c.r, c.g, c.b, out};
                    continue;
                }
                p.r = (c.r * a + p.r * p.a * (1 - a)) / out;
                p.g = (c.g * a + p.g * p.a * (1 - a)) / out;
                p.b = (c.b * a + p.b * p.a * (1 - a)) / out;
                p.a = out;
            }
    }
    std::string Png() const {
        std::vector<unsigned char> bytes(px_.size() * 4);
        for (std::size_t i = 0; i < px_.size(); ++i) {
            const Rgba& p = px_[i];
            for (int k = 0; k < 4; ++k) {
                double v = k == 0 ? p.r : k == 1 ? p.g : k == 2 ? p.b : p.a;
                bytes[i * 4 + std::size_t(k)] = (unsigned char)std::lround(std::clamp(v, 0.0, 1.0) * 255);
            }
        }
        std::string out;
        stbi_write_png_to_func(
            [](void* ctx, void* data, int size) {
                static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), std::size_t(size));
            },
            &out, w_, h_, 4, bytes.data(), w_ * 4);
        return out;
    }

  private:
    int w_, h_;
    std::vector<Rgba> px_;
};

const Rgba kWhite{1, 1, 1, 1};

std::string RoundButton() {
    // A translucent face with a bright rim, so a tinted button reads as a disc with an edge.
    const int n = 128;
    const double c = n / 2.0;
    Canvas k(n, n);
    k.Paint([&](double x, double y) { return Circle(x, y, c, c, c - 2); }, {0.62, 0.62, 0.64, 0.78});
    k.Paint([&](double x, double y) { return Circle(x, y, c, c - 3, c - 14); }, {0.72, 0.72, 0.74, 0.5});
    k.Paint([&](double x, double y) { return Ring(Circle(x, y, c, c, c - 5), 5); }, kWhite);
    return k.Png();
}

std::string Crosshair() {
    // A thin ring round a dot, both with a dark outline so they show on bright walls.
    const int n = 40;
    const double c = n / 2.0;
    Canvas k(n, n);
    const Rgba shade{0, 0, 0, 0.55};
    k.Paint([&](double x, double y) { return Ring(Circle(x, y, c, c, 13), 5); }, shade);
    k.Paint([&](double x, double y) { return Circle(x, y, c, c, 4.5); }, shade);
    k.Paint([&](double x, double y) { return Ring(Circle(x, y, c, c, 13), 2.2); }, kWhite);
    k.Paint([&](double x, double y) { return Circle(x, y, c, c, 2.6); }, kWhite);
    return k.Png();
}

std::string TankIcon() {
    // A gas tank standing upright: rounded body, shoulder, neck and valve, with two bands.
    const int n = 96;
    Canvas k(n, n);
    const double cx = n / 2.0;
    const Rgba metal{0.86, 0.86, 0.88, 1}, band{0.5, 0.5, 0.53, 1};
    k.Paint([&](double x, double y) { return Box(x, y, cx, 56, 20, 34, 12); }, metal);
    k.Paint([&](double x, double y) { return Box(x, y, cx, 17, 7, 6, 2); }, metal);
    k.Paint([&](double x, double y) { return Box(x, y, cx, 9, 14, 3.5, 2); }, metal);
    for (double y0 : {44.0, 70.0})
        k.Paint([&](double x, double y) { return Box(x, y, cx, y0, 20.5, 2.5); }, band);
    k.Paint([&](double x, double y) { return Box(x, y, cx - 10, 57, 2.5, 18, 2.5); }, kWhite); // the shine
    return k.Png();
}

std::string SaveNotice() {
    // The notice's dark plate (its text goes in the middle) with a diskette at its left end.
    const int w = 440, h = 112;
    Canvas k(w, h);
    k.Paint([&](double x, double y) { return Box(x, y, w / 2.0, h / 2.0, w / 2.0 - 1, h / 2.0 - 1, 14); },
            {0, 0, 0, 0.62});
    const double cx = 58, cy = h / 2.0;
    const Rgba body{0.86, 0.87, 0.9, 1}, dark{0.16, 0.17, 0.2, 1};
    auto diskette = [&](double x, double y) {
        // A square with its top right corner cut off.
        double sq = Box(x, y, cx, cy, 34, 34, 4);
        double cut = ((x - cx) + (cy - y)) - 52; // beyond the diagonal near the top right
        return std::max(sq, cut / std::sqrt(2.0));
    };
    k.Paint(diskette, body);
    k.Paint([&](double x, double y) { return Box(x, y, cx - 2, cy - 20, 18, 12, 2); }, dark); // shutter
    k.Paint([&](double x, double y) { return Box(x, y, cx + 5, cy - 20, 4, 8, 1); }, body);   // its window
    k.Paint([&](double x, double y) { return Box(x, y, cx, cy + 16, 24, 14, 3); }, {1, 1, 1, 1}); // label
    for (double ly : {cy + 10.0, cy + 18.0})
        k.Paint([&](double x, double y) { return Box(x, y, cx, ly, 18, 1.2); }, {0.6, 0.62, 0.66, 1});
    return k.Png();
}

// One gamepad picture: the body with its two grips, then the style's sticks, pad and face buttons.
struct PadStyle {
    double leftStickX, leftStickY, padX, padY, rightStickX, rightStickY;
    bool symbols; // face buttons marked with shapes rather than coloured
};

std::string Gamepad(const PadStyle& s) {
    const int w = 480, h = 200;
    Canvas k(w, h);
    const Rgba body{0.78, 0.79, 0.82, 1}, well{0.34, 0.35, 0.38, 1}, cap{0.16, 0.17, 0.19, 1};
    auto shape = [&](double x, double y) {
        double middle = Box(x, y, 240, 78, 150, 52, 40);
        double leftGrip = Segment(x, y, 120, 80, 86, 156, 74);
        double rightGrip = Segment(x, y, 360, 80, 394, 156, 74);
        return std::min({middle, leftGrip, rightGrip});
    };
    k.Paint([&](double x, double y) { return shape(x, y) - 2; }, {0.1, 0.1, 0.12, 0.9}); // outline
    k.Paint(shape, body);
    for (auto [sx, sy] : {std::pair{s.leftStickX, s.leftStickY}, std::pair{s.rightStickX, s.rightStickY}}) {
        k.Paint([&](double x, double y) { return Circle(x, y, sx, sy, 24); }, well);
        k.Paint([&](double x, double y) { return Circle(x, y, sx, sy, 16); }, cap);
    }
    k.Paint([&](double x, double y) { return Circle(x, y, s.padX, s.padY, 26); }, well);
    k.Paint([&](double x, double y) { return Box(x, y, s.padX, s.padY, 20, 6.5, 2); }, cap);
    k.Paint([&](double x, double y) { return Box(x, y, s.padX, s.padY, 6.5, 20, 2); }, cap);
    const double fx = 352, fy = 66, off = 19;
    const double pos[4][2] = {{0, off}, {off, 0}, {-off, 0}, {0, -off}}; // bottom, right, left, top
    const Rgba colours[4] = {
        {0.35, 0.72, 0.3, 1}, {0.85, 0.28, 0.25, 1}, {0.3, 0.5, 0.9, 1}, {0.9, 0.78, 0.25, 1}};
    for (int i = 0; i < 4; ++i) {
        double bx = fx + pos[i][0], by = fy + pos[i][1];
        k.Paint([&](double x, double y) { return Circle(x, y, bx, by, 10); }, s.symbols ? cap : colours[i]);
        if (!s.symbols) continue;
        const Rgba mark{0.85, 0.86, 0.9, 1};
        if (i == 0) { // a cross
            k.Paint(
                [&](double x, double y) { return Segment(x, y, bx - 4.5, by - 4.5, bx + 4.5, by + 4.5, 2); },
                mark);
            k.Paint(
                [&](double x, double y) { return Segment(x, y, bx - 4.5, by + 4.5, bx + 4.5, by - 4.5, 2); },
                mark);
        } else if (i == 1) { // a circle
            k.Paint([&](double x, double y) { return Ring(Circle(x, y, bx, by, 5), 2); }, mark);
        } else if (i == 2) { // a square
            k.Paint([&](double x, double y) { return Ring(Box(x, y, bx, by, 4.5, 4.5), 2); }, mark);
        } else { // a triangle
            k.Paint(
                [&](double x, double y) {
                    return std::min({Segment(x, y, bx, by - 5.5, bx - 5, by + 3.5, 2),
                                     Segment(x, y, bx - 5, by + 3.5, bx + 5, by + 3.5, 2),
                                     Segment(x, y, bx + 5, by + 3.5, bx, by - 5.5, 2)});
                },
                mark);
        }
    }
    if (s.symbols) // the touch surface between the two halves
        k.Paint([&](double x, double y) { return Box(x, y, 240, 52, 46, 24, 6); }, well);
    else
        k.Paint([&](double x, double y) { return Circle(x, y, 240, 50, 12); }, well);
    return k.Png();
}

} // namespace

std::vector<OutFile> UiSprites() {
    std::vector<OutFile> out;
    out.push_back({"ui/button_round.png", RoundButton()});
    out.push_back({"ui/crosshair.png", Crosshair()});
    out.push_back({"ui/tank_icon.png", TankIcon()});
    out.push_back({"ui/diskette.png", SaveNotice()});
    // Offset sticks with coloured face buttons, and level sticks with marked ones.
    out.push_back({"ui/pad_xbox.png", Gamepad({150, 66, 196, 124, 290, 124, false})});
    out.push_back({"ui/pad_ps4.png", Gamepad({196, 124, 130, 66, 284, 124, true})});
    return out;
}

} // namespace facility_gen
