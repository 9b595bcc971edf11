#pragma once
// The exit statuses of the executable, one list for every way a run or the check ends (--help tells them).
namespace kestrin {

enum class ExitCode : int { Ok = 0, BadArgument = 2, SceneNotLoaded = 3 };

// What main returns for it.
constexpr int ExitStatus(ExitCode c) { return static_cast<int>(c); }

} // namespace kestrin
