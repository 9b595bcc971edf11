#include "frame_loop.h"

#include "run_modes.h"

namespace kestrin {

// The same loop as the executable's (run_modes.cpp), counting frames for those who watch them.
long RunFrameLoop(Engine& engine, const Options& o, const std::function<void(long)>& afterFrame,
                  const std::function<double()>& clock) {
    long ran = 0;
    return RunFrames(
        o, engine,
        [&](double, double, double) {
            if (afterFrame) afterFrame(++ran);
        },
        clock);
}

} // namespace kestrin
