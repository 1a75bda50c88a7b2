/*
 * Loads bitmap fonts into a table of slots, measures and wraps text with them, and draws text,
 * rectangles and lines into 16-bit surfaces. Drawing goes from a string to lines, from a line to
 * drawRun, and from there to CFont::DrawChar, which clips and colours one glyph. Wrapped measuring
 * and wrapped drawing share layoutWrap, so both break a text at the same places for equal width
 * and indent. Fonts must be loaded before their colour modes are set, because the modes are stored
 * in the loaded fonts. The table owns its fonts: reloading, patching or freeing a slot makes
 * earlier GetFont pointers to it invalid.
 */
#include "render/FontManager.h"

#include "core/ByteReader.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/MemoryManager.h"
#include "core/Settings.h"
#include "platform/System.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"

#include <cassert>
#include <cstring>

namespace {

// Null marks an empty slot, which the measuring functions accept and answer with zeros or similar
// defaults.
CFont* g_fonts[FONT_SLOT_COUNT] = {};

// The colour mode of fonts 0..8 (1: only grey pixels take the hue); the others keep 0.
constexpr int32_t kColorModes[] = {1, 1, 1, 1, 0, 0, 0, 1, 0};

int32_t slotColorMode(int32_t slot) {
    return slot >= 0 && slot < int32_t(sizeof kColorModes / sizeof kColorModes[0]) ? kColorModes[slot] : 0;
}

// The silent lookup used for measuring: a number outside the table and an empty slot both give
// null.
const CFont* fontAt(int32_t font) { return font >= 0 && font < FONT_SLOT_COUNT ? g_fonts[font] : nullptr; }

// "Missing Font!" is shown once per font number (numbers outside the table share one box);
// later draws only log, since font numbers come from the server.
bool g_missingShown[FONT_SLOT_COUNT + 1] = {};

// The lookup for drawing calls, which reports a missing font where fontAt stays silent.
const CFont* drawingFont(int32_t font) {
    if (const CFont* f = fontAt(font)) return f;
    bool& shown = g_missingShown[font >= 0 && font < FONT_SLOT_COUNT ? font : FONT_SLOT_COUNT];
    KVReport::error("FontManager::DrawString: font %d is not loaded.\n", font);
    if (!shown) {
        // Set before the box opens, so that a draw made while it is showing cannot open a second
        // one.
        shown = true;
        plat::messageBox("Missing Font!", "Error", plat::MB_OK_INFO);
    }
    return nullptr;
}

// The drawing limits: a surface's clip always lies inside its pixels.
ScreenRect drawClip(const Surface& s) {
    assert(s.clip.left >= 0 && s.clip.top >= 0 && s.clip.right <= s.width && s.clip.bottom <= s.height);
    // In builds where assert is compiled out, these clamps are what keeps row and column indexes
    // inside the pixels.
    ScreenRect c = s.clip;
    if (c.left < 0) c.left = 0;
    if (c.top < 0) c.top = 0;
    if (c.right > s.width) c.right = s.width;
    if (c.bottom > s.height) c.bottom = s.height;
    return c;
}

// Darkens a channel by s but never takes a non-zero one below 1: with s = 3, 10 gives 7, 2 gives 1
// and 0 stays 0. A visible pixel therefore cannot turn into 0, the transparent value.
int32_t channelDown(int32_t c, int32_t s) { return c > s ? c - s : (c < 1 ? c : 1); }

uint16_t shadePixel(uint16_t p, int32_t s) {
    return uint16_t((channelDown((p >> 10) & 31, s) << 10) | (channelDown((p >> 5) & 31, s) << 5) |
                    channelDown(p & 31, s));
}

inline bool isGreyPixel(uint16_t p) { return ((p >> 10) & 31) == ((p >> 5) & 31) && ((p >> 5) & 31) == (p & 31); }

// Blue stays in place while red and green move up one bit, leaving the lowest green bit 0: 0x7fff
// becomes 0xffdf.
inline uint16_t to565(uint16_t p) { return uint16_t((p & 0x1f) | ((p & 0xffe0) << 1)); }

size_t textLength(const char* text) { return text ? std::strlen(text) : 0; }

// ---- the wrap -------------------------------------------------------------------------
// The text (at most 255 characters) with a newline appended is cut into lines. A line after
// the first is the rest of the text behind `indent` blanks. Lines are held as indexes into
// the text: the line shows `prefix` blanks, then characters start..end - 1; `next` is where
// the following line starts (a blank right after the line is dropped and belongs to it).

struct WrapText {
    // One place more than the longest text, for the newline that prepareWrap appends. There is no
    // terminating zero, so length must be used.
    uint8_t chars[FONT_MAX_TEXT + 1];
    int32_t length = 0; // without the newline; chars[length] is the newline
};

struct WrapLine {
    int32_t prefix, start, end, next;
    bool last;
};

// Copies the text and cuts it at FONT_MAX_TEXT with a warning, which bounds the index arrays and
// line buffers of the callers. A null text becomes an empty one; `who` only names the caller in
// the log.
void prepareWrap(WrapText& w, const char* text, const char* who) {
    const size_t n = textLength(text);
    if (n > size_t(FONT_MAX_TEXT)) KVReport::warning("FontManager::%s - OVERFLOW: msg is %d bytes\n", who, int32_t(n));
    w.length = int32_t(n > size_t(FONT_MAX_TEXT) ? FONT_MAX_TEXT : n);
    if (w.length) std::memcpy(w.chars, text, size_t(w.length));
    w.chars[w.length] = '\n';
}

// Scans the line that shows `prefix` blanks and then the text from `start`: false when it
// overflows the width, with *end the index in the line (blanks included) of its last
// character; true when the rest fits, or when not even its first character does (no line
// can be formed, so the rest is the last line). *sum gets the width scanned, up to and
// including the character that overflowed.
bool scanLine(const CFont& f, const WrapText& t, int32_t start, int32_t prefix, int32_t width, int32_t* end,
              int32_t* sum) {
    // The appended newline is counted too, so n is at least 1 even for an empty text.
    const int32_t n = prefix + (t.length + 1 - start);
    int32_t w = 0, breakAt = -1;
    for (int32_t j = 0; j < n; ++j) {
        const uint8_t c = j < prefix ? uint8_t(' ') : t.chars[start + j - prefix];
        // A blank at j makes j - 1 a possible line end, noted before the width test so that a
        // blank which itself overflows still breaks the line. With 8-pixel characters and width
        // 30, "ab cd" overflows at c (32) and ends at index 1, the b. A blank at position 0 or 1
        // is not taken as a break.
        if (c == ' ' && j >= 2) breakAt = j - 1;
        w += f.width(c);
        // A line exactly as wide as the limit still fits. Without a noted blank the word is split
        // before the character that overflowed.
        if (w > width && j > 0) {
            *end = breakAt >= 0 ? breakAt : j - 1;
            *sum = w;
            return false;
        }
        if (w > width) break;
    }
    *sum = w;
    return true;
}

// Calls fn(const WrapLine&) for every line in order. Every line takes at least one
// character of the text, so the loop always ends.
template <class Fn>
void layoutWrap(const CFont& f, const WrapText& t, int32_t width, int32_t indent, Fn&& fn) {
    // Includes the newline, so the last line's range ends behind it.
    const int32_t total = t.length + 1;
    if (indent > FONT_MAX_TEXT) indent = FONT_MAX_TEXT;
    int32_t start = 0, prefix = 0;
    for (;;) {
        int32_t end = 0, sum = 0;
        if (scanLine(f, t, start, prefix, width, &end, &sum)) {
            fn(WrapLine{prefix, start, total, total, true});
            return;
        }
        // A line ends no earlier than the first character after the indent.
        if (end < prefix) end = prefix;
        // Turns the index in the line, which counts the blanks, into an index in the text. For "ab
        // cd" ending at 1, lineEnd is 2; the blank there is dropped, so the next line starts at 3.
        const int32_t lineEnd = start + end - prefix + 1;
        int32_t next = lineEnd;
        if (next < total && t.chars[next] == ' ') ++next;
        fn(WrapLine{prefix, start, lineEnd, next, next >= total});
        if (next >= total) return;
        start = next;
        prefix = indent > 0 ? indent : 0;
    }
}

// Metrics of the characters of a line (its blanks first).
FontLineInfo lineInfo(const CFont& f, int32_t prefix, const uint8_t* chars, int32_t count) {
    int32_t width = 0, ascent = 0, descent = 0;
    auto take = [&](uint8_t c) {
        const uint16_t* g = f.glyph(c);
        if (!g) return;
        const int32_t d = f.descents[c - FONT_FIRST_CHAR];
        width += g[0];
        if (g[1] - d > ascent) ascent = g[1] - d;
        if (d > descent) descent = d;
    };
    for (int32_t i = 0; i < prefix; ++i) take(' ');
    for (int32_t i = 0; i < count; ++i) take(chars[i]);
    return FontLineInfo{width, ascent + descent, ascent - 1};
}

FontLineInfo lineInfo(const CFont& f, const WrapText& t, const WrapLine& l) {
    return lineInfo(f, l.prefix, t.chars + l.start, l.end - l.start);
}

// Draws characters from x until one advances 0; returns the pen position.
int32_t drawRun(const CFont& f, const Surface& s, int32_t x, int32_t y, int32_t hue, const uint8_t* chars,
                int32_t count) {
    // An advance of 0 means a missing or zero-width glyph, or one that would cross the left or
    // right clip edge. The run ends there, so later characters are not drawn even if they would
    // fit.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t a = f.DrawChar(s, x, y, hue, chars[i]);
        if (a == 0) break;
        x += a;
    }
    return x;
}

