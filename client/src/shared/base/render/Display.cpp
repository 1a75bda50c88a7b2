#include "render/Display.h"

#include "core/KVReport.h"
#include "platform/PresentTarget.h"
#include "platform/System.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "core/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

std::recursive_mutex DisplayLock;

namespace {

plat::PresentTarget* g_target = nullptr;
BackBufferBitmap* g_dib = nullptr;
std::unique_ptr<uint8_t[]> g_saveUnder;
size_t g_saveUnderCapacity = 0;
int32_t g_viewOffsetX = 0, g_viewOffsetY = 0;
bool g_fullScreenActive = false;
bool g_pageFlipping = false;
bool g_surface565 = false;

plat::Pixel16 bufferFormat() { return use565 ? plat::Pixel16::RGB565 : plat::Pixel16::RGB555; }

inline uint16_t narrow565To555(uint16_t p) { return uint16_t((p & 0x001f) | ((p >> 1) & 0x7fe0)); }

enum class Convert { None, Widen, Narrow };

// The marks of the frame being drawn and of the one presented last; `all`: the whole picture.
struct Marks {
    std::vector<ScreenRect> rects;
    bool all = true;
    void clear(bool whole) {
        rects.clear();
        all = whole;
    }
};
Marks g_marks, g_lastMarks;
bool g_tracked = false;
// What the picture was presented from last: a change of any of it changes every pixel.
struct Shown {
    const uint16_t* bits = nullptr;
    int32_t width = 0, height = 0, start = 0, offsetX = 0, offsetY = 0;
    bool fullScreen = false, use565 = false;
    bool operator==(const Shown&) const = default;
};
Shown g_shown;
// The target's unlock count after the present's own last unlock.
uint64_t g_ownUnlocks = ~uint64_t(0);
// Frames presented so far, and whether the last one reached the screen.
uint64_t g_presentCount = 0;
bool g_lastPresentShown = false;

// Copies the `rect` of the picture as `ring` holds it to the same place of the surface,
// piece by piece of the ring, converting each row.
void copyPieces(const plat::LockedSurface& surf, const RingView& ring, Convert conv, const ScreenRect& rect) {
    ring.forEachPiece(rect, [&](const Surface& piece, int32_t x, int32_t y) {
        const int32_t w = piece.width;
        for (int32_t r = 0; r < piece.height; ++r) {
            const uint16_t* src = piece.row(r);
            uint16_t* dst = surf.pixels + (size_t(y + r) * size_t(surf.pitch) + size_t(x));
            switch (conv) {
            case Convert::None: std::memcpy(dst, src, size_t(w) * 2); break;
            case Convert::Widen: WidenPixels565(dst, src, w); break;
            case Convert::Narrow:
                for (int32_t i = 0; i < w; ++i) dst[i] = narrow565To555(src[i]);
                break;
            }
        }
    });
}
void copyPieces(const plat::LockedSurface& surf, const RingView& ring, Convert conv) {
    copyPieces(surf, ring, conv, ScreenRect{0, 0, ring.width, ring.height});
}

// The marked parts of the picture in tiles: this frame's marks and the last frame's.
constexpr int32_t TILE_W = 32, TILE_H = 16;
std::vector<uint8_t> g_tiles;
int32_t g_tileCols = 0, g_tileRows = 0;
// The tiles the present changed, in runs along a tile row.
std::vector<plat::PixelRect> g_changed;

void markTiles(const Marks& m, int32_t width, int32_t height) {
    for (const ScreenRect& r : m.rects) {
        const int32_t x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
        const int32_t x1 = std::min(r.right, width), y1 = std::min(r.bottom, height);
        if (x0 >= x1 || y0 >= y1) continue;
        for (int32_t ty = y0 / TILE_H; ty <= (y1 - 1) / TILE_H; ++ty)
            std::memset(&g_tiles[size_t(ty) * size_t(g_tileCols) + size_t(x0 / TILE_W)], 1,
                        size_t((x1 - 1) / TILE_W - x0 / TILE_W + 1));
    }
}

// True when only the marked parts may have changed since the present's last frame (their
// tiles are then marked); false: the whole picture.
bool changedRects(const plat::LockedSurface& surf) {
    const Shown now{BackBuffer.bits, BackBuffer.width, BackBuffer.height, BackBuffer.start,
                    g_viewOffsetX,   g_viewOffsetY,    g_fullScreenActive, use565 != 0};
    // (Another writer of the surface, such as a movie, leaves it holding something else.)
    const bool whole = !g_tracked || surf.fresh || surf.unlocks != g_ownUnlocks || g_marks.all || g_lastMarks.all ||
                       !(now == g_shown) || g_viewOffsetX != 0 || g_viewOffsetY != 0;
    g_shown = now;
    g_ownUnlocks = surf.unlocks + 1;
    if (!whole) {
        g_tileCols = (BackBuffer.width + TILE_W - 1) / TILE_W;
        g_tileRows = (BackBuffer.height + TILE_H - 1) / TILE_H;
        g_tiles.assign(size_t(g_tileCols) * size_t(g_tileRows), 0);
        markTiles(g_lastMarks, BackBuffer.width, BackBuffer.height);
        markTiles(g_marks, BackBuffer.width, BackBuffer.height);
    }
    std::swap(g_lastMarks, g_marks);
    g_marks.clear(false);
    g_tracked = false;
    return !whole;
}

// True when the `rect` of the picture (unconverted) is what the surface holds already.
bool shownAlready(const plat::LockedSurface& surf, const RingView& s, const ScreenRect& rect) {
    bool same = true;
    s.forEachPiece(rect, [&](const Surface& piece, int32_t x, int32_t y) {
        for (int32_t r = 0; same && r < piece.height; ++r)
            same = std::memcmp(surf.pixels + (size_t(y + r) * size_t(surf.pitch) + size_t(x)), piece.row(r),
                               size_t(piece.width) * 2) == 0;
    });
    return same;
}

// Copies the marked tiles that differ from what the surface holds (converted as `conv`
// says) and hands the surface back with them: a tile that is the same costs a comparison.
// Unconverted, a run of marked tiles along a tile row is first compared as one band (a
// frame that redraws the same picture over a wide area, such as a full-screen gump, is
// mostly such runs); only a band that differs is gone through tile by tile.
void copyMarkedTiles(const plat::LockedSurface& surf, const RingView& s, Convert conv) {
    g_changed.clear();
    std::vector<uint16_t> row(TILE_W);
    const auto copyTile = [&](int32_t tx, int32_t ty) {
        const ScreenRect tile{tx * TILE_W, ty * TILE_H, std::min((tx + 1) * TILE_W, s.width),
                              std::min((ty + 1) * TILE_H, s.height)};
        bool differs = false;
        s.forEachPiece(tile, [&](const Surface& piece, int32_t x, int32_t y) {
            for (int32_t r = 0; r < piece.height; ++r) {
                const uint16_t* src = piece.row(r);
                uint16_t* dst = surf.pixels + (size_t(y + r) * size_t(surf.pitch) + size_t(x));
                const int32_t w = piece.width;
                if (conv == Convert::Widen) {
                    WidenPixels565(row.data(), src, w);
                    src = row.data();
                } else if (conv == Convert::Narrow) {
                    for (int32_t i = 0; i < w; ++i) row[size_t(i)] = narrow565To555(src[i]);
                    src = row.data();
                }
                if (std::memcmp(dst, src, size_t(w) * 2) == 0) continue;
                std::memcpy(dst, src, size_t(w) * 2);
                differs = true;
            }
        });
        if (!differs) return;
        if (!g_changed.empty() && g_changed.back().y == tile.top && g_changed.back().x + g_changed.back().w == tile.left)
            g_changed.back().w += tile.right - tile.left;
        else
            g_changed.push_back(plat::PixelRect{tile.left, tile.top, tile.right - tile.left, tile.bottom - tile.top});
    };
    for (int32_t ty = 0; ty < g_tileRows; ++ty) {
        const uint8_t* marked = &g_tiles[size_t(ty) * size_t(g_tileCols)];
        for (int32_t tx = 0; tx < g_tileCols;) {
            if (!marked[tx]) {
                ++tx;
                continue;
            }
            int32_t end = tx + 1;
            while (end < g_tileCols && marked[end]) ++end;
            const ScreenRect band{tx * TILE_W, ty * TILE_H, std::min(end * TILE_W, s.width),
                                  std::min((ty + 1) * TILE_H, s.height)};
            if (conv != Convert::None || end - tx == 1 || !shownAlready(surf, s, band))
                for (int32_t t = tx; t < end; ++t) copyTile(t, ty);
            tx = end;
        }
    }
    g_target->unlockChanged(g_changed.data(), int32_t(g_changed.size()));
}

// Copies what changed (or everything) and hands the surface back.
void copyChanged(const plat::LockedSurface& surf, const RingView& s, Convert conv) {
    if (changedRects(surf)) {
        copyMarkedTiles(surf, s, conv);
        return;
    }
    copyPieces(surf, s, conv);
    g_target->unlock();
}

bool surfaceFits(const plat::LockedSurface& s) {
    return s.pixels && s.width >= BackBuffer.width && s.height >= BackBuffer.height && s.pitch >= BackBuffer.width;
}

// Locks the target; a lost target is restored and the frame skipped.
bool lockTarget(plat::LockedSurface& out) {
    switch (g_target->lock(out)) {
    case plat::LockStatus::Ok:
        if (surfaceFits(out)) return true;
        g_target->unlock();
        return false;
    case plat::LockStatus::Lost:
        if (!g_target->restore()) KVReport::warning("PresentFrame: the display could not be restored.\n");
        return false;
    case plat::LockStatus::Failed: return false;
    }
    return false;
}

bool presentWindowed(const RingView& s) {
    if (!g_target->configure(BackBuffer.width, BackBuffer.height, bufferFormat())) return false;
    plat::LockedSurface surf;
    if (!lockTarget(surf)) return false;
    copyChanged(surf, s, Convert::None);
    return g_target->present();
}

bool presentFullScreen(const RingView& s) {
    const plat::Pixel16 format = g_target->fullScreenFormat();
    if (!g_target->configure(BackBuffer.width, BackBuffer.height, format)) return false;
    plat::LockedSurface surf;
    if (!lockTarget(surf)) return false;
    const bool buffer565 = use565 != 0;
    const bool surface565 = surf.format == plat::Pixel16::RGB565;
    if (GDIFullScreen) {
        // Blitted like the window; the blit converts between the two layouts.
        copyChanged(surf, s, surface565 == buffer565 ? Convert::None : (surface565 ? Convert::Widen : Convert::Narrow));
    } else if (changedRects(surf)) {
        // Only what changed, converted as below.
        copyMarkedTiles(surf, s, surface565 && !buffer565 ? Convert::Widen : Convert::None);
    } else {
        // The surface is written directly, run by run of the ring: a 5-5-5 buffer is widened
        // for a 5-6-5 surface, anything else is copied as it is.
        auto copy = surface565 && !buffer565 ? CopyToSurface565 : CopyToSurface;
        s.forEachRun([&](const uint16_t* run, int32_t viewIndex, int32_t count) {
            copy(surf.pixels, run, viewIndex, 0, surf.pitch, count);
        });
        g_target->unlock();
    }
    return g_target->present();
}

} // namespace

