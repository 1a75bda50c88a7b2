// Points the client at an install folder (and optionally a CD folder) through the
// registry stand-in, and restarts FileManager so that its search paths follow.
#pragma once
#include <string>

namespace kvtest {

// `hd` and `cd` are native folders ending in '/'; an empty `cd` removes the CD path.
// The registry values are written as an installer writes them (backslashes, "ExePath"
// naming the program file).
void useInstallFolder(const std::string& hd, const std::string& cd = "");

// A native path written with backslashes, as the registry values hold paths.
std::string toBackslashes(const std::string& path);

} // namespace kvtest
