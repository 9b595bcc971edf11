// The renderer offscreen at 1280 x 720: the Facility's frame (CPU time of gathering and submitting the
// frame, its draw calls, and the GL calls, binds and uploaded bytes the renderer counts), and ShadowBench's
// shadow pass with the culling component on and off (GPU time from timer queries where the context has them,
// else the CPU time of the pass up to glFinish). The ShadowPassWallClock variants time the same pass on the
// clock from an idle GPU to its finish: on a software rasteriser the vertex work and triangle set-up of each
// caster run on the calling thread while the draws are submitted, before the timer query's span begins, so
// only this measure shows their cost. FrameAtScale draws the whole frame at render scales 1, 0.75 and 0.5.
#include <benchmark/benchmark.h>

#include "backends/gl/gl_renderer.h"
#include "game.h"
#include "platform/render.h"
#include "rendering/feature_switch.h"
#include "rendering/small_shadow_optimizer.h"
#include "support/world.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace kestrin;

struct Scene {
    std::unique_ptr<testing::World> world;
    GlRenderBackend* renderer = nullptr;
};

Scene Open(const char* name) {
    RegisterGameComponents();
    Scene s;
    testing::WorldOptions o;
    o.contentDir = KESTRIN_CONTENT_DIR;
    s.world = std::make_unique<testing::World>(o);
    std::string err;
    auto ctx = MakeOffscreenGlContext(&err);
    auto r = ctx ? MakeGlRenderer(std::move(ctx), &err) : nullptr;
    if (!r) {
        std::fprintf(stderr, "bench_render: no renderer: %s\n", err.c_str());
        std::exit(1);
    }
    s.renderer = r.get();
    RenderState& rs = s.world->engine().render();
    rs.SetBackend(std::move(r));
    rs.screenWidth = 1280;
    rs.screenHeight = 720;
    if (!s.world->LoadScene(name, &err)) {
        std::fprintf(stderr, "bench_render: %s: %s\n", name, err.c_str());
        std::exit(1);
    }
    s.world->Step(3); // meshes loaded, shadow map made
    return s;
}

// What the last frame cost GL: every draw (the interface's too), call, bind and uploaded byte.
void AddFrameCounters(benchmark::State& state, const GlRenderBackend& r) {
    const RenderCounters c = r.counters();
    state.counters["gl_draw_calls"] = static_cast<double>(c.drawCalls);
    state.counters["triangles"] = static_cast<double>(c.triangles);
    state.counters["gl_calls"] = static_cast<double>(c.glCalls);
    state.counters["state_changes"] = static_cast<double>(c.stateChanges());
    state.counters["program_binds"] = static_cast<double>(c.programBinds);
    state.counters["texture_binds"] = static_cast<double>(c.textureBinds);
    state.counters["framebuffer_binds"] = static_cast<double>(c.framebufferBinds);
    state.counters["bytes_uploaded"] = static_cast<double>(c.bytesUploaded);
}

// The Facility's frame; with `moving`, one of its still props is moved a little every frame, so it leaves
// its cells once and is drawn on its own from then on.
void FacilityFrame(benchmark::State& state, bool moving) {
    Scene s = Open("Facility");
    RenderState& rs = s.world->engine().render();
    s.world->Step(12); // the still items settle into their cells
    GameObject* prop = moving ? s.world->Find("lv_lab_desk_1") : nullptr;
    if (moving && !prop) {
        std::fprintf(stderr, "bench_render: no prop to move\n");
        std::exit(1);
    }
    int rebuilds = 0;
    float t = 0;
    for (auto _ : state) {
        if (prop) {
            t += 1.0f / 60;
            Transform& tr = prop->transform();
            tr.SetPosition(tr.position() + Vector3(0.001f * std::sin(t), 0, 0));
        }
        rs.DrawFrame();
        // The GPU's work is left out of the measure, but not left to pile up.
        state.PauseTiming();
        s.renderer->Finish();
        rebuilds += s.renderer->stats().stillRebuilds;
        state.ResumeTiming();
    }
    state.counters["still_cell_rebuilds"] = rebuilds;
    state.counters["draw_calls"] = s.renderer->stats().drawCalls;
    state.counters["shadow_draw_calls"] = s.renderer->stats().shadowDrawCalls;
    state.counters["lit_draw_calls"] = s.renderer->stats().litDrawCalls;
    state.counters["lit_instances"] = s.renderer->stats().litInstances;
    state.counters["items"] = static_cast<double>(rs.lastFrame().items.size());
    AddFrameCounters(state, *s.renderer);
}
void BM_Facility_FrameSubmission(benchmark::State& state) { FacilityFrame(state, false); }
void BM_Facility_FrameSubmission_OnePropMoving(benchmark::State& state) { FacilityFrame(state, true); }
// A fixed count: the GPU's share is left out of the measure, so a time-based count would wait on it for
// thousands of frames.
BENCHMARK(BM_Facility_FrameSubmission)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_Facility_FrameSubmission_OnePropMoving)->Unit(benchmark::kMillisecond)->Iterations(300);

