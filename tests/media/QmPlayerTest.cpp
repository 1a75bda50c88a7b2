// The movie player stepped by hand: chunk reading and read-ahead, the stores, the feeder on
// the manual audio backend, the play loop, the present and the subtitle.
#include "media/QmPlayer.h"

#include "LanguageSection.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/PresentTarget.h"
#include "support/ReportCapture.h"
#include "support/TempDir.h"
#include "support/datagen/LanguageFiles.h"
#include "support/datagen/QmFrames.h"
#include "support/datagen/QmWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>

#include "QmTestTargets.h"

using namespace kvtest;

namespace {

// A player over movie bytes in memory (the caller's-file mode), on a 5-6-5 display.
struct Movie {
    QmBytes bytes;
    QmPlayParams params;
    std::unique_ptr<QmPlayer> player = std::make_unique<QmPlayer>();
    explicit Movie(const QmBytes& b, bool preRead = false, uint32_t flags = 0) : bytes(b) {
        if (bytes.empty()) bytes.push_back(0);
        params.flags = flags | QM_CALLER_FILE;
        params.file = fmemopen(bytes.data(), b.size(), "rb");
        params.redMask = 0xF800;
        params.greenMask = 0x07E0;
        player->params = &params;
        params.player = player.get();
        EXPECT_EQ(QmOpenFile(nullptr, *player, preRead), 0);
        EXPECT_TRUE(QmInitSurfaces(player->decoder, params, 0xF800, 0x07E0, 0x001F));
    }
    ~Movie() {
        StopAudioStreamThread(*player);
        MovieAudioReleaseBuffer(*player);
        std::fclose(params.file);
    }
    int32_t read() { return QmReadChunk(*player); }
};

QmBytes filled(size_t n, uint8_t seed) {
    QmBytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

uint64_t checksum(const uint8_t* d, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) h = (h ^ d[i]) * 1099511628211ull;
    return h;
}

TEST(QmChunks, EveryTagSpellingIsHandledByItsKind) {
    const QmBytes frame = qmSampleFrames(16, 16).key;
    struct Case {
        const char* tag;
        bool audioFile;
        int32_t result;
        int32_t type; // stored video type
    } cases[] = {
        {"SCHl", true, QM_READ_HEADER, 0}, {"lHCS", true, QM_READ_HEADER, 0}, {"1SNh", true, QM_READ_HEADER, 0},
        {"SEAD", true, QM_READ_HEADER, 0},
        {"SCCl", true, QM_READ_SKIPPED, 0}, {"lCCS", true, QM_READ_SKIPPED, 0},
        {"SCLl", true, QM_READ_SKIPPED, 0}, {"lLCS", true, QM_READ_SKIPPED, 0},
        {"SCDl", true, QM_READ_AUDIO, 0}, {"1SNd", true, QM_READ_AUDIO, 0},
        {"SNDC", true, QM_READ_AUDIO, 0}, {"CDNS", true, QM_READ_AUDIO, 0},
        {"SCDl", false, QM_READ_SKIPPED, 0}, {"CDNS", false, QM_READ_SKIPPED, 0},
        {"SCEl", true, QM_READ_END, 0}, {"1SNe", false, QM_READ_END, 0}, {"SEND", false, QM_READ_END, 0},
        {"kVGT", false, QM_READ_VIDEO, 1}, {"TGVk", false, QM_READ_VIDEO, 1},
        {"fVGT", false, QM_READ_VIDEO, 2}, {"TGVf", false, QM_READ_VIDEO, 2},
        {"pQGT", false, QM_READ_VIDEO, 3}, {"MQmf", false, QM_READ_VIDEO, 3},
        {"pIQT", false, QM_READ_VIDEO, 4}, {"Qm2f", false, QM_READ_VIDEO, 4},
        {"XYZW", false, QM_READ_ERROR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        QmWriter w;
        if (c.audioFile) w.audioHeader(qmImaHeader());
        const bool header = std::string(c.tag) == "SCHl" || std::string(c.tag) == "lHCS" || std::string(c.tag) == "1SNh";
        if (header) w.audioHeader(qmImaHeader(11025), c.tag);
        else w.chunk(c.tag, c.type ? frame : QmBytes(40, 0x11));
        Movie m(w.bytes());
        if (c.audioFile) {
            ASSERT_EQ(m.read(), QM_READ_HEADER);
        }
        EXPECT_EQ(m.read(), c.result);
        if (header) {
            EXPECT_EQ(m.player->format.sampleRate, 11025);
        }
        if (std::string(c.tag) == "SEAD") {
            EXPECT_EQ(m.player->format.compression, QM_AUDIO_IMA_ADPCM);
            EXPECT_EQ(m.player->format.channels, 2);
            EXPECT_EQ(m.player->format.sampleRate, 22050);
        }
        if (c.type) {
            ASSERT_EQ(m.player->videoCount(), 1u);
            EXPECT_EQ(m.player->video[0].type, c.type);
            EXPECT_EQ(m.player->video[0].size, frame.size());
        }
        if (c.result == QM_READ_AUDIO) {
            EXPECT_EQ(m.player->audio[0].length, 40u * 4);
        }
        if (c.result == QM_READ_END) {
            EXPECT_EQ(m.read(), QM_READ_END);
        }
    }
}

TEST(QmChunks, UnknownTagCostsEightBytesAndReadingGoesOn) {
    // The unknown chunk's payload is itself a bookkeeping chunk, read next.
    QmBytes inner = {'S', 'C', 'C', 'l', 8, 0, 0, 0};
    Movie m(QmWriter().chunk("ABCD", inner).video(1, qmSampleFrames(16, 16).key).end().bytes());
    EXPECT_EQ(m.read(), QM_READ_ERROR);
    EXPECT_EQ(m.read(), QM_READ_SKIPPED);
    EXPECT_EQ(m.read(), QM_READ_VIDEO);
    EXPECT_EQ(m.read(), QM_READ_END);
}

TEST(QmChunks, AudioIsDetectedByTheFirstTag) {
    struct Case {
        const char* first;
        bool audio;
    } cases[] = {{"SEAD", true}, {"SCHl", true}, {"1SNh", true}, {"lHCS", false}, {"kVGT", false}, {"SCDl", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Movie m(QmWriter().chunk(c.first, QmBytes(8, 0)).bytes());
        EXPECT_EQ(m.params.hasAudio != 0, c.audio);
    }
}

TEST(QmChunks, AudioHeaderFieldsDefaultsAndSignExtension) {
    struct Case {
        const char* name;
        std::vector<QmHeaderField> fields;
        QmBytes before;
        bool noEnd;
        int32_t width, channels, compression, rate;
        bool supported;
    } cases[] = {
        {"defaults", {}, {}, false, 16, 1, 0, 22050, true},
        {"records before 0xFD skipped", {{0x82, 2, 1}}, {0x82, 1, 9, 0x84, 2, 0, 0}, false, 16, 2, 0, 22050, true},
        {"all fields", {{0x81, 8, 1}, {0x82, 2, 2}, {0x83, 7, 1}, {0x84, 44100, 3}, {0x99, 5, 2}}, {}, false, 8, 2, 7, 44100, true},
        {"one byte sign-extended", {{0x82, 0xFF, 1}}, {}, false, 16, -1, 0, 22050, false},
        {"two bytes sign-extended", {{0x84, 0x8000, 2}}, {}, false, 16, 1, 0, -32768, false},
        {"four bytes not extended", {{0x84, 0x00010000, 4}}, {}, false, 16, 1, 0, 65536, true},
        {"six bytes keep the low four", {{0x84, 0x0102000055F0LL, 6}}, {}, false, 16, 1, 0, 0x55F0, true},
        {"fields after 0x8A ignored", {{0x82, 2, 1}}, {}, false, 16, 2, 0, 22050, true},
        {"no end tag stops at the payload end", {{0x82, 2, 1}, {0x84, 8000, 2}}, {}, true, 16, 2, 0, 8000, true},
        {"three channels", {{0x82, 3, 1}}, {}, false, 16, 3, 0, 22050, false},
        {"rate too low", {{0x84, 999, 2}}, {}, false, 16, 1, 0, 999, false},
        {"rate too high", {{0x84, 96001, 4}}, {}, false, 16, 1, 0, 96001, false},
        {"no decoder", {{0x83, 3, 1}}, {}, false, 16, 1, 3, 22050, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QmWriter w;
        w.audioHeader(c.fields, "SCHl", c.before, c.noEnd);
        QmBytes bytes = w.bytes();
        Movie m(bytes);
        ReportCapture log;
        ASSERT_EQ(m.read(), QM_READ_HEADER);
        EXPECT_EQ(m.player->format.sampleWidth, c.width);
        EXPECT_EQ(m.player->format.channels, c.channels);
        EXPECT_EQ(m.player->format.compression, c.compression);
        EXPECT_EQ(m.player->format.sampleRate, c.rate);
        EXPECT_EQ(m.player->audioSupported, c.supported);
    }
    // A header cut inside a record's length never reads past the payload.
    Movie m(QmWriter().chunk("SCHl", {0, 0, 0, 0, 0x10, 200}).chunk("SCHl", {0, 0, 0, 0, 0xFD, 0x84, 4, 1}).bytes());
    EXPECT_EQ(m.read(), QM_READ_HEADER);
    EXPECT_EQ(m.read(), QM_READ_HEADER);
    EXPECT_EQ(m.player->format.sampleRate, 22050);
}

TEST(QmChunks, DamagedSizesEndReadingAsAtTheEnd) {
    struct Case {
        const char* name;
        QmBytes file;
    } cases[] = {
        {"size below the header", QmWriter().chunk("SCCl", {}, 7).video(1, QmBytes(10)).bytes()},
        {"size zero", QmWriter().chunk("kVGT", {}, 0).bytes()},
        {"bookkeeping over 32,768", QmWriter().chunk("SCCl", QmBytes(32769)).bytes()},
        {"audio header over 32,768", QmWriter().chunk("SCHl", QmBytes(40000)).bytes()},
        {"video of 700,000", QmWriter().cutChunk("kVGT", 700000, QmBytes(16)).bytes()},
        {"video payload cut short", QmWriter().cutChunk("kVGT", 5000, QmBytes(100)).bytes()},
        {"bookkeeping cut short", QmWriter().cutChunk("SCLl", 500, QmBytes(10)).bytes()},
        {"header cut short", QmBytes{'k', 'V', 'G', 'T', 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie m(c.file);
        ReportCapture log;
        int32_t r = m.read();
        EXPECT_EQ(r, QM_READ_END);
        EXPECT_TRUE(log.sawPart("reading ends here"));
        EXPECT_EQ(m.read(), QM_READ_END);
        EXPECT_EQ(m.player->videoCount(), 0u);
    }
    // An audio payload over 32,768 bytes in an audio file.
    Movie m(QmWriter().audioHeader(qmImaHeader()).audio(QmBytes(32769)).bytes());
    ReportCapture log;
    EXPECT_EQ(m.read(), QM_READ_HEADER);
    EXPECT_EQ(m.read(), QM_READ_END);
    EXPECT_EQ(m.player->audioCount(), 0u);
}

TEST(QmReadAhead, PreReadBoundsBothQueues) {
    const QmBytes frame = qmSampleFrames(16, 16).key;
    // 25 video chunks after an audio header: the pre-read stops at 22, inside the ring.
    QmWriter a;
    a.audioHeader(qmImaHeader());
    for (int i = 0; i < 25; ++i) a.video(1, frame);
    Movie m1(a.bytes(), true);
    EXPECT_EQ(m1.player->videoCount(), 22u);
    EXPECT_EQ(m1.params.countAudioChunks, 0);
    // Audio only: more than 20 audio chunks, each counted as a frame.
    QmWriter b;
    b.audioHeader(qmImaHeader());
    for (int i = 0; i < 30; ++i) b.audio(QmBytes(100, uint8_t(i)));
    Movie m2(b.bytes(), true);
    EXPECT_EQ(m2.player->audioCount(), 21u);
    EXPECT_EQ(m2.params.countAudioChunks, 1);
    EXPECT_EQ(m2.player->audio[20].clock, 20);
    // No audio: 20 video chunks.
    QmWriter c;
    for (int i = 0; i < 25; ++i) c.video(2, frame);
    Movie m3(c.bytes(), true);
    EXPECT_EQ(m3.player->videoCount(), 20u);
    EXPECT_FALSE(m3.params.hasAudio);
}

TEST(QmReadAhead, TwoVideoChunksInARowEndAudioPacingAndTheBoundHolds) {
    const QmBytes frame = qmSampleFrames(16, 16).key;
    QmWriter w;
    w.audioHeader(qmImaHeader()).audio(QmBytes(10)).video(1, frame).video(1, frame);
    for (int i = 0; i < 30; ++i) w.video(1, frame);
    Movie m(w.bytes());
    EXPECT_EQ(m.read(), QM_READ_HEADER);
    QmReadAhead(*m.player); // audio, then video
    EXPECT_TRUE(m.params.hasAudio);
    QmReadAhead(*m.player); // video, then video
    EXPECT_FALSE(m.params.hasAudio);
    for (int i = 0; i < 40; ++i) QmReadAhead(*m.player);
    EXPECT_EQ(m.player->videoCount(), QM_READ_AHEAD_LIMIT);
    for (uint32_t i = 0; i < m.player->videoCount(); ++i) EXPECT_EQ(m.player->video[i].clock, int32_t(i));
}

TEST(QmStores, QueuedChunksNeverOverwriteEachOtherAndComeOutIntact) {
    // 30 frames of 100,000 bytes (3,000,000 through the 700,000-byte store) and 40 PCM
    // chunks of 32,000 decoded bytes (1,280,000 through the 300,000-byte store).
    QmWriter w;
    w.audioHeader({{0x82, 2, 1}});
    std::vector<uint64_t> videoSums, audioSums;
    for (int i = 0; i < 40; ++i) {
        std::vector<int16_t> samples(16000);
        for (size_t s = 0; s < samples.size(); ++s) samples[s] = int16_t(i * 1000 + int(s) * 3);
        const QmBytes pcm = qmPcmPayload(samples, 2);
        audioSums.push_back(checksum(pcm.data() + 4, pcm.size() - 4));
        w.audio(pcm);
        if (i < 30) {
            const QmBytes f = filled(100000, uint8_t(i));
            videoSums.push_back(checksum(f.data(), f.size()));
            w.video(3, f);
        }
    }
    w.end();
    Movie m(w.bytes());
    QmPlayer& p = *m.player;
    size_t videoOut = 0, audioOut = 0;
    for (int pass = 0; pass < 400 && !(p.readingEnded() && p.videoCount() == 0 && p.audioCount() == 0); ++pass) {
        while (!p.readingEnded() && QmReadChunk(p) != QM_READ_WAIT) {
        }
        // Take one of each, the oldest first, checking what was queued.
        if (p.videoCount()) {
            const QmVideoEntry& e = p.video[p.videoRead % QM_RING_ENTRIES];
            ASSERT_LT(videoOut, videoSums.size());
            EXPECT_EQ(checksum(p.videoStore.data() + e.offset, e.size), videoSums[videoOut++]);
            ++p.videoRead;
        }
        if (p.audioCount()) {
            const QmAudioEntry& e = p.audio[p.audioRead % QM_RING_ENTRIES];
            ASSERT_LT(audioOut, audioSums.size());
            EXPECT_EQ(e.length, 32000u);
            // Stereo PCM decodes to itself.
            EXPECT_EQ(checksum(p.audioStore.data() + e.offset, e.length), audioSums[audioOut++]);
            p.audioRead.fetch_add(1);
        }
    }
    EXPECT_EQ(videoOut, videoSums.size());
    EXPECT_EQ(audioOut, audioSums.size());
}

// ---- the feeder ----

class QmFeeder : public ::testing::Test {
protected:
    void SetUp() override {
        plat::closeAudio();
        plat::setAudioBackend(plat::AudioBackend::Manual);
        ASSERT_TRUE(plat::openAudio());
        ASSERT_EQ(plat::playPrimary(), plat::AudioResult::Ok);
    }
    void TearDown() override {
        plat::closeAudio();
        plat::setAudioBackend(plat::AudioBackend::Device);
    }
    static std::vector<int16_t> mix(int32_t frames) {
        std::vector<int16_t> out(size_t(frames) * 2, 0);
        plat::mixAudio(out.data(), frames);
        return out;
    }
    // An audio movie at the output rate, so output frames are buffer frames.
    static QmBytes imaMovie(const std::vector<QmBytes>& chunks) {
        QmWriter w;
        w.audioHeader(qmImaHeader(plat::AUDIO_OUTPUT_RATE));
        for (const QmBytes& c : chunks) w.audio(c);
        return w.end().bytes();
    }
};

TEST_F(QmFeeder, CopiesWholeChunksBehindThePlayCursorAndTakesTheirClock) {
    std::vector<QmBytes> chunks;
    for (int i = 0; i < 3; ++i) chunks.push_back(filled(1000, uint8_t(40 * i)));
    Movie m(imaMovie(chunks), false, QM_PLAY_AUDIO);
    QmPlayer& p = *m.player;
    for (int i = 0; i < 4; ++i) m.read();
    // Each audio chunk counts once the file has shown two in a row.
    MovieAudioCreate(p);
    MovieAudioCreateBuffer(p);
    ASSERT_TRUE(p.params->movieBuffer);
    ASSERT_FALSE(p.silentClock);
    QmAudioFeederPass(p); // no room yet: the cursor has not moved
    EXPECT_EQ(p.audioCount(), 3u);
    mix(1500); // 6,000 bytes played
    QmAudioFeederPass(p);
    EXPECT_EQ(p.audioCount(), 2u);
    EXPECT_EQ(p.audioClock.load(), 0);
    EXPECT_EQ(p.writePos, 4000u);
    QmAudioFeederPass(p); // 2,000 left: the next 4,000 do not fit
    EXPECT_EQ(p.audioCount(), 2u);
    mix(1500);
    QmAudioFeederPass(p);
    EXPECT_EQ(p.audioCount(), 1u);
    EXPECT_EQ(p.audioClock.load(), 1);
    // What was copied is what the chunks decode to.
    void *p1, *p2;
    uint32_t n1, n2;
    std::vector<int16_t> expected(4000);
    QmImaState state;
    DecodeImaAdpcmStereo(chunks[0].data(), expected.data(), 1000, state);
    DecodeImaAdpcmStereo(chunks[1].data(), expected.data() + 2000, 1000, state);
    ASSERT_EQ(p.params->movieBuffer->lock(0, 8000, &p1, &n1, &p2, &n2), plat::AudioResult::Ok);
    EXPECT_EQ(std::memcmp(p1, expected.data(), 8000), 0);
    p.params->movieBuffer->unlock();
}

TEST_F(QmFeeder, ClockFollowsChunkCounterAndUnderrunsAddSilence) {
    // Audio interleaved with video: each audio entry carries the video count before it.
    QmWriter w;
    w.audioHeader(qmImaHeader(plat::AUDIO_OUTPUT_RATE));
    const QmBytes frame = qmSampleFrames(16, 16).key;
    for (int i = 0; i < 3; ++i) w.audio(filled(200, uint8_t(i))).video(1, frame);
    Movie m(w.end().bytes(), false, QM_PLAY_AUDIO);
    QmPlayer& p = *m.player;
    for (int i = 0; i < 7; ++i) m.read();
    MovieAudioCreate(p);
    MovieAudioCreateBuffer(p);
    std::vector<int32_t> clocks;
    for (int i = 0; i < 3; ++i) {
        mix(200);
        QmAudioFeederPass(p);
        clocks.push_back(p.audioClock.load());
    }
    EXPECT_EQ(clocks, (std::vector<int32_t>{0, 1, 2}));
    // Dry: the room behind the cursor is zeroed and the clock still moves on by one a pass.
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(p.params->movieBuffer->lock(0, p.params->movieBuffer->size(), &p1, &n1, &p2, &n2), plat::AudioResult::Ok);
    std::memset(p1, 0x5A, n1);
    p.params->movieBuffer->unlock();
    mix(100);
    const uint32_t before = p.writePos;
    QmAudioFeederPass(p);
    EXPECT_EQ(p.audioClock.load(), 3);
    EXPECT_EQ(p.writePos, before + 400);
    ASSERT_EQ(p.params->movieBuffer->lock(before, 400, &p1, &n1, &p2, &n2), plat::AudioResult::Ok);
    const std::vector<uint8_t> zeros(400, 0);
    EXPECT_EQ(std::memcmp(p1, zeros.data(), 400), 0);
    p.params->movieBuffer->unlock();
    QmAudioFeederPass(p);
    EXPECT_EQ(p.audioClock.load(), 4);
}

TEST_F(QmFeeder, SilentClockAdvancesWithoutADevice) {
    QmWriter w;
    w.audioHeader(qmImaHeader()).audio(QmBytes(500)).audio(QmBytes(500));
    Movie m(w.end().bytes()); // no audio flag: no device
    QmPlayer& p = *m.player;
    for (int i = 0; i < 3; ++i) m.read();
    MovieAudioCreate(p);
    MovieAudioCreateBuffer(p);
    ASSERT_TRUE(p.silentClock);
    EXPECT_EQ(p.params->movieBuffer, nullptr);
    p.audioClock = -10;
    // 882 bytes of room a pass: each 2,000-byte entry waits for the third.
    std::vector<std::pair<uint32_t, int32_t>> seen;
    for (int i = 0; i < 6; ++i) {
        QmAudioFeederPass(p);
        seen.push_back({p.audioCount(), p.audioClock.load()});
    }
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int32_t>>{{2, -10}, {2, -10}, {1, 0}, {1, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(p.silentPosition, 6u * 882);
}

TEST_F(QmFeeder, ChunkLargerThanTheBufferIsPlayedWholeInPieces) {
    // 9,000 IMA bytes decode to 36,000, more than the 32,768-byte buffer.
    std::vector<int16_t> samples;
    for (int i = 0; i < 9000; ++i) {
        samples.push_back(int16_t((i * 37) % 20000 - 10000));
        samples.push_back(int16_t((i * 53) % 16000 - 8000));
    }
    const QmBytes ima = qmImaStereoPayload(samples);
    Movie m(imaMovie({ima}), false, QM_PLAY_AUDIO);
    QmPlayer& p = *m.player;
    m.read();
    m.read();
    ASSERT_EQ(p.audioCount(), 1u);
    std::vector<int16_t> expected(18000);
    QmImaState state;
    DecodeImaAdpcmStereo(ima.data(), expected.data(), ima.size(), state);
    MovieAudioCreate(p);
    MovieAudioCreateBuffer(p);
    p.audioClock = -100;
    std::vector<int16_t> heard;
    for (int i = 0; i < 8; ++i) {
        const std::vector<int16_t> out = mix(4096);
        heard.insert(heard.end(), out.begin(), out.end());
        QmAudioFeederPass(p);
        if (p.audioCount() == 1) {
            EXPECT_EQ(p.audioClock.load(), -100) << "the clock moves with the last piece";
        }
    }
    EXPECT_EQ(p.audioCount(), 0u);
    EXPECT_EQ(p.audioClock.load(), 5); // the entry's 0 at the third pass, then five underruns
    // The ring's first pass round is its initial silence; then the chunk in order.
    ASSERT_GE(heard.size(), 16384u + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin() + 16384));
}

TEST_F(QmFeeder, StopHandshakeEndsTheThread) {
    plat::setFakeSleep(true);
    {
        Movie m(imaMovie({QmBytes(100)}));
        EXPECT_EQ(StopAudioStreamThread(*m.player), 1); // never started
        MovieAudioCreateBuffer(*m.player);
        ASSERT_EQ(StartAudioStreamThread(*m.player), 0);
        while (m.player->feederPasses < 3) std::this_thread::yield();
        EXPECT_EQ(StopAudioStreamThread(*m.player), 0);
        EXPECT_FALSE(m.player->feeder.joinable());
        // Stopped before its first pass.
        ASSERT_EQ(StartAudioStreamThread(*m.player), 0);
        EXPECT_EQ(StopAudioStreamThread(*m.player), 0);
    }
    plat::setFakeSleep(false);
}

// ---- the loop and the present ----

struct FakeSleep {
    FakeSleep() { plat::setFakeSleep(true); }
    ~FakeSleep() { plat::setFakeSleep(false); }
};

TEST(QmLoop, LateFramesDropTypesThreeAndFourAndAreNotDrawn) {
    FakeSleep sleep;
    const QmSampleFrames big = qmSampleFrames(32, 32), small = qmSampleFrames(16, 16);
    QmWriter w;
    w.audioHeader(qmImaHeader()).audio(QmBytes(10));
    w.video(1, big.key).audio(QmBytes(10)).video(3, small.dct).audio(QmBytes(10)).video(4, small.mpeg);
    w.audio(QmBytes(10)).video(1, small.key).end();
    plat::MemoryPresentTarget screen;
    screen.configure(64, 64, plat::Pixel16::RGB565);
    Movie m(w.bytes(), true);
    m.params.destination = &screen;
    ASSERT_TRUE(QmStartLoop(*m.player, false));
    m.player->audioClock = 0;
    EXPECT_TRUE(QmPlayLoopPass(*m.player)); // state 1 -> 2
    EXPECT_TRUE(QmPlayLoopPass(*m.player)); // the key frame, on time
    EXPECT_EQ(screen.presents(), 1);
    EXPECT_EQ(m.params.frameWidth, 32);
    m.player->audioClock = 100; // far ahead now
    m.params.lateness = 50;
    QmPlayLoopPass(*m.player);
    QmPlayLoopPass(*m.player);
    EXPECT_EQ(m.params.frameWidth, 32); // types 3 and 4 were not decoded
    QmPlayLoopPass(*m.player);
    EXPECT_EQ(m.params.frameWidth, 16); // the key frame was
    EXPECT_EQ(screen.presents(), 1);
    EXPECT_EQ(m.params.lateness, 100 - 5 - m.params.frameCounter.load());
}

int32_t g_callbacks = 0;
int32_t stopOnSecond() { return ++g_callbacks == 2; }

TEST(QmLoop, CallbackStopsAfterItsFrameAndEmptyQueuesWaitForTheFileEnd) {
    FakeSleep sleep;
    const QmBytes key = qmSampleFrames(16, 16).key;
    {
        QmWriter w;
        for (int i = 0; i < 5; ++i) w.video(1, key);
        Movie m(w.end().bytes(), true, QM_FRAME_CALLBACK);
        m.params.frameCallback = stopOnSecond;
        g_callbacks = 0;
        ASSERT_TRUE(QmStartLoop(*m.player, false));
        int passes = 0;
        while (QmPlayLoopPass(*m.player)) ++passes;
        EXPECT_EQ(g_callbacks, 2);
        EXPECT_EQ(m.player->videoRead, 2u);
    }
    {
        // Nothing queued yet but the file goes on: the loop does not end early.
        plat::MemoryPresentTarget screen;
        screen.configure(16, 16, plat::Pixel16::RGB565);
        QmWriter w;
        w.chunk("SCCl", QmBytes(4)).chunk("SCCl", QmBytes(4)).chunk("QQQQ", {}).video(1, key).end();
        Movie m(w.bytes());
        m.params.destination = &screen;
        ASSERT_TRUE(QmStartLoop(*m.player, false));
        int passes = 0;
        while (QmPlayLoopPass(*m.player) && passes < 50) ++passes;
        EXPECT_EQ(screen.presents(), 1);
        EXPECT_LT(passes, 50);
    }
}

TEST(QmLoop, PauseResumeAndStopFromAnotherThread) {
    FakeSleep sleep;
    const QmBytes key = qmSampleFrames(16, 16).key;
    QmWriter w;
    for (int i = 0; i < 5; ++i) w.video(1, key);
    Movie m(w.end().bytes(), true);
    ASSERT_TRUE(QmStartLoop(*m.player, false));
    EXPECT_TRUE(QmPlayLoopPass(*m.player));
    m.params.state.exchange(QM_STATE_PAUSED);
    std::thread resume([&] {
        for (int i = 0; i < 50; ++i) std::this_thread::yield();
        EXPECT_EQ(m.params.state.exchange(QM_STATE_RUNNING), QM_STATE_PAUSED);
    });
    EXPECT_TRUE(QmPlayLoopPass(*m.player)); // waits while paused, then plays on
    resume.join();
    EXPECT_EQ(m.player->videoRead, 1u);
    m.params.state.exchange(QM_STATE_STOP);
    EXPECT_FALSE(QmPlayLoopPass(*m.player));
    EXPECT_EQ(m.player->videoRead, 1u);
}

TEST(QmPresent, FrameIsPlacedScaledAndClippedAsTheFlagsAsk) {
    // Frame pixels 1 2 / 3 4; with pixel doubling the target holds them twice across.
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t x, y, dw, dh;
        std::vector<std::string> rows; // 8 x 6, '.' untouched
    } cases[] = {
        {"line skip, doubled, centred", QM_LINE_SKIP | QM_DOUBLE_PIXELS | QM_CENTRE_X | QM_CENTRE_Y, 0, 0, 0, 0,
         {"........", "..1122..", "........", "..3344..", "........", "........"}},
        {"line doubling", QM_LINE_DOUBLE, 0, 0, 0, 0,
         {"12......", "12......", "34......", "34......", "........", "........"}},
        {"plain at offsets", QM_ADD_X | QM_ADD_Y, 5, 4, 0, 0,
         {"........", "........", "........", "........", ".....12.", ".....34."}},
        {"scaled", QM_DEST_WIDTH | QM_DEST_HEIGHT, 0, 0, 4, 4,
         {"1122....", "1122....", "3344....", "3344....", "........", "........"}},
        {"cut at the right and bottom", QM_LINE_DOUBLE | QM_ADD_X | QM_ADD_Y, 7, 3, 0, 0,
         {"........", "........", "........", ".......1", ".......1", ".......3"}},
        {"cut at the left and top", QM_ADD_X | QM_ADD_Y, -1, -1, 0, 0,
         {"4.......", "........", "........", "........", "........", "........"}},
        {"larger than the target", QM_DEST_WIDTH | QM_DEST_HEIGHT | QM_ADD_X, -4, 0, 40, 30,
         {"11111111", "11111111", "11111111", "11111111", "11111111", "11111111"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool doubled = c.flags & QM_DOUBLE_PIXELS;
        qmtest::PaddedTarget frame(doubled ? 4 : 2, 2), target(8, 6);
        const uint16_t px[4] = {1, 2, 3, 4};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < frame.width; ++x)
                frame.store[size_t(y * frame.pitch + x)] = px[y * 2 + (doubled ? x / 2 : x)];
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) target.store[size_t(y * target.pitch + x)] = '.';
        QmPlayParams params;
        params.flags = c.flags;
        params.frameWidth = 2;
        params.frameHeight = 2;
        params.xOffset = c.x;
        params.yOffset = c.y;
        params.destWidth = c.dw;
        params.destHeight = c.dh;
        QmBlitFrame(target.surface(), frame.surface(), params);
        for (int y = 0; y < 6; ++y) {
            std::string row;
            for (int x = 0; x < 8; ++x) {
                const uint16_t v = target.store[size_t(y * target.pitch + x)];
                row += v == '.' ? '.' : char('0' + v);
            }
            EXPECT_EQ(row, c.rows[size_t(y)]) << "row " << y;
        }
        EXPECT_TRUE(target.guardIntact());
    }
}

TEST(QmPresent, LostScreenIsRestoredAndTheFrameSkipped) {
    FakeSleep sleep;
    plat::MemoryPresentTarget screen;
    screen.setRowPadding(3);
    screen.configure(40, 40, plat::Pixel16::RGB565);
    const QmBytes key = qmSampleFrames(16, 16).key;
    Movie m(QmWriter().video(1, key).video(1, key).end().bytes(), true);
    m.params.destination = &screen;
    screen.markLost();
    ASSERT_TRUE(QmStartLoop(*m.player, false));
    while (QmPlayLoopPass(*m.player)) {
    }
    EXPECT_EQ(screen.restores(), 1);
    EXPECT_EQ(screen.presents(), 1);
    EXPECT_TRUE(std::any_of(screen.frame().begin(), screen.frame().end(), [](uint16_t v) { return v != 0; }));
}

// ---- subtitles ----

void measureText(const CUnicodeString*, int32_t& w, int32_t& h) {
    w = 100;
    h = 12;
}
void drawBox(const Surface& s, const CUnicodeString*, int32_t x, int32_t y, uint16_t colour) {
    for (int32_t r = std::max(y, s.clip.top); r < std::min(y + 12, s.clip.bottom); ++r)
        for (int32_t c = std::max(x, s.clip.left); c < std::min(x + 100, s.clip.right); ++c) s.row(r)[c] = colour;
}

struct SubtitleScope {
    LanguageSection section;
    SubtitleScope() {
        SectionData d;
        d.sectionName = "intro";
        d.strings = {u"first line", u"second line"};
        d.times = {{2, 3}, {10, 12}};
        const std::string bytes = sectionIff(d);
        EXPECT_TRUE(section.loadFromMemory("intro", reinterpret_cast<const uint8_t*>(bytes.data()),
                                           int32_t(bytes.size()), "intro.enu"));
        QmSetTextMeasureCallback(measureText);
        QmSetTextDrawCallback(drawBox);
        QmSetTextSection(&section);
    }
    ~SubtitleScope() {
        QmSetTextMeasureCallback(nullptr);
        QmSetTextDrawCallback(nullptr);
        QmSetTextSection(nullptr);
    }
};

TEST(QmSubtitle, DrawnCentredAtRow200OnlyInItsRangeAndLeavesNoTrace) {
    SubtitleScope subtitles;
    qmtest::Fixture f(320, 240, QM_DOUBLE_PIXELS, true);
    QmPlayer p;
    p.params = &f.params;
    p.decoder = std::move(f.decoder);
    p.decoder.params = &f.params;
    ASSERT_TRUE(QmDecodeFrame(p.decoder, QM_FRAME_KEY, qmSampleFrames(320, 240).key.data(),
                              qmSampleFrames(320, 240).key.size()));
    const Surface& a = QmTargetA(p.decoder);
    auto picture = [&] {
        std::vector<uint16_t> v;
        for (int y = 0; y < a.height; ++y) v.insert(v.end(), a.row(y), a.row(y) + a.width);
        return v;
    };
    const std::vector<uint16_t> before = picture();
    for (int32_t frame : {0, 1, 4, 9, 13}) {
        f.params.frameCounter = frame;
        QmDrawSubtitle(p);
        EXPECT_EQ(picture(), before) << frame;
    }
    f.params.frameCounter = 11;
    QmDrawSubtitle(p);
    const std::vector<uint16_t> drawn = picture();
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const size_t i = size_t(y) * size_t(a.width) + size_t(x);
            if (y >= 200 && y < 212 && x >= 270 && x < 370) EXPECT_EQ(drawn[i], 31);
            else ASSERT_EQ(drawn[i], before[i]) << x << "," << y;
        }
    QmRestoreSubtitleRows(p);
    EXPECT_EQ(picture(), before);
    EXPECT_TRUE(f.guardsIntact());
}

TEST(QmSubtitle, SmallTargetClipsTheText) {
    SubtitleScope subtitles;
    for (int32_t h : {32, 208}) {
        SCOPED_TRACE(h);
        qmtest::Fixture f(64, h, 0, true);
        QmPlayer p;
        p.params = &f.params;
        p.decoder = std::move(f.decoder);
        p.decoder.params = &f.params;
        ASSERT_TRUE(QmDecodeFrame(p.decoder, QM_FRAME_KEY, qmSampleFrames(64, h).key.data(), qmSampleFrames(64, h).key.size()));
        f.params.frameCounter = 2;
        QmDrawSubtitle(p);
        QmRestoreSubtitleRows(p);
        EXPECT_TRUE(f.guardsIntact());
    }
}

// ---- whole files ----

TEST(QmPlayFile, PlaysAFileInPlaceAndOnItsOwnThread) {
    FakeSleep sleep;
    TempDir dir;
    const QmSampleFrames fr = qmSampleFrames(32, 32);
    QmWriter w, withAudio;
    withAudio.audioHeader(qmImaHeader());
    const QmBytes* frames[] = {&fr.key, &fr.delta, &fr.dct, &fr.mpeg, &fr.mpegFullColour};
    int type = 1;
    for (const QmBytes* f : frames) {
        withAudio.audio(QmBytes(735, 0x12)).video(type, *f);
        w.video(type++, *f);
    }
    const std::string path = dir.file("movie.wve");
    const std::string audioPath = dir.file("audio.wve");
    ASSERT_TRUE(w.end().save(path));
    ASSERT_TRUE(withAudio.end().save(audioPath));
    plat::MemoryPresentTarget screen;
    screen.configure(64, 64, plat::Pixel16::RGB565);
    {
        QmPlayParams params;
        params.destination = &screen;
        params.redMask = 0xF800;
        params.greenMask = 0x07E0;
        EXPECT_EQ(QmPlayFile(path.c_str(), params), nullptr);
        EXPECT_EQ(params.state.load(), QM_STATE_CLOSED);
        EXPECT_EQ(params.player, nullptr);
        EXPECT_EQ(screen.presents(), 5);
    }
    for (const std::string& file : {path, audioPath}) {
        QmPlayParams params;
        params.flags = QM_OWN_THREAD;
        QmPlayFile(file.c_str(), params);
        while (params.state.load() != QM_STATE_CLOSED) std::this_thread::yield();
        EXPECT_EQ(params.player, nullptr);
    }
    {
        QmPlayParams params;
        ReportCapture log;
        EXPECT_EQ(QmPlayFile(dir.file("missing.wve").c_str(), params), nullptr);
        EXPECT_TRUE(log.sawPart("cannot be played"));
    }
}

} // namespace

namespace {

// A movie whose sound leads its picture in the file by `preRoll` audio chunks (each the sound
// of one frame), played with the sound output stepped by hand as the device would play it:
// between two passes of the loop, the sound plays on for as long as the loop would wait.
// For every frame: whether it was drawn, and how far (in frames) the sound had played then.
struct PacedPlay {
    std::vector<int32_t> drawn;  // frame index of each present, in order
    std::vector<double> heardAt; // frames of sound played at each present
};

PacedPlay playPaced(int32_t preRoll, int32_t frames) {
    constexpr int32_t kFrameSamples = plat::AUDIO_OUTPUT_RATE / 15; // 15 frames a second
    const QmSampleFrames fr = qmSampleFrames(16, 16);
    QmWriter w;
    w.audioHeader(qmImaHeader(plat::AUDIO_OUTPUT_RATE));
    int32_t audioWritten = 0;
    for (; audioWritten < preRoll; ++audioWritten) w.audio(QmBytes(kFrameSamples, uint8_t(audioWritten)));
    for (int32_t f = 0; f < frames; ++f) {
        w.video(1, fr.key);
        if (audioWritten < frames) w.audio(QmBytes(kFrameSamples, uint8_t(audioWritten++)));
    }
    plat::MemoryPresentTarget screen;
    screen.configure(16, 16, plat::Pixel16::RGB565);
    PacedPlay out;
    Movie m(w.end().bytes(), true, QM_PLAY_AUDIO);
    m.params.destination = &screen;
    QmPlayer& p = *m.player;
    MovieAudioCreate(p);
    if (!QmStartLoop(p, false)) return out;
    int64_t heard = 0;
    std::vector<int16_t> mixed(2 * 132);
    int64_t slices = 0;
    auto play = [&](int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            plat::mixAudio(mixed.data(), 132); // 3 ms
            heard += 132;
            if (++slices % 5 == 0) QmAudioFeederPass(p); // the feeder's 15 ms
        }
    };
    for (int32_t pass = 0; pass < 20 * frames; ++pass) {
        const int32_t before = screen.presents();
        const uint32_t frame = p.videoRead;
        if (!QmPlayLoopPass(p)) break;
        if (screen.presents() > before) {
            out.drawn.push_back(int32_t(frame));
            out.heardAt.push_back(double(heard) / kFrameSamples);
        }
        // The loop's wait: the sound plays on until the clock is far enough.
        int32_t waits = 0;
        while (waits < 102 && int32_t(m.params.frameCounter.load()) - (p.audioClock.load() - 5) >= 1) {
            play(1);
            ++waits;
        }
    }
    QmEndLoop(p);
    return out;
}

} // namespace

// The sound leads its picture in the file by 1 to 8 chunks. Every frame is drawn, the key
// frame first, one frame to each frame's worth of sound played and as far behind the sound
// as in a movie whose sound does not lead: the chunks of sound read in a row are counted
// as the frames they stand for, and no others.
TEST_F(QmFeeder, SoundLeadingItsPictureKeepsThePictureWithTheSound) {
    FakeSleep sleep;
    constexpr int32_t kFrames = 60;
    const PacedPlay plain = playPaced(1, kFrames);
    ASSERT_EQ(plain.drawn.size(), size_t(kFrames - 1)); // the last frame has no sound left to wait for
    const double plainLead = plain.heardAt[10] - 10;
    for (int32_t preRoll : {2, 4, 8}) {
        SCOPED_TRACE(preRoll);
        const PacedPlay r = playPaced(preRoll, kFrames);
        ASSERT_GE(r.drawn.size(), size_t(kFrames - 1));
        for (size_t i = 0; i < r.drawn.size(); ++i) ASSERT_EQ(r.drawn[i], int32_t(i)) << "frame " << i << " was not drawn";
        // From the third frame (the first two wait for the sound to start) while the sound
        // lasts: the first frame drawn out of step, if any.
        int32_t offStep = -1;
        for (int32_t f = 2; f < kFrames - 6 && offStep < 0; ++f) {
            const bool withSound = std::abs(r.heardAt[size_t(f)] - f - plainLead) <= 1.0;
            const bool oneFrame = f == 2 || std::abs(r.heardAt[size_t(f)] - r.heardAt[size_t(f) - 1] - 1.0) <= 0.3;
            if (!withSound || !oneFrame) offStep = f;
        }
        EXPECT_EQ(offStep, -1) << "frame " << offStep << " drawn after " << r.heardAt[size_t(std::max(offStep, 1))]
                               << " frames of sound, the one before after "
                               << r.heardAt[size_t(std::max(offStep, 1) - 1)] << " (without a lead: "
                               << plainLead << " frames ahead)";
    }
}
