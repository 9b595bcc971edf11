#include "support/emulator.h"

#include <cstring>
#include <fstream>

namespace kestrin::testing {

namespace {
// Whether the file is an ELF executable for the machine this test program was built for. Anything else
// (a host tool, a shell script such as xvfb-run) runs as it is: the emulator only loads target ELF files.
bool TargetElf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[20] = {};
    static const unsigned char kMagic[4] = {0x7f, 'E', 'L', 'F'};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || std::memcmp(h, kMagic, sizeof kMagic) != 0)
        return false;
    unsigned machine = h[18] | (h[19] << 8);
#if defined(__x86_64__)
    return machine == 62; // EM_X86_64
#elif defined(__aarch64__)
    return machine == 183; // EM_AARCH64
#else
    return false;
#endif
}
} // namespace

std::vector<std::string> CommandFor(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> cmd;
    std::string emulator = KESTRIN_EMULATOR;
    // A cross build names its emulator; the test runs under it, so a program built for the same machine as
    // the test needs it too, while a host program (another machine's ELF, a shell script) runs directly.
    if (!emulator.empty() && TargetElf(program)) {
        cmd.push_back(emulator);
    }
    cmd.push_back(program);
    cmd.insert(cmd.end(), args.begin(), args.end());
    return cmd;
}

} // namespace kestrin::testing
