/*
 * Measures, wraps and draws UTF-16 text with 1-bit glyphs read from up to three font files, loaded
 * at the first request. Fonts, style flags, shading and blank width are process-wide state read by
 * measuring and drawing alike, so a caller must measure and draw under the same settings. Each
 * request takes the active font, looks up every unit's glyph and turns it into an advance in
 * pixels. One line walker decides the breaks for wrapped drawing, wrapped sizes and caret
 * positions, which keeps the three in agreement. Pixels reach the surface through a pen that
 * applies the clip.
 */
#include "render/UnicodeFont.h"

#include "core/CMMF.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/UnicodeStr.h"
#include "platform/System.h"
#include "render/GraphicManager.h"
#include "render/hue.h"

#include <cstdio>
#include <string>

namespace {

// One 32-bit offset for each of the 65536 UTF-16 code units, 262144 bytes. No shorter font is
// accepted, so any unit can index the table without a further check.
constexpr size_t kTableBytes = 65536 * 4;

// A font owns its mapping through file and releases it by deleting that object. Handed-in data has
// a null file, so deleting it leaves the caller's bytes alone.
struct FontFile {
    CMMF* file = nullptr;          // null for data a test or tool handed in
    const uint8_t* data = nullptr; // null while the font is not usable
    size_t size = 0;
};

FontFile g_fonts[UNICODE_FONT_COUNT];
bool g_loaded = false;
// The previous values form a single saved level, not a stack.
int32_t g_font = 0, g_previousFont = 0;
uint32_t g_style = 0, g_previousStyle = 0;
bool g_shade = false;
int32_t g_blankWidth = 8;
uint32_t g_featureFlag = 0;

bool usable(int32_t i) { return i >= 0 && i < UNICODE_FONT_COUNT && g_fonts[i].data != nullptr; }

// A load sets g_loaded even when a font could not be used, so a failed font is not tried again at
// every glyph.
void ensureLoaded() {
    if (!g_loaded) LoadUnicodeFont();
}

// The font an index selects: itself when usable, else font 0. Before the fonts are loaded
// the index is kept as asked and resolved at the load.
int32_t resolveFont(int32_t i) {
    if (i < 0 || i >= UNICODE_FONT_COUNT) return 0;
    if (!g_loaded) return i;
    return usable(i) ? i : 0;
}

// The flag groups overlap and any one bit of a group is enough. Flag 0x100, for example, lies in
// the font 0, bold and underline groups, so it selects all three. The font 2 bit is tested first
// and wins over font 0; with neither, the style uses font 1.
int32_t fontOfStyle(uint32_t flags) {
    if (flags & UNICODE_STYLE_FONT2) return 2;
    if (flags & UNICODE_STYLE_FONT0) return 0;
    return 1;
}

// The font glyphs are read from: the current one, else font 0; null when neither is usable.
const FontFile* activeFont() {
    ensureLoaded();
    if (usable(g_font)) return &g_fonts[g_font];
    if (usable(0)) return &g_fonts[0];
    return nullptr;
}

struct Glyph {
    const uint8_t* rows = nullptr;
    int32_t xOffset = 0, yOffset = 0, width = 0, height = 0;
};

// A unit's glyph in the active font; every header and row is checked against the file.
bool findGlyph(const FontFile& f, char16_t unit, Glyph* g) {
    // Each table entry is a little-endian offset from the start of the file, assembled bytewise so
    // that neither alignment nor the machine's byte order matters. Offset 0 means the unit has no
    // glyph.
    const uint8_t* e = f.data + size_t(unit) * 4;
    const uint32_t offset = uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16) | (uint32_t(e[3]) << 24);
    // The size test comes before the subtraction, which would wrap around for a file under 4
    // bytes. After it, the 4 header bytes at offset are known to lie inside the file.
    if (offset == 0 || f.size < 4 || offset > f.size - 4) return false;
    const uint8_t* h = f.data + offset;
    // Header bytes are signed, so a size byte of 200 reads as -56 and the glyph is refused. Width
    // and height are therefore at most 127.
    const int32_t w = int8_t(h[2]), rowsHigh = int8_t(h[3]);
    if (w < 0 || rowsHigh < 0) return false;
    // Rows are padded to whole bytes: a glyph 10 wide and 12 high takes 2 x 12 = 24 bytes. The
    // output glyph is filled only after this last check, so a failure leaves it untouched.
    const size_t bytes = size_t(rowsHigh) * size_t((w + 7) / 8);
    if (bytes > f.size - 4 - offset) return false;
    g->rows = h + 4;
    g->xOffset = int8_t(h[0]);
    g->yOffset = int8_t(h[1]);
    g->width = w;
    g->height = rowsHigh;
    return true;
}

