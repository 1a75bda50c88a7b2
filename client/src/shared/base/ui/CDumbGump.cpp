/*
 * Paints its picture once, in the constructor, into a bitmap it keeps, and Draw later copies that
 * bitmap to the screen. With drawArtImage set, Draw ignores the bitmap and draws the art image
 * straight onto the current piece.
 */
#include "ui/CDumbGump.h"

#include <algorithm>

#include "render/SkipDrawHandler.h"
#include "ui/CGumpManager.h"
#include "ui/GumpCompose.h"

CDumbGump::CDumbGump(int32_t gx, int32_t gy, int32_t w, int32_t h, int32_t image, const uint16_t* pixels,
                     int32_t art)
    : CControlGump(gx, gy, nullptr, nullptr, 1, std::max(w, 0), std::max(h, 0)), artImage(image) {
    label = "dumb gump";
    gumpArt = 0;
    stride = width;
    frames[0] = MakeFrameBitmap(width, height);
    FrameBitmap& b = *frames[0];
    // The copy uses the clamped size, so a negative width or height copies nothing; gump art is
    // painted afterwards, over these pixels.
    if (pixels) std::copy(pixels, pixels + size_t(width) * size_t(height), b.pixels.begin());
    if (art != -1) DrawGumpArt(CopySpan, art, 0, 0, b.surface());
}

void CDumbGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    if (drawArtImage) {
        int32_t sx = 0, sy = 0;
        GumpToScreenCoords(this, &sx, &sy);
        const CGumpManager::GumpPiece& p = CGumpManager::CurrentPiece();
        const Surface target =
            ClippedSurface(p.back, ScreenRect{rect.left - p.x, rect.top - p.y, rect.right - p.x, rect.bottom - p.y});
        SkipDraw(target, CopySpan, GetArtImage(artImage), sx - p.x, sy - p.y);
        return;
    }
    DrawControlFrame(this, rect, translucent ? TranslucentSpanTransparent : CopySpanTransparent);
}
