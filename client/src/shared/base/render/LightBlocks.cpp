#include "render/LightBlocks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>


namespace LightBlocks {

const uint8_t CURVE_A[32] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4,
                             5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23, 25, 27};
const uint8_t CURVE_B[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28};
const uint8_t CURVE_C[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
const uint8_t CURVE_D[32] = {0, 1, 2, 4, 6, 8, 11, 14, 17, 20, 23, 26, 29, 30, 31, 31,
                             31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};

namespace {
struct Range {
    int32_t lo, hi;
    LightClass cls;
};
bool inRanges(const Range* r, size_t n, int32_t g, LightClass& out) {
    for (size_t i = 0; i < n; ++i)
        if (g >= r[i].lo && g <= r[i].hi) {
            out = r[i].cls;
            return true;
        }
    return false;
}
} // namespace

LightClass LightClassOf(int32_t g) {
    LightClass cls = LIGHT_WHITE;
    if (g == 4012) cls = LIGHT_30;
    else if (g == 4017) cls = LIGHT_60;
    else if (g == 5703) cls = LIGHT_61;
    else if (g == 6587 || g == 7979) cls = LIGHT_40;
    else {
        static const Range first[] = {{2555, 2580, LIGHT_30}, {2581, 2601, LIGHT_WHITE}, {2842, 2856, LIGHT_WHITE},
                                      {3553, 3562, LIGHT_31}, {6217, 6224, LIGHT_61},    {6227, 6234, LIGHT_61},
                                      {6522, 6569, LIGHT_60}, {6571, 6582, LIGHT_60},    {7885, 7890, LIGHT_1}};
        inRanges(first, std::size(first), g, cls);
    }
    if (g == 8148 || g == 3948) cls = LIGHT_2;
    static const Range last[] = {
        {3629, 3632, LIGHT_62},   {3633, 3635, LIGHT_40},   {3676, 3690, LIGHT_6},    {4846, 4941, LIGHT_31},
        {12394, 12955, LIGHT_31}, {13371, 13420, LIGHT_31}, {13639, 13644, LIGHT_31}, {14612, 14633, LIGHT_1},
        {14662, 14692, LIGHT_6},  {14695, 14714, LIGHT_6},  {14732, 14751, LIGHT_31}, {15874, 15883, LIGHT_1},
        {15911, 15930, LIGHT_31}};
    inRanges(last, std::size(last), g, cls);
    return cls;
}

void ClassSubtraction(LightClass cls, int32_t v, int32_t out[3]) {
    v = std::clamp(v, 0, 31);
    const int32_t a = CURVE_A[v], b = CURVE_B[v], c = CURVE_C[v], d = CURVE_D[v];
    switch (cls) {
    case LIGHT_1: out[0] = 0; out[1] = b; out[2] = 0; break;
    case LIGHT_2: out[0] = v >> 1; out[1] = v >> 1; out[2] = v; break;
    case LIGHT_6: out[0] = c; out[1] = 0; out[2] = b; break;
    case LIGHT_30: out[0] = d; out[1] = d >> 1; out[2] = 0; break;
    case LIGHT_31: out[0] = b; out[1] = b >> 1; out[2] = 0; break;
    case LIGHT_40: out[0] = v; out[1] = 0; out[2] = 0; break;
    case LIGHT_60: out[0] = b; out[1] = b; out[2] = 0; break;
    case LIGHT_61: out[0] = a; out[1] = a; out[2] = 0; break;
    case LIGHT_62: out[0] = a; out[1] = a; out[2] = a; break;
    default: out[0] = v; out[1] = v; out[2] = v; break;
    }
}

int32_t AmbientDarkness(int32_t g, int32_t p, bool darkNights, bool playerIsGhost) {
    if (playerIsGhost) return 0;
    const int32_t d = g - p;
    int32_t value = d;
    if (darkNights && g > 12 && d >= 0) {
        value = d * (d / 2);
        if (value > 16) return 24;
    }
    return std::clamp(value, 0, 31);
}

ScreenRect ShapeRect(int32_t cx, int32_t cy, int32_t width, int32_t height) {
    ScreenRect r;
    r.left = cx - (width >> 1);
    r.right = r.left + width;
    r.top = cy - (height >> 1) - 22;
    r.bottom = r.top + height;
    return r;
}

namespace {

// Per class and channel, the darkness a shape byte takes, indexed by the byte as stored
// (0..255 read as a signed value; values outside 0..31 are taken as the nearest end).
struct ClassTables {
    uint8_t t[63][3][256];
    bool uses[63][3];
    ClassTables() {
        std::memset(t, 0, sizeof t);
        std::memset(uses, 0, sizeof uses);
        for (int c = 0; c < 63; ++c)
            for (int b = 0; b < 256; ++b) {
                int32_t s[3];
                ClassSubtraction(static_cast<LightClass>(c), int8_t(b), s);
                for (int ch = 0; ch < 3; ++ch) {
                    t[c][ch][b] = static_cast<uint8_t>(s[ch]);
                    uses[c][ch] = uses[c][ch] || s[ch] != 0;
                }
            }
    }
};
const ClassTables& classTables() {
    static const ClassTables tables;
    return tables;
}

// What a white shape byte takes from the darkness: the byte read as signed, held to 0..31;
// and the darkness d less t, never below 0. Both in byte lanes for the vectorizer.
inline uint8_t whiteTakes(int8_t b) {
    const uint8_t u = uint8_t(b);
    return u >= 0x80 ? uint8_t(0) : (u < 31 ? u : uint8_t(31));
}
inline uint8_t lessLight(uint8_t d, uint8_t t) { return d > t ? uint8_t(d - t) : uint8_t(0); }

inline bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.right > b.left && a.bottom > b.top && a.left < b.right && a.top < b.bottom;
}

// A channel value c (0..31) darkened by level l (0..31) is c * (32 - l) / 32, the shade
// table's entry. It is worked out on the pixel in place: with k = 32 - l, a channel held at
// bit s is (c << s) * k / 32 = (c * k) << (s - 5) + the lost low bits, and its bits s .. s + 4
// are then exactly c * k / 32. A 16-bit high product makes the division: ((2x) * (k << 10))
// >> 16 is x * k / 32 for x below 2^15 and k up to 32. Red and blue (bits 10-14 and 0-4) share
// one product, as red's part starts at bit 5 and blue's ends below it; green takes another.
// Written for the vectorizer (16-bit lanes, pmulhuw).
inline uint16_t scaled(uint16_t x, uint16_t k10) { return uint16_t((uint32_t(uint16_t(x << 1)) * k10) >> 16); }
inline uint16_t levelFactor(uint16_t l) { return uint16_t((32 - l) << 10); }

// The 5-5-5 result packed 5-5-5 or 5-6-5.
template <bool USE565>
inline uint16_t packShaded(uint16_t v) {
    return USE565 ? uint16_t(((v & 0x7fe0) << 1) | (v & 0x001f)) : v;
}

// A 5-5-5 pixel with each channel darkened by its level, packed 5-5-5 or 5-6-5. The
// levels are 0..31 and `p` a pixel of the row.
template <bool USE565>
inline void shadeRow(uint16_t* p, const uint8_t* dr, const uint8_t* dg, const uint8_t* db, int32_t w) {
    for (int32_t x = 0; x < w; ++x) {
        const uint16_t px = p[x];
        const uint16_t v = uint16_t((scaled(px & 0x7c00, levelFactor(dr[x])) & 0x7c00) |
                                    (scaled(px & 0x03e0, levelFactor(dg[x])) & 0x03e0) |
                                    (scaled(px & 0x001f, levelFactor(db[x])) & 0x001f));
        p[x] = packShaded<USE565>(v);
    }
}

// The same with one level a pixel for its three channels.
template <bool USE565>
inline void shadeRowGrey(uint16_t* p, const uint8_t* d, int32_t w) {
    for (int32_t x = 0; x < w; ++x) {
        const uint16_t px = p[x], k = levelFactor(d[x]);
        p[x] = packShaded<USE565>(uint16_t((scaled(px & 0x7c1f, k) & 0x7c1f) | (scaled(px & 0x03e0, k) & 0x03e0)));
    }
}

// The same with one level for every pixel and channel.
template <bool USE565>
inline void shadeRowUniform(uint16_t* p, uint16_t level, int32_t w) {
    const uint16_t k = levelFactor(level);
    for (int32_t x = 0; x < w; ++x) {
        const uint16_t px = p[x];
        p[x] = packShaded<USE565>(uint16_t((scaled(px & 0x7c1f, k) & 0x7c1f) | (scaled(px & 0x03e0, k) & 0x03e0)));
    }
}

// The target's pixels addressed in view pixels: view pixel (x, y) is target pixel (0, 0).
struct ViewPixels {
    const Surface& s;
    int32_t x, y;
    uint16_t* at(int32_t vx, int32_t vy) const { return s.row(vy - y) + (vx - x); }
};

void applyUniform(const ViewPixels& t, const ScreenRect& blk, int32_t level, bool use565) {
    const int32_t w = blk.right - blk.left;
    for (int32_t y = blk.top; y < blk.bottom; ++y) {
        uint16_t* p = t.at(blk.left, y);
        if (use565) shadeRowUniform<true>(p, uint16_t(level), w);
        else shadeRowUniform<false>(p, uint16_t(level), w);
    }
}

// Darkness of one block, one plane per channel (the first only where every channel has the
// same: the plain pass, and blocks of the coloured pass that no tinted source reaches).
struct Darkness {
    uint8_t plane[3][BLOCK_WIDTH * BLOCK_HEIGHT];
};

void applyPlanes(const ViewPixels& t, const ScreenRect& blk, const Darkness& d, bool threePlanes, bool use565) {
    const int32_t w = blk.right - blk.left;
    const uint8_t* dr = d.plane[0];
    const uint8_t* dg = d.plane[1];
    const uint8_t* db = d.plane[2];
    for (int32_t y = blk.top, row = 0; y < blk.bottom; ++y, row += w) {
        uint16_t* p = t.at(blk.left, y);
        if (!threePlanes) {
            if (use565) shadeRowGrey<true>(p, dr + row, w);
            else shadeRowGrey<false>(p, dr + row, w);
        } else if (use565) {
            shadeRow<true>(p, dr + row, dg + row, db + row, w);
        } else {
            shadeRow<false>(p, dr + row, dg + row, db + row, w);
        }
    }
}

} // namespace

