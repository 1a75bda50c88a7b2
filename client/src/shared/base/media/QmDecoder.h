// The movie's video decoder. Each frame (its type and payload bytes) is decoded into decode
// target A as 16-bit pixels, or as pairs of equal pixels with QM_DOUBLE_PIXELS, while target
// B holds the previous picture. Four frame types:
//   1  key frame: a palette and an LZ-packed 8-bit picture;
//   2  delta frame: 4x4 blocks moved from the previous 8-bit picture or taken from a table;
//   3  compact DCT: 16x16 macroblocks of YCbCr 4:2:0, byte-aligned with short codes;
//   4  MPEG-1 intra DCT, with macroblocks that may be copied from target B by a small vector.
// Every frame is checked before anything of it is drawn: a damaged frame is reported and
// dropped (or, where the format allows, decoded up to the damage), never read or written
// past its payload, its buffers or its targets. No platform, no threads.
#pragma once
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "media/QmDct.h"
#include "render/Surface.h"

namespace plat {
class PresentTarget;
class AudioBuffer;
} // namespace plat

// Flags of the movie parameters that the decoder honours.
constexpr uint32_t QM_DOUBLE_PIXELS = 0x40;       // every pixel twice across; targets twice as wide
constexpr uint32_t QM_MEMORY_TARGETS = 0x800;     // decode into the caller's memory targets
constexpr uint32_t QM_BRIGHTNESS_GIVEN = 0x100000; // the parameters' brightness is used, else 100

// The largest picture side the decoder accepts.
constexpr int32_t QM_MAX_FRAME_SIDE = 2048;

enum : int32_t { QM_FRAME_KEY = 1, QM_FRAME_DELTA = 2, QM_FRAME_DCT = 3, QM_FRAME_MPEG = 4 };

// What the decoder reads and writes of the movie's parameter block.
struct QmPlayParams {
    uint32_t flags = 0;
    // The display's pixel format: bit counts and shifts of the colour masks.
    int32_t redBits = 0, greenBits = 0, blueBits = 0;
    int32_t redShift = 0, greenShift = 0, blueShift = 0;
    uint32_t colourMask = 0;
    int32_t bitsPerPixel = 0;
    // The caller's decode targets with QM_MEMORY_TARGETS.
    Surface memoryTargetA, memoryTargetB;
    // Size of the last frame decoded.
    int32_t frameHeight = 0, frameWidth = 0;
    int32_t brightness = 100; // percent

    // ---- what the player (media/QmPlayer.h) reads and writes ----
    struct QmPlayer* player = nullptr;        // while a movie is open
    plat::PresentTarget* destination = nullptr; // where frames are presented (null: nowhere)
    // The display's colour masks, given by the caller (QmPlayFile sets the decoder up with them).
    uint32_t redMask = 0x7c00, greenMask = 0x03e0, blueMask = 0x001f;
    plat::AudioBuffer* movieBuffer = nullptr; // made by the player while the audio plays
    int32_t xOffset = 0, yOffset = 0;         // with QM_ADD_X / QM_ADD_Y
    int32_t destWidth = 0, destHeight = 0;    // with QM_DEST_WIDTH / QM_DEST_HEIGHT
    int32_t hasAudio = 0;
    int32_t countAudioChunks = 0;             // an audio-only file: every audio chunk is a frame
    uint32_t playTime = 0;                    // ms from the start to the end of the play loop
    std::atomic<int32_t> frameCounter{0};     // passes of the play loop; the subtitle time
    int32_t lateness = 0;                     // passes the loop is behind the audio
    std::atomic<int32_t> state{0};            // QM_STATE_*
    std::FILE* file = nullptr;                // the caller's file with QM_CALLER_FILE
    int32_t threadPriority = 0;               // with QM_THREAD_PRIORITY (not used here)
    int32_t (*frameCallback)() = nullptr;     // with QM_FRAME_CALLBACK: non-zero stops the movie
};

// Fills the pixel-format fields from the display's colour masks.
void QmSetPixelFormat(QmPlayParams& params, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

struct QmDecoder {
    QmPlayParams* params = nullptr;
    bool ready = false;

    // Decode targets made by the decoder (without QM_MEMORY_TARGETS), at the first frame's size.
    Surface targetA, targetB;
    std::vector<uint16_t> targetStoreA, targetStoreB;

    // The 8-bit pictures of types 1 and 2, made by each key frame: A is built, B the previous.
    int32_t width = 0, height = 0;
    std::vector<uint8_t> frameBufferA, frameBufferB;
    std::vector<int32_t> rowOffsets;     // 2 x height: entry r = (r - height) * width
    std::vector<uint32_t> blockIndexes;  // one a 4x4 block
    std::vector<int32_t> vectorOffsets;  // picture offset of each motion vector
    std::vector<int16_t> vectors;        // x, y pairs
    std::vector<uint8_t> blockTable;     // 16-byte blocks

    uint8_t palette[256][3] = {};
    int32_t paletteCount = 0;
    uint16_t keyHeaderValue = 0;         // kept from the key frame header, not used
    uint32_t pixelTable[256] = {};

    // Types 3 and 4.
    QmDctState dct;
    QmColourTables colours;
};

// Sets the decoder up for a display with these colour masks: pixel format, brightness, the
// colour tables. Returns false for a format the decoder cannot write (not 15 or 16 bits).
bool QmInitSurfaces(QmDecoder& decoder, QmPlayParams& params, uint32_t redMask, uint32_t greenMask,
                    uint32_t blueMask);
void QmFreeDecoder(QmDecoder& decoder);
// Decodes one frame into target A. False when the frame was dropped (reported).
bool QmDecodeFrame(QmDecoder& decoder, int32_t type, const uint8_t* data, size_t size);
// Exchanges targets A and B after a frame, so that B holds the previous picture.
void QmSwapSurfaces(QmDecoder& decoder);
// The current targets (empty before the first frame without memory targets).
const Surface& QmTargetA(const QmDecoder& decoder);
const Surface& QmTargetB(const QmDecoder& decoder);

// Steps of the palette frames, exposed for tests.
// Unpacks the LZ picture of a key frame: with unpack false only the header's unpacked size is
// returned; else at most dstSize bytes are written and their count returned. Unpacking stops
// (reported) at the first command that would pass the output, the source or the output's start.
size_t QmUnpack(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize, bool unpack);
// Reads `count` values of `bits` bits (1..32), packed from bit 0 upwards, from src.
void QmUnpackBits(uint32_t* dst, const uint8_t* src, size_t count, int32_t bits);
void QmBuildPixelTable(QmDecoder& decoder);
