// Draws a sheet of the synthetic fonts through the real text drawers and saves it as a BMP
// for a person to look at: kvtext OUT.bmp
// Upper part, each 8-bit font: plain, hued with both colour modes, shaded, then a box of
// wrapped text with an indent, centred text and text cut with "..."; font 9 as the demo's
// verdata patch replaces it. Lower part, each Unicode font: every style, a selection, and
// wrapped text with ideographs.
#include "core/Settings.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "support/Bmp16.h"
#include "support/RunFolder.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/GlyphTable.h"
#include "support/datagen/RenderData.h"
#include "support/render/RenderTestEnv.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The sheet's size is fixed before anything is drawn. main adds up the rows' heights as it goes
// and compares the total with kHeight at the end, so taller rows or more fonts need a larger
// kHeight.
constexpr int32_t kWidth = 1000, kHeight = 1180;
// 5-5-5 colours: 0x0C63 is 3 of 31 in each channel, a very dark grey, and 0x3DEF is 15 of 31, a
// middle grey.
constexpr uint16_t kBackground = 0x0C63, kBoxColour = 0x3DEF;
constexpr int32_t kGoldHue = 38, kBlueHue = 89; // hue numbers (entries 37 and 88)

void loadHues() {
    kvtest::HuesFile hues;
    hues.setRamp(kGoldHue - 1, kvtest::rgb555(31, 26, 6), "gold");
    hues.setRamp(kBlueHue - 1, kvtest::rgb555(8, 18, 31), "blue");
    const kvtest::Bytes b = hues.bytes();
    HueManager::LoadFromBytes(b.data(), b.size());
}

void box(const Surface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    DrawLine16(x0, y0, x1, y0, kBoxColour, s);
    DrawLine16(x1, y0, x1, y1, kBoxColour, s);
    DrawLine16(x1, y1, x0, y1, kBoxColour, s);
    DrawLine16(x0, y1, x0, y0, kBoxColour, s);
}

// One row of an 8-bit font; returns the height used.
int32_t fontRow(const Surface& sheet, int32_t top, int32_t font) {
    const char* sample = "Font 0: Quick brown fox, gjpqy 0123 \xC0\xC9\xCE\xF5\xFC!";
    std::string label = sample;
    // Index 5 is the digit in "Font 0". One character is replaced, so this holds for fonts 0 to 9.
    label[5] = char('0' + font);
    const int32_t h = FontManager::CalcInfo(font, label.c_str()).height;
    // DrawString takes the y of the baseline, not of the row's top.
    const int32_t baseline = top + FontManager::CalcInfo(font, label.c_str()).baseline;
    FontManager::DrawString(sheet, 4, baseline, font, 0, label.c_str());
    // Hued: greys only, then every pixel, then shaded.
    const CFont* f = FontManager::GetFont(font);
    // Kept so that the font's own mode can be put back below.
    const int32_t mode = f ? f->colorMode : 0;
    // The clipped surface keeps the sheet's coordinates: the text drawn on it still starts at x
    // 330, not 0.
    const Surface right = ClippedSurface(sheet, ScreenRect{330, 0, kWidth, kHeight});
    FontManager::SetColorMode(font, 1);
    FontManager::DrawString(right, 330, baseline, font, kGoldHue, "greys hued gjpq");
    FontManager::SetColorMode(font, 0);
    FontManager::DrawString(right, 500, baseline, font, kGoldHue, "all hued gjpq");
    // The mode stays with the font, so without this the shaded samples and the later layoutRow of
    // the same font would be hued in mode 0.
    FontManager::SetColorMode(font, mode);
    // A global switch, not a setting of one font: left on, it would carry over to the rows that
    // follow.
    ShadedFonts = 1;
    FontManager::DrawString(right, 660, baseline, font, 0, "shaded gjpq");
    FontManager::DrawString(right, 830, baseline, font, kBlueHue, "shaded hue");
    ShadedFonts = 0;
    return h + 4;
}

// Draws wrapped, centred and cut text side by side and returns the height used. The taller of the
// two wrapped blocks decides: with h = 50 and c = 70, used goes from 56 to 76 and the row takes
// 82.
int32_t layoutRow(const Surface& sheet, int32_t top, int32_t font) {
    const char* text = "Wrapped text with an indent of three blanks after the first line, in a box.";
    const int32_t w = 200;
    // The text comes before its frame because the frame's height is the height returned here.
    const int32_t h = FontManager::DrawstringBuf(sheet, 6, top + 2, font, 0, text, w, 3, 0, false);
    box(sheet, 4, top, 6 + w + 1, top + h + 3);
    const int32_t c = FontManager::DrawstringBuf(sheet, 226, top + 2, font, kGoldHue, "Centred lines of text in a box of two hundred",
                                                 w, 0, 0, true);
    box(sheet, 224, top, 226 + w + 1, top + c + 3);
    const int32_t lineHeight = FontManager::CalcInfo(font, "Ag").height;
    // No width is passed to the "..." drawer; the limit is this clip, which ends at x 596.
    const Surface cut = ClippedSurface(sheet, ScreenRect{446, top, 446 + 150, top + lineHeight + 4});
    FontManager::DrawStringBufEllips(cut, 446, top + 2 + FontManager::CalcInfo(font, "Ag").baseline, font, 0,
                                     "This text is far too long for its box");
    box(sheet, 444, top, 446 + 150, top + lineHeight + 4);
    FillRect16(620, top, 640, top + 10, 0x7C00, sheet);
    DrawBlendedLine16(610, top + 12, 660, top + 30, sheet);
    int32_t used = h + 6;
    if (c + 6 > used) used = c + 6;
    return used + 6;
}

