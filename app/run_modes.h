#pragma once
// The three run modes of kestrin: windowed (an SDL window, real time, live input), offscreen (the same
// renderer without a window, fixed frame time) and headless (no renderer at all).
#include "options.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrin {

class Engine;
struct BackendTable;
enum class BackendMode;

// The backend table's name for a run mode.
BackendMode ToBackendMode(RunMode m);

// Settles the mode when none was given (a window where there is a display, else offscreen where a GL
// context can be made, else headless) and gives the engine its window and renderer from the table. Returns
// nothing to go on, else how the run ends, with the message printed.
std::optional<ExitCode> SetUpRunMode(Options& o, Engine& engine, const BackendTable& table);

// Runs the frames: windowed ones paced to the frame-rate target in real time (for --seconds of it), the
// others at --dt or at the durations a recorded input script holds; writes the screenshots asked for;
// `onFrame` hears each frame's game time before and after it and the duration the frame was given. Returns
// the frames run. `clock` (seconds) stands in for the real clock of a window, which then does not sleep.
// `realSeconds`, when given, receives the clock's time from the first frame's start to the last one's end.
long RunFrames(const Options& o, Engine& engine,
               const std::function<void(double before, double after, double duration)>& onFrame = {},
               const std::function<double()>& clock = {}, double* realSeconds = nullptr);

// Writes the last drawn frame as PNG; false with the message printed.
bool WriteScreenshot(Engine& engine, const std::string& path);

} // namespace kestrin
