#pragma once
// kestrin check: the level designers' content check, every error and warning of the content at once, without
// running a frame.
#include "exit_code.h"

namespace kestrin {

// Whether the command line asks for the check (`kestrin check ...` or `--check` anywhere).
bool IsCheckCommand(int argc, char** argv);
// Runs the check: Ok with no errors, SceneNotLoaded with any, BadArgument on a bad argument.
ExitCode RunCheck(int argc, char** argv);

} // namespace kestrin
