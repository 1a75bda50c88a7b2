/*
 * Turns marked-up text into a list of styled runs and links, then measures, paints and hit-tests
 * them. The constructor parses once: ParseHead reads the title and body attributes, and ParseBody
 * calls itself for each element it opens, adding runs in reading order. Painting and both caret
 * lookups go through one Walk, which decides the line breaks and tells a sink where each character
 * lies, so they follow the same line rules. Painting also stores the rectangles and anchor heights
 * that LinkAt reads, so a click is answered from the last painting. The list of visited targets is
 * shared by all documents and picks the link colour.
 */
#include "ui/HTMLDocument.h"

#include <algorithm>
#include <cstring>

#include "core/KVReport.h"
#include "core/Settings.h"
#include "core/UnicodeStr.h"
#include "render/UnicodeFont.h"
#include "ui/GumpArt.h"

uint16_t HTMLInvertPixel(uint16_t p) {
    // Only the bits of the pixel format in use are flipped: 15 for 555 and 16 for 565. The result
    // is never 0; white, 0x7FFF in 555, gives 1. Inverting white twice therefore yields 0x7FFE and
    // not the old value.
    const uint16_t v = uint16_t(~p & (use565 ? 0xFFFF : 0x7FFF));
    return v ? v : 1;
}

// ---- the visited links -------------------------------------------------------------------

namespace {
// Equal texts when A-Z and a-z count as the same.
bool sameNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = a[i] >= 'A' && a[i] <= 'Z' ? char16_t(a[i] + 32) : a[i];
        const char16_t y = b[i] >= 'A' && b[i] <= 'Z' ? char16_t(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}
} // namespace

namespace VisitedLinkList {
namespace {
// The targets form a ring. It grows to SIZE entries, and from then on g_next names the oldest
// slot, which is overwritten next. Equal targets are not merged, so a link followed twice takes
// two slots.
std::vector<std::u16string> g_targets;
size_t g_next = 0;
int32_t g_total = 0, g_back = -1;
} // namespace

void Add(const std::u16string& target) {
    // Set before the count goes up, so it names the entry added before this one: -1 after the
    // first Add, 0 after the second, 1 after the third.
    g_back = g_total - 1;
    if (g_total < INT32_MAX) ++g_total;
    if (g_targets.size() < size_t(SIZE)) {
        g_targets.push_back(target);
        return;
    }
    g_targets[g_next] = target;
    g_next = (g_next + 1) % size_t(SIZE);
}

bool Contains(const std::u16string& target) {
    for (const std::u16string& t : g_targets)
        if (sameNoCase(t, target)) return true;
    return false;
}

void Clear() {
    g_targets.clear();
    g_next = 0;
    g_total = 0;
    g_back = -1;
}

int32_t Count() { return int32_t(g_targets.size()); }
int32_t Total() { return g_total; }

std::u16string Entry(int32_t n) {
    if (n < 0) return {};
    // The n-th Add, counted from 0, writes slot n % SIZE, so a running number finds its target
    // directly. Once the ring has gone round, an old number yields the newer target that took over
    // its slot.
    const size_t slot = size_t(n) % size_t(SIZE);
    return slot < g_targets.size() ? g_targets[slot] : std::u16string();
}

int32_t BackPosition() { return g_back; }
void SetBackPosition(int32_t position) { g_back = position; }
} // namespace VisitedLinkList

// ---- parsing -----------------------------------------------------------------------------

namespace {

char16_t lowerAscii(char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c - 'A' + 'a') : c; }

// True when the text begins with the ASCII word, case ignored (the zero never matches).
bool startsWith(const char16_t* text, const char* word) {
    // Only the start is compared, so "B" also matches `BR` and `BIG`. Callers must test the longer
    // words first. Both sides are lowered, so the case used in `word` doesn't matter.
    for (size_t i = 0; word[i]; ++i)
        if (!text[i] || lowerAscii(text[i]) != lowerAscii(char16_t(word[i]))) return false;
    return true;
}

// The closing tag's name (after "</") against a level's name over the name's length.
bool closes(const char16_t* text, const char16_t* name) {
    for (size_t i = 0; name[i]; ++i)
        if (!text[i] || lowerAscii(text[i]) != lowerAscii(name[i])) return false;
    return true;
}

// The tag's `>` from p on, or the terminating zero.
char16_t* tagEnd(char16_t* p) {
    while (*p && *p != '>') ++p;
    return p;
}

// A colour value at p: a colour name, else colour text; -1 unless within 0..0x7FFF.
int32_t colourAt(const char16_t* p) {
    int32_t c = UnicodeColorFromName(p);
    // Text is tried only when the name is unknown. Callers take -1 as "keep the colour you have",
    // so an unreadable value changes nothing.
    if (c < 0) c = UnicodeColorFromText(p);
    return c >= 0 && c <= 0x7FFF ? c : -1;
}

// Passes over what stands between an attribute name and its value.
const char16_t* skipToValue(const char16_t* p) {
    while (*p == '=' || *p == ' ' || *p == '"' || *p == '\'' || *p == '\t') ++p;
    return p;
}

// A quoted attribute value: from the next double quote (within the tag) up to the closing
// one, a backslash taking the next character literally, at most `max` characters kept.
// Returns where the scan ended (behind the closing quote, at the tag's `>`, or at the zero).
char16_t* readQuoted(char16_t* p, std::u16string* out, size_t max) {
    while (*p && *p != '"' && *p != '>') ++p;
    if (*p != '"') return p;
    ++p;
    // A `>` inside the quotes belongs to the value. Characters beyond `max` are dropped but still
    // passed over, so the scan ends behind the closing quote all the same. The value a\"b in the
    // source is kept as a"b.
    while (*p && *p != '"') {
        if (*p == '\\' && p[1]) ++p;
        if (out->size() < max) out->push_back(*p);
        ++p;
    }
    return *p ? p + 1 : p;
}

