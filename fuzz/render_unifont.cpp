// Feeds arbitrary bytes as the glyph part of a Unicode font file to the measures and the
// drawers, in every style: nothing may be read outside the file or written outside the
// target.
// Input: a style byte, then 16 32-bit little-endian glyph offsets (for the units of kUnits,
// counted from the file's start, so they may point anywhere), then the glyph bytes that
// follow the 262,144-byte offset table.
#include "render/UnicodeFont.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kTable = 65536 * 4;
constexpr char16_t kUnits[16] = {u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'W',  u'.',
                                 u'!', u'0', u'(', 0x3002, 0x4e00, 0x4e8c, 0xFFFF};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 + 64) return 0;
    const size_t glyphs = size - 65;
    // Exact size, so that a read past the file is caught.
    std::unique_ptr<uint8_t[]> file(new uint8_t[kTable + glyphs]);
    std::memset(file.get(), 0, kTable);
    for (int i = 0; i < 16; ++i) std::memcpy(file.get() + size_t(kUnits[i]) * 4, data + 1 + 4 * i, 4);
    std::memcpy(file.get() + kTable, data + 65, glyphs);
    UnicodeUseFontData(0, file.get(), kTable + glyphs);
    UnicodeUseFontData(1, nullptr, 0);
    UnicodeUseFontData(2, file.get(), kTable + glyphs);

    const uint8_t style = data[0];
    UnicodeSetStyle((style & 1 ? 0x8u : 0) | (style & 2 ? 0x10u : 0) | (style & 4 ? 0x10000u : 0) |
                    (style & 8 ? 0x2u : 0x4u));
    UnicodeSetShade(style & 16);
    const char16_t text[] = u"abc d\u3002e\u4e00\u4e8c f!g W.(0\r\nab \uFFFF\u4e00\u4e00 cdefg\n\nWWW";
    int32_t w = 0, h = 0, third = 0;
    UnicodeCalcInfo(text, &w, &h, &third);
    UnicodeCalcWrapInfo(text, 20, &w, &h, &third);
    (void)UnicodeFitInBox(text, 25, 20, 40);
    (void)UnicodeWordWidth(text);
    (void)UnicodeCharIndexAtX(text, 30);
    int32_t xo, yo, gw, gh;
    for (char16_t u : kUnits) (void)UnicodeGetGlyph(u, &xo, &yo, &gw, &gh);
    constexpr int W = 64, H = 48;
    std::vector<uint16_t> target(size_t(W) * H);
    const Surface s = WholeSurface(target.data(), W, W, H);
    UnicodeDrawString(s, text, -5, -3, 0x7FFF);
    UnicodeDrawWrapped(ClippedSurface(s, ScreenRect{2, 2, 50, 40}), 30, text, 2, 2, 0x1234, true);
    UnicodeDrawWrappedSelected(s, 18, text, 0, 10, 0x1234, 0x7C00, 3, 20);
    UnicodeFontsReset();
    return 0;
}
