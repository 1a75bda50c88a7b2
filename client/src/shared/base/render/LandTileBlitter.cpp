/*
 * Draws land pixels in two ways. The flat path copies the visible part of each diamond row
 * straight from the image, guided by a row table built at compile time. The triangle path sorts
 * its vertices by screen row, follows a left and a right edge in fixed point, and interpolates
 * texture position and darkness across the span between them. Spans proven to stay in range take a
 * fast loop that shades with one multiplication; the others, and those drawn with grey, clamp each
 * pixel and read the shade tables. Nothing is carried over between calls.
 */
#include "render/LandTileBlitter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <cstdlib>

#include "render/LightTables.h"

static_assert(std::endian::native == std::endian::little, "pixel data is copied as little-endian words");

namespace LandTileBlit {
namespace {

constexpr RowTable buildRows() {
    RowTable t{};
    int32_t stored = 0; // index of the first stored pixel of the row
    for (int32_t row = 0; row < TILE_SIZE; ++row) {
        if (row < 22) {
            t.start[row] = 21 - row;
            t.width[row] = 2 * (row + 1);
            t.offset[row] = row * (row + 1);
            stored += 2 * (row + 1);
        } else {
            t.start[row] = row - 21;
            t.width[row] = 86 - 2 * row;
            // `stored` counts whole stored rows, so the + 1 skips the row's undrawn first pixel.
            // Row 22 begins at 506 and draws from 507; its 44 stored pixels move the count to 550,
            // so row 23 draws from 551.
            t.offset[row] = stored + 1;
            stored += 88 - 2 * row;
        }
    }
    return t;
}

constexpr RowTable kRows = buildRows();
static_assert(kRows.offset[21] == 462 && kRows.offset[22] == 507 && kRows.offset[23] == 551);
static_assert(kRows.width[22] == 42 && kRows.width[42] == 2 && kRows.width[43] == 0);

inline uint16_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

const RowTable& Rows() { return kRows; }

} // namespace LandTileBlit

using namespace LandTileBlit;

void DrawLandTileImage(const Surface& target, const uint8_t* image, int32_t x, int32_t y, const uint16_t* grey) {
    if (!target.pixels || !image) return;
    const ScreenRect& clip = target.clip;
    const int32_t first = std::max(clip.left - x, 0);
    const int32_t end = clip.right < x + TILE_SIZE ? clip.right - x : TILE_SIZE;
    if (first >= end) return;
    const int32_t firstRow = std::max(clip.top - y, 0);
    // Rows stop at 42 even when the clip reaches further, because row 43 has width 0.
    const int32_t endRow = clip.bottom < y + TILE_SIZE ? clip.bottom - y : TILE_SIZE - 1;
    for (int32_t r = firstRow; r < endRow; ++r) {
        const int32_t s = kRows.start[r];
        const int32_t e = s + kRows.width[r];
        const int32_t vs = std::max(s, first);
        const int32_t ve = std::min(e, end);
        if (vs >= ve) continue;
        // Columns cut off at the left must be skipped in the source too. With x 22 pixels left of
        // the clip, row 0 (columns 21 and 22) keeps only column 22 and reads its second pixel.
        const uint8_t* src = image + 2 * (kRows.offset[r] + (vs - s));
        uint16_t* dst = target.row(y + r) + (x + vs);
        const int32_t n = ve - vs;
        if (!grey) {
            std::memcpy(dst, src, static_cast<size_t>(n) * 2);
        } else {
            // The mask drops bit 15, which would otherwise index past the 32768 entries.
            for (int32_t i = 0; i < n; ++i) dst[i] = grey[load16(src + 2 * i) & 0x7fff];
        }
    }
}

bool LandTileSplitDiagonal(int8_t z0, int8_t z1, int8_t z2, int8_t z3) {
    // The operands are promoted to int, so a height gap of up to 255 does not overflow. A tie,
    // such as a flat tile, counts as top-bottom.
    return std::abs(z0 - z2) <= std::abs(z1 - z3);
}

namespace {

// The values carried along an edge and across a row, in fixed point with 12 fraction bits.
struct EdgePoint {
    int64_t x, u, v, light;
};

struct Vertex {
    int32_t x, y;
    int64_t u, v, light; // fixed point
};

inline EdgePoint at(const Vertex& p, int64_t xShift) {
    return {int64_t(p.x) * 4096 + xShift, p.u, p.v, p.light};
}

// Per-row step from `from` to `to` over `dy` rows (dy > 0).
inline EdgePoint stepOf(const Vertex& from, const Vertex& to, int32_t dy) {
    return {(int64_t(to.x) - from.x) * 4096 / dy, (to.u - from.u) / dy, (to.v - from.v) / dy,
            (to.light - from.light) / dy};
}

// A 5-5-5 texel darkened as the shade table does (each channel c becomes c * m / 32, m = 32
// minus the level), all three channels in one multiplication: red and blue stay where they
// are and green moves up to bit 21, so that no product reaches the next channel.
constexpr uint16_t shade555(uint16_t texel, uint32_t m) {
    const uint32_t spread = (uint32_t(texel) & 0x7c1fu) | ((uint32_t(texel) & 0x03e0u) << 16);
    const uint32_t y = spread * m;
    // The division by 32 is part of the shifts: red and blue move down 5, green 5 more than the 16
    // it was raised. For texel 0x7fff and m = 16 each channel gives 31 * 16 / 32 = 15, so the
    // result is 0x3def.
    return uint16_t(((y >> 5) & 0x7c1fu) | ((y >> 21) & 0x03e0u));
}
// Checks every level against a sample of texels. The fast spans use shade555 and the clamped ones
// the tables, so a difference would show as uneven shading within one triangle.
static_assert([] {
    for (int l = 0; l < LightTables::LEVELS; ++l)
        for (uint32_t t = 0; t < 0x8000; t += 0x123) {
            const uint16_t want = uint16_t(LightTables::red555.v[l][(t >> 10) & 31] | LightTables::green555.v[l][(t >> 5) & 31] |
                                           LightTables::blue.v[l][t & 31]);
            if (shade555(uint16_t(t), uint32_t(32 - l)) != want) return false;
        }
    return true;
}());

inline EdgePoint advance(const EdgePoint& p, const EdgePoint& s, int64_t rows) {
    return {p.x + s.x * rows, p.u + s.u * rows, p.v + s.v * rows, p.light + s.light * rows};
}

} // namespace

void DrawTexturedTriangle(const Surface& target, const uint8_t* texture, int32_t sizeCode,
                          const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c, int32_t la,
                          int32_t lb, int32_t lc, const uint16_t* grey) {
    if (!target.pixels || !texture) return;
    const ScreenRect& clip = target.clip;
    const int32_t side = TextureSide(sizeCode);
    const int64_t maxCoord = int64_t(side - 1) * 4096;
    auto make = [&](const TriangleVertex& p, int32_t light) {
        Vertex q{p.x, p.y, 0, 0, 0};
        switch (p.corner) {
        case 2: q.u = maxCoord; break;
        case 3: q.u = maxCoord; q.v = maxCoord; break;
        case 4: q.v = maxCoord; break;
        default: break;
        }
        // Clamping here keeps the interpolated level within the table's 0..31.
        q.light = int64_t(std::clamp(light, 0, 31)) * 4096;
        return q;
    };
    Vertex v[3] = {make(a, la), make(b, lb), make(c, lc)};
    // Order by y: top, middle, bottom (stable, so equal rows keep their given order).
    if (v[1].y < v[0].y) std::swap(v[0], v[1]);
    // The strict comparisons on neighbours are what keep equal rows in order.
    if (v[2].y < v[1].y) std::swap(v[1], v[2]);
    if (v[1].y < v[0].y) std::swap(v[0], v[1]);
    const Vertex& top = v[0];
    const Vertex& mid = v[1];
    const Vertex& bot = v[2];
    if (bot.y == top.y) return; // no height

    // Is the middle vertex left of the long edge? Then the two short edges are the left side.
    const int64_t cross = (int64_t(mid.x) - top.x) * (bot.y - top.y) - (int64_t(bot.x) - top.x) * (mid.y - top.y);
    const bool shortIsLeft = cross < 0;
    // Whichever edge is on the left moves one pixel left. As spans exclude their right end, edges
    // at 10 and 14 fill columns 9 to 13, and a neighbour whose left edge is at 14 starts at 13,
    // leaving no gap.
    const int64_t longShift = shortIsLeft ? 0 : -4096;
    const int64_t shortShift = shortIsLeft ? -4096 : 0;

    const EdgePoint longStart = at(top, longShift);
    const EdgePoint longStep = stepOf(top, bot, bot.y - top.y);
    const EdgePoint upperStart = at(top, shortShift);
    // With a flat top this step is never used, since no row lies above the middle vertex; the zero
    // only avoids dividing by 0. With a flat bottom the lower step is multiplied by 0 rows.
    const EdgePoint upperStep = mid.y > top.y ? stepOf(top, mid, mid.y - top.y) : EdgePoint{0, 0, 0, 0};
    const EdgePoint lowerStart = at(mid, shortShift);
    const EdgePoint lowerStep = bot.y > mid.y ? stepOf(mid, bot, bot.y - mid.y) : EdgePoint{0, 0, 0, 0};

    const int32_t rowFirst = std::max(top.y, clip.top);
    // The bottom vertex's row is drawn as well, while clip.bottom is exclusive.
    const int32_t rowLast = std::min(bot.y, clip.bottom - 1);
    const int32_t texMax = side - 1;
    const int32_t sideShift = side == 128 ? 7 : 6;
    const int64_t texLimit = int64_t(side) * 4096 - 1;
    const int64_t lightLimit = int64_t(32) * 4096 - 1;

    for (int32_t y = rowFirst; y <= rowLast; ++y) {
        // Each row is worked out from its starting vertex rather than from the row before, so
        // clipping rows away does not shift the texture or light on those that remain.
        const EdgePoint lp = advance(longStart, longStep, y - top.y);
        const EdgePoint sp = y < mid.y ? advance(upperStart, upperStep, y - top.y)
                                       : advance(lowerStart, lowerStep, y - mid.y);
        const EdgePoint& left = shortIsLeft ? sp : lp;
        const EdgePoint& right = shortIsLeft ? lp : sp;
        const int64_t l = left.x >> 12;
        const int64_t r = right.x >> 12;
        if (r <= l) continue; // nothing between the edges
        // The check above guarantees r - l of at least 1, so the divisor is at least 2. For l = 9
        // and r = 13, k is 4096 / 5 = 819, and a u difference of 63 texels gives a step of 51597,
        // about 12.6 texels.
        const int64_t k = 4096 / (r - l + 1);
        const int64_t du = ((right.u - left.u) * k) >> 12;
        const int64_t dv = ((right.v - left.v) * k) >> 12;
        const int64_t dl = ((right.light - left.light) * k) >> 12;
        const int64_t start = std::max<int64_t>(l, clip.left);
        const int64_t end = std::min<int64_t>(r, clip.right);
        if (start >= end) continue;
        const int32_t n = int32_t(end - start);
        // Columns clipped at the left still advance the values, so the visible part matches an
        // unclipped draw.
        const int64_t u0 = left.u + (start - l) * du, v0 = left.v + (start - l) * dv;
        const int64_t l0 = left.light + (start - l) * dl;
        const int64_t u1 = u0 + (n - 1) * du, v1 = v0 + (n - 1) * dv, l1 = l0 + (n - 1) * dl;
        uint16_t* dst = target.row(y) + start;
        auto within = [](int64_t a, int64_t b, int64_t hi) { return std::min(a, b) >= 0 && std::max(a, b) <= hi; };
        // The values change linearly, so testing the first and last pixel covers the whole span.
        // Grey needs a lookup for each texel and is left to the loop below.
        if (within(u0, u1, texLimit) && within(v0, v1, texLimit) && within(l0, l1, lightLimit) && !grey) {
            // The span stays inside the texture and the shade table: no clamping.
            int32_t u = int32_t(u0), tv = int32_t(v0), lt = int32_t(l0);
            const int32_t su = int32_t(du), sv = int32_t(dv), sl = int32_t(dl);
            const uint16_t* texels = reinterpret_cast<const uint16_t*>(texture);
            // The level moves in one direction only, so equal ends mean the same level throughout.
            if ((l0 >> 12) == (l1 >> 12)) {
                // One shade level over the whole span.
                const uint32_t m = uint32_t(32 - (l0 >> 12));
                for (int32_t i = 0; i < n; ++i) {
                    dst[i] = shade555(texels[(size_t(tv >> 12) << sideShift) + size_t(u >> 12)], m);
                    u += su;
                    tv += sv;
                }
                continue;
            }
            for (int32_t i = 0; i < n; ++i) {
                dst[i] = shade555(texels[(size_t(tv >> 12) << sideShift) + size_t(u >> 12)], uint32_t(32 - (lt >> 12)));
                u += su;
                tv += sv;
                lt += sl;
            }
            continue;
        }
        int64_t u = u0, tv = v0, light = l0;
        for (int32_t i = 0; i < n; ++i) {
            // The right shift rounds negative steps down, so a coordinate near 0 can slip below
            // it: from 1 with a step of -1, the third pixel is at -1. Without the clamp that would
            // read outside the texture row.
            const int32_t tu = std::clamp(static_cast<int32_t>(u >> 12), 0, texMax);
            const int32_t tw = std::clamp(static_cast<int32_t>(tv >> 12), 0, texMax);
            const int32_t lv = std::clamp(static_cast<int32_t>(light >> 12), 0, 31);
            uint16_t texel;
            std::memcpy(&texel, texture + 2 * ((size_t(tw) << sideShift) + size_t(tu)), 2);
            if (grey) texel = grey[texel & 0x7fff];
            dst[i] = uint16_t(LightTables::red555.v[lv][(texel >> 10) & 31] | LightTables::green555.v[lv][(texel >> 5) & 31] |
                              LightTables::blue.v[lv][texel & 31]);
            u += du;
            tv += dv;
            light += dl;
        }
    }
}