// The ALIGN attribute of DIV and P (from p to the tag's `>`): the style with its alignment
// bits replaced, or unchanged without ALIGN.
uint32_t alignedStyle(const char16_t* p, uint32_t style) {
    for (; *p && *p != '>'; ++p) {
        if (!startsWith(p, "ALIGN")) continue;
        const char16_t* v = skipToValue(p + 5);
        // Both bits go first, so ALIGN with any other word, such as LEFT, undoes a centring taken
        // over from an outer element.
        style &= ~(HTMLStyle::RIGHT | HTMLStyle::CENTER);
        if (startsWith(v, "CENTER")) style |= HTMLStyle::CENTER;
        else if (startsWith(v, "RIGHT")) style |= HTMLStyle::RIGHT;
        return style;
    }
    return style;
}

int32_t clampMargin(int32_t v) { return std::clamp(v, 0, HTMLDocument::MAX_MARGIN); }

} // namespace

HTMLDocument::HTMLDocument(const char16_t* text, uint32_t docFlags, int32_t colour)
    : textColour(colour), flags(docFlags) {
    // One working copy: the parser replaces some `<` and `>` by newlines.
    std::u16string copy(text ? text : u"");
    // An explicit zero ends the copy, because the scans below run on raw pointers until they meet
    // one. The copy may die with the constructor, since AddRun copies each run's characters.
    copy.push_back(0);
    char16_t* start = copy.data();
    char16_t* bodyEnd = nullptr;
    if (!(flags & (HTMLFlags::PLAIN_TEXT | HTMLFlags::LINKS_OFF))) start = ParseHead(start, &bodyEnd);
    // A zero written over the `<` of the closing body tag makes ParseBody stop there, so whatever
    // follows the body is never shown.
    if (bodyEnd) *bodyEnd = 0;
    // The two -1 values mean "no colour of its own" and "in no link". The document's text colour
    // is put in only at painting time, so a TEXT attribute of the body reaches all runs without a
    // colour.
    ParseBody(start, 0, -1, -1, 0, u"", 0);
}

void HTMLDocument::Clear() {
    runs.clear();
    links.clear();
    topMargin = rightMargin = bottomMargin = leftMargin = 0;
    textColour = backgroundColour = linkColour = visitedColour = 0;
    flags = 0;
    title.clear();
}

bool HTMLDocument::AddRun(const char16_t* first, const char16_t* end, uint32_t style, int32_t colour, int32_t link,
                          int32_t indent) {
    // `end` is exclusive and an empty run is accepted. Thus `<b>Hi</b>` gives three runs: an empty
    // one, "Hi" and another empty one. Run 0, which the box edits, is then the empty one. Once
    // MAX_RUNS is reached further text is dropped.
    if (!first || !end || end < first || runs.size() >= size_t(MAX_RUNS)) return false;
    auto run = std::make_unique<HTMLTextRun>();
    run->text.assign(first, end);
    // When both flags are set, ALL_BOLD wins and ALL_ITALIC has no effect.
    if (flags & HTMLFlags::ALL_BOLD) style |= HTMLStyle::BOLD;
    else if (flags & HTMLFlags::ALL_ITALIC) style |= HTMLStyle::ITALIC;
    run->style = style;
    run->colour = colour;
    run->link = link;
    run->indent = indent;
    runs.push_back(std::move(run));
    return true;
}

// Looks for the title and the body tag and returns where the body's text starts, or the start of
// the text when there is no complete body tag. Nothing is written here: the place of the closing
// body tag is reported through bodyEnd, which stays untouched if there is none.
char16_t* HTMLDocument::ParseHead(char16_t* text, char16_t** bodyEnd) {
    char16_t* bodyStart = nullptr;
    char16_t* titleStart = nullptr;
    bool quoted = false;
    for (char16_t* p = text; *p; ++p) {
        // A backslash takes the next character out of the scan, so an escaped quote or `<` starts
        // nothing. A double quote hides all tags up to the next double quote.
        if (*p == '\\') {
            if (!p[1]) break;
            ++p;
            continue;
        }
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted || *p != '<') continue;
        char16_t* tag = p + 1;
        if (startsWith(tag, "TITLE")) {
            char16_t* gt = tagEnd(tag);
            if (!*gt) break;
            titleStart = gt + 1;
            p = gt;
        } else if (titleStart && startsWith(tag, "/TITLE")) {
            // The title runs from behind the opening tag's `>` to the `<` at p and is cut at
            // MAX_NAME characters. Without a closing tag it stays empty.
            title.assign(titleStart, size_t(std::min<ptrdiff_t>(p - titleStart, MAX_NAME)));
            titleStart = nullptr;
        } else if (startsWith(tag, "BODY")) {
            // Attributes up to `>`: a pending attribute takes the first value read after it.
            enum : uint32_t { TEXT = 1, BGCOLOR = 2, LINK = 4, VLINK = 8, TOP = 16, BOTTOM = 32, LEFT = 64, RIGHT = 128 };
            static const struct {
                const char* name;
                uint32_t bit;
            } names[] = {{"TEXT", TEXT},           {"BGCOLOR", BGCOLOR},       {"LINK", LINK},
                         {"VLINK", VLINK},         {"TOPMARGIN", TOP},         {"BOTTOMMARGIN", BOTTOM},
                         {"LEFTMARGIN", LEFT},     {"RIGHTMARGIN", RIGHT}};
            uint32_t pending = 0;
            char16_t* q = tag + 4;
            // Walks the tag one position at a time. After a name is found, each following position
            // is tried as its value until one can be read, which is how `=` and quotes are passed.
            // Two names with no readable value between them share the next one.
            while (*q && *q != '>') {
                if (pending & (TEXT | BGCOLOR | LINK | VLINK)) {
                    const int32_t c = colourAt(q);
                    if (c >= 0) {
                        if (pending & TEXT) textColour = c;
                        if (pending & BGCOLOR) backgroundColour = c;
                        if (pending & LINK) linkColour = c;
                        if (pending & VLINK) visitedColour = c;
                        pending = 0;
                    }
                }
                if (pending & (TOP | BOTTOM | LEFT | RIGHT)) {
                    const int32_t m = UnicodeColorFromText(q);
                    if (m >= 0) {
                        if (pending & TOP) topMargin = clampMargin(m);
                        if (pending & BOTTOM) bottomMargin = clampMargin(m);
                        if (pending & LEFT) leftMargin = clampMargin(m);
                        if (pending & RIGHT) rightMargin = clampMargin(m);
                        pending = 0;
                    }
                }
                bool named = false;
                for (const auto& n : names) {
                    if (!startsWith(q, n.name)) continue;
                    pending |= n.bit;
                    // The whole name is skipped at once. Otherwise the scan would go on inside
                    // VLINK, find LINK there and set both colours from one value.
                    q += std::strlen(n.name);
                    named = true;
                    break;
                }
                if (!named) ++q;
            }
            if (!*q) break;
            bodyStart = q + 1;
            p = q;
        } else if (startsWith(tag, "/BODY")) {
            *bodyEnd = p;
            break;
        }
    }
    return bodyStart ? bodyStart : text;
}

