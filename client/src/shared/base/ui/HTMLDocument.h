// The HTML text of the text boxes: a small, forgiving subset of HTML turned into styled
// text runs and links, laid out in 18-pixel lines inside a rectangle of a 16-bit bitmap,
// painted there, and asked which link, which character or which caret place lies where.
//
// The subset: tag and attribute names are compared without ASCII case, as prefixes of the
// text after the `<` (so the order of the tests decides: B also matches BR); tags outside it
// are skipped; there are no character entities; a backslash makes the next character plain
// text and stays in the text; a double quote in running text switches a quoted state in
// which `<` opens no tag. The text comes from servers and other players: every scan ends at
// the terminating zero, nesting is bounded (MAX_DEPTH), tables are bounded (MAX_RUNS,
// MAX_LINKS) and margins are clamped.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/ScreenRect.h"

// The flag word shared by an HTMLBox and its document.
namespace HTMLFlags {
constexpr uint32_t SINGLE_LINE = 0x0001;   // no wrapping, newlines skipped
constexpr uint32_t READ_ONLY = 0x0002;     // no caret, selection or editing
constexpr uint32_t NO_SCROLLBAR = 0x0004;  // (box) no scroll bar
constexpr uint32_t NO_WRAP = 0x0008;       // no word wrapping
constexpr uint32_t ELLIPSIS = 0x0010;      // single line cut with "..."
constexpr uint32_t PLAIN_TEXT = 0x0020;    // no tags, no head
constexpr uint32_t LINKS_OFF = 0x0040;     // A tags are skipped
constexpr uint32_t BORDERLESS = 0x0080;    // no frame; the background colour is filled
constexpr uint32_t SHRINK = 0x0100;        // a run that does not fit one line gets a smaller font
constexpr uint32_t PRESS_REPORTS = 0x0200; // (box) a press reports the box to its parent as a button
constexpr uint32_t FIRST_RUN_ONLY = 0x0400;
constexpr uint32_t ALL_BOLD = 0x0800;
constexpr uint32_t ALL_ITALIC = 0x1000;
constexpr uint32_t SMALL_FRAME = 0x2000;   // (box) frame arts 3000-3008
} // namespace HTMLFlags

// Style bits of a run (the Unicode font services map them to a font and to bold, italic
// and underline).
namespace HTMLStyle {
constexpr uint32_t SMALL = 0x00002;
constexpr uint32_t BIG = 0x00004;
constexpr uint32_t ITALIC = 0x00008;
constexpr uint32_t BOLD = 0x00010;
constexpr uint32_t UNDERLINE = 0x00020;
constexpr uint32_t EM = 0x00040;
constexpr uint32_t STRONG = 0x00080;
constexpr uint32_t H1 = 0x00100; // H2..H6 follow as 0x200 .. 0x2000
constexpr uint32_t HEADINGS = 0x03F00;
constexpr uint32_t RIGHT = 0x04000;
constexpr uint32_t CENTER = 0x08000;
constexpr uint32_t LINK = 0x10000;
} // namespace HTMLStyle

struct HTMLTextRun {
    std::u16string text;  // may hold newline characters (10)
    int32_t colour = -1;  // 15-bit; -1 = the document's text colour
    uint32_t style = 0;
    int32_t link = -1;    // index into the links; -1 = not inside a link
    int32_t indent = 0;   // pixels added to the start of a left-aligned line
};

struct HTMLLink {
    static constexpr int32_t MAX_RECTS = 50;
    std::u16string name;   // NAME, at most 255 characters
    std::u16string target; // HREF, at most 255 characters
    uint8_t internal = 0;  // the tag had an INT attribute
    uint8_t clicked = 0;
    int32_t anchorY = -1;  // document y of its first line at the last paint
    std::vector<ScreenRect> rects; // one per line segment, rebuilt at every paint
};

// The last VISITED_LINKS followed link targets of the whole process, kept as a ring.
namespace VisitedLinkList {
constexpr int32_t SIZE = 500;
void Add(const std::u16string& target);
// True when the target equals (ASCII case ignored) a kept one.
bool Contains(const std::u16string& target);
void Clear();
int32_t Count();
// Every target added since the last Clear; entry n (the n-th added, from 0) is kept while
// it is one of the newest SIZE.
int32_t Total();
// Entry n modulo SIZE (empty when that slot is unused).
std::u16string Entry(int32_t n);
// The web page window's history position: the entry its Back button shows next (-1:
// none). Add sets it to the entry added before the new one.
int32_t BackPosition();
void SetBackPosition(int32_t position);
} // namespace VisitedLinkList

