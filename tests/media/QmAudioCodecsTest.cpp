// The movie's sound decoders: IMA against an independent reference decoder's output, block
// ADPCM against worked samples, PCM, and payloads that are short or damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "support/datagen/QmFrames.h"
#include "media/QmAudioCodecs.h"
#include "support/ReportLog.h"

namespace {

using kvtest::QmBytes;
using Frames = std::vector<std::pair<int, int>>;

// Decodes the bytes in pieces that end at the given cuts, carrying one state from piece to piece.
// An input byte holds one code for each channel, so it gives two samples, and the piece starting
// at byte at writes from sample 2 * at. The cuts must rise and stay within the payload, because
// end - at is unsigned and would wrap.
Frames decodeIma(const QmBytes& bytes, QmImaState& st, const std::vector<size_t>& cuts = {}) {
    std::vector<int16_t> out(bytes.size() * 2);
    size_t at = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (size_t end : ends) {
        DecodeImaAdpcmStereo(bytes.data() + at, out.data() + 2 * at, end - at, st);
        at = end;
    }
    Frames f;
    for (size_t i = 0; i < out.size(); i += 2) f.emplace_back(out[i], out[i + 1]);
    return f;
}

// Here bytes counts output bytes, the unit in which the decoders report their result. A stereo
// frame takes four, so 12 bytes give three frames, and a trailing half frame is dropped.
Frames framesOf(const std::vector<int16_t>& out, size_t bytes) {
    Frames f;
    for (size_t i = 0; i + 1 < bytes / 2; i += 2) f.emplace_back(out[i], out[i + 1]);
    return f;
}

// Expected frames from an independent IMA ADPCM reference decoder run on each channel's codes
// alone (packed two to a byte, high first, from the zero state).
struct ImaReference {
    const char* name;
    // The high four bits of a byte are the left channel's code and the low four the right's, so
    // there are as many frames as bytes.
    QmBytes bytes;
    Frames frames;
    std::pair<int, int> leftEnd, rightEnd; // predictor, step index after the stream
};
// In the clamping stream the channels run at full code in opposite directions until both hit their
// limits, then the bytes swap from 0x7F to 0xF7. At step 32767 code 15 subtracts 4095 + 32767 +
// 16383 + 8191 = 61436, which takes the left from 32767 to -28669; the next one stops at -32768.
const std::vector<ImaReference>& imaReferences() {
    static const std::vector<ImaReference> refs = {
        {"random",
         {0x39, 0x0C, 0x8C, 0x7D, 0x72, 0x47, 0x34, 0x2C, 0xD8, 0x10, 0x0F, 0x2F, 0x6F, 0x77, 0x0D, 0x65,
          0xD6, 0x70, 0xE5, 0x8E, 0x03, 0x51, 0xD8, 0xAE, 0x8E, 0x4F, 0x6E, 0xAC, 0x34, 0x2F, 0xC2, 0x31,
          0xB7, 0xB0, 0x87, 0x16, 0xEB, 0x3F, 0xC1, 0x28, 0x96, 0xB9, 0x62, 0x23, 0x17, 0x74, 0x94, 0x28},
         {{4, -1},        {4, -8},         {4, -18},       {15, -32},      {45, -22},      {83, 3},
          {118, 37},      {140, -4},       {94, -9},       {112, -4},      {117, -72},     {142, -222},
          {201, -545},    {324, 149},      {341, -945},    {552, 657},     {237, 3430},    {868, 3808},
          {-308, 7587},   {-468, 1045},    {-323, 7285},   {1134, 9716},   {-1000, 8980},  {-2420, 274},
          {-2678, -15151}, {-566, -32768}, {3126, -32768}, {610, -32768},  {3812, 4094},   {5890, -32768},
          {2488, -12290}, {5690, -1118},   {2781, 32767},  {135, 32767},   {-208, 32767},  {728, 32767},
          {-2964, 4098},  {558, -32768},   {-3559, -20482}, {-792, -24206}, {-2301, 19808}, {-5503, 7522},
          {-98, 26143},   {3585, 32767},   {5593, 32767},  {14724, 32767}, {10809, 32767}, {16741, 28672}},
         {16741, 74},
         {28672, 87}},
        {"clamping",
         {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0xF7, 0xF7, 0xF7, 0xF7},
         {{11, -11},      {41, -41},       {104, -104},    {240, -240},    {533, -533},    {1164, -1164},
          {2521, -2521},  {5431, -5431},   {11667, -11667}, {25039, -25039}, {32767, -32768}, {32767, -32768},
          {-28669, 28668}, {-32768, 32767}, {-32768, 32767}, {-32768, 32767}},
         {-32768, 88},
         {32767, 88}},
    };
    return refs;
}

TEST(QmImaAdpcm, MatchesTheReferenceDecoderWhereverTheStreamIsCut) {
    for (const ImaReference& ref : imaReferences()) {
        SCOPED_TRACE(ref.name);
        // Besides the uncut stream, these give a first piece of one byte, a one-byte piece in the
        // middle (7 to 8) and a last piece of one byte.
        const std::vector<std::vector<size_t>> cutSets = {{}, {1}, {7, 8, 13}, {ref.bytes.size() - 1}};
        for (const auto& cuts : cutSets) {
            QmImaState st;
            EXPECT_EQ(decodeIma(ref.bytes, st, cuts), ref.frames);
            // The end state is compared too, because a wrong step index after the last code would
            // not show in any frame.
            EXPECT_EQ(std::make_pair(int(st.predictor[0]), int(st.stepIndex[0])), ref.leftEnd);
            EXPECT_EQ(std::make_pair(int(st.predictor[1]), int(st.stepIndex[1])), ref.rightEnd);
        }
    }
}

TEST(QmImaAdpcm, WorkedValuesAndSaturation) {
    QmImaState st;
    // The left starts at step 7, where code 7 adds 0 + 7 + 3 + 1 = 11. The step index rises by 8
    // to step 16, so code 0 in the second byte still adds 16 >> 3 = 2 and gives 13.
    const Frames expected = {{11, 0}, {13, 11}, {38, -19}, {-18, 44}, {-10, 35}, {-17, 43}, {-11, 50}, {-5, 56}};
    EXPECT_EQ(decodeIma({0x70, 0x07, 0x7F, 0xF7, 0x08, 0x80, 0x00, 0x00}, st), expected);

    QmImaState up;
    // The top is reached within the first dozen frames; the remaining codes check that neither the
    // predictor nor the step index runs on past its limit.
    const Frames f = decodeIma(QmBytes(600, 0x77), up);
    EXPECT_EQ(f.back(), std::make_pair(32767, 32767));
    EXPECT_EQ(up.stepIndex[0], 88);
    EXPECT_EQ(up.stepIndex[1], 88);
}

TEST(QmImaAdpcm, EncoderOutputDecodesCloseToTheSignal) {
    std::vector<int16_t> signal;
    for (int i = 0; i < 400; ++i) {
        signal.push_back(int16_t(12000 * std::sin(i * 0.05)));
        signal.push_back(int16_t(-8000 * std::cos(i * 0.03)));
    }
    // The right channel begins at -8000 while the decoder begins at 0 with the smallest step,
    // which moves it by 11 at most. The first frames therefore lag behind the signal and are left
    // out of the comparison.
    const QmBytes payload = kvtest::qmImaStereoPayload(signal);
    QmImaState st;
    const Frames f = decodeIma(payload, st);
    for (size_t i = 100; i < f.size(); ++i) { // past the step-size attack
        EXPECT_NEAR(f[i].first, signal[2 * i], 400) << i;
        EXPECT_NEAR(f[i].second, signal[2 * i + 1], 400) << i;
    }
}

// Fills up a block's 28 codes with zeros after the given ones. The list must not be longer than
// 28, as the index is not checked.
std::array<int8_t, 28> codes(std::initializer_list<int> first) {
    std::array<int8_t, 28> c{};
    size_t i = 0;
    for (int v : first) c[i++] = int8_t(v);
    return c;
}

TEST(QmBlockAdpcm, WorkedSamplesMono) {
    struct Row {
        int k, shift;
        // The two samples before the block, which the predictor works from.
        int16_t newest, previous;
        std::vector<int> codes, samples;
    };
    // In the row with k 1 the first sample is (240 * -32000 - 8 * 256 + 128) >> 8 = -30008, and
    // the next is worked from that result. The row with k 3 overshoots the 16-bit range and must
    // stop at 32767.
    const std::vector<Row> rows = {
        {2, 9, 1000, 800, {7, -8, 0, -1}, {1203, 1285, 1332, 1341}},
        {3, 0, 30000, 29000, {7, 7}, {32767, 32767}},
        {1, 12, -32000, -32000, {-8, -8, -8}, {-30008, -28140, -26389}},
        {5, 12, -32000, -32000, {-8}, {-8}}, // an index over 3 reads as 0: no prediction
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.k);
        std::array<int8_t, 28> c{};
        std::copy(row.codes.begin(), row.codes.end(), c.begin());
        const QmBytes payload = kvtest::qmAdpcmPayload({row.newest, row.previous, 0, 0},
                                                       kvtest::qmAdpcmMonoBlock(row.k, row.shift, c));
        QmAudioFormat fmt;
        fmt.compression = QM_AUDIO_BLOCK_ADPCM;
        QmAudioState st;
        std::vector<int16_t> out(28 * 2);
        // One block gives 28 frames of two 16-bit samples, 112 bytes, for mono as well, since mono
        // output is written as stereo.
        ASSERT_EQ(QmDecodeAudioPayload(fmt, st, payload.data(), payload.size(), out.data(), out.size() * 2), 112u);
        for (size_t i = 0; i < row.samples.size(); ++i) {
            EXPECT_EQ(out[2 * i], row.samples[i]) << i;
            EXPECT_EQ(out[2 * i + 1], row.samples[i]) << i; // mono goes to both channels
        }
    }
}

