// The initialisation of every fuzz target (FuzzRun.cpp holds its LLVMFuzzerInitialize,
// linked into each target). The target already runs in its private folder
// (support/RunFolder.h); both report logs there are sent to nowhere, and the paths on the
// command line (corpus folders, artifact and dictionary paths) are made absolute against the
// folder the target was started in, so a relative path means what a libFuzzer user expects.
// Without an artifact prefix a crash reproducer is written to that start folder. Then the
// target's own fuzzSetUp runs, when it has one.
#pragma once
#include <string>

namespace kvtest {

// Rewrites the arguments in place (they stay valid until the program ends) and returns the
// private folder (without a trailing '/'), or "" when there is none.
std::string prepareFuzzRun(int* argc, char*** argv);

// A private folder in memory (under /dev/shm, without a trailing '/'), for a target that
// writes files for every input: no disk is written and no write-back waited for. "" when
// there is none. It is removed when the program ends.
std::string memoryFolder();

// A target's own set-up, given the private folder; defined by the targets that need one.
__attribute__((weak)) void fuzzSetUp(const std::string& runFolder);

} // namespace kvtest