// Pixels added behind each glyph: one for italic, one for bold, and one more when shading is off.
// Bold italic text without shading gets 3, plain shaded text 0.
int32_t styleExtra() {
    return ((g_style & UNICODE_STYLE_ITALIC) ? 1 : 0) + ((g_style & UNICODE_STYLE_BOLD) ? 1 : 0) + (g_shade ? 0 : 1);
}

// The advance of a unit as the measures count it: a unit without glyph still takes the
// style's extra pixels. `drawn`: as drawing counts it, where such a unit takes nothing.
int32_t advance(const FontFile* f, char16_t unit, bool drawn) {
    if (!f) return 0;
    // The blank is handled before any lookup, so its width comes from the setting even if the font
    // has a glyph for it, and it gets no style extra.
    if (unit == ' ') return g_blankWidth;
    Glyph g;
    if (!findGlyph(*f, unit, &g)) return drawn ? 0 : styleExtra();
    // With offset 1, width 6 and bold without shading this gives 1 + 6 + 2 = 9. drawLine repeats
    // the same sum, and the two must stay equal or centred text shifts.
    return g.xOffset + g.width + styleExtra();
}

size_t unitLength(const char16_t* text) {
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

int32_t widthOf(const FontFile* f, const char16_t* text, size_t count, bool drawn) {
    int32_t w = 0;
    for (size_t i = 0; i < count; ++i) w += advance(f, text[i], drawn);
    return w;
}

// Returns the index of the last unit that stays on the line, relative to text. With advances of 8
// and maxWidth 20, "ab cd" reaches 24 at the blank, which has just made index 1 the candidate, so
// the result is 1. A line end at index 0 gives -1, an empty line, which is why "no break" needs
// the separate value -2.
int32_t findBreak(const FontFile* f, const char16_t* text, int32_t maxWidth) {
    if (!text) return -2;
    int32_t sum = 0, candidate = -1;
    for (int32_t j = 0; text[j]; ++j) {
        const char16_t u = text[j];
        if (u == 10 || u == 13) return j - 1;
        // The candidate is set before the width test, so a blank that itself overflows still ends
        // the line just before it. Starting at j = 2 keeps a candidate at 1 or more.
        if (j >= 2 && (u == ' ' || UnicodeCanBreakBetween(text[j - 1], u))) candidate = j - 1;
        sum += advance(f, u, false);
        if (sum > maxWidth) {
            if (candidate >= 0) return candidate;
            // Without a candidate the word is split in front of the unit that did not fit.
            return j > 0 ? j - 1 : -2;
        }
    }
    return -2;
}

// One wrapped line: units start..end - 1 of the text (cut to the longest line), next = where
// the following line starts (behind a dropped blank or line end).
struct Line {
    size_t start, end, next;
    int32_t number;
    bool last;
};

// Calls fn for each line in order, at least once: empty text yields one empty last line. The text
// must not be null. Every pass moves pos forward, because a break of -1 occurs only at a line end,
// which is then skipped below.
template <class Fn>
void forEachLine(const FontFile* f, const char16_t* text, int32_t maxWidth, Fn&& fn) {
    const size_t length = unitLength(text);
    size_t pos = 0;
    for (int32_t number = 0;; ++number) {
        const int32_t b = findBreak(f, text + pos, maxWidth);
        if (b == -2) {
            // The cut shortens only what is shown; next still points at the end of the text, so
            // the tail is dropped and not wrapped onto another line.
            const size_t end = length - pos > size_t(UNICODE_MAX_LINE) ? pos + UNICODE_MAX_LINE : length;
            fn(Line{pos, end, length, number, true});
            return;
        }
        size_t next = pos + size_t(b) + 1;
        const size_t end = size_t(b + 1) > size_t(UNICODE_MAX_LINE) ? pos + UNICODE_MAX_LINE : next;
        // Exactly one separator is swallowed. For "ab cd" broken at 1, next moves from 2 (the
        // blank) to 3, while end stays 2. A second blank would start the following line.
        if (text[next] == ' ' || text[next] == 10 || text[next] == 13) ++next;
        fn(Line{pos, end, next, number, false});
        pos = next;
    }
}

// ---- drawing ----------------------------------------------------------------------------

struct Pen {
    const Surface& target;
    int32_t y;
    void put(int32_t px, int32_t py, uint16_t c) const {
        const ScreenRect& k = target.clip;
        if (px >= k.left && px < k.right && py >= k.top && py < k.bottom) target.row(py)[px] = c;
    }
    // Fills from up to but not including to, so neighbouring units join without overlapping.
    void underline(int32_t from, int32_t to, uint16_t c) const {
        for (int32_t px = from; px < to; ++px) put(px, y + UNICODE_UNDERLINE_ROW, c);
    }
};

// Draws count units from x on the line whose top is y; units whose index lies in
// first..last take `selected`.
void drawLine(const FontFile* f, const Surface& target, const char16_t* text, size_t count, int32_t x, int32_t y,
              uint16_t colour, uint16_t selected, int64_t first, int64_t last) {
    if (!f || !target.pixels) return;
    const Pen pen{target, y};
    const bool italic = g_style & UNICODE_STYLE_ITALIC, bold = g_style & UNICODE_STYLE_BOLD,
               underline = g_style & UNICODE_STYLE_UNDERLINE;
    for (size_t i = 0; i < count; ++i) {
        // The comparison is signed 64-bit because wrapped drawing passes bounds relative to the
        // line, which can be negative.
        const uint16_t c = int64_t(i) >= first && int64_t(i) <= last ? selected : colour;
        const char16_t u = text[i];
        if (u == ' ') {
            if (underline) pen.underline(x, x + g_blankWidth, c);
            x += g_blankWidth;
            continue;
        }
        Glyph g;
        // A unit without glyph draws nothing and does not move x, matching the drawn form of
        // advance.
        if (!findGlyph(*f, u, &g)) continue;
        // Halves each channel of a 5-5-5 colour; the mask clears the bits that the shift moves
        // into the neighbouring channel. 0x7BDE becomes 0x3DEF.
        const uint16_t shaded = uint16_t((c >> 1) & 0x3DEF);
        const int32_t rowBytes = (g.width + 7) / 8;
        for (int32_t r = 0; r < g.height; ++r) {
            const uint8_t* row = g.rows + size_t(r) * size_t(rowBytes);
            const int32_t py = y + g.yOffset + r;
            // The bottom row stays in place and the slant grows by one pixel for every two rows
            // upwards: in a glyph 12 high the top row moves 5 to the right.
            const int32_t lean = italic ? (g.height - 1 - r) / 2 : 0;
            bool firstInk = true;
            for (int32_t col = 0; col < g.width; ++col) {
                if (!(row[col >> 3] & (0x80 >> (col & 7)))) continue;
                // With shading, only the leftmost lit pixel of each row is darkened.
                const uint16_t ink = g_shade && firstInk ? shaded : c;
                firstInk = false;
                const int32_t px = x + g.xOffset + col + lean;
                pen.put(px, py, ink);
                // Bold doubles each pixel to the right. Columns run left to right, so a lit next
                // column overwrites the doubled pixel with its own ink, and a dark first pixel
                // does not spread over it.
                if (bold) pen.put(px + 1, py, ink);
            }
        }
        const int32_t a = g.xOffset + g.width + styleExtra();
        if (underline) pen.underline(x, x + a, c);
        x += a;
    }
}

void drawWrapped(const Surface& target, int32_t maxWidth, const char16_t* text, int32_t x, int32_t y,
                 uint16_t colour, bool centre, uint16_t selected, int64_t first, int64_t last) {
    if (!text) return;
    const FontFile* f = activeFont();
    if (!f) return;
    forEachLine(f, text, maxWidth, [&](const Line& l) {
        const size_t n = l.end - l.start;
        const int32_t left = centre ? x + (maxWidth - widthOf(f, text + l.start, n, true)) / 2 : x;
        // The highlight counts units of the whole text and is shifted to the line's own start:
        // range 5..8 on a line starting at unit 6 becomes -1..2, marking its first three units.
        drawLine(f, target, text + l.start, n, left, y + l.number * UNICODE_LINE_HEIGHT, colour, selected,
                 first - int64_t(l.start), last - int64_t(l.start));
    });
}

struct ColourName {
    const char* name;
    uint16_t colour;
};

// Colours are 5-5-5. Lookup takes the first name that the text begins with, so a new name that is
// the beginning of another must stand after it.
const ColourName kColourNames[] = {
    {"black", 0x0001},     {"red", 0x7C00},       {"lime", 0x03E0},       {"blue", 0x001F},
    {"yellow", 0x7FE0},    {"magenta", 0x7C1F},   {"fuchsia", 0x7C1F},    {"cyan", 0x03FF},
    {"aqua", 0x03FF},      {"white", 0x7BDE},     {"darkred", 0x3C00},    {"maroon", 0x3C00},
    {"green", 0x01E0},     {"darkgreen", 0x0168}, {"darkblue", 0x000F},   {"navy", 0x000F},
    {"darkyellow", 0x3DE0}, {"olive", 0x3DE0},    {"darkmagenta", 0x3C0F}, {"purple", 0x3C0F},
    {"darkcyan", 0x01EF},  {"teal", 0x01EF},      {"gray", 0x3DEF},       {"grey", 0x3DEF},
};

} // namespace

