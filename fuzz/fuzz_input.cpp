// An input script from the fuzzer: read as --input reads it, then frames of the Menu under it.
#include "game.h"
#include "platform/input.h"
#include "platform/scenes.h"
#include "support/world.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (kestrin::RegisterGameComponents(), true);
    (void)registered;
    static const std::string path = "/tmp/kestrin-fuzz-input-" + std::to_string(::getpid()) + ".json";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    kestrin::testing::World w;
    std::string err;
    if (!w.engine().input().LoadScript(path, &err)) return 0;
    if (!w.LoadScene("Menu", &err)) __builtin_trap(); // the game's own first scene must load
    // Coarse frames, so that steps a few seconds in still come round.
    for (int i = 0; i < 40; ++i) {
        w.engine().scenes().WaitForBackgroundBuilds();
        w.Step(1, 0.1f);
    }
    return 0;
}