void ShapeTakes(const LightShape& shape, LightClass cls, std::vector<uint8_t> out[3]) {
    const ClassTables& ct = classTables();
    const int c = cls < 63 ? cls : 0;
    const size_t n = shape.data && shape.width > 0 && shape.height > 0 ? size_t(shape.width) * size_t(shape.height) : 0;
    for (int ch = 0; ch < 3; ++ch) {
        out[ch].resize(n);
        for (size_t i = 0; i < n; ++i) out[ch][i] = ct.t[c][ch][uint8_t(shape.data[i])];
    }
}

void LightRect(const Surface& surface, int32_t x, int32_t y, int32_t ambient, const LightSourceBox* sources,
               int32_t count, bool coloured, bool use565) {
    const ScreenRect& clip = surface.clip;
    if (!surface.pixels || clip.empty()) return;
    const ScreenRect rect{clip.left + x, clip.top + y, clip.right + x, clip.bottom + y};
    const ViewPixels target{surface, x, y};
    ambient = std::clamp(ambient, 0, 31);
    // Light only takes darkness away: with none to start with, 5-5-5 pixels stay as drawn.
    if (ambient == 0 && !use565) return;
    const ClassTables& ct = classTables();
    Darkness dark;
    for (int32_t by = rect.top; by < rect.bottom; by += BLOCK_HEIGHT) {
        for (int32_t bx = rect.left; bx < rect.right; bx += BLOCK_WIDTH) {
            const ScreenRect blk{bx, by, std::min(bx + BLOCK_WIDTH, rect.right), std::min(by + BLOCK_HEIGHT, rect.bottom)};
            const int32_t w = blk.right - blk.left, h = blk.bottom - blk.top;
            bool lit = false;
            if (ambient > 0)
                for (int32_t i = 0; i < count && !lit; ++i) lit = sources[i].shape.data && overlaps(sources[i].rect, blk);
            if (!lit) {
                applyUniform(target, blk, ambient, use565);
                continue;
            }
            // A white source takes the same from every channel: where no tinted one reaches, one
            // plane stands for all three.
            bool tinted = false;
            if (coloured)
                for (int32_t i = 0; i < count && !tinted; ++i)
                    tinted = sources[i].shape.data && sources[i].cls != LIGHT_WHITE && overlaps(sources[i].rect, blk);
            const int32_t planes = tinted ? 3 : 1;
            for (int32_t ch = 0; ch < planes; ++ch) std::memset(dark.plane[ch], ambient, size_t(w * h));
            for (int32_t i = 0; i < count; ++i) {
                const LightSourceBox& s = sources[i];
                if (!s.shape.data || !overlaps(s.rect, blk)) continue;
                const int32_t x0 = std::max(s.rect.left, blk.left), x1 = std::min(s.rect.right, blk.right);
                const int32_t y0 = std::max(s.rect.top, blk.top), y1 = std::min(s.rect.bottom, blk.bottom);
                const int32_t n = x1 - x0;
                for (int32_t y = y0; y < y1; ++y) {
                    const int8_t* src = s.shape.data + (y - s.rect.top) * s.shape.width + (x0 - s.rect.left);
                    const int32_t at = (y - blk.top) * w + (x0 - blk.left);
                    if (!coloured) {
                        uint8_t* d = dark.plane[0] + at;
                        for (int32_t x = 0; x < n; ++x) d[x] = uint8_t(std::clamp<int32_t>(d[x] - src[x], 0, 31));
                        continue;
                    }
                    const int cls = s.cls < 63 ? s.cls : 0;
                    if (cls == LIGHT_WHITE) {
                        // Every channel loses the shape byte itself: branch-free, so that it vectorizes.
                        uint8_t* d0 = dark.plane[0] + at;
                        if (!tinted) {
                            for (int32_t x = 0; x < n; ++x) d0[x] = lessLight(d0[x], whiteTakes(src[x]));
                            continue;
                        }
                        uint8_t* d1 = dark.plane[1] + at;
                        uint8_t* d2 = dark.plane[2] + at;
                        for (int32_t x = 0; x < n; ++x) {
                            const uint8_t v = whiteTakes(src[x]);
                            d0[x] = lessLight(d0[x], v);
                            d1[x] = lessLight(d1[x], v);
                            d2[x] = lessLight(d2[x], v);
                        }
                        continue;
                    }
                    for (int32_t ch = 0; ch < 3; ++ch) {
                        if (!ct.uses[cls][ch]) continue;
                        uint8_t* d = dark.plane[ch] + at;
                        if (s.take[ch]) {
                            const uint8_t* take = s.take[ch] + (src - s.shape.data);
                            for (int32_t x = 0; x < n; ++x) d[x] = lessLight(d[x], take[x]);
                            continue;
                        }
                        const uint8_t* tab = ct.t[cls][ch];
                        for (int32_t x = 0; x < n; ++x) {
                            const uint8_t take = tab[uint8_t(src[x])];
                            d[x] = d[x] > take ? uint8_t(d[x] - take) : 0;
                        }
                    }
                }
            }
            applyPlanes(target, blk, dark, tinted, use565);
        }
    }
}

} // namespace LightBlocks
