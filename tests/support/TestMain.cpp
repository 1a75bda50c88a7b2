// main() of every test executable. The process already runs in its private folder (the
// current folder, HOME, TMPDIR and the XDG_* folders; support/RunFolder.h), so logs,
// settings, the registry stand-in and lock files never land outside it.
#include "app/AppHooks.h"
#include "app/InstallKey.h"
#include "platform/Registry.h"
#include "support/RunFolder.h"
#include "support/Wiring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (kvtest::runFolder().empty()) return 2;
    ::setenv("KV_HEADLESS", "1", 0);
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    // As WinMain does: the registry learns the game's install key.
    plat::setInstallKey(kGameInstallKey);
    // and the lower layers' hook tables are filled; a test sets fakes over single entries.
    AppHooks::install();
    kvtest::keepProductionWiring();
    // Death tests re-run this program by its argv[0]; the folder changed before main(), so
    // a relative program path is made absolute from where the program was started.
    std::string self = argv[0] ? argv[0] : "";
    if (self.find('/') != std::string::npos) self = kvtest::fromStartFolder(self);
    if (!self.empty()) argv[0] = self.data();
    ::testing::InitGoogleTest(&argc, argv);
    // Every test starts from the production wiring, whatever the test before it set.
    struct StartFromProductionWiring : ::testing::EmptyTestEventListener {
        void OnTestStart(const ::testing::TestInfo&) override { kvtest::restoreProductionWiring(); }
    };
    ::testing::UnitTest::GetInstance()->listeners().Append(new StartFromProductionWiring);
    // A report file named on the command line is meant from where the tests were started.
    std::string output = GTEST_FLAG_GET(output);
    if (size_t colon = output.find(':'); colon != std::string::npos)
        GTEST_FLAG_SET(output, output.substr(0, colon + 1) + kvtest::fromStartFolder(output.substr(colon + 1)));
    return RUN_ALL_TESTS();
}
