// The real client, started headless on a demo install folder and driven through its control
// channel, against the scripted test shard: what the shard receives at each screen and what
// the presented frames show. The frames are kept as BMP files in the test's folder (and, when
// KV_SHOTS names a folder, copied there for a person to look at).
#include "support/ClientControl.h"
#include "support/InstallFolder.h"
#include "support/Subprocess.h"
#include "support/TempDir.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DemoWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStartMs = 60000;

class LoginRoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kvtest::writeDemoInstall(install.path())); }
    void TearDown() override {
        if (client) {
            client->terminate();
            client->wait(20000);
        }
    }
    // Starts the client and takes its control channel.
    void start() {
        std::vector<std::string> env{"KV_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                     "XDG_RUNTIME_DIR=" + install.path() + "run", control.environment()};
        client = std::make_unique<kvtest::Subprocess>(KV_CLIENT_EXE, install.path(), env);
        ASSERT_TRUE(client->started());
        ASSERT_TRUE(control.accept(kStartMs)) << client->stderrText();
        ASSERT_TRUE(control.frames(2, kStartMs));
    }
    // The next frame, kept under `name`.
    void shot(const std::string& name) {
        const std::string path = install.file(name);
        ASSERT_TRUE(control.frame(path)) << name;
        if (const char* shots = std::getenv("KV_SHOTS"))
            std::filesystem::copy_file(path, std::string(shots) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    std::string log() const { return kvtest::readFile(install.file("KVReport0.log")); }

    kvtest::InstallFolder install;
    kvtest::ClientControl control;
    std::unique_ptr<kvtest::Subprocess> client;
};

TEST_F(LoginRoad, ControlChannelTakesInputAndGivesFrames) {
    start();
    shot("channel.bmp");
    EXPECT_EQ(control.width(), 640);
    EXPECT_EQ(control.height(), 480);
    EXPECT_TRUE(control.move(100, 100));
    EXPECT_TRUE(control.click(5, 5));
    EXPECT_TRUE(control.key(16));
    EXPECT_TRUE(control.text("abc"));
    EXPECT_FALSE(control.command("fly 1 2"));
    EXPECT_FALSE(control.command("click 1"));
    EXPECT_TRUE(control.frames(1));
    EXPECT_NE(log().find("ControlChannel: command not understood: fly 1 2"), std::string::npos);
}

} // namespace