TEST(QmBlockAdpcm, StereoTakesTheLeftFromTheHighHalves) {
    // Left: k 0 shift 12 (sample = code << 0 ... code * 2^8 >> 8 = code); right: k 0 shift 4.
    const QmBytes block = kvtest::qmAdpcmStereoBlock(0, 12, codes({1, -2, 3}), 0, 4, codes({-1, 2}));
    const QmBytes payload = kvtest::qmAdpcmPayload({0, 0, 0, 0}, block);
    QmAudioFormat fmt;
    fmt.compression = QM_AUDIO_BLOCK_ADPCM;
    fmt.channels = 2;
    QmAudioState st;
    std::vector<int16_t> out(56);
    ASSERT_EQ(QmDecodeAudioPayload(fmt, st, payload.data(), payload.size(), out.data(), 112), 112u);
    // At shift 4 a code is scaled by 2^16 before the >> 8, so the right's -1 and 2 become -256 and
    // 512. Codes that were not given are 0 and, with k 0, decode to silence.
    EXPECT_EQ(framesOf(out, 12), (Frames{{1, -256}, {-2, 512}, {3, 0}}));
}

TEST(QmBlockAdpcm, StatePassesFromBlockToBlockAndChunkSizesGiveWholeBlocks) {
    // k 1 (x1 * 240 / 256) over two blocks: the second block goes on from the first.
    const QmBytes one = kvtest::qmAdpcmMonoBlock(1, 12, codes({}));
    QmBytes two = one;
    two.insert(two.end(), one.begin(), one.end());
    QmAudioFormat fmt;
    fmt.compression = QM_AUDIO_BLOCK_ADPCM;
    QmAudioState st;
    std::vector<int16_t> out(4 * 28 * 2, -1);
    // The starting samples stand once, ahead of both blocks, so the second block can get its
    // history from the first alone.
    const QmBytes payload = kvtest::qmAdpcmPayload({25600, 0, 0, 0}, two);
    ASSERT_EQ(QmDecodeAudioPayload(fmt, st, payload.data(), payload.size(), out.data(), out.size() * 2), 224u);
    int32_t x = 25600;
    for (int i = 0; i < 56; ++i) {
        // With all codes zero just the prediction is left, rounded by 128: 25600 gives 24000, then
        // 22500. A restart at the block boundary would break the run at frame 28.
        x = (240 * x + 128) >> 8;
        ASSERT_EQ(out[2 * size_t(i)], x) << i;
    }
    EXPECT_EQ(st.newest[0], x);

    // 12 + 15b bytes (and anything up to the next block) give 28b frames; under 12 none.
    for (size_t size : {size_t(0), size_t(5), size_t(11), size_t(12), size_t(26), size_t(27), size_t(41), size_t(57)})
        EXPECT_EQ(QmDecodedAudioSize(fmt, payload.data(), size), (size < 12 ? 0 : (size - 12) / 15) * 112) << size;
    fmt.channels = 2;
    // A stereo block takes 30 bytes, so the 29 left over after the first one add nothing.
    EXPECT_EQ(QmDecodedAudioSize(fmt, payload.data(), 12 + 30 + 29), 112u);
}

