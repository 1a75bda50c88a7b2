// The private folder every program of the test tree runs in (test executables, benchmarks,
// fuzz targets, test-support tools). It is made before main() runs, by a static object that
// is linked into every executable that links the test-support library: a new temporary
// folder that is the current folder, the temporary folder (TMPDIR), HOME and every XDG_*
// folder of the process, so that logs, settings, the registry stand-in and lock files never
// land in the user's own folders. It is removed with everything in it when the program ends
// (unless KV_KEEP_TEST_DIR is set).
//
// A child process started from such a program (a death test, a fresh process of a test)
// inherits KV_RUN_FOLDER and keeps using its parent's folder: it neither makes one of its
// own nor removes it; the parent cleans up.
#pragma once
#include <string>

namespace kvtest {

// The private folder, without a trailing '/'; "" when none could be made.
const std::string& runFolder();
// The folder the program was started from, without a trailing '/'.
const std::string& startFolder();
// A path given on the command line, made absolute against the folder the program was
// started from ("" stays ""; an absolute path is returned as it is).
std::string fromStartFolder(const std::string& path);

} // namespace kvtest