// ---- fonts and style --------------------------------------------------------------------

void LoadUnicodeFont() {
    for (int32_t i = 0; i < UNICODE_FONT_COUNT; ++i) {
        if (g_fonts[i].data) continue; // mapped by an earlier call
        char name[32];
        if (i == 0) std::snprintf(name, sizeof name, "unifont.mul");
        else std::snprintf(name, sizeof name, "unifont%d.mul", i);
        FILE* probe = FileManager::open(name, "rb");
        if (!probe) {
            const std::string path = std::string(FileManager::getHDPath()) + name;
            FileManager::fatalNotFound("LoadUnicodeFont(): cannot open file '%s'.\n", path.c_str());
        }
        FileManager::close(probe);
        // The file the search paths found, which need not lie in the install folder.
        const char* found = FileManager::findFile(name);
        if (!found) continue;
        CMMF* file = new CMMF(found);
        const uint8_t* view = file->Open();
        if (!view) {
            delete file;
            continue;
        }
        if (size_t(file->size()) < kTableBytes) {
            KVReport::error("LoadUnicodeFont(): '%s' is %d bytes, shorter than its glyph table; font %d is not used.\n",
                            found, file->size(), i);
            delete file;
            continue;
        }
        // From here on the table entry owns the mapping; the failure paths above delete it
        // themselves.
        g_fonts[i] = FontFile{file, view, size_t(file->size())};
    }
    // This must be set before the two lines below, since resolveFont hands an index back unchecked
    // until the fonts count as loaded.
    g_loaded = true;
    g_font = resolveFont(g_font);
    g_previousFont = resolveFont(g_previousFont);
}

