/*
 * Holds the paths as plain constants, each taken from a macro that the build must define for this
 * file.
 */
#include "support/BuildPaths.h"

namespace kvtest {
const char* const sourceDirPath = KV_BUILD_SOURCE_DIR;
const char* const clientExePath = KV_BUILD_CLIENT_EXE;
const char* const viewExePath = KV_BUILD_VIEW_EXE;
const char* const transervExePath = KV_BUILD_TRANSERV_EXE;
const char* const buildDirPath = KV_BUILD_BINARY_DIR;
const char* const cmakeExePath = KV_BUILD_CMAKE;
} // namespace kvtest
