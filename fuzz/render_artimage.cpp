// Feeds arbitrary bytes as an art record to the run-length drawers, the turned drawers and
// the pixel lookup: nothing may be read outside the record or written outside the target.
#include "render/EffectBlit.h"
#include "render/SkipDrawHandler.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exact-size copy, so that a read past the record is caught.
    std::unique_ptr<uint8_t[]> rec(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(rec.get(), data, size);
    const ArtImage img{rec.get(), size};
    constexpr int W = 96, H = 96;
    std::vector<uint16_t> target(size_t(W) * H);
    const Surface surface = WholeSurface(target.data(), W, W, H);
    const int32_t h = img.height();
    SkipDraw(surface, CopySpanTransparent, img, 0, 0);
    SkipDraw(surface, TranslucentSpan, img, -3, -5);
    SkipDraw(ClippedSurface(surface, ScreenRect{10, 10, 40, 40}), HueSpan, img, 8, 12);
    // The turned drawers sample the same record.
    const ScreenRect frame{-4, -4, 90, 90};
    const uint8_t angle = size ? data[0] : 37;
    BlitRotatedHueBlend(ClippedSurface(surface, ScreenRect{5, 5, 70, 60}), img, frame, 3, 2, angle, 7);
    BlitRotated(surface, img, frame, -10, -7, uint8_t(angle + 64));
    for (int32_t y = -1; y <= (h < 8 ? h : 8); ++y)
        for (int32_t x = -1; x < 8; ++x) (void)GetArtPixel(img, x, y);
    return 0;
}
