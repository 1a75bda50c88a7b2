// Writers of the movie formats. See QmFrames.h.
#include "support/datagen/QmFrames.h"

#include "support/datagen/ByteAppend.h"
#include "media/QmAudioCodecs.h"

namespace kvtest {

QmBytes qmPcmPayload(const std::vector<int16_t>& samples, int channels, int64_t count) {
    QmBytes out;
    const size_t frames = samples.size() / size_t(channels > 0 ? channels : 1);
    // Eight stereo samples count as 4 frames. An explicit `count` is stored as given and need not
    // match the samples that follow.
    appendLE32(out, uint32_t(count < 0 ? int64_t(frames) : count));
    for (int16_t s : samples) appendLE16(out, uint16_t(s));
    return out;
}

QmBytes qmAdpcmMonoBlock(int k, int shift, const std::array<int8_t, 28>& codes) {
    QmBytes out{uint8_t((k << 4) | (shift & 15))};
    // Two codes a byte, the earlier one in the high half. Masking keeps the low four bits of the
    // two's complement, so -1 becomes 15.
    for (size_t i = 0; i < 28; i += 2) out.push_back(uint8_t(((codes[i] & 15) << 4) | (codes[i + 1] & 15)));
    return out;
}

QmBytes qmAdpcmStereoBlock(int kLeft, int shiftLeft, const std::array<int8_t, 28>& left, int kRight,
                           int shiftRight, const std::array<int8_t, 28>& right) {
    // Both k values share the first byte and both shifts the second; then each byte holds one code
    // of either channel, left high.
    QmBytes out{uint8_t((kLeft << 4) | (kRight & 15)), uint8_t((shiftLeft << 4) | (shiftRight & 15))};
    for (size_t i = 0; i < 28; ++i) out.push_back(uint8_t(((left[i] & 15) << 4) | (right[i] & 15)));
    return out;
}

QmBytes qmAdpcmPayload(const std::array<int16_t, 4>& initial, const QmBytes& blocks) {
    QmBytes out;
    appendLE32(out, 0);
    for (int16_t v : initial) appendLE16(out, uint16_t(v));
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}


// The published IMA encoder: the code whose reconstruction comes nearest from below in
// magnitude, and the decoder's reconstruction carried as the next predictor.
uint8_t QmImaEncoder::encode(int32_t sample) {
    int32_t step = QmImaStepSizes[index];
    int32_t diff = sample - predictor;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    // Mirrors the decoder's sum, which starts from an eighth of the step. With a step of 16 and a
    // difference of 20, delta goes 2, 18, 22 and the code is 4 | 1 = 5.
    int32_t delta = step >> 3;
    if (diff >= step) { code |= 4; diff -= step; delta += step; }
    step >>= 1;
    if (diff >= step) { code |= 2; diff -= step; delta += step; }
    step >>= 1;
    if (diff >= step) { code |= 1; delta += step; }
    // Advancing by the decoded delta and not to the true sample keeps encoder and decoder in step;
    // the next difference then includes this one's error.
    predictor += (code & 8) ? -delta : delta;
    predictor = predictor < -32768 ? -32768 : predictor > 32767 ? 32767 : predictor;
    index += QmImaIndexAdjust[code & 7];
    // Keeps the index within the step table's entries, 0 to 88.
    index = index < 0 ? 0 : index > 88 ? 88 : index;
    return code;
}

QmBytes qmImaStereoPayload(const std::vector<int16_t>& interleaved) {
    QmImaEncoder left, right;
    QmBytes out;
    // Each channel has its own state, starting from zero. An unpaired last sample is dropped.
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2)
        out.push_back(uint8_t((left.encode(interleaved[i]) << 4) | right.encode(interleaved[i + 1])));
    return out;
}

} // namespace kvtest
