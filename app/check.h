#pragma once
// kestrin check: the level designers' content check, every error and warning of the content at once, without
// running a frame.
namespace kestrin {

// Whether the command line asks for the check (`kestrin check ...` or `--check` anywhere).
bool IsCheckCommand(int argc, char** argv);
// Runs the check; returns the exit status (0 with no errors, 3 with any, 2 on a bad argument).
int RunCheck(int argc, char** argv);

} // namespace kestrin
