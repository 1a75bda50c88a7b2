// The emulated streamed buffers and the fake MIDI player, on the manual backend.
#include "platform/Audio.h"
#include "platform/Music.h"
#include "platform/Window.h"
#include "support/TempDir.h"
#include "support/datagen/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace plat;

namespace {

// Checks buffer mixing, buffer states and the fake song player with the output pulled by hand. On
// the manual backend a test asks for sound through mixAudio, so samples and cursors can be checked
// frame by frame. The fixture opens the device, starts the primary and empties the message queue;
// a test then fills a ring through monoBuffer, plays it, calls mix and compares the frames or the
// byte cursor. Device, primary and queue are global, so each test begins with a close and a
// reopen.
class AudioOutput : public ::testing::Test {
protected:
    void SetUp() override {
        closeAudio();
        setAudioBackend(AudioBackend::Manual);
        ASSERT_TRUE(openAudio());
        ASSERT_EQ(playPrimary(), AudioResult::Ok);
        Msg m;
        // A notice left over from an earlier test would otherwise be taken for this test's own in
        // the song test.
        while (peekMessage(m)) {
        }
    }
    void TearDown() override { closeAudio(); }

    // A mono buffer at the output rate, so output frame i is ring sample i.
    std::unique_ptr<AudioBuffer> monoBuffer(const std::vector<int16_t>& samples, uint32_t rate = AUDIO_OUTPUT_RATE) {
        // The size is in bytes, two to a 16-bit mono sample.
        std::unique_ptr<AudioBuffer> b(AudioBuffer::create(uint32_t(samples.size() * 2), 1, rate));
        void *p1, *p2;
        uint32_t n1, n2;
        EXPECT_EQ(b->lock(0, b->size(), &p1, &n1, &p2, &n2), AudioResult::Ok);
        // A lock of the whole ring from offset 0 does not wrap, so the first piece holds all the
        // samples and the second can be ignored.
        std::memcpy(p1, samples.data(), n1);
        b->unlock();
        return b;
    }
    // Output is interleaved stereo: frame i has its left sample at out[2 * i] and its right one at
    // out[2 * i + 1].
    static std::vector<int16_t> mix(int32_t frames) {
        std::vector<int16_t> out(size_t(frames) * 2, 0);
        mixAudio(out.data(), frames);
        return out;
    }
    static uint32_t playCursor(const AudioBuffer& b) {
        uint32_t p = 0, w = 0;
        b.getCurrentPosition(&p, &w);
        return p;
    }
};

TEST_F(AudioOutput, VolumeAndPanScaleEachSide) {
    // Volume and pan are in hundredths of a decibel, so a value v scales by 10^(v / 2000): -2000
    // gives 0.1. Pan lowers one side only and adds to the volume: volume -1000 with pan -4000
    // leaves the right side at -5000, which is 10^-2.5.
    struct Case {
        int32_t volume, pan;
        double left, right;
    } cases[] = {
        {0, 0, 1.0, 1.0},
        {-2000, 0, 0.1, 0.1},
        {0, 2000, 0.1, 1.0}, // panned right: the left side 20 dB down
        {0, -2500, 1.0, std::pow(10.0, -1.25)},
        {-1000, -4000, std::pow(10.0, -0.5), std::pow(10.0, -2.5)},
        {-10000, 0, 0.0, 0.0},     // the bottom of the range is silence
        {-20000, 50000, 0.0, 0.0}, // clamped, not refused
    };
    for (const Case& c : cases) {
        auto b = monoBuffer(std::vector<int16_t>(64, 10000));
        ASSERT_EQ(b->setVolume(c.volume), AudioResult::Ok);
        ASSERT_EQ(b->setPan(c.pan), AudioResult::Ok);
        b->play(true);
        auto out = mix(16);
        EXPECT_NEAR(out[0], 10000 * c.left, 1.0) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], 10000 * c.right, 1.0) << c.volume << " " << c.pan;
    }
}

