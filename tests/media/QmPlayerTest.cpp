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

// The clock of the sound under the play cursor after a feeder pass, read from the ring.
TEST_F(QmFeeder, CopiesWholeChunksFromTheCursorOnAndTakesTheClockOfWhatIsHeard) {
    // Ten chunks of 4,000 decoded bytes: eight fit in the 32,768-byte ring.
    std::vector<QmBytes> chunks;
    for (int i = 0; i < 10; ++i) chunks.push_back(filled(1000, uint8_t(40 * i)));
    Movie m(imaMovie(chunks), false, QM_PLAY_AUDIO);
    QmPlayer& p = *m.player;
    for (int i = 0; i < 11; ++i) m.read();
    MovieAudioCreate(p);
    MovieAudioCreateBuffer(p);
    ASSERT_TRUE(p.params->movieBuffer);
    ASSERT_FALSE(p.silentClock);
    p.audioClock = -1;
    std::vector<int16_t> heard = mix(100); // the ring's own silence until the first copy
    // Nothing ahead of the cursor: the first chunk goes in at the cursor and is heard at once.
    QmAudioFeederPass(p);
    EXPECT_EQ(p.audioCount(), 9u);
    EXPECT_EQ(p.writePos, 400u + 4000);
    EXPECT_EQ(p.audioClock.load(), 0);
    // One whole chunk a pass while there is room behind the cursor; the clock stays with
    // the chunk being heard.
    for (int i = 0; i < 8; ++i) QmAudioFeederPass(p);
    EXPECT_EQ(p.audioCount(), 2u);
    EXPECT_EQ(p.writePos, (400u + 8 * 4000) % 32768);
    EXPECT_EQ(p.audioClock.load(), 0);
    // From here each pass follows 500 frames (2,000 bytes) of playing: the clock is the
    // chunk under the cursor.
    for (int pass = 0; pass < 40; ++pass) {
        const std::vector<int16_t> out = mix(500);
        heard.insert(heard.end(), out.begin(), out.end());
        QmAudioFeederPass(p);
        const int32_t under = int32_t(heard.size() / 2 - 100) * 4 / 4000;
        if (under < 10) {
            ASSERT_EQ(p.audioClock.load(), under) << "after " << heard.size() / 2 << " frames";
        }
    }
    EXPECT_EQ(p.audioCount(), 0u);
    // Heard: the chunks whole and in order right after the first 100 frames, then silence.
    std::vector<int16_t> expected(10 * 2000);
    QmImaState state;
    for (int i = 0; i < 10; ++i) DecodeImaAdpcmStereo(chunks[size_t(i)].data(), expected.data() + i * 2000, 1000, state);
    ASSERT_GE(heard.size(), 200 + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin() + 200));
    EXPECT_TRUE(std::all_of(heard.begin() + 200 + long(expected.size()), heard.end(), [](int16_t v) { return v == 0; }));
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
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(p.params->movieBuffer->lock(0, p.params->movieBuffer->size(), &p1, &n1, &p2, &n2), plat::AudioResult::Ok);
    std::memset(p1, 0x5A, n1);
    p.params->movieBuffer->unlock();
    // The three 800-byte entries go in at once, from the cursor at 0; then the queue is dry
    // and the rest of the ring is zeroed.
    for (int i = 0; i < 4; ++i) QmAudioFeederPass(p);
    EXPECT_EQ(p.audioCount(), 0u);
    EXPECT_EQ(p.writePos, 0u);
    ASSERT_EQ(p.params->movieBuffer->lock(2400, 32768 - 2400, &p1, &n1, &p2, &n2), plat::AudioResult::Ok);
    const std::vector<uint8_t> zeros(32768 - 2400, 0);
    EXPECT_EQ(std::memcmp(p1, zeros.data(), zeros.size()), 0);
    p.params->movieBuffer->unlock();
    // The clock as the cursor reaches each entry, then the silence after them: one on from
    // the last entry, then one more a pass for the silence each later pass added.
    std::vector<int32_t> clocks{p.audioClock.load()};
    for (int32_t frames : {200, 200, 200, (32768 - 2400) / 4, 200, 200}) {
        mix(frames);
        QmAudioFeederPass(p);
        clocks.push_back(p.audioClock.load());
    }
    EXPECT_EQ(clocks, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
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
    // The simulated cursor moves 882 bytes a pass: the two 2,000-byte entries are taken in
    // the first two passes, and the clock is that of the one the cursor has reached.
    std::vector<std::pair<uint32_t, int32_t>> seen;
    for (int i = 0; i < 6; ++i) {
        QmAudioFeederPass(p);
        seen.push_back({p.audioCount(), p.audioClock.load()});
    }
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int32_t>>{{1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 2}}));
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
    std::vector<int32_t> clocks;
    for (int i = 0; i < 8; ++i) {
        const std::vector<int16_t> out = mix(4096);
        heard.insert(heard.end(), out.begin(), out.end());
        QmAudioFeederPass(p);
        clocks.push_back(p.audioClock.load());
        if (i == 0) {
            EXPECT_EQ(p.audioCount(), 1u) << "the first piece fills the ring";
        }
    }
    EXPECT_EQ(p.audioCount(), 0u);
    // The entry's 0 from its first piece, heard at once, to its end a ring and 3,232 bytes
    // later; then one a pass for the silence after it.
    EXPECT_EQ(clocks, (std::vector<int32_t>{0, 0, 0, 1, 2, 3, 4, 5}));
    // The first 4,096 frames are the ring's silence before the first copy; then the chunk
    // in order.
    ASSERT_GE(heard.size(), 8192u + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin() + 8192));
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
    EXPECT_EQ(m.params.lateness, 100 - m.params.frameCounter.load());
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