// Positions (x in its line, y the line's top) of every character index 0..t.length of the
// wrapped text.
void wrapPositions(const CFont& f, const WrapText& t, int32_t width, int32_t* xs, int32_t* ys) {
    int32_t top = 0;
    layoutWrap(f, t, width, 0, [&](const WrapLine& l) {
        int32_t x = lineInfo(f, l.prefix, nullptr, 0).width;
        // Runs to next rather than end so that a blank dropped at the break also gets a position,
        // the one right behind the line's last character.
        for (int32_t i = l.start; i < l.next && i <= t.length; ++i) {
            xs[i] = x;
            ys[i] = top;
            if (i < l.end) x += f.width(t.chars[i]);
        }
        top += lineInfo(f, t, l).height;
    });
}

} // namespace

// ---- CFont ------------------------------------------------------------------------------

CFont::CFont() {
    KVReport::message("CFont::CFont(): begin.\n");
    // Read hands the old pointers to FreeMem and the destructor does the same, so they must hold a
    // defined value from the start.
    for (int32_t i = 0; i < FONT_GLYPH_COUNT; ++i) {
        glyphs[i] = nullptr;
        descents[i] = 0;
    }
}

CFont::~CFont() {
    KVReport::message("CFont::~CFont()\n");
    for (uint16_t*& g : glyphs) {
        MemoryManager::FreeMem(g);
        g = nullptr;
    }
}

