// Per-frame cost of the small-shadow culling component in the ShadowBench scene (10,000 casters, 4,000 of
// them moving), with the real plugin loaded through dlopen as the game does.
#include <benchmark/benchmark.h>

#include "platform/scenes.h"
#include "rendering/feature_switch.h"
#include "rendering/register.h"
#include "rendering/shadow_plugin.h"
#include "rendering/small_shadow_optimizer.h"
#include "rendering/spinner.h"
#include "support/world.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace kestrin;

struct Bench {
    std::unique_ptr<testing::World> world;
    SmallShadowOptimizer* culler = nullptr;
    std::vector<Spinner*> spinners;
};

// Loading ten thousand objects takes a while; every benchmark shares one world.
Bench& Shared() {
    static Bench b = [] {
        RegisterRenderingComponents();
        Bench x;
        testing::WorldOptions o;
        o.contentDir = KESTRIN_CONTENT_DIR;
        o.backends = false;
        x.world = std::make_unique<testing::World>(o);
        std::string error;
        if (!x.world->LoadScene("ShadowBench", &error)) {
            std::fprintf(stderr, "ShadowBench: %s\n", error.c_str());
            std::exit(1);
        }
        x.culler = x.world->Find("sb_camera")->GetComponent<SmallShadowOptimizer>();
        x.spinners = x.world->engine().FindObjectsOfType<Spinner>();
        x.world->Step(2); // the plugin is loaded at the first call
        if (!ActiveShadowPlugin().usable()) {
            std::fprintf(stderr, "ShadowBench: libREPlugin.so not found beside the benchmark\n");
            std::exit(1);
        }
        return x;
    }();
    return b;
}

void MoveEverything(Bench& b) {
    for (Spinner* s : b.spinners)
        s->Update();
}

// The component's own pass while the moving casters move every frame: 4,000 boxes measured again, the view
// handed over, two checks and the changed verdicts applied.
void BM_ShadowBench_CullingPass_Moving(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        MoveEverything(b);
        state.ResumeTiming();
        b.culler->Update();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ShadowBench_CullingPass_Moving)->Unit(benchmark::kMicrosecond);

// The same pass with nothing moving: the poll of the changed flags and the two checks.
void BM_ShadowBench_CullingPass_Still(benchmark::State& state) {
    Bench& b = Shared();
    b.culler->Update();
    for (auto _ : state)
        b.culler->Update();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ShadowBench_CullingPass_Still)->Unit(benchmark::kMicrosecond);

// A whole frame of the scene (spinners, culling, switch, frame counter), culling on and off.
void BM_ShadowBench_Frame(benchmark::State& state) {
    Bench& b = Shared();
    SwitchFeatures_SmallShadows::selection = static_cast<int>(state.range(0));
    b.world->Step();
    for (auto _ : state)
        b.world->Step();
    SwitchFeatures_SmallShadows::selection = 0;
    b.world->Step();
    state.SetLabel(state.range(0) == 0 ? "culling on" : "culling off");
}
BENCHMARK(BM_ShadowBench_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Enabling gathers the scene anew: two passes over every object and every box measured.
void BM_ShadowBench_Gather(benchmark::State& state) {
    Bench& b = Shared();
    for (auto _ : state)
        b.culler->Initialize();
}
BENCHMARK(BM_ShadowBench_Gather)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
