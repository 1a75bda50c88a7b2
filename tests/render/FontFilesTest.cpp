// The synthetic font files are laid out as the font loaders read them: checked here byte by
// byte, so that a fault in a writer is not mistaken for one in a loader.
#include "support/datagen/FontFiles.h"
#include "support/datagen/GlyphTable.h"

#include <gtest/gtest.h>

namespace {

using kvtest::Bytes;

uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

TEST(FontFiles, GlyphTableShapesAreRectangular) {
    for (const kvtest::GlyphShape& g : kvtest::glyphShapes()) {
        ASSERT_GT(g.height(), 0) << int(g.code);
        for (const std::string& row : g.rows) EXPECT_EQ(int(row.size()), g.width()) << int(g.code);
        EXPECT_LE(g.descent, g.height()) << int(g.code);
    }
    // Letters and digits, the Latin-1 letters and the ideographs are all there.
    for (char16_t c : std::u16string(u"AZaz09gjpqy.,\u00C0\u00FF\u4E00\u3002")) EXPECT_NE(kvtest::findGlyphShape(c), nullptr) << int(c);
    EXPECT_EQ(kvtest::findGlyphShape(u' '), nullptr);
    EXPECT_EQ(kvtest::findGlyphShape(0x7F), nullptr);
}

TEST(FontFiles, FontsFileSlotsAndGlyphs) {
    kvtest::FontsFile file;
    kvtest::BitmapFont font;
    font.at('A') = kvtest::solidGlyph(2, 3, 0x1234, 1);
    font.at(255) = kvtest::solidGlyph(1, 1, 0x7fff);
    file.set(1, font);
    const Bytes b = file.bytes();

    // Slot 0 empty: one byte 0; slot 1: byte 1 and 224 glyphs; 23 empty slots after it.
    ASSERT_EQ(b.size(), 1 + 1 + (224 * 3 + 12 + 2) + 23u);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(file.slotOffset(1), 1u);
    EXPECT_EQ(file.slotOffset(2), 2 + 224 * 3 + 14u);
    // 'A' (65) is the 34th glyph; the 33 before it are three zero bytes each.
    const size_t a = 2 + 33 * 3;
    EXPECT_EQ(b[a], 2);
    EXPECT_EQ(b[a + 1], 3);
    EXPECT_EQ(b[a + 2], 1);
    for (int p = 0; p < 6; ++p) EXPECT_EQ(le16(b, a + 3 + size_t(p) * 2), 0x1234);
    // The last glyph (255) ends the slot.
    const size_t last = file.slotOffset(2) - 5;
    EXPECT_EQ(b[last], 1);
    EXPECT_EQ(le16(b, last + 3), 0x7fff);
    for (size_t i = file.slotOffset(2); i < b.size(); ++i) EXPECT_EQ(b[i], 0);

    // The verdata patch is the slot's glyphs without its header byte; a short one is cut.
    const Bytes patch = kvtest::fontGlyphBytes(font);
    EXPECT_EQ(patch, Bytes(b.begin() + 2, b.begin() + ptrdiff_t(file.slotOffset(2))));
    EXPECT_EQ(kvtest::fontGlyphBytes(font, 10).size(), 30u);
    EXPECT_EQ(file.bytes(7).size(), 7u);
}

TEST(FontFiles, DemoFontHasShadowedGlyphs) {
    const kvtest::BitmapFont f = kvtest::demoFont(0);
    // 'i' is one column and 7 rows of ink, with the shadow column and row added.
    const kvtest::FontGlyph& i = f.at('i');
    EXPECT_EQ(i.width, 2);
    EXPECT_EQ(i.height, 8);
    EXPECT_EQ(i.descent, 1);
    const uint16_t ink = kvtest::demoFontInk(0), shadow = kvtest::demoFontShadow(0);
    // Rows of two pixels: the dot, the gap with the dot's shadow, the stem, the last shadow.
    const std::vector<uint16_t> expected = {ink, 0, 0, shadow, ink, 0, ink, shadow, ink, shadow,
                                            ink, shadow, ink, shadow, 0, shadow};
    EXPECT_EQ(i.pixels, expected);
    EXPECT_EQ(f.at('g').descent, 3);
    EXPECT_EQ(f.at(' ').width, kvtest::GLYPH_BLANK_WIDTH);
    EXPECT_EQ(f.at(' ').height, 0);
    EXPECT_EQ(f.at(0x7F).width, 0);
    // The wide slot doubles the columns.
    EXPECT_EQ(kvtest::demoFont(2).at('i').width, 3);
    EXPECT_EQ(kvtest::demoFontsFile().bytes()[kvtest::demoFontsFile().slotOffset(kvtest::DEMO_FONT_COUNT)], 0);
}

TEST(FontFiles, UnifontTableAndBits) {
    kvtest::UnifontFile file;
    file.set(u'A', {1, -2, {"#.........#", "..#........"}});
    file.set(0x4E00, {0, 5, {"###"}});
    file.setRawOffset(u'B', 0x7fffffff);
    const Bytes b = file.bytes();
    ASSERT_EQ(b.size(), kvtest::UNIFONT_TABLE_BYTES + (4 + 2 * 2) + (4 + 1));
    EXPECT_EQ(le32(b, 0), 0u);
    const uint32_t a = le32(b, 4 * 'A');
    EXPECT_EQ(a, kvtest::UNIFONT_TABLE_BYTES);
    EXPECT_EQ(file.offsetOf(u'A'), a);
    EXPECT_EQ(le32(b, 4 * 'B'), 0x7fffffffu);
    EXPECT_EQ(int8_t(b[a]), 1);
    EXPECT_EQ(int8_t(b[a + 1]), -2);
    EXPECT_EQ(b[a + 2], 11); // width
    EXPECT_EQ(b[a + 3], 2);  // height
    // Rows start on a new byte; the leftmost pixel is the top bit.
    EXPECT_EQ(b[a + 4], 0x80);
    EXPECT_EQ(b[a + 5], 0x20);
    EXPECT_EQ(b[a + 6], 0x20);
    EXPECT_EQ(b[a + 7], 0x00);
    EXPECT_EQ(le32(b, 4 * 0x4E00), a + 8);
    EXPECT_EQ(b[a + 12], 0xE0);

    file.setRawGlyph(u'C', {0, 0, 0xFF, 0x7F});
    EXPECT_EQ(file.bytes().size(), b.size() + 4);
    EXPECT_EQ(file.bytes(100).size(), 100u);
}

TEST(FontFiles, DemoUnifontsDifferByFont) {
    const Bytes f0 = kvtest::demoUnifont(0).bytes(), f1 = kvtest::demoUnifont(1).bytes(), f2 = kvtest::demoUnifont(2).bytes();
    struct Header {
        int x, y, w, h;
    };
    auto header = [](const Bytes& b, char16_t u) {
        const uint32_t at = le32(b, 4 * size_t(u));
        return Header{int8_t(b[at]), int8_t(b[at + 1]), int8_t(b[at + 2]), int8_t(b[at + 3])};
    };
    const Header a0 = header(f0, u'A'), a1 = header(f1, u'A'), a2 = header(f2, u'A');
    EXPECT_EQ(a0.w, 5);
    EXPECT_EQ(a0.h, 7);
    EXPECT_EQ(a0.y + a0.h - 1, kvtest::UNIFONT_BASELINE_ROW);
    EXPECT_EQ(a1.w, 10);
    EXPECT_EQ(a1.h, 7);
    EXPECT_EQ(a2.x, 1);
    EXPECT_EQ(a2.h, 14);
    EXPECT_EQ(a2.y + a2.h - 1, kvtest::UNIFONT_BASELINE_ROW);
    const Header g0 = header(f0, u'g');
    EXPECT_EQ(g0.y + g0.h - 1, kvtest::UNIFONT_BASELINE_ROW + 2);
    EXPECT_EQ(header(f0, 0x65E5).w, 11);
    EXPECT_EQ(le32(f0, 4 * 32), 0u); // the blank has no glyph
    EXPECT_EQ(kvtest::unifontFileName(0), "unifont.mul");
    EXPECT_EQ(kvtest::unifontFileName(2), "unifont2.mul");
}

} // namespace