// A movie of `frames` frames at `fps` with stereo PCM sound at `rate`, each chunk the sound of
// one frame, the sound leading its picture in the file by `preRoll` chunks. Every sample
// holds its own index (left: the low 15 bits; right: the rest, plus one, so the ring's
// silence reads as no sound), so the sample under the play cursor tells how much of the
// movie's sound has been heard.
QmBytes indexedSoundMovie(int32_t rate, int32_t fps, int32_t preRoll, int32_t frames) {
    const int32_t perFrame = rate / fps;
    auto chunk = [&](int32_t index) {
        QmBytes b;
        auto put16 = [&](uint32_t v) {
            b.push_back(uint8_t(v));
            b.push_back(uint8_t(v >> 8));
        };
        put16(uint32_t(perFrame));
        put16(0);
        for (int32_t i = 0; i < perFrame; ++i) {
            const uint32_t sample = uint32_t(index * perFrame + i);
            put16(sample & 0x7FFF);
            put16((sample >> 15) + 1);
        }
        return b;
    };
    const QmSampleFrames fr = qmSampleFrames(16, 16);
    QmWriter w;
    w.audioHeader({{0x82, 2, 1}, {0x83, QM_AUDIO_PCM, 1}, {0x84, rate, 4}});
    int32_t audioWritten = 0;
    for (; audioWritten < preRoll; ++audioWritten) w.audio(chunk(audioWritten));
    for (int32_t f = 0; f < frames; ++f) {
        w.video(1, fr.key);
        if (audioWritten < frames) w.audio(chunk(audioWritten++));
    }
    return w.end().bytes();
}

// Frames of the movie's sound heard: the index of the sample under the play cursor.
double soundHeard(plat::AudioBuffer& b, int32_t perFrame) {
    uint32_t play = 0;
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    if (b.getCurrentPosition(&play, nullptr) != plat::AudioResult::Ok ||
        b.lock(play, 4, &p1, &n1, &p2, &n2) != plat::AudioResult::Ok)
        return -1;
    const auto* s = static_cast<const uint16_t*>(p1);
    const uint32_t low = s[0], high = s[1];
    b.unlock();
    return high == 0 ? 0.0 : double((high - 1) << 15 | low) / perFrame;
}

