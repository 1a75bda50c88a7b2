// Writers of the font files: fonts.mul (25 slots of 224 coloured glyphs for the characters
// 32..255), the verdata.mul payload that replaces one of its fonts, and the Unicode font
// files unifont.mul, unifont1.mul and unifont2.mul (a table of 65536 glyph offsets, then
// 1-bit glyphs). The demo fonts are made from the shared glyph table (GlyphTable.h); tests
// can lay out glyphs of their own and malformed files.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/datagen/RenderData.h"

namespace kvtest {

// ---- 8-bit fonts ------------------------------------------------------------------------

constexpr int FONT_SLOTS = 25;
constexpr int FONT_GLYPHS = 224; // characters 32..255
constexpr int FONT_FIRST_CHAR = 32;

// One glyph: w x h 5-5-5 pixels row by row (0 = transparent) and the rows below the baseline.
struct FontGlyph {
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t descent = 0;
    std::vector<uint16_t> pixels;
};

struct BitmapFont {
    std::array<FontGlyph, FONT_GLYPHS> glyphs;
    // The glyph of a character 32..255.
    FontGlyph& at(unsigned char c) { return glyphs.at(size_t(c) - FONT_FIRST_CHAR); }
    const FontGlyph& at(unsigned char c) const { return glyphs.at(size_t(c) - FONT_FIRST_CHAR); }
};

// A glyph of w x h pixels all of one colour.
FontGlyph solidGlyph(int w, int h, uint16_t colour, int descent = 0);

// A font whose every character 33..255 is a w x h block of `ink` and whose blank is w x h
// of nothing: text is exactly w pixels a character wide, so positions in it are exact.
BitmapFont fixedWidthFont(int w, int h, uint16_t ink, int descent = 0);

// The glyph bytes as fonts.mul holds them (width, height, descent, pixels) for every
// character of the font, or only the first `glyphCount`: the verdata font patch is exactly
// this, without the slot's header byte.
Bytes fontGlyphBytes(const BitmapFont& font, int glyphCount = FONT_GLYPHS);

class FontsFile {
public:
    // A slot holds a font or stays empty (header byte 0).
    void set(int slot, const BitmapFont& font) { m_fonts[slot] = font; }
    void clear(int slot) { m_fonts.erase(slot); }
    bool has(int slot) const { return m_fonts.count(slot) != 0; }
    BitmapFont& font(int slot) { return m_fonts.at(slot); }

    // The whole file, or only its first `limit` bytes.
    Bytes bytes(size_t limit = SIZE_MAX) const;
    // Offset in the file of a slot's header byte.
    size_t slotOffset(int slot) const;
    bool write(const std::string& path, size_t limit = SIZE_MAX) const;

private:
    std::map<int, BitmapFont> m_fonts;
};

// The demo's 8-bit font of a slot, from the glyph table: grey ink with a coloured shadow one
// pixel right and below (so that "greys only" hueing leaves the shadow), in a size and
// colour of the slot's own; slots 0..9 have fonts, the others none.
constexpr int DEMO_FONT_COUNT = 10;
BitmapFont demoFont(int slot);
// The 5-5-5 colours the demo font of a slot uses for its ink and its shadow.
uint16_t demoFontInk(int slot);
uint16_t demoFontShadow(int slot);
// The demo fonts.mul: slots 0..DEMO_FONT_COUNT - 1.
FontsFile demoFontsFile();

// The font that the demo's verdata.mul puts into slot DEMO_PATCHED_FONT in place of the one
// fonts.mul has: the same shapes in red, twice as wide.
constexpr int DEMO_PATCHED_FONT = 9;
BitmapFont demoPatchFont();

// ---- Unicode fonts ----------------------------------------------------------------------

constexpr size_t UNIFONT_TABLE_BYTES = 65536 * 4;

struct UnicodeGlyph {
    int8_t xOffset = 0;
    int8_t yOffset = 0;
    std::vector<std::string> rows; // '#' = ink; width = row length, height = row count
};

class UnifontFile {
public:
    void set(char16_t unit, const UnicodeGlyph& glyph) { m_glyphs[unit] = glyph; }
    void clear(char16_t unit) { m_glyphs.erase(unit); }
    bool has(char16_t unit) const { return m_glyphs.count(unit) != 0; }
    // For malformed files: raw bytes as a unit's glyph (header and rows as given), and an
    // offset written into the table in place of the laid-out one.
    void setRawGlyph(char16_t unit, const Bytes& bytes) { m_raw[unit] = bytes; }
    void setRawOffset(char16_t unit, uint32_t offset) { m_rawOffsets[unit] = offset; }

    Bytes bytes(size_t limit = SIZE_MAX) const;
    // Offset of a unit's glyph in the laid-out file (0 for none).
    uint32_t offsetOf(char16_t unit) const;
    bool write(const std::string& path, size_t limit = SIZE_MAX) const;

private:
    std::map<char16_t, UnicodeGlyph> m_glyphs;
    std::map<char16_t, Bytes> m_raw;
    std::map<char16_t, uint32_t> m_rawOffsets;
};

// The glyph bytes of one Unicode glyph: x offset, y offset, width, height, then the rows,
// each of ceil(width / 8) bytes, the leftmost pixel in the most significant bit.
Bytes unicodeGlyphBytes(const UnicodeGlyph& glyph);

// The line's row that the demo Unicode fonts put their baseline on (lines are 18 rows).
constexpr int UNIFONT_BASELINE_ROW = 13;
// The demo Unicode font n (0..2) from the glyph table. Font 0 is the shapes as they are;
// font 1 doubles every column, font 2 every row (and starts one pixel right), so that text
// shows which font drew it.
UnifontFile demoUnifont(int n);

// A Unicode font whose printable ASCII characters (0x21..0x7E) are all solid blocks of
// width x height from row 2 of the line (advance width + 1), so that text positions are
// exact; `extra` units get the same block.
UnifontFile blockUnifont(int width, int height, const std::u16string& extra = u"");

// File name of Unicode font n: "unifont.mul", "unifont1.mul", "unifont2.mul".
std::string unifontFileName(int n);

// Writes fonts.mul and the three Unicode fonts of the demo into `folder` (ending in '/').
bool writeFontDemoFiles(const std::string& folder);

// While it lives, the three demo Unicode fonts stand in for their files (font 0 selected);
// at its end the fonts are reset.
class DemoUnicodeFontsInUse {
public:
    DemoUnicodeFontsInUse();
    ~DemoUnicodeFontsInUse();
    DemoUnicodeFontsInUse(const DemoUnicodeFontsInUse&) = delete;
    DemoUnicodeFontsInUse& operator=(const DemoUnicodeFontsInUse&) = delete;

private:
    Bytes m_bytes[3];
};

} // namespace kvtest
