// Costs that must stay flat as a level grows: ending a scene of 100,000 objects or of a chain 10,000 deep,
// loading that chain, a frame of generated crowds of 10, 100 and 1,000 characters (per character), the same
// stretch of play at 10 and 1,000 characters and the ratio of their costs per character, and the
// frame that reloads the Facility (scene build and navigation bake).
#include "characters/enemy_ai.h"
#include "game.h"
#include "platform/engine.h"
#include "platform/scenes.h"
#include "support/crowd_level.h"
#include "support/world.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace kestrin;

namespace {

using Clock = std::chrono::steady_clock;

// n objects, either side by side or each the child of the one before.
void AddObjects(Engine& e, int n, bool chain) {
    std::vector<std::shared_ptr<GameObject>> objs;
    objs.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto g = std::make_shared<GameObject>("o" + std::to_string(i), "Object");
        g->transform().SetLocalPosition(Vector3(0, 1, 0));
        if (chain && i > 0) g->transform().SetParent(&objs.back()->transform(), false);
        objs.push_back(std::move(g));
    }
    e.AddObjects(objs);
}

void BM_EndScene(benchmark::State& state, bool chain) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        EngineConfig cfg;
        Engine e(cfg);
        AddObjects(e, n, chain);
        e.Step(1.0f / 60);
        auto t0 = Clock::now();
        e.EndSceneObjects();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["objects"] = n;
}
void BM_EndSceneFlat(benchmark::State& state) { BM_EndScene(state, false); }
void BM_EndSceneChain(benchmark::State& state) { BM_EndScene(state, true); }
BENCHMARK(BM_EndSceneFlat)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndSceneChain)->Arg(1'000)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A chain listed children first, loaded from level text and run for one frame.
void BM_LoadChainChildrenFirst(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::string s = R"({"objects": [)";
    for (int k = 0; k < n; ++k) {
        int i = n - 1 - k;
        if (k) s += ",";
        s += R"({"id": "n)" + std::to_string(i) + R"(", "position": [0, 1, 0])";
        if (i > 0) s += R"(, "parent": "n)" + std::to_string(i - 1) + R"(")";
        s += R"(, "components": []})";
    }
    s += "]}";
    for (auto _ : state) {
        testing::World w;
        auto t0 = Clock::now();
        w.LoadText(s);
        w.Step();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}
BENCHMARK(BM_LoadChainChildrenFirst)->Arg(1'000)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole engine frame of a generated crowd, after five seconds of play.
void BM_CrowdFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RegisterGameComponents();
    testing::World w;
    w.sounds().recording = false;
    std::string err;
    if (!w.LoadText(testing::CrowdLevel(n), &err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    w.StepSeconds(5);
    int k = 0;
    for (auto _ : state) {
        w.Step();
        if (++k % 256 == 0) w.ClearEvents();
    }
    state.counters["characters"] = n;
    state.counters["per_character"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdFrame)->Arg(10)->Arg(60)->Arg(100)->Arg(1'000)->Unit(benchmark::kMicrosecond);

// The same stretch of play at every size: a crowd loaded afresh, five seconds played untimed, then the next
// five seconds timed. A crowd that runs on for long is no longer the same crowd at every size (in a small
// one the pursuers have soon killed every civilian, and the dead cost little), so the frames of BM_CrowdFrame
// do not compare per character; these do.
constexpr int kWindowFrames = 300;

double CrowdWindowSeconds(const std::string& level) {
    testing::World w;
    w.sounds().recording = false;
    std::string err;
    if (!w.LoadText(level, &err)) return -1;
    w.Step(kWindowFrames);
    w.ClearEvents();
    auto t0 = Clock::now();
    for (int k = 0; k < kWindowFrames; ++k) {
        w.Step();
        if (k % 64 == 63) w.ClearEvents();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void BM_CrowdWindow(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RegisterGameComponents();
    const std::string level = testing::CrowdLevel(n);
    for (auto _ : state) {
        double s = CrowdWindowSeconds(level);
        if (s < 0) {
            state.SkipWithError("the crowd level does not load");
            return;
        }
        state.SetIterationTime(s);
    }
    state.counters["characters"] = n;
    // Seconds per character and frame.
    state.counters["per_character"] =
        benchmark::Counter(static_cast<double>(n) * kWindowFrames,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Timed by the window (300 frames); the load and the untimed frames make a repetition's real cost.
BENCHMARK(BM_CrowdWindow)->Arg(10)->Arg(1'000)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// The goal's figure in one run: the frame's cost per character at 1,000 over that at 10, each the median of
// windows taken in turn (five of 10, one of 1,000, ...), so that the machine's load falls on both alike; the
// small crowd's windows are short, so it has more of them.
void BM_CrowdRatio(benchmark::State& state) {
    RegisterGameComponents();
    const std::string small = testing::CrowdLevel(10), large = testing::CrowdLevel(1'000);
    constexpr int kRounds = 9, kSmallPerRound = 5;
    std::vector<double> perSmall, perLarge;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r) {
            for (int k = 0; k < kSmallPerRound; ++k) {
                double a = CrowdWindowSeconds(small);
                if (a < 0) {
                    state.SkipWithError("the small crowd level does not load");
                    return;
                }
                perSmall.push_back(a / kWindowFrames / 10);
            }
            double b = CrowdWindowSeconds(large);
            if (b < 0) {
                state.SkipWithError("the large crowd level does not load");
                return;
            }
            perLarge.push_back(b / kWindowFrames / 1'000);
        }
    }
    const double s = Median(perSmall), l = Median(perLarge);
    state.counters["ns_per_character_10"] = s * 1e9;
    state.counters["ns_per_character_1000"] = l * 1e9;
    state.counters["ratio"] = l / s;
}
BENCHMARK(BM_CrowdRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

// The pursuers' target search alone (the tag list brought up to date, then the nearest hunted object and the
// chase), each pursuer once a frame, while the crowd stands as five seconds of play left it; per pursuer.
void BM_CrowdPursuerSearch(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RegisterGameComponents();
    testing::World w;
    w.sounds().recording = false;
    std::string err;
    if (!w.LoadText(testing::CrowdLevel(n), &err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    w.StepSeconds(5);
    std::vector<EnemyAi*> pursuers = w.engine().FindObjectsOfType<EnemyAi>();
    for (auto _ : state)
        for (EnemyAi* e : pursuers) {
            e->GetMisc();
            e->Persecution();
        }
    state.counters["characters"] = n;
    state.counters["pursuers"] = static_cast<double>(pursuers.size());
    state.counters["per_pursuer"] =
        benchmark::Counter(static_cast<double>(pursuers.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdPursuerSearch)->Arg(10)->Arg(1'000)->Unit(benchmark::kMicrosecond);

// The reload after a game over: the same scene built again, its navigation mesh included.
void BM_ReloadFacility(benchmark::State& state) {
    RegisterGameComponents();
    testing::World w;
    w.sounds().recording = false;
    std::string err;
    if (!w.LoadScene("Facility", &err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    w.Step(10);
    for (auto _ : state) {
        auto t0 = Clock::now();
        w.engine().scenes().LoadNow("Facility", &err);
        w.Step();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        w.ClearEvents();
    }
}
BENCHMARK(BM_ReloadFacility)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