// The movie played with the sound output stepped by hand as the device plays it, 3 ms at a
// time, and the feeder every 15 ms: after each pass of the loop, the sound plays on for as
// long as the loop would wait (while the next frame is early, at most 102 waits of 3 ms).
// For every frame drawn: its index, and how many frames of its sound had been heard then.
struct PacedPlay {
    std::vector<int32_t> drawn;
    std::vector<double> heardAt;
};

PacedPlay playPaced(int32_t rate, int32_t fps, int32_t preRoll, int32_t frames) {
    plat::MemoryPresentTarget screen;
    screen.configure(16, 16, plat::Pixel16::RGB565);
    PacedPlay out;
    Movie m(indexedSoundMovie(rate, fps, preRoll, frames), true, QM_PLAY_AUDIO);
    m.params.destination = &screen;
    QmPlayer& p = *m.player;
    MovieAudioCreate(p);
    if (!QmStartLoop(p, false)) return out;
    std::vector<int16_t> mixed(2 * 132);
    int64_t slices = 0;
    for (int32_t pass = 0; pass < 20 * frames; ++pass) {
        const int32_t before = screen.presents();
        const uint32_t frame = p.videoRead;
        const bool more = QmPlayLoopPass(p);
        if (screen.presents() > before && p.params->movieBuffer) {
            out.drawn.push_back(int32_t(frame));
            out.heardAt.push_back(soundHeard(*p.params->movieBuffer, rate / fps));
        }
        if (!more) break;
        for (int32_t waits = 0; waits < 102 && QmFrameEarly(p); ++waits) {
            plat::mixAudio(mixed.data(), 132); // 3 ms
            if (++slices % 5 == 0) QmAudioFeederPass(p);
        }
    }
    QmEndLoop(p);
    return out;
}

} // namespace

// At every frame drawn, the sound heard is that frame's own, to within one frame, and each
// frame comes one frame's sound after the one before (to the feeder's 15 ms): whatever the
// sound's rate against the ring's fixed size, the frame rate, or how far the sound leads
// its picture in the file (the chunks of sound read in a row are counted as the frames
// they stand for).
TEST_F(QmFeeder, EveryFrameIsDrawnWithItsOwnSound) {
    FakeSleep sleep;
    struct Case {
        int32_t rate, fps, preRoll;
    } cases[] = {
        {22050, 15, 1}, {22050, 15, 2}, {22050, 15, 8}, {44100, 15, 1}, {44100, 15, 4},
        {11025, 15, 1}, {22050, 30, 1}, {44100, 30, 2},
    };
    constexpr int32_t kFrames = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.fps << " frames a second, sound " << c.preRoll
                                        << " chunks ahead in the file");
        const PacedPlay r = playPaced(c.rate, c.fps, c.preRoll, kFrames);
        ASSERT_EQ(r.drawn.size(), size_t(kFrames));
        for (size_t i = 0; i < r.drawn.size(); ++i) ASSERT_EQ(r.drawn[i], int32_t(i)) << "frame " << i << " was not drawn";
        const double step = 0.018 * c.fps; // a feeder pass and a wait, in frames
        int32_t offStep = -1;
        for (int32_t f = 0; f < kFrames && offStep < 0; ++f) {
            const double heard = r.heardAt[size_t(f)];
            const bool withSound = std::abs(heard - f) <= 1.0;
            const bool oneFrame = f == 0 || std::abs(heard - r.heardAt[size_t(f) - 1] - 1.0) <= step;
            if (!withSound || !oneFrame) offStep = f;
        }
        EXPECT_EQ(offStep, -1) << "frame " << offStep << " drawn after " << r.heardAt[size_t(std::max(offStep, 0))]
                               << " frames of sound, the one before after "
                               << r.heardAt[size_t(std::max(offStep, 1) - 1)];
    }
}
