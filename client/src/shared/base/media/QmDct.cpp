// The DCT frame types of the movie's video. See QmDct.h.
#include "media/QmDct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/KVReport.h"
#include "media/QmDecoder.h"

namespace {

// ---- fixed tables ----

struct FixedTables {
    int32_t scale[64];
    uint8_t zigzag[64];
};

const FixedTables& fixedTables() {
    static const FixedTables t = [] {
        FixedTables f{};
        const double pi = 3.14159265358979323846;
        auto a = [&](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * pi / 16); };
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) f.scale[8 * v + u] = int32_t(std::lround(8192.0 / (a(v) * a(u))));
        // The MPEG-1 zigzag order as raster positions 8v + u, turned into block positions 8u + v.
        static const uint8_t raster[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                           12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                           35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                           58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
        for (int k = 0; k < 64; ++k) f.zigzag[k] = uint8_t(8 * (raster[k] % 8) + raster[k] / 8);
        return f;
    }();
    return t;
}

// The default MPEG-1 intra quantiser matrix, as MPEG-1 lists it.
constexpr uint8_t kIntraMatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                      19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                      22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                      26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// Damaged data may overflow the products and sums of the transform: they wrap.
inline int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t wrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t wrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// x * sqrt(2)/2: the upper half of the product with sqrt(2)/2 in 1.31 fixed point, doubled.
inline int32_t halfRoot2(int32_t x) {
    return wrapMul(int32_t((int64_t(x) * 1518500250) >> 32), 2);
}
// x * c rounded to the nearest integer (low 32 bits of the rounded value, as it wraps).
inline int32_t rotate(int32_t x, float c) {
    double v = double(x) * double(c) + 6755399441055744.0; // 1.5 * 2^52
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return int32_t(uint32_t(bits));
}

// One pass of the scaled inverse transform: y[n] = sum X[k] g(k) cos((2n + 1) k pi / 16),
// g(0) = 1, g(k) = 2 cos(k pi / 16), with X already scaled by the quantiser's AAN factors.
inline void butterfly(const int32_t* x, int32_t* y) {
    // Odd half.
    const int32_t z11 = wrapAdd(x[1], x[7]), z4 = wrapSub(x[1], x[7]);
    const int32_t z13 = wrapAdd(x[5], x[3]), z2 = wrapSub(x[5], x[3]);
    const int32_t t11 = halfRoot2(wrapSub(z11, z13));
    const int32_t w = rotate(wrapAdd(z4, z2), 0.3826834f);
    const int32_t t10 = wrapAdd(rotate(z2, 0.5411961f), w);
    const int32_t t12 = wrapSub(rotate(z4, 1.3065630f), w);
    const int32_t o4 = t10, o5 = wrapAdd(t10, t11), o6 = wrapAdd(t11, t12);
    const int32_t o7 = wrapAdd(wrapAdd(z11, z13), t12);
    // Even half.
    const int32_t e10 = wrapAdd(x[0], x[4]), e11 = wrapSub(x[0], x[4]);
    const int32_t e12 = halfRoot2(wrapSub(x[2], x[6]));
    const int32_t e13 = wrapAdd(wrapAdd(x[2], x[6]), e12);
    const int32_t o0 = wrapAdd(e10, e13), o3 = wrapSub(e10, e13);
    const int32_t o1 = wrapAdd(e11, e12), o2 = wrapSub(e11, e12);
    y[0] = wrapAdd(o0, o7);
    y[7] = wrapSub(o0, o7);
    y[1] = wrapAdd(o1, o6);
    y[6] = wrapSub(o1, o6);
    y[2] = wrapAdd(o2, o5);
    y[5] = wrapSub(o2, o5);
    y[3] = wrapAdd(o3, o4);
    y[4] = wrapSub(o3, o4);
}

// ---- colour conversion ----

