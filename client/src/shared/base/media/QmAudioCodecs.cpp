// The movie's sound decoders. See QmAudioCodecs.h.
#include "media/QmAudioCodecs.h"

#include <array>

#include "core/ByteReader.h"
#include "core/KVReport.h"

// Indexed by the step index 0 to 88. The steps grow by roughly a tenth each, so moving the index
// scales the step rather than adding to it.
const int32_t QmImaStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by a code without its sign bit: small changes lower the step index by one, large ones
// raise it by up to 8.
const int32_t QmImaIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

namespace {

// Takes 64 bits so that a sum far outside the 16-bit range arrives whole and is limited, not
// wrapped.
int16_t clampSample(int64_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Block ADPCM prediction coefficients (in 1/256), by coefficient index.
constexpr int32_t kFirstCoefficient[4] = {0, 240, 460, 392};
// Read with the row above: index 2 predicts 460/256 of the newest sample minus 208/256 of the one
// before.
constexpr int32_t kSecondCoefficient[4] = {0, 0, -208, -220};

// One sample of a block-ADPCM channel from its four-bit code; x1 is the newest sample, x2 the
// one before. An index above 3 is read as 0.
int16_t adpcmSample(uint8_t code, int32_t k, int32_t shift, int32_t& x1, int32_t& x2) {
    if (k > 3) k = 0;
    // For example 9 gives 9 - 16 = -7, and 7 stays 7.
    const int32_t c = int32_t(code & 0x0F) - ((code & 0x08) << 1); // signed four-bit value
    // The shift is 0 to 15, so 20 - shift stays positive, and multiplying keeps a negative code
    // well defined. The 128 rounds the later division by 256. With code 9, shift 8 and index 0: -7
    // * 4096 + 128 = -28544, which gives -112.
    const int64_t sum = int64_t(c) * (int32_t(1) << (20 - shift)) + int64_t(kFirstCoefficient[k]) * x1 +
                        int64_t(kSecondCoefficient[k]) * x2 + 128;
    const int16_t sample = clampSample(sum >> 8);
    // The limited sample, not the raw sum, becomes the history, so the predictor stays within 16
    // bits.
    x2 = x1;
    x1 = sample;
    return sample;
}

// Whole blocks of blockSize bytes available from the running offset on, at most `wanted`.
int32_t blocksPresent(int32_t sampleCount, int32_t runningOffset, size_t blockSize, size_t size, size_t& start) {
    if (sampleCount <= 0 || runningOffset < 0) return 0;
    // Rounds up to whole blocks: 29 samples need 2.
    const int64_t wanted = (int64_t(sampleCount) + QM_ADPCM_BLOCK_SAMPLES - 1) / QM_ADPCM_BLOCK_SAMPLES;
    // Turns samples into bytes: offset 56 with 15-byte blocks is byte 30. The offset must be a
    // multiple of 28 to land on the start of a block.
    const uint64_t first = uint64_t(runningOffset) * blockSize / QM_ADPCM_BLOCK_SAMPLES;
    // Also keeps size - start below from wrapping round.
    if (first >= size) return 0;
    start = size_t(first);
    const uint64_t present = (size - start) / blockSize;
    return int32_t(present < uint64_t(wanted) ? present : uint64_t(wanted));
}

// SampleDelta[i][n]: what code n adds to the predictor at step index i.
using DeltaTable = std::array<std::array<int32_t, 16>, 89>;
DeltaTable makeSampleDelta() {
    DeltaTable t{};
    for (int i = 0; i < 89; ++i) {
        const int32_t step = QmImaStepSizes[i];
        for (int n = 0; n < 16; ++n) {
            // Each part is truncated on its own, as the sum of shifts in IMA ADPCM is: step 7 with
            // code 7 gives 0 + 7 + 3 + 1 = 11, where a single division of 7 * 15 by 8 would give
            // 13.
            int32_t d = step / 8 + ((n & 4) ? step : 0) + ((n & 2) ? step / 2 : 0) + ((n & 1) ? step / 4 : 0);
            t[size_t(i)][size_t(n)] = (n & 8) ? -d : d;
        }
    }
    return t;
}
// Filled during static initialisation, so no other file's static initialiser may decode IMA sound.
const DeltaTable kSampleDelta = makeSampleDelta();

// The sample uses the present step, and only then does the code move the index for the next one.
// From predictor 0 and index 0, code 7 gives sample 11 and index 8. The code must be 0 to 15, as
// it indexes the table directly.
int16_t imaSample(uint8_t code, int32_t& predictor, int32_t& index) {
    if (index < 0) index = 0;
    if (index > 88) index = 88;
    predictor = clampSample(int64_t(predictor) + kSampleDelta[size_t(index)][code]);
    index += QmImaIndexAdjust[code & 7];
    index = index < 0 ? 0 : index > 88 ? 88 : index;
    return int16_t(predictor);
}

} // namespace

int32_t DecodeAdpcmMono(int32_t sampleCount, int32_t& runningOffset, int32_t& newest, int32_t& previous,
                        const uint8_t* data, size_t size, int16_t*& out) {
    size_t start = 0;
    const int32_t blocks = data ? blocksPresent(sampleCount, runningOffset, QM_ADPCM_MONO_BLOCK, size, start) : 0;
    const uint8_t* p = data + start;
    for (int32_t b = 0; b < blocks; ++b, p += QM_ADPCM_MONO_BLOCK) {
        // One header byte serves the block: 0x23 means coefficient index 2 and shift 3.
        const int32_t k = p[0] >> 4, shift = p[0] & 0x0F;
        for (int i = 0; i < QM_ADPCM_BLOCK_SAMPLES; ++i) {
            // The 14 bytes after the header hold 28 codes, the high half of each byte first.
            const uint8_t byte = p[1 + i / 2];
            const int16_t s = adpcmSample((i & 1) ? byte & 0x0F : byte >> 4, k, shift, newest, previous);
            *out++ = s;
            *out++ = s;
        }
        runningOffset += QM_ADPCM_BLOCK_SAMPLES;
    }
    return blocks;
}

int32_t DecodeAdpcmStereo(int32_t sampleCount, int32_t& runningOffset, int32_t& leftNewest, int32_t& leftPrevious,
                          int32_t& rightNewest, int32_t& rightPrevious, const uint8_t* data, size_t size,
                          int16_t*& out) {
    size_t start = 0;
    const int32_t blocks = data ? blocksPresent(sampleCount, runningOffset, QM_ADPCM_STEREO_BLOCK, size, start) : 0;
    const uint8_t* p = data + start;
    for (int32_t b = 0; b < blocks; ++b, p += QM_ADPCM_STEREO_BLOCK) {
        // The first byte holds both coefficient indices and the second both shifts, left in the
        // high half. Each of the 28 bytes that follow carries one code for each channel.
        const int32_t kl = p[0] >> 4, kr = p[0] & 0x0F;
        const int32_t sl = p[1] >> 4, sr = p[1] & 0x0F;
        for (int i = 0; i < QM_ADPCM_BLOCK_SAMPLES; ++i) {
            const uint8_t byte = p[2 + i];
            *out++ = adpcmSample(byte >> 4, kl, sl, leftNewest, leftPrevious);
            *out++ = adpcmSample(byte & 0x0F, kr, sr, rightNewest, rightPrevious);
        }
        runningOffset += QM_ADPCM_BLOCK_SAMPLES;
    }
    return blocks;
}

// Does no bounds check: out must have room for two samples for each input byte.
void DecodeImaAdpcmStereo(const uint8_t* data, int16_t* out, size_t byteCount, QmImaState& state) {
    for (size_t i = 0; i < byteCount; ++i) {
        *out++ = imaSample(data[i] >> 4, state.predictor[0], state.stepIndex[0]);
        *out++ = imaSample(data[i] & 0x0F, state.predictor[1], state.stepIndex[1]);
    }
}

namespace {

bool hasDecoder(const QmAudioFormat& f) {
    const bool channelsOk = f.channels == 1 || f.channels == 2;
    switch (f.compression) {
    case QM_AUDIO_PCM:
    case QM_AUDIO_BLOCK_ADPCM: return channelsOk;
    case QM_AUDIO_IMA_ADPCM: return true; // always stereo
    default: return false;
    }
}

// Whole PCM frames present: the stored count, but no more than the payload holds.
uint32_t pcmFrames(const QmAudioFormat& f, const uint8_t* payload, size_t size) {
    ByteReader r(payload, size);
    // The payload opens with a 32-bit frame count; one shorter than that holds no frames.
    const uint32_t n = r.u32le();
    if (!r.ok()) return 0;
    // Needs a channel count of 1 or 2, which hasDecoder has checked by now. A count of 100 with
    // 200 bytes of stereo samples yields 50 frames.
    const uint64_t present = r.remaining() / (2u * uint32_t(f.channels));
    return uint32_t(n < present ? n : present);
}

size_t adpcmBlocks(const QmAudioFormat& f, size_t size) {
    // Without this test the subtraction below would wrap for a short chunk.
    if (size < QM_ADPCM_CHUNK_HEADER) return 0;
    return (size - QM_ADPCM_CHUNK_HEADER) / (f.channels == 2 ? QM_ADPCM_STEREO_BLOCK : QM_ADPCM_MONO_BLOCK);
}

} // namespace

// A stereo output frame is 4 bytes. An IMA byte makes one whole frame, hence size * 4 in the
// default case.
size_t QmDecodedAudioSize(const QmAudioFormat& f, const uint8_t* payload, size_t size) {
    if (!hasDecoder(f) || !payload) return 0;
    switch (f.compression) {
    case QM_AUDIO_PCM: return size_t(pcmFrames(f, payload, size)) * 4;
    case QM_AUDIO_BLOCK_ADPCM: return adpcmBlocks(f, size) * QM_ADPCM_BLOCK_SAMPLES * 4;
    default: return size * 4;
    }
}

size_t QmDecodeAudioPayload(const QmAudioFormat& f, QmAudioState& st, const uint8_t* payload, size_t size,
                            int16_t* out, size_t outBytes) {
    if (!hasDecoder(f)) {
        KVReport::error("QmDecodeAudioPayload: no decoder for compression %d with %d channels\n", int(f.compression),
                        int(f.channels));
        return 0;
    }
    const size_t bytes = QmDecodedAudioSize(f, payload, size);
    // A payload that does not fit is refused whole, before the decoder state or the output is
    // touched.
    if (bytes > outBytes || !out) {
        KVReport::error("QmDecodeAudioPayload: %zu bytes decoded do not fit the %zu of the store\n", bytes, outBytes);
        return 0;
    }
    switch (f.compression) {
    case QM_AUDIO_PCM: {
        const uint32_t frames = pcmFrames(f, payload, size);
        const uint8_t* p = payload + 4;
        for (uint32_t i = 0; i < frames; ++i) {
            const int16_t left = int16_t(bytes::get16le(p));
            p += 2;
            int16_t right = left;
            if (f.channels == 2) {
                right = int16_t(bytes::get16le(p));
                p += 2;
            }
            *out++ = left;
            *out++ = right;
        }
        break;
    }
    case QM_AUDIO_BLOCK_ADPCM: {
        const size_t blocks = adpcmBlocks(f, size);
        if (!blocks) break;
        // The chunk header: a word not used, then newest and previous of the left channel and
        // of the right (mono uses the first two).
        ByteReader r(payload, size);
        // The skipped word and four 16-bit values make up the 12 header bytes. They overwrite the
        // predictor state, so block ADPCM takes nothing over from the chunk before, unlike IMA.
        r.skip(4);
        for (int ch = 0; ch < 2; ++ch) {
            st.newest[ch] = r.s16le();
            st.previous[ch] = r.s16le();
        }
        int32_t offset = 0; // each chunk is decoded from its own first block
        // A multiple of 28, so the decoder's rounding up asks for exactly the blocks counted here.
        const int32_t samples = int32_t(blocks) * QM_ADPCM_BLOCK_SAMPLES;
        const uint8_t* data = payload + QM_ADPCM_CHUNK_HEADER;
        const size_t dataSize = size - QM_ADPCM_CHUNK_HEADER;
        if (f.channels == 2)
            DecodeAdpcmStereo(samples, offset, st.newest[0], st.previous[0], st.newest[1], st.previous[1], data,
                              dataSize, out);
        else
            DecodeAdpcmMono(samples, offset, st.newest[0], st.previous[0], data, dataSize, out);
        break;
    }
    // Only IMA gets here, since hasDecoder turned the other codes away. Its state carries on from
    // the previous chunk, so chunks must be decoded in order.
    default: DecodeImaAdpcmStereo(payload, out, size, st.ima); break;
    }
    return bytes;
}
