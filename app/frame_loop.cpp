#include "frame_loop.h"

#include "run_modes.h"

namespace kestrin {

// The same loop as the executable's (run_modes.cpp), counting frames for those who watch them.
long RunFrameLoop(Engine& engine, const Options& o, const std::function<void(long)>& afterFrame) {
    long ran = 0;
    return RunFrames(o, engine, [&](double, double) {
        if (afterFrame) afterFrame(++ran);
    });
}

} // namespace kestrin