TEST_F(AudioOutput, TheCursorMovesAtTheBuffersFrequencyAndLoops) {
    struct Case {
        uint32_t rate, frequency;
        int32_t outFrames;
        uint32_t cursorFrames; // expected, mod the ring of 4096 frames
    } cases[] = {
        {44100, 0, 1000, 1000},
        {22050, 0, 1000, 500},
        {22050, 44100, 1000, 1000},  // frequency overrides the buffer's rate
        {22048, 0, 44100, 22048 % 4096},
        {11025, 0, 44100 * 2, 22050 % 4096},
        {22050, 100000, 1000, 2267},           // more than a frame a frame
        {44100, 200000, 44100, 200000 % 4096}, // round the ring many times
    };
    for (const Case& c : cases) {
        auto b = monoBuffer(std::vector<int16_t>(4096, 0), c.rate);
        b->setFrequency(c.frequency);
        b->play(true);
        // Mixing in uneven blocks (1000 frames are 700 and 300) shows that the fraction of a frame
        // is carried from call to call. At 22048 a block moves the cursor 349.97 frames; cut to
        // 349 each time, 63 blocks would end at 21987 and not at 22048.
        for (int32_t left = c.outFrames; left > 0; left -= 700) mix(std::min(left, 700));
        // The cursor counts bytes, hence the factor 2.
        EXPECT_EQ(playCursor(*b), c.cursorFrames * 2) << c.rate << " " << c.frequency;
        uint32_t status = 0;
        b->getStatus(&status);
        EXPECT_EQ(status, AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING);
    }
}

TEST_F(AudioOutput, SamplesComeOutInOrderWithInterpolationAndStopAtTheEndWithoutLoop) {
    std::vector<int16_t> ramp(100);
    for (int i = 0; i < 100; ++i) ramp[size_t(i)] = int16_t(i * 100);
    auto b = monoBuffer(ramp, AUDIO_OUTPUT_RATE / 2);
    b->play(false);
    auto out = mix(250);
    // Half rate: every second output frame lies halfway between two samples.
    EXPECT_EQ(out[0], 0);
    // Output frame 1 reads ring position 0.5, halfway between 0 and 100. Frame 150 below reads
    // position 75, the sample 7500, and the 100 samples last for 200 output frames.
    EXPECT_EQ(out[2], 50);
    EXPECT_EQ(out[4], 100);
    EXPECT_EQ(out[2 * 150], 7500);
    // Past the end it stops: silence, and the buffer reports stopped.
    EXPECT_EQ(out[2 * 210], 0);
    // Starts as 1 so that the 0 below can only come from getStatus.
    uint32_t status = 1;
    b->getStatus(&status);
    EXPECT_EQ(status, 0u);
}

TEST_F(AudioOutput, MixAddsWithSaturationAndThePrimaryGatesIt) {
    auto a = monoBuffer(std::vector<int16_t>(64, 30000));
    auto b = monoBuffer(std::vector<int16_t>(64, 30000));
    a->play(true);
    b->play(true);
    std::vector<int16_t> out(8, -1000);
    mixAudio(out.data(), 4);
    // The two buffers alone sum to 60000, beyond 16 bits, so the result is held at 32767 instead
    // of wrapping to a negative sample.
    EXPECT_EQ(out[0], 32767);
    stopPrimary();
    auto quiet = mix(4);
    EXPECT_EQ(quiet, std::vector<int16_t>(8, 0));
    // The first mix of 4 frames moved the cursor 8 bytes; the second added nothing.
    EXPECT_EQ(playCursor(*a), 8u); // did not move while the primary was stopped
    playPrimary();
}

TEST_F(AudioOutput, LockGivesOneOrTwoPiecesAndRefusesBadRegions) {
    std::unique_ptr<AudioBuffer> b(AudioBuffer::create(1000, 1, 22050));
    void *p1, *p2;
    uint32_t n1, n2;
    // Bytes 900 to 1199 run over the end of a 1000-byte ring: 100 bytes up to the end, then 200
    // from the start. The second pointer is therefore the ring's base, 900 bytes below the first.
    ASSERT_EQ(b->lock(900, 300, &p1, &n1, &p2, &n2), AudioResult::Ok);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 200u);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 900);
    EXPECT_EQ(b->lock(0, 10, &p1, &n1, &p2, &n2), AudioResult::InvalidCall); // already locked
    EXPECT_EQ(b->unlock(), AudioResult::Ok);
    EXPECT_EQ(b->unlock(), AudioResult::InvalidCall);

    // In order: an offset at the ring's end, no bytes, more bytes than the ring has, and a start
    // in the middle of a 16-bit sample. The buffer is unlocked by now, so the refusals come from
    // the arguments.
    struct Bad {
        uint32_t offset, bytes;
    } bad[] = {{1000, 10}, {0, 0}, {0, 1002}, {1, 1}};
    for (const Bad& c : bad) EXPECT_EQ(b->lock(c.offset, c.bytes, &p1, &n1, &p2, &n2), AudioResult::InvalidParam);
    // This region needs two pieces, and there is nowhere to return the second.
    EXPECT_EQ(b->lock(900, 300, &p1, &n1, nullptr, nullptr), AudioResult::InvalidParam);
    // Creation refusals.
    AudioResult r;
    // Three channels are a format error, while one byte is too small to hold a 16-bit sample and
    // counts as a bad parameter.
    EXPECT_EQ(AudioBuffer::create(1000, 3, 22050, &r), nullptr);
    EXPECT_EQ(r, AudioResult::BadFormat);
    EXPECT_EQ(AudioBuffer::create(1, 1, 22050, &r), nullptr);
    EXPECT_EQ(r, AudioResult::InvalidParam);
}

