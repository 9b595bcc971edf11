// kestrin: plays a scene in a window, offscreen or headless (run_modes.cpp), with a readable account on
// standard output, an optional trace of every event and a dump of the state at exit.
#include "account.h"
#include "audio_out.h"
#include "backends/backend_table.h"
#include "backends/sqlite/sqlite_prefs.h"
#include "check.h"
#include "frame_loop.h"
#include "game.h"
#include "options.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/input_record.h"
#include "platform/level.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "progress/pref_keys.h"
#include "run_modes.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

using namespace kestrin;

int main(int argc, char** argv) {
    if (IsCheckCommand(argc, argv)) return ExitStatus(RunCheck(argc, argv));
    Options o;
    if (std::optional<ExitCode> end = ParseOptions(argc, argv, o)) return ExitStatus(*end);

    RegisterGameComponents();
    EngineConfig cfg;
    cfg.contentDir = o.content.empty() ? DefaultContentDir() : o.content;
    cfg.seed = o.seed;
    if (!std::filesystem::is_directory(cfg.contentDir + "/scenes")) {
        std::fprintf(stderr, "kestrin: content folder %s has no scenes/\n", cfg.contentDir.c_str());
        return ExitStatus(ExitCode::BadArgument);
    }
    Engine engine(cfg);
    InstallBackends(engine);
    if (std::optional<ExitCode> end = SetUpRunMode(o, engine, DefaultBackendTable())) return ExitStatus(*end);
    AudioOut audioOut;
    if (std::string err; !audioOut.Install(engine, o, DefaultBackendTable(), &err)) {
        std::fprintf(stderr, "kestrin: %s\n", err.c_str());
        return ExitStatus(ExitCode::BadArgument);
    }

    std::ofstream trace;
    if (!o.trace.empty()) {
        trace.open(o.trace);
        if (!trace) {
            std::fprintf(stderr, "kestrin: cannot write the trace file %s\n", o.trace.c_str());
            return ExitStatus(ExitCode::BadArgument);
        }
        engine.AddListener([&](const TraceEvent& e) { trace << TraceLine(e) << '\n'; });
    }
    // Warnings of the content folder's own files came before anyone listened.
    if (!o.quiet)
        for (const std::string& w : engine.warnings())
            std::cout << "warning: " << w << '\n';
    std::unique_ptr<Account> account;
    bool windowed = o.mode == RunMode::Windowed;
    if (!o.quiet) {
        // A window is watched: its account is the start, warnings and the end, unless asked for more.
        account = std::make_unique<Account>(std::cout, !windowed || o.verbose);
        engine.AddListener([&](const TraceEvent& e) { account->Add(e); });
    }

    std::string prefsPath = o.prefs.empty() ? SqlitePrefsStorage::DefaultPath() : o.prefs;
    std::string prefsReport;
    auto storage = std::make_unique<SqlitePrefsStorage>(prefsPath, &prefsReport);
    if (!prefsReport.empty()) engine.LogWarning(prefsReport);
    bool prefsOnDisk = storage->ok();
    engine.prefs().Open(prefsOnDisk ? std::move(storage) : nullptr);
    // Every run without --prefs shares one store: say so when it would carry a saved game into this run.
    if (o.prefs.empty() && !o.quiet && prefsOnDisk) {
        std::string level = engine.prefs().GetString(prefkeys::kScene, "");
        bool checkpoint = !std::isnan(engine.prefs().GetFloat(prefkeys::kPosX, NAN));
        if (account) account->Flush(); // what the store reported comes first
        if (!level.empty() || checkpoint)
            std::cout
                << "note: the preferences file " << prefsPath << " holds saved progress ("
                << (level.empty() ? "" : "level to continue: " + level)
                << (level.empty() || !checkpoint ? "" : ", ") << (checkpoint ? "a checkpoint" : "")
                << "), which this run starts from; give --prefs FILE to keep a run's preferences apart\n";
    }

    if (!o.input.empty()) {
        std::string err;
        std::vector<std::string> warnings;
        if (!engine.input().LoadScript(o.input, &err, &warnings)) {
            std::fprintf(stderr, "kestrin: %s\n", err.c_str());
            return ExitStatus(ExitCode::BadArgument);
        }
        for (auto& w : warnings)
            engine.LogWarning(w);
    }

    // Runs that decode sounds and pictures need every file a level names; headless runs read none of them.
    SetAssetFileCheck(o.mode != RunMode::Headless);
    // The run's input as the game saw it, in the script format, for a replay offscreen or headless.
    std::unique_ptr<InputRecorder> recorder;
    if (!o.record.empty()) {
        recorder = std::make_unique<InputRecorder>(o.record);
        if (!recorder->ok()) {
            std::fprintf(stderr, "kestrin: %s\n", recorder->error().c_str());
            return ExitStatus(ExitCode::BadArgument);
        }
        engine.input().SetRecorder(recorder.get());
    }

    std::string err;
    std::string scene = o.scene.empty() ? "Menu" : o.scene;
    bool isPath = scene.size() > 5 && scene.substr(scene.size() - 5) == ".json" &&
                  (scene.find('/') != std::string::npos || std::filesystem::exists(scene));
    if (!engine.scenes().LoadNow(scene, &err, isPath)) {
        if (account) account->Flush();
        std::fprintf(stderr, "kestrin: %s\n", err.c_str());
        return ExitStatus(ExitCode::SceneNotLoaded);
    }

    // Scene loads of a run at a fixed frame time take the same frames every time (and --load-frames more);
    // a window's count in the frame whose start sees them built, so that a recording can say which.
    engine.scenes().HoldBackgroundLoads(windowed ? 0 : o.loadFrames);
    // A recording replays all its frames, at their own durations, unless told otherwise.
    const std::uint64_t recorded = engine.input().scriptFrameTimesEnd();
    bool lengthFromRecording = !windowed && recorded > 0 && o.frames < 0 && o.seconds < 0;
    if (lengthFromRecording) o.frames = static_cast<long>(recorded);
    RunOutcome outcome;
    outcome.framesAsked = windowed && o.frames < 0 ? -1 : FrameCount(o);
    outcome.framesFrom = lengthFromRecording ? std::string("the recording's length")
                         : o.frames >= 0     ? "--frames " + std::to_string(o.frames)
                         : o.seconds >= 0    ? "--seconds " + Rounded(o.seconds)
                                             : std::string("the default run length");
    if (windowed && o.frames < 0 && o.seconds >= 0) outcome.secondsAsked = o.seconds;
    outcome.dt = o.dt;
    if (account && windowed)
        std::cout << "playing " << scene << " in a window; the account tells warnings and the end"
                  << (o.verbose ? ", and every event" : " (--verbose: every event)") << '\n';
    double given = 0;
    bool variable = windowed || recorded > 0;
    // A window's real time is the clock's from the first frame to the end of the last, which the frames'
    // own durations (each measured at its start) fall short of by the last frame.
    double realSeconds = 0;
    outcome.frames = RunFrames(
        o, engine,
        [&](double before, double after, double duration) {
            // Where game time fell behind the frames: the pause, a slowed time scale, the frame-time cap.
            double cap = std::min(duration, static_cast<double>(1.0f / 3.0f));
            double advanced = after - before;
            given += duration;
            if (duration > cap) {
                ++outcome.cappedFrames;
                outcome.capLost += duration - cap;
            }
            if (advanced <= 0) {
                ++outcome.stillFrames;
                outcome.stillTime += cap;
            } else if (advanced < cap - 1e-6) {
                outcome.slowTime += cap - advanced;
            }
        },
        {}, &realSeconds);
    if (windowed)
        outcome.realSeconds = realSeconds;
    else if (variable)
        outcome.givenTime = given;
    outcome.gameTime = engine.time();
    outcome.quit = engine.app().quitRequested();
    outcome.scene = engine.scenes().activeSceneName();

    ExitCode status = ExitCode::Ok;
    if (!o.screenshot.empty() && !WriteScreenshot(engine, o.screenshot)) status = ExitCode::BadArgument;
    if (!o.dump.empty()) {
        std::ofstream d(o.dump);
        if (d) d << DumpState(engine) << '\n';
        if (!d) {
            std::fprintf(stderr, "kestrin: cannot write the dump file %s\n", o.dump.c_str());
            status = ExitCode::BadArgument;
        }
    }
    engine.prefs().Commit();
    audioOut.Finish();
    if (recorder) {
        engine.input().SetRecorder(nullptr);
        recorder->Finish();
    }
    if (account) {
        account->Flush();
        if (trace.is_open()) {
            trace.flush();
            outcome.files.emplace_back("trace", o.trace);
        }
        if (!o.dump.empty() && status == ExitCode::Ok) outcome.files.emplace_back("state dump", o.dump);
        if (!o.screenshot.empty() && status == ExitCode::Ok)
            outcome.files.emplace_back("screenshot", o.screenshot);
        if (!o.audioOut.empty()) outcome.files.emplace_back("mix", o.audioOut);
        if (recorder) outcome.files.emplace_back("recorded input", o.record);
        outcome.files.emplace_back("preferences",
                                   prefsOnDisk ? prefsPath : "kept in memory, no file written");
        for (const std::string& line : DescribeOutcome(outcome))
            std::cout << line << '\n';
        // The player learns that progress was not kept, once, at the end of the account too.
        if (!engine.prefs().saveProblem().empty())
            std::cout << "progress of this run was not saved: " << engine.prefs().saveProblem() << '\n';
    }
    return ExitStatus(status);
}
