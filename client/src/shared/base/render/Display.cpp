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

// Copies the whole picture as `ring` holds it to the same places of the surface, piece by
// piece of the ring, converting each row.
void copyPieces(const plat::LockedSurface& surf, const RingView& ring, Convert conv) {
    ring.forEachPiece(ScreenRect{0, 0, ring.width, ring.height}, [&](const Surface& piece, int32_t x, int32_t y) {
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

void presentWindowed(const RingView& s) {
    if (!g_target->configure(BackBuffer.width, BackBuffer.height, bufferFormat())) return;
    plat::LockedSurface surf;
    if (!lockTarget(surf)) return;
    copyPieces(surf, s, Convert::None);
    g_target->unlock();
    g_target->present();
}

void presentFullScreen(const RingView& s) {
    const plat::Pixel16 format = g_target->fullScreenFormat();
    if (!g_target->configure(BackBuffer.width, BackBuffer.height, format)) return;
    plat::LockedSurface surf;
    if (!lockTarget(surf)) return;
    const bool buffer565 = use565 != 0;
    const bool surface565 = surf.format == plat::Pixel16::RGB565;
    if (GDIFullScreen) {
        // Blitted like the window; the blit converts between the two layouts.
        copyPieces(surf, s, surface565 == buffer565 ? Convert::None : (surface565 ? Convert::Widen : Convert::Narrow));
    } else {
        // The surface is written directly, run by run of the ring: a 5-5-5 buffer is widened
        // for a 5-6-5 surface, anything else is copied as it is.
        auto copy = surface565 && !buffer565 ? CopyToSurface565 : CopyToSurface;
        s.forEachRun([&](const uint16_t* run, int32_t viewIndex, int32_t count) {
            copy(surf.pixels, run, viewIndex, 0, surf.pitch, count);
        });
    }
    g_target->unlock();
    g_target->present();
}

} // namespace

namespace Display {

void SetPresentTarget(plat::PresentTarget* target) { g_target = target; }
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
        if (g_fullScreenActive)
            presentFullScreen(ring);
        else
            presentWindowed(ring);
    }
    renderHooks.restoreUnderCursor();
}
