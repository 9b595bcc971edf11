#pragma once
// Runs the kestrin executable of this build with arguments and collects its exit status and output.
#include <string>
#include <vector>

namespace kestrin::testing {

struct RunResult {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out, err;
};

// A run still going after timeoutSeconds is ended (SIGALRM) and reads as status -1, so a hang fails the test.
RunResult RunKestrin(const std::vector<std::string>& args, unsigned timeoutSeconds = 240);

} // namespace kestrin::testing
