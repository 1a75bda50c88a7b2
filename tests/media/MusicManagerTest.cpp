// Music on the fake MIDI player (manual audio backend): every song of the table is a small
// MIDI file in the install folder; a test ends the playing song as the player would, and
// the end notice goes through the window queue to MusicManager::OnSongEnd.
#include "media/MusicManager.h"

#include "core/AppState.h"
#include "core/Settings.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Music.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "support/InstallFolder.h"
#include "support/datagen/SoundFiles.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/obj_mem.h"
#include "world/objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kvtest;

// Checks which song plays when, by driving MusicManager through requests, song ends, ticks and the
// player's war mode. The fixture puts a file behind every name of the song table, sets the music
// settings, opens the manual audio backend and stops the clock at a fixed time before it starts
// the manager. From there endSong passes the end notice from the queue to OnSongEnd, update runs
// the ticks that fades need, and playingName and GetState show the outcome. The war flag lives
// here, outside the player, so it can be set before a player exists.
bool g_atWar = false;

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Bytes song = midiFile({{60, 240}});
        // One short song serves for all names, as the tests tell songs apart by file name alone.
        for (const char* name : MusicManager::SongTable) ASSERT_TRUE(writeBytes(m_install.file(std::string("music/") + name), song));
        Music = 1;
        MusicVol = 255;
        CombatMusic = 1;
        setWar(false);
        plat::closeAudio();
        plat::setAudioBackend(plat::AudioBackend::Manual);
        ASSERT_TRUE(plat::openAudio());
        // Comes before the manager starts, because the manager notes the volume it finds and puts
        // it back at shutdown.
        plat::setMusicVolume(255);
        // The clock stands still until a test moves it, so the 10-second gap between songs is
        // under the test's control.
        plat::setFakeClock(true, 1000000);
        MusicManager::CMusicManager();
        drain();
    }
    void TearDown() override {
        // The manager closes its song and puts the volume back while the audio output is still
        // open.
        MusicManager::shutdown();
        leaveWorld();
        shutdownSequenceStarted = false;
        plat::setFakeClock(false);
        drain();
        plat::closeAudio();
    }

    static void drain() {
        plat::Msg m;
        while (plat::peekMessage(m)) {
        }
    }
    // The file name of the song the player has open ("" for none).
    static std::string playingName() {
        const std::string path = plat::fakeSongPath();
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // Ends the playing song; its notice goes through the queue to the window procedure's
    // handling. Returns the number of notices seen.
    static int endSong() {
        plat::endFakeSong();
        int notices = 0;
        plat::Msg m;
        while (plat::peekMessage(m))
            if (m.message == plat::MM_MCINOTIFY) {
                ++notices;
                // Starts the following song at once, so after endSong the playing name is already
                // the new one. That song has not ended, so the loop sees no second notice.
                MusicManager::OnSongEnd(uint32_t(m.lParam));
            }
        return notices;
    }
    static void update(int times) {
        for (int i = 0; i < times; ++i) MusicManager::Update();
    }
    void enterWorld() {
        m_player = new CPlayerMobile(0x1234, 400, 0);
        ASSERT_NE(m_player, nullptr);
        // A new player takes over the war mode set earlier, even when it was set with nobody in
        // the world.
        m_player->warMode = g_atWar;
        CObjectManager::SetPlayer(m_player);
    }
    // The player's war mode (kept for the next player made when none is in the world).
    void setWar(bool on) {
        g_atWar = on;
        if (m_player) m_player->warMode = on;
    }
    void leaveWorld() {
        if (!m_player) return;
        // The object manager lets go of the player before the reference is released, so it is not
        // left with a pointer to a destroyed object.
        CObjectManager::SetPlayer(nullptr);
        m_player->Release();
        m_player = nullptr;
    }

    InstallFolder m_install;
    CPlayerMobile* m_player = nullptr;
};