// Parses one level and returns where it ended: at the `>` of its closing tag, from which the
// caller goes on, or at the terminating zero, which ends all outer levels as well. Style, colour,
// link and indent are passed by value, so the values of the outer level are back in force as soon
// as the call returns.
char16_t* HTMLDocument::ParseBody(char16_t* p, uint32_t style, int32_t colour, int32_t link, int32_t indent,
                                  const char16_t* name, int32_t depth) {
    // Plain text becomes a single run with its markup characters left in, which is what lets an
    // editable box treat run 0 as its whole text.
    if (flags & HTMLFlags::PLAIN_TEXT) {
        char16_t* end = p + UnicodeStrLen(p);
        AddRun(p, end, style, colour, link, indent);
        return end;
    }
    char16_t* runStart = p;
    bool quoted = false;
    while (*p) {
        if (*p == '\\') {
            // The escaped character is stepped over but the backslash is not removed: it remains
            // in the run's text.
            p += p[1] ? 2 : 1;
            continue;
        }
        if (*p == '"') {
            // Quotes in running text count too: tags between two double quotes are shown as text.
            // Each nested level starts unquoted.
            quoted = !quoted;
            ++p;
            continue;
        }
        if (quoted || *p != '<') {
            ++p;
            continue;
        }
        char16_t* tag = p + 1;
        if (!*tag) {
            // A `<` at the very end ends parsing.
            AddRun(runStart, p, style, colour, link, indent);
            return tag;
        }
        if (startsWith(tag, "/CENTER") || startsWith(tag, "/DIV") || startsWith(tag, "/P") || startsWith(tag, "/BQ")) {
            *p = '\n';
            // The end of a block ends its line. The `<` is turned into a newline and taken into
            // the run; the tag's name behind it is left intact for the tests below.
            AddRun(runStart, p + 1, style, colour, link, indent);
        } else {
            AddRun(runStart, p, style, colour, link, indent);
        }

        // What the tag opens: a new level from `levelStart` with these values.
        const bool canOpen = depth < MAX_DEPTH;
        // Must be looked up before open() runs, as that may overwrite this `>` with a newline,
        // after which a new search would run on into a later tag.
        char16_t* gt = tagEnd(tag);
        char16_t* levelStart = nullptr;
        uint32_t levelStyle = style;
        int32_t levelColour = colour, levelLink = link, levelIndent = indent;
        const char16_t* levelName = nullptr;
        const auto open = [&](const char16_t* n, uint32_t s, bool newline) {
            levelName = n;
            levelStyle = s;
            if (!*gt) return;
            if (newline) {
                *gt = '\n';
                // The overwritten `>` becomes the first character of the new level. So `<P>ab</P>`
                // yields the run "\nab\n", with a newline from each of its two tags.
                levelStart = gt;
            } else {
                levelStart = gt + 1;
            }
        };

        // The order of the tests matters, since startsWith compares only the beginning: all names
        // starting with B stand before B itself. With B first, `<BR>` would open a bold level
        // instead of breaking the line. Beyond MAX_DEPTH tags open nothing and their text joins
        // the current level, which bounds the recursion.
        if (canOpen && startsWith(tag, "BASEFONT")) {
            uint32_t s = style;
            for (const char16_t* a = tag + 8; *a && *a != '>'; ++a) {
                if (startsWith(a, "SIZE")) {
                    const char16_t* v = skipToValue(a + 4);
                    // An unreadable size counts as 4, the normal one. Sizes 1 to 3 become small, 5
                    // and above big, and both bits are cleared first, so SIZE=4 brings normal text
                    // back inside a big element.
                    int32_t size = 4;
                    if (startsWith(v, "BIG")) size = 7;
                    else if (startsWith(v, "small")) size = 1;
                    else if (*v >= '0' && *v <= '9') size = UnicodeAtoi(v);
                    s &= ~(HTMLStyle::SMALL | HTMLStyle::BIG);
                    if (size >= 1 && size <= 3) s |= HTMLStyle::SMALL;
                    else if (size >= 5) s |= HTMLStyle::BIG;
                } else if (startsWith(a, "COLOR")) {
                    const int32_t c = colourAt(skipToValue(a + 5));
                    if (c >= 0) levelColour = c;
                }
            }
            // No closing tag: the rest is parsed at the new level, whose end (the closing
            // tag of the enclosing element) ends this level too.
            if (!*gt) return gt;
            // The outer level's name is passed on, so its closing tag is recognised inside.
            // Returning the result directly ends both levels together. Each such tag uses up one
            // step of depth.
            return ParseBody(gt + 1, s, levelColour, link, indent, name, depth + 1);
        } else if (canOpen && startsWith(tag, "STRONG")) {
            // STRONG and EM exclude each other, as do small and BIG or the two alignments: the
            // inner element removes the other's bit rather than adding to it.
            open(u"STRONG", (style | HTMLStyle::STRONG) & ~HTMLStyle::EM, false);
        } else if (canOpen && startsWith(tag, "CENTER")) {
            open(u"CENTER", (style | HTMLStyle::CENTER) & ~HTMLStyle::RIGHT, true);
        } else if (canOpen && startsWith(tag, "small")) {
            open(u"small", (style | HTMLStyle::SMALL) & ~HTMLStyle::BIG, false);
        } else if (canOpen && startsWith(tag, "BIG")) {
            open(u"BIG", (style | HTMLStyle::BIG) & ~HTMLStyle::SMALL, false);
        } else if (canOpen && startsWith(tag, "DIV")) {
            open(u"DIV", alignedStyle(tag + 3, style), true);
        } else if (canOpen && startsWith(tag, "BQ")) {
            levelColour = 0x01E0;
            // The indent adds up with nesting: two quotes inside each other start at 40 pixels.
            levelIndent = indent + 20;
            open(u"BQ", style, true);
        } else if (startsWith(tag, "BR")) {
            // A line break at the same level.
            if (!*gt) return gt;
            *gt = '\n';
            // The newline that replaced the `>` opens the next run. The text before the tag has
            // already been added above, so nothing is taken twice.
            runStart = gt;
            p = gt + 1;
            continue;
        } else if (canOpen && startsWith(tag, "EM")) {
            open(u"EM", (style | HTMLStyle::EM) & ~HTMLStyle::STRONG, false);
        } else if (canOpen && tag[0] && lowerAscii(tag[0]) == 'h' && tag[1] >= '1' && tag[1] <= '6') {
            static const char16_t* const headings[] = {u"H1", u"H2", u"H3", u"H4", u"H5", u"H6"};
            const int32_t n = tag[1] - '1';
            // The heading bits follow one another from H1, so H3 (n = 2) is H1 << 2. The old
            // heading bit is cleared because a run carries only one heading.
            open(headings[n], (style & ~HTMLStyle::HEADINGS) | (HTMLStyle::H1 << n), false);
        } else if (canOpen && startsWith(tag, "B")) {
            open(u"B", style | HTMLStyle::BOLD, false);
        } else if (canOpen && startsWith(tag, "I")) {
            open(u"I", style | HTMLStyle::ITALIC, false);
        } else if (canOpen && startsWith(tag, "U")) {
            open(u"U", style | HTMLStyle::UNDERLINE, false);
        } else if (canOpen && startsWith(tag, "P")) {
            open(u"P", alignedStyle(tag + 1, style), true);
        } else if (canOpen && startsWith(tag, "A") && !(flags & HTMLFlags::LINKS_OFF) && link < 0 &&
                   links.size() < size_t(MAX_LINKS)) {
            // Reached only outside a link, so links never nest. When the limit is reached or links
            // are off, the tag is skipped and its text shown as plain text.
            auto record = std::make_unique<HTMLLink>();
            char16_t* a = tag + 1;
            while (*a && *a != '>') {
                if (startsWith(a, "INT")) {
                    record->internal = 1;
                    a += 3;
                } else if (startsWith(a, "NAME")) {
                    a = readQuoted(a + 4, &record->name, MAX_NAME);
                } else if (startsWith(a, "HREF")) {
                    // A target too long to keep whole is dropped, never followed cut short.
                    a = readQuoted(a + 4, &record->target, MAX_NAME + 1);
                    if (record->target.size() > size_t(MAX_NAME)) {
                        KVReport::error("HTMLDocument::ParseBody: a link target of more than %d characters was dropped.\n",
                                        MAX_NAME);
                        record->target.clear();
                    }
                } else {
                    ++a;
                }
            }
            gt = a; // the `>` behind the quoted values
            // A link with only a NAME is a jump mark. It looks like the text around it, but its
            // runs still carry the link's index, so painting records its height.
            const uint32_t s = record->target.empty() ? style : style | HTMLStyle::LINK;
            levelLink = int32_t(links.size());
            links.push_back(std::move(record));
            open(u"A", s, false);
        } else if (tag[0] == '/') {
            // Text before the tag was already added as a run, so the level can end at once. The
            // caller goes on behind the `>`.
            if (closes(tag + 1, name)) return gt;
        }
        // Anything else (and a closing tag of another element) is skipped.

        if (!*gt) return gt;
        if (levelName) {
            char16_t* end = ParseBody(levelStart, levelStyle, levelColour, levelLink, levelIndent, levelName, depth + 1);
            // The text ended inside the inner level. That level has added its last run itself, so
            // there is nothing left to add here.
            if (!*end) return end;
            gt = end;
        }
        runStart = gt + 1;
        p = gt + 1;
    }
    AddRun(runStart, p, style, colour, link, indent);
    return p;
}

