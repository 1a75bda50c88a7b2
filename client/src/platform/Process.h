// Starting other programs (the web browser, the translation server): always from an
// argument vector through posix_spawn, never through a shell, so no character of an
// argument can change what runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class SpawnError { None, BadArguments, BadDirectory, NotFound, Failed };

// Starts args[0] (looked up on PATH when it holds no '/') with the arguments args[1...],
// the process's environment, no open file descriptors but standard input, output and
// error, and the working directory when one is given (null or "" = the current one).
// Returns the process id, or -1 with the reason in *error.
int64_t spawnProcess(const std::vector<std::string>& args, const char* workingDirectory, SpawnError* error = nullptr);
// Waits for a started process to end; false when it cannot be waited for. exitCode is its
// exit status, or 128 + the signal that ended it.
bool waitProcess(int64_t pid, int* exitCode = nullptr);
// Ends a started process: asks it to stop (SIGTERM), and when it has not ended within
// graceMs, ends it (SIGKILL); then reaps it. False when pid names no child of ours.
bool terminateProcess(int64_t pid, int graceMs = 2000);
// Gives up the handle of a started process: it is reaped in the background when it ends.
void releaseProcess(int64_t pid);

} // namespace plat
