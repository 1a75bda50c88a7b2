#include "ui/GumpCompose.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Random.h"
#include "render/GraphicManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"

namespace {

// Tries at placing the second ornament of a pair clear of the first; after that many the
// first is drawn alone (some sizes leave no room for both).
constexpr int32_t ORNAMENT_TRIES = 64;

struct Size {
    int32_t w = 0, h = 0;
};

Size artSize(int32_t art) {
    Size s;
    GetGumpArtSize(art, &s.w, &s.h);
    return s;
}

// The generator's next value below n, as every random placement of the program takes it.
int32_t randomBelow(int32_t n) { return n < 1 ? 0 : int32_t(plat::randomNumber() % uint32_t(n)); }

void piece(int32_t art, int32_t x, int32_t y, const Surface& s, SpanFn span = CopySpanTransparent) {
    DrawGumpArt(span, art, x, y, s);
}

// Copies of `art` in rows from `rect`'s top-left corner, each clipped to the rectangle.
void tileRect(int32_t art, const ScreenRect& rect, const Surface& s) {
    const Size a = artSize(art);
    if (a.w <= 0 || a.h <= 0) return;
    for (int64_t y = rect.top; y < rect.bottom; y += a.h)
        for (int64_t x = rect.left; x < rect.right; x += a.w)
            DrawGumpArtClipped(CopySpanTransparent, art, rect, int32_t(x), int32_t(y), s);
}

// A run of copies along x at row y from x0 up to x1, clipped to x0..x1 (full height).
void runX(int32_t art, int32_t y, int32_t x0, int32_t x1, const Surface& s) {
    const Size a = artSize(art);
    if (a.w <= 0 || a.h <= 0) return;
    const ScreenRect clip{x0, y, x1, y + a.h};
    for (int64_t x = x0; x < x1; x += a.w) DrawGumpArtClipped(CopySpanTransparent, art, clip, int32_t(x), y, s);
}

// A run of copies along y at column x from y0 up to y1, clipped to y0..y1 (full width).
void runY(int32_t art, int32_t x, int32_t y0, int32_t y1, const Surface& s) {
    const Size a = artSize(art);
    if (a.w <= 0 || a.h <= 0) return;
    const ScreenRect clip{x, y0, x + a.w, y1};
    for (int64_t y = y0; y < y1; y += a.h) DrawGumpArtClipped(CopySpanTransparent, art, clip, x, int32_t(y), s);
}

// Two positions along an edge of `length` for pieces of extents e1 and e2 (along the
// edge): 10 + random below length - e - 20 each, the second drawn again until the two lie
// at least e1 + 10 apart. False for the second when no try found room.
void ornamentOffsets(int32_t length, int32_t e1, int32_t e2, int32_t* p1, int32_t* p2, bool* second) {
    *p1 = 10 + randomBelow(length - e1 - 20);
    *second = false;
    for (int32_t i = 0; i < ORNAMENT_TRIES; ++i) {
        *p2 = 10 + randomBelow(length - e2 - 20);
        if (std::abs(int64_t(*p1) - *p2) >= int64_t(e1) + 10) {
            *second = true;
            return;
        }
    }
}

// The nine pieces of family a in the rectangle r of the surface, then the ornaments.
void ninePiece(int32_t a, const ScreenRect& r, const Surface& s, bool ornaments) {
    // The family's pieces and ornaments run to a + 18; a family id near the top of the
    // range (a server's gump layout can name any) has no such arts.
    if (a < 0 || a > INT32_MAX - 18) return;
    const int32_t x = r.left, y = r.top, W = r.right - r.left, H = r.bottom - r.top;
    const Size tl = artSize(a), top = artSize(a + 1), tr = artSize(a + 2), left = artSize(a + 3);
    const Size right = artSize(a + 5), bl = artSize(a + 6), bottom = artSize(a + 7), br = artSize(a + 8);
    // Every run is also cut to the rectangle.
    const Surface in = ClippedSurface(s, r);
    piece(a, x, y, in);
    if (top.w <= 0) return;
    runX(a + 1, y, x + tl.w, x + W - tr.w, in);
    piece(a + 2, x + W - tr.w, y, in);
    runY(a + 3, x, y + tl.h, y + H - bl.h, in);
    piece(a + 6, x, y + H - bl.h, in);
    runY(a + 5, x + W - right.w, y + tr.h, y + H - br.h, in);
    piece(a + 8, x + W - br.w, y + H - br.h, in);
    runX(a + 7, y + H - bottom.h, x + bl.w, x + W - br.w, in);
    tileRect(a + 4, ScreenRect{x + left.w, y + top.h, x + W - right.w, y + H - bottom.h}, in);
    if (!ornaments) return;

    // Ornaments are drawn with the plain copy into the whole bitmap.
    auto horizontal = [&](int32_t o1, int32_t o2, bool atBottom) {
        const Size s1 = artSize(o1), s2 = artSize(o2);
        if (s1.w <= 0 || s2.w <= 0 || int64_t(s1.w) + s2.w + 80 >= W) return;
        int32_t p1 = 0, p2 = 0;
        bool second = false;
        ornamentOffsets(W, s1.w, s2.w, &p1, &p2, &second);
        piece(o1, x + p1, atBottom ? y + H - s1.h : y, s, CopySpan);
        if (second) piece(o2, x + p2, atBottom ? y + H - s2.h : y, s, CopySpan);
    };
    auto vertical = [&](int32_t o1, int32_t o2, bool atRight) {
        const Size s1 = artSize(o1), s2 = artSize(o2);
        if (s1.w <= 0 || s2.w <= 0 || int64_t(s1.h) + s2.h + 80 >= H) return;
        int32_t p1 = 0, p2 = 0;
        bool second = false;
        ornamentOffsets(H, s1.h, s2.h, &p1, &p2, &second);
        piece(o1, atRight ? x + W - s1.w : x, y + p1, s, CopySpan);
        if (second) piece(o2, atRight ? x + W - s2.w : x, y + p2, s, CopySpan);
    };
    horizontal(a + 11, a + 12, false);
    horizontal(a + 17, a + 18, true);
    vertical(a + 13, a + 14, false);
    vertical(a + 15, a + 16, true);
}

} // namespace