bool UnicodeFontsLoaded() { return g_loaded; }

// The values repeat the initial ones of the globals and must change with them. With g_loaded
// cleared, the next glyph request loads the files again.
void UnicodeFontsReset() {
    for (FontFile& f : g_fonts) {
        delete f.file;
        f = FontFile{};
    }
    g_loaded = false;
    g_font = g_previousFont = 0;
    g_style = g_previousStyle = 0;
    g_shade = false;
    g_blankWidth = 8;
    g_featureFlag = 0;
}

// The old font is released first, so null data or data shorter than the glyph table leaves the
// slot empty. Marking the fonts as loaded also stops the automatic load: the other slots stay
// empty until they are filled or LoadUnicodeFont is called directly.
void UnicodeUseFontData(int32_t index, const uint8_t* data, size_t size) {
    if (index < 0 || index >= UNICODE_FONT_COUNT) return;
    delete g_fonts[index].file;
    g_fonts[index] = FontFile{};
    if (data && size >= kTableBytes) g_fonts[index] = FontFile{nullptr, data, size};
    g_loaded = true;
    g_font = resolveFont(g_font);
    g_previousFont = resolveFont(g_previousFont);
}

bool UnicodeFontMapped(int32_t index) { return usable(index); }

void UnicodeSetFont(int32_t index) { g_font = resolveFont(index); }
int32_t UnicodeGetFont() { return g_font; }