// ---- layout ------------------------------------------------------------------------------

namespace {

// The advance of one unit in the current style: glyph offset + width + 1 (no 1 with
// shading), one more for bold and for italic; a blank the blank width; no glyph nothing.
int32_t advanceOf(char16_t u) {
    // Works with whatever style and font are set at the moment, so it must be called inside a
    // StyleScope. A glyph with offset 1 and width 6 advances by 8, in bold by 9 and in bold italic
    // by 10; shading takes 1 off.
    if (u == ' ') return UnicodeGetSpaceWidth();
    int32_t xo = 0, yo = 0, w = 0, h = 0;
    if (!UnicodeGetGlyph(u, &xo, &yo, &w, &h)) return 0;
    return xo + w + (UnicodeGetShade() ? 0 : 1) + (UnicodeIsBold() ? 1 : 0) + (UnicodeIsItalic() ? 1 : 0);
}

// Sets a style for the life of the scope and then puts back the style and font in effect
// before it, and the "previous" pair of the font services as well, so that scopes nest.
class StyleScope {
public:
    explicit StyleScope(uint32_t style) {
        m_style = UnicodeGetStyle();
        m_font = UnicodeGetFont();
        // The previous pair can be read only by switching back to it. It is noted, and the pair in
        // effect is put back before the new style is set.
        UnicodeRestoreStyle();
        m_previousStyle = UnicodeGetStyle();
        m_previousFont = UnicodeGetFont();
        put(m_style, m_font);
        UnicodeSetStyle(style);
    }
    ~StyleScope() {
        // The order rebuilds both pairs: the older values are set first, then the current ones on
        // top, which makes the older ones "previous" again. Walk depends on this, because the
        // width functions open further scopes while its own is still in force.
        put(m_previousStyle, m_previousFont);
        put(m_style, m_font);
    }
    StyleScope(const StyleScope&) = delete;
    StyleScope& operator=(const StyleScope&) = delete;

private:
    static void put(uint32_t style, int32_t font) {
        UnicodeSetStyle(style);
        UnicodeSetFont(font);
    }
    uint32_t m_style = 0, m_previousStyle = 0;
    int32_t m_font = 0, m_previousFont = 0;
};

uint16_t displayColour(int32_t colour) {
    const uint16_t c = uint16_t(colour & 0x7FFF);
    // A colour of 0 is passed through unwidened.
    return use565 && c ? Widen565(c) : c;
}



void invertCell(uint16_t* pixels, int32_t pitch, const ScreenRect& clip, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The cell is cut to the text rectangle, which Paint has already cut to the bitmap, so no
    // write can leave the pixels. A width of 0, as for a selected newline, changes nothing.
    const int32_t left = std::max(x, clip.left), right = std::min(x + w, clip.right);
    const int32_t top = std::max(y, clip.top), bottom = std::min(y + h, clip.bottom);
    for (int32_t yy = top; yy < bottom; ++yy)
        for (int32_t xx = left; xx < right; ++xx) {
            uint16_t& p = pixels[size_t(yy) * size_t(pitch) + size_t(xx)];
            p = HTMLInvertPixel(p);
        }
}

} // namespace