namespace Display {

void SetPresentTarget(plat::PresentTarget* target) {
    g_target = target;
    // A new target shows nothing of an earlier one.
    g_lastPresentShown = false;
}
plat::PresentTarget* GetPresentTarget() { return g_target; }
void SetWindowViewOffsets(int32_t x, int32_t y) {
    g_viewOffsetX = x;
    g_viewOffsetY = y;
}
bool IsFullScreenActive() { return g_fullScreenActive; }
bool IsPageFlipping() { return g_pageFlipping; }
bool IsSurface565() { return g_surface565; }
uint8_t* GetGumpSaveBuffer() { return g_saveUnder.get(); }
size_t GetGumpSaveBufferCapacity() { return g_saveUnderCapacity; }

void MarkTrackedFrame() { g_tracked = true; }
void MarkChanged(const ScreenRect& rect) {
    if (g_marks.all || rect.empty()) return;
    // A frame with more pieces than this is as good as whole.
    if (g_marks.rects.size() >= 4096) g_marks.clear(true);
    else g_marks.rects.push_back(rect);
}
void MarkAllChanged() { g_marks.clear(true); }

uint64_t PresentCount() { return g_presentCount; }

bool ShowsPresent(uint64_t count) {
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    if (!g_target || !BackBuffer.bits || count != g_presentCount || !g_lastPresentShown) return false;
    // Something drawn since (the world, a window saved under and drawn over) is marked.
    if (!g_tracked || g_marks.all || !g_marks.rects.empty()) return false;
    const Shown now{BackBuffer.bits, BackBuffer.width, BackBuffer.height, BackBuffer.start,
                    g_viewOffsetX,   g_viewOffsetY,    g_fullScreenActive, use565 != 0};
    return now == g_shown && !g_target->isLost() && g_target->unlockCount() == g_ownUnlocks;
}

void PresentUnchangedFrame() {
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    if (g_target) g_target->presentUnchanged();
}

} // namespace Display

