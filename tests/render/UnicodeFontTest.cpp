// The Unicode fonts: advances, line breaking and wrapping, the drawn pixels of every style,
// selections, colour names, font fallback, malformed font files and loading from the
// search paths.
#include "core/CMMF.h"
#include "core/FileManager.h"
#include "render/UnicodeFont.h"
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/datagen/FontFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::UnicodeGlyph;
using kvtest::UnifontFile;

constexpr uint16_t kInk = 0x1234, kSel = 0x7C00;

// Font 0: 'a' has x offset 1 and width 6; the other small letters are 3 x 3 rings from row 2
// (advance 4); 'S' is "#.#" on row 0; 'I' a 5-row stroke; three ideographs 7 wide and the
// ideographic full stop.
UnifontFile font0() {
    UnifontFile f;
    f.set(u'a', UnicodeGlyph{1, 0, {"######"}});
    for (char16_t c = u'b'; c <= u'z'; ++c) f.set(c, UnicodeGlyph{0, 2, {"###", "#.#", "###"}});
    f.set(u'S', UnicodeGlyph{0, 0, {"#.#"}});
    f.set(u'I', UnicodeGlyph{0, 0, {"#", "#", "#", "#", "#"}});
    for (char16_t c : {u'\u4e00', u'\u4e8c', u'\u4e09'}) f.set(c, UnicodeGlyph{0, 0, {"#######", "#.....#"}});
    f.set(u'\u3002', UnicodeGlyph{0, 0, {"###"}});
    return f;
}

// Font 2: every small letter 5 wide, so that text shows which font measured it.
UnifontFile font2() {
    UnifontFile f;
    for (char16_t c = u'a'; c <= u'z'; ++c) f.set(c, UnicodeGlyph{0, 0, {"#####"}});
    return f;
}

struct Bitmap {
    int32_t w, h;
    std::vector<uint16_t> px;
    Bitmap(int32_t width, int32_t height) : w(width), h(height), px(size_t(width * height), 0) {}
    Surface surface() { return WholeSurface(px.data(), w, w, h); }
    uint16_t at(int32_t x, int32_t y) const { return px[size_t(y * w + x)]; }
    // The row as text: '#' ink, 's' selected, 'h' shaded, '.' nothing.
    std::string row(int32_t y, int32_t from = 0, int32_t to = -1) const {
        std::string r;
        for (int32_t x = from; x < (to < 0 ? w : to); ++x) {
            const uint16_t p = at(x, y);
            r += p == 0 ? '.' : p == kInk ? '#' : p == kSel ? 's' : p == ((kInk >> 1) & 0x3DEF) ? 'h' : '?';
        }
        return r;
    }
    int inked() const {
        int n = 0;
        for (uint16_t p : px) n += p != 0;
        return n;
    }
};

class UnicodeFonts : public ::testing::Test {
protected:
    void SetUp() override {
        UnicodeFontsReset();
        use(0, font0());
        UnicodeUseFontData(1, nullptr, 0); // font 1 not mapped
        use(2, font2());
        UnicodeSetSpaceWidth(4);
    }
    void TearDown() override { UnicodeFontsReset(); }
    void use(int i, const UnifontFile& f, size_t limit = SIZE_MAX) {
        bytes[i] = f.bytes(limit);
        UnicodeUseFontData(i, bytes[i].data(), bytes[i].size());
    }
    kvtest::Bytes bytes[3];
};

