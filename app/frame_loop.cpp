#include "frame_loop.h"

#include "platform/app.h"
#include "platform/scenes.h"

namespace kestrin {

long RunFrameLoop(Engine& engine, const Options& o, const std::function<void(long)>& afterFrame) {
    long frames = FrameCount(o);
    long ran = 0;
    for (; ran < frames && !engine.app().quitRequested(); ++ran) {
        // Faster than real time: wait for background scene builds so that a load takes the same frames each
        // run.
        if (o.mode != RunMode::Windowed) engine.scenes().WaitForBackgroundBuilds();
        engine.Step(static_cast<float>(o.dt));
        if (afterFrame) afterFrame(ran + 1);
    }
    return ran;
}

} // namespace kestrin