// One display pixel from signed channel values already at the channel's resolution; the sum
// of such values is the pixel of the summed channels.
int64_t packChannels(const QmPlayParams& p, int64_t r, int64_t g, int64_t b) {
    return r * (int64_t(1) << p.redShift) + g * (int64_t(1) << p.greenShift) + b * (int64_t(1) << p.blueShift);
}
// The pixel in both halves; the guard bit 15 on formats that leave it free, so that a channel
// sum below 0 borrows from it and not from the other half.
uint32_t QmPackColour(const QmPlayParams& p, int64_t pixel, bool guard) {
    if (guard && !(p.colourMask & 0x8000)) pixel += 0x8000;
    return uint32_t(uint64_t(pixel) + (uint64_t(pixel) << 16));
}
// value (0..255 scale) to the channel's resolution, rounded to nearest.
int64_t toChannel(double value, int32_t bits) { return std::llround(value * double(1 << bits) / 256.0); }

inline uint32_t packedSum(const QmColourTables& t, int32_t y, int32_t cb, int32_t cr) {
    return t.luma[y & 127] + t.cb[cb & 127] + t.cr[cr & 127];
}
inline int32_t clamp127(int32_t v) { return v < 0 ? 0 : v > 127 ? 127 : v; }
inline uint32_t fullColour(const QmColourTables& t, int32_t y, int32_t cb, int32_t cr) {
    y = clamp127(y);
    cb = clamp127(cb);
    cr = clamp127(cr);
    return t.red[96 + y + t.redFromCr[cr]] + t.green[250 + y + t.greenFromCr[cr] - t.greenFromCb[cb]] +
           t.blue[73 + y + t.blueFromCb[cb]];
}

// A decoded macroblock: half-scale levels.
struct Planes {
    int32_t y[16 * 16];
    int32_t cb[8 * 8];
    int32_t cr[8 * 8];
};

inline void put(uint16_t* dst, int32_t x, uint32_t pixel, bool doubled) {
    if (doubled) {
        dst[2 * x] = uint16_t(pixel);
        dst[2 * x + 1] = uint16_t(pixel >> 16);
    } else {
        dst[x] = uint16_t(pixel);
    }
}

// QmConvertRow16 / QmConvertRow32 for the 16 rows of a macroblock at (px, py) of target a.
template <bool Full>
void convertMacroblock(const QmColourTables& t, const Planes& pl, bool doubled, const Surface& a, int32_t px,
                       int32_t py) {
    for (int32_t row = 0; row < 16; ++row) {
        uint16_t* dst = a.row(py + row) + (doubled ? 2 * px : px);
        const int32_t* ly = pl.y + 16 * row;
        const int32_t* lcb = pl.cb + 8 * (row / 2);
        const int32_t* lcr = pl.cr + 8 * (row / 2);
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t p = Full ? fullColour(t, ly[x], lcb[x / 2], lcr[x / 2])
                                    : packedSum(t, ly[x], lcb[x / 2], lcr[x / 2]);
            put(dst, x, p, doubled);
        }
    }
}

void transformMacroblock(int32_t (&coef)[6][64], Planes& pl) {
    QmIdct(coef[0], pl.y, 16);
    QmIdct(coef[1], pl.y + 8, 16);
    QmIdct(coef[2], pl.y + 8 * 16, 16);
    QmIdct(coef[3], pl.y + 8 * 16 + 8, 16);
    QmIdct(coef[4], pl.cb, 8);
    QmIdct(coef[5], pl.cr, 8);
}

// ---- type 3 ----

// Bits of a macroblock's bytes, least significant bit of each byte first; zeros past the end.
class Type3Bits {
public:
    Type3Bits(const uint8_t* p, size_t size) : m_p(p), m_size(size) {}
    uint32_t peek8() const {
        const size_t byte = m_bit >> 3;
        const uint32_t lo = byte < m_size ? m_p[byte] : 0, hi = byte + 1 < m_size ? m_p[byte + 1] : 0;
        return ((lo | (hi << 8)) >> (m_bit & 7)) & 0xFF;
    }
    void skip(uint32_t n) { m_bit += n; }

private:
    const uint8_t* m_p;
    size_t m_size;
    size_t m_bit = 0;
};

