#include "render/BackBuffer.h"

#include "core/KVReport.h"
#include "render/Display.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "core/Settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

KV_HOOK_TABLE(RenderHooks, renderHooks)
BackBufferState BackBuffer;
ViewOffsetXY ViewOffset;
DirtyRectListState DirtyRectList;

namespace {

bool g_fullRedrawPending = false;
bool g_ghostRemoval = false;
uint32_t g_passCount = 0, g_passSerial = 0;

// The game view, within the buffer: a buffer smaller than the view (a full-screen mode
// below it) must never be written past.
int32_t viewWidth() { return std::min(GraphicManager::getGameplayWindowPixelWidth(), BackBuffer.width); }
int32_t viewHeight() { return std::min(GraphicManager::getGameplayWindowPixelHeight(), BackBuffer.height); }
bool deathFadeRuns() { return GraphicManager::getDeathFadeCounter() != 0; }

void setStart(int32_t start) {
    BackBuffer.start = start;
    BackBuffer.startColumn = BackBuffer.width > 0 ? start % BackBuffer.width : 0;
    BackBuffer.startRow = BackBuffer.width > 0 ? start / BackBuffer.width : 0;
}

void clearWholeBuffer() {
    if (BackBuffer.bits) std::memset(BackBuffer.bits, 0, size_t(BackBuffer.pixelCount()) * 2);
}


void clipToView(ScreenRect& r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, viewWidth());
    r.bottom = std::min(r.bottom, viewHeight());
}

// The dirty list covered by fewer rectangles: every cell of a grid of `cell` pixels that a
// listed rectangle touches, the cells of a row in runs, and a run that continues one of the
// row above with the same columns joins its rectangle. The cover holds every listed pixel
// (and the rest of their cells); its rectangles do not overlap. A frame's list holds a
// hundred and more small pieces (a walking crowd, the texts over it, the scrolled strips)
// that overlap and touch, and the world passes pay for every rectangle and, for each, every
// item that reaches into it; the cells are small, since the light pass and the drawing pay
// for every pixel too. Drawing a pixel does not depend on the rectangle it is drawn in, so
// the frame looks the same. False (the list unchanged) when the cover would not fit the list.
bool coverWithCells(int32_t cell) {
    const int32_t vw = viewWidth(), vh = viewHeight();
    const int32_t cols = (vw + cell - 1) / cell, rows = (vh + cell - 1) / cell;
    static std::vector<uint8_t> cells;
    cells.assign(size_t(cols) * size_t(rows), 0);
    for (int32_t i = 0; i < DirtyRectList.count; ++i) {
        ScreenRect e = DirtyRectList.rects[i];
        clipToView(e);
        if (e.empty()) continue;
        for (int32_t r = e.top / cell; r <= (e.bottom - 1) / cell; ++r)
            std::memset(&cells[size_t(r) * size_t(cols) + size_t(e.left / cell)], 1, size_t((e.right - 1) / cell - e.left / cell + 1));
    }
    // Rectangles still open at the row above, in grid cells: columns [c0, c1), rows from r0.
    struct Open {
        int32_t c0, c1, r0;
        bool continued;
    };
    static std::vector<Open> open, next;
    static std::vector<ScreenRect> cover;
    open.clear();
    cover.clear();
    auto close = [&](const Open& o, int32_t rowEnd) {
        cover.push_back(ScreenRect{o.c0 * cell, o.r0 * cell, std::min(o.c1 * cell, vw), std::min(rowEnd * cell, vh)});
    };
    for (int32_t r = 0; r <= rows; ++r) {
        next.clear();
        for (Open& o : open) o.continued = false;
        const uint8_t* row = r < rows ? &cells[size_t(r) * size_t(cols)] : nullptr;
        for (int32_t c = 0; row && c < cols;) {
            if (!row[c]) {
                ++c;
                continue;
            }
            const int32_t c0 = c;
            while (c < cols && row[c]) ++c;
            auto above = std::find_if(open.begin(), open.end(), [&](const Open& o) { return o.c0 == c0 && o.c1 == c; });
            if (above != open.end()) {
                above->continued = true;
                next.push_back({c0, c, above->r0, false});
            } else {
                next.push_back({c0, c, r, false});
            }
        }
        for (const Open& o : open)
            if (!o.continued) close(o, r);
        open.swap(next);
    }
    if (cover.size() > size_t(DIRTY_LIST_CAPACITY)) return false;
    std::copy(cover.begin(), cover.end(), DirtyRectList.rects);
    DirtyRectList.count = int32_t(cover.size());
    return true;
}

