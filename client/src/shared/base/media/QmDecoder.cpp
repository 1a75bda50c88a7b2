// The movie's video decoder: set-up, the per-frame entry and the two palette frame types.
// See QmDecoder.h.
#include "media/QmDecoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/ByteReader.h"
#include "core/KVReport.h"

namespace {

// Four 16-bit counts and 4 skipped bytes, so the motion vectors start at byte 12.
constexpr size_t kDeltaHeader = 12;

bool doubled(const QmDecoder& d) { return (d.params->flags & QM_DOUBLE_PIXELS) != 0; }
bool memoryTargets(const QmDecoder& d) { return (d.params->flags & QM_MEMORY_TARGETS) != 0; }

// The steps let later code divide the picture into whole blocks without a remainder. 200 rows pass
// the key frame's step of 4 but fail the DCT types' step of 16, as 200 % 16 is 8.
bool validFrameSize(int32_t w, int32_t h, int32_t wStep, int32_t hStep) {
    return w > 0 && h > 0 && w <= QM_MAX_FRAME_SIDE && h <= QM_MAX_FRAME_SIDE && w % wStep == 0 && h % hStep == 0;
}

// Pitch is compared with width because both count pixels, not bytes.
bool surfaceHolds(const Surface& s, int32_t w, int32_t h) {
    return s.pixels && s.width >= w && s.height >= h && s.pitch >= s.width;
}

// Makes the decoder's own targets at the first frame's size, and checks that a frame of w x h
// fits the targets in use.
bool prepareTargets(QmDecoder& d, int32_t w, int32_t h) {
    const int32_t tw = doubled(d) ? 2 * w : w;
    if (memoryTargets(d)) {
        if (surfaceHolds(d.params->memoryTargetA, tw, h) && surfaceHolds(d.params->memoryTargetB, tw, h)) return true;
        KVReport::error("QmDecodeFrame: a frame of %dx%d does not fit the memory targets; dropped\n", int(w), int(h));
        return false;
    }
    // The own targets are made once and do not grow. Later frames may be smaller, but a larger one
    // is dropped until QmFreeDecoder clears the targets.
    if (!d.targetA.pixels) {
        auto make = [&](Surface& s, std::vector<uint16_t>& store) {
            // The surface points into this vector, so the store must not be resized while the
            // surface is in use.
            store.assign(size_t(tw) * size_t(h), 0);
            s.pixels = store.data();
            s.pitch = s.width = tw;
            s.height = h;
            s.clip = ScreenRect{0, 0, tw, h};
        };
        make(d.targetA, d.targetStoreA);
        make(d.targetB, d.targetStoreB);
        return true;
    }
    if (surfaceHolds(d.targetA, tw, h)) return true;
    KVReport::error("QmDecodeFrame: a frame of %dx%d is larger than the decode targets of %dx%d; dropped\n", int(w),
                    int(h), int(d.targetA.width), int(d.targetA.height));
    return false;
}

// The 8-bit picture A to target A through the pixel table.
void QmOutputFrame(QmDecoder& d) {
    const Surface& a = QmTargetA(d);
    const bool twice = doubled(d);
    for (int32_t y = 0; y < d.height; ++y) {
        const uint8_t* src = d.frameBufferA.data() + size_t(y) * size_t(d.width);
        uint16_t* dst = a.row(y);
        if (twice) {
            for (int32_t x = 0; x < d.width; ++x) {
                const uint16_t p = uint16_t(d.pixelTable[src[x]]);
                dst[2 * x] = p;
                dst[2 * x + 1] = p;
            }
        } else {
            for (int32_t x = 0; x < d.width; ++x) dst[x] = uint16_t(d.pixelTable[src[x]]);
        }
    }
}

// The key frame's header and palette, checked, into the parameter block and the decoder; the
// reader is left at the picture.
bool QmParseKeyHeader(QmDecoder& d, ByteReader& r, size_t size) {
    const int32_t w = r.u16le(), h = r.u16le();
    const uint16_t kept = r.u16le();
    const uint32_t n = r.u16le();
    r.skip(4);
    // Checking for all 3n palette bytes here means the reads in the loop below cannot run out, and
    // n <= 256 keeps them inside the palette array.
    if (!r.ok() || n > 256 || !r.has(3 * size_t(n))) {
        KVReport::error("QmDecodeFrame: key frame of %zu bytes with %u palette entries is damaged; dropped\n", size,
                        unsigned(n));
        return false;
    }
    if (!validFrameSize(w, h, 8, 4)) {
        KVReport::error("QmDecodeFrame: key frame size %dx%d is not a picture; dropped\n", int(w), int(h));
        return false;
    }
    // This is the last step that can fail. The size, palette and header value are stored only
    // after it, so a dropped key frame leaves the earlier ones in force.
    if (!prepareTargets(d, w, h)) return false;

    // The header.
    d.params->frameWidth = w;
    d.params->frameHeight = h;
    d.keyHeaderValue = kept;
    d.paletteCount = int32_t(n);
    const int32_t bright = d.params->brightness;
    for (uint32_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            // Brightness is a percentage: at 150 an entry of 200 becomes 300 and is clamped to
            // 255. Entries from n upwards keep what they held before.
            const int32_t v = int32_t(r.u8()) * bright / 100;
            d.palette[i][c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    return true;
}

bool QmDecodeKeyFrame(QmDecoder& d, const uint8_t* data, size_t size) {
    ByteReader r(data, size);
    if (!QmParseKeyHeader(d, r, size)) return false;
    const int32_t w = d.params->frameWidth, h = d.params->frameHeight;

    // The 8-bit pictures, zeroed, and the tables of the delta frames.
    const size_t picture = (size_t(w) * size_t(h) + 15) & ~size_t(15);
    d.width = w;
    d.height = h;
    d.frameBufferA.assign(picture, 0);
    d.frameBufferB.assign(picture, 0);
    d.blockIndexes.assign(picture / 16, 0);
    d.rowOffsets.resize(2 * size_t(h));
    for (int32_t row = 0; row < 2 * h; ++row) d.rowOffsets[size_t(row)] = (row - h) * w;

    // A damaged picture does not drop the frame: the bytes unpacked before the damage are shown,
    // and the rest stay at palette index 0 from the zeroing above.
    QmUnpack(r.current(), r.remaining(), d.frameBufferA.data(), size_t(w) * size_t(h), true);
    QmBuildPixelTable(d);
    QmOutputFrame(d);
    return true;
}

// Little-endian bit stream, bit 0 of byte 0 first; zero bits past the end (callers check
// the length first).
class LowBitReader {
public:
    LowBitReader(const uint8_t* p, size_t size) : m_p(p), m_size(size) {}
    // The first bit read becomes bit 0 of the result, so a field may straddle bytes: bytes FF 01
    // with 10 bits give 0x1FF, or 511. The result holds at most 32 bits.
    uint32_t take(int32_t bits) {
        uint64_t v = 0;
        for (int32_t i = 0; i < bits; ++i, ++m_bit) {
            const size_t byte = size_t(m_bit >> 3);
            if (byte < m_size && (m_p[byte] >> (m_bit & 7)) & 1) v |= uint64_t(1) << i;
        }
        return uint32_t(v);
    }

private:
    const uint8_t* m_p;
    size_t m_size;
    uint64_t m_bit = 0;
};

bool dropDelta(const char* why) {
    KVReport::error("QmDecodeFrame: delta frame %s; dropped\n", why);
    return false;
}

// Works in three stages: measure the sections against the payload, unpack them into reusable
// tables, then paint. A drop at any check leaves both 8-bit pictures and target A as they were;
// only the tables may have been overwritten.
bool QmDecodeDeltaFrame(QmDecoder& d, const uint8_t* data, size_t size) {
    if (d.frameBufferA.empty()) return dropDelta("before any key frame");
    ByteReader r(data, size);
    // In stream order: m motion vectors, f full 16-byte blocks, t four-colour blocks of 8 bytes,
    // and the width in bits of one block index.
    const uint32_t m = r.u16le(), f = r.u16le(), t = r.u16le(), bits = r.u16le();
    r.skip(4);
    if (!r.ok()) return dropDelta("header is cut short");
    if (bits > 32) return dropDelta("has more than 32 bits a block index");
    const int32_t w = d.width, h = d.height;
    const size_t blocksAcross = size_t(w) / 4, blocks = blocksAcross * (size_t(h) / 4);
    // Each vector takes 20 bits and the section is padded to a multiple of 4 bytes: 3 vectors are
    // 60 bits, (60 + 31) / 8 is 11, and masking gives 8.
    const size_t vectorBytes = ((20 * size_t(m) + 31) / 8) & ~size_t(3);
    const size_t indexBytes = (size_t(bits) * blocks + 7) / 8;
    // The code below reads the sections through raw pointers with no further length test, so this
    // sum must cover each section it reads.
    if (kDeltaHeader + vectorBytes + 16 * size_t(f) + 8 * size_t(t) + indexBytes > size)
        return dropDelta("is longer than its payload");

    // Motion vectors and their picture offsets.
    if (d.vectors.size() < 2 * size_t(m)) d.vectors.resize(2 * size_t(m));
    if (d.vectorOffsets.size() < size_t(m)) d.vectorOffsets.resize(size_t(m));
    LowBitReader vr(data + kDeltaHeader, vectorBytes);
    for (size_t i = 0; i < 2 * size_t(m); ++i) {
        const uint32_t v = vr.take(10);
        // Sign-extends 10 bits by subtracting 1024 when bit 9 is set: 0x3FF becomes -1 and 0x200
        // becomes -512, giving a range of -512 to 511.
        d.vectors[i] = int16_t(int32_t(v) - int32_t((v & 0x200) << 1));
    }
    // Folds a vector into one distance in the picture: with w = 320, a move of x -4 and y 2 is 2 *
    // 320 - 4 = 636.
    for (size_t i = 0; i < m; ++i) d.vectorOffsets[i] = d.vectors[2 * i + 1] * w + d.vectors[2 * i];

    // Full blocks, then the four-colour blocks expanded behind them.
    const uint8_t* p = data + kDeltaHeader + vectorBytes;
    const size_t tableBlocks = size_t(f) + size_t(t);
    if (d.blockTable.size() < 16 * tableBlocks) d.blockTable.resize(16 * tableBlocks);
    if (f) std::memcpy(d.blockTable.data(), p, 16 * size_t(f));
    p += 16 * size_t(f);
    for (size_t i = 0; i < t; ++i, p += 8) {
        uint8_t* block = d.blockTable.data() + 16 * (size_t(f) + i);
        const uint32_t selectors = bytes::get32le(p + 4);
        // Four colours come first, then 2 bits for each pixel, with the lowest pair choosing the
        // last pixel. Selectors 0x80000001 give block[0] = p[2], block[15] = p[1] and p[0]
        // everywhere else.
        for (int k = 0; k < 16; ++k) block[15 - k] = p[(selectors >> (2 * k)) & 3];
    }

    // Block indexes, then the whole frame is checked before the previous picture is touched.
    if (bits == 0)
        std::fill(d.blockIndexes.begin(), d.blockIndexes.begin() + ptrdiff_t(blocks), 0u);
    else
        QmUnpackBits(d.blockIndexes.data(), p, blocks, int32_t(bits));
    // One index range covers all three kinds: vectors first, then full blocks, then four-colour
    // ones. With m = 2, f = 3 and t = 1, index 1 is a vector, 4 the last full block, 5 the
    // four-colour block, and 6 is refused.
    const uint32_t indexLimit = m + uint32_t(tableBlocks);
    for (size_t b = 0; b < blocks; ++b) {
        const uint32_t i = d.blockIndexes[b];
        if (i >= indexLimit) return dropDelta("names a block it does not hold");
        if (i < m) {
            const int32_t x = int32_t(b % blocksAcross) * 4 + d.vectors[2 * i];
            const int32_t y = int32_t(b / blocksAcross) * 4 + d.vectors[2 * i + 1];
            // The whole 4x4 source must lie inside the picture, because painting copies from it by
            // plain pointer arithmetic. With w = 320 the last valid x is 316.
            if (x < 0 || y < 0 || x > w - 4 || y > h - 4) return dropDelta("moves a block from outside the picture");
        }
    }

    // QmPaintBlocks: B now holds the last picture and A is rebuilt from it.
    std::swap(d.frameBufferA, d.frameBufferB);
    const uint8_t* prev = d.frameBufferB.data();
    uint8_t* out = d.frameBufferA.data();
    for (size_t b = 0; b < blocks; ++b) {
        // Offset of the block's top left pixel: with w = 320 there are 80 blocks across, so block
        // 81 is at row 1, column 1, and pos is 4 * 320 + 4 = 1284.
        const size_t pos = (b / blocksAcross) * 4 * size_t(w) + (b % blocksAcross) * 4;
        const uint32_t i = d.blockIndexes[b];
        const uint8_t* src;
        size_t srcPitch;
        if (i < m) {
            src = prev + ptrdiff_t(pos) + d.vectorOffsets[i];
            srcPitch = size_t(w);
        } else {
            src = d.blockTable.data() + 16 * size_t(i - m);
            srcPitch = 4;
        }
        for (int row = 0; row < 4; ++row) std::memcpy(out + pos + size_t(row) * size_t(w), src + size_t(row) * srcPitch, 4);
    }
    QmOutputFrame(d);
    return true;
}

// Reads the size only to check it, then passes the data on from its first byte, header included.
// d.width and d.height are left alone because they measure the 8-bit pictures that delta frames
// rebuild.
bool decodeDctFrame(QmDecoder& d, int32_t type, const uint8_t* data, size_t size) {
    ByteReader r(data, size);
    // Read as signed, so a side with its top bit set comes out negative and fails the size check.
    const int32_t w = r.s16le(), h = r.s16le();
    if (!r.ok() || size < QM_DCT_HEADER) {
        KVReport::error("QmDecodeFrame: frame of type %d and %zu bytes is too short; dropped\n", int(type), size);
        return false;
    }
    if (!validFrameSize(w, h, 16, 16)) {
        KVReport::error("QmDecodeFrame: frame size %dx%d of type %d is not a picture; dropped\n", int(w), int(h),
                        int(type));
        return false;
    }
    if (!prepareTargets(d, w, h)) return false;
    d.params->frameWidth = w;
    d.params->frameHeight = h;
    const Surface& a = QmTargetA(d);
    if (type == QM_FRAME_DCT) return QmDecodeType3Frame(d.dct, d.colours, doubled(d), data, size, a);
    return QmDecodeType4Frame(d.dct, d.colours, doubled(d), data, size, a, QmTargetB(d));
}

// Gives a channel's shift: 0xF800 yields 11. An empty mask yields 0, and its bit count of 0 then
// makes QmInitSurfaces refuse the format.
int32_t lowestBit(uint32_t mask) {
    for (int32_t i = 0; i < 31; ++i)
        if (mask & (1u << i)) return i;
    return 0;
}
int32_t bitCount(uint32_t mask) {
    int32_t n = 0;
    for (int32_t i = 0; i < 31; ++i) n += (mask >> i) & 1;
    return n;
}

} // namespace

// For a 5-6-5 display the masks 0xF800, 0x07E0 and 0x001F give 5, 6 and 5 bits, shifts 11, 5 and
// 0, and 16 bits a pixel. A 5-5-5 display gives 15.
void QmSetPixelFormat(QmPlayParams& p, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
    p.redBits = bitCount(redMask);
    p.greenBits = bitCount(greenMask);
    p.blueBits = bitCount(blueMask);
    p.redShift = lowestBit(redMask);
    p.greenShift = lowestBit(greenMask);
    p.blueShift = lowestBit(blueMask);
    p.colourMask = redMask | greenMask | blueMask;
    p.bitsPerPixel = p.redBits + p.greenBits + p.blueBits;
}

// Starts from a cleared decoder and sets ready only at the end. The decoder keeps a pointer to
// params and later writes the frame size through it, so params must outlive its use.
bool QmInitSurfaces(QmDecoder& d, QmPlayParams& params, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
    QmFreeDecoder(d);
    d.params = &params;
    QmSetPixelFormat(params, redMask, greenMask, blueMask);
    const bool fits = [&] {
        for (int32_t bits : {params.redBits, params.greenBits, params.blueBits})
            if (bits < 1 || bits > 8) return false;
        // The mask must stay within the low 16 bits, since the upper half of a table entry holds
        // the second pixel when pixels are doubled.
        return (params.bitsPerPixel == 15 || params.bitsPerPixel == 16) && (params.colourMask >> 16) == 0;
    }();
    if (!fits) {
        // Every display here is 16-bit (the back buffer is 5-5-5 or 5-6-5 and the movie draws
        // into it), so the 8-bit palette path has nothing to run on and is not built.
        KVReport::error("QmInitSurfaces: the display's pixel format (%d bits) has no decoder\n",
                        int(params.bitsPerPixel));
        return false;
    }
    // Must come before the colour tables are built, as they are made from params. 100 leaves
    // palette values unchanged.
    if (!(params.flags & QM_BRIGHTNESS_GIVEN)) params.brightness = 100;
    QmBuildColourTables(d.colours, params);
    d.ready = true;
    return true;
}

void QmFreeDecoder(QmDecoder& d) {
    // The parameter pointer survives the reset, so QmTargetA, QmTargetB and QmSwapSurfaces still
    // find memory targets afterwards.
    QmPlayParams* params = d.params;
    d = QmDecoder{};
    d.params = params;
}

bool QmDecodeFrame(QmDecoder& d, int32_t type, const uint8_t* data, size_t size) {
    // QmInitSurfaces sets params before ready, so this test also covers the helpers further down
    // that use params without a null check.
    if (!d.ready || !data) return false;
    switch (type) {
    case QM_FRAME_KEY: return QmDecodeKeyFrame(d, data, size);
    case QM_FRAME_DELTA: return QmDecodeDeltaFrame(d, data, size);
    case QM_FRAME_DCT:
    case QM_FRAME_MPEG: return decodeDctFrame(d, type, data, size);
    default: KVReport::error("QmDecodeFrame: unknown frame type %d; dropped\n", int(type)); return false;
    }
}

void QmSwapSurfaces(QmDecoder& d) {
    if (d.params && memoryTargets(d))
        std::swap(d.params->memoryTargetA, d.params->memoryTargetB);
    else
        std::swap(d.targetA, d.targetB);
}

const Surface& QmTargetA(const QmDecoder& d) {
    return d.params && memoryTargets(d) ? d.params->memoryTargetA : d.targetA;
}
const Surface& QmTargetB(const QmDecoder& d) {
    return d.params && memoryTargets(d) ? d.params->memoryTargetB : d.targetB;
}

// The caller must make sure src holds the rounded-up byte count: 3 indexes of 5 bits need 2 bytes.
// Bits must not exceed 32.
void QmUnpackBits(uint32_t* dst, const uint8_t* src, size_t count, int32_t bits) {
    LowBitReader r(src, (size_t(bits) * count + 7) / 8);
    for (size_t i = 0; i < count; ++i) dst[i] = r.take(bits);
}

// Drops the low bits of each channel to fit the display. In 5-6-5, the colour 255, 128, 8 becomes
// 0xF800 | 0x0400 | 1 = 0xFC01, or 0xFC01FC01 when doubled. It has to run again whenever the
// palette changes.
void QmBuildPixelTable(QmDecoder& d) {
    const QmPlayParams& p = *d.params;
    for (int i = 0; i < 256; ++i) {
        const uint32_t v = (uint32_t(d.palette[i][0] >> (8 - p.redBits)) << p.redShift) |
                           (uint32_t(d.palette[i][1] >> (8 - p.greenBits)) << p.greenShift) |
                           (uint32_t(d.palette[i][2] >> (8 - p.blueBits)) << p.blueShift);
        d.pixelTable[i] = (p.flags & QM_DOUBLE_PIXELS) ? v | (v << 16) : v;
    }
}

// Runs a chain of commands, each copying some literal bytes from the source and then repeating a
// stretch of earlier output. The result is the number of bytes written, even after damage, or the
// size in the header when unpack is false.
size_t QmUnpack(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize, bool unpack) {
    ByteReader r(src, srcSize);
    const uint8_t first = r.u8();
    r.skip((first & 1) ? 4 : 1);
    const uint32_t unpacked = (uint32_t(r.u8()) << 16) | (uint32_t(r.u8()) << 8) | r.u8();
    if (!r.ok()) {
        KVReport::error("QmUnpack: the picture's header is cut short\n");
        return 0;
    }
    // The header's size is only reported. Unpacking itself is bounded by dstSize.
    if (!unpack) return unpacked;
    size_t out = 0;
    const char* damage = nullptr;
    for (;;) {
        const uint8_t b0 = r.u8();
        if (!r.ok()) {
            damage = "has no end";
            break;
        }
        size_t literal = 0, length = 0, distance = 0;
        bool end = false;
        // Two-byte command: 0 to 3 literals, length 3 to 10, distance up to 1024. Bytes 0x25 0x10
        // give 1 literal, length 1 + 3 = 4 and distance 256 + 16 + 1 = 273.
        if (!(b0 & 0x80)) {
            const uint8_t b1 = r.u8();
            literal = b0 & 3;
            length = ((b0 & 0x1C) >> 2) + 3;
            distance = ((size_t(b0) & 0x60) << 3) + b1 + 1;
        } else if (!(b0 & 0x40)) {
            const uint8_t b1 = r.u8(), b2 = r.u8();
            literal = b1 >> 6;
            length = (b0 & 0x3F) + 4;
            distance = ((size_t(b1) & 0x3F) << 8) + b2 + 1;
        } else if (!(b0 & 0x20)) {
            const uint8_t b1 = r.u8(), b2 = r.u8(), b3 = r.u8();
            literal = b0 & 3;
            length = ((size_t(b0) & 0x0C) << 6) + b3 + 5;
            distance = ((size_t(b0) & 0x10) << 12) + (size_t(b1) << 8) + b2 + 1;
        } else if (b0 < 0xFC) {
            literal = ((b0 & 0x1F) + 1) * 4;
        } else {
            literal = b0 & 3;
            end = true;
        }
        if (!r.ok()) {
            damage = "ends inside a command";
            break;
        }
        if (literal > r.remaining()) {
            damage = "has literals past its end";
            break;
        }
        // Tested before anything is written, so a command that does not fit leaves no partial
        // output.
        if (out + literal + length > dstSize) {
            damage = "is larger than the picture";
            break;
        }
        // The copy runs after this command's own literals, so they count as output it may reach
        // back to.
        if (distance > out + literal) {
            damage = "copies from before the picture's start";
            break;
        }
        r.bytes(dst + out, literal);
        out += literal;
        // Must go byte by byte, because source and destination may overlap: distance 1 and length
        // 5 repeat the last byte five times.
        for (size_t i = 0; i < length; ++i, ++out) dst[out] = dst[out - distance];
        if (end) return out;
    }
    KVReport::error("QmUnpack: the packed picture %s; unpacked %zu bytes\n", damage, out);
    return out;
}
