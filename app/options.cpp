/*
 * Turns the command line into an Options value and settles what the run defaults to. ParseOptions
 * lets CLI11 collect the arguments, keeps the numeric ones as text, and then checks them one after
 * another with the small readers above it, so the first bad value ends the run with its own
 * message. An empty result means the run may go ahead; an exit code means the program should end,
 * also after help or version was printed. FrameCount later turns the checked values into a run
 * length.
 */
#include "options.h"

#include "platform/scenes.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrin {

namespace {

// Numbers are read as text and checked here, so that every bad value gets a message that says what the option
// takes, and a conversion never silently wraps or truncates.
bool ReadNumber(const std::string& s, double& out) {
    // Both the whole text and the range must be good: "1.5x" leaves end at the x, and "1e999"
    // overflows to infinity; either is refused. out may be overwritten even on failure, so callers
    // use it only after true.
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == 0 && std::isfinite(out);
}

// Reads through a double, so "1e3" is taken as 1000 while "2.5" and "-1" are refused. The limits
// passed here go up to 1e12, which a double holds exactly, so the cast loses nothing. out is
// written only on success, which lets callers pass an option's default directly.
bool ReadWhole(const std::string& s, double max, long& out) {
    double v = 0;
    if (!ReadNumber(s, v) || v < 0 || v > max || v != std::floor(v)) return false;
    out = static_cast<long>(v);
    return true;
}

// Splits at the first x: "1280x720" gives 1280 and 720, while "1280x" and "1x2x3" fail on their
// second part. Both sides are checked before either is stored, so a refused size leaves w and h as
// they were.
bool ReadSize(const std::string& s, int& w, int& h) {
    std::size_t x = s.find('x');
    if (x == std::string::npos) return false;
    long a = 0, b = 0;
    if (!ReadWhole(s.substr(0, x), 16384, a) || !ReadWhole(s.substr(x + 1), 16384, b) || a < 1 || b < 1)
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (w && *w);
}

std::string Footer(const std::string& contentDir) {
    std::string s =
        "\nSCENE is a scene name of the catalogue or the path of a level file (a .json file); without it,\n"
        "the first scene, Menu. Scenes in " +
        contentDir + ":\n ";
    std::vector<std::string> names = SceneManager::CatalogueOf(contentDir);
    std::size_t col = 1;
    for (const std::string& n : names) {
        // col starts at 1 for the line's leading space, and each name adds its length and one more
        // space: a name of 10 letters takes col from 1 to 12. A name that would pass 100 starts a
        // new line.
        if (col + n.size() + 1 > 100) {
            s += "\n ";
            col = 1;
        }
        s += " " + n;
        col += n.size() + 1;
    }
    if (names.empty()) s += " (none: the folder has no scenes/*.json)";
    s += "\n\nAn input script (--input) is JSON: {\"steps\": [...]}, each step active over a time range or "
         "frames:\n"
         "  {\"from\": 7, \"to\": 13.2, \"keys\": [\"w\", \"left shift\"]}   keys held from 7 s to 13.2 s\n"
         "  {\"at\": 2.5, \"ui\": [{\"action\": \"click\", \"object\": \"mn_btn_new\"}]}   a UI action at "
         "2.5 s\n"
         "  {\"frames\": [10, 20], \"mouse\": [4, 0]}   look movement in frames 10 to 20\n"
         "  other entries: gamepadButtons, gamepad {axis: value}, axes {name: value}, controllers, touches\n"
         "  (the README has the full table; content/demo/ has one script per demo scene)\n"
         "\nExit status: 0 after a normal end or a quit, 2 on a bad argument or an unreadable input script,\n"
         "3 when the scene cannot be loaded (the message names the file, line:column and the field).\n"
         "\nkestrin check [FILE...] checks the content without playing it: every error and warning at once\n"
         "(kestrin check --help).\n";
    return s;
}

} // namespace

const char* Version() { return KESTRIN_VERSION; }

