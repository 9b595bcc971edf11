#include "run_modes.h"

#include "designer_loop.h"

#include "platform/app.h"
#include "platform/backend_table.h"
#include "platform/engine.h"
#include "platform/image_file.h"
#include "platform/input.h"
#include "platform/input_record.h"
#include "platform/render.h"
#include "platform/scenes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

namespace kestrin {

BackendMode ToBackendMode(RunMode m) {
    return m == RunMode::Windowed    ? BackendMode::Windowed
           : m == RunMode::Offscreen ? BackendMode::Offscreen
                                     : BackendMode::Headless;
}

namespace {

RunMode ToRunMode(BackendMode m) {
    return m == BackendMode::Windowed    ? RunMode::Windowed
           : m == BackendMode::Offscreen ? RunMode::Offscreen
                                         : RunMode::Headless;
}

const char* ModeName(RunMode m) { return BackendModeName(ToBackendMode(m)); }

} // namespace

std::optional<ExitCode> SetUpRunMode(Options& o, Engine& engine, const BackendTable& table) {
    engine.render().debugLines = o.debugLines;
    engine.render().showStats = o.stats;
    BackendRequest r;
    if (o.modeGiven) r.mode = ToBackendMode(o.mode);
    r.needsPictures = !o.screenshot.empty() || !o.shotsDir.empty();
    r.window.width = o.width;
    r.window.height = o.height;
    r.window.fullscreen = o.fullscreen;
    r.contentDir = engine.config().contentDir;
    r.inspector = o.inspector;
    r.inspect = o.inspect;
    BackendSetUp set = InstallRunBackends(table, r, engine);
    for (const std::string& note : set.notes)
        std::fprintf(stderr, "kestrin: %s\n", note.c_str());
    if (!set.error.empty()) {
        std::fprintf(stderr, "kestrin: %s\n", set.error.c_str());
        return ExitCode::BadArgument;
    }
    o.mode = ToRunMode(set.mode);
    return std::nullopt;
}

bool WriteScreenshot(Engine& engine, const std::string& path) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!engine.render().backend().ReadPixels(rgba, w, h)) {
        std::fprintf(stderr, "kestrin: no frame was drawn for %s\n", path.c_str());
        return false;
    }
    std::string err;
    if (!WritePng(path, rgba, w, h, &err)) {
        std::fprintf(stderr, "kestrin: %s\n", err.c_str());
        return false;
    }
    return true;
}

