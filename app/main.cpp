// kestrin: plays a scene. Headless for now: scripted input, a readable account on standard output, an
// optional trace of every event and a dump of the state at exit.
#include "account.h"
#include "backends/sqlite/sqlite_prefs.h"
#include "frame_loop.h"
#include "game.h"
#include "options.h"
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
    if (int status = ParseOptions(argc, argv, o); status >= 0) return status;

    RegisterGameComponents();
    EngineConfig cfg;
    cfg.contentDir = o.content.empty() ? DefaultContent() : o.content;
    cfg.seed = o.seed;
    if (!std::filesystem::is_directory(cfg.contentDir + "/scenes")) {
        std::fprintf(stderr, "kestrin: content folder %s has no scenes/\n", cfg.contentDir.c_str());
        return 2;
    }
    Engine engine(cfg);
    InstallBackends(engine);

    std::ofstream trace;
    if (!o.trace.empty()) {
        trace.open(o.trace);
        if (!trace) {
            std::fprintf(stderr, "kestrin: cannot write the trace file %s\n", o.trace.c_str());
            return 2;
        }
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

    long ran = RunFrameLoop(engine, o);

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
