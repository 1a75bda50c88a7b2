// The real client, headless with SDL's disk audio driver, on the demo install: the title
// song plays, its end notice reaches the main window's queue, and the next song follows.
#include "support/InstallFolder.h"
#include "support/Subprocess.h"
#include "support/datagen/DemoWorld.h"
#include "support/datagen/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

TEST(ClientMusic, TheTitleSongPlaysAndTheNextFollowsOnTheDiskDriver) {
    kvtest::InstallFolder install;
    ASSERT_TRUE(kvtest::writeDemoInstall(install.path()));
    // A short title song, so that its end comes soon.
    ASSERT_TRUE(kvtest::writeBytes(install.file("music/stones2.mid"), kvtest::midiFile({{64, 240}, {67, 240}})));
    const std::string raw = install.file("client.raw");
    kvtest::Subprocess client(KV_CLIENT_EXE, install.path(),
                              {"KV_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
                               "SDL_DISKAUDIOFILE=" + raw, "XDG_RUNTIME_DIR=" + install.path() + "run"});
    const std::string log = install.file("KVReport0.log");
    EXPECT_TRUE(kvtest::waitForFileText(log, "MusicManager::OpenSong: playing 'stones2.mid'", 30000))
        << client.stderrText();
    EXPECT_TRUE(kvtest::waitForFileText(log, "MusicManager::OpenSong: playing 'oldkel01.mid'", 30000))
        << "the song after the title song did not start\n" << client.stderrText();
    client.terminate();
    ASSERT_TRUE(client.wait(20000));
    EXPECT_EQ(client.exitCode(), 0) << client.stderrText();
    // What the device played is not silence.
    const std::string pcm = kvtest::readFile(raw);
    int peak = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2)
        peak = std::max(peak, std::abs(int(int16_t(uint16_t(uint8_t(pcm[i]) | uint8_t(pcm[i + 1]) << 8)))));
    EXPECT_GT(peak, 1000);
}

} // namespace