void TileGumpArt(int32_t art, FrameBitmap& bitmap) {
    const Surface s = bitmap.surface();
    tileRect(art, ScreenRect{0, 0, bitmap.width, bitmap.height}, s);
}

void FillNinePieceBackground(int32_t base, FrameBitmap& bitmap, int32_t noOrnaments) {
    ninePiece(base, ScreenRect{0, 0, bitmap.width, bitmap.height}, bitmap.surface(), noOrnaments == 0);
}

void DrawNinePieceFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t base, FrameBitmap& bitmap,
                        int32_t noOrnaments) {
    if (width <= 0 || height <= 0) return;
    const int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
    if (right > INT32_MAX || bottom > INT32_MAX) return;
    ninePiece(base, ScreenRect{x, y, int32_t(right), int32_t(bottom)}, bitmap.surface(), noOrnaments == 0);
}

void DrawVerticalFrame(int32_t art, int32_t middleCount, FrameBitmap& bitmap, int32_t top, int32_t bottomReserve,
                       const ScreenRect& clip) {
    const Surface s = ClippedSurface(bitmap.surface(), clip);
    if (s.clip.empty()) return;
    const Size head = artSize(art);
    const Size foot = artSize(art + middleCount + 1);
    auto centred = [&](int32_t w) { return w < head.w ? (head.w - w) / 2 : 0; };
    DrawGumpArt(CopySpanTransparent, art, 0, top, s);
    const int64_t end = int64_t(bitmap.height) - foot.h - bottomReserve;
    const ScreenRect middle{0, top + head.h, bitmap.width, int32_t(std::max<int64_t>(end, top + head.h))};
    int64_t y = int64_t(top) + head.h;
    for (int32_t i = 0; y < end && middleCount > 0; i = (i + 1) % middleCount) {
        const Size m = artSize(art + 1 + i);
        if (m.h <= 0) break;
        DrawGumpArtClipped(CopySpanTransparent, art + 1 + i, middle, centred(m.w), int32_t(y), s);
        y += m.h;
    }
    DrawGumpArt(CopySpanTransparent, art + middleCount + 1, centred(foot.w), int32_t(end), s);
}

void DrawVerticalFrame(int32_t art, int32_t middleCount, FrameBitmap& bitmap, int32_t top, int32_t bottomReserve) {
    DrawVerticalFrame(art, middleCount, bitmap, top, bottomReserve, ScreenRect{0, 0, bitmap.width, bitmap.height});
}

