// A level file from the fuzzer: loaded as a scene of the game's content folder, then a few frames of it with
// the real physics and navigation. A refusal is fine; a crash, a sanitizer report or a hang is not.
#include "game.h"
#include "platform/scenes.h"
#include "support/world.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (kestrin::RegisterGameComponents(), true);
    (void)registered;
    std::string text(reinterpret_cast<const char*>(data), size);
    kestrin::testing::World w;
    std::string err;
    if (w.LoadText(text, &err)) {
        for (int i = 0; i < 5; ++i) {
            w.engine().scenes().WaitForBackgroundBuilds();
            w.Step();
        }
    }
    return 0;
}
