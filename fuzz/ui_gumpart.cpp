// Feeds arbitrary bytes as a gump-art record (the first four bytes are the index record's
// extra word: width << 16 | height) to the size, pixel and blit routines: nothing may be
// read outside the record or written outside the target.
#include "core/Settings.h"
#include "ui/GumpArt.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t extra = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    // Exact-size copy, so that a read past the record is caught.
    const size_t n = size - 4;
    std::unique_ptr<uint8_t[]> rec(new uint8_t[n ? n : 1]);
    if (n) std::memcpy(rec.get(), data + 4, n);
    GumpArtRecord art;
    art.data = rec.get();
    art.size = n;
    art.width = int32_t(extra >> 16);
    art.height = int32_t(extra & 0xffff);
    art.id = 1;

    constexpr int32_t W = 1100, H = 24;
    std::vector<uint16_t> target(size_t(W) * H);
    const Surface surface = WholeSurface(target.data(), W, W, H);
    use565 = data[0] & 1;
    DrawGumpArtRecord(CopySpanTransparent, art, ScreenRect{0, 0, W, H}, 0, 0, surface);
    DrawGumpArtRecord(CopySpan, art, ScreenRect{-50, -50, 5000, 5000}, -7, -3, surface);
    DrawGumpArtRecord(TranslucentSpanTransparent, art, ScreenRect{10, 2, 40, 9}, 8, 1, surface);
    DrawGumpArtRecord(CopySpan, art, ScreenRect{0, 0, W, H}, W - 3, H - 2, surface);
    uint16_t row[GUMP_ART_MAX_ROW];
    for (int32_t y = -1; y <= (art.height < 6 ? art.height : 6); ++y) {
        (void)ExpandGumpArtRow(art, y, row, GUMP_ART_MAX_ROW);
        for (int32_t x = -1; x < 10; ++x) (void)GetGumpArtRecordPixel(art, x, y);
        (void)GetGumpArtRecordPixel(art, art.width - 1, y);
    }
    use565 = 0;
    return 0;
}