void QmDecodeType3Block(Type3Bits& bits, const int32_t* q, int32_t* coef) {
    const uint8_t* zz = fixedTables().zigzag;
    std::memset(coef, 0, 64 * sizeof(int32_t));
    coef[0] = wrapMul(int8_t(bits.peek8()), q[0]);
    bits.skip(8);
    int32_t pos = 1;
    while (pos < 64) {
        const uint32_t v = bits.peek8();
        switch (v & 3) {
        case 0: // one zero (c = 0) or two (c = 4)
            bits.skip(3);
            pos += (v & 4) ? 2 : 1;
            break;
        case 2: // +Q or -Q
            bits.skip(3);
            coef[zz[pos]] = (v & 4) ? -q[zz[pos]] : q[zz[pos]];
            ++pos;
            break;
        case 1: { // a run of zeros; a run of 0 would make no progress and ends the block
            bits.skip(8);
            const int32_t run = int32_t(v >> 2);
            if (run == 0) return;
            pos += run;
            break;
        }
        default: { // a level
            bits.skip(8);
            int32_t level;
            if ((v >> 2) == 63) {
                level = int8_t(bits.peek8());
                bits.skip(8);
            } else {
                level = int32_t(v >> 2) - ((v & 0x80) ? 64 : 0);
            }
            coef[zz[pos]] = wrapMul(level, q[zz[pos]]);
            ++pos;
            break;
        }
        }
    }
}

// The packed-sum index of a flat macroblock's signed byte.
inline int32_t flatIndex(uint8_t d, int32_t q0) {
    return int32_t(((int64_t(int8_t(d)) * q0 + 32768) >> 16) >> 1) & 127;
}

// QmFillDcMacroblock16/32: a flat macroblock, each 8x8 quarter one packed-sum pixel.
void QmFillDcMacroblock(const QmColourTables& t, const uint8_t (&vals)[6], int32_t q0, bool doubled, const Surface& a,
                        int32_t px, int32_t py) {
    const uint32_t chroma = t.cb[flatIndex(vals[4], q0)] + t.cr[flatIndex(vals[5], q0)];
    for (int quarter = 0; quarter < 4; ++quarter) {
        const uint32_t p = t.luma[flatIndex(vals[quarter], q0)] + chroma;
        const int32_t qx = px + (quarter & 1) * 8, qy = py + (quarter >> 1) * 8;
        for (int32_t row = 0; row < 8; ++row) {
            uint16_t* dst = a.row(qy + row) + (doubled ? 2 * qx : qx);
            for (int32_t x = 0; x < 8; ++x) put(dst, x, p, doubled);
        }
    }
}

// QmDecodeType3Macroblock16/32: a coded macroblock of `size` bytes to target a at (px, py).
void QmDecodeType3Macroblock(const QmDctState& st, const QmColourTables& colours, bool doubled, const uint8_t* mb,
                             size_t size, const Surface& a, int32_t px, int32_t py) {
    int32_t coef[6][64];
    Planes planes;
    Type3Bits bits(mb, size);
    for (auto& block : coef) QmDecodeType3Block(bits, st.quant, block);
    transformMacroblock(coef, planes);
    convertMacroblock<false>(colours, planes, doubled, a, px, py);
}

// ---- type 4 ----