TEST_F(MusicTest, PlaySongCases) {
    struct Case {
        const char* what;
        void (*before)();
        int32_t index, replace, force;
        // 1 does not mean that a song started: a request for the current song, one with music off
        // and one made too soon also return 1 and change nothing. 0 is for an index outside the
        // table (0 to 48), a missing file and the shutdown sequence.
        int32_t result;
        const char* playing; // the song open afterwards, "" none
        int32_t fading;
    } cases[] = {
        {"the first request of song 0 is the current song", [] {}, 0, 1, 0, 1, "", 0},
        {"index 49", [] {}, 49, 1, 0, 0, "", 0},
        {"a 16-bit number read signed", [] {}, int16_t(0xFFF0), 1, 0, 0, "", 0},
        {"music off", [] { MusicManager::Enable(0); }, 8, 1, 0, 1, "", 0},
        {"the title song", [] {}, 8, 1, 0, 1, "stones2.mid", 0},
        {"within 10 s of the last start", [] { MusicManager::PlaySong(8, 1, 0); }, 9, 1, 0, 1, "stones2.mid", 0},
        {"10 s later: fades", [] {
             MusicManager::PlaySong(8, 1, 0);
             plat::advanceFakeClock(10000);
         }, 9, 1, 0, 1, "stones2.mid", 1},
        {"within 10 s across the tick count's wrap", [] {
             // Ten seconds after this start the count has wrapped round to 0x1710. Now, at
             // 0xFFFFF100, a comparison with that sum would take the time as over, while the
             // difference of 256 ms is still right.
             plat::setFakeClock(true, 0xFFFFF000u);
             MusicManager::PlaySong(8, 1, 0);
             plat::advanceFakeClock(256);
         }, 9, 1, 0, 1, "stones2.mid", 0},
        {"the death song is forced", [] { MusicManager::PlaySong(8, 1, 0); }, 42, 1, 1, 1, "stones2.mid", 1},
        {"a missing file", [] { plat::removeFile(MusicManager::GetSongPath("pirsto.mid").c_str()); }, 12, 1, 0, 0, "", 0},
        {"during the shutdown sequence", [] { shutdownSequenceStarted = true; }, 8, 1, 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh manager, so neither the current song nor the time of the last
        // start carries over.
        MusicManager::shutdown();
        MusicManager::CMusicManager();
        plat::setFakeClock(true, 1000000);
        shutdownSequenceStarted = false;
        c.before();
        EXPECT_EQ(MusicManager::PlaySong(c.index, c.replace, c.force), c.result);
        const MusicManager::State s = MusicManager::GetState();
        // A device of 0 means that no song is open.
        EXPECT_EQ(s.device != 0, *c.playing != 0);
        if (*c.playing) {
            EXPECT_EQ(playingName(), c.playing);
        }
        EXPECT_EQ(s.fading, c.fading);
        shutdownSequenceStarted = false;
        // Undoes the case that switched the music off.
        MusicManager::Enable(1);
    }
}

TEST_F(MusicTest, AReplacementWaitsForA26StepFadeAndTheLastRequestWins) {
    ASSERT_EQ(MusicManager::PlaySong(8, 1, 0), 1);
    // Without this the second request would fall within 10 s of the first and be ignored.
    plat::advanceFakeClock(10000);
    ASSERT_EQ(MusicManager::PlaySong(9, 1, 0), 1);
    EXPECT_EQ(MusicManager::GetState().currentSong, 9); // a queued song counts as started
    ASSERT_EQ(MusicManager::PlaySong(10, 1, 1), 1);     // during the fade: only the queued name changes
    EXPECT_STREQ(MusicManager::GetState().queuedSong, "halvena2.mid");
    for (int i = 1; i <= 25; ++i) {
        MusicManager::Update();
        // Each tick takes 10 off, so 25 ticks lead from 255 to 5. The 26th has no full step left:
        // it closes the old song, brings the volume back and starts the queued one.
        ASSERT_EQ(plat::getMusicVolume(), 255 - 10 * i) << i;
        ASSERT_EQ(playingName(), "stones2.mid");
    }
    MusicManager::Update();
    EXPECT_EQ(MusicManager::GetState().fading, 0);
    EXPECT_EQ(plat::getMusicVolume(), 255);
    EXPECT_EQ(playingName(), "halvena2.mid");
    EXPECT_EQ(endSong(), 1); // the faded song's close posted nothing; the new one's end does
}

TEST_F(MusicTest, SongEndsFollowTheTableBeforeLoginAndThePoolOrCombatSongsInTheWorld) {
    ASSERT_EQ(MusicManager::PlaySong(8, 1, 0), 1);
    std::vector<std::string> heard;
    // Before login: 0, 1, 2, ... in table order after the title song; 48 wraps to 0.
    for (int i = 0; i < 49; ++i) {
        // The notice count also proves that each song really started, as a song that is not
        // playing has no end to report.
        ASSERT_EQ(endSong(), 1);
        heard.push_back(playingName());
    }
    EXPECT_EQ(heard.front(), "oldkel01.mid");
    EXPECT_EQ(heard[1], "create1.mid");
    EXPECT_EQ(heard[48], "dunreath.mid");
    endSong();
    EXPECT_EQ(playingName(), "oldkel01.mid");
    EXPECT_EQ(MusicManager::GetState().nextSong, 1);

    // In the world the pool 0 to 8 cycles: after 8 comes 0.
    enterWorld();
    // Song 0 is playing here, so eight ends lead to song 8, the last of the pool.
    for (int i = 1; i <= 8; ++i) endSong();
    EXPECT_EQ(playingName(), "stones2.mid");
    EXPECT_EQ(MusicManager::GetState().nextSong, 0);
    endSong();
    EXPECT_EQ(playingName(), "oldkel01.mid");

    // At war with combat music on, 41 wraps to 38; off, the wrap is the pool's.
    setWar(true);
    CombatMusic = 1;
    // Songs 38 to 40 lie outside the pool, so the list is walked in table order without a player.
    // The war mode set above is kept for the next one.
    leaveWorld();
    for (int i = 0; i < 38; ++i) endSong(); // up to song 38 in table order
    enterWorld();
    // From song 38 the two ends lead to 39 and 40, and the next number, 41, turns back to 38.
    endSong();
    endSong();
    EXPECT_EQ(playingName(), "combat3.mid");
    EXPECT_EQ(MusicManager::GetState().nextSong, 38);
    endSong();
    EXPECT_EQ(playingName(), "combat1.mid");
}

TEST_F(MusicTest, ANoticeForASongNoLongerOpenIsDropped) {
    ASSERT_EQ(MusicManager::PlaySong(8, 1, 0), 1);
    const uint32_t title = MusicManager::GetState().device;
    plat::endFakeSong(); // its notice is on its way
    MusicManager::Stop();
    // Forced, as the clock has not moved since the title song started.
    ASSERT_EQ(MusicManager::PlaySong(9, 1, 1), 1);
    const MusicManager::State before = MusicManager::GetState();
    ASSERT_NE(before.device, title);
    // Passes on the late notice by its old id. Taken for the current song's end, it would cut the
    // new song off and move the list on by one.
    MusicManager::OnSongEnd(title);
    const MusicManager::State after = MusicManager::GetState();
    EXPECT_EQ(after.device, before.device);
    EXPECT_EQ(after.nextSong, before.nextSong);
    EXPECT_EQ(playingName(), "halvena1.mid");
}

TEST_F(MusicTest, OwnHaltsPostNoNotice) {
    struct Case {
        const char* what;
        void (*halt)();
    } cases[] = {
        {"Stop", [] { MusicManager::Stop(); }},
        {"Enable(0)", [] { MusicManager::Enable(0); }},
        {"the end of a fade", [] {
             // The time step lets the request through the 10-second rule, and the 26 ticks carry
             // the fade to the point where the old song is closed.
             plat::advanceFakeClock(10000);
             MusicManager::PlaySong(0, 1, 0);
             for (int i = 0; i < 26; ++i) MusicManager::Update();
         }},
        {"shutdown", [] { MusicManager::shutdown(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicManager::shutdown();
        MusicManager::CMusicManager();
        // Clears what the previous case or the restart left behind, so a notice counted below
        // belongs to this halt.
        drain();
        ASSERT_EQ(MusicManager::PlaySong(8, 1, 0), 1);
        c.halt();
        plat::Msg m;
        int notices = 0;
        while (plat::peekMessage(m)) notices += m.message == plat::MM_MCINOTIFY;
        EXPECT_EQ(notices, 0);
        MusicManager::Enable(1);
    }
}

TEST_F(MusicTest, WarModeBringsACombatSongAndPeaceARandomPoolSong) {
    enterWorld();
    // A fixed seed makes the random choices the same in every run.
    plat::seedRandom(7);
    ASSERT_EQ(MusicManager::PlaySong(8, 1, 0), 1);
    setWar(true);
    // The clock stands still during these ticks, so the change of war mode is not held back by the
    // 10-second gap.
    update(36 + 26); // within 36 ticks the choice, then the fade
    const int32_t combat = MusicManager::GetState().currentSong;
    EXPECT_GE(combat, 38);
    EXPECT_LE(combat, 40);
    EXPECT_EQ(playingName(), MusicManager::SongTable[combat]);
    setWar(false);
    update(36 + 26);
    const int32_t pool = MusicManager::GetState().currentSong;
    EXPECT_LT(pool, 9);
    EXPECT_EQ(playingName(), MusicManager::SongTable[pool]);
    // Combat music off: war mode keeps the pool song.
    CombatMusic = 0;
    setWar(true);
    // More than the 62 ticks that a choice and a fade would need, so a change to a combat song
    // would have shown.
    update(80);
    EXPECT_LT(MusicManager::GetState().currentSong, 9);
}

TEST_F(MusicTest, TheOutputVolumeFoundAtStartIsPutBackAtExit) {
    // The manager from SetUp has noted 255, so it is shut down and a new one started after the
    // volume is set to 200.
    MusicManager::shutdown();
    plat::setMusicVolume(200);
    MusicManager::CMusicManager();
    ASSERT_EQ(MusicManager::PlaySong(8, 1, 0), 1);
    EXPECT_EQ(plat::getMusicVolume(), 255); // the MusicVol setting, at the first start
    MusicManager::SetVolume(100);
    EXPECT_EQ(plat::getMusicVolume(), 100);
    MusicManager::shutdown();
    EXPECT_EQ(plat::getMusicVolume(), 200);
    EXPECT_EQ(playingName(), "");
}

TEST_F(MusicTest, SongsAreLookedForOnTheHardDiskThenOnTheCd) {
    TempDir cd;
    const Bytes song = midiFile({{60, 240}});
    // The name on the disc differs in case from the one asked for below: the search ignores case
    // and returns the path as it is written on the disc.
    ASSERT_TRUE(writeBytes(cd.file("client/Music/OnlyOnCd.MID"), song));
    useInstallFolder(m_install.path(), cd.path());
    EXPECT_EQ(MusicManager::GetSongPath("stones2.mid"), m_install.file("music/stones2.mid"));
    EXPECT_EQ(MusicManager::GetSongPath("onlyoncd.mid"), cd.file("client/Music/OnlyOnCd.MID"));
    // An empty path means that the song is in neither place.
    EXPECT_EQ(MusicManager::GetSongPath("nowhere.mid"), "");
}

} // namespace