// One walk over runs first..last - 1 with the line rules of painting: 18-pixel lines,
// newlines (skipped in single-line documents, none for the document's first character),
// breaks at blanks and between characters that may break (unless wrapping is off), aligned
// line starts. The sink sees every character with its place.
struct HTMLDocument::Walk {
    HTMLDocument& doc;
    int32_t first = 0, last = 0;
    int32_t x0 = 0, lineEnd = 0;
    int32_t firstTop = 0;
    bool aligned = true;   // line starts follow the run's alignment (painting)
    bool ellipsis = false; // cut the line with "..." (painting with the flag)

    // `top` is the current line's upper edge and lineStartX the x at which it began. `k` counts
    // all characters of the walk from 1, newlines and dropped ones included, so in run 0 it is the
    // index plus 1.
    int32_t x = 0, top = 0, k = 0, lineStartX = 0, lines = 0;

    template <class Sink>
    void run(Sink& sink) {
        const bool single = doc.flags & HTMLFlags::SINGLE_LINE;
        const bool wrap = !(doc.flags & (HTMLFlags::SINGLE_LINE | HTMLFlags::NO_WRAP | HTMLFlags::ELLIPSIS));
        top = firstTop;
        x = lineStartX = x0 + (aligned ? doc.LineStartOffset(first, 0, lineEnd - x0) : indentOf(first));
        bool cut = false;
        for (int32_t r = first; r < last; ++r) {
            const HTMLTextRun& run = *doc.runs[size_t(r)];
            const uint32_t style = sink.runStyle(r);
            StyleScope scope(style);
            sink.runBegins(r, top);
            int32_t segmentX = x;
            const auto newLine = [&](int32_t nextRun, int32_t nextPos) {
                // The line's part of the run is reported before `top` changes, so a link broken
                // over two lines gets one rectangle on each.
                sink.segmentEnds(r, segmentX, x, top);
                top += LINE_HEIGHT;
                ++lines;
                cut = false;
                const int32_t offset = aligned ? doc.LineStartOffset(nextRun, nextPos, lineEnd - x0) : indentOf(nextRun);
                x = lineStartX = segmentX = x0 + offset;
            };
            const int32_t n = int32_t(run.text.size());
            for (int32_t i = 0; i < n; ++i) {
                const char16_t u = run.text[size_t(i)];
                ++k;
                if (u == '\n') {
                    // The newline has already been counted in k, so caret and selection indexes
                    // stay right although the sink is not told of it.
                    if (single) continue;
                    sink.character(r, i, k, u, x, top, 0);
                    // A document that starts with a block, such as `<P>ab`, has its newline as the
                    // first character (k = 1) and so gets no empty line on top.
                    if (k > 1) {
                        newLine(r, i + 1);
                    } else if (aligned) {
                        // The document's first newline opens no line; the line it stood
                        // before starts with what follows it.
                        x = lineStartX = segmentX = x0 + doc.LineStartOffset(r, i + 1, lineEnd - x0);
                    }
                    continue;
                }
                if (cut) continue;
                // The rest of the line gives way to the dots when the next three characters don't
                // fit. At x 100 with three characters of 8 pixels and the line end at 120, 124 is
                // too far. Characters are then only counted until a newline starts the next line.
                if (ellipsis && x + doc.TailWidth(r, i, 3) >= lineEnd) {
                    sink.ellipsis(x, top);
                    cut = true;
                    continue;
                }
                const int32_t adv = advanceOf(u);
                // A line must hold something before it may break. A word wider than the whole line
                // is thus placed and clipped instead of being moved down again and again.
                if (wrap && x > lineStartX) {
                    // The blank is judged together with the word after it. At x 90, with a blank
                    // of 5, a word of 30 and the line end at 120, 125 is too far: the blank is
                    // dropped and the word starts the next line.
                    if (u == ' ' && x + adv + doc.WordWidth(r, i + 1) >= lineEnd) {
                        sink.character(r, i, k, u, x, top, -1); // the dropped blank
                        newLine(r, i + 1);
                        continue;
                    }
                    if (u != ' ' && i > 0 && UnicodeCanBreakBetween(run.text[size_t(i) - 1], u) &&
                        x + doc.WordWidth(r, i) >= lineEnd)
                        newLine(r, i);
                }
                sink.character(r, i, k, u, x, top, adv);
                x += adv;
            }
            sink.segmentEnds(r, segmentX, x, top);
            sink.runEnds(r, k, x, top);
        }
    }

    int32_t indentOf(int32_t r) const { return r < int32_t(doc.runs.size()) ? doc.runs[size_t(r)]->indent : 0; }
};

bool HTMLDocument::RunFits(int32_t r, int32_t available) {
    if (r < 0 || r >= RunCount()) return true;
    const HTMLTextRun& run = *runs[size_t(r)];
    StyleScope scope(run.style);
    int32_t w = 0;
    for (char16_t u : run.text) {
        // The run is measured as if it stood on a single line. Adding stops once the width is
        // reached, so long text costs little.
        if (u == '\n') continue;
        w += advanceOf(u);
        if (w >= available) return false;
    }
    return true;
}

int32_t HTMLDocument::TailWidth(int32_t r, int32_t pos, int32_t count) {
    if (r < 0 || r >= RunCount()) return 0;
    const HTMLTextRun& run = *runs[size_t(r)];
    StyleScope scope(run.style);
    int32_t w = 0;
    for (int32_t i = pos; i < int32_t(run.text.size()) && i < pos + count; ++i) w += advanceOf(run.text[size_t(i)]);
    return w;
}