// The frame's bits: 32-bit little-endian words, most significant bit first; zeros past the end.
class Type4Bits {
public:
    Type4Bits(const uint8_t* p, size_t size) : m_p(p), m_size(size) {}
    uint32_t peek(int32_t n) const { return n ? uint32_t(window() >> (64 - n)) : 0; }
    void skip(int32_t n) { m_bit += uint64_t(n); }
    uint32_t take(int32_t n) {
        const uint32_t v = peek(n);
        skip(n);
        return v;
    }
    bool pastEnd() const { return m_bit >= uint64_t(m_size) * 8; }

private:
    uint32_t word(uint64_t index) const {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) {
            const uint64_t byte = index * 4 + uint64_t(i);
            if (byte < m_size) w |= uint32_t(m_p[byte]) << (8 * i);
        }
        return w;
    }
    // The next 64 bits (enough for any peek of up to 32).
    uint64_t window() const {
        const uint64_t index = m_bit >> 5;
        const uint32_t s = uint32_t(m_bit & 31);
        const uint64_t hi = (uint64_t(word(index)) << 32) | word(index + 1);
        return s ? (hi << s) | (uint64_t(word(index + 2)) >> (32 - s)) : hi;
    }
    const uint8_t* m_p;
    size_t m_size;
    uint64_t m_bit = 0;
};

// The MPEG-1 DCT coefficient codes (after an intra block's DC), without their sign bit.
struct CoefficientCode {
    const char* bits;
    uint8_t run, level;
};
constexpr CoefficientCode kCoefficientCodes[] = {
    {"11", 0, 1},          {"011", 1, 1},         {"0100", 0, 2},        {"0101", 2, 1},
    {"00101", 0, 3},       {"00111", 3, 1},       {"00110", 4, 1},       {"000110", 1, 2},
    {"000111", 5, 1},      {"000101", 6, 1},      {"000100", 7, 1},      {"0000110", 0, 4},
    {"0000100", 2, 2},     {"0000111", 8, 1},     {"0000101", 9, 1},     {"00100110", 0, 5},
    {"00100001", 0, 6},    {"00100101", 1, 3},    {"00100100", 3, 2},    {"00100111", 10, 1},
    {"00100011", 11, 1},   {"00100010", 12, 1},   {"00100000", 13, 1},   {"0000001010", 0, 7},
    {"0000001100", 1, 4},  {"0000001011", 2, 3},  {"0000001111", 4, 2},  {"0000001001", 5, 2},
    {"0000001110", 14, 1}, {"0000001101", 15, 1}, {"0000001000", 16, 1}, {"000000011101", 0, 8},
    {"000000011000", 0, 9},   {"000000010011", 0, 10},  {"000000010000", 0, 11},  {"000000011011", 1, 5},
    {"000000010100", 2, 4},   {"000000011100", 3, 3},   {"000000010010", 4, 3},   {"000000011110", 6, 2},
    {"000000010101", 7, 2},   {"000000010001", 8, 2},   {"000000011111", 17, 1},  {"000000011010", 18, 1},
    {"000000011001", 19, 1},  {"000000010111", 20, 1},  {"000000010110", 21, 1},  {"0000000011010", 0, 12},
    {"0000000011001", 0, 13}, {"0000000011000", 0, 14}, {"0000000010111", 0, 15}, {"0000000010110", 1, 6},
    {"0000000010101", 1, 7},  {"0000000010100", 2, 5},  {"0000000010011", 3, 4},  {"0000000010010", 5, 3},
    {"0000000010001", 9, 2},  {"0000000010000", 10, 2}, {"0000000011111", 22, 1}, {"0000000011110", 23, 1},
    {"0000000011101", 24, 1}, {"0000000011100", 25, 1}, {"0000000011011", 26, 1},
    {"00000000011111", 0, 16}, {"00000000011110", 0, 17}, {"00000000011101", 0, 18}, {"00000000011100", 0, 19},
    {"00000000011011", 0, 20}, {"00000000011010", 0, 21}, {"00000000011001", 0, 22}, {"00000000011000", 0, 23},
    {"00000000010111", 0, 24}, {"00000000010110", 0, 25}, {"00000000010101", 0, 26}, {"00000000010100", 0, 27},
    {"00000000010011", 0, 28}, {"00000000010010", 0, 29}, {"00000000010001", 0, 30}, {"00000000010000", 0, 31},
    {"000000000011000", 0, 32}, {"000000000010111", 0, 33}, {"000000000010110", 0, 34},
    {"000000000010101", 0, 35}, {"000000000010100", 0, 36}, {"000000000010011", 0, 37},
    {"000000000010010", 0, 38}, {"000000000010001", 0, 39}, {"000000000010000", 0, 40},
    {"000000000011111", 1, 8},  {"000000000011110", 1, 9},  {"000000000011101", 1, 10},
    {"000000000011100", 1, 11}, {"000000000011011", 1, 12}, {"000000000011010", 1, 13},
    {"000000000011001", 1, 14}, {"0000000000010011", 1, 15}, {"0000000000010010", 1, 16},
    {"0000000000010001", 1, 17}, {"0000000000010000", 1, 18}, {"0000000000010100", 6, 3},
    {"0000000000011010", 11, 2}, {"0000000000011001", 12, 2}, {"0000000000011000", 13, 2},
    {"0000000000010111", 14, 2}, {"0000000000010110", 15, 2}, {"0000000000010101", 16, 2},
    {"0000000000011111", 27, 1}, {"0000000000011110", 28, 1}, {"0000000000011101", 29, 1},
    {"0000000000011100", 30, 1}, {"0000000000011011", 31, 1},
};