TEST(QmBlockAdpcm, LowLevelDecoderStopsAtTheBytesPresent) {
    const QmBytes block = kvtest::qmAdpcmMonoBlock(0, 0, codes({1}));
    std::vector<int16_t> out(4 * 56, 7);
    int16_t* o = out.data();
    // The offset counts samples, not bytes: 28 selects the second block, which starts at byte 15
    // and would need byte 29, the one cut off.
    int32_t offset = 28, newest = 0, previous = 0;
    QmBytes data = block;
    data.insert(data.end(), block.begin(), block.end() - 1); // the second block is cut short
    // Asked for 4 blocks from the second: none whole is there.
    EXPECT_EQ(DecodeAdpcmMono(4 * 28, offset, newest, previous, data.data(), data.size(), o), 0);
    EXPECT_EQ(o, out.data());
    offset = 0;
    // The result is the number of blocks decoded. The output pointer and the offset are advanced
    // by what was really written, 56 samples and 28 frames, so a caller can go on from them.
    EXPECT_EQ(DecodeAdpcmMono(4 * 28, offset, newest, previous, data.data(), data.size(), o), 1);
    EXPECT_EQ(o, out.data() + 56);
    EXPECT_EQ(offset, 28);
    EXPECT_EQ(out[56], 7);
}

