// Feeds arbitrary bytes as an art record to the run-length drawers and the pixel lookup:
// nothing may be read outside the record or written outside the target.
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
    SetSkipDrawTarget(target.data(), W);
    const int32_t w = img.width(), h = img.height();
    if (w <= W && h <= H) SkipDraw(CopySpanTransparent, img, 0, 0);
    SkipDrawClipped(TranslucentSpan, img, ScreenRect{0, 0, W, H}, -3, -5);
    SkipDrawClipped(HueSpan, img, ScreenRect{10, 10, 40, 40}, 8, 12);
    for (int32_t y = -1; y <= (h < 8 ? h : 8); ++y)
        for (int32_t x = -1; x < 8; ++x) (void)GetArtPixel(img, x, y);
    return 0;
}
