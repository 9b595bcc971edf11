/*
 * Forks a child for each run, sends its output to two files and reads them back once the child has
 * ended. RunKestrin only fills in this build's executable for RunProgram. The child never returns
 * to the caller: it becomes the command, or leaves with 126 when its setup fails and 127 when the
 * exec does.
 */
#include "run.h"

#include "support/emulator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrin::testing {

namespace {
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

RunResult RunProgram(const std::string& exe, const std::vector<std::string>& args, const RunSetting& s,
                     unsigned timeoutSeconds) {
    // The process id and this counter together give every run its own pair of output files.
    static int serial = 0;
    std::string base = "/tmp/kestrin-run-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    std::string outPath = base + ".out", errPath = base + ".err";
    RunResult r;
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr))
            ::_exit(126);
        for (auto& [k, v] : s.env)
            ::setenv(k.c_str(), v.c_str(), 1);
        if (!s.cwd.empty() && ::chdir(s.cwd.c_str()) != 0) ::_exit(126);
        ::alarm(timeoutSeconds); // kept across exec
        std::vector<std::string> cmd = CommandFor(exe, args);
        std::vector<char*> argv;
        // The pointers lead into the strings of cmd, which therefore must stay unchanged until the
        // exec.
        for (auto& a : cmd)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(cmd[0].c_str(), argv.data());
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return r;
}

RunResult RunKestrin(const std::vector<std::string>& args, unsigned timeoutSeconds) {
    return RunProgram(KESTRIN_EXE, args, {}, timeoutSeconds);
}

} // namespace kestrin::testing
