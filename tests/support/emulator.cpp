#include "support/emulator.h"

#include <cstring>
#include <fstream>

namespace kestrin::testing {

namespace {
// Whether the file is an ELF executable for another machine than this one.
bool ForeignElf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[20] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || std::memcmp(h,
                                                                      "\x7f"
                                                                      "ELF",
                                                                      4) != 0)
        return false;
    unsigned machine = h[18] | (h[19] << 8);
#if defined(__x86_64__)
    return machine != 62; // EM_X86_64
#elif defined(__aarch64__)
    return machine != 183; // EM_AARCH64
#else
    return false;
#endif
}
} // namespace

std::vector<std::string> CommandFor(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> cmd;
    std::string emulator = KESTRIN_EMULATOR;
    // A cross build names its emulator; the test runs under it, so a program built for the same machine as
    // the test needs it too, while a host program (another machine's ELF) runs directly.
    if (!emulator.empty() && !ForeignElf(program)) {
        cmd.push_back(emulator);
    }
    cmd.push_back(program);
    cmd.insert(cmd.end(), args.begin(), args.end());
    return cmd;
}

} // namespace kestrin::testing
