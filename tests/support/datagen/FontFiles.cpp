/*
 * Turns glyphs into the bytes of two kinds of font file and makes the demo's fonts from the shared
 * glyph shapes. For 8-bit fonts a style scales and colours each shape, and the packed glyphs are
 * strung together slot by slot; for Unicode fonts the shapes become rows of '#' and '.', which are
 * packed to bits and placed behind an offset table. Both file classes rebuild their bytes from
 * their maps at every call, so a change shows in the next result.
 */
#include "support/datagen/FontFiles.h"
#include "render/UnicodeFont.h"
#include "support/datagen/ByteAppend.h"
#include "support/datagen/GlyphTable.h"
#include "support/datagen/MulWriter.h"

#include <cstdio>

namespace kvtest {

// ---- 8-bit fonts ------------------------------------------------------------------------

FontGlyph solidGlyph(int w, int h, uint16_t colour, int descent) {
    FontGlyph g;
    g.width = uint8_t(w);
    g.height = uint8_t(h);
    g.descent = uint8_t(descent);
    g.pixels.assign(size_t(w) * size_t(h), colour);
    return g;
}

BitmapFont fixedWidthFont(int w, int h, uint16_t ink, int descent) {
    BitmapFont font;
    for (int c = FONT_FIRST_CHAR; c < FONT_FIRST_CHAR + FONT_GLYPHS; ++c)
        font.at(uint8_t(c)) = solidGlyph(w, h, c == ' ' ? 0 : ink, descent);
    return font;
}

Bytes fontGlyphBytes(const BitmapFont& font, int glyphCount) {
    Bytes b;
    for (int i = 0; i < glyphCount && i < FONT_GLYPHS; ++i) {
        const FontGlyph& g = font.glyphs[size_t(i)];
        b.push_back(g.width);
        b.push_back(g.height);
        b.push_back(g.descent);
        const size_t n = size_t(g.width) * g.height;
        // Missing pixels are written as 0, so the data is as long as width x height says: a 3 x 2
        // glyph with no pixels still takes 3 + 12 bytes.
        for (size_t p = 0; p < n; ++p) appendLE16(b, p < g.pixels.size() ? g.pixels[p] : 0);
    }
    return b;
}

Bytes FontsFile::bytes(size_t limit) const {
    Bytes b;
    for (int slot = 0; slot < FONT_SLOTS; ++slot) {
        auto it = m_fonts.find(slot);
        b.push_back(it == m_fonts.end() ? 0 : 1);
        if (it != m_fonts.end()) {
            const Bytes glyphs = fontGlyphBytes(it->second);
            b.insert(b.end(), glyphs.begin(), glyphs.end());
        }
    }
    return truncated(b, limit);
}

// Walks the slots in the same layout as bytes() and must change with it. With a font of 224 empty
// glyphs in slot 0, slot 1 starts at 1 + 672 = 673 and an empty slot 1 puts slot 2 at 674.
size_t FontsFile::slotOffset(int slot) const {
    size_t at = 0;
    for (int s = 0; s < slot && s < FONT_SLOTS; ++s) {
        ++at;
        auto it = m_fonts.find(s);
        if (it != m_fonts.end()) at += fontGlyphBytes(it->second).size();
    }
    return at;
}

bool FontsFile::write(const std::string& path, size_t limit) const { return writeBytes(path, bytes(limit)); }

namespace {

struct DemoStyle {
    int xScale, yScale;
    uint16_t ink, shadow;
};

// Slots 0..9. The fonts whose colour mode hues only grey pixels (0 to 3 and 7) have grey ink;
// the others are coloured, so that the two modes look different under a hue. Font 1 stays
// one row a dot: the status window sets its values 12 pixels apart.
DemoStyle demoStyle(int slot) {
    static const DemoStyle styles[DEMO_FONT_COUNT] = {
        {1, 1, rgb555(28, 28, 28), rgb555(12, 6, 2)},  {1, 1, rgb555(31, 31, 31), rgb555(4, 4, 16)},
        {2, 1, rgb555(24, 24, 24), rgb555(3, 2, 1)},  {1, 1, rgb555(20, 20, 20), rgb555(16, 2, 2)},
        {1, 1, rgb555(31, 24, 4), rgb555(10, 6, 0)},   {2, 2, rgb555(20, 28, 31), rgb555(2, 6, 12)},
        {1, 1, rgb555(31, 16, 31), rgb555(8, 2, 8)},   {2, 2, rgb555(30, 30, 30), rgb555(14, 8, 2)},
        {1, 2, rgb555(8, 31, 8), rgb555(2, 8, 2)},     {1, 1, rgb555(26, 26, 26), rgb555(12, 6, 2)},
    };
    // The slot indexes the table directly, so it must be 0..9, for demoFont() and the two colour
    // functions too.
    return styles[slot];
}

// A shape scaled up, in `ink`, with a shadow pixel one to the right and one below every ink
// pixel that is not ink itself.
FontGlyph glyphFromShape(const GlyphShape& s, const DemoStyle& st) {
    const int w = s.width() * st.xScale, h = s.height() * st.yScale;
    FontGlyph g;
    // The extra column and row hold the shadow, and as that row lies below the baseline, descent
    // grows by 1 as well. A 5 x 7 shape without descent at scale 2 x 1 gives 11 x 8 with descent
    // 1.
    g.width = uint8_t(w + 1);
    g.height = uint8_t(h + 1);
    g.descent = uint8_t(s.descent * st.yScale + 1);
    g.pixels.assign(size_t(g.width) * g.height, 0);
    auto inked = [&](int x, int y) {
        // The bounds come first, as the shadow test asks for x - 1 = -1 and the added edge for x =
        // w; the division then maps a scaled pixel back to its shape pixel.
        return x >= 0 && y >= 0 && x < w && y < h && s.ink(x / st.xScale, y / st.yScale);
    };
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            uint16_t& p = g.pixels[size_t(y) * g.width + size_t(x)];
            if (inked(x, y)) p = st.ink;
            else if (inked(x - 1, y - 1)) p = st.shadow;
        }
    return g;
}

BitmapFont fontFromStyle(const DemoStyle& st) {
    BitmapFont f;
    // The blank has a width but height 0, so it holds no pixels; characters without a shape stay 0
    // x 0.
    f.at(' ').width = uint8_t(GLYPH_BLANK_WIDTH * st.xScale);
    for (int c = 33; c < 256; ++c)
        if (const GlyphShape* s = findGlyphShape(char16_t(c))) f.at(uint8_t(c)) = glyphFromShape(*s, st);
    return f;
}

} // namespace