TEST(QmPcm, FramesAreCheckedAgainstThePayload) {
    struct Row {
        int channels;
        // Wide enough to hold 0xFFFFFFFF as a positive count.
        int64_t count;
        std::vector<int16_t> samples;
        Frames frames;
    };
    const std::vector<Row> rows = {
        {2, -1, {1, -2, 300, -400}, {{1, -2}, {300, -400}}},
        {1, -1, {5, -6, 7}, {{5, 5}, {-6, -6}, {7, 7}}},
        {2, 1000000, {1, 2, 3, 4, 5}, {{1, 2}, {3, 4}}}, // count past the payload: whole frames only
        {2, 0xFFFFFFFF, {9, 8}, {{9, 8}}},
        {1, 1, {5, 6}, {{5, 5}}},
    };
    for (const Row& row : rows) {
        const QmBytes payload = kvtest::qmPcmPayload(row.samples, row.channels, row.count);
        QmAudioFormat fmt;
        fmt.channels = row.channels;
        QmAudioState st;
        const size_t bytes = QmDecodedAudioSize(fmt, payload.data(), payload.size());
        EXPECT_EQ(bytes, row.frames.size() * 4);
        // Two marker samples lie past the expected output, and the decoder is told of exactly
        // bytes of room, so a write beyond it changes the marker.
        std::vector<int16_t> out(bytes / 2 + 2, 0x5555);
        EXPECT_EQ(QmDecodeAudioPayload(fmt, st, payload.data(), payload.size(), out.data(), bytes), bytes);
        EXPECT_EQ(framesOf(out, bytes), row.frames);
        EXPECT_EQ(out[bytes / 2], 0x5555);
    }
}

TEST(QmAudioPayload, RefusesWhatItCannotDecode) {
    kvtest::ReportLog log;
    const QmBytes payload = kvtest::qmPcmPayload({1, 2, 3, 4}, 2);
    int16_t out[8] = {};
    QmAudioFormat fmt;
    fmt.channels = 2;
    QmAudioState st;
    // Two stereo frames need 8 bytes; with 7 nothing is decoded, not even the first frame.
    EXPECT_EQ(QmDecodeAudioPayload(fmt, st, payload.data(), payload.size(), out, 7), 0u); // no room
    fmt.compression = 3;
    EXPECT_EQ(QmDecodedAudioSize(fmt, payload.data(), payload.size()), 0u);
    EXPECT_EQ(QmDecodeAudioPayload(fmt, st, payload.data(), payload.size(), out, sizeof out), 0u);
    fmt.compression = QM_AUDIO_PCM;
    fmt.channels = 6;
    EXPECT_EQ(QmDecodeAudioPayload(fmt, st, payload.data(), payload.size(), out, sizeof out), 0u);
    // Four calls have returned 0 by now but three errors are expected, so at least one of them
    // refuses without a report. A new refusal above this line may change the count.
    EXPECT_EQ(log.count(kvtest::kError), 3);
    // Back to a valid format, so that the short payload is the sole reason for the 0 below.
    fmt.channels = 2;
    EXPECT_EQ(QmDecodedAudioSize(fmt, payload.data(), 3), 0u);
}

} // namespace