// Look-up by the next 16 bits: code length (0: no code), run and level; two special entries.
struct CodeEntry {
    uint8_t length = 0, run = 0, level = 0, kind = 0; // kind 0 code, 1 end of block, 2 escape
};
constexpr uint8_t kEndOfBlock = 1, kEscape = 2;

const std::array<CodeEntry, 65536>& codeTable() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<CodeEntry, 65536>>();
        auto add = [&](const char* bits, CodeEntry e) {
            uint32_t code = 0, len = 0;
            for (; bits[len]; ++len) code = (code << 1) | uint32_t(bits[len] == '1');
            e.length = uint8_t(len);
            const uint32_t first = code << (16 - len), count = 1u << (16 - len);
            for (uint32_t i = 0; i < count; ++i) (*t)[first + i] = e;
        };
        for (const CoefficientCode& c : kCoefficientCodes) add(c.bits, CodeEntry{0, c.run, c.level, 0});
        add("10", CodeEntry{0, 0, 0, kEndOfBlock});
        add("000001", CodeEntry{0, 0, 0, kEscape});
        return t;
    }();
    return *table;
}

// The DC size code: luma or chroma table; -1 for a code neither holds.
int32_t readDcSize(Type4Bits& bits, bool chroma) {
    const uint32_t p = bits.peek(9);
    int32_t ones = 0;
    while (ones < 9 && (p & (0x100u >> ones))) ++ones;
    if (chroma) {
        if (ones == 0) return int32_t(bits.take(2)); // "00" 0, "01" 1
        if (ones >= 8) return -1;
        bits.skip(ones + 1);                          // "10" 2, "110" 3 ... "11111110" 8
        return ones + 1;
    }
    if (ones == 0) return int32_t(bits.take(2)) + 1; // "00" 1, "01" 2
    if (ones == 1) return bits.take(3) == 4 ? 0 : 3;  // "100" 0, "101" 3
    if (ones >= 7) return -1;
    bits.skip(ones + 1);                              // "110" 4, "1110" 5 ... "1111110" 8
    return ones + 2;
}

