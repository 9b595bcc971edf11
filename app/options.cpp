#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestrin {

namespace {

constexpr const char* kUsage =
    "usage: kestrin [--headless | --offscreen] [--size WxH] [--fullscreen] [--frames N | --seconds S]\n"
    "               [--dt SECONDS] [--input FILE] [--seed N] [--prefs FILE] [--trace FILE] [--dump FILE]\n"
    "               [--screenshot FILE] [--shots DIR --every S] [--content DIR] [--quiet]\n"
    "               [SCENE]\n"
    "SCENE is a scene name from the catalogue or the path of a level file; without it, the first scene "
    "(Menu).\n"
    "Without --headless or --offscreen the game opens a window where there is a display (SDL_VIDEODRIVER,\n"
    "DISPLAY or WAYLAND_DISPLAY), else runs offscreen when a GL context can be made, else headless.\n"
    "--size WxH: the screen in pixels (1280x720). --screenshot FILE: the last frame as PNG.\n"
    "--shots DIR --every S: a PNG every S seconds of game time.\n";

// "WxH" with each side from 16 to 8192.
bool ParseSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= s.size()) return false;
    double a = 0, b = 0;
    char* end = nullptr;
    std::string ws = s.substr(0, x), hs = s.substr(x + 1);
    a = std::strtod(ws.c_str(), &end);
    if (*end || a != static_cast<int>(a)) return false;
    b = std::strtod(hs.c_str(), &end);
    if (*end || b != static_cast<int>(b)) return false;
    if (a < 16 || a > 8192 || b < 16 || b > 8192) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

int BadArgument(const std::string& m) {
    std::fprintf(stderr, "kestrin: %s\n%s", m.c_str(), kUsage);
    return 2;
}

bool ParseNumber(const char* s, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end && *end == 0 && end != s;
}

} // namespace

int ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        double num = 0;
        if (a == "--headless" || a == "--offscreen") {
            RunMode m = a == "--headless" ? RunMode::Headless : RunMode::Offscreen;
            if (o.modeGiven && o.mode != m) return BadArgument("give --headless or --offscreen, not both");
            o.mode = m;
            o.modeGiven = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--size") {
            const char* v = next(a.c_str());
            if (!v || !ParseSize(v, o.width, o.height))
                return BadArgument("--size needs WIDTHxHEIGHT, each from 16 to 8192 pixels (as 1280x720)");
        } else if (a == "--every") {
            const char* v = next(a.c_str());
            if (!v || !ParseNumber(v, num) || num <= 0 || num > 1e6)
                return BadArgument("--every needs a number of seconds above 0");
            o.every = num;
        } else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--frames" || a == "--seconds" || a == "--dt" || a == "--seed") {
            const char* v = next(a.c_str());
            if (!v || !ParseNumber(v, num)) return BadArgument(a + " needs a number");
            if (a == "--frames") {
                if (num < 0 || num != static_cast<long>(num))
                    return BadArgument("--frames needs a whole number >= 0");
                o.frames = static_cast<long>(num);
            } else if (a == "--seconds") {
                if (num < 0) return BadArgument("--seconds needs a number >= 0");
                o.seconds = num;
            } else if (a == "--dt") {
                if (num <= 0 || num > 1)
                    return BadArgument("--dt needs a frame time above 0 and at most 1 second");
                o.dt = num;
            } else {
                if (num < 0 || num > 4294967295.0 ||
                    num != static_cast<double>(static_cast<std::uint32_t>(num)))
                    return BadArgument("--seed needs a whole number from 0 to 4294967295");
                o.seed = static_cast<std::uint32_t>(num);
            }
        } else if (a == "--input" || a == "--prefs" || a == "--trace" || a == "--dump" || a == "--content" ||
                   a == "--screenshot" || a == "--shots") {
            const char* v = next(a.c_str());
            if (!v || !*v) return BadArgument(a + " needs a file name");
            (a == "--input"        ? o.input
             : a == "--prefs"      ? o.prefs
             : a == "--trace"      ? o.trace
             : a == "--dump"       ? o.dump
             : a == "--screenshot" ? o.screenshot
             : a == "--shots"      ? o.shotsDir
                                   : o.content) = v;
        } else if (!a.empty() && a[0] == '-') {
            return BadArgument("unknown option " + a);
        } else if (o.scene.empty()) {
            o.scene = a;
        } else {
            return BadArgument("only one scene may be given (" + o.scene + ", " + a + ")");
        }
    }
    if (o.frames >= 0 && o.seconds >= 0) return BadArgument("give --frames or --seconds, not both");
    if (!o.shotsDir.empty() && o.every <= 0) return BadArgument("--shots needs --every S");
    if (o.shotsDir.empty() && o.every > 0) return BadArgument("--every needs --shots DIR");
    if (o.mode == RunMode::Headless && o.modeGiven && (!o.screenshot.empty() || !o.shotsDir.empty()))
        return BadArgument("--headless draws nothing: --screenshot and --shots need a window or --offscreen");

    return -1;
}

long FrameCount(const Options& o) {
    return o.frames >= 0 ? o.frames : o.seconds >= 0 ? static_cast<long>(o.seconds / o.dt + 0.5) : 600;
}

} // namespace kestrin