// Each glyph is stored as width, height and descent bytes followed by width * height little-endian
// 16-bit pixels, so a 5 x 8 glyph takes 83 bytes. In memory the width and height become the first
// two units before the pixels. On short data the glyphs already read stay in place, and the
// callers here delete the whole font.
bool CFont::Read(const uint8_t* data, size_t size, size_t* used) {
    ByteReader r(data, size);
    for (int32_t i = 0; i < FONT_GLYPH_COUNT; ++i) {
        const uint8_t w = r.u8(), h = r.u8(), d = r.u8();
        const size_t pixels = size_t(w) * h;
        // Checked before allocating, so a cut-off glyph leaves nothing to free.
        if (!r.ok() || !r.has(pixels * 2)) {
            if (used) *used = r.pos();
            return false;
        }
        uint16_t* g = static_cast<uint16_t*>(MemoryManager::GetMem(int32_t((pixels + 2) * sizeof(uint16_t))));
        g[0] = w;
        g[1] = h;
        for (size_t p = 0; p < pixels; ++p) g[2 + p] = r.u16le();
        MemoryManager::FreeMem(glyphs[i]);
        glyphs[i] = g;
        descents[i] = d;
    }
    if (used) *used = r.pos();
    return true;
}

// Here y is the baseline row. A glyph is drawn at full width or not at all, whereas rows above or
// below the clip are merely left out. The width is returned even when no row is visible, so the
// pen still moves on.
int32_t CFont::DrawChar(const Surface& target, int32_t x, int32_t y, int32_t hue, uint8_t ch) const {
    const uint16_t* g = glyph(ch);
    if (!g) return 0;
    const int32_t w = g[0], h = g[1];
    const ScreenRect clip = drawClip(target);
    if (x < clip.left || x + w - 1 >= clip.right) return 0;
    // The last row lands on y + descent: height 11, descent 3 and y = 9 give top 2 and rows 2 to
    // 12.
    const int32_t top = y + 1 + descents[ch - FONT_FIRST_CHAR] - h;
    const int32_t r0 = top < clip.top ? clip.top - top : 0;
    const int32_t r1 = top + h > clip.bottom ? clip.bottom - top : h;
    if (w == 0 || !target.pixels) return w;
    // Hue numbers start at 1 and table entries at 0; hue 0 means the glyph keeps its own colours.
    const uint16_t* hueColors = hue ? HueManager::GetHueEntry(hue - 1).colors : nullptr;
    for (int32_t r = r0; r < r1; ++r) {
        const uint16_t* src = g + 2 + ptrdiff_t(r) * w;
        uint16_t* dst = target.row(top + r) + x;
        if (!ShadedFonts) {
            if (hue == 0) CopySpanTransparent(dst, src, w, nullptr);
            else if (colorMode == 0) HueSpanTransparent(dst, src, w, hueColors);
            else HueGreySpan(dst, src, w, hue - 1);
        } else {
            // Rows get darker downwards, counted from the first visible row: the steps are 0, 1,
            // 1, 2, 2 and so on.
            const int32_t s = (r - r0 + 1) / 2;
            for (int32_t c = 0; c < w; ++c) {
                if (!src[c]) continue;
                const uint16_t p = shadePixel(src[c], s);
                // The hue is looked up by the red channel of the shaded pixel, so shading shows as
                // darker hue entries. In colour mode 1 pixels that are not grey keep their shaded
                // colour.
                if (hue != 0 && (colorMode == 0 || isGreyPixel(p))) dst[c] = hueColors[(p >> 10) & 31];
                else dst[c] = p;
            }
        }
        // Converts only the pixels this row has just written. Testing src keeps the background
        // seen through the glyph from being shifted as well.
        if (use565)
            for (int32_t c = 0; c < w; ++c)
                if (src[c]) dst[c] = to565(dst[c]);
    }
    return w;
}