// The AC coefficients of one block after its DC: runs and levels of the coefficient table up to
// the end of block (or a code that begins with twelve 0 bits).
void QmDecodeMpegBlockAc(Type4Bits& bits, const QmDctState& st, int32_t* c) {
    const uint8_t* zz = fixedTables().zigzag;
    const auto& codes = codeTable();
    int32_t pos = 0;
    for (;;) {
        const uint32_t window = bits.peek(16);
        if (!(window >> 4)) break; // twelve 0 bits: no code
        const CodeEntry& e = codes[window];
        bits.skip(e.length);
        if (e.kind == kEndOfBlock) break;
        int32_t run, level;
        if (e.kind == kEscape) {
            run = int32_t(bits.take(6));
            const uint32_t l = bits.take(8);
            if (l == 0)
                level = int32_t(bits.take(8));
            else if (l == 0x80)
                level = int32_t(bits.take(8)) - 256;
            else
                level = int8_t(l);
        } else {
            run = e.run;
            level = bits.take(1) ? -int32_t(e.level) : int32_t(e.level);
        }
        pos += run + 1;
        if (pos > 63) break;
        c[zz[pos]] = wrapMul(level, st.quant[zz[pos]]);
    }
}

// Six blocks of a coded macroblock; false when the data cannot be a macroblock.
bool QmDecodeType4Blocks(Type4Bits& bits, QmDctState& st, int32_t (&coef)[6][64]) {
    for (int b = 0; b < 6; ++b) {
        int32_t* c = coef[b];
        std::memset(c, 0, 64 * sizeof(int32_t));
        const int comp = b < 4 ? 0 : b - 3;
        const int32_t size = readDcSize(bits, comp != 0);
        if (size < 0) return false;
        int32_t diff = 0;
        if (size) {
            diff = int32_t(bits.take(size));
            if (!(diff >> (size - 1))) diff -= (1 << size) - 1;
        }
        st.dcPredictor[comp] = wrapAdd(st.dcPredictor[comp], diff);
        c[0] = wrapMul(st.dcPredictor[comp], st.quant[0]);
        QmDecodeMpegBlockAc(bits, st, c);
    }
    return true;
}

// The four QmDecodeType4Macroblock variants in one: packed-sum or clamped colours, 16-bit or
// doubled pixels. False when the data cannot be a macroblock.
bool QmDecodeType4Macroblock(Type4Bits& bits, QmDctState& st, const QmColourTables& colours, bool doubled,
                             const Surface& a, int32_t px, int32_t py) {
    int32_t coef[6][64];
    if (!QmDecodeType4Blocks(bits, st, coef)) return false;
    Planes planes;
    transformMacroblock(coef, planes);
    if (st.type4Flags & QM_TYPE4_FULL_COLOUR)
        convertMacroblock<true>(colours, planes, doubled, a, px, py);
    else
        convertMacroblock<false>(colours, planes, doubled, a, px, py);
    return true;
}

// A macroblock's motion: true for a moved copy, with its offsets (4-bit values, 8 to 15 meaning -8 to -1).
bool QmReadMotion(Type4Bits& bits, int32_t& dx, int32_t& dy) {
    if (!bits.take(1)) return false;
    bits.skip(1);
    const int32_t x = int32_t(bits.take(4)), y = int32_t(bits.take(4));
    dx = x < 8 ? x : x - 16;
    dy = y < 8 ? y : y - 16;
    return true;
}

// QmCopyMacroblock16/32: 16x16 pixels from b at (px - dx, py - dy), kept inside the frame.
void QmCopyMacroblock(const Surface& a, const Surface& b, bool doubled, int32_t w, int32_t h, int32_t px, int32_t py,
                    int32_t dx, int32_t dy) {
    const int32_t sx = std::clamp(px - dx, 0, w - 16), sy = std::clamp(py - dy, 0, h - 16);
    const int32_t scale = doubled ? 2 : 1;
    for (int32_t row = 0; row < 16; ++row)
        std::memmove(a.row(py + row) + scale * px, b.row(sy + row) + scale * sx, size_t(16 * scale) * 2);
}

} // namespace

const int32_t* QmScaleTable() { return fixedTables().scale; }
const uint8_t* QmZigzag() { return fixedTables().zigzag; }

void QmBuildType3Quantiser(int32_t quality, int32_t quant[64]) {
    const int32_t* s = QmScaleTable();
    const int32_t a = 22 * (100 - quality) / 100 + 8;
    const int32_t inc = 50 * (100 - quality) / 100 + 10 - a;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) quant[8 * j + i] = wrapMul(s[8 * j + i], a + (inc * (i + j)) / 14);
}