int32_t HTMLDocument::WordWidth(int32_t r, int32_t pos) {
    int32_t w = 0;
    // A word may go on across runs, as in `un<b>do</b>`, and each part is measured in its own
    // run's style. It ends at a blank, a newline or a place where a break is allowed; a blank at
    // `pos` itself gives 0.
    for (; r >= 0 && r < RunCount(); ++r, pos = 0) {
        const HTMLTextRun& run = *runs[size_t(r)];
        StyleScope scope(run.style);
        const int32_t n = int32_t(run.text.size());
        for (int32_t i = pos; i < n; ++i) {
            const char16_t u = run.text[size_t(i)];
            if (u == ' ' || u == '\n') return w;
            w += advanceOf(u);
            if (i + 1 < n && UnicodeCanBreakBetween(u, run.text[size_t(i) + 1])) return w;
        }
    }
    return w;
}

int32_t HTMLDocument::LineStartOffset(int32_t r, int32_t pos, int32_t available) {
    if (r < 0 || r >= RunCount()) return 0;
    // A line that begins at the run's end begins in the next run.
    if (pos >= int32_t(runs[size_t(r)]->text.size()) && r + 1 < RunCount()) {
        ++r;
        pos = 0;
    }
    const HTMLTextRun& start = *runs[size_t(r)];
    const int32_t indent = start.indent;
    // The style of the run in which the line begins decides for the whole line. Left-aligned lines
    // need no measuring and return here.
    if (!(start.style & (HTMLStyle::RIGHT | HTMLStyle::CENTER))) return indent;
    const bool wrap = !(flags & (HTMLFlags::SINGLE_LINE | HTMLFlags::NO_WRAP | HTMLFlags::ELLIPSIS));
    int32_t w = 0;
    bool done = false;
    for (int32_t q = r; q < RunCount() && !done; ++q, pos = 0) {
        const HTMLTextRun& run = *runs[size_t(q)];
        StyleScope scope(run.style);
        for (int32_t i = pos; i < int32_t(run.text.size()); ++i) {
            const char16_t u = run.text[size_t(i)];
            if (u == '\n') {
                done = true;
                break;
            }
            const int32_t adv = advanceOf(u);
            if (wrap && w > 0) {
                // These are the break tests of Walk::run and must change along with them. If the
                // two disagreed about where a line ends, the line would be placed for a width it
                // doesn't have.
                if (u == ' ' && w + adv + WordWidth(q, i + 1) >= available) {
                    done = true;
                    break;
                }
                if (u != ' ' && i > 0 && UnicodeCanBreakBetween(run.text[size_t(i) - 1], u) &&
                    w + WordWidth(q, i) >= available) {
                    done = true;
                    break;
                }
            }
            w += adv;
        }
    }
    // With 200 pixels available, no indent and a line of 79, room is 120: a right-aligned line
    // starts at 120, a centred one at 60. The 1 taken off makes a right-aligned line end one pixel
    // before the line end; otherwise the `>=` test in the walk would push its last word down.
    int32_t room = available - indent - w - 1;
    if (start.style & HTMLStyle::CENTER) room /= 2;
    return room < 0 ? indent : indent + room;
}

