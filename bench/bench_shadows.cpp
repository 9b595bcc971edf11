// Per-frame cost of the small-shadow culling component in the ShadowBench scene (10,000 casters, 4,000 of
// them moving), with the real plugin loaded through dlopen as the game does.
#include <benchmark/benchmark.h>

#include "platform/render.h"
#include "platform/scenes.h"
#include "rendering/feature_switch.h"
#include "rendering/register.h"
#include "rendering/shadow_plugin.h"
#include "rendering/small_shadow_optimizer.h"
#include "rendering/spinner.h"
#include "support/gathering_backend.h"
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

struct GatherScene {
    std::unique_ptr<testing::World> world;
    std::vector<Spinner*> spinners;
};

// ShadowBench itself (range 0), or 100,000 casters made here on a field ten times its area with the same
// share moving (range 1): the gathering should grow with what is seen and what moves, not with the scene.
GatherScene& GatherWorld(int which) {
    // Never ended: a world torn down at exit would run after the thread's own storage that its teardown uses.
    static GatherScene* scenes[2] = {};
    GatherScene*& s = scenes[which];
    if (s) return *s;
    RegisterRenderingComponents();
    s = new GatherScene();
    testing::WorldOptions o;
    o.contentDir = KESTRIN_CONTENT_DIR;
    o.backends = false;
    s->world = std::make_unique<testing::World>(o);
    s->world->engine().render().SetBackend(std::make_unique<testing::GatheringBackend>());
    std::string error;
    if (which == 0) {
        if (!s->world->LoadScene("ShadowBench", &error)) {
            std::fprintf(stderr, "ShadowBench: %s\n", error.c_str());
            std::exit(1);
        }
    } else {
        testing::World& w = *s->world;
        GameObject* cam = w.Create("Main Camera", Vector3(0, 1.7f, -10));
        cam->SetTag("MainCamera");
        w.Add<Camera>(cam);
        GameObject* sun = w.Create("Sun");
        sun->transform().SetEulerAngles(Vector3(50, -30, 0));
        Light* l = w.Add<Light>(sun);
        l->lightType = LightType::Directional;
        l->castShadows = true;
        // A fixed sequence, so every run measures the same field.
        std::uint32_t seed = 20240611;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        constexpr float kHalf = 632; // ten times ShadowBench's 400 x 400
        for (int i = 0; i < 100000; ++i) {
            float size = 0.05f + next() * 2;
            float x = -kHalf + 2 * kHalf * next();
            float z = -kHalf + 2 * kHalf * next();
            GameObject* g = w.Create("c" + std::to_string(i), Vector3(x, size / 2, z));
            g->transform().SetLocalScale(Vector3(size));
            w.Add<MeshRenderer>(g);
            if (i % 5 < 2) w.Add<Spinner>(g)->degreesPerSecond = Vector3(0, 30 + 60 * next(), 0);
        }
    }
    s->spinners = s->world->engine().FindObjectsOfType<Spinner>();
    s->world->Step(2);
    return *s;
}

// The renderer's gathering of one frame while the moving casters move (their turn is left out).
void BM_ShadowBench_RenderGather(benchmark::State& state) {
    GatherScene& s = GatherWorld(static_cast<int>(state.range(0)));
    RenderState& rs = s.world->engine().render();
    for (auto _ : state) {
        state.PauseTiming();
        for (Spinner* sp : s.spinners)
            sp->Update();
        state.ResumeTiming();
        rs.DrawFrame();
    }
    state.counters["items"] = static_cast<double>(rs.lastFrame().items.size());
    state.SetLabel(state.range(0) == 0 ? "ShadowBench, 10,000 casters" : "generated, 100,000 casters");
}
BENCHMARK(BM_ShadowBench_RenderGather)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