// ---- FontManager ------------------------------------------------------------------------

namespace FontManager {

void startup() {
    KVReport::verbose("FontManager::startup: starting...\n");
    // The pointers are dropped, not deleted, so fonts from an earlier start must already have gone
    // through shutdown.
    for (CFont*& f : g_fonts) f = nullptr;
    LoadFonts();
    SetColorModes();
    KVReport::verbose("FontManager::startup: started.\n");
}

void shutdown() {
    KVReport::verbose("FontManager::shutdown: stopping...\n");
    FreeFonts();
    KVReport::verbose("FontManager::shutdown: stopped.\n");
}

void FreeFonts() {
    for (CFont*& f : g_fonts) {
        delete f;
        f = nullptr;
    }
    // After a reload a font that is still missing may show its box once more.
    for (bool& b : g_missingShown) b = false;
}

void LoadFonts() {
    const char* name = "fonts.mul";
    uint8_t* data = nullptr;
    // Opened only to find out whether the file exists, since its absence is handled as fatal; the
    // contents are read by the load call below.
    FILE* file = FileManager::open(name, "rb");
    if (!file) FileManager::fatalNotFound("FontManager::LoadFonts: cannot open '%s'.\n", name);
    FileManager::close(file);
    const int32_t size = FileManager::load(name, &data);
    LoadFontsFromBytes(data, size > 0 ? size_t(size) : 0);
    delete[] data;
}

// Replaces the whole table. The data has one flag byte per slot, 0 for an empty one, otherwise
// followed by the font's glyphs. No sizes are stored, so the next slot is found only through the
// bytes Read used, and a font that ends early stops the load while the earlier ones stay. Colour
// modes are left to SetColorModes.
void LoadFontsFromBytes(const uint8_t* data, size_t size) {
    FreeFonts();
    size_t at = 0;
    for (int32_t slot = 0; slot < FONT_SLOT_COUNT; ++slot) {
        if (at >= size) {
            KVReport::error("FontManager::LoadFonts: fonts.mul ends before font %d.\n", slot);
            return;
        }
        if (data[at++] == 0) continue;
        CFont* f = new CFont();
        size_t used = 0;
        if (!f->Read(data + at, size - at, &used)) {
            KVReport::error("FontManager::LoadFonts: fonts.mul ends inside font %d; it and the later fonts are left "
                            "empty.\n",
                            slot);
            delete f;
            return;
        }
        at += used;
        g_fonts[slot] = f;
    }
}

void SetColorModes() {
    for (int32_t slot = 0; slot < FONT_SLOT_COUNT; ++slot)
        if (g_fonts[slot]) g_fonts[slot]->colorMode = slotColorMode(slot);
}

void SetColorMode(int32_t font, int32_t mode) {
    if (font >= 0 && font < FONT_SLOT_COUNT && g_fonts[font]) g_fonts[font]->colorMode = mode ? 1 : 0;
}

bool ApplyPatch(int32_t slot, const uint8_t* data, int32_t length) {
    if (slot < 0 || slot >= FONT_SLOT_COUNT) {
        KVReport::error("FontManager::ApplyPatch: font %d is outside the table; patch ignored.\n", slot);
        return false;
    }
    // The patch is read into a new font first, so a short one leaves the current font untouched.
    // Unlike the font file, patch data begins directly with the first glyph, without a flag byte.
    CFont* f = new CFont();
    if (!f->Read(data, length > 0 ? size_t(length) : 0, nullptr)) {
        KVReport::error("FontManager::ApplyPatch: the patch of font %d (%d bytes) is short of its glyphs; ignored.\n",
                        slot, length);
        delete f;
        return false;
    }
    // A new font replaces the old one, so a mode given through SetColorMode is lost and the slot's
    // default returns.
    f->colorMode = slotColorMode(slot);
    delete g_fonts[slot];
    g_fonts[slot] = f;
    return true;
}

const CFont* GetFont(int32_t font) { return fontAt(font); }

bool IsFontLoaded(int32_t font) { return fontAt(font) != nullptr; }

bool HasGlyph(int32_t font, uint8_t ch) {
    const CFont* f = fontAt(font);
    // A glyph of width 0 counts as absent.
    return f && f->width(ch) > 0;
}

int32_t GetGlyphWidth(int32_t font, uint8_t ch) {
    const CFont* f = fontAt(font);
    return f ? f->width(ch) : 0;
}

int32_t GetWidthN(int32_t font, int32_t n, const char* text) {
    const CFont* f = fontAt(font);
    if (!f || !text) return 0;
    int32_t w = 0;
    // Stops at n characters or at the end of the text. The cast matters where char is signed:
    // codes above 127 would otherwise become negative.
    for (int32_t i = 0; i < n && text[i]; ++i) w += f->width(uint8_t(text[i]));
    return w;
}

FontLineInfo CalcInfo(int32_t font, const char* text) {
    const CFont* f = fontAt(font);
    if (!f || !text) return FontLineInfo{};
    return lineInfo(*f, 0, reinterpret_cast<const uint8_t*>(text), int32_t(textLength(text)));
}

int32_t CharsInWidth(int32_t font, const char* text, int32_t width) {
    const CFont* f = fontAt(font);
    if (!f || !text) return 0;
    int32_t n = 0, room = width;
    while (text[n]) {
        const int32_t w = f->width(uint8_t(text[n]));
        // Stricter than the wrap: a character that would fill the room exactly is refused. With
        // 8-pixel characters and width 24 the result is 2, not 3.
        if (w >= room) break;
        room -= w;
        ++n;
    }
    return n;
}

// Returns the index of the first line's last character, or -1 when no break is made, which
// includes a first character wider than the limit. On a break the running width includes the
// character that overflowed.
int32_t FindWrapPoint(int32_t font, const char* text, int32_t width, int32_t* runningWidth) {
    const CFont* f = fontAt(font);
    if (runningWidth) *runningWidth = 0;
    if (!f || !text) return -1;
    WrapText t;
    prepareWrap(t, text, "FindWrapPoint");
    int32_t end = 0, sum = 0;
    const bool fits = scanLine(*f, t, 0, 0, width, &end, &sum);
    // The scan also passed the newline, and it stops early at a first character that is too wide,
    // so the width is measured again over the text alone.
    if (fits) sum = lineInfo(*f, 0, t.chars, t.length).width;
    if (runningWidth) *runningWidth = sum;
    return fits ? -1 : end;
}

FontWrapInfo CalcInfoWrap(int32_t font, const char* text, int32_t width, int32_t indent) {
    FontWrapInfo info;
    const CFont* f = fontAt(font);
    if (!f || !text) return info;
    WrapText t;
    prepareWrap(t, text, "CalcInfoWrap");
    bool baselineSet = false;
    layoutWrap(*f, t, width, indent, [&](const WrapLine& l) {
        const FontLineInfo li = lineInfo(*f, t, l);
        if (li.width > info.width) info.width = li.width;
        info.height += li.height;
        // The block takes its baseline from the first line with a non-zero one; later lines add
        // only to width and height.
        if (!baselineSet && li.baseline != 0) {
            info.baseline = li.baseline;
            baselineSet = true;
        }
    });
    return info;
}

void GetStringWrapEndXY(int32_t font, int32_t index, const char* text, int32_t width, int32_t* x, int32_t* y) {
    KVReport::message("FontManager::GetStringWrapEndXY - msg is %d bytes\n", int32_t(textLength(text) + 1));
    if (x) *x = 0;
    if (y) *y = 0;
    const CFont* f = fontAt(font);
    if (!f || !text) return;
    WrapText t;
    prepareWrap(t, text, "GetStringWrapEndXY");
    int32_t xs[FONT_MAX_TEXT + 1], ys[FONT_MAX_TEXT + 1];
    wrapPositions(*f, t, width, xs, ys);
    // Index t.length is the newline's place, which is the pen position behind the last character.
    const int32_t i = index < 0 ? 0 : index > t.length ? t.length : index;
    if (x) *x = xs[i];
    if (y) *y = ys[i];
}

int32_t FitStringInBox(int32_t font, const char* text, int32_t width, int32_t maxX, int32_t maxY) {
    const int32_t length = int32_t(textLength(text));
    KVReport::message("FontManager::GetStringWrapEndXY - msg is %d bytes\n", length + 1);
    const CFont* f = fontAt(font);
    // With nothing to measure, the text counts as fitting whenever neither limit is negative.
    if (!f || !text) return (maxX >= 0 && maxY >= 0) ? length : 0;
    // Every end position comes from one layout of the text.
    WrapText t;
    prepareWrap(t, text, "GetStringWrapEndXY");
    int32_t xs[FONT_MAX_TEXT + 1], ys[FONT_MAX_TEXT + 1];
    wrapPositions(*f, t, width, xs, ys);
    // Tries the longest prefix first. Counts beyond the cut-off text use its end position, so an
    // overlong text can still be returned at full length.
    for (int32_t n = length; n > 0; --n) {
        const int32_t i = n > t.length ? t.length : n;
        if (xs[i] <= maxX && ys[i] <= maxY) return n;
    }
    return 0;
}

void DrawString(const Surface& target, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text) {
    const CFont* f = drawingFont(font);
    if (!f || !text) return;
    drawRun(*f, target, x, y, hue, reinterpret_cast<const uint8_t*>(text), int32_t(textLength(text)));
}

namespace {

// The ellipsis over characters already in 8-bit form.
void drawEllipsis(const Surface& target, int32_t x, int32_t y, const CFont& f, int32_t hue, const uint8_t* chars,
                  int32_t n) {
    const int32_t right = target.clip.right;
    int32_t width = 0;
    for (int32_t i = 0; i < n; ++i) width += f.width(chars[i]);
    const uint8_t dots[3] = {'.', '.', '.'};
    // Agrees with the clip test in DrawChar, where a glyph may end exactly at the right edge.
    if (x + width <= right) {
        drawRun(f, target, x, y, hue, chars, n);
        return;
    }
    const int32_t dotsWidth = 3 * f.width('.');
    // Characters come off the end until text and dots fit; when even the dots do not, the
    // text ends empty.
    while (n > 0 && x + width + dotsWidth > right) width -= f.width(chars[--n]);
    const int32_t pen = drawRun(f, target, x, y, hue, chars, n);
    drawRun(f, target, pen, y, hue, dots, 3);
}

} // namespace

void DrawStringBufEllips(const Surface& target, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text) {
    const CFont* f = drawingFont(font);
    if (!f || !text) return;
    size_t n = textLength(text);
    if (n > size_t(FONT_MAX_TEXT)) {
        KVReport::warning("FontManager::DrawStringBufEllips - OVERFLOW: msg is %d bytes\n", int32_t(n));
        n = FONT_MAX_TEXT;
    }
    drawEllipsis(target, x, y, *f, hue, reinterpret_cast<const uint8_t*>(text), int32_t(n));
}

void DrawUnicodeStringEllips(const Surface& target, int32_t x, int32_t y, int32_t font, int32_t hue,
                             const char16_t* text) {
    const CFont* f = drawingFont(font);
    if (!f || !text) return;
    // Units 32..255 are the font's characters; every other unit has no glyph (code 1).
    uint8_t chars[256];
    int32_t n = 0;
    while (n < 256 && text[n]) {
        chars[n] = text[n] >= 32 && text[n] <= 255 ? uint8_t(text[n]) : uint8_t(1);
        ++n;
    }
    drawEllipsis(target, x, y, *f, hue, chars, n);
}

// Here y is the top of the block, unlike DrawString, where it is the baseline. The return value is
// the height used, counting lineHeight per line when it is given and each line's own height when
// it is 0.
int32_t DrawstringBuf(const Surface& target, int32_t x, int32_t y, int32_t font, int32_t hue, const char* text,
                      int32_t width, int32_t indent, int32_t lineHeight, bool centred) {
    const CFont* f = drawingFont(font);
    if (!f || !text) return 0;
    WrapText t;
    prepareWrap(t, text, "DrawstringBuf");
    int32_t total = 0;
    // Holds the longest case: FONT_MAX_TEXT blanks of indent, as many characters and the newline.
    uint8_t line[2 * FONT_MAX_TEXT + 2];
    layoutWrap(*f, t, width, indent, [&](const WrapLine& l) {
        const FontLineInfo li = lineInfo(*f, t, l);
        int32_t n = 0;
        for (int32_t i = 0; i < l.prefix && n < int32_t(sizeof line); ++i) line[n++] = ' ';
        for (int32_t i = l.start; i < l.end && n < int32_t(sizeof line); ++i) line[n++] = t.chars[i];
        // The indent blanks are part of li.width, so they shift the centred text. A 61-pixel line
        // in width 100 starts 19 pixels in.
        const int32_t left = centred ? x + (width - li.width) / 2 : x;
        drawRun(*f, target, left, y + total + li.baseline, hue, line, n);
        total += lineHeight ? lineHeight : li.height;
    });
    return total;
}

} // namespace FontManager