uint16_t demoFontInk(int slot) { return demoStyle(slot).ink; }
uint16_t demoFontShadow(int slot) { return demoStyle(slot).shadow; }

BitmapFont demoFont(int slot) { return fontFromStyle(demoStyle(slot)); }

FontsFile demoFontsFile() {
    FontsFile f;
    for (int slot = 0; slot < DEMO_FONT_COUNT; ++slot) f.set(slot, demoFont(slot));
    return f;
}

BitmapFont demoPatchFont() { return fontFromStyle({2, 1, rgb555(31, 6, 6), rgb555(8, 2, 2)}); }

// ---- Unicode fonts ----------------------------------------------------------------------

Bytes unicodeGlyphBytes(const UnicodeGlyph& glyph) {
    const int w = glyph.rows.empty() ? 0 : int(glyph.rows[0].size());
    const int h = int(glyph.rows.size());
    Bytes b{uint8_t(glyph.xOffset), uint8_t(glyph.yOffset), uint8_t(w), uint8_t(h)};
    // Every row must be as long as the first, which sets the width and the bytes a row. At width
    // 10 a row takes 2 bytes, and the pixel at x = 9 is bit 0x80 >> 1 = 0x40 of the second.
    const int rowBytes = (w + 7) / 8;
    for (const std::string& row : glyph.rows) {
        Bytes bits(size_t(rowBytes), 0);
        for (size_t x = 0; x < row.size(); ++x)
            if (row[x] == '#') bits[x / 8] = uint8_t(bits[x / 8] | (0x80 >> (x % 8)));
        b.insert(b.end(), bits.begin(), bits.end());
    }
    return b;
}

