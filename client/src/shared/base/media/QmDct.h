// The DCT frame types of the movie's video (3: compact codes, 4: MPEG-1 intra coding), their
// quantisers, the 8x8 inverse transform and the colour tables that turn half-scale YCbCr
// levels into display pixels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/Surface.h"

struct QmPlayParams;

// Colour tables, built once a movie. Entries are display pixels; with doubled pixels the
// upper 16 bits hold the second pixel of the pair.
struct QmColourTables {
    // The packed-sum conversion: luma[y] + cb[cb] + cr[cr], indexed by a centred half-scale
    // level modulo 128.
    uint32_t luma[128] = {};
    uint32_t cb[128] = {};
    uint32_t cr[128] = {};
    // The full-precision conversion: clamped channel values in 512 entries, and the chroma
    // offsets into them, indexed by a half-scale level 0..127.
    uint32_t red[512] = {};
    uint32_t green[512] = {};
    uint32_t blue[512] = {};
    int32_t redFromCr[256] = {};
    int32_t greenFromCr[256] = {};
    int32_t greenFromCb[256] = {};
    int32_t blueFromCb[256] = {};
};

struct QmDctState {
    int32_t quality = 0;
    uint8_t type4Flags = 0;   // bit 0: no motion flags; bit 1: full-precision colour conversion
    int32_t dcPredictor[3] = {};
    int32_t quant[64] = {};   // indexed 8u + v (horizontal frequency u, vertical v)
};

// Header fields of types 3 and 4.
constexpr size_t QM_DCT_HEADER = 8;
constexpr uint8_t QM_TYPE4_NO_MOTION = 0x01;
constexpr uint8_t QM_TYPE4_FULL_COLOUR = 0x02;

// The AAN scale table, S[8v + u] (symmetric).
const int32_t* QmScaleTable();
// Block position (8u + v) of the k-th coefficient in the MPEG-1 zigzag order.
const uint8_t* QmZigzag();
void QmBuildType3Quantiser(int32_t quality, int32_t quant[64]);
void QmBuildType4Quantiser(int32_t quality, int32_t quant[64]);
// The inverse transform of one block of scaled coefficients (positions 8u + v) into 8 rows of
// half-scale levels, out[y * stride + x].
void QmIdct(const int32_t coefficients[64], int32_t* out, int32_t stride);

void QmBuildColourTables(QmColourTables& tables, const QmPlayParams& params);

// Decode one frame of type 3 or 4 into target A (type 4 copies moved macroblocks from B).
// The frame's size has been checked against the targets. False when nothing could be decoded.
// `doubled` writes each pixel twice (the 32-bit variants, QmDecodeType3Frame32 and the like).
bool QmDecodeType3Frame(QmDctState& state, const QmColourTables& colours, bool doubled, const uint8_t* data,
                        size_t size, const Surface& a);
bool QmDecodeType4Frame(QmDctState& state, const QmColourTables& colours, bool doubled, const uint8_t* data,
                        size_t size, const Surface& a, const Surface& b);
