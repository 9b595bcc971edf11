#pragma once
// The executable's frame loop, shared with the tests that watch a run frame by frame.
#include "options.h"
#include "platform/engine.h"

#include <functional>

namespace kestrin {

// Runs the frames the options ask for, until a quit is requested; afterFrame (when given) is called after
// each frame with the number of frames run so far. A window's frames take their durations from `clock`
// (seconds) when it is given. Returns the number of frames run.
long RunFrameLoop(Engine& engine, const Options& o, const std::function<void(long)>& afterFrame = {},
                  const std::function<double()>& clock = {});

} // namespace kestrin