namespace {
// The glyph bytes of every unit in unit order, and where each starts.
Bytes layoutGlyphs(const std::map<char16_t, UnicodeGlyph>& glyphs, const std::map<char16_t, Bytes>& raw,
                   std::map<char16_t, uint32_t>* offsets) {
    std::map<char16_t, Bytes> all;
    for (auto& [unit, g] : glyphs) all[unit] = unicodeGlyphBytes(g);
    // Raw bytes come second so that they replace a glyph set for the same unit.
    for (auto& [unit, bytes] : raw) all[unit] = bytes;
    // Offsets count from the start of the file, so the first glyph lies at 262144 and 0 stays free
    // to mean no glyph.
    Bytes data;
    for (auto& [unit, bytes] : all) {
        (*offsets)[unit] = uint32_t(UNIFONT_TABLE_BYTES + data.size());
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    return data;
}
} // namespace

Bytes UnifontFile::bytes(size_t limit) const {
    std::map<char16_t, uint32_t> offsets;
    const Bytes data = layoutGlyphs(m_glyphs, m_raw, &offsets);
    // Replaces only the table entry: the glyph's bytes stay in the data, and a unit without a
    // glyph can get an offset too.
    for (auto& [unit, offset] : m_rawOffsets) offsets[unit] = offset;
    Bytes b;
    b.reserve(UNIFONT_TABLE_BYTES + data.size());
    // The counter is wider than char16_t, which would wrap from 65535 to 0 and never end the loop.
    for (uint32_t unit = 0; unit < 65536; ++unit) {
        auto it = offsets.find(char16_t(unit));
        appendLE32(b, it == offsets.end() ? 0 : it->second);
    }
    b.insert(b.end(), data.begin(), data.end());
    return truncated(b, limit);
}

// Leaves out offsets set by setRawOffset(), so it tells where the glyph lies even when the table
// points elsewhere.
uint32_t UnifontFile::offsetOf(char16_t unit) const {
    std::map<char16_t, uint32_t> offsets;
    layoutGlyphs(m_glyphs, m_raw, &offsets);
    auto it = offsets.find(unit);
    return it == offsets.end() ? 0 : it->second;
}

bool UnifontFile::write(const std::string& path, size_t limit) const { return writeBytes(path, bytes(limit)); }

UnifontFile demoUnifont(int n) {
    UnifontFile f;
    for (const GlyphShape& s : glyphShapes()) {
        // The ideographs keep their size in font 2: twice their height would leave the line.
        const int xScale = n == 1 ? 2 : 1, yScale = n == 2 && s.code < 0x3000 ? 2 : 1;
        UnicodeGlyph g;
        g.xOffset = int8_t(n == 2 ? 1 : 0);
        // Puts the last row above the descent on row 13: height 9 and descent 2 give 14 - 7 = 7,
        // so seven rows fill 7..13. With doubled rows the same shape starts at 14 - 14 = 0.
        g.yOffset = int8_t(UNIFONT_BASELINE_ROW + 1 - (s.height() - s.descent) * yScale);
        for (int y = 0; y < s.height() * yScale; ++y) {
            std::string row;
            for (int x = 0; x < s.width() * xScale; ++x) row += s.ink(x / xScale, y / yScale) ? '#' : '.';
            g.rows.push_back(row);
        }
        f.set(s.code, g);
    }
    return f;
}

UnifontFile blockUnifont(int width, int height, const std::u16string& extra) {
    UnifontFile f;
    UnicodeGlyph g;
    g.yOffset = 2;
    for (int y = 0; y < height; ++y) g.rows.push_back(std::string(size_t(width), '#'));
    for (char16_t c = 0x21; c <= 0x7E; ++c) f.set(c, g);
    for (char16_t c : extra) f.set(c, g);
    return f;
}

std::string unifontFileName(int n) {
    if (n == 0) return "unifont.mul";
    char name[32];
    std::snprintf(name, sizeof name, "unifont%d.mul", n);
    return name;
}

bool writeFontDemoFiles(const std::string& folder) {
    bool ok = demoFontsFile().write(folder + "fonts.mul");
    // The write stands before && so that each font is tried even after another has failed.
    for (int n = 0; n < 3; ++n) ok = demoUnifont(n).write(folder + unifontFileName(n)) && ok;
    return ok;
}

DemoUnicodeFontsInUse::DemoUnicodeFontsInUse() {
    UnicodeFontsReset();
    for (int i = 0; i < 3; ++i) {
        // The bytes are kept in the object because the font code is given a pointer to them; they
        // outlive the reset in the destructor, as members are destroyed after its body.
        m_bytes[i] = demoUnifont(i).bytes();
        UnicodeUseFontData(i, m_bytes[i].data(), m_bytes[i].size());
    }
    UnicodeSetFont(0);
}

DemoUnicodeFontsInUse::~DemoUnicodeFontsInUse() { UnicodeFontsReset(); }

} // namespace kvtest
