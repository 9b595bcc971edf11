// A damaged preferences store from the fuzzer: opened as the game opens its store, read, written and read
// again. Whatever the file held, the store either refuses it cleanly or keeps what is written to it.
#include "backends/sqlite/sqlite_prefs.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <variant>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = "/tmp/kestrin-fuzz-prefs-" + std::to_string(::getpid());
    std::error_code ec;
    fs::remove_all(dir, ec); // the damaged files the last run set aside
    fs::create_directories(dir, ec);
    std::string path = (dir / "prefs.db").string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    kestrin::SqlitePrefsStorage store(path);
    if (!store.ok()) return 0;
    auto before = store.LoadAll(nullptr);
    std::vector<std::pair<std::string, kestrin::PrefValue>> writes = {
        {"Checkpoint", std::int32_t{3}}, {"Volume", 0.5f}, {"Scene", std::string("Facility")}};
    std::vector<std::string> deletes;
    for (auto& [k, v] : before) {
        (void)v;
        bool written = k == "Checkpoint" || k == "Volume" || k == "Scene";
        if (!written && deletes.size() < 4) deletes.push_back(k);
    }
    if (!store.Commit(writes, deletes, nullptr)) return 0; // refused whole: fine
    auto after = store.LoadAll(nullptr);
    // A commit that reported success must read back.
    auto i = after.find("Checkpoint");
    if (i == after.end() || !std::holds_alternative<std::int32_t>(i->second) ||
        std::get<std::int32_t>(i->second) != 3)
        __builtin_trap();
    auto s = after.find("Scene");
    if (s == after.end() || !std::holds_alternative<std::string>(s->second) ||
        std::get<std::string>(s->second) != "Facility")
        __builtin_trap();
    return 0;
}
