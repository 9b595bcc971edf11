// Per-frame cost of the player rig (movement, look, profile, touch pad, footsteps, stamina, pause) in the
// player test level, stepped with the real physics, no trace listener and no audio recording.
#include "backends/install.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/register.h"
#include "platform/scenes.h"
#include "platform/ui.h"
#include "player/register.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace kestrin;

namespace {

constexpr float kDt = 1.0f / 60.0f;

std::unique_ptr<Engine> MakeRig(bool running) {
    RegisterEngineComponents();
    RegisterPlayerComponents();
    EngineConfig cfg;
    cfg.contentDir = KESTRIN_CONTENT_DIR;
    auto e = std::make_unique<Engine>(cfg);
    InstallDefaultBackends(*e);
    e->input().SetManual(true);
    std::string err;
    if (!e->scenes().LoadNow("PlayerTest", &err)) {
        std::fprintf(stderr, "bench_player: %s\n", err.c_str());
        std::abort();
    }
    if (running) {
        e->FindById("pl_joystick")->GetComponent<Joystick>()->Direction = Vector2(0, 1);
        // A steady turn keeps the runner on the floor however long the benchmark runs.
        e->FindById("pl_look_field")->GetComponent<TouchField>()->TouchDist = Vector2(11, 0);
        e->Step(kDt);
        e->FindById("pl_run_button")->GetComponent<Button>()->Click();
    }
    for (int i = 0; i < 120; ++i)
        e->Step(kDt);
    return e;
}

void BM_PlayerRigFrameRunning(benchmark::State& state) {
    auto e = MakeRig(true);
    for (auto _ : state)
        e->Step(kDt);
}
BENCHMARK(BM_PlayerRigFrameRunning);

void BM_PlayerRigFrameAtRest(benchmark::State& state) {
    auto e = MakeRig(false);
    for (auto _ : state)
        e->Step(kDt);
}
BENCHMARK(BM_PlayerRigFrameAtRest);

} // namespace

BENCHMARK_MAIN();
