/*
 * Draws run-length art images into a 16-bit pixel buffer and keeps the hue colours used for
 * recolouring. GetArtImage wraps a cached record, SkipDraw or SkipDrawClipped walks its rows with
 * forRuns, and each run goes to the span function the caller chose. The target and the current hue
 * are shared state, so SetSkipDrawTarget must run before a draw, and currentHue must be set before
 * a hue span is used.
 */
#include "render/SkipDraw.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "app/ByteReader.h"
#include "world/CDHDCache.h"

// A record too short for the 8-byte header measures 0 by 0, so the draw loops find no rows in it.
int32_t ArtImage::width() const { return size >= 8 ? bytes::get16le(bytes + 4) : 0; }
int32_t ArtImage::height() const { return size >= 8 ? bytes::get16le(bytes + 6) : 0; }

ArtImage GetArtImage(int32_t artId) {
    int32_t length = 0, extra = 0;
    const uint8_t* p = CDHDCache::GetCacheItem(3, 4, artId, &length, &extra);
    ArtImage a;
    if (p && length > 0) {
        a.bytes = p;
        a.size = length;
    }
    return a;
}

namespace GraphicManager {
// The id is cut to 15 bits. Art 0 stands in for a missing record, but the result is still empty
// when art 0 is missing too.
ArtImage getArtOrDefault(int32_t id) {
    ArtImage a = GetArtImage(id & 0x7fff);
    if (!a) a = GetArtImage(0);
    return a;
}
} // namespace GraphicManager

namespace {
uint16_t* g_base = nullptr;
int32_t g_pitch = 0;

inline uint16_t ld(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Walks the runs of row r; calls f(column, pixels, count) for each run. False on a bad image.
template <class F> bool forRuns(const ArtImage& img, int32_t r, F f) {
    const int32_t h = img.height();
    // A table of one 16-bit offset per row follows the header, and the offsets count 16-bit words
    // from the table's end. With 44 rows the table ends at byte 96, and an offset of 10 means byte
    // 96 + 20 = 116.
    const int32_t tableEnd = 8 + 2 * h;
    if (r < 0 || r >= h || tableEnd > img.size) return false;
    size_t pos = size_t(tableEnd) + size_t(ld(img.bytes + 8 + 2 * r)) * 2;
    int32_t col = 0;
    while (pos + 4 <= size_t(img.size)) {
        const int32_t skip = ld(img.bytes + pos), count = ld(img.bytes + pos + 2);
        pos += 4;
        if (count == 0) return true;
        // Checked before the callback, so a span is not handed pixels beyond the record; runs
        // already handed out stay drawn.
        if (pos + size_t(count) * 2 > size_t(img.size)) return false;
        col += skip;
        f(col, img.bytes + pos, count);
        col += count;
        pos += size_t(count) * 2;
    }
    return false;
}

// Gives about a quarter of d and three quarters of s. The masks clear the low bits that the two
// halvings would push into the neighbouring channel, and the final 1 keeps the result from being
// 0. White over black gives 0x5ad7, channels 22, 22 and 23.
inline uint16_t translucent(uint16_t d, uint16_t s) {
    return uint16_t((((((d & 0x739c) + (s & 0x739c)) >> 1) + (s & 0x7bde)) >> 1) | 1);
}
} // namespace

// Columns in a gap or outside the row give 0, which a stored pixel of value 0 also gives.
uint16_t GetArtPixel(const ArtImage& image, int32_t x, int32_t y) {
    if (!image) return 0;
    uint16_t out = 0;
    forRuns(image, y, [&](int32_t col, const uint8_t* px, int32_t n) {
        if (x >= col && x < col + n) out = ld(px + 2 * (x - col));
    });
    return out;
}

namespace HueManager {
int32_t currentHue = 0;
namespace {
std::vector<uint16_t>& table() {
    static std::vector<uint16_t> t = [] {
        std::vector<uint16_t> v(3000 * 32);
        // Until SetHueColours replaces it, an entry is a grey ramp: i * 0x421 puts i in all three
        // channels, so 31 gives 0x7fff.
        for (int h = 0; h < 3000; ++h)
            for (int i = 0; i < 32; ++i) v[size_t(h) * 32 + i] = uint16_t(i * 0x421);
        return v;
    }();
    return t;
}
} // namespace
uint16_t HueColour(int32_t index, int32_t i) {
    // An index out of range reads entry 0, not the nearest entry.
    if (index < 0 || index >= 3000) index = 0;
    return table()[size_t(index) * 32 + (i & 31)];
}
void SetHueColours(int32_t index, const uint16_t colours[32]) {
    if (index < 0 || index >= 3000) return;
    std::memcpy(&table()[size_t(index) * 32], colours, 64);
}
} // namespace HueManager

void CopySpan(uint16_t* d, const uint8_t* s, int32_t n) { std::memcpy(d, s, size_t(n) * 2); }
void HueSpan(uint16_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) d[i] = HueManager::HueColour(HueManager::currentHue, (ld(s + 2 * i) >> 10) & 31);
}
void PartialHueSpan(uint16_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        uint16_t p = ld(s + 2 * i);
        // The comparison holds only when the three channels are equal and the top bit is clear:
        // 0x4210 gives 0x210 on both sides, so it takes hue colour 16.
        d[i] = ((p >> 5) == (p & 0x3ff)) ? HueManager::HueColour(HueManager::currentHue, (p >> 10) & 31) : p;
    }
}
void TranslucentSpan(uint16_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) d[i] = translucent(d[i], ld(s + 2 * i));
}
void FaintSpan(uint16_t* d, const uint8_t* s, int32_t n) {
    // The arguments are swapped against TranslucentSpan, so the target keeps three quarters of its
    // weight.
    for (int32_t i = 0; i < n; ++i) d[i] = translucent(ld(s + 2 * i), d[i]);
}
void HueTranslucentSpan(uint16_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        d[i] = translucent(d[i], HueManager::HueColour(HueManager::currentHue, (ld(s + 2 * i) >> 10) & 31));
}
void PartialHueTranslucentSpan(uint16_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        uint16_t p = ld(s + 2 * i);
        d[i] = ((p >> 5) == (p & 0x3ff)) ? translucent(d[i], HueManager::HueColour(HueManager::currentHue, (p >> 10) & 31))
                                        : p;
    }
}
void BloodCensorSpan(uint16_t* d, const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        uint16_t p = ld(s + 2 * i);
        int r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
        // A pixel whose red exceeds green and blue together turns pure green of like strength: red
        // 20 gives 31 * 21 / 32 = 20, stored as 0x280.
        d[i] = r > g + b ? uint16_t(((31 * (r + 1) / 32) << 5)) : p;
    }
}

