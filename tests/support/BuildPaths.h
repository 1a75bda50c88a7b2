// Where the build put the programs that tests start. The paths are compiled into one file
// of the test-support library only, so that every other test file compiles the same in any
// checkout and build folder (and the compiler cache can share it).
#pragma once

namespace kvtest {
extern const char* const sourceDirPath;
extern const char* const clientExePath;
extern const char* const viewExePath;
extern const char* const transervExePath;
extern const char* const buildDirPath; // the build folder (its install script is cmake_install.cmake)
extern const char* const cmakeExePath; // the cmake that configured it
} // namespace kvtest

#define KV_SOURCE_DIR (::kvtest::sourceDirPath)
#define KV_CLIENT_EXE (::kvtest::clientExePath)
#define KV_VIEW_EXE (::kvtest::viewExePath)
#define KV_TRANSERV_EXE (::kvtest::transervExePath)
#define KV_BUILD_DIR_PATH (::kvtest::buildDirPath)
#define KV_CMAKE_EXE (::kvtest::cmakeExePath)