// ---- primitives -------------------------------------------------------------------------

namespace {

// Walks the pixels of a line from (x0, y0) to (x1, y1), both ends included.
template <class Fn>
void walkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Fn&& plot) {
    const int32_t dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 || dy == 0) {
        // Level and upright lines need no slope, and a single point gives n = 0 and is plotted
        // once. Handling them here also keeps the divisors below from being 0.
        const int32_t n = dx ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
        const int32_t sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
        for (int32_t k = 0; k <= n; ++k) plot(x0 + k * sx, y0 + k * sy);
        return;
    }
    const int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx >= ady) {
        // Steps along the longer axis and keeps the other in 16.16 fixed point. From (0, 0) to (3,
        // 2) the slope is 43690, which gives y = 0, 0, 1 for x = 0, 1, 2.
        const int32_t slope = int32_t((int64_t(dy) << 16) / adx), sx = dx > 0 ? 1 : -1;
        int64_t acc = int64_t(y0) << 16;
        for (int32_t k = 0; k < adx; ++k, acc += slope) plot(x0 + k * sx, int32_t(acc >> 16));
    } else {
        const int32_t slope = int32_t((int64_t(dx) << 16) / ady), sy = dy > 0 ? 1 : -1;
        int64_t acc = int64_t(x0) << 16;
        for (int32_t k = 0; k < ady; ++k, acc += slope) plot(int32_t(acc >> 16), y0 + k * sy);
    }
    // Plotted separately because the truncated slope can fall just short of the true end point.
    plot(x1, y1);
}

