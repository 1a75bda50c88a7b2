// The one small glyph table of our own from which the synthetic 8-bit and Unicode fonts are
// made: letters, digits and punctuation of distinct widths (a one-column 'i', a seven-column
// 'W'), descenders (g, j, p, q, y, ',' and ';'), the Latin-1 letters 192..255 as their base
// letter under an accent, and a few wide ideographs. Shapes are 1-bit: rows from the top,
// '#' ink, anything else blank.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

struct GlyphShape {
    char16_t code = 0;
    int descent = 0;               // rows below the baseline
    std::vector<std::string> rows; // all of the same length, the width
    int width() const { return rows.empty() ? 0 : int(rows[0].size()); }
    int height() const { return int(rows.size()); }
    bool ink(int x, int y) const { return rows[size_t(y)][size_t(x)] == '#'; }
};

// Rows above the baseline of a capital letter and of a small one.
constexpr int GLYPH_CAP_HEIGHT = 7;
constexpr int GLYPH_X_HEIGHT = 5;

// Width of the blank in the 8-bit fonts (the Unicode fonts take it from a setting).
constexpr int GLYPH_BLANK_WIDTH = 3;

// The shape of a code, or null: 33..126, 192..255, and the ideographs of glyphIdeographs().
const GlyphShape* findGlyphShape(char16_t code);
// Every shape, in code order.
const std::vector<GlyphShape>& glyphShapes();
// The ideographs the table holds (wide units of the CJK range and the ideographic full stop).
const std::vector<char16_t>& glyphIdeographs();

} // namespace kvtest
