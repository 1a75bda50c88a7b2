#include "render/BackBuffer.h"

#include "core/KVReport.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "core/Settings.h"

#include <algorithm>
#include <cstring>

RenderHooks renderHooks;
BackBufferState BackBuffer;
ViewOffsetXY ViewOffset;
DirtyRectListState DirtyRectList;

namespace {

bool g_fullRedrawPending = false;
bool g_ghostRemoval = false;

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

// Clears screen pixels x0..x1-1 of screen row y at their buffer places under the current
// start offset (a row piece may run across the wrap point).
void clearScreenSpan(int32_t y, int32_t x0, int32_t x1) {
    if (!BackBuffer.bits || x1 <= x0) return;
    const int64_t total = BackBuffer.pixelCount();
    int64_t i = (int64_t(y) * BackBuffer.width + x0 + BackBuffer.start) % total;
    int64_t n = x1 - x0;
    int64_t first = std::min<int64_t>(n, total - i);
    std::memset(BackBuffer.bits + i, 0, size_t(first) * 2);
    if (n > first) std::memset(BackBuffer.bits, 0, size_t(n - first) * 2);
}

void clipToView(ScreenRect& r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, viewWidth());
    r.bottom = std::min(r.bottom, viewHeight());
}

} // namespace

bool IsFullRedrawPending() { return g_fullRedrawPending; }
void SetFullRedrawPending(bool pending) { g_fullRedrawPending = pending; }
bool IsGhostRemovalActive() { return g_ghostRemoval; }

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

    const int64_t W = BackBuffer.width;
    const int64_t P = int64_t(BackBuffer.pixelCount()) - BackBuffer.start;
    const int64_t a = int64_t(r.top) * W + r.left;
    const int64_t b = int64_t(r.bottom - 1) * W + r.right - 1;
    if (a >= P || b < P) {
        DirtyRect_Internal(r);
        return;
    }
    const int32_t wx = int32_t(P % W), wy = int32_t(P / W);
    if (wx <= r.left) {
        DirtyRect_Internal({r.left, r.top, r.right, wy});
        DirtyRect_Internal({r.left, wy, r.right, r.bottom});
    } else if (wx >= r.right) {
        DirtyRect_Internal({r.left, r.top, r.right, wy + 1});
        DirtyRect_Internal({r.left, wy + 1, r.right, r.bottom});
    } else {
        DirtyRect_Internal({r.left, r.top, wx, wy + 1});
        DirtyRect_Internal({wx, r.top, r.right, wy});
        DirtyRect_Internal({wx, wy, r.right, r.bottom});
        DirtyRect_Internal({r.left, wy + 1, wx, r.bottom});
    }
}

void DirtyRect_Internal(const ScreenRect& rect) {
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

    for (int32_t i = 0; i < DirtyRectList.count; ++i) {
        const ScreenRect e = DirtyRectList.rects[i];
        if (rect.right > e.left && rect.left < e.right && rect.bottom > e.top && rect.top < e.bottom) {
            const int32_t top = std::max(rect.top, e.top), bottom = std::min(rect.bottom, e.bottom);
            if (e.left > rect.left) DirtyRect_Internal({rect.left, top, e.left, bottom});
            if (e.right < rect.right) DirtyRect_Internal({e.right, top, rect.right, bottom});
            if (e.top > rect.top) DirtyRect_Internal({rect.left, rect.top, rect.right, e.top});
            if (e.bottom < rect.bottom) DirtyRect_Internal({rect.left, e.bottom, rect.right, rect.bottom});
            return;
        }
    }
    DirtyRectList.rects[DirtyRectList.count++] = rect;
}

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
        for (int32_t y = std::max(Hv - dy, 0); y < Hv; ++y) clearScreenSpan(y, 0, Wv);
        rowsEnd = std::max(Hv - dy, 0);
    } else if (dy < 0) {
        for (int32_t y = 0; y < std::min(-dy, Hv); ++y) clearScreenSpan(y, 0, Wv);
        rowsFirst = std::min(-dy, Hv);
    }
    if (dx > 0) {
        for (int32_t y = rowsFirst; y < rowsEnd; ++y) clearScreenSpan(y, std::max(Wv - dx, 0), Wv);
    } else if (dx < 0) {
        for (int32_t y = rowsFirst; y < rowsEnd; ++y) clearScreenSpan(y, 0, std::min(-dx, Wv));
    }

    const int64_t total = BackBuffer.pixelCount();
    if (total > 0) {
        int64_t s = (BackBuffer.start - (int64_t(dy) * BackBuffer.width + dx)) % total;
        if (s < 0) s += total;
        setStart(int32_t(s));
    }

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

    const int64_t total = BackBuffer.pixelCount();
    const bool colored = ColoredLighting != 0;
    for (int32_t i = 0; i < DirtyRectList.count; ++i) {
        ScreenRect& e = DirtyRectList.rects[i];
        clipToView(e);
        if (e.empty() || !BackBuffer.bits) continue;
        const int64_t first = int64_t(e.top) * BackBuffer.width + e.left;
        BackBuffer.drawingOrigin = first < total - BackBuffer.start ? ptrdiff_t(BackBuffer.start)
                                                                    : ptrdiff_t(BackBuffer.start - total);
        const ScreenRect rect = e;
        renderHooks.drawWorld(rect);
        renderHooks.lightPass(rect, colored);
        BackBuffer.drawingOrigin = 0;
    }
    DirtyRectList.count = 0;
    g_fullRedrawPending = false;

    g_ghostRemoval = true;
    renderHooks.afterWorldPasses();
    g_ghostRemoval = false;
}