BackBufferBitmap* CreateBackBufferDIB(int32_t width, int32_t height, uint16_t** pixels) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* b = new BackBufferBitmap;
    b->width = width;
    b->height = height;
    if (use565) {
        b->redMask = 0xf800;
        b->greenMask = 0x07e0;
        b->blueMask = 0x001f;
    }
    b->pixels.reset(new uint16_t[size_t(width) * size_t(height)]());
    if (pixels) *pixels = b->pixels.get();
    return b;
}

void DeleteBackBufferDIB() {
    delete g_dib;
    g_dib = nullptr;
    BackBuffer.bits = nullptr;
}

void RecreateBackBuffer() {
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    // (A new buffer may take the old one's address: what it shows is drawn anew.)
    g_lastPresentShown = false;
    DeleteBackBufferDIB();
    uint16_t* pixels = nullptr;
    g_dib = CreateBackBufferDIB(BackBuffer.width, BackBuffer.height, &pixels);
    BackBuffer.bits = pixels;
    // A start offset of the old geometry means nothing in the new one (and could lie past
    // its end while a death fade keeps RedrawAll from resetting it).
    ResetBackBufferStart();
    const size_t need = size_t(std::max(BackBuffer.width, 0)) * size_t(std::max(BackBuffer.height, 0)) * 2;
    if (need > g_saveUnderCapacity) {
        g_saveUnder.reset(new uint8_t[need]());
        g_saveUnderCapacity = need;
    }
    SetFullRedrawPending(false);
    Display::MarkAllChanged();
    RedrawAll();
}

