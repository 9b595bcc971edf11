#pragma once
// Programs of a cross build run under the build's emulator (qemu-aarch64 for arm64): a test that starts one
// of the project's own programs asks here how to start it.
#include <string>
#include <vector>

namespace kestrin::testing {

// The command line that runs `program` with `args`: the program itself, or the emulator first when the build
// is a cross build and the program is one of its target's executables (host tools such as cmake run as
// they are).
std::vector<std::string> CommandFor(const std::string& program, const std::vector<std::string>& args);

} // namespace kestrin::testing