void coverDirtyList() {
    if (DirtyRectList.count < 2 || viewWidth() <= 0 || viewHeight() <= 0) return;
    // Cells twice as large until the cover fits (cells the size of the view always do).
    // At 800 x 600, 16-pixel cells make at most 38 rows of 25 runs, within the list; cells
    // twice as large are taken should a cover not fit (cells the size of the view always do).
    int32_t cell = 16;
    while (!coverWithCells(cell)) cell *= 2;
}

} // namespace

void ClearViewRect(const ScreenRect& rect) {
    Display::MarkChanged(rect);
    BackBufferRing().forEachPiece(rect, [](const Surface& s, int32_t, int32_t) { ClearSurface(s); });
}

bool IsFullRedrawPending() { return g_fullRedrawPending; }
void SetFullRedrawPending(bool pending) { g_fullRedrawPending = pending; }
bool IsGhostRemovalActive() { return g_ghostRemoval; }
uint32_t WorldPassSerial() { return g_passSerial; }

void ResetBackBufferStart() { setStart(0); }

void DirtyRect(const ScreenRect* rect) {
    if (g_fullRedrawPending || deathFadeRuns()) return;
    if (!rect) {
        KVReport::error("DirtyRect: r == 0\n");
        return;
    }
    const int32_t vw = viewWidth(), vh = viewHeight();
    ScreenRect r = *rect;
    if (r.left >= vw || r.right <= 0 || r.top >= vh || r.bottom <= 0) return;
    clipToView(r);
    if (r.empty()) return;

    BackBufferRing().splitAtWrap(r, [](const ScreenRect& piece) { DirtyRect_Internal(piece); });
}

namespace {
// Lists the part of `rect` that no listed rectangle covers. The listed rectangles before
// `first` are known not to overlap it: a rectangle is cut around the first one it overlaps,
// and its pieces overlap neither that one nor any before it, nor each other.
void listUncovered(const ScreenRect& rect, int32_t first) {
    if (g_fullRedrawPending) return;
    const int32_t vw = viewWidth(), vh = viewHeight();
    if (rect.left >= vw || rect.right <= 0 || rect.top >= vh || rect.bottom <= 0 || rect.empty()) return;

    const int32_t limit = g_ghostRemoval ? DIRTY_LIST_CAPACITY : DIRTY_LIST_LIMIT;
    if (DirtyRectList.count >= limit) {
        // A full list turns the frame into a full redraw; the rectangle that overflowed is
        // covered by it.
        if (!deathFadeRuns()) {
            setStart(0);
            DirtyRectList.count = 0;
            DirtyRect(ScreenRect{0, 0, vw, vh});
            clearWholeBuffer();
            g_fullRedrawPending = true;
        }
        return;
    }

    for (int32_t i = first; i < DirtyRectList.count; ++i) {
        const ScreenRect e = DirtyRectList.rects[i];
        if (rect.right > e.left && rect.left < e.right && rect.bottom > e.top && rect.top < e.bottom) {
            const int32_t top = std::max(rect.top, e.top), bottom = std::min(rect.bottom, e.bottom);
            if (e.left > rect.left) listUncovered({rect.left, top, e.left, bottom}, i + 1);
            if (e.right < rect.right) listUncovered({e.right, top, rect.right, bottom}, i + 1);
            if (e.top > rect.top) listUncovered({rect.left, rect.top, rect.right, e.top}, i + 1);
            if (e.bottom < rect.bottom) listUncovered({rect.left, e.bottom, rect.right, rect.bottom}, i + 1);
            return;
        }
    }
    DirtyRectList.rects[DirtyRectList.count++] = rect;
}
} // namespace

