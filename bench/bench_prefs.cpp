// Preference reads against a bare hash-map lookup, and the end-of-frame commit of seven writes.
#include "backends/sqlite/sqlite_prefs.h"
#include "platform/prefs.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unordered_map>

using namespace kestrin;

namespace {
const char* kKeys[] = {"Kestrin_Graphics", "Kestrin_Sahadows", "Kestrin_Post", "Kestrin_HUD",
                       "Kestrin_FPS",      "Kestrin_Idioma",   "Controller"};

void PrefRead(benchmark::State& state) {
    Prefs p;
    for (int i = 0; i < 6; ++i)
        p.SetInt(kKeys[i], i);
    p.SetFloat("Controller", 100);
    for (int i = 0; i < 50; ++i)
        p.SetInt("filler" + std::to_string(i), i);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.GetInt(kKeys[k % 6], 0));
        ++k;
    }
}
BENCHMARK(PrefRead);

void BareMapLookup(benchmark::State& state) {
    std::unordered_map<std::string, int> m;
    for (int i = 0; i < 6; ++i)
        m[kKeys[i]] = i;
    for (int i = 0; i < 50; ++i)
        m["filler" + std::to_string(i)] = i;
    std::string keys[6];
    for (int i = 0; i < 6; ++i)
        keys[i] = kKeys[i];
    std::size_t k = 0;
    for (auto _ : state) {
        auto it = m.find(keys[k % 6]);
        benchmark::DoNotOptimize(it->second);
        ++k;
    }
}
BENCHMARK(BareMapLookup);

void CommitSevenWrites(benchmark::State& state) {
    std::string path = (std::filesystem::temp_directory_path() / "kestrin-bench-prefs.db").string();
    for (const char* s : {"", "-wal", "-shm"})
        std::filesystem::remove(path + s);
    Prefs p;
    p.Open(std::make_unique<SqlitePrefsStorage>(path));
    int v = 0;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i)
            p.SetInt(kKeys[i], v + i);
        p.SetFloat("Controller", static_cast<float>(v));
        p.Commit();
        ++v;
    }
}
BENCHMARK(CommitSevenWrites)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