// The pitch counts pixels, not bytes. Only the pointer is kept, so the buffer must outlive the
// draws.
void SetSkipDrawTarget(uint16_t* base, int32_t pitch) {
    g_base = base;
    g_pitch = pitch;
}

// Does no clipping: the caller must make sure that the whole image lies inside the target.
void SkipDraw(SpanFunction span, const ArtImage& image, int32_t x, int32_t y) {
    if (!image || !g_base) return;
    for (int32_t r = 0, h = image.height(); r < h; ++r) {
        uint16_t* row = g_base + ptrdiff_t(y + r) * g_pitch + x;
        forRuns(image, r, [&](int32_t col, const uint8_t* px, int32_t n) { span(row + col, px, n); });
    }
}

void SkipDrawClipped(SpanFunction span, const ArtImage& image, const ScreenRect& clip, int32_t x, int32_t y) {
    if (!image || !g_base) return;
    const int32_t w = image.width(), h = image.height();
    const int32_t first = std::max(clip.left - x, 0), end = clip.right < x + w ? clip.right - x : w;
    if (first >= end) return;
    const int32_t r0 = std::max(clip.top - y, 0), r1 = clip.bottom < y + h ? clip.bottom - y : h;
    for (int32_t r = r0; r < r1; ++r) {
        uint16_t* row = g_base + ptrdiff_t(y + r) * g_pitch + x;
        forRuns(image, r, [&](int32_t col, const uint8_t* px, int32_t n) {
            // A run cut on the left also skips source pixels: a run of 10 at column 5 with first =
            // 10 starts 5 pixels, or 10 bytes, into its data.
            int32_t a = std::max(col, first), b = std::min(col + n, end);
            if (a < b) span(row + a, px + 2 * (a - col), b - a);
        });
    }
}