int32_t unicodeRow(const Surface& sheet, int32_t top, int32_t font) {
    struct Style {
        const char* name;
        uint32_t flags;
        bool shade;
    };
    // Font 0 with 0x4, font 1 with no font bits, font 2 with 0x2.
    const uint32_t fontBits = font == 0 ? 0x4 : font == 2 ? 0x2 : 0;
    const Style styles[] = {{"plain", 0, false},      {"bold", 0x10, false},          {"italic", 0x8, false},
                            {"underlined", 0x10000, false}, {"shaded", 0, true},
                            {"bold italic underlined", 0x10 | 0x8 | 0x10000, false}};
    int32_t x = 4;
    for (const Style& s : styles) {
        // Style and font selection share one flag word, so the font's bits must go in with each
        // style.
        UnicodeSetStyle(s.flags | fontBits);
        UnicodeSetShade(s.shade);
        std::u16string text;
        for (const char* p = s.name; *p; ++p) text += char16_t(*p);
        text += u" gjpq";
        UnicodeDrawString(sheet, text.c_str(), x, top, 0x7FFF);
        // Measured before the style is restored, since the call takes no font or style of its own.
        x += UnicodeStringWidth(text.c_str()) + 14;
        UnicodeRestoreStyle();
    }
    UnicodeSetShade(false);
    UnicodeSetStyle(fontBits);
    // Counted from 0, character 17 is the "a" and 23 the "f" inside the brackets.
    UnicodeDrawStringSelected(sheet, u"Selected range: [abc def] here", 4, top + 20, 0x7FFF, 0x7E00, 17, 23);
    std::u16string text = u"Wrapped Unicode text, with ideographs ";
    for (char16_t unit : kvtest::glyphIdeographs()) text += unit;
    text += u" that break between them, and a line end here:\r\nnew line.";
    // Points into text, which must not change until the measuring below is done.
    const char16_t* wrapped = text.c_str();
    UnicodeDrawWrapped(sheet, 260, wrapped, 330, top + 20, 0x03FF, false);
    int32_t w = 0, h = 0, third = 0;
    // Same string and width as the drawing above, so that the frame fits it; only h is used.
    UnicodeCalcWrapInfo(wrapped, 260, &w, &h, &third);
    box(sheet, 328, top + 19, 330 + 260, top + 20 + h);
    // Characters 10 and 40 are the blanks around "selected across wrapped lines".
    UnicodeDrawWrappedSelected(sheet, 200, u"Centred or selected across wrapped lines of text", 620, top + 20, 0x7FFF,
                               0x7C00, 10, 40);
    UnicodeRestoreStyle();
    // The paragraph on the right is not measured; the least height of 54 keeps room for it. With h
    // = 40 the row takes 84, with h = 70 it takes 100.
    const int32_t used = 20 + (h > 54 ? h : 54);
    return used + 10;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvtext OUT.bmp\n");
        return 2;
    }
    const std::string out = kvtest::fromStartFolder(argv[1]);
    kvtest::resetRenderState();
    loadHues();
    const kvtest::Bytes fonts = kvtest::demoFontsFile().bytes();
    FontManager::LoadFontsFromBytes(fonts.data(), fonts.size());
    FontManager::SetColorModes();
    // Declared outside the loop so that the bytes outlive the last drawing, whether or not the
    // font code keeps the pointers.
    kvtest::Bytes unifonts[3];
    for (int i = 0; i < 3; ++i) {
        unifonts[i] = kvtest::demoUnifont(i).bytes();
        UnicodeUseFontData(i, unifonts[i].data(), unifonts[i].size());
    }
    // Set before the first Unicode row, as widths and line breaks depend on it.
    UnicodeSetSpaceWidth(5);

    std::vector<uint16_t> pixels(size_t(kWidth) * kHeight, kBackground);
    const Surface sheet = WholeSurface(pixels.data(), kWidth, kWidth, kHeight);
    int32_t y = 4;
    for (int32_t font = 0; font < kvtest::DEMO_FONT_COUNT; ++font) y += fontRow(sheet, y, font);
    // Font 9 as the demo's verdata.mul replaces it.
    const kvtest::Bytes patch = kvtest::fontGlyphBytes(kvtest::demoPatchFont());
    // Applied only after the loop above, whose rows show the fonts as loaded.
    FontManager::ApplyPatch(kvtest::DEMO_PATCHED_FONT, patch.data(), int32_t(patch.size()));
    y += fontRow(sheet, y, kvtest::DEMO_PATCHED_FONT) + 6;
    for (int32_t font : {0, 1, 3, 5}) y += layoutRow(sheet, y, font);
    for (int32_t font = 0; font < 3; ++font) y += unicodeRow(sheet, y, font);
    // Only a warning: the sheet is still saved. y includes the gap below the last row, so it can
    // pass kHeight by blank rows alone.
    if (y > kHeight) std::fprintf(stderr, "kvtext: the sheet is cut off at %d of %d rows\n", kHeight, y);

    if (!kvtest::writeBmp16(out, pixels.data(), kWidth, kHeight, kWidth, false)) {
        std::fprintf(stderr, "kvtext: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}