long RunFrames(const Options& o, Engine& engine, const std::function<void(double, double, double)>& onFrame,
               const std::function<double()>& clock, double* realSeconds) {
    bool windowed = o.mode == RunMode::Windowed;
    // A window runs until it is closed unless a length is given; its --seconds are seconds of the clock.
    bool byClock = windowed && o.frames < 0 && o.seconds >= 0;
    bool limited = !windowed || o.frames >= 0;
    long frames = limited ? FrameCount(o) : -1;
    InputSystem& input = engine.input();
    // A recording replays all its frames unless told otherwise.
    if (!windowed && o.frames < 0 && o.seconds < 0 && input.scriptFrameTimesEnd() > 0)
        frames = static_cast<long>(input.scriptFrameTimesEnd());
    InputRecorder* recorder = input.recorder();
    // A recording of a run carries the frames' durations and when its background loads were built; past its
    // last word on them (a replay run longer than the recording) loads are waited for as in any fixed run.
    const std::uint64_t loadsEnd = windowed ? 0 : input.scriptLoadsEnd();
    std::vector<std::string> shots;
    double nextShot = o.every;
    if (!o.shotsDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.shotsDir, ec);
    }
    using Clock = std::chrono::steady_clock;
    const auto origin = Clock::now();
    auto seconds = [&] {
        return clock ? clock() : std::chrono::duration<double>(Clock::now() - origin).count();
    };
    if (windowed && recorder) recorder->ScreenSize(engine.render().screenWidth, engine.render().screenHeight);
    // F5 and --watch reload the level, Shift+F3 and --free-camera fly.
    DesignerLoop designer(engine, o);
    double last = seconds();
    const double begun = last;
    auto frameStart = origin;
    long ran = 0;
    std::vector<RenderCounters> perFrame; // with --stats, for the account's medians
    for (; (frames < 0 || ran < frames) && !engine.app().quitRequested(); ++ran) {
        if (byClock && seconds() - begun >= o.seconds) break;
        const std::uint64_t frame = engine.frameCount() + 1;
        float dt = static_cast<float>(o.dt);
        if (windowed) {
            // Sleep to the frame-rate target (vsync paces the rest); a target of 0 or less leaves it to
            // vsync.
            int target = engine.app().targetFrameRate;
            if (target > 0 && !clock) {
                auto due = frameStart + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(1.0 / target));
                if (Clock::now() < due) std::this_thread::sleep_until(due);
            }
            frameStart = Clock::now();
            double now = seconds();
            dt = static_cast<float>(now - last);
            last = now;
            // What the build threads have done by now counts for this whole frame, and a recording keeps it.
            std::vector<float> loads = engine.scenes().SampleBackgroundBuilds();
            if (recorder) recorder->Loads(frame, loads);
        } else {
            input.ScriptFrameTime(frame, dt);
            if (frame <= loadsEnd) {
                // A recorded run's loads are built in the frames they were built in then.
                if (const std::vector<float>* loads = input.ScriptLoads(frame))
                    engine.scenes().ImposeBackgroundBuilds(*loads);
            } else {
                // Faster than real time: wait for background scene builds so that a load takes the same
                // frames each run.
                engine.scenes().WaitForBackgroundBuilds();
            }
            if (recorder) recorder->Loads(frame, engine.scenes().BackgroundBuildStates());
        }
        double before = engine.time();
        engine.Step(dt);
        if (onFrame) onFrame(before, engine.time(), dt);
        // A window on the real clock: the frame's drawing time steers a dynamic render scale. Fixed-step
        // runs keep the level's scale, so their pictures repeat.
        if (windowed && !clock) {
            const RenderState::FrameTimes& t = engine.render().lastTimes;
            engine.render().FeedFrameTime(t.submitMs + t.presentMs, engine.app().targetFrameRate);
        }
        // F2 shows colliders, trigger volumes, the navigation mesh and agents' paths as lines (windowed runs:
        // a person is looking).
        if (windowed && engine.input().DeviceKeyDown("f2"))
            engine.render().debugLines = !engine.render().debugLines;
        // F3 shows the frame's figures; Shift+F3 is the free camera's.
        if (windowed && engine.input().DeviceKeyDown("f3") && !engine.input().DeviceKey("left shift") &&
            !engine.input().DeviceKey("right shift"))
            engine.render().showStats = !engine.render().showStats;
        if (o.stats) perFrame.push_back(engine.render().backend().counters());
        // A window's clock was read at the frame's start; other runs read it only to watch files.
        designer.AfterFrame(windowed ? last : o.watch ? seconds() : 0);
        if (!o.shotsDir.empty() && engine.time() + 1e-9 >= nextShot) {
            char name[64];
            std::snprintf(name, sizeof name, "shot_%04zu.png", shots.size() + 1);
            std::string path = (std::filesystem::path(o.shotsDir) / name).string();
            if (WriteScreenshot(engine, path)) shots.push_back(path);
            while (nextShot <= engine.time() + 1e-9)
                nextShot += o.every;
        }
    }
    if (realSeconds) *realSeconds = seconds() - begun;
    if (!o.quiet && !shots.empty()) {
        std::cout << "screenshots (" << ModeName(o.mode) << ", every " << o.every << " s of game time):\n";
        for (auto& s : shots)
            std::cout << "  " << s << '\n';
    }
    if (o.stats && !o.quiet && !perFrame.empty()) {
        auto median = [&](auto field) {
            std::vector<std::uint64_t> v;
            v.reserve(perFrame.size());
            for (const RenderCounters& c : perFrame)
                v.push_back(field(c));
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
            return static_cast<unsigned long long>(v[v.size() / 2]);
        };
        std::printf(
            "renderer per frame (median of %zu frames): %llu draw calls, %llu triangles, %llu GL calls, "
            "%llu state changes, %llu bytes uploaded\n",
            perFrame.size(), median([](const RenderCounters& c) { return c.drawCalls; }),
            median([](const RenderCounters& c) { return c.triangles; }),
            median([](const RenderCounters& c) { return c.glCalls; }),
            median([](const RenderCounters& c) { return c.stateChanges(); }),
            median([](const RenderCounters& c) { return c.bytesUploaded; }));
        std::fflush(stdout);
    }
    return ran;
}

} // namespace kestrin
