// One input-script step holding N field sets on the Menu, a quarter of them good and the rest warning (no
// such object, a value of the wrong kind, a clip with no file): the script's load, then the frames that make
// the sets and hand their warnings to the trace and the run's account. The time per set should not grow with
// N.
#include "account.h"
#include "game.h"
#include "platform/input.h"
#include "support/world.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

std::string Script(int n) {
    std::string path =
        (std::filesystem::temp_directory_path() / ("kestrin-bench-sets-" + std::to_string(n) + ".json"))
            .string();
    std::ofstream f(path);
    f << "{\"steps\": [{\"frames\": 1, \"set\": [\n";
    for (int i = 0; i < n; ++i) {
        std::string k = std::to_string(i);
        if (i) f << ",\n";
        switch (i % 4) {
        case 0:
            f << R"({"object": "mn_camera", "component": "CameraDrift", "field": "period", "value": )"
              << 30 + i % 10 << "}";
            break;
        case 1:
            f << R"({"object": "ghost_)" << k
              << R"(", "component": "CameraDrift", "field": "period", "value": 1})";
            break;
        case 2:
            f << R"({"object": "mn_camera", "component": "CameraDrift", "field": "period", "value": "x)" << k
              << "\"}";
            break;
        default:
            f << R"({"object": "mn_music", "component": "AudioSource", "field": "clip", "value": "missing_)"
              << k << ".ogg\"}";
        }
    }
    f << "]}]}\n";
    return path;
}

// Swallows what it is given, as a terminal nobody reads.
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void SetsInOneStep(benchmark::State& state) {
    RegisterGameComponents();
    const int n = static_cast<int>(state.range(0));
    std::string path = Script(n);
    NullBuffer sink;
    std::ostream out(&sink);
    for (auto _ : state) {
        state.PauseTiming();
        WorldOptions o;
        o.backends = false;
        auto w = std::make_unique<World>(o);
        std::string err;
        if (!w->LoadScene("Menu", &err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        Account account(out);
        w->engine().AddListener([&](const TraceEvent& e) { account.Add(e); });
        state.ResumeTiming();
        if (!w->engine().input().LoadScript(path, &err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        w->Step(3);
        account.Flush();
        state.PauseTiming();
        if (w->Count("warning") < static_cast<std::size_t>(n / 4 * 3))
            state.SkipWithError("the bad sets did not all warn");
        w.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(SetsInOneStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