void QmBuildType4Quantiser(int32_t quality, int32_t quant[64]) {
    const int32_t* s = QmScaleTable();
    if (quality == 100) {
        for (int k = 0; k < 64; ++k) quant[k] = s[k] * 8;
        return;
    }
    const float f = float(107 - quality) * 0.0625f;
    for (int k = 0; k < 64; ++k) {
        const int64_t t = int64_t(float(kIntraMatrix[k]) * f * 65536.0f);
        quant[k] = int32_t(uint32_t(uint64_t((int64_t(s[k]) * t + 32768) >> 16)));
    }
    quant[0] = 65536;
}

namespace {

// First pass, over the rows of the coefficient block; a row of only a DC entry gives eight
// equal outputs. The results are stored transposed, ready for the column pass.
void QmIdctRowPass(const int32_t coefficients[64], int32_t (&inter)[8][9]) {
    for (int u = 0; u < 8; ++u) {
        const int32_t* row = coefficients + 8 * u;
        int32_t y[8];
        if (!(row[1] | row[2] | row[3] | row[4] | row[5] | row[6] | row[7])) {
            for (int n = 0; n < 8; ++n) y[n] = row[0];
        } else {
            butterfly(row, y);
        }
        for (int n = 0; n < 8; ++n) inter[n][u] = y[n];
    }
}

void QmIdctColumnPass(const int32_t (&inter)[8][9], int32_t* out, int32_t stride) {
    for (int n = 0; n < 8; ++n) {
        int32_t y[8];
        butterfly(inter[n], y);
        for (int x = 0; x < 8; ++x) out[n * stride + x] = y[x] >> 17;
    }
}

} // namespace

void QmIdct(const int32_t coefficients[64], int32_t* out, int32_t stride) {
    int32_t inter[8][9]; // transposed: inter[n][u]
    QmIdctRowPass(coefficients, inter);
    QmIdctColumnPass(inter, out, stride);
}

void QmBuildColourTables(QmColourTables& t, const QmPlayParams& p) {
    const bool doubled = (p.flags & QM_DOUBLE_PIXELS) != 0;
    // Packed sums over centred half-scale levels v = -64..63, stored at v modulo 128.
    for (int32_t i = 0; i < 128; ++i) {
        const int32_t v = i < 64 ? i : i - 128;
        const int32_t grey = 2 * v + 129;
        const double m = 2 * v + 1;
        t.luma[i] = QmPackColour(p, packChannels(p, grey >> (8 - p.redBits), grey >> (8 - p.greenBits),
                                                 grey >> (8 - p.blueBits)), true);
        t.cb[i] = QmPackColour(p, packChannels(p, 0, toChannel(-22550.0 * m / 65536, p.greenBits),
                                               toChannel(116129.0 * m / 65536, p.blueBits)), false);
        t.cr[i] = QmPackColour(p, packChannels(p, toChannel(91881.0 * m / 65536, p.redBits),
                                               toChannel(-46799.0 * m / 65536, p.greenBits), 0), false);
    }
    // Clamped channels; the second pixel of a doubled pair rounds half a step up.
    const int32_t bright = p.brightness;
    auto channel = [&](int32_t e, int32_t bits, int32_t shift) {
        const int32_t level = int32_t(std::trunc((2 * e + 1 - 384) * 1.164)) * bright / 100;
        const uint32_t lo = uint32_t(std::clamp(level, 0, 255) >> (8 - bits));
        uint32_t hi = lo;
        if (doubled) hi = uint32_t(std::clamp(level + (1 << (7 - bits)), 0, 255) >> (8 - bits));
        return (lo << shift) | (doubled ? hi << (shift + 16) : 0);
    };
    for (int32_t e = 0; e < 512; ++e) {
        t.red[e] = channel(e, p.redBits, p.redShift);
        t.green[e] = channel(e, p.greenBits, p.greenShift);
        t.blue[e] = channel(e, p.blueBits, p.blueShift);
    }
    constexpr double kInverseLuma = 0.859106529209622; // 1 / 1.164
    for (int32_t c = -128; c < 128; ++c) {
        const size_t i = size_t(c & 255);
        t.redFromCr[i] = int32_t(std::trunc(c * 1.596 * kInverseLuma));
        t.greenFromCr[i] = int32_t(std::trunc(c * -0.813 * kInverseLuma));
        t.greenFromCb[i] = int32_t(std::trunc(c * 0.391 * kInverseLuma));
        t.blueFromCb[i] = int32_t(std::trunc(c * 2.018 * kInverseLuma));
    }
}

