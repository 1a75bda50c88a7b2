// The three Unicode fonts (unifont.mul, unifont1.mul, unifont2.mul): 1-bit glyphs for UTF-16
// code units, mapped whole, read straight from the mapping. A small process-wide style state
// (font, style flags, shading, blank width) is set by the caller before measuring or drawing
// and put back after; text is measured, broken into lines and drawn into 16-bit surfaces,
// optionally with a highlighted range. Lines are 18 pixels high.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/Surface.h"

constexpr int32_t UNICODE_FONT_COUNT = 3;
constexpr int32_t UNICODE_LINE_HEIGHT = 18;
// Row of a line (from its top) that the underline style fills.
constexpr int32_t UNICODE_UNDERLINE_ROW = 14;
// Longest line measured and drawn; the rest of a longer line is cut off.
constexpr int32_t UNICODE_MAX_LINE = 199;

// Style flag groups.
constexpr uint32_t UNICODE_STYLE_FONT2 = 0x2;
constexpr uint32_t UNICODE_STYLE_FONT0 = 0x704;
constexpr uint32_t UNICODE_STYLE_ITALIC = 0x1048;
constexpr uint32_t UNICODE_STYLE_BOLD = 0xB90;
constexpr uint32_t UNICODE_STYLE_UNDERLINE = 0x10120;
constexpr uint32_t UNICODE_STYLE_RIGHT = 0x4000;
constexpr uint32_t UNICODE_STYLE_CENTER = 0x8000;

// ---- fonts and style ---------------------------------------------------------------------

// Maps the three fonts (found through the search paths); a file that is not there is fatal,
// one that cannot be mapped (or is shorter than its offset table) leaves that font out.
// Runs by itself at the first glyph request or drawing; a later call maps only fonts that
// are not mapped yet.
void LoadUnicodeFont();
bool UnicodeFontsLoaded();
// Unmaps every font and puts the style state back to its start (tests and tools).
void UnicodeFontsReset();
// Uses `size` bytes at `data` (kept by the caller) as font `index` in place of its file;
// the fonts then count as loaded (tests, tools and fuzz targets).
void UnicodeUseFontData(int32_t index, const uint8_t* data, size_t size);
// True when font `index` is mapped and usable.
bool UnicodeFontMapped(int32_t index);

// Selects font 0..2; an index outside 0..2, or a font that is not mapped, selects font 0.
void UnicodeSetFont(int32_t index);
int32_t UnicodeGetFont();
// Saves the font and style as the previous ones, sets the style and selects its font.
int32_t UnicodeSetStyle(uint32_t flags);
void UnicodeRestoreStyle();
uint32_t UnicodeGetStyle();
bool UnicodeIsItalic();
bool UnicodeIsBold();
bool UnicodeIsUnderlined();
bool UnicodeIsRightAligned();
bool UnicodeIsCentered();
void UnicodeSetShade(bool shade);
bool UnicodeGetShade();
// A width outside 1..20 is kept too, and shown in a message box.
void UnicodeSetSpaceWidth(int32_t pixels);
int32_t UnicodeGetSpaceWidth();

// 15-bit colour of a colour name the text begins with (case of A-Z ignored), or -1.
int32_t UnicodeColorFromName(const char16_t* text);
// "#" and hexadecimal digits (0xRRGGBB reduced to 5-5-5), or a decimal number as it is;
// anything else -1.
int32_t UnicodeColorFromText(const char16_t* text);

void SetFeatureFlag(uint32_t value);
uint32_t GetFeatureFlag();

// ---- glyphs and measures -----------------------------------------------------------------

// The rows of a unit's glyph in the current font (each ceil(width / 8) bytes, most
// significant bit leftmost), or null. The blank gives null with the blank width as its width;
// a unit without glyph gives null and zeros.
const uint8_t* UnicodeGetGlyph(char16_t unit, int32_t* xOffset, int32_t* yOffset, int32_t* width, int32_t* height);
bool UnicodeHasGlyph(char16_t unit);
int32_t UnicodeCharWidth(char16_t unit);
int32_t UnicodeStringWidth(const char16_t* text);
// Width of the first n units (0 for n <= 0; the text's end stops the count).
int32_t UnicodeGetWidthN(int32_t n, const char16_t* text);
int32_t UnicodeWordWidth(const char16_t* text);
int32_t UnicodeCharIndexAtX(const char16_t* text, int32_t x);
// Index of the last unit of the first line of the text broken at `maxWidth`, or -2 when the
// whole text stays on one line (a line end at index j gives j - 1).
int32_t UnicodeFindBreak(const char16_t* text, int32_t maxWidth);
void UnicodeCalcInfo(const char16_t* text, int32_t* width, int32_t* height, int32_t* third);
void UnicodeCalcWrapInfo(const char16_t* text, int32_t maxWidth, int32_t* width, int32_t* height, int32_t* third);
// Where the unit at `index` starts in the wrapped text: x in its line, y = 18 x its line.
void UnicodeGetWrapPosXY(int32_t index, const char16_t* text, int32_t maxWidth, int32_t* x, int32_t* y);
// The largest count n, down to 0, whose wrapped position lies within the box.
int32_t UnicodeFitInBox(const char16_t* text, int32_t maxWidth, int32_t boxWidth, int32_t boxHeight);

// ---- drawing (every pixel clipped to the target's clip) ----------------------------------

// The colour of Unicode text in hue-table entry `entry` (its colour 30), in the back buffer's
// pixel layout: widened in 5-6-5 mode. The barks, the journal and the typed line draw with it.
uint16_t UnicodeTextColour(int32_t entry);

// One line with its top at y.
void UnicodeDrawString(const Surface& target, const char16_t* text, int32_t x, int32_t y, uint16_t colour);
// The same, units first..last (both included, blanks counted) in `selectedColour`.
void UnicodeDrawStringSelected(const Surface& target, const char16_t* text, int32_t x, int32_t y, uint16_t colour,
                               uint16_t selectedColour, int32_t first, int32_t last);
// Wrapped lines at y, y + 18, ...; centred lines start at x + (maxWidth - line width) / 2.
void UnicodeDrawWrapped(const Surface& target, int32_t maxWidth, const char16_t* text, int32_t x, int32_t y,
                        uint16_t colour, bool centre);
// Wrapped, with first..last counting units of the whole text (broken-off separators too).
void UnicodeDrawWrappedSelected(const Surface& target, int32_t maxWidth, const char16_t* text, int32_t x, int32_t y,
                                uint16_t colour, uint16_t selectedColour, int32_t first, int32_t last);
