// main() of every test executable: each run gets a private temporary folder as its
// current folder, configuration folder and runtime folder, so that logs, settings,
// the registry stand-in and lock files never land outside it.
#include "app/AppHooks.h"
#include "app/InstallKey.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    std::string base = std::filesystem::temp_directory_path().string() + "/kvtestrun-XXXXXX";
    if (!::mkdtemp(base.data())) return 2;
    std::filesystem::create_directories(base + "/config");
    std::filesystem::create_directories(base + "/runtime");
    ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (base + "/runtime").c_str(), 1);
    ::setenv("KV_HEADLESS", "1", 0);
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::error_code cd;
    std::filesystem::current_path(base, cd);
    if (cd) return 2;
    // As WinMain does: the registry learns the game's install key.
    plat::setInstallKey(kGameInstallKey);
    // and the lower layers' hook tables are filled; a test sets fakes over single entries.
    AppHooks::install();
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    if (std::getenv("KV_KEEP_TEST_DIR") == nullptr) std::filesystem::remove_all(base, ec);
    return rc;
}
