// The 8-bit bitmap fonts of fonts.mul: up to 25 fonts of 224 coloured glyphs for the
// characters 32..255, drawn into 16-bit surfaces in a hue, optionally shaded from top to
// bottom, cut with an ellipsis or wrapped into a box, and measured for layout and caret
// placement. Font numbers outside 0..24 count as not loaded everywhere.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/Surface.h"

constexpr int32_t FONT_SLOT_COUNT = 25;
constexpr int32_t FONT_GLYPH_COUNT = 224; // characters 32..255
constexpr int32_t FONT_FIRST_CHAR = 32;
// Longest text the ellipsis and the wrap work on; the rest of a longer one is cut off.
constexpr int32_t FONT_MAX_TEXT = 255;

class CFont {
public:
    CFont();
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Reads 224 glyphs (width, height, descent bytes, then width x height 5-5-5 pixels).
    // False, with the font left as far as it got, when the data ends first.
    bool Read(const uint8_t* data, size_t size, size_t* used);

    // Draws one character with its baseline on row y and its left column at x; returns the
    // advance (its width), or 0 for a character without a glyph or one that would cross the
    // clip's left or right edge (a glyph is never cut at the side). Rows are clipped.
    int32_t DrawChar(const Surface& target, int32_t x, int32_t y, int32_t hue, uint8_t ch) const;

    // A glyph: width, height, then width x height pixels; null when absent.
    const uint16_t* glyph(uint8_t ch) const {
        return ch >= FONT_FIRST_CHAR ? glyphs[ch - FONT_FIRST_CHAR] : nullptr;
    }
    int32_t width(uint8_t ch) const {
        const uint16_t* g = glyph(ch);
        return g ? g[0] : 0;
    }

    // 1: only grey pixels take the hue; 0: every pixel does.
    int32_t colorMode = 0;
    uint16_t* glyphs[FONT_GLYPH_COUNT];
    int32_t descents[FONT_GLYPH_COUNT];
};

// Size of one line of text: width, height (ascent + descent) and baseline (ascent - 1).
struct FontLineInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t baseline = 0;
};

// Size of wrapped text: the widest line, the total height, and the baseline of the first
// line whose baseline is not 0.
struct FontWrapInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t baseline = 0;
};

namespace FontManager {

void startup();
void shutdown();
// Reads fonts.mul; a missing file is fatal.
void LoadFonts();
// Replaces the table from a fonts.mul image (start-up, tests, tools). A file that ends
// inside a slot leaves that slot and the later ones empty, with a logged error.
void LoadFontsFromBytes(const uint8_t* data, size_t size);
// Sets the colour modes the fonts 0..8 are drawn with.
void SetColorModes();
// Sets one font's colour mode (1: only grey pixels take the hue) for tools that show both.
void SetColorMode(int32_t font, int32_t mode);
// Replaces font `slot` by a verdata.mul font patch (224 glyphs without the slot's header
// byte); the new font keeps the slot's colour mode. False, logged, for a slot outside the
// table or a patch short of its glyphs (the font is kept).
bool ApplyPatch(int32_t slot, const uint8_t* data, int32_t length);
// Destroys every font.
void FreeFonts();

// The font of a slot, or null.
const CFont* GetFont(int32_t font);
bool IsFontLoaded(int32_t font);
bool HasGlyph(int32_t font, uint8_t ch);
int32_t GetGlyphWidth(int32_t font, uint8_t ch);
// Width of the first n characters (the text's end stops the count).
int32_t GetWidthN(int32_t font, int32_t n, const char* text);
FontLineInfo CalcInfo(int32_t font, const char* text);
// How many leading characters fit: counting goes on while the next character's width is
// less than the room left.
int32_t CharsInWidth(int32_t font, const char* text, int32_t width);
// Index of the last character of the first wrapped line, or -1 when the text fits;
// *runningWidth gets the width up to and including the character that overflowed (the
// whole width when it fits).
int32_t FindWrapPoint(int32_t font, const char* text, int32_t width, int32_t* runningWidth = nullptr);
FontWrapInfo CalcInfoWrap(int32_t font, const char* text, int32_t width, int32_t indent = 0);
// Where character `index` lies in the text wrapped to `width`: x in its line, y the top of
// its line. An index past the text gives the end of the last line.
void GetStringWrapEndXY(int32_t font, int32_t index, const char* text, int32_t width, int32_t* x, int32_t* y);
// The largest n (from the text's length down to 0) whose wrapped end position has
// x <= maxX and y <= maxY.
int32_t FitStringInBox(int32_t font, const char* text, int32_t width, int32_t maxX, int32_t maxY);

// One line from x with its baseline on row y; stops at the first character that advances
// 0 (no glyph, or one crossing the clip's side). A font that is not loaded draws nothing
// and shows "Missing Font!" once per font number.
void DrawString(const Surface& target, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text);
// One line cut with "..." to end at the clip's right edge.
void DrawStringBufEllips(const Surface& target, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text);
// The same for UTF-16 text (at most 256 units): units 32..255 take the font's glyphs.
void DrawUnicodeStringEllips(const Surface& target, int32_t x, int32_t y, int32_t font, int32_t hue,
                             const char16_t* text);
// Text wrapped to `width` with (x, y) the top-left of the box, each line after the first
// indented by `indent` blanks, each line `lineHeight` high (0: its own height), each line
// centred in the width when `centred`. Returns the total height.
int32_t DrawstringBuf(const Surface& target, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text,
                      int32_t width, int32_t indent = 0, int32_t lineHeight = 0, bool centred = false);

} // namespace FontManager

// Line and rectangle primitives on 16-bit surfaces. Coordinates are inclusive and every
// pixel is clipped to the surface's clip.
// Fills rows y0..y1 in pairs of pixels: (x1 - x0 + 1) / 2 pairs from the even column at or
// left of x0.
void FillRect16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, const Surface& target);
// Lines: one pixel per step along the longer axis, the other coordinate in 16.16 fixed
// point; both ends plotted.
void DrawLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, const Surface& target);
// Each pixel of the line becomes half itself plus half white.
void DrawBlendedLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Surface& target);
// Each pixel of the line is copied from the same place of `source` (pixels outside the
// source are left alone).
void CopyLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Surface& target, const Surface& source);