TEST_F(UnicodeFonts, AdvanceTakesOffsetWidthAndTheStyle) {
    const struct {
        uint32_t style;
        bool shade;
        int32_t advance;
    } cases[] = {{0x4, false, 8}, {0x4, true, 7}, {0x200, false, 9}, {0x200 | 0x1000, false, 10}};
    for (auto& c : cases) {
        UnicodeSetStyle(c.style);
        UnicodeSetShade(c.shade);
        EXPECT_EQ(UnicodeCharWidth(u'a'), c.advance) << std::hex << c.style << " " << c.shade;
    }
    UnicodeSetStyle(0x4);
    UnicodeSetShade(false);
    EXPECT_EQ(UnicodeCharWidth(u' '), 4);
    // A unit without glyph: the measures count the style's pixel, the line sizes do not.
    EXPECT_EQ(UnicodeStringWidth(u"b\u0001b"), 9);
    int32_t w = -1, h = -1, third = -1;
    UnicodeCalcInfo(u"b\u0001b", &w, &h, &third);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 18);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(UnicodeGetWidthN(2, u"bcd"), 8);
    EXPECT_EQ(UnicodeGetWidthN(50, u"bcd"), 12); // stops at the end
    EXPECT_EQ(UnicodeGetWidthN(0, u"bcd"), 0);
    EXPECT_EQ(UnicodeCharIndexAtX(u"bcd", 3), 0);
    EXPECT_EQ(UnicodeCharIndexAtX(u"bcd", 5), 1);
    EXPECT_EQ(UnicodeCharIndexAtX(u"bcd", 99), 3);
    EXPECT_EQ(UnicodeWordWidth(u"bcd ef"), 12);
    int32_t xo = -1, yo = -1, gw = -1, gh = -1;
    EXPECT_EQ(UnicodeGetGlyph(u' ', &xo, &yo, &gw, &gh), nullptr);
    EXPECT_EQ(gw, 4);
    EXPECT_EQ(UnicodeGetGlyph(u'Q', &xo, &yo, &gw, &gh), nullptr);
    EXPECT_EQ(xo + yo + gw + gh, 0);
    ASSERT_NE(UnicodeGetGlyph(u'a', &xo, &yo, &gw, &gh), nullptr);
    EXPECT_EQ(xo, 1);
    EXPECT_EQ(gw, 6);
    EXPECT_TRUE(UnicodeHasGlyph(u' '));
    EXPECT_FALSE(UnicodeHasGlyph(u'Q'));
}

TEST_F(UnicodeFonts, FindBreakTable) {
    // Letters advance 4, the blank 4, the ideographs 8.
    const struct {
        const char16_t* text;
        int32_t max, index;
    } cases[] = {
        {u"bcd", 100, -2},
        {u"b cdef", 10, 1},   // the blank at index 1 is no break point
        {u"bc de", 14, 1},    // the blank at index 2 is
        {u"bcdef", 10, 1},    // no candidate: before the overflowing unit
        {u"bcdef", 3, -2},    // the first unit alone is too wide
        {u"bc\nde", 100, 1},  // line ends break at once
        {u"bc\r\nde", 100, 1},
        {u"\nde", 100, -1},
        {u"\u4e00\u4e8cbc", 20, 1}, // a break between an ideograph and a letter
    };
    for (auto& c : cases) EXPECT_EQ(UnicodeFindBreak(c.text, c.max), c.index) << c.max;
}

TEST_F(UnicodeFonts, WrappedMeasuresAndPositions) {
    int32_t w = 0, h = 0, third = -1;
    UnicodeCalcWrapInfo(u"bc de fg", 9, &w, &h, &third);
    EXPECT_EQ(h, 54);
    EXPECT_EQ(w, 8);
    // CR LF ends one line and makes an empty one.
    UnicodeCalcWrapInfo(u"bc\r\nde", 100, &w, &h, &third);
    EXPECT_EQ(h, 54);
    const struct {
        int32_t index, x, y;
    } pos[] = {{0, 0, 0}, {1, 4, 0}, {2, 8, 0}, {3, 0, 18}, {5, 8, 18}, {6, 0, 36}, {8, 8, 36}, {40, 8, 36}};
    for (auto& p : pos) {
        int32_t x = -1, y = -1;
        UnicodeGetWrapPosXY(p.index, u"bc de fg", 9, &x, &y);
        EXPECT_EQ(x, p.x) << p.index;
        EXPECT_EQ(y, p.y) << p.index;
    }
    std::u16string text;
    for (int i = 0; text.size() < 400; ++i) {
        text += std::u16string(size_t(1 + i % 7), char16_t(u'b' + i % 20));
        text += i % 9 == 0 ? u"\r\n" : i % 5 == 0 ? u"\u4e00\u4e8c" : u" ";
    }
    for (int32_t max : {3, 30, 90})
        for (int32_t bw : {-1, 0, 10, 60})
            for (int32_t bh : {-1, 0, 18, 200}) {
                int32_t naive = 0;
                for (int32_t n = int32_t(text.size()); n >= 0; --n) {
                    int32_t x = 0, y = 0;
                    UnicodeGetWrapPosXY(n, text.c_str(), max, &x, &y);
                    if (x <= bw && y <= bh) {
                        naive = n;
                        break;
                    }
                }
                EXPECT_EQ(UnicodeFitInBox(text.c_str(), max, bw, bh), naive) << max << " " << bw << " " << bh;
            }
}