void DrawThreePieceBar(int32_t b, FrameBitmap& bitmap) {
    const Size left = artSize(b), middle = artSize(b + 1), right = artSize(b + 2);
    if (left.w <= 0 || middle.w <= 0 || right.w <= 0) return;
    const Surface s = bitmap.surface();
    piece(b, 0, 0, s);
    for (int64_t x = left.w; x < int64_t(bitmap.width) - right.w; x += middle.w) piece(b + 1, int32_t(x), 0, s);
    piece(b + 2, bitmap.width - right.w, 0, s);
}

uint16_t HighlightPixel(uint16_t p) {
    return uint16_t(((p >> 1) & GraphicManager::blendMaskHalfShifted) + GraphicManager::blendMaskHalfShifted);
}

void HighlightThroughMask(int32_t x, int32_t y, int32_t width, int32_t m, FrameBitmap& bitmap) {
    const Size left = artSize(m), right = artSize(m + 1);
    const int64_t middle = int64_t(width) - left.w - right.w;
    auto light = [&](int64_t px, int64_t py) {
        if (px < 0 || py < 0 || px >= bitmap.width || py >= bitmap.height) return;
        uint16_t& p = bitmap.pixels[size_t(py) * size_t(bitmap.pitch) + size_t(px)];
        p = HighlightPixel(p);
    };
    for (int32_t r = 0; r < left.h; ++r) {
        const int64_t py = int64_t(y) + r;
        if (py < 0 || py >= bitmap.height) continue;
        for (int32_t c = 0; c < left.w; ++c)
            if (GetGumpArtPixel(m, c, r)) light(int64_t(x) + c, py);
        // The middle: only the part of it inside the bitmap is walked.
        const int64_t from = std::max<int64_t>(0, -(int64_t(x) + left.w));
        const int64_t to = std::min<int64_t>(middle, int64_t(bitmap.width) - (int64_t(x) + left.w));
        for (int64_t c = from; c < to; ++c) light(int64_t(x) + left.w + c, py);
        for (int32_t c = 0; c < right.w; ++c)
            if (GetGumpArtPixel(m + 1, c, r)) light(int64_t(x) + left.w + middle + c, py);
    }
}

void BlitBitmapAtGump(CGump* gump, const FrameBitmap& bitmap, const ScreenRect& rect, SpanFn span) {
    int32_t sx = 0, sy = 0;
    CGump::GumpToScreenCoords(gump, &sx, &sy);
    const ScreenRect r{sx, sy, int32_t(std::min<int64_t>(int64_t(sx) + bitmap.width, INT32_MAX)),
                       int32_t(std::min<int64_t>(int64_t(sy) + bitmap.height, INT32_MAX))};
    if (!RectsOverlap(r, rect)) return;
    const CGumpManager::GumpPiece& p = CGumpManager::CurrentPiece();
    ScreenRect clip;
    ClipRect(r, rect, &clip);
    clip = ScreenRect{clip.left - p.x, clip.top - p.y, clip.right - p.x, clip.bottom - p.y};
    BlitBuffer16Clipped(span, bitmap.pixels.data(), clip, bitmap.width, bitmap.height, sx - p.x, sy - p.y, p.back,
                        bitmap.pitch);
}

std::unique_ptr<FrameBitmap> MakeFrameBitmap(int32_t width, int32_t height) {
    return std::make_unique<FrameBitmap>(std::max(width, 0), std::max(height, 0), std::max(width, 0));
}

void DrawControlFrame(CGump* control, const ScreenRect& rect) { DrawControlFrame(control, rect, CopySpanTransparent); }

void DrawControlFrame(CGump* control, const ScreenRect& rect, SpanFn span) {
    if (!control || !control->visible || control->frames.empty() || !control->frames[0]) return;
    BlitBitmapAtGump(control, *control->frames[0], rect, span);
}

void DrawControlFrameAndChildren(CGump* control, const ScreenRect& rect) {
    if (!control || !control->visible) return;
    DrawControlFrame(control, rect);
    for (CGump* child = control->lastChild; child; child = child->prevSibling) {
        if (!ValidGump(child, __LINE__)) break;
        child->Draw(rect);
    }
}