TEST_F(AudioOutput, TheWriteCursorLeadsWhilePlaying) {
    auto b = monoBuffer(std::vector<int16_t>(4096, 0), 22048);
    uint32_t p, w;
    b->getCurrentPosition(&p, &w);
    EXPECT_EQ(w, p);
    b->play(true);
    b->getCurrentPosition(&p, &w);
    // The lead is a hundredth of a second in whole frames: 22048 / 100 gives 220, at two bytes
    // each. A stopped buffer has no lead.
    EXPECT_EQ(w, p + 220 * 2);
}

TEST_F(AudioOutput, ALostBufferRefusesUntilRestoredAndComesBackSilent) {
    auto b = monoBuffer(std::vector<int16_t>(64, 5000));
    b->play(true);
    b->markLost();
    uint32_t status = 0;
    b->getStatus(&status);
    EXPECT_EQ(status, AUDIO_STATUS_LOST);
    void *p1, *p2;
    uint32_t n1, n2;
    EXPECT_EQ(b->lock(0, 8, &p1, &n1, &p2, &n2), AudioResult::BufferLost);
    EXPECT_EQ(b->play(true), AudioResult::BufferLost);
    EXPECT_EQ(mix(4), std::vector<int16_t>(8, 0));
    EXPECT_EQ(b->restore(), AudioResult::Ok);
    EXPECT_EQ(b->play(true), AudioResult::Ok);
    // Restoring brings back the memory but not the 5000s written before, so the owner has to fill
    // the buffer again.
    EXPECT_EQ(mix(4), std::vector<int16_t>(8, 0));
}

// ---- the fake MIDI player ----

TEST_F(AudioOutput, FakeSongEndPostsTheNoticeWithItsIdAndOwnHaltsPostNothing) {
    kvtest::TempDir dir;
    const kvtest::Bytes midi = kvtest::midiFile({{60, 480}});
    const std::string a = dir.write("a.mid", midi.data(), midi.size());
    const std::string b = dir.write("b.mid", midi.data(), midi.size());
    // Id 0 means that no song was opened, for a file that is not MIDI as for one that does not
    // exist.
    EXPECT_EQ(openSong(dir.write("bad.mid", "not a song").c_str()), 0u);
    EXPECT_EQ(openSong(dir.file("missing.mid").c_str()), 0u);

    const uint32_t first = openSong(a.c_str());
    ASSERT_NE(first, 0u);
    EXPECT_FALSE(songPlaying(first));
    ASSERT_TRUE(playSong(first));
    EXPECT_TRUE(songPlaying(first));
    EXPECT_EQ(fakeSongPath(), a);
    endFakeSong();
    EXPECT_FALSE(songPlaying(first));
    EXPECT_TRUE(songIsOpen(first)); // stopped, still open
    Msg m;
    ASSERT_TRUE(peekMessage(m));
    EXPECT_EQ(m.message, MM_MCINOTIFY);
    EXPECT_EQ(m.wParam, MCI_NOTIFY_SUCCESSFUL);
    // The notice carries the song's id, which lets a receiver tell a late notice from one for the
    // current song.
    EXPECT_EQ(uint32_t(m.lParam), first);

    // Opening another closes the first; closing a playing song posts nothing.
    const uint32_t second = openSong(b.c_str());
    EXPECT_NE(second, first);
    EXPECT_FALSE(songIsOpen(first));
    EXPECT_FALSE(playSong(first));
    playSong(second);
    closeSong(second);
    EXPECT_FALSE(songIsOpen(second));
    // With no song open, ending one does nothing, so the queue is still empty below.
    endFakeSong();
    EXPECT_FALSE(peekMessage(m));

    // Volumes outside 0 to 255 are clamped to the nearer end.
    setMusicVolume(300);
    EXPECT_EQ(getMusicVolume(), 255);
    setMusicVolume(-4);
    EXPECT_EQ(getMusicVolume(), 0);
    setMusicVolume(255);
}

} // namespace
