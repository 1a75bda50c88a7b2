// The real audio device through SDL's disk driver, which writes everything it would play
// (sound effects and MIDI alike) to a file at the pace of a sound card: sounds played
// through the managers are read back from that file.
#include "media/SoundManager.h"

#include "core/Settings.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Music.h"
#include "platform/Window.h"
#include "support/DataCache.h"
#include "support/InstallFolder.h"
#include "support/datagen/SoundFiles.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/obj_mem.h"
#include "world/objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace kvtest;

enum : int32_t { TONE = 2, LOOP = 6 };

struct Stereo {
    std::vector<int16_t> left, right;
};

class AudioDevice : public ::testing::Test {
protected:
    void SetUp() override {
        MulWriter mul(654);
        mul.add(TONE, soundRecord(toneSamples(440, 300, 12000)));
        mul.add(LOOP, soundRecord(toneSamples(330, 2000, 12000)));
        ASSERT_TRUE(writeSoundFiles(m_install.path(), mul));
        m_cache = std::make_unique<DataCacheSession>(m_install.path());
        Sound = 1;
        SoundVol = 255;
        ReverseSpeakers = 0;
        m_raw = m_install.file("device.raw");
        plat::closeAudio();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", m_raw.c_str(), 1);
        plat::setAudioBackend(plat::AudioBackend::Device);
        SoundManager::CSoundManager();
        SoundManager::Init();
        ASSERT_TRUE(SoundManager::HasPrimary()) << "the disk driver did not open";
    }
    void TearDown() override {
        if (m_player) {
            CObjectManager::SetPlayer(nullptr);
            m_player->Release();
        }
        SoundManager::shutdown();
        plat::closeAudio();
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        plat::setAudioBackend(plat::AudioBackend::Manual);
        m_cache.reset();
    }
    // Services the channels every 10 ms for `ms` of real time.
    static void serviceFor(int ms) {
        for (int t = 0; t < ms; t += 10) {
            SoundManager::Service();
            plat::sleepMs(10);
        }
    }
    // Waits up to 15 s (or `ms`) for the end-of-song notice of song `id` in the main queue.
    static bool songEnds(uint32_t id) { return songEndsWithin(id, 15000); }
    static bool songEndsWithin(uint32_t id, int ms) {
        plat::Msg m;
        for (int waited = 0; waited < ms; waited += 50) {
            plat::waitMessage(50);
            while (plat::peekMessage(m))
                if (m.message == plat::MM_MCINOTIFY && uint32_t(m.lParam) == id) return true;
        }
        return false;
    }
    // Writes a song file into the install folder and empties the main queue, so that only
    // notices of what the test plays arrive; returns the file's path.
    std::string songFile(const char* name, const Bytes& midi) {
        const std::string path = m_install.write(name, std::string(midi.begin(), midi.end()));
        plat::Msg m;
        while (plat::peekMessage(m)) {
        }
        return path;
    }
    // Closes the device and reads what it wrote, from the first sound on.
    Stereo heard() {
        SoundManager::shutdown();
        const std::string raw = readFile(m_raw);
        Stereo s;
        bool started = false;
        for (size_t i = 0; i + 3 < raw.size(); i += 4) {
            const int16_t l = int16_t(uint16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8));
            const int16_t r = int16_t(uint16_t(uint8_t(raw[i + 2]) | uint8_t(raw[i + 3]) << 8));
            started |= l != 0 || r != 0;
            if (!started) continue;
            s.left.push_back(l);
            s.right.push_back(r);
        }
        return s;
    }
    static double rms(const std::vector<int16_t>& v, size_t from, size_t to) {
        double sum = 0;
        to = std::min(to, v.size());
        for (size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
        return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
    }

    // The player stands at (1000, 1000).
    void placePlayer() {
        m_player = new CPlayerMobile(0x1234, 400, 0);
        ASSERT_NE(m_player, nullptr);
        m_player->x = 1000;
        m_player->y = 1000;
        CObjectManager::SetPlayer(m_player);
    }

    InstallFolder m_install;
    std::unique_ptr<DataCacheSession> m_cache;
    std::string m_raw;
    CPlayerMobile* m_player = nullptr;
};

TEST_F(AudioDevice, ASoundAtThePlayersCellIsEqualOnBothSides) {
    placePlayer();
    ASSERT_GE(SoundManager::PlaySoundAt(TONE, MapPoint{1000, 1000}, 1.0f, 0, 0, 0), 0);
    serviceFor(600);
    const Stereo s = heard();
    ASSERT_GT(s.left.size(), 10000u) << "nothing was heard";
    EXPECT_GT(rms(s.left, 0, 10000), 5000.0);
    EXPECT_EQ(s.left, s.right);
}

TEST_F(AudioDevice, ASound36CellsToTheRightIsHeardOnTheRightTheLeft25DbDown) {
    placePlayer();
    ASSERT_GE(SoundManager::PlaySoundAt(TONE, MapPoint{1018, 982}, 1.0f, 0, 0, 0), 0);
    serviceFor(600);
    const Stereo s = heard();
    const double right = rms(s.right, 0, 10000), left = rms(s.left, 0, 10000);
    ASSERT_GT(right, 0.0);
    // The whole sound at -25 dB (distance 18), the left side a further 25 dB down.
    EXPECT_NEAR(20.0 * std::log10(right / (12000 / std::sqrt(2.0))), -25.0, 1.0);
    EXPECT_NEAR(20.0 * std::log10(left / right), -25.0, 1.0);
}

