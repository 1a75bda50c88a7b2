// The 8-bit fonts: loading fonts.mul and its patches, metrics, glyph drawing (clip, hue,
// shading, 5-6-5), the wrap and the ellipsis, and the 16-bit primitives.
#include "core/Settings.h"
#include "platform/Clock.h"
#include "render/FontManager.h"
#include "render/hue.h"
#include "support/ReportLog.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/RenderData.h"
#include "support/render/RenderTestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using kvtest::BitmapFont;
using kvtest::FontGlyph;
using kvtest::solidGlyph;

// Slots of the test fonts. Slots 0..3 hue greys only, slot 4 hues every pixel.
constexpr int kGreyMode = 0, kMetrics = 1, kAllMode = 4, kWrap = 5, kShade = 6;

constexpr uint16_t kGrey = 0x5294; // level 20 in every channel
constexpr uint16_t kRed = 0x7c00;

// Hue entry k: colour j = 0x0400 * j + k + 1 (unique per entry and shade, never 0).
uint16_t hueColour(int entry, int shade) { return uint16_t(0x0400 * shade + entry + 1); }

// The wrap font: every letter a 2 x 2 block in the colour of its own code, the blank and
// the dot 2 and 1 wide; lines are read back from the colours.
BitmapFont wrapFont() {
    BitmapFont f;
    for (int c = 'a'; c <= 'z'; ++c) f.at(uint8_t(c)) = solidGlyph(2, 2, uint16_t(c));
    f.at(' ') = solidGlyph(2, 0, 0);
    f.at('.') = solidGlyph(1, 1, uint16_t('.'));
    return f;
}

BitmapFont metricsFont() {
    BitmapFont f;
    f.at('A') = solidGlyph(3, 5, kRed);
    f.at('g') = solidGlyph(2, 4, kRed, 2);
    f.at(200) = solidGlyph(4, 3, kRed, 1);
    f.at(' ') = solidGlyph(1, 0, 0);
    return f;
}

// One row: a grey pixel, a red one, a transparent one.
BitmapFont hueFont() {
    BitmapFont f;
    FontGlyph g = solidGlyph(3, 1, 0);
    g.pixels = {kGrey, kRed, 0};
    f.at('h') = g;
    f.at(255) = solidGlyph(2, 1, kRed);
    return f;
}

kvtest::FontsFile testFonts() {
    kvtest::FontsFile file;
    file.set(kGreyMode, hueFont());
    file.set(kMetrics, metricsFont());
    file.set(kAllMode, hueFont());
    file.set(kWrap, wrapFont());
    file.set(kShade, [] {
        BitmapFont f;
        f.at('s') = solidGlyph(1, 6, kvtest::rgb555(20, 21, 22));
        return f;
    }());
    return file;
}

struct Bitmap {
    int32_t w, h;
    std::vector<uint16_t> px;
    Bitmap(int32_t width, int32_t height, uint16_t fill = 0) : w(width), h(height), px(size_t(width * height), fill) {}
    Surface surface() { return WholeSurface(px.data(), w, w, h); }
    Surface clipped(ScreenRect r) { return ClippedSurface(surface(), r); }
    uint16_t at(int32_t x, int32_t y) const { return px[size_t(y * w + x)]; }
    int count(uint16_t c) const {
        int n = 0;
        for (uint16_t p : px) n += p == c;
        return n;
    }
};

class Fonts : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::resetRenderState();
        kvtest::HuesFile hues;
        for (int e = 0; e < 8; ++e)
            for (int k = 0; k < 32; ++k) hues.entry(e).colors[k] = hueColour(e, k);
        const kvtest::Bytes b = hues.bytes();
        HueManager::LoadFromBytes(b.data(), b.size());
        load(testFonts());
    }
    void TearDown() override { FontManager::FreeFonts(); }
    static void load(const kvtest::FontsFile& file, size_t limit = SIZE_MAX) {
        const kvtest::Bytes b = file.bytes(limit);
        FontManager::LoadFontsFromBytes(b.data(), b.size());
        FontManager::SetColorModes();
    }
};

