// Writers of the movie formats: audio data payloads (PCM, block ADPCM, IMA ADPCM) and the
// four kinds of video frame (palette and LZ picture, 4x4 block delta, compact DCT, MPEG-1
// intra DCT), from given codes, blocks or levels, or encoded from a picture.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

using QmBytes = std::vector<uint8_t>;

// ---- audio ----

// PCM payload: a 32-bit frame count (`count`, or the number of frames given when negative),
// then the 16-bit samples as given (interleaved when stereo).
QmBytes qmPcmPayload(const std::vector<int16_t>& samples, int channels, int64_t count = -1);

// Block ADPCM blocks from codes (-8..7): mono (k, shift, 28 codes) -> 15 bytes; stereo (left
// and right k, shift and 28 codes each) -> 30 bytes.
QmBytes qmAdpcmMonoBlock(int k, int shift, const std::array<int8_t, 28>& codes);
QmBytes qmAdpcmStereoBlock(int kLeft, int shiftLeft, const std::array<int8_t, 28>& left, int kRight,
                           int shiftRight, const std::array<int8_t, 28>& right);
// A block-ADPCM chunk payload: the unused word, the four initial values (left newest, left
// previous, right newest, right previous) and the blocks.
QmBytes qmAdpcmPayload(const std::array<int16_t, 4>& initial, const QmBytes& blocks);

// IMA ADPCM encoder of one channel: the codes (0..15) for the samples, from the given state
// (predictor, step index), which is carried on.
struct QmImaEncoder {
    int32_t predictor = 0;
    int32_t index = 0;
    uint8_t encode(int32_t sample);
};
// A stereo IMA payload (one byte a frame, left code high) of interleaved samples.
QmBytes qmImaStereoPayload(const std::vector<int16_t>& interleaved);

} // namespace kvtest