TEST_F(UnicodeFonts, StylesDrawTheirPixels) {
    const struct {
        const char* name;
        uint32_t style;
        bool shade;
        const char16_t* text;
        std::vector<std::string> rows; // rows 0..4 from column 0
    } cases[] = {
        {"plain", 0x4, false, u"S", {"#.#...", "......"}},
        {"bold", 0x200, false, u"S", {"####..", "......"}},
        {"shaded", 0x4, true, u"S", {"h.#...", "......"}},
        {"bold shaded", 0x200, true, u"S", {"hh##..", "......"}},
        {"italic", 0x1004, false, u"I", {"..#...", ".#....", ".#....", "#.....", "#....."}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnicodeSetStyle(c.style);
        UnicodeSetShade(c.shade);
        Bitmap b(6, 20);
        UnicodeDrawString(b.surface(), c.text, 0, 0, kInk);
        for (size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(b.row(int32_t(r)), c.rows[r]) << r;
    }
    // The underline fills row 14 under glyphs and blanks alike, from the pen over each advance.
    UnicodeSetShade(false);
    UnicodeSetStyle(0x10004);
    Bitmap u(16, 20);
    UnicodeDrawString(u.surface(), u"S b", 1, 0, kInk);
    EXPECT_EQ(u.row(14), ".############...");
    EXPECT_EQ(u.row(13), "................");
}

TEST_F(UnicodeFonts, PixelsOutsideTheClipAreSkippedOneByOne) {
    UnicodeSetStyle(0x200);
    Bitmap b(12, 20);
    const Surface s = ClippedSurface(b.surface(), ScreenRect{3, 0, 5, 20});
    UnicodeDrawString(s, u"S", 2, 0, kInk);
    EXPECT_EQ(b.row(0), "...##.......");
    // Far off the surface: nothing, and nothing outside it.
    UnicodeDrawWrapped(b.surface(), 40, u"bc de fg", -500, -300, kInk, false);
    // At the corner: only the top row of the bold 'b' (columns 9..12, cut at 12) is on it.
    UnicodeDrawString(b.surface(), u"bcdefgh", 9, 17, kInk);
    EXPECT_EQ(b.row(19), ".........###");
    EXPECT_EQ(b.inked(), 2 + 3);
}

TEST_F(UnicodeFonts, SelectionCountsEveryUnitOfTheText) {
    UnicodeSetStyle(0x4);
    Bitmap b(30, 40);
    // "a bcd": 'a' from 1 (advance 8), the blank to 12, then 'b' at 12, 'c' at 16, 'd' at 20.
    UnicodeDrawStringSelected(b.surface(), u"a bcd", 0, 0, kInk, kSel, 2, 3);
    EXPECT_EQ(b.row(0, 0, 8), ".######.");
    EXPECT_EQ(b.row(2, 12, 24), "sss.sss.###.");
    // Wrapped: "bc" / "de" / "fg"; the dropped blanks count, so 3..4 is "de".
    Bitmap w(30, 60);
    UnicodeDrawWrappedSelected(w.surface(), 9, u"bc de fg", 0, 0, kInk, kSel, 1, 3);
    EXPECT_EQ(w.row(2, 0, 8), "###.sss.");
    EXPECT_EQ(w.row(20, 0, 8), "sss.###.");
    EXPECT_EQ(w.row(38, 0, 8), "###.###.");
    // Centred wrapped lines: "bc" is 8 wide in 20, so it starts at 6.
    Bitmap c(30, 60);
    UnicodeDrawWrapped(c.surface(), 20, u"bc", 0, 0, kInk, true);
    EXPECT_EQ(c.row(2, 0, 16), "......###.###...");
}

TEST_F(UnicodeFonts, ColourNamesAndColourTexts) {
    const struct {
        const char16_t* text;
        int32_t colour;
    } names[] = {{u"redwood", 0x7C00}, {u"Grey", 0x3DEF}, {u"pink", -1},      {u"BLACK", 1},
                 {u"teal", 0x01EF},    {u"DarkRed", 0x3C00}, {u"navy blue", 0x000F}, {u"", -1}};
    for (auto& n : names) EXPECT_EQ(UnicodeColorFromName(n.text), n.colour);
    EXPECT_EQ(UnicodeColorFromText(u"#FF0000"), 0x7C00);
    EXPECT_EQ(UnicodeColorFromText(u"#0000ff"), 0x001F);
    EXPECT_EQ(UnicodeColorFromText(u"1234"), 1234);
    EXPECT_EQ(UnicodeColorFromText(u"red"), -1);
    EXPECT_EQ(UnicodeColorFromName(nullptr), -1);
}

TEST_F(UnicodeFonts, UnmappedFontsFallBackToFontZeroOrToNothing) {
    UnicodeSetStyle(0x2);
    EXPECT_EQ(UnicodeGetFont(), 2);
    EXPECT_EQ(UnicodeCharWidth(u'b'), 6);
    UnicodeRestoreStyle();
    EXPECT_EQ(UnicodeGetFont(), 0);
    UnicodeSetFont(1); // not mapped
    EXPECT_EQ(UnicodeGetFont(), 0);
    UnicodeSetFont(7);
    EXPECT_EQ(UnicodeGetFont(), 0);
    UnicodeUseFontData(2, nullptr, 0);
    UnicodeSetStyle(0x2);
    EXPECT_EQ(UnicodeGetFont(), 0);
    EXPECT_EQ(UnicodeCharWidth(u'b'), 4);
    // Nothing usable: measures give 0 and nothing is drawn.
    UnicodeUseFontData(0, nullptr, 0);
    EXPECT_EQ(UnicodeStringWidth(u"b c"), 0);
    EXPECT_EQ(UnicodeFindBreak(u"bcd", 1), -2);
    Bitmap b(20, 20);
    UnicodeDrawString(b.surface(), u"bcd", 0, 0, kInk);
    UnicodeDrawWrapped(b.surface(), 5, u"bc de", 0, 0, kInk, false);
    EXPECT_EQ(b.inked(), 0);
}

TEST_F(UnicodeFonts, MalformedFilesGiveNoGlyphAndNeverReadOutside) {
    UnifontFile f;
    f.set(u'b', UnicodeGlyph{0, 0, {"###"}});
    f.setRawGlyph(u'c', {0, 0, 0x80, 2});       // negative width
    f.setRawGlyph(u'd', {0, 0, 2, 0xFF});       // negative height
    f.setRawGlyph(u'e', {0, 0, 16, 100, 0xFF}); // rows past the file's end
    f.setRawOffset(u'f', 0xFFFFFFF0);           // offset past the end
    f.setRawOffset(u'g', uint32_t(f.bytes().size() - 2)); // header past the end
    use(0, f);
    for (char16_t c : {u'c', u'd', u'e', u'f', u'g'}) EXPECT_FALSE(UnicodeHasGlyph(c)) << char(c);
    EXPECT_TRUE(UnicodeHasGlyph(u'b'));
    Bitmap b(20, 20);
    UnicodeDrawString(b.surface(), u"bcdefg", 0, 0, kInk);
    EXPECT_EQ(b.inked(), 3);
    // A file shorter than its offset table is no font at all.
    use(0, font0(), kvtest::UNIFONT_TABLE_BYTES - 1);
    EXPECT_FALSE(UnicodeFontMapped(0));
    EXPECT_EQ(UnicodeStringWidth(u"bcd"), 0);
}

TEST(UnicodeFontFiles, AreMappedFromWhereTheSearchPathsFindThemOnce) {
    UnicodeFontsReset();
    kvtest::InstallFolder install;
    // Names in other letter cases than the program asks for.
    ASSERT_TRUE(font0().write(install.file("UNIFONT.MUL")));
    ASSERT_TRUE(font2().write(install.file("Unifont1.mul")));
    ASSERT_TRUE(font2().write(install.file("unifont2.mul")));
    kvtest::ReportLog log;
    UnicodeSetSpaceWidth(4);
    EXPECT_EQ(UnicodeStringWidth(u"bcd"), 12); // the first measure loads the fonts
    EXPECT_TRUE(UnicodeFontsLoaded());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(UnicodeFontMapped(i)) << i;
    const size_t mapped = log.texts().size();
    LoadUnicodeFont();
    size_t again = 0;
    for (size_t i = mapped; i < log.texts().size(); ++i) again += log.texts()[i].find("CMMF::CMMF") != std::string::npos;
    EXPECT_EQ(again, 0u);
    UnicodeFontsReset();
}

TEST(UnicodeFontFiles, AMissingFileIsFatalAtFirstUse) {
    UnicodeFontsReset();
    kvtest::InstallFolder install;
    ASSERT_TRUE(font0().write(install.file("unifont.mul")));
    ASSERT_TRUE(font0().write(install.file("unifont2.mul")));
    EXPECT_EXIT(UnicodeStringWidth(u"b"), ::testing::ExitedWithCode(1),
                "LoadUnicodeFont\\(\\): cannot open file '.*unifont1.mul'");
    UnicodeFontsReset();
}

} // namespace