bool QmDecodeType3Frame(QmDctState& st, const QmColourTables& colours, bool doubled, const uint8_t* data, size_t size,
                        const Surface& a) {
    const int32_t w = int16_t(data[0] | (data[1] << 8)), h = int16_t(data[2] | (data[3] << 8));
    st.quality = data[4];
    QmBuildType3Quantiser(st.quality, st.quant);
    size_t pos = QM_DCT_HEADER;
    for (int32_t py = 0; py < h; py += 16)
        for (int32_t px = 0; px < w; px += 16) {
            if (pos >= size) {
                KVReport::error("QmDecodeType3Frame: the frame's data ends at macroblock (%d, %d)\n", int(px),
                                int(py));
                return true;
            }
            const size_t n = data[pos];
            const uint8_t* mb = data + pos + 1;
            const size_t present = std::min(n, size - pos - 1);
            if (n >= 13) {
                QmDecodeType3Macroblock(st, colours, doubled, mb, present, a, px, py);
            } else if (n == 3 || n == 6 || n == 12) {
                if (present < n) {
                    KVReport::error("QmDecodeType3Frame: flat macroblock (%d, %d) is cut short\n", int(px), int(py));
                    return true;
                }
                uint8_t vals[6];
                if (n == 3) {
                    vals[0] = vals[1] = vals[2] = vals[3] = mb[0];
                    vals[4] = mb[1];
                    vals[5] = mb[2];
                } else {
                    const size_t step = n / 6;
                    for (size_t i = 0; i < 6; ++i) vals[i] = mb[i * step];
                }
                QmFillDcMacroblock(colours, vals, st.quant[0], doubled, a, px, py);
            }
            pos += n + 1;
        }
    return true;
}

bool QmDecodeType4Frame(QmDctState& st, const QmColourTables& colours, bool doubled, const uint8_t* data, size_t size,
                        const Surface& a, const Surface& b) {
    const int32_t w = int16_t(data[0] | (data[1] << 8)), h = int16_t(data[2] | (data[3] << 8));
    st.quality = data[4];
    st.type4Flags = data[7] & (QM_TYPE4_NO_MOTION | QM_TYPE4_FULL_COLOUR);
    st.dcPredictor[0] = st.dcPredictor[1] = st.dcPredictor[2] = 0;
    QmBuildType4Quantiser(st.quality, st.quant);
    Type4Bits bits(data + QM_DCT_HEADER, size - QM_DCT_HEADER);
    for (int32_t py = 0; py < h; py += 16)
        for (int32_t px = 0; px < w; px += 16) {
            if (bits.pastEnd()) return true; // the rest stays as it was
            int32_t dx = 0, dy = 0;
            if (!(st.type4Flags & QM_TYPE4_NO_MOTION) && QmReadMotion(bits, dx, dy)) {
                QmCopyMacroblock(a, b, doubled, w, h, px, py, dx, dy);
                continue;
            }
            if (!QmDecodeType4Macroblock(bits, st, colours, doubled, a, px, py)) {
                KVReport::error("QmDecodeType4Frame: macroblock (%d, %d) has a code of no table\n", int(px), int(py));
                return true;
            }
        }
    return true;
}