// Calls do not nest: a second one before UnicodeRestoreStyle overwrites the saved font and style.
// Shading and blank width are not saved. The result is always 0.
int32_t UnicodeSetStyle(uint32_t flags) {
    g_previousFont = g_font;
    g_previousStyle = g_style;
    g_style = flags;
    g_font = resolveFont(fontOfStyle(flags));
    return 0;
}

void UnicodeRestoreStyle() {
    g_style = g_previousStyle;
    g_font = resolveFont(g_previousFont);
}

uint32_t UnicodeGetStyle() { return g_style; }
bool UnicodeIsItalic() { return g_style & UNICODE_STYLE_ITALIC; }
bool UnicodeIsBold() { return g_style & UNICODE_STYLE_BOLD; }
bool UnicodeIsUnderlined() { return g_style & UNICODE_STYLE_UNDERLINE; }
// The two alignment flags are only reported; drawing here centres by its own argument, not by the
// style.
bool UnicodeIsRightAligned() { return g_style & UNICODE_STYLE_RIGHT; }
bool UnicodeIsCentered() { return g_style & UNICODE_STYLE_CENTER; }
void UnicodeSetShade(bool shade) { g_shade = shade; }
bool UnicodeGetShade() { return g_shade; }

void UnicodeSetSpaceWidth(int32_t pixels) {
    g_blankWidth = pixels;
    if (pixels < 1 || pixels > 20)
        plat::messageBox("Unreasonable width of space character.", "UnicodeSetSpaceWidth()", plat::MB_OK_INFO);
}

int32_t UnicodeGetSpaceWidth() { return g_blankWidth; }

int32_t UnicodeColorFromName(const char16_t* text) {
    if (!text) return -1;
    for (const ColourName& n : kColourNames) {
        size_t i = 0;
        for (; n.name[i]; ++i) {
            char16_t u = text[i];
            if (u >= 'A' && u <= 'Z') u = char16_t(u - 'A' + 'a');
            // The end of a short text differs from every letter of a name, so the comparison stops
            // there and reads nothing behind it.
            if (u != char16_t(n.name[i])) break;
        }
        if (!n.name[i]) return n.colour;
    }
    return -1;
}

int32_t UnicodeColorFromText(const char16_t* text) {
    if (!text) return -1;
    if (text[0] == '#') {
        const uint32_t v = uint32_t(UnicodeHexAtoi(text + 1));
        // Keeps the top 5 bits of each 8-bit channel. "#FF8000" gives 31, 16 and 0, which pack to
        // 0x7E00.
        return int32_t((((v >> 19) & 31) << 10) | (((v >> 11) & 31) << 5) | ((v >> 3) & 31));
    }
    if (text[0] >= '0' && text[0] <= '9') return UnicodeAtoi(text);
    return -1;
}

void SetFeatureFlag(uint32_t value) { g_featureFlag = value; }
uint32_t GetFeatureFlag() { return g_featureFlag; }

