// The private folder a fuzz target runs in: a new temporary folder, removed at exit, that is
// the current folder, the configuration folder and the runtime folder, with both report
// logs sent to nowhere and the client headless.
#pragma once
#include <string>

namespace kvtest {

// Makes and enters the folder; returns its path (without a trailing '/'), or "" when no
// folder could be made (nothing is changed then).
std::string enterFuzzRunFolder();

} // namespace kvtest