// A selected or inverted pixel: its complement within the display's pixel format; a result
// of 0 (the transparent value) becomes 1, so that inverted white stays drawn.
uint16_t HTMLInvertPixel(uint16_t pixel);

class HTMLDocument {
public:
    static constexpr int32_t MAX_RUNS = 2000;
    static constexpr int32_t MAX_LINKS = 500;
    static constexpr int32_t MAX_NAME = 255;  // title, link names and targets
    // Elements open at once; a deeper opening tag is skipped like an unknown one.
    static constexpr int32_t MAX_DEPTH = 64;
    // BODY margins are taken within 0..MAX_MARGIN.
    static constexpr int32_t MAX_MARGIN = 1000;
    static constexpr int32_t LINE_HEIGHT = 18;

    // Parses a zero-terminated text (null counts as empty) with the box's flags; runs
    // without a colour of their own take `textColour`.
    HTMLDocument(const char16_t* text, uint32_t flags, int32_t textColour);
    HTMLDocument(const HTMLDocument&) = delete;
    HTMLDocument& operator=(const HTMLDocument&) = delete;

    void Clear();
    // Appends a run of first..end (end exclusive); false when a pointer is null, end lies
    // before first, or the table is full. An empty run is stored too.
    bool AddRun(const char16_t* first, const char16_t* end, uint32_t style, int32_t colour, int32_t link,
                int32_t indent);

    // Paints into a bitmap of width x height pixels (rows `width` apart) inside `clip`,
    // scrolled by `scroll` pixels, with the caret and the selection end (character indexes
    // of the first run, -1 none), filling the clip with the background colour first when
    // `fill`. Returns the content height (0 when nothing can be painted).
    int32_t Paint(uint16_t* pixels, int32_t width, int32_t height, const ScreenRect& clip, int32_t scroll,
                  int32_t caret, int32_t selectionEnd, bool fill);
    // The link under a bitmap point of the last paint: -1 for none, for an empty target or
    // a "#" target naming no anchor; for "#name" the anchor's y; otherwise the link's
    // internal flag (0 or 1) with its target copied to `target`.
    int32_t LinkAt(int32_t x, int32_t y, std::u16string* target);
    // Hit tests on the first run (an editable box's text); -1 / false when read-only.
    int32_t CharIndexAt(int32_t x, int32_t y, const ScreenRect& textRect, int32_t scroll);
    bool CaretPosition(int32_t index, int32_t* x, int32_t* y, const ScreenRect& textRect, int32_t scroll);

    // Measures (each sets the run's style and puts the previous one back).
    bool RunFits(int32_t run, int32_t available);
    int32_t TailWidth(int32_t run, int32_t pos, int32_t count);
    int32_t WordWidth(int32_t run, int32_t pos);
    int32_t LineStartOffset(int32_t run, int32_t pos, int32_t available);

    int32_t RunCount() const { return int32_t(runs.size()); }
    int32_t LinkCount() const { return int32_t(links.size()); }

    int32_t topMargin = 0, rightMargin = 0, bottomMargin = 0, leftMargin = 0;
    int32_t textColour = 0;
    int32_t backgroundColour = 0; // 0 = transparent
    int32_t linkColour = 0x001F;
    int32_t visitedColour = 0x7C00;
    uint32_t flags = 0;
    std::u16string title = u"KELVARN ONLINE";
    std::vector<std::unique_ptr<HTMLTextRun>> runs;
    std::vector<std::unique_ptr<HTMLLink>> links;

private:
    struct Walk;
    template <class Sink>
    void WalkFirstRun(Sink& sink, const ScreenRect& textRect);
    char16_t* ParseHead(char16_t* text, char16_t** bodyEnd);
    char16_t* ParseBody(char16_t* p, uint32_t style, int32_t colour, int32_t link, int32_t indent,
                        const char16_t* name, int32_t depth);
};
