// Writes the demo install folder that tools/run starts the client on: every synthetic
// data and settings file the client reads, generated from the formats the client reads.
#pragma once
#include <string>

namespace kvtest {
// `folder` ends in '/'. Returns false when a file cannot be written.
bool writeDemoInstall(const std::string& folder);
} // namespace kvtest