// The lines DrawstringBuf drew in the wrap font with line height 4, read back from the
// colours: a letter per 2 x 2 block, a blank where a block is empty.
std::vector<std::string> drawnLines(const char* text, int32_t width, int32_t indent, int32_t* height = nullptr) {
    Bitmap b(600, 1200);
    const int32_t total = FontManager::DrawstringBuf(b.surface(), 0, 0, kWrap, 0, text, width, indent, 4, false);
    if (height) *height = total;
    std::vector<std::string> lines;
    for (int32_t top = 0; top < total && top + 1 < b.h; top += 4) {
        std::string line;
        for (int32_t x = 0; x + 1 < b.w; x += 2) line += b.at(x, top) ? char(b.at(x, top)) : ' ';
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

TEST_F(Fonts, MetricsCountDescentsAndOwnGlyphsOfTheUpperHalf) {
    const FontLineInfo a = FontManager::CalcInfo(kMetrics, "Ag");
    EXPECT_EQ(a.width, 5);
    EXPECT_EQ(a.height, 5 + 2); // ascent 5 ('A'), descent 2 ('g')
    EXPECT_EQ(a.baseline, 4);
    const char upper[] = {char(200), 'g', 0};
    const FontLineInfo u = FontManager::CalcInfo(kMetrics, upper);
    EXPECT_EQ(u.width, 6);
    EXPECT_EQ(u.height, 2 + 2);
    EXPECT_TRUE(FontManager::HasGlyph(kMetrics, 200));
    EXPECT_EQ(FontManager::GetGlyphWidth(kMetrics, 200), 4);
    // Below 32 there are no glyphs and no width.
    EXPECT_FALSE(FontManager::HasGlyph(kMetrics, 10));
    EXPECT_EQ(FontManager::CalcInfo(kMetrics, "A\tA").width, 6);
    // A font that is not loaded measures 0; so does a number outside the table.
    for (int font : {2, 24, 25, -1}) {
        EXPECT_FALSE(FontManager::IsFontLoaded(font));
        EXPECT_EQ(FontManager::CalcInfo(font, "Ag").width, 0);
        EXPECT_EQ(FontManager::GetWidthN(font, 2, "Ag"), 0);
    }
    EXPECT_EQ(FontManager::GetWidthN(kMetrics, 1, "Ag"), 3);
    EXPECT_EQ(FontManager::GetWidthN(kMetrics, 99, "Ag"), 5); // stops at the end
}

TEST_F(Fonts, CharsInWidthIsStrictAndFindWrapPointGivesTheFirstLine) {
    // Letters are 2 wide: room 4 takes one letter (the second would leave nothing).
    const struct {
        int32_t width, chars;
    } fit[] = {{0, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {100, 5}};
    for (auto& c : fit) EXPECT_EQ(FontManager::CharsInWidth(kWrap, "abcde", c.width), c.chars) << c.width;

    int32_t running = 0;
    EXPECT_EQ(FontManager::FindWrapPoint(kWrap, "ab cd", 100, &running), -1);
    EXPECT_EQ(running, 10);
    EXPECT_EQ(FontManager::FindWrapPoint(kWrap, "ab cd", 8, &running), 1); // the blank's break point
    EXPECT_EQ(running, 10);
    EXPECT_EQ(FontManager::FindWrapPoint(kWrap, "abcdef", 7, &running), 2);
    EXPECT_EQ(running, 8);
}

TEST_F(Fonts, GlyphsAreNeverCutAtTheSideAndEndTheString) {
    Bitmap b(20, 10, 0x1111);
    // The clip ends inside the third letter: it is skipped and the string ends there.
    FontManager::DrawString(b.clipped({0, 0, 5, 10}), 0, 5, kWrap, 0, "abcd");
    EXPECT_EQ(b.count('a'), 4);
    EXPECT_EQ(b.count('b'), 4);
    EXPECT_EQ(b.count('c'), 0);
    EXPECT_EQ(b.count('d'), 0);
    // Rows are clipped and the advance is kept: the baseline is row 5, so rows 4 and 5.
    Bitmap r(20, 10, 0x1111);
    const CFont* f = FontManager::GetFont(kWrap);
    EXPECT_EQ(f->DrawChar(r.clipped({0, 5, 20, 10}), 0, 5, 0, 'a'), 2);
    EXPECT_EQ(r.count('a'), 2);
    EXPECT_EQ(r.at(0, 5), 'a');
    EXPECT_EQ(f->DrawChar(r.clipped({0, 8, 20, 10}), 4, 5, 0, 'b'), 2); // every row clipped away
    EXPECT_EQ(r.count('b'), 0);
    EXPECT_EQ(f->DrawChar(r.surface(), 0, 5, 0, 31), 0);
}

TEST_F(Fonts, HueNumberReadsTheEntryBeforeItInBothColourModes) {
    const struct {
        const char* name;
        bool shaded;
        int font;
        uint16_t grey, red;
    } cases[] = {
        // Hue 3 is entry 2, indexed by the red channel: grey level 20, red 31.
        {"greys only", false, kGreyMode, hueColour(2, 20), kRed},
        {"every pixel", false, kAllMode, hueColour(2, 20), hueColour(2, 31)},
        {"greys only, shaded", true, kGreyMode, hueColour(2, 20), kRed},
        {"every pixel, shaded", true, kAllMode, hueColour(2, 20), hueColour(2, 31)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShadedFonts = c.shaded;
        Bitmap b(8, 4, 0x1111);
        FontManager::DrawString(b.surface(), 1, 2, c.font, 3, "h");
        EXPECT_EQ(b.at(1, 2), c.grey);
        EXPECT_EQ(b.at(2, 2), c.red);
        EXPECT_EQ(b.at(3, 2), 0x1111); // transparent
    }
    ShadedFonts = 0;
    Bitmap plain(8, 4, 0x1111);
    FontManager::DrawString(plain.surface(), 1, 2, kAllMode, 0, "h");
    EXPECT_EQ(plain.at(1, 2), kGrey);
    EXPECT_EQ(plain.at(2, 2), kRed);
}

TEST_F(Fonts, ShadingLowersRowsByHalfTheirNumberAndRepackingTouchesOnlyGlyphPixels) {
    ShadedFonts = 1;
    Bitmap b(4, 10, 0x1111);
    // A 6-row glyph whose top row lies above the clip: the first drawn row is lowered by 0.
    FontManager::DrawString(b.clipped({0, 2, 4, 10}), 0, 6, kShade, 0, "s");
    const int lowered[] = {0, 1, 1, 2, 2};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(b.at(0, 2 + k), kvtest::rgb555(20 - lowered[k], 21 - lowered[k], 22 - lowered[k])) << k;
    EXPECT_EQ(b.at(0, 1), 0x1111);

    ShadedFonts = 0;
    use565 = 1;
    Bitmap r(8, 4, 0x1111);
    FontManager::DrawString(r.surface(), 1, 2, kAllMode, 0, "h");
    EXPECT_EQ(r.at(1, 2), uint16_t((kGrey & 0x1f) | ((kGrey & 0xffe0) << 1)));
    EXPECT_EQ(r.at(2, 2), uint16_t(kRed << 1));
    EXPECT_EQ(r.at(3, 2), 0x1111); // the transparent glyph pixel is left as it was
    EXPECT_EQ(r.at(0, 2), 0x1111);
}

TEST_F(Fonts, WrapTable) {
    const struct {
        const char* text;
        int32_t width, indent;
        std::vector<std::string> lines;
    } cases[] = {
        {"ab cd", 100, 0, {"ab cd"}},
        {"ab cd ef", 10, 0, {"ab cd", "ef"}},
        {"ab cd ef", 9, 0, {"ab", "cd", "ef"}},
        // A blank at index 1 is no break point: the line breaks before the overflowing letter.
        {"a bcdef", 8, 0, {"a bc", "def"}},
        {"abcdefgh", 6, 0, {"abc", "def", "gh"}},
        {"ab cd ef", 8, 2, {"ab", "  cd", "  ef"}},
        // Not even the first letter fits: the rest stays on one line.
        {"abc", 1, 0, {"abc"}},
        {"abc de", 3, 0, {"a", "b", "c", "d", "e"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t height = 0;
        EXPECT_EQ(drawnLines(c.text, c.width, c.indent, &height), c.lines) << c.width << " " << c.indent;
        EXPECT_EQ(height, int32_t(4 * c.lines.size()));
        // Without a line height each line adds its own height (2).
        EXPECT_EQ(FontManager::CalcInfoWrap(kWrap, c.text, c.width, c.indent).height, int32_t(2 * c.lines.size()));
    }
}

TEST_F(Fonts, IndentsInNarrowBoxesEndWithEveryLetterPlacedOnce) {
    const char* text = "abcd efghijklm no pqrstu";
    for (int32_t indent = 0; indent <= 5; ++indent)
        for (int32_t width : {1, 3, 5, 7, 9, 11}) { // narrower than a letter, than the indent, than a word
            SCOPED_TRACE(std::to_string(indent) + " in " + std::to_string(width));
            std::string letters;
            for (const std::string& line : drawnLines(text, width, indent))
                for (char ch : line)
                    if (ch != ' ') letters += ch;
            EXPECT_EQ(letters, "abcdefghijklmnopqrstu");
        }
}

TEST_F(Fonts, WrapEndPositionsAndFitAgreeWithTheNaiveLoop) {
    const char* text = "ab cd efgh ij";
    // Lines "ab cd" / "efgh" / "ij" in a box of 10; lines are 2 high.
    const struct {
        int32_t index, x, y;
    } ends[] = {{0, 0, 0}, {3, 6, 0}, {5, 10, 0}, {6, 0, 2}, {10, 8, 2}, {11, 0, 4}, {13, 4, 4}, {99, 4, 4}};
    for (auto& e : ends) {
        int32_t x = -1, y = -1;
        FontManager::GetStringWrapEndXY(kWrap, e.index, text, 10, &x, &y);
        EXPECT_EQ(x, e.x) << e.index;
        EXPECT_EQ(y, e.y) << e.index;
    }
    std::string longText;
    for (int i = 0; longText.size() < 300; ++i) longText += std::string(size_t(1 + i % 5), char('a' + i % 26)) + " ";
    for (const char* t : {text, longText.c_str()})
        for (int32_t width : {4, 10, 33})
            for (int32_t maxX : {-1, 0, 3, 9, 20})
                for (int32_t maxY : {-1, 0, 2, 5, 40}) {
                    int32_t naive = 0;
                    for (int32_t n = int32_t(strlen(t)); n >= 0; --n) {
                        int32_t x = 0, y = 0;
                        FontManager::GetStringWrapEndXY(kWrap, n, t, width, &x, &y);
                        if (x <= maxX && y <= maxY) {
                            naive = n;
                            break;
                        }
                    }
                    EXPECT_EQ(FontManager::FitStringInBox(kWrap, t, width, maxX, maxY), naive)
                        << width << " " << maxX << " " << maxY;
                }
}

TEST_F(Fonts, LongTextIsCutAt255CharactersWithALogLine) {
    const std::string text(300, 'a');
    kvtest::ReportLog log;
    int32_t height = 0;
    const std::vector<std::string> lines = drawnLines(text.c_str(), 20, 0, &height);
    EXPECT_TRUE(log.sawPart("FontManager::DrawstringBuf - OVERFLOW: msg is 300 bytes"));
    size_t letters = 0;
    for (auto& l : lines) letters += l.size();
    EXPECT_EQ(letters, 255u);
}

TEST_F(Fonts, EllipsisCutsToTheClipAndStopsAtTheEmptyText) {
    const struct {
        const char* name;
        int32_t right;
        std::string drawn; // letters and dots left to right
    } cases[] = {
        {"fits", 8, "abcd"},
        {"cut", 7, "ab..."}, // "ab" + 3 dots = 7
        {"only the dots", 4, "..."},
        {"nothing fits", 2, ".."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b(20, 4);
        FontManager::DrawStringBufEllips(b.clipped({0, 0, c.right, 4}), 0, 2, kWrap, 0, "abcd");
        std::string drawn;
        for (int32_t x = 0; x < b.w;) {
            const uint16_t p = b.at(x, 2);
            if (!p) break;
            drawn += char(p);
            x += p == '.' ? 1 : 2;
        }
        EXPECT_EQ(drawn, c.drawn);
    }
    // The UTF-16 form: units past 255 have no glyph and end the drawing.
    Bitmap u(20, 4);
    FontManager::DrawUnicodeStringEllips(u.surface(), 0, 2, kWrap, 0, u"ab\u4e00cd");
    EXPECT_EQ(u.count('a') + u.count('b') + u.count('c'), 4 + 4);
}

TEST_F(Fonts, CentredLinesAndFixedLineHeights) {
    Bitmap b(40, 40);
    const int32_t h = FontManager::DrawstringBuf(b.surface(), 2, 1, kWrap, 0, "ab cdef", 10, 0, 6, true);
    EXPECT_EQ(h, 12);
    // "ab" (4 wide) centred in 10 starts at 2 + 3; "cdef" (8 wide) at 2 + 1. Baselines: row 1 + 1, 7 + 1.
    EXPECT_EQ(b.at(5, 1), 'a');
    EXPECT_EQ(b.at(4, 1), 0);
    EXPECT_EQ(b.at(3, 7), 'c');
}

TEST_F(Fonts, MissingFontIsShownOncePerFontNumber) {
    kvtest::ReportLog log;
    Bitmap b(8, 8);
    for (int i = 0; i < 3; ++i) {
        FontManager::DrawString(b.surface(), 0, 4, 2, 0, "h");
        FontManager::DrawstringBuf(b.surface(), 0, 0, 3, 0, "h", 8);
        FontManager::DrawString(b.surface(), 0, 4, 1000 + i, 0, "h");
    }
    int boxes = 0;
    for (auto& box : log.boxes()) boxes += box.text == "Missing Font!";
    EXPECT_EQ(boxes, 3); // fonts 2 and 3, and one for the numbers outside the table
    EXPECT_EQ(b.count(0), 64);
}

TEST_F(Fonts, ShortFilesAndPatchesAreCutOffNotTrusted) {
    kvtest::FontsFile file = testFonts();
    // Ends inside slot kAllMode: the earlier fonts load, it and the later ones stay empty.
    kvtest::ReportLog log;
    load(file, file.slotOffset(kAllMode) + 40);
    EXPECT_TRUE(FontManager::IsFontLoaded(kMetrics));
    EXPECT_FALSE(FontManager::IsFontLoaded(kAllMode));
    EXPECT_FALSE(FontManager::IsFontLoaded(kWrap));
    EXPECT_TRUE(log.sawPart("ends inside font 4"));
    load(file, 0);
    EXPECT_FALSE(FontManager::IsFontLoaded(0));

    load(file);
    const kvtest::Bytes patch = kvtest::fontGlyphBytes(metricsFont());
    const kvtest::Bytes shortPatch = kvtest::fontGlyphBytes(metricsFont(), 223);
    EXPECT_FALSE(FontManager::ApplyPatch(kAllMode, shortPatch.data(), int32_t(shortPatch.size())));
    EXPECT_EQ(FontManager::GetGlyphWidth(kAllMode, 'h'), 3); // kept
    EXPECT_FALSE(FontManager::ApplyPatch(25, patch.data(), int32_t(patch.size())));
    EXPECT_TRUE(FontManager::ApplyPatch(kGreyMode, patch.data(), int32_t(patch.size())));
    EXPECT_EQ(FontManager::GetGlyphWidth(kGreyMode, 'A'), 3);
    EXPECT_EQ(FontManager::GetFont(kGreyMode)->colorMode, 1); // the slot's mode
    EXPECT_TRUE(FontManager::ApplyPatch(20, patch.data(), int32_t(patch.size())));
    EXPECT_EQ(FontManager::GetFont(20)->colorMode, 0);
}

TEST_F(Fonts, FillRectPaintsPairsFromTheEvenColumn) {
    const struct {
        int32_t x0, x1;
        std::string row; // columns 0..7
    } cases[] = {{1, 2, "##......"}, {2, 5, "..####.."}, {3, 3, "........"}, {3, 6, "..####.."}, {-3, 2, "##......"},
                 {6, 11, "......##"}};
    for (auto& c : cases) {
        Bitmap b(8, 3);
        FillRect16(c.x0, 1, c.x1, 5, 7, b.surface());
        std::string row;
        for (int32_t x = 0; x < 8; ++x) row += b.at(x, 1) == 7 ? '#' : '.';
        EXPECT_EQ(row, c.row) << c.x0 << ".." << c.x1;
        EXPECT_EQ(b.at(0, 0) + b.at(7, 0), 0);
        EXPECT_EQ(b.count(7), int(std::count(c.row.begin(), c.row.end(), '#')) * 2); // rows 1 and 2 only
    }
}

TEST_F(Fonts, LinesStepInFixedPointAndStayOnTheBitmap) {
    const struct {
        int32_t x0, y0, x1, y1;
        std::vector<std::pair<int32_t, int32_t>> pixels;
    } cases[] = {
        {1, 1, 4, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {2, 3, 2, 1, {{2, 3}, {2, 2}, {2, 1}}},
        // Slope 1/3 = 21845 / 65536: the y steps truncate, and the far end is plotted itself.
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {3, 0, 0, 2, {{3, 0}, {2, 0}, {1, 1}, {0, 2}}},
        // Off the bitmap: only the pixels on it.
        {-2, 1, 9, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " " + std::to_string(c.x1) + "," +
                     std::to_string(c.y1));
        Bitmap b(6, 6, 0x0842);
        DrawLine16(c.x0, c.y0, c.x1, c.y1, 9, b.surface());
        Bitmap blended(6, 6, 0x0842);
        DrawBlendedLine16(c.x0, c.y0, c.x1, c.y1, blended.surface());
        Bitmap source(6, 6), copied(6, 6, 0x0842);
        for (int32_t i = 0; i < 36; ++i) source.px[size_t(i)] = uint16_t(100 + i);
        CopyLine16(c.x0, c.y0, c.x1, c.y1, copied.surface(), source.surface());
        EXPECT_EQ(b.count(9), int(c.pixels.size()));
        for (auto [x, y] : c.pixels) {
            EXPECT_EQ(b.at(x, y), 9) << x << "," << y;
            EXPECT_EQ(blended.at(x, y), uint16_t(((0x0842 >> 1) & 0x3def) + 0x3def));
            EXPECT_EQ(copied.at(x, y), uint16_t(100 + y * 6 + x));
        }
    }
    // A line entirely off the bitmap writes nothing.
    Bitmap b(6, 6);
    DrawLine16(-100, -5, 100, -1, 9, b.surface());
    FillRect16(-10, 7, 20, 9, 9, b.surface());
    EXPECT_EQ(b.count(0), 36);
}

} // namespace