void BlitBitmapToDC(const plat::LockedSurface& destination, int32_t x, int32_t y, int32_t width, int32_t height,
                    const BackBufferBitmap* source, int32_t sx, int32_t sy) {
    if (!source || !source->pixels || !destination.pixels) return;
    // Clip against the source and the destination.
    if (sx < 0) { x -= sx; width += sx; sx = 0; }
    if (sy < 0) { y -= sy; height += sy; sy = 0; }
    if (x < 0) { sx -= x; width += x; x = 0; }
    if (y < 0) { sy -= y; height += y; y = 0; }
    width = std::min({width, source->width - sx, destination.width - x});
    height = std::min({height, source->height - sy, destination.height - y});
    if (width <= 0 || height <= 0) return;
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(destination.pixels + (size_t(y + r) * size_t(destination.pitch) + size_t(x)),
                    source->pixels.get() + (size_t(sy + r) * size_t(source->width) + size_t(sx)), size_t(width) * 2);
}

void DeleteGdiObject(BackBufferBitmap* bitmap) { delete bitmap; }

void CreatePrimarySurface() {
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    if (!g_target) return;
    // Every mode holds the game view (an 800x600 view with FullScreenRes=640x480 would be
    // cut off); the desktop scales it.
    int32_t w = std::max(640, GraphicManager::getGameplayWindowPixelWidth());
    int32_t h = std::max(480, GraphicManager::getGameplayWindowPixelHeight());
    bool modeSet = false;
    if (renderHooks.isInWorld()) {
        int pw = 0, ph = 0;
        if (std::sscanf(FullScreenRes, "%dx%d", &pw, &ph) == 2 && pw >= 640 && ph >= 480 && pw <= 4096 && ph <= 4096) {
            pw = std::max(pw, w);
            ph = std::max(ph, h);
        } else {
            pw = ph = 0;
        }
        if (pw > 0 && g_target->setFullScreen(true, pw, ph)) {
            w = pw;
            h = ph;
            modeSet = true;
        }
    }
    if (!modeSet && !g_target->setFullScreen(true, w, h)) return;

    BackBuffer.width = w;
    BackBuffer.height = h;
    g_viewOffsetX = 0;
    g_viewOffsetY = 0;
    renderHooks.createTextDC();

    g_pageFlipping = PageFlip != 0;
    if (!g_target->configure(w, h, g_target->fullScreenFormat())) {
        g_pageFlipping = false;
        plat::messageBox("Failed to create primary surface.", "Note!", plat::MB_OK_WARNING);
        return;
    }
    g_surface565 = g_target->fullScreenFormat() == plat::Pixel16::RGB565;
    g_fullScreenActive = true;
}