inline bool inClip(const ScreenRect& c, int32_t x, int32_t y) {
    return x >= c.left && x < c.right && y >= c.top && y < c.bottom;
}

} // namespace

// Fills whole pairs of pixels from an even column: x0 = 3, x1 = 8 gives three pairs, columns 2 to
// 7. A width of one pixel gives no pair and draws nothing. Row y1 is included.
void FillRect16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, const Surface& target) {
    if (!target.pixels) return;
    const ScreenRect c = drawClip(target);
    const int32_t pairs = (x1 - x0 + 1) / 2;
    if (pairs <= 0) return;
    int32_t left = x0 & ~1, right = left + 2 * pairs;
    if (left < c.left) left = c.left;
    if (right > c.right) right = c.right;
    const int32_t top = y0 > c.top ? y0 : c.top, bottom = y1 + 1 < c.bottom ? y1 + 1 : c.bottom;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) target.row(y)[x] = colour;
}

void DrawLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, const Surface& target) {
    if (!target.pixels) return;
    const ScreenRect c = drawClip(target);
    walkLine(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        // Clipping is done per pixel, so a line that is partly outside keeps the same slope and
        // steps as the full one.
        if (inClip(c, x, y)) target.row(y)[x] = colour;
    });
}

void DrawBlendedLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Surface& target) {
    if (!target.pixels) return;
    const ScreenRect c = drawClip(target);
    walkLine(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        if (!inClip(c, x, y)) return;
        uint16_t& p = target.row(y)[x];
        // Halves each 5-bit channel and adds 15, so 0 becomes 15 and 31 becomes 30. The mask
        // removes bits shifted in from the neighbouring channel, and as no sum exceeds 30, nothing
        // carries over.
        p = uint16_t(((p >> 1) & (0x7bde >> 1)) + 0x3def);
    });
}

void CopyLine16(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Surface& target, const Surface& source) {
    if (!target.pixels || !source.pixels) return;
    const ScreenRect c = drawClip(target);
    walkLine(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        // Both surfaces use the same coordinates, and the source may be smaller than the target,
        // so its own size is checked as well.
        if (inClip(c, x, y) && x >= 0 && y >= 0 && x < source.width && y < source.height)
            target.row(y)[x] = source.row(y)[x];
    });
}
