// Preference reads against a bare hash-map lookup, the end-of-frame commit of seven writes, and a commit of
// one changed value among 500 keys against rewriting a whole file of 500 keys (JSON, fsync, rename).
#include "backends/sqlite/sqlite_prefs.h"
#include "platform/prefs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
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
std::string Fresh(const char* name) {
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    for (const char* s : {"", "-wal", "-shm", ".tmp"})
        std::filesystem::remove(path + s);
    return path;
}

std::string Key(int i) { return "Kestrin_Key_" + std::to_string(i); }

// The store as the game keeps it: 500 keys, one of them changed in the frame, committed at its end.
void CommitOneOf500(benchmark::State& state) {
    std::string path = Fresh("kestrin-bench-prefs-500.db");
    Prefs p;
    p.Open(std::make_unique<SqlitePrefsStorage>(path));
    for (int i = 0; i < 500; ++i)
        p.SetInt(Key(i), i);
    p.Commit();
    int v = 0;
    for (auto _ : state) {
        p.SetInt(Key(v % 500), v);
        p.Commit();
        ++v;
    }
}
BENCHMARK(CommitOneOf500)->Unit(benchmark::kMicrosecond);

// The other way to keep preferences: every commit writes all 500 keys as one JSON file, flushed to disk and
// renamed over the old one so that a crash never leaves half a file.
void WholeFileRewrite500(benchmark::State& state) {
    std::string path = Fresh("kestrin-bench-prefs-500.json");
    std::unordered_map<std::string, int> values;
    for (int i = 0; i < 500; ++i)
        values[Key(i)] = i;
    int v = 0;
    std::string text;
    for (auto _ : state) {
        values[Key(v % 500)] = v;
        ++v;
        text.clear();
        text += "{";
        bool first = true;
        for (auto& [k, x] : values) {
            if (!first) text += ",";
            first = false;
            text += "\"" + k + "\":" + std::to_string(x);
        }
        text += "}";
        std::string tmp = path + ".tmp";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
            ::fsync(fd) != 0) {
            state.SkipWithError("cannot write the file");
            if (fd >= 0) ::close(fd);
            return;
        }
        ::close(fd);
        std::rename(tmp.c_str(), path.c_str());
    }
}
BENCHMARK(WholeFileRewrite500)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