int32_t HTMLDocument::Paint(uint16_t* pixels, int32_t width, int32_t height, const ScreenRect& clipIn, int32_t scroll,
                            int32_t caret, int32_t selectionEnd, bool fill) {
    // Cleared before any early return, so that after a painting that drew nothing LinkAt can't hit
    // rectangles of an older one.
    for (auto& link : links) {
        link->rects.clear();
        link->anchorY = -1;
    }
    if (!pixels || width <= 0 || height <= 0) return 0;
    // The clip is forced into the bitmap and never inverted. All later pixel writes rely on it
    // alone, as there is no other bounds check.
    ScreenRect clip{std::clamp(clipIn.left, 0, width), std::clamp(clipIn.top, 0, height),
                    std::clamp(clipIn.right, 0, width), std::clamp(clipIn.bottom, 0, height)};
    if (clip.right < clip.left) clip.right = clip.left;
    if (clip.bottom < clip.top) clip.bottom = clip.top;
    if (scroll < 0) scroll = 0;
    if (fill) {
        const uint16_t bg = displayColour(backgroundColour);
        for (int32_t yy = clip.top; yy < clip.bottom; ++yy)
            std::fill(pixels + size_t(yy) * size_t(width) + size_t(clip.left),
                      pixels + size_t(yy) * size_t(width) + size_t(clip.right), bg);
    }
    if (!UnicodeFontsLoaded()) LoadUnicodeFont();
    bool mapped = false;
    for (int32_t f = 0; f < UNICODE_FONT_COUNT; ++f) mapped = mapped || UnicodeFontMapped(f);
    // Without fonts or runs the height is 0; the caller then ends up with the smallest scroll
    // range.
    if (!UnicodeFontsLoaded() || !mapped || runs.empty()) return 0;

    const int32_t selLow = std::min(caret, selectionEnd), selHigh = std::max(caret, selectionEnd);
    const bool shade = UnicodeGetShade();

    struct PaintSink {
        HTMLDocument& doc;
        uint16_t* pixels;
        int32_t pitch;
        ScreenRect clip;
        int32_t scroll, caret, selLow, selHigh, available;
        bool shade;
        uint16_t colour = 0;
        bool underline = false, bold = false, italic = false;

        void put(int32_t px, int32_t py, uint16_t c) {
            if (px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom)
                pixels[size_t(py) * size_t(pitch) + size_t(px)] = c;
        }
        uint32_t runStyle(int32_t r) {
            HTMLTextRun& run = *doc.runs[size_t(r)];
            int32_t c = run.colour < 0 ? doc.textColour : run.colour;
            // A link's colour overrides any colour set by the markup. It is looked up at each
            // painting, so a target followed in one document shows as visited in others too.
            if ((run.style & HTMLStyle::LINK) && run.link >= 0 && run.link < doc.LinkCount()) {
                const HTMLLink& link = *doc.links[size_t(run.link)];
                c = link.clicked || VisitedLinkList::Contains(link.target) ? doc.visitedColour : doc.linkColour;
            }
            colour = displayColour(c);
            uint32_t style = run.style;
            if ((doc.flags & HTMLFlags::SHRINK) && !doc.RunFits(r, available)) {
                bool fits = false;
                if (style & HTMLStyle::BIG) {
                    const uint32_t kept = run.style;
                    // RunFits reads the style from the run itself, so the smaller one is put in
                    // for the test and the old one restored. First BIG is taken away; if that is
                    // not enough, or the run was not BIG, it becomes SMALL.
                    run.style = style & ~HTMLStyle::BIG;
                    fits = doc.RunFits(r, available);
                    run.style = kept;
                    style &= ~HTMLStyle::BIG;
                }
                if (!fits) style = (style & ~HTMLStyle::BIG) | HTMLStyle::SMALL;
            }
            return style;
        }
        void runBegins(int32_t r, int32_t top) {
            underline = UnicodeIsUnderlined();
            bold = UnicodeIsBold();
            italic = UnicodeIsItalic();
            const HTMLTextRun& run = *doc.runs[size_t(r)];
            // A link may span several runs; only the first sets the height. Adding the scroll
            // makes it independent of the current view: a top of 50 at scroll 36 gives 86, the
            // same as a top of 86 at scroll 0.
            if (run.link >= 0 && run.link < doc.LinkCount() && doc.links[size_t(run.link)]->anchorY == -1)
                doc.links[size_t(run.link)]->anchorY = scroll + top;
        }
        void character(int32_t r, int32_t, int32_t k, char16_t u, int32_t x, int32_t top, int32_t adv) {
            // k is one more than the index, so caret 2 and selection end 5 mark k 3 to 5, the
            // characters 2, 3 and 4. With both ends equal nothing is selected.
            const bool selected = k > selLow && k <= selHigh;
            if (adv < 0) return; // a blank dropped at a line break
            if (u != '\n' && u != ' ') drawGlyph(u, x, top);
            if (underline && adv > 0)
                for (int32_t xx = x; xx < x + adv; ++xx) put(xx, top + UNICODE_UNDERLINE_ROW, colour);
            // Without a selection on it, the character at the caret gets its first pixel column
            // inverted. This also works for a newline, whose advance is 0, so a caret at a line's
            // end is visible.
            if (selected) invertCell(pixels, pitch, clip, x, top, adv, LINE_HEIGHT);
            else if (r == 0 && k == caret + 1) invertCell(pixels, pitch, clip, x, top, 1, LINE_HEIGHT);
        }
        void drawGlyph(char16_t u, int32_t x, int32_t top) {
            int32_t xo = 0, yo = 0, w = 0, h = 0;
            const uint8_t* rows = UnicodeGetGlyph(u, &xo, &yo, &w, &h);
            if (!rows || w <= 0 || h <= 0) return;
            // Each glyph row is padded to whole bytes, highest bit first: a glyph 10 wide takes 2
            // bytes a row.
            const int32_t rowBytes = (w + 7) / 8;
            // Halves each colour channel; the mask removes the bits shifted over from the
            // neighbouring channel. White, 0x7FFF, becomes 0x3DEF, which is 15 in each channel
            // instead of 31.
            const uint16_t half = uint16_t((colour >> 1) & 0x3DEF);
            for (int32_t row = 0; row < h; ++row) {
                // The slant moves a row one pixel to the right for every two rows above the
                // lowest: in a glyph 12 high the top row moves by 5 and the bottom one not at all.
                const int32_t shift = italic ? (h - row - 1) / 2 : 0;
                bool first = true;
                for (int32_t col = 0; col < w; ++col) {
                    if (!(rows[size_t(row) * size_t(rowBytes) + size_t(col / 8)] & (0x80 >> (col % 8)))) continue;
                    const int32_t px = x + xo + col + shift, py = top + yo + row;
                    put(px, py, shade && first ? half : colour);
                    if (bold) put(px + 1, py, colour);
                    first = false;
                }
            }
        }
        void ellipsis(int32_t x, int32_t top) {
            for (int i = 0; i < 3; ++i) {
                drawGlyph('.', x, top);
                x += advanceOf('.');
            }
        }
        void segmentEnds(int32_t r, int32_t startX, int32_t endX, int32_t top) {
            const HTMLTextRun& run = *doc.runs[size_t(r)];
            if (run.link < 0 || run.link >= doc.LinkCount()) return;
            HTMLLink& link = *doc.links[size_t(run.link)];
            // The rectangles are in bitmap coordinates at the present scroll, so they hold only
            // until the next painting. Lines beyond MAX_RECTS are painted but can't be clicked.
            if (int32_t(link.rects.size()) < HTMLLink::MAX_RECTS)
                link.rects.push_back(ScreenRect{startX, top, std::min(endX, clip.right), top + LINE_HEIGHT});
        }
        // The caret behind the first run's last character (the caret is an index of the
        // first run, the text an editable box edits).
        void runEnds(int32_t r, int32_t lastK, int32_t x, int32_t top) {
            if (r == 0 && caret >= 0 && caret == lastK)
                invertCell(pixels, pitch, clip, x, top, 1, LINE_HEIGHT);
        }
    };

    Walk walk{*this};
    walk.first = 0;
    walk.last = (flags & HTMLFlags::FIRST_RUN_ONLY) ? 1 : RunCount();
    walk.x0 = clip.left + leftMargin;
    walk.lineEnd = clip.right - rightMargin;
    walk.firstTop = clip.top + topMargin - scroll;
    walk.ellipsis = flags & HTMLFlags::ELLIPSIS;
    // The braces fill the sink's fields in the order of their declaration, so the two must be
    // changed together. The width available is the line's, without the margins.
    PaintSink sink{*this, pixels, width, clip, scroll, caret, selLow, selHigh, walk.lineEnd - walk.x0, shade};
    walk.run(sink);
    // The difference of the tops is free of the scroll offset, which is in both. Ten lines with
    // margins of 5 and 5 give 10 + 162 + 18 = 190. The last line's own height has to be added, as
    // `top` is its upper edge.
    const int64_t content = int64_t(topMargin) + bottomMargin + int64_t(walk.top - walk.firstTop) + LINE_HEIGHT;
    return int32_t(std::min<int64_t>(content, INT32_MAX));
}

