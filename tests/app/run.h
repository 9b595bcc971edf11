#pragma once
// Runs the kestrin executable of this build with arguments and collects its exit status and output.
#include <string>
#include <vector>

namespace kestrin::testing {

struct RunResult {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out, err;
};

RunResult RunKestrin(const std::vector<std::string>& args);

} // namespace kestrin::testing
