#pragma once
// Runs the kestrin executable of this build with arguments and collects its exit status and output.
#include <string>
#include <utility>
#include <vector>

namespace kestrin::testing {

struct RunResult {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out, err;
};

struct RunSetting {
    std::vector<std::pair<std::string, std::string>> env; // set in the child's environment
    std::string cwd;                                      // empty: this process's folder
};

// A run still going after timeoutSeconds is ended (SIGALRM) and reads as status -1, so a hang fails the test.
RunResult RunKestrin(const std::vector<std::string>& args, unsigned timeoutSeconds = 240);
// Any program (an installed kestrin, cmake) with the given environment and working folder.
RunResult RunProgram(const std::string& exe, const std::vector<std::string>& args, const RunSetting& s = {},
                     unsigned timeoutSeconds = 240);

} // namespace kestrin::testing
