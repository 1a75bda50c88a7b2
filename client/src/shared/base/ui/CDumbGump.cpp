#include "ui/CDumbGump.h"

#include <algorithm>
#include <cstring>

#include "render/SkipDrawHandler.h"
#include "ui/GumpArt.h"

CDumbGump::CDumbGump(int32_t gx, int32_t gy, int32_t w, int32_t h, int32_t art, const uint16_t* pixels,
                     int32_t gumpArtId)
    : CGump(gx, gy, nullptr, nullptr, 1, std::max(w, 0), std::max(h, 0)), artImage(art) {
    label = "dumb gump";
    gumpArt = 0;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    FrameBitmap& b = *frames[0];
    if (pixels)
        for (int32_t row = 0; row < height; ++row)
            std::memcpy(&b.pixels[size_t(row) * size_t(b.pitch)], pixels + size_t(row) * size_t(width),
                        size_t(width) * sizeof(uint16_t));
    if (gumpArtId != -1) PaintGumpArt(gumpArtId);
}

void CDumbGump::PaintGumpArt(int32_t gumpArtId) {
    FrameBitmap* b = CurrentBitmap();
    if (b) DrawGumpArt(CopySpan, gumpArtId, 0, 0, b->surface());
}

void CDumbGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect);
}

int32_t CDumbGump::HitTest(int32_t, int32_t) { return 0; }