void ReleaseDirectDraw() {
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    if (g_target && g_target->isFullScreen()) g_target->setFullScreen(false, 0, 0);
    g_pageFlipping = false;
    g_fullScreenActive = false;
}

namespace {
// Copies `count` back-buffer pixels from firstBuffer to the surface from screen position
// firstScreen on, a screen row (of the back buffer's width) at a time: copyRun(dst, src, n)
// copies each piece.
template <class CopyRun>
void copyRows(uint16_t* surface, const uint16_t* back, int32_t firstScreen, int32_t firstBuffer, int32_t pitch,
              int32_t count, CopyRun copyRun) {
    const int32_t W = BackBuffer.width;
    if (W <= 0) return;
    int32_t i = firstScreen;
    const uint16_t* src = back + firstBuffer;
    while (count > 0) {
        const int32_t row = i / W, col = i % W;
        const int32_t n = std::min(count, W - col);
        copyRun(surface + (size_t(row) * size_t(pitch) + size_t(col)), src, n);
        src += n;
        i += n;
        count -= n;
    }
}
} // namespace

void CopyToSurface(uint16_t* surface, const uint16_t* back, int32_t firstScreen, int32_t firstBuffer, int32_t pitch,
                   int32_t count) {
    copyRows(surface, back, firstScreen, firstBuffer, pitch, count,
             [](uint16_t* dst, const uint16_t* src, int32_t n) { std::memcpy(dst, src, size_t(n) * 2); });
}

void WidenPixels565(uint16_t* dst, const uint16_t* src, int32_t count) {
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        uint32_t v;
        std::memcpy(&v, src + i, 4);
        v = (v & 0x001f001fu) | ((v & 0x7fe07fe0u) << 1);
        std::memcpy(dst + i, &v, 4);
    }
    if (i < count) dst[i] = Widen555To565(src[i]);
}

void CopyToSurface565(uint16_t* surface, const uint16_t* back, int32_t firstScreen, int32_t firstBuffer,
                      int32_t pitch, int32_t count) {
    copyRows(surface, back, firstScreen, firstBuffer, pitch, count, WidenPixels565);
}

void PresentFrame() {
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    renderHooks.drawCursor();
    if (BackBuffer.bits && g_target) {
        // The window's view offsets move the picture within the presented frame.
        const RingView ring = BackBufferRing().moved(g_viewOffsetX, g_viewOffsetY);
        g_lastPresentShown = g_fullScreenActive ? presentFullScreen(ring) : presentWindowed(ring);
        ++g_presentCount;
    } else {
        g_lastPresentShown = false;
    }
    renderHooks.restoreUnderCursor();
}