// The Facility's whole frame up to the GPU's finish with the 3D picture at a render scale (the argument, in
// hundredths): on the software rasteriser the process's CPU time holds the pixels' cost, which the scale
// cuts.
void BM_Facility_FrameAtScale(benchmark::State& state) {
    Scene s = Open("Facility");
    RenderState& rs = s.world->engine().render();
    rs.quality.dynamicResolution = false;
    rs.quality.renderScale = static_cast<float>(state.range(0)) / 100.0f;
    rs.DrawFrame(); // the scaled targets made before the measure
    s.renderer->Finish();
    for (auto _ : state) {
        rs.DrawFrame();
        s.renderer->Finish();
    }
    state.counters["scene_width"] = s.renderer->stats().sceneWidth;
    state.counters["scene_height"] = s.renderer->stats().sceneHeight;
    state.counters["post_passes"] = s.renderer->stats().postPasses;
    AddFrameCounters(state, *s.renderer);
}
BENCHMARK(BM_Facility_FrameAtScale)
    ->Arg(100)
    ->Arg(75)
    ->Arg(50)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3);

// Which casters cast: as the culling component leaves them, all of them, none, or only those the culling
// switches off (what the culling saves, measured on its own).
enum class Casters { Culled, All, None, CulledAway };

void ShadowPass(benchmark::State& state, Casters which, bool wallClock = false) {
    Scene s = Open("ShadowBench");
    RenderState& rs = s.world->engine().render();
    bool culling = which == Casters::Culled;
    std::vector<MeshRenderer*> culledAway;
    if (which == Casters::CulledAway) {
        auto renderers = s.world->engine().FindObjectsOfType<MeshRenderer>();
        SwitchFeatures_SmallShadows::selection = 1;
        s.world->Step(2);
        std::vector<bool> casting;
        for (MeshRenderer* r : renderers)
            casting.push_back(r->shadowCastingMode != ShadowCastingMode::Off);
        SwitchFeatures_SmallShadows::selection = 0;
        s.world->Step(2);
        for (std::size_t i = 0; i < renderers.size(); ++i)
            if (casting[i] && renderers[i]->shadowCastingMode == ShadowCastingMode::Off)
                culledAway.push_back(renderers[i]);
    }
    // The scene's own switch, as the space key works it: off gives every caster its shadow back, on culls the
    // small ones.
    SwitchFeatures_SmallShadows::selection = culling ? 0 : 1;
    s.world->Step(2);
    if (s.world->Find("sb_camera")->GetComponent<SmallShadowOptimizer>()->enabled() != culling) {
        std::fprintf(stderr, "bench_render: the culling switch did not take\n");
        std::exit(1);
    }
    // The baseline: the pass with nothing to draw, only its fixed cost (the map cleared, the query run).
    if (which == Casters::None || which == Casters::CulledAway)
        for (MeshRenderer* r : s.world->engine().FindObjectsOfType<MeshRenderer>())
            r->shadowCastingMode = ShadowCastingMode::Off;
    for (MeshRenderer* r : culledAway)
        r->shadowCastingMode = ShadowCastingMode::On;
    s.renderer->SetTimeShadowPass(true);
    bool gpu = true;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        rs.DrawFrame();
        s.renderer->Finish();
        double ms = wallClock ? s.renderer->stats().shadowWallMs : s.renderer->stats().shadowGpuMs;
        if (ms < 0) {
            gpu = false;
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        state.SetIterationTime(ms / 1000.0);
    }
    s.renderer->SetTimeShadowPass(false);
    state.counters["shadow_casters"] = s.renderer->stats().shadowCasters;
    state.counters["shadow_draw_calls"] = s.renderer->stats().shadowDrawCalls;
    state.counters["shadow_instances"] = s.renderer->stats().shadowInstances;
    state.counters["shadow_map"] = rs.lastFrame().shadows.resolution; // texels a side, from the quality level
    AddFrameCounters(state, *s.renderer);
    state.SetLabel(wallClock ? "wall clock, submission to glFinish"
                   : gpu     ? "GPU timer query"
                             : "no timer query: CPU time of the whole frame up to glFinish");
}

void BM_ShadowBench_ShadowPass_CullingOn(benchmark::State& state) { ShadowPass(state, Casters::Culled); }
void BM_ShadowBench_ShadowPass_CullingOff(benchmark::State& state) { ShadowPass(state, Casters::All); }
void BM_ShadowBench_ShadowPass_NoCasters(benchmark::State& state) { ShadowPass(state, Casters::None); }
// Explains the two above: only the casters the culling removes, the rest switched off. Its excess over
// NoCasters is all the culling can save.
void BM_ShadowBench_ShadowPass_CulledAwayCastersOnly(benchmark::State& state) {
    ShadowPass(state, Casters::CulledAway);
}
BENCHMARK(BM_ShadowBench_ShadowPass_CullingOn)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ShadowBench_ShadowPass_NoCasters)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ShadowBench_ShadowPass_CullingOff)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ShadowBench_ShadowPass_CulledAwayCastersOnly)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

void BM_ShadowBench_ShadowPassWallClock_CullingOn(benchmark::State& state) {
    ShadowPass(state, Casters::Culled, true);
}
void BM_ShadowBench_ShadowPassWallClock_CullingOff(benchmark::State& state) {
    ShadowPass(state, Casters::All, true);
}
void BM_ShadowBench_ShadowPassWallClock_NoCasters(benchmark::State& state) {
    ShadowPass(state, Casters::None, true);
}
BENCHMARK(BM_ShadowBench_ShadowPassWallClock_CullingOn)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ShadowBench_ShadowPassWallClock_NoCasters)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ShadowBench_ShadowPassWallClock_CullingOff)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
void BM_ShadowBench_ShadowPassWallClock_CulledAwayCastersOnly(benchmark::State& state) {
    ShadowPass(state, Casters::CulledAway, true);
}
BENCHMARK(BM_ShadowBench_ShadowPassWallClock_CulledAwayCastersOnly)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

} // namespace

BENCHMARK_MAIN();