std::string DefaultContentDir() {
    char buf[PATH_MAX];
    // readlink does not end the text with a zero, so one byte is kept free for the one written
    // below.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        auto dir = std::filesystem::path(buf).parent_path();
        // For a program at /opt/k/bin/kestrin this tries /opt/k/bin/content, then
        // /opt/k/share/kestrin/content. A candidate counts only if it holds a scenes folder, the
        // same test main makes before it starts the engine. If neither does, or the link cannot be
        // read, the folder fixed at build time is returned.
        for (auto cand : {dir / "content", dir.parent_path() / "share" / "kestrin" / "content"})
            if (std::filesystem::is_directory(cand / "scenes")) return cand.string();
    }
    return KESTRIN_DEFAULT_CONTENT;
}

// Fills o as it goes, so after a returned exit code o may be half set and should not be used for a
// run.
std::optional<ExitCode> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App app{
        "kestrin: plays a scene of the game. A run without a window plays a scripted input and tells what\n"
        "happens, one line per event, then how the run ended and the files it wrote; a window tells its\n"
        "start, warnings and end (--verbose: every event too).",
        "kestrin"};
    app.get_formatter()->column_width(30);
    app.set_version_flag("--version", std::string("kestrin ") + Version(), "Print the version and exit");

    bool headless = false, offscreen = false;
    // Empty text stands for an option that was not given; the matching field of o then keeps its
    // default.
    std::string frames, seconds, dt, seed, size, every, loadFrames;
    std::string scene;
    const char* run = "Mode";
    app.add_flag("--headless", headless,
                 "No renderer, no sound, fixed frame time: the fastest run\n(the default only where no "
                 "offscreen picture can be made)")
        ->group(run);
    app.add_flag("--offscreen", offscreen,
                 "Renderer and mixer without window or sound device, fixed frame time\n(the default without "
                 "a display; with one, a window)")
        ->group(run);
    app.add_option("--size", size, "Screen size in pixels, width x height (default 1280x720)")
        ->type_name("WxH")
        ->group(run);
    app.add_flag("--fullscreen", o.fullscreen, "A full-screen window (windowed runs)")->group(run);

    const char* length = "Length and time";
    app.add_option("--frames", frames,
                   "Frames to run (default 600, or all of a recorded script's frames;\n"
                   "unless --seconds is given)")
        ->type_name("N")
        ->group(length);
    app.add_option("--seconds", seconds,
                   "Seconds to run instead: S / --dt frames, or S seconds of real time in a window")
        ->type_name("S")
        ->group(length);
    app.add_option("--dt", dt,
                   "Frame time of headless and offscreen runs (default 1/60 s; a recorded\n"
                   "script's own frame durations go first)")
        ->type_name("SECONDS")
        ->group(length);
    app.add_option("--seed", seed, "Seed of the game's random generator (default 1)")
        ->type_name("N")
        ->group(length);
    app.add_option("--load-frames", loadFrames, "Frames a background scene load is held (default 0)")
        ->type_name("N")
        ->group(length);

    const char* in = "Input";
    app.add_option("--input", o.input, "Scripted input to play (see content/demo/; format below)")
        ->type_name("FILE")
        ->group(in);
    app.add_option("--record", o.record,
                   "Write the run's input, with each frame's duration, as an input script\n"
                   "(replayed offscreen or headless, it gives the same trace)")
        ->type_name("FILE")
        ->group(in);
    app.add_option(
           "--prefs", o.prefs,
           "Preferences file (default $XDG_DATA_HOME/kestrin/prefs.db,\nshared by every run without --prefs)")
        ->type_name("FILE")
        ->group(in);
    app.add_option("--content", o.content, "Content folder (default: the installed or built-in content)")
        ->type_name("DIR")
        ->group(in);

    const char* out = "Output";
    app.add_option("--trace", o.trace, "Write one JSON line per event, with frame and game time")
        ->type_name("FILE")
        ->group(out);
    app.add_option("--dump", o.dump, "Write every object, its transform and fields at exit, as JSON")
        ->type_name("FILE")
        ->group(out);
    app.add_option("--screenshot", o.screenshot, "Write the last frame as PNG")
        ->type_name("FILE")
        ->group(out);
    app.add_option("--shots", o.shotsDir, "Write a PNG every --every seconds of game time into DIR")
        ->type_name("DIR")
        ->group(out);
    app.add_option("--every", every, "Seconds of game time between two --shots pictures")
        ->type_name("S")
        ->group(out);
    app.add_option("--audio-out", o.audioOut, "Write the run's mix as a WAV file (offscreen)")
        ->type_name("FILE")
        ->group(out);
    app.add_flag("--quiet", o.quiet, "No account of the run on standard output")->group(out);
    app.add_flag("--verbose", o.verbose,
                 "A window's account tells every event, as runs without a window do\n"
                 "(by default it tells the start, warnings and the end)")
        ->group(out);
    app.add_flag("--debug-lines", o.debugLines,
                 "Draw colliders, trigger volumes, the navigation mesh and agents' paths as lines\n"
                 "(off by default; F2 switches them in a window)")
        ->group(out);
    app.add_flag("--stats", o.stats,
                 "Show the frame time (game, submission, present), draw calls, triangles, GL calls, state\n"
                 "changes and uploaded bytes in the top-right corner, and end the account with their\n"
                 "medians per frame (off by default; F3 switches the corner in a window)")
        ->group(out);
    app.add_flag("--inspector", o.inspector,
                 "Open the inspector from the first frame (windowed and offscreen runs; F1 opens and closes "
                 "it\nin a window)")
        ->group(out);
    app.add_option("--inspect", o.inspect, "Open the inspector on the object with this id")
        ->type_name("ID")
        ->group(out);

    const char* loop = "Designers' loop";
    app.add_flag("--watch", o.watch,
                 "Reload the level when its file or a fragment it includes is saved (F5 reloads it in a\n"
                 "window); a file that fails keeps the running scene and shows the error")
        ->group(loop);
    app.add_flag("--free-camera", o.freeCamera,
                 "Start flying a free camera (Shift+F3 switches it in any run): W A S D, E / Q, Shift, the\n"
                 "mouse or sticks; the player stays, the game's time stands still (T runs it)")
        ->group(loop);

    // Takes a single value, so a second name is left over and ends in the ExtrasError branch
    // below.
    app.add_option("SCENE", scene, "Scene name or level file path (default Menu)")->type_name("");
    // Passed as a function so that the folder is listed only when help is printed, and so that
    // o.content is read then; at this point nothing has been parsed into it.
    app.footer([&] { return Footer(o.content.empty() ? DefaultContentDir() : o.content); });

    // CLI11 reports help and version requests by exceptions too, and these share the base
    // ParseError with the real errors. The particular handlers therefore have to stand before the
    // general one at the end.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // One blank line between groups, where the library's layout leaves two.
        std::string help = app.help();
        // Each pass removes one newline and searches again from the start, so four in a row shrink
        // to two in two passes.
        for (std::size_t at; (at = help.find("\n\n\n")) != std::string::npos;)
            help.erase(at, 1);
        std::cout << help;
        return ExitCode::Ok;
    } catch (const CLI::CallForVersion&) {
        std::cout << "kestrin " << Version() << '\n';
        return ExitCode::Ok;
    } catch (const CLI::ArgumentMismatch& e) {
        std::string what = e.what();
        // The library's text starts with the option's name and a colon; only the name is kept.
        // Without a colon the whole text is shown.
        std::string name = what.substr(0, what.find(':'));
        std::fprintf(stderr, "kestrin: %s needs a value\nRun kestrin --help for every option.\n",
                     name.c_str());
        return ExitCode::BadArgument;
    } catch (const CLI::ExtrasError& e) {
        std::string what = e.what();
        // Shows only what follows the library's own introduction, that is, the arguments it could
        // not place.
        std::size_t colon = what.find(": ");
        std::fprintf(stderr,
                     "kestrin: unknown option or a second scene: %s\nRun kestrin --help for every option.\n",
                     colon == std::string::npos ? what.c_str() : what.substr(colon + 2).c_str());
        return ExitCode::BadArgument;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "kestrin: %s\nRun kestrin --help for every option.\n", e.what());
        return ExitCode::BadArgument;
    }

    // Prints the message and hands back the exit code, so a check can report and leave in one
    // return statement.
    auto bad = [](const std::string& m) {
        std::fprintf(stderr, "kestrin: %s\nRun kestrin --help for every option.\n", m.c_str());
        return ExitCode::BadArgument;
    };
    double num = 0;
    if (headless && offscreen) return bad("give --headless or --offscreen, not both");
    if (o.quiet && o.verbose) return bad("give --quiet or --verbose, not both");
    if (headless || offscreen) {
        // modeGiven tells a mode the user asked for from one chosen by the display test below; the
        // check of the picture options further down relies on it.
        o.mode = headless ? RunMode::Headless : RunMode::Offscreen;
        o.modeGiven = true;
    } else {
        o.mode = HasDisplay() ? RunMode::Windowed : RunMode::Offscreen;
    }
    if (!size.empty() && !ReadSize(size, o.width, o.height))
        return bad("--size needs WIDTHxHEIGHT in pixels from 1 to 16384, such as 1280x720 (got \"" + size +
                   "\")");
    // Zero frames is a valid request. Negative numbers must be refused, because a value below 0 in
    // o.frames or o.seconds means "not given" to FrameCount and to main.
    if (!frames.empty() && !ReadWhole(frames, 1e12, o.frames))
        return bad("--frames needs a whole number >= 0 (got \"" + frames + "\")");
    if (!seconds.empty()) {
        if (!ReadNumber(seconds, num) || num < 0)
            return bad("--seconds needs a number >= 0 (got \"" + seconds + "\")");
        o.seconds = num;
    }
    // Stands after the checks of the two values, so a malformed number is reported before the
    // conflict.
    if (!frames.empty() && !seconds.empty()) return bad("give --frames or --seconds, not both");
    if (!dt.empty()) {
        // Zero has to be kept out because FrameCount divides by o.dt.
        if (!ReadNumber(dt, num) || num <= 0 || num > 1)
            return bad("--dt needs a frame time above 0 and at most 1 second (got \"" + dt + "\")");
        o.dt = num;
    }
    if (!seed.empty()) {
        long s = 0;
        // The limit is the largest 32-bit unsigned value, so the cast below keeps every accepted
        // seed unchanged.
        if (!ReadWhole(seed, 4294967295.0, s))
            return bad("--seed needs a whole number from 0 to 4294967295 (got \"" + seed + "\")");
        o.seed = static_cast<std::uint32_t>(s);
    }
    if (!loadFrames.empty() && !ReadWhole(loadFrames, 1e9, o.loadFrames))
        return bad("--load-frames needs a whole number >= 0 (got \"" + loadFrames + "\")");
    if (!every.empty()) {
        if (!ReadNumber(every, num) || num <= 0)
            return bad("--every needs a number of seconds above 0 (got \"" + every + "\")");
        o.every = num;
    }
    // True when exactly one of the two is present: with --shots alone the left side is false and
    // the right side true.
    if (o.shotsDir.empty() != every.empty()) return bad("--shots DIR and --every S go together");
    // Naming an object implies the inspector, so --inspect works without --inspector.
    if (!o.inspect.empty()) o.inspector = true;
    if (o.mode == RunMode::Headless && o.modeGiven && (!o.screenshot.empty() || !o.shotsDir.empty()))
        return bad("--headless draws nothing: --screenshot and --shots need a window or --offscreen");
    // Elsewhere an empty name means the option was not given, so an explicit --trace "" would
    // silently write nothing. Counting the option's uses tells the two cases apart, and the loop
    // refuses the empty one.
    const std::pair<const char*, const std::string*> named[] = {
        {"--input", &o.input},           {"--record", &o.record},  {"--prefs", &o.prefs},
        {"--trace", &o.trace},           {"--dump", &o.dump},      {"--content", &o.content},
        {"--screenshot", &o.screenshot}, {"--shots", &o.shotsDir}, {"--audio-out", &o.audioOut}};
    for (auto& [name, value] : named)
        if (app.count(name) && value->empty()) return bad(std::string(name) + " needs a file or folder name");
    // An empty scene would otherwise be taken by main as a request for Menu.
    if (app.count("SCENE") && scene.empty()) return bad("the scene name is empty");
    o.scene = scene;
    return std::nullopt;
}

long FrameCount(const Options& o) {
    return o.frames >= 0    ? o.frames
           : o.seconds >= 0 ? static_cast<long>(o.seconds / o.dt + 0.5)
                            : kDefaultFrames;
}

} // namespace kestrin
