// A steady frame of the whole game allocates nothing: the Facility and a generated level of 100 characters,
// run through the executable's own frame loop with its backends (headless) and no trace listener. A frame
// that creates an object (the Facility's spawner) allocates that object, and is not a steady frame. The
// free lists that recycle sequences' frames and Bullet's blocks belong to the process and fill on first
// use: the same run is played once before the counted one, as a level played a second time.
#include "backends/install.h"
#include "frame_loop.h"
#include "game.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "support/alloc_counter.h"
#include "support/crowd_level.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace kestrin;

namespace {

// Bullet and Detour allocate with malloc, not operator new: the backends count theirs.
std::size_t Allocations() { return kestrin::testing::AllocationCount() + BackendHeapAllocations(); }

struct Case {
    const char* name;
    bool generated; // a generated crowd level of 100 characters instead of a catalogue scene
};

struct Frame {
    std::size_t allocations = 0;
    bool created = false; // an object was created in it
};

// Each frame after the warm-up, as the executable runs them.
std::vector<Frame> SteadyFrames(const Case& c, long warmup, long counted) {
    RegisterGameComponents();
    EngineConfig cfg;
    cfg.contentDir = kestrin::testing::ContentDir();
    Engine engine(cfg);
    InstallBackends(engine);
    engine.prefs().Open(nullptr);
    std::string scene = c.name;
    if (c.generated) {
        scene = kestrin::testing::TempPath("steady-crowd.json");
        std::ofstream(scene) << kestrin::testing::CrowdLevel(100);
    }
    std::string err;
    EXPECT_TRUE(engine.scenes().LoadNow(scene, &err, c.generated)) << err;
    EXPECT_GT(engine.objects().size(), 50u);
    Options o;
    o.frames = warmup + counted;
    std::vector<Frame> frames;
    frames.reserve(static_cast<std::size_t>(counted));
    std::size_t last = 0;
    std::uint64_t newest = 0;
    RunFrameLoop(engine, o, [&](long frame) {
        std::size_t now = Allocations();
        std::uint64_t serial = engine.objects().empty() ? 0 : engine.objects().back()->serial();
        if (frame > warmup) frames.push_back({now - last, serial != newest});
        last = now;
        newest = serial;
    });
    return frames;
}

class SteadyAllocations : public ::testing::TestWithParam<Case> {};

TEST_P(SteadyAllocations, NoneInAnyFrameThatCreatesNothing) {
    // Warm-up: the first seconds fill the reused lists and start every voice and path.
    constexpr long kWarmup = 300, kCounted = 240;
    SteadyFrames(GetParam(), kWarmup, kCounted);
    auto frames = SteadyFrames(GetParam(), kWarmup, kCounted);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kCounted));
    std::size_t steady = 0, total = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].created) continue;
        ++steady;
        total += frames[i].allocations;
        EXPECT_EQ(frames[i].allocations, 0u) << "frame " << kWarmup + 1 + static_cast<long>(i);
    }
    EXPECT_EQ(total, 0u);
    // Creation is an event, not the usual frame.
    EXPECT_GE(steady, frames.size() * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Levels, SteadyAllocations,
                         ::testing::Values(Case{"Facility", false}, Case{"Crowd100", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
