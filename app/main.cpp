// kestrin: plays a scene. Headless for now: scripted input, a readable account on standard output, an
// optional trace of every event and a dump of the state at exit.
#include "account.h"
#include "backends/sqlite/sqlite_prefs.h"
#include "game.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/level.h"
#include "platform/prefs.h"
#include "platform/scenes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits.h>
#include <string>
#include <unistd.h>

using namespace kestrin;

namespace {

constexpr const char* kUsage =
    "usage: kestrin [--headless] [--frames N | --seconds S] [--dt SECONDS] [--input FILE] [--seed N]\n"
    "               [--prefs FILE] [--trace FILE] [--dump FILE] [--content DIR] [--quiet] [SCENE]\n"
    "SCENE is a scene name from the catalogue or the path of a level file; without it, the first scene "
    "(Menu).\n";

struct Options {
    bool headless = true;
    long frames = -1;
    double seconds = -1;
    double dt = 1.0 / 60.0;
    std::string input, prefs, trace, dump, content, scene;
    std::uint32_t seed = 1;
    bool quiet = false;
};

int BadArgument(const std::string& m) {
    std::fprintf(stderr, "kestrin: %s\n%s", m.c_str(), kUsage);
    return 2;
}

bool ParseNumber(const char* s, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end && *end == 0 && end != s;
}

std::string DefaultContent() {
    // Next to the program first (an installed game), then the source tree it was built from.
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        auto dir = std::filesystem::path(buf).parent_path();
        for (auto cand : {dir / "content", dir.parent_path() / "share" / "kestrin" / "content"})
            if (std::filesystem::is_directory(cand / "scenes")) return cand.string();
    }
    return KESTRIN_DEFAULT_CONTENT;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        double num = 0;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--quiet")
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
        } else if (a == "--input" || a == "--prefs" || a == "--trace" || a == "--dump" || a == "--content") {
            const char* v = next(a.c_str());
            if (!v || !*v) return BadArgument(a + " needs a file name");
            (a == "--input"   ? o.input
             : a == "--prefs" ? o.prefs
             : a == "--trace" ? o.trace
             : a == "--dump"  ? o.dump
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

    RegisterGameComponents();
    EngineConfig cfg;
    cfg.contentDir = o.content.empty() ? DefaultContent() : o.content;
    cfg.seed = o.seed;
    if (!std::filesystem::is_directory(cfg.contentDir + "/scenes"))
        return BadArgument("content folder " + cfg.contentDir + " has no scenes/");
    Engine engine(cfg);
    InstallBackends(engine);

    std::ofstream trace;
    if (!o.trace.empty()) {
        trace.open(o.trace);
        if (!trace) return BadArgument("cannot write the trace file " + o.trace);
        engine.AddListener([&](const TraceEvent& e) { trace << TraceLine(e) << '\n'; });
    }
    if (!o.quiet)
        engine.AddListener([](const TraceEvent& e) {
            std::string line = DescribeEvent(e);
            if (!line.empty()) std::cout << line << '\n';
        });

    std::string prefsPath = o.prefs.empty() ? SqlitePrefsStorage::DefaultPath() : o.prefs;
    auto storage = std::make_unique<SqlitePrefsStorage>(prefsPath);
    if (!storage->report().empty()) engine.LogWarning(storage->report());
    if (storage->ok()) {
        engine.prefs().Open(std::move(storage));
    } else {
        engine.LogWarning("preferences are kept in memory only for this run");
        engine.prefs().Open(nullptr);
    }

    if (!o.input.empty()) {
        std::string err;
        if (!engine.input().LoadScript(o.input, &err)) {
            std::fprintf(stderr, "kestrin: %s\n", err.c_str());
            return 2;
        }
    }

    std::string err;
    std::string scene = o.scene.empty() ? "Menu" : o.scene;
    bool isPath = scene.size() > 5 && scene.substr(scene.size() - 5) == ".json" &&
                  (scene.find('/') != std::string::npos || std::filesystem::exists(scene));
    if (!engine.scenes().LoadNow(scene, &err, isPath)) {
        std::fprintf(stderr, "kestrin: %s\n", err.c_str());
        return 3;
    }

    long frames = o.frames >= 0 ? o.frames : o.seconds >= 0 ? static_cast<long>(o.seconds / o.dt + 0.5) : 600;
    long ran = 0;
    for (; ran < frames && !engine.app().quitRequested(); ++ran) {
        // Faster than real time: wait for background scene builds so that a load takes the same frames each
        // run.
        if (o.headless) engine.scenes().WaitForBackgroundBuilds();
        engine.Step(static_cast<float>(o.dt));
    }

    if (!o.quiet)
        std::cout << "ran " << ran << " frames, " << engine.time() << " s of game time, scene "
                  << engine.scenes().activeSceneName() << (engine.app().quitRequested() ? ", quit" : "")
                  << '\n';
    if (!o.dump.empty()) {
        std::ofstream d(o.dump);
        if (!d) {
            std::fprintf(stderr, "kestrin: cannot write the dump file %s\n", o.dump.c_str());
            return 2;
        }
        d << DumpState(engine) << '\n';
    }
    engine.prefs().Commit();
    return 0;
}