// ---- glyphs and measures ----------------------------------------------------------------

const uint8_t* UnicodeGetGlyph(char16_t unit, int32_t* xOffset, int32_t* yOffset, int32_t* width, int32_t* height) {
    const FontFile* f = activeFont();
    Glyph g;
    const uint8_t* rows = nullptr;
    // This is the bare glyph width, without offset or style extras, so it is not the distance to
    // the next unit; UnicodeCharWidth gives that.
    if (unit == ' ') g.width = f ? g_blankWidth : 0;
    else if (f && findGlyph(*f, unit, &g)) rows = g.rows;
    else g = Glyph{};
    if (xOffset) *xOffset = g.xOffset;
    if (yOffset) *yOffset = g.yOffset;
    if (width) *width = g.width;
    if (height) *height = g.height;
    return rows;
}

bool UnicodeHasGlyph(char16_t unit) {
    const FontFile* f = activeFont();
    if (!f) return false;
    Glyph g;
    return unit == ' ' || findGlyph(*f, unit, &g);
}

int32_t UnicodeCharWidth(char16_t unit) { return advance(activeFont(), unit, false); }

int32_t UnicodeStringWidth(const char16_t* text) {
    return text ? widthOf(activeFont(), text, unitLength(text), false) : 0;
}

int32_t UnicodeGetWidthN(int32_t n, const char16_t* text) {
    if (!text || n <= 0) return 0;
    const FontFile* f = activeFont();
    int32_t w = 0;
    for (int32_t i = 0; i < n && text[i]; ++i) w += advance(f, text[i], false);
    return w;
}

int32_t UnicodeWordWidth(const char16_t* text) {
    if (!text) return 0;
    const FontFile* f = activeFont();
    int32_t w = 0;
    for (size_t i = 0; text[i] && text[i] != ' '; ++i) {
        w += advance(f, text[i], false);
        if (text[i + 1] && text[i + 2] && UnicodeCanBreakBetween(text[i + 1], text[i + 2])) break;
    }
    return w;
}

// Returns the first unit whose right edge reaches x, or the length when x lies beyond the text.
// With two units of 8 pixels, x = 8 gives 0, x = 9 gives 1 and x = 20 gives 2.
int32_t UnicodeCharIndexAtX(const char16_t* text, int32_t x) {
    if (!text) return 0;
    const FontFile* f = activeFont();
    int32_t right = 0, i = 0;
    for (; text[i]; ++i) {
        right += advance(f, text[i], false);
        if (right >= x) return i;
    }
    return i;
}

int32_t UnicodeFindBreak(const char16_t* text, int32_t maxWidth) { return findBreak(activeFont(), text, maxWidth); }

void UnicodeCalcInfo(const char16_t* text, int32_t* width, int32_t* height, int32_t* third) {
    if (height) *height = UNICODE_LINE_HEIGHT;
    if (third) *third = 0;
    if (!text) {
        KVReport::error("UnicodeCalcInfo: text == 0. code may have crashed. setting width to 0.\n");
        if (width) *width = 0;
        return;
    }
    // Counts as drawing does, so it can be smaller than UnicodeStringWidth, which also adds the
    // style extra for units without glyph.
    if (width) *width = widthOf(activeFont(), text, unitLength(text), true);
}

void UnicodeCalcWrapInfo(const char16_t* text, int32_t maxWidth, int32_t* width, int32_t* height, int32_t* third) {
    // Null text leaves the outputs unchanged, unlike UnicodeCalcInfo, which still sets them.
    if (!text) return;
    const FontFile* f = activeFont();
    int32_t widest = 0, lines = 0;
    forEachLine(f, text, maxWidth, [&](const Line& l) {
        const int32_t w = widthOf(f, text + l.start, l.end - l.start, true);
        if (w > widest) widest = w;
        ++lines;
    });
    if (width) *width = widest;
    if (height) *height = lines * UNICODE_LINE_HEIGHT;
    if (third) *third = 0;
}