TEST_F(AudioDevice, TheAmbientLoopRisesAsItFadesIn) {
    SoundManager::SetAmbient(LOOP);
    serviceFor(1300); // the fade takes 15 services (150 ms or a little more); then it holds
    const Stereo s = heard();
    const size_t window = 2205; // 50 ms
    const double start = rms(s.left, 0, window), held = rms(s.left, 15 * window, 16 * window);
    ASSERT_GT(start, 0.0);
    // From -25 dB up to -22 dB: the first 50 ms lie at most 3 dB under the level held.
    const double rise = 20.0 * std::log10(held / start);
    EXPECT_GT(rise, 1.5);
    EXPECT_LT(rise, 3.3);
}

TEST_F(AudioDevice, AMidiSongIsHeardAndItsEndReachesTheMainQueue) {
    const Bytes midi = midiFile({{60, 240}, {64, 240}, {67, 240}}, 0, 400000);
    const std::string path = songFile("song.mid", midi);
    const uint32_t id = plat::openSong(path.c_str());
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(plat::playSong(id));
    EXPECT_TRUE(songEnds(id)) << "no end-of-song notice";
    EXPECT_FALSE(plat::songPlaying(id));
    plat::closeSong(id);
    const Stereo s = heard();
    EXPECT_GT(rms(s.left, 0, 44100), 100.0) << "the song was silent";
}

// Songs one after another on the one synthesiser: a song after a song, and the first one
// again, play to their ends as the first did.
TEST_F(AudioDevice, SongsOneAfterAnotherAreEachHeardToTheirEnds) {
    const Bytes first = midiFile({{60, 240}, {64, 240}}, 0, 400000);
    const Bytes second = midiFile({{67, 240}, {72, 240}}, 24, 400000);
    const std::string a = songFile("a.mid", first), b = songFile("b.mid", second);
    std::vector<uint32_t> ids;
    for (const std::string* path : {&a, &b, &a}) {
        const uint32_t id = plat::openSong(path->c_str());
        ASSERT_NE(id, 0u);
        for (uint32_t before : ids) EXPECT_FALSE(plat::songIsOpen(before));
        ASSERT_TRUE(plat::playSong(id));
        EXPECT_TRUE(songEnds(id)) << "no end-of-song notice for song " << ids.size();
        EXPECT_FALSE(plat::songPlaying(id));
        ids.push_back(id);
    }
    plat::closeSong(ids.back());
    const Stereo s = heard();
    // Three songs of 0.6 s each: the last third of what was played holds the last one.
    EXPECT_GT(rms(s.left, s.left.size() * 2 / 3, s.left.size()), 100.0) << "the last song was silent";
}

// The synthesiser is kept from song to song: a song played again starts from its beginning
// and ends again, at the volume set meanwhile (half the volume, half the level).
TEST_F(AudioDevice, ASongPlayedAgainIsHeardAgainAtTheVolumeSetMeanwhile) {
    const Bytes midi = midiFile({{60, 240}, {64, 240}, {67, 240}}, 0, 400000);
    const std::string path = songFile("again.mid", midi);
    plat::setMusicVolume(255);
    const uint32_t id = plat::openSong(path.c_str());
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(plat::playSong(id));
    ASSERT_TRUE(songEnds(id)) << "no end-of-song notice the first time";
    plat::sleepMs(300); // a stretch of silence between the two
    plat::setMusicVolume(128);
    ASSERT_TRUE(plat::playSong(id));
    EXPECT_TRUE(songEnds(id)) << "no end-of-song notice the second time";
    plat::closeSong(id);
    plat::setMusicVolume(255);
    const Stereo s = heard();
    // The two plays, split at the longest run of silence.
    size_t best = 0, bestAt = 0;
    for (size_t i = 0, run = 0; i < s.left.size(); ++i) {
        run = s.left[i] == 0 && s.right[i] == 0 ? run + 1 : 0;
        if (run > best) best = run, bestAt = i + 1 - run;
    }
    ASSERT_GT(best, 4410u) << "the song was not played twice";
    const size_t second = bestAt + best;
    const double first = rms(s.left, 0, bestAt), again = rms(s.left, second, second + bestAt);
    EXPECT_GT(first, 100.0) << "the first play was silent";
    EXPECT_GT(again, 0.4 * first) << "the second play is too quiet";
    EXPECT_LT(again, 0.6 * first) << "the second play is too loud";
}

// A song halted midway falls silent at once (nothing of it sounds on) and posts no notice.
TEST_F(AudioDevice, ASongHaltedMidwayFallsSilentAndPostsNoNotice) {
    const Bytes midi = midiFile({{60, 2400}, {64, 2400}}, 0, 400000);
    const std::string path = songFile("long.mid", midi);
    const uint32_t id = plat::openSong(path.c_str());
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(plat::playSong(id));
    plat::sleepMs(400);
    EXPECT_TRUE(plat::songPlaying(id));
    plat::closeSong(id);
    EXPECT_FALSE(plat::songPlaying(id));
    EXPECT_FALSE(songEndsWithin(id, 1000)) << "a halted song posted an end-of-song notice";
    const Stereo s = heard();
    ASSERT_GT(s.left.size(), 44100u / 2);
    EXPECT_GT(rms(s.left, 0, 4410), 100.0) << "the song was silent";
    EXPECT_LT(rms(s.left, s.left.size() - 22050, s.left.size()), 1.0) << "the halted song sounds on";
}

} // namespace
