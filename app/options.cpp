#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestrin {

namespace {

constexpr const char* kUsage =
    "usage: kestrin [--headless] [--frames N | --seconds S] [--dt SECONDS] [--input FILE] [--record FILE]\n"
    "               [--seed N]\n"
    "               [--prefs FILE] [--trace FILE] [--dump FILE] [--content DIR] [--quiet] [SCENE]\n"
    "SCENE is a scene name from the catalogue or the path of a level file; without it, the first scene "
    "(Menu).\n";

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
        if (a == "--headless") {
            o.mode = RunMode::Headless;
            o.modeGiven = true;
        } else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--frames" || a == "--seconds" || a == "--dt" || a == "--seed") {
            const char* v = next(a.c_str());
            if (!v || !ParseNumber(v, num)) return BadArgument(a + " needs a number");
            if (a == "--frames") {
                if (num < 0 || num > 1e15 || num != static_cast<double>(static_cast<long>(num)))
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
        } else if (a == "--input" || a == "--record" || a == "--prefs" || a == "--trace" || a == "--dump" ||
                   a == "--content") {
            const char* v = next(a.c_str());
            if (!v || !*v) return BadArgument(a + " needs a file name");
            (a == "--input"    ? o.input
             : a == "--record" ? o.record
             : a == "--prefs"  ? o.prefs
             : a == "--trace"  ? o.trace
             : a == "--dump"   ? o.dump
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

    return -1;
}

long FrameCount(const Options& o) {
    return o.frames >= 0 ? o.frames : o.seconds >= 0 ? static_cast<long>(o.seconds / o.dt + 0.5) : 600;
}

} // namespace kestrin