namespace {

// Calls fn(index, x, y) for every index 0..length of the wrapped text with the place where
// that unit starts; a dropped separator stays on the line it ends.
template <class Fn>
void forEachWrapPos(const FontFile* f, const char16_t* text, int32_t maxWidth, Fn&& fn) {
    const size_t length = unitLength(text);
    forEachLine(f, text, maxWidth, [&](const Line& l) {
        const int32_t y = l.number * UNICODE_LINE_HEIGHT;
        int32_t x = 0;
        // The last line runs one step further so that the position behind the final unit is
        // reported too. Other lines stop at next, which gives each index exactly one position.
        const size_t stop = l.last ? length + 1 : l.next;
        for (size_t i = l.start; i < stop; ++i) {
            fn(i, x, y);
            // Separators and units cut from an overlong line do not move x, so they all report the
            // line's end. With advances of 8, "ab cd" broken after b puts index 2 at (16, 0),
            // index 3 at (0, 18) and index 5 at (16, 18).
            if (i < l.end) x += advance(f, text[i], false);
        }
    });
}

} // namespace

void UnicodeGetWrapPosXY(int32_t index, const char16_t* text, int32_t maxWidth, int32_t* x, int32_t* y) {
    if (x) *x = 0;
    if (y) *y = 0;
    if (!text) return;
    const size_t length = unitLength(text);
    // An index outside the text is clamped to its start or end, so a position is always found.
    const size_t wanted = index < 0 ? 0 : size_t(index) > length ? length : size_t(index);
    forEachWrapPos(activeFont(), text, maxWidth, [&](size_t i, int32_t px, int32_t py) {
        if (i != wanted) return;
        if (x) *x = px;
        if (y) *y = py;
    });
}

int32_t UnicodeFitInBox(const char16_t* text, int32_t maxWidth, int32_t boxWidth, int32_t boxHeight) {
    if (!text) return 0;
    // Every position comes from one layout of the text.
    int32_t best = 0;
    // All positions are visited, without stopping at the first that fails: x returns to 0 on each
    // line, so a later unit may fit where an earlier one was too far right. The height test looks
    // at the top of the line.
    forEachWrapPos(activeFont(), text, maxWidth, [&](size_t i, int32_t px, int32_t py) {
        if (px <= boxWidth && py <= boxHeight && int32_t(i) > best) best = int32_t(i);
    });
    return best;
}

// ---- drawing ----------------------------------------------------------------------------

void UnicodeDrawString(const Surface& target, const char16_t* text, int32_t x, int32_t y, uint16_t colour) {
    // The range -1..-2 is empty, so no unit is highlighted; it stays empty when wrapped drawing
    // shifts both ends by a line's start.
    UnicodeDrawStringSelected(target, text, x, y, colour, colour, -1, -2);
}

void UnicodeDrawStringSelected(const Surface& target, const char16_t* text, int32_t x, int32_t y, uint16_t colour,
                               uint16_t selectedColour, int32_t first, int32_t last) {
    if (!text) return;
    drawLine(activeFont(), target, text, unitLength(text), x, y, colour, selectedColour, first, last);
}

void UnicodeDrawWrapped(const Surface& target, int32_t maxWidth, const char16_t* text, int32_t x, int32_t y,
                        uint16_t colour, bool centre) {
    drawWrapped(target, maxWidth, text, x, y, colour, centre, colour, -1, -2);
}

void UnicodeDrawWrappedSelected(const Surface& target, int32_t maxWidth, const char16_t* text, int32_t x, int32_t y,
                                uint16_t colour, uint16_t selectedColour, int32_t first, int32_t last) {
    drawWrapped(target, maxWidth, text, x, y, colour, false, selectedColour, first, last);
}

// Drawing writes the colour it is given without converting it, so the pixel layout has to be
// settled before the call, as is done here.
uint16_t UnicodeTextColour(int32_t entry) {
    const uint16_t colour = HueManager::GetHueColor(entry, 30);
    return GraphicManager::getUse565() ? Widen555To565(colour) : colour;
}
