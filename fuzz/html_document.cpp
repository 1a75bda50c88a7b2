// Feeds arbitrary text and flags to the HTML text: parse, paint (scrolled, with a caret and
// a selection), and the hit tests over the painted links and characters. Nothing may be read
// outside the text or written outside the bitmap, and nesting and tables stay bounded.
// Input: a 32-bit little-endian flag word, a 16-bit scroll offset, the caret and selection
// end as 16-bit values, then the text as UTF-16 units, low byte first (no terminator needed).
#include "render/UnicodeFont.h"
#include "support/render/BlockFonts.h"
#include "ui/HTMLDocument.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Fonts of three block widths, so that styles measure apart.
void useFonts() {
    static kvtest::BlockFonts fonts(7, 5, 3, 4, u"\u4e00\u3002");
    fonts.use();
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10) return 0;
    useFonts();
    const uint32_t flags = uint32_t(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24) & 0x1FFF;
    const int32_t scroll = le16(data + 4) % 2000;
    const int32_t caret = int16_t(le16(data + 6)), selection = int16_t(le16(data + 8));
    std::vector<char16_t> text;
    for (size_t i = 10; i + 1 < size; i += 2) text.push_back(char16_t(le16(data + i)));
    text.push_back(0);

    HTMLDocument doc(text.data(), flags, 0x7FFF);
    constexpr int32_t W = 120, H = 80;
    std::vector<uint16_t> bitmap(size_t(W) * H);
    const ScreenRect clip{4, 3, W - 6, H - 2};
    const int32_t height = doc.Paint(bitmap.data(), W, H, clip, scroll, caret, selection, flags & 0x80);
    (void)height;
    std::u16string target;
    for (int32_t y = 0; y < H; y += 9)
        for (int32_t x = 0; x < W; x += 13) {
            (void)doc.LinkAt(x, y, &target);
            (void)doc.CharIndexAt(x, y, clip, scroll);
        }
    int32_t cx = 0, cy = 0;
    for (int32_t i = -1; i < 40; i += 3) (void)doc.CaretPosition(i, &cx, &cy, clip, scroll);
    return 0;
}
