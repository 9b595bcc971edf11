// Navigation backend costs: one crowd update of 100 agents crossing a level with obstacles, the bake, and a
// bake taken from the engine's bake cache instead.
#include "backends/detour/nav_world.h"
#include "backends/nav_test_level.h"
#include "platform/nav_bake_cache.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using kestrin::detour::AgentId;
using kestrin::detour::AgentParams;
using kestrin::detour::NavBuildSettings;
using kestrin::detour::NavWorld;

// The navigation tests' level builder: a floor and boxes with faces wound outwards.
using Geometry = kestrin::detour::testing::TestLevel;

// A 60 m square with 40 pillars and walls.
Geometry Level() {
    Geometry g;
    g.Quad({-30, 0, -30}, {-30, 0, 30}, {30, 0, 30}, {30, 0, -30}, {0, -1, 0});
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> place(-25, 25), extent(0.5f, 4);
    for (int i = 0; i < 40; ++i) {
        glm::vec3 c(place(rng), 0, place(rng));
        glm::vec3 half(extent(rng), 1.5f, i % 2 ? 0.5f : extent(rng));
        g.Box(c - glm::vec3(half.x, 0, half.z), c + glm::vec3(half.x, 2 * half.y, half.z));
    }
    return g;
}

void BM_CrowdStep(benchmark::State& state) {
    const int count = int(state.range(0));
    Geometry level = Level();
    NavWorld nav;
    std::string error;
    if (!nav.Build(level.vertices, level.indices, NavBuildSettings{}, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> place(-28, 28);
    auto anywhere = [&] { return glm::vec3(place(rng), 0, place(rng)); };
    std::vector<AgentId> agents;
    while (int(agents.size()) < count) {
        AgentId id = nav.AddAgent(anywhere(), AgentParams{}, nullptr);
        if (!nav.IsOnMesh(id)) {
            nav.RemoveAgent(id, nullptr);
            continue;
        }
        while (!nav.SetDestination(id, anywhere(), nullptr)) {
        }
        agents.push_back(id);
    }
    nav.Step(1.0f / 30.0f, nullptr); // plan every path once, outside the timing
    for (auto _ : state) {
        nav.Step(1.0f / 30.0f, nullptr);
        // Keep everyone walking: a new goal for whoever arrived.
        for (AgentId id : agents)
            if (!nav.PathPending(id) && nav.RemainingDistance(id) < 0.01f)
                nav.SetDestination(id, anywhere(), nullptr);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_agent"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdStep)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_Bake(benchmark::State& state) {
    Geometry level = Level();
    for (auto _ : state) {
        NavWorld nav;
        std::string error;
        benchmark::DoNotOptimize(nav.Build(level.vertices, level.indices, NavBuildSettings{}, &error));
    }
}
BENCHMARK(BM_Bake)->Unit(benchmark::kMillisecond);

// What a scene reload costs in navigation: the mesh from the bake kept in memory, checked against its input.
void BM_BakeFromCache(benchmark::State& state) {
    Geometry level = Level();
    std::string error;
    NavWorld first;
    if (!kestrin::BuildNavMesh(first, level.vertices, level.indices, NavBuildSettings{}, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        NavWorld nav;
        benchmark::DoNotOptimize(
            kestrin::BuildNavMesh(nav, level.vertices, level.indices, NavBuildSettings{}, &error));
    }
}
BENCHMARK(BM_BakeFromCache)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
