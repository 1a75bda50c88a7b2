// Writers of the movie formats: audio data payloads (PCM, block ADPCM, IMA ADPCM) and the
// four kinds of video frame (palette and LZ picture, 4x4 block delta, compact DCT, MPEG-1
// intra DCT), from given codes, blocks or levels, or encoded from a picture.
#pragma once
#include <array>
#include <utility>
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


// ---- the LZ picture of key frames ----

// Writes the commands one by one, or packs a whole picture greedily.
class QmLzWriter {
public:
    // The header: two bytes (five with bit 0 of the first set) and the unpacked size.
    explicit QmLzWriter(uint32_t unpackedSize, bool longHeader = false);
    // A copy of `length` bytes from `distance` back after 0..3 literal bytes, in the shortest
    // command that holds it (2, 3 or 4 bytes), or in the given one.
    QmLzWriter& copy(const QmBytes& literals, uint32_t length, uint32_t distance, int commandSize = 0);
    // A run of literals, a multiple of 4 from 4 to 112.
    QmLzWriter& literals(const QmBytes& bytes);
    // The end command with 0..3 literal bytes.
    QmLzWriter& end(const QmBytes& literals = {});
    const QmBytes& bytes() const { return m_out; }

private:
    QmBytes m_out;
};
// The whole picture with a greedy longest-match packer.
QmBytes qmLzPack(const QmBytes& picture);

// ---- key and delta frames ----

struct QmRgb {
    uint8_t r = 0, g = 0, b = 0;
};
// A key frame: width, height, the palette (its entry count) and the packed picture.
QmBytes qmKeyFrame(int width, int height, const std::vector<QmRgb>& palette, const QmBytes& packed,
                   uint16_t keptValue = 0, int64_t paletteCount = -1);

struct QmFourColourBlock {
    uint8_t colours[4] = {};
    uint8_t pixels[16] = {}; // selector 0..3 of each pixel, row by row
};
struct QmDeltaSpec {
    std::vector<std::pair<int, int>> vectors;   // -512..511 each
    std::vector<std::array<uint8_t, 16>> full;  // palette indexes, row by row
    std::vector<QmFourColourBlock> fourColour;
    int bits = 0;                               // bits a block index
    std::vector<uint32_t> indexes;              // one a 4x4 block, raster order
};
QmBytes qmDeltaFrame(const QmDeltaSpec& spec);

// ---- DCT frames ----

// A picture in 8-bit RGB, row by row.
struct QmPicture {
    int width = 0, height = 0;
    std::vector<QmRgb> pixels;
    QmRgb at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The orthonormal 8x8 forward DCT in double precision: in[8y + x] -> out[8v + u].
void qmForwardDct(const double in[64], double out[64]);

// Type 3: a macroblock's codes, written least significant bit first.
class QmType3Block {
public:
    QmType3Block& dc(int value);          // signed 8 bits
    QmType3Block& zero();                 // c = 0
    QmType3Block& twoZeros();             // c = 4
    QmType3Block& run(int length);        // 6-bit run (0..63)
    QmType3Block& plus();                 // +Q
    QmType3Block& minus();                // -Q
    QmType3Block& level6(int value);      // -32..31, not -1
    QmType3Block& level8(int value);      // the escape: -128..127
    // The 63 AC levels in scan order (k = 1..63) in the shortest codes, zeros as runs.
    QmType3Block& levels(const int ac[63]);
    void appendTo(std::vector<bool>& bits) const { bits.insert(bits.end(), m_bits.begin(), m_bits.end()); }

private:
    void put(uint32_t v, int n);
    std::vector<bool> m_bits;
};
// A coded macroblock (mode n >= 13) of six blocks; padded with zeros to minBytes.
QmBytes qmType3Coded(const std::array<QmType3Block, 6>& blocks, size_t minBytes = 13);
// A flat macroblock: mode 3 (y, cb, cr), 6 (y0..y3, cb, cr) or 12 (those at even bytes).
QmBytes qmType3Flat(int mode, const std::vector<int8_t>& values);
// Header of a type 3 or 4 frame followed by the macroblocks.
QmBytes qmDctFrame(int width, int height, int quality, uint8_t flags, const QmBytes& macroblocks);

// Type 4: a bit stream of 32-bit little-endian words, most significant bit first.
class QmType4Writer {
public:
    void bits(uint32_t v, int n);
    void bits(const char* pattern); // "0101..."
    void moved(int dx, int dy);     // motion flag 1, the unused bit and the vector
    void coded();                   // motion flag 0
    void dc(int difference, bool chroma);
    // One AC coefficient: (run, level) in a short code when there is one, else the escape.
    void ac(int run, int level);
    void escape(int run, int level);
    void endOfBlock() { bits("10"); }
    QmBytes bytes() const;

private:
    std::vector<bool> m_bits;
};

// Whole pictures encoded through the forward DCT: type 3 (quality q) and type 4 (quality q,
// flags: QM no-motion bit 0, full-colour bit 1). Sizes are multiples of 16.
QmBytes qmEncodeType3(const QmPicture& picture, int quality);
QmBytes qmEncodeType4(const QmPicture& picture, int quality, uint8_t flags);


// A test picture (gradients, a disc, bars) and the same picture as every frame type: a key
// frame on a 6x6x6 colour cube, a delta frame moving it 8 pixels left and 4 up (edges
// repeated) with four-colour checker blocks along the top, type 3 and type 4 (packed sums and
// full colour) at quality 80. w is a multiple of 16, h of 16.
QmPicture qmTestPicture(int w, int h);
struct QmSampleFrames {
    QmBytes key, delta, dct, mpeg, mpegFullColour;
};
QmSampleFrames qmSampleFrames(int w, int h);

} // namespace kvtest
