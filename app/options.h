#pragma once
// The command line of kestrin: every option with its default.
#include "exit_code.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrin {

enum class RunMode { Windowed, Offscreen, Headless };

struct Options {
    // Windowed where a display is there; the parser settles it (Windowed is the default only with a display).
    RunMode mode = RunMode::Headless;
    bool modeGiven = false;
    int width = 1280, height = 720;
    bool fullscreen = false;
    long frames = -1;    // -1: not given
    double seconds = -1; // -1: not given
    double dt = 1.0 / 60.0;
    std::string input, record, prefs, trace, dump, content, scene;
    std::string screenshot; // PNG of the last frame
    std::string shotsDir;   // with `every`: a PNG every `every` seconds of game time
    double every = 0;
    std::string audioOut; // WAV of the mix (offscreen)
    long loadFrames = 0;  // frames a background load is held
    std::uint32_t seed = 1;
    bool quiet = false;
    bool verbose = false;    // a window's account tells every event too (runs without a window always do)
    bool debugLines = false; // start with the debug lines shown (F2 still switches them in a window)
    // The frame's times and renderer figures in a corner of the picture (F3 switches them in a window); the
    // account then ends with their medians over the run.
    bool stats = false;
    // The developers' inspector open from the first frame (F1 opens and closes it in windowed runs), showing
    // the object `inspect` (an id) when given.
    bool inspector = false;
    std::string inspect;
    // The designers' loop: reload the level on every saved change to its files (F5 reloads it in a window
    // anyway), and start with the free camera flying (Shift+F3 switches it in any run).
    bool watch = false;
    bool freeCamera = false;
};

inline constexpr long kDefaultFrames = 600;

// Parses argv. Returns nothing to go on, else how the run ends (Ok after --help or --version, BadArgument
// with the message already printed).
std::optional<ExitCode> ParseOptions(int argc, char** argv, Options& o);

// The frame count of a run: --frames, else --seconds over --dt, else 600.
long FrameCount(const Options& o);

// The content folder when --content is not given: next to the program (an installed game), else the source
// tree it was built from.
std::string DefaultContentDir();

// The version of this build, as the project declares it.
const char* Version();

} // namespace kestrin
