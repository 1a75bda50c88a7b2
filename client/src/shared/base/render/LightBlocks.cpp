#include "render/LightBlocks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "render/LightTables.h"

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

// Per class, per channel, the darkness taken for each shape byte 0..31.
struct ClassTables {
    uint8_t t[63][3][32];
    ClassTables() {
        std::memset(t, 0, sizeof t);
        for (int c = 0; c < 63; ++c)
            for (int v = 0; v < 32; ++v) {
                int32_t s[3];
                ClassSubtraction(static_cast<LightClass>(c), v, s);
                for (int ch = 0; ch < 3; ++ch) t[c][ch][v] = static_cast<uint8_t>(s[ch]);
            }
    }
};
const ClassTables& classTables() {
    static const ClassTables tables;
    return tables;
}

inline bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.right > b.left && a.bottom > b.top && a.left < b.right && a.top < b.bottom;
}

void applyColoured(const PixelTarget& t, const ScreenRect& blk, const int8_t* dark, bool use565) {
    const int32_t w = blk.right - blk.left;
    const uint8_t (*shade)[32] = LightTables::shade;
    for (int32_t y = blk.top; y < blk.bottom; ++y) {
        uint16_t* p = t.at(blk.left, y);
        const int8_t* d = dark + (y - blk.top) * w * 3;
        for (int32_t x = 0; x < w; ++x, d += 3) {
            const uint16_t px = p[x];
            const uint32_t r = shade[d[0]][(px >> 10) & 31];
            const uint32_t g = shade[d[1]][(px >> 5) & 31];
            const uint32_t b = shade[d[2]][px & 31];
            p[x] = static_cast<uint16_t>(use565 ? (r << 11) | (g << 6) | b : (r << 10) | (g << 5) | b);
        }
    }
}

void applyPlain(const PixelTarget& t, const ScreenRect& blk, const int8_t* dark, bool use565) {
    const int32_t w = blk.right - blk.left;
    const uint8_t (*shade)[32] = LightTables::shade;
    for (int32_t y = blk.top; y < blk.bottom; ++y) {
        uint16_t* p = t.at(blk.left, y);
        const int8_t* d = dark + (y - blk.top) * w;
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t px = p[x];
            const uint8_t* row = shade[d[x]];
            const uint32_t r = row[(px >> 10) & 31], g = row[(px >> 5) & 31], b = row[px & 31];
            p[x] = static_cast<uint16_t>(use565 ? (r << 11) | (g << 6) | b : (r << 10) | (g << 5) | b);
        }
    }
}

// The same level everywhere in the block: one shade row for every pixel.
void applyUniform(const PixelTarget& t, const ScreenRect& blk, int32_t level, bool use565) {
    const uint8_t* row = LightTables::shade[level];
    for (int32_t y = blk.top; y < blk.bottom; ++y) {
        uint16_t* p = t.at(blk.left, y);
        for (int32_t x = 0, w = blk.right - blk.left; x < w; ++x) {
            const uint16_t px = p[x];
            const uint32_t r = row[(px >> 10) & 31], g = row[(px >> 5) & 31], b = row[px & 31];
            p[x] = static_cast<uint16_t>(use565 ? (r << 11) | (g << 6) | b : (r << 10) | (g << 5) | b);
        }
    }
}

} // namespace

void LightRect(const PixelTarget& target, const ScreenRect& rect, int32_t ambient, const LightSourceBox* sources,
               int32_t count, bool coloured, bool use565) {
    if (!target.pixels || rect.empty()) return;
    ambient = std::clamp(ambient, 0, 31);
    // Light only takes darkness away: with none to start with, 5-5-5 pixels stay as drawn.
    if (ambient == 0 && !use565) return;
    const ClassTables& ct = classTables();
    for (int32_t by = rect.top; by < rect.bottom; by += BLOCK_HEIGHT) {
        for (int32_t bx = rect.left; bx < rect.right; bx += BLOCK_WIDTH) {
            const ScreenRect blk{bx, by, std::min(bx + BLOCK_WIDTH, rect.right), std::min(by + BLOCK_HEIGHT, rect.bottom)};
            const int32_t w = blk.right - blk.left, h = blk.bottom - blk.top;
            bool lit = false;
            for (int32_t i = 0; i < count && !lit; ++i) lit = ambient > 0 && overlaps(sources[i].rect, blk);
            if (!lit) {
                if (ambient != 0 || use565) applyUniform(target, blk, ambient, use565);
                continue;
            }
            if (coloured) {
                int8_t dark[BLOCK_WIDTH * BLOCK_HEIGHT * 3];
                std::memset(dark, ambient, static_cast<size_t>(w * h * 3));
                for (int32_t i = 0; i < count; ++i) {
                    const LightSourceBox& s = sources[i];
                    if (!overlaps(s.rect, blk) || !s.shape.data) continue;
                    const int32_t x0 = std::max(s.rect.left, blk.left), x1 = std::min(s.rect.right, blk.right);
                    const int32_t y0 = std::max(s.rect.top, blk.top), y1 = std::min(s.rect.bottom, blk.bottom);
                    const uint8_t (*t)[32] = ct.t[s.cls < 63 ? s.cls : 0];
                    for (int32_t y = y0; y < y1; ++y) {
                        const int8_t* src = s.shape.data + (y - s.rect.top) * s.shape.width + (x0 - s.rect.left);
                        int8_t* d = dark + ((y - blk.top) * w + (x0 - blk.left)) * 3;
                        for (int32_t x = x0; x < x1; ++x, ++src, d += 3) {
                            const int32_t v = std::clamp<int32_t>(*src, 0, 31);
                            d[0] = static_cast<int8_t>(std::max(d[0] - t[0][v], 0));
                            d[1] = static_cast<int8_t>(std::max(d[1] - t[1][v], 0));
                            d[2] = static_cast<int8_t>(std::max(d[2] - t[2][v], 0));
                        }
                    }
                }
                applyColoured(target, blk, dark, use565);
            } else {
                int8_t dark[BLOCK_WIDTH * BLOCK_HEIGHT];
                std::memset(dark, ambient, static_cast<size_t>(w * h));
                for (int32_t i = 0; i < count; ++i) {
                    const LightSourceBox& s = sources[i];
                    if (!overlaps(s.rect, blk) || !s.shape.data) continue;
                    const int32_t x0 = std::max(s.rect.left, blk.left), x1 = std::min(s.rect.right, blk.right);
                    const int32_t y0 = std::max(s.rect.top, blk.top), y1 = std::min(s.rect.bottom, blk.bottom);
                    for (int32_t y = y0; y < y1; ++y) {
                        const int8_t* src = s.shape.data + (y - s.rect.top) * s.shape.width + (x0 - s.rect.left);
                        int8_t* d = dark + (y - blk.top) * w + (x0 - blk.left);
                        for (int32_t x = x0; x < x1; ++x, ++src, ++d)
                            *d = static_cast<int8_t>(std::clamp<int32_t>(*d - *src, 0, 31));
                    }
                }
                applyPlain(target, blk, dark, use565);
            }
        }
    }
}

} // namespace LightBlocks