void DirtyRect_Internal(const ScreenRect& rect) { listUncovered(rect, 0); }

void RedrawAll() {
    if (g_fullRedrawPending || deathFadeRuns()) return;
    setStart(0);
    DirtyRectList.count = 0;
    DirtyRect(ScreenRect{0, 0, viewWidth(), viewHeight()});
    clearWholeBuffer();
    g_fullRedrawPending = true;
}

void ForceRedrawAll() {
    g_fullRedrawPending = false;
    RedrawAll();
}

void ScrollBackBuffer(int32_t dx, int32_t dy) {
    if (g_fullRedrawPending) return;
    const int32_t Wv = viewWidth(), Hv = viewHeight();
    // Row strip at the edge the picture moves towards, then the column strip over the rows
    // the row strip leaves.
    int32_t rowsFirst = 0, rowsEnd = Hv;
    if (dy > 0) {
        rowsEnd = std::max(Hv - dy, 0);
        ClearViewRect({0, rowsEnd, Wv, Hv});
    } else if (dy < 0) {
        rowsFirst = std::min(-dy, Hv);
        ClearViewRect({0, 0, Wv, rowsFirst});
    }
    if (dx > 0) {
        ClearViewRect({std::max(Wv - dx, 0), rowsFirst, Wv, rowsEnd});
    } else if (dx < 0) {
        ClearViewRect({0, rowsFirst, std::min(-dx, Wv), rowsEnd});
    }

    if (BackBuffer.pixelCount() > 0) setStart(BackBufferRing().moved(dx, dy).start);

    for (int32_t i = 0; i < DirtyRectList.count; ++i) {
        ScreenRect& e = DirtyRectList.rects[i];
        e.left += dx;
        e.right += dx;
        e.top += dy;
        e.bottom += dy;
        clipToView(e);
    }
}

void ScrollScreen(int32_t dx, int32_t dy) {
    ScrollBackBuffer(dx, dy);
    if (g_fullRedrawPending) return;
    const int32_t W = viewWidth(), H = viewHeight();
    if (dx < 0) {
        DirtyRect(ScreenRect{W + dx, 0, W, H});
        if (dy < 0) DirtyRect(ScreenRect{0, H + dy, W + dx, H});
        if (dy > 0) DirtyRect(ScreenRect{0, 0, W + dx, dy});
    } else if (dx > 0) {
        DirtyRect(ScreenRect{0, 0, dx, H});
        if (dy < 0) DirtyRect(ScreenRect{dx, H + dy, W, H});
        if (dy > 0) DirtyRect(ScreenRect{dx, 0, W, dy});
    } else {
        if (dy < 0) DirtyRect(ScreenRect{0, H + dy, W, H});
        if (dy > 0) DirtyRect(ScreenRect{0, 0, W, dy});
    }
}

void RenderDirtyAreas() {
    renderHooks.beforeWorldPasses();

    const bool colored = ColoredLighting != 0;
    const RingView ring = BackBufferRing();
    g_passSerial = ++g_passCount == 0 ? ++g_passCount : g_passCount;
    coverDirtyList();
    // Every change of the picture from here to the present is marked.
    Display::MarkTrackedFrame();
    for (int32_t i = 0; i < DirtyRectList.count; ++i) {
        ScreenRect& e = DirtyRectList.rects[i];
        clipToView(e);
        Display::MarkChanged(e);
        // A listed rectangle may cross the wrap (a scroll moves the wrap under the list): the
        // ring view cuts it there, and each piece is drawn and lit at its own view position.
        ring.forEachPiece(e, [colored](const Surface& piece, int32_t x, int32_t y) {
            renderHooks.drawWorld(piece, x, y);
            renderHooks.lightPass(piece, x, y, colored);
        });
    }
    g_passSerial = 0;
    DirtyRectList.count = 0;
    g_fullRedrawPending = false;

    g_ghostRemoval = true;
    renderHooks.afterWorldPasses();
    g_ghostRemoval = false;
}