int32_t HTMLDocument::LinkAt(int32_t x, int32_t y, std::u16string* target) {
    if (target) target->clear();
    for (auto& link : links) {
        bool inside = false;
        for (const ScreenRect& r : link->rects)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) inside = true;
        if (!inside) continue;
        // A jump mark without a target does nothing, and the search ends there.
        if (link->target.empty()) return -1;
        link->clicked = 1;
        // With a target the result is the internal flag and `target` is filled. For a "#" link
        // `target` stays empty and the result is the anchor's height, or -1 when no link has that
        // name or it was not reached in the last painting.
        if (link->target[0] != '#') {
            if (target) *target = link->target;
            VisitedLinkList::Add(link->target);
            return link->internal;
        }
        const std::u16string anchor = link->target.substr(1);
        for (const auto& other : links)
            if (sameNoCase(other->name, anchor)) return other->anchorY;
        return -1;
    }
    return -1;
}

namespace {

// Records where the characters of the first run lie (x relative to the line's start).
struct HitSink {
    int32_t wantIndex = -1;   // CaretPosition: the index asked for
    int32_t pointX = 0, pointLine = 0;
    // results
    int32_t foundX = -1, foundLine = -1;
    int32_t hitIndex = -1;    // CharIndexAt
    int32_t lineFirst = -1, lineLast = -1; // first index of the point's line, index after its last
    const HTMLDocument* doc = nullptr;
    uint32_t runStyle(int32_t r) { return doc->runs[size_t(r)]->style; }
    void runBegins(int32_t, int32_t) {}
    void character(int32_t, int32_t i, int32_t, char16_t, int32_t x, int32_t top, int32_t adv) {
        // The walk of the hit tests starts at 0 without scroll or margin, so `top` is a multiple
        // of the line height and the division gives the line number.
        const int32_t line = top / HTMLDocument::LINE_HEIGHT;
        if (i == wantIndex && foundLine < 0) {
            foundX = x;
            foundLine = line;
        }
        if (line == pointLine) {
            if (lineFirst < 0) lineFirst = i;
            lineLast = i + 1;
            // Newlines (advance 0) and dropped blanks (-1) extend the line's range above but can't
            // be hit themselves.
            if (hitIndex < 0 && adv > 0 && pointX >= x && pointX < x + adv) hitIndex = i;
        }
    }
    void ellipsis(int32_t, int32_t) {}
    void segmentEnds(int32_t, int32_t, int32_t, int32_t) {}
    void runEnds(int32_t, int32_t, int32_t x, int32_t top) {
        endX = x;
        endLine = top / HTMLDocument::LINE_HEIGHT;
    }
    int32_t endX = 0, endLine = 0;
};

} // namespace

// The first run alone, left-aligned from the text rectangle's left edge (the hit tests of
// an editable box's text).
template <class Sink>
void HTMLDocument::WalkFirstRun(Sink& sink, const ScreenRect& textRect) {
    Walk walk{*this};
    walk.first = 0;
    walk.last = 1;
    // Line starts use only the run's indent here. The callers make sure that run 0 exists.
    walk.aligned = false;
    walk.x0 = textRect.left + leftMargin;
    walk.lineEnd = textRect.right - rightMargin;
    walk.firstTop = 0;
    walk.run(sink);
}

int32_t HTMLDocument::CharIndexAt(int32_t x, int32_t y, const ScreenRect& textRect, int32_t scroll) {
    if ((flags & HTMLFlags::READ_ONLY) || runs.empty()) return -1;
    const int64_t docY = int64_t(y) + scroll - textRect.top - topMargin;
    if (docY < 0) return -1;
    HitSink sink;
    sink.doc = this;
    sink.pointLine = int32_t(std::min<int64_t>(docY / LINE_HEIGHT, INT32_MAX));
    sink.pointX = x;
    WalkFirstRun(sink, textRect);
    const int32_t length = int32_t(runs[0]->text.size());
    // Below the text the caret goes behind the last character.
    if (sink.pointLine > sink.endLine) return length;
    if (sink.hitIndex >= 0) return sink.hitIndex;
    // A line without characters is normally the empty one behind a final newline, so the caret
    // goes to the end of the text.
    if (sink.lineFirst < 0) return sink.pointLine == sink.endLine ? length : 0;
    if (x < textRect.left + leftMargin + runs[0]->indent) return sink.lineFirst;
    // Right of the line's text: behind its last character (a line ended by a newline keeps
    // the caret before the newline).
    if (sink.pointLine == sink.endLine) return length;
    int32_t after = sink.lineLast;
    // lineLast is one past the line's last character. In "ab \ncd" the first line gives 4; the
    // newline takes it to 3 and the blank to 2. A blank dropped at a wrap is handled alike: behind
    // it the index would already belong to the next line.
    if (after > 0 && after <= length && runs[0]->text[size_t(after) - 1] == '\n') --after;
    if (after > 0 && after <= length && runs[0]->text[size_t(after) - 1] == ' ') --after;
    return after;
}

bool HTMLDocument::CaretPosition(int32_t index, int32_t* x, int32_t* y, const ScreenRect& textRect, int32_t scroll) {
    if ((flags & HTMLFlags::READ_ONLY) || runs.empty() || index < 0) return false;
    HitSink sink;
    sink.doc = this;
    sink.wantIndex = index;
    // No line has the number -1, so the sink does only the search for the index and no point test.
    sink.pointLine = -1;
    WalkFirstRun(sink, textRect);
    int32_t cx = sink.foundX, line = sink.foundLine;
    if (line < 0) {
        // At (or past) the end: behind the last character.
        cx = sink.endX;
        line = sink.endLine;
    }
    if (x) *x = cx;
    // The reverse of the conversion in CharIndexAt. The result may lie above or below the text
    // rectangle, and ScrollCaretIntoView uses just that to tell how far to scroll.
    if (y) *y = int32_t(std::clamp<int64_t>(int64_t(textRect.top) + topMargin - scroll + int64_t(LINE_HEIGHT) * line,
                                            INT32_MIN, INT32_MAX));
    return true;
}
