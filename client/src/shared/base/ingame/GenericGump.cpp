/*
 * Turns a server's layout string into a tree of elements, paints the showing ones into one frame
 * and answers the server with a button number, the switches that are set and the entry texts. The
 * constructor parses first and then draws. m_all owns the elements in the order they came, while
 * next, firstChild and parent link the same objects into the tree that drawing, hit tests and
 * replies walk. Presses, clicks and keys change an element's state and then call Redraw, which
 * composes the frame anew. A reply button only notes its number; the mouse release sends the reply
 * and closes the window once the elements are done.
 */
#include "ingame/GenericGump.h"

#include "core/KVReport.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "ingame/IngameHooks.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/PacketCodec.h"
#include "render/SkipDrawHandler.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/GumpCompose.h"
#include "ui/HTMLBox.h"
#include "ui/MouseManager.h"

#include <algorithm>
#include <cstring>

namespace {

// The most pixels one redraw composes; elements past it are left out (a hostile layout of
// thousands of screen-sized frames would otherwise stall the frame).
constexpr int64_t MAX_DRAW_AREA = int64_t(4) * GENERIC_MAX_BITMAP * GENERIC_MAX_BITMAP;
// Margin around a line of text in its scratch image (the outline and glyph offsets).
constexpr int32_t TEXT_MARGIN = 8;
const char16_t kEllipsis[] = u"...";

// A negative layout number becomes 0, so no element starts left of or above the frame.
int32_t clampCoord(int32_t v) { return std::clamp(v, 0, GENERIC_MAX_COORD); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The pixel budget of the redraw in progress.
int64_t g_drawBudget = MAX_DRAW_AREA;
bool g_budgetReported = false;

// Charges w times h pixels to the budget and tells whether the piece may be drawn. The product is
// taken in 64 bits because two large sides could overflow 32. A refused piece costs nothing, so a
// smaller one may still pass: with 1000 pixels left, 40 by 30 (1200) is refused and 20 by 30 (600)
// then fits.
bool takeArea(int32_t w, int32_t h) {
    const int64_t area = int64_t(std::max(w, 0)) * std::max(h, 0);
    if (area <= g_drawBudget) {
        g_drawBudget -= area;
        return true;
    }
    if (!g_budgetReported)
        KVReport::error("GenericGump::Redraw: the layout draws more than %lld pixels; the rest is left out\n",
                        static_cast<long long>(MAX_DRAW_AREA));
    g_budgetReported = true;
    return false;
}

// Copies the non-zero pixels of a scratch image to (x, y) of the frame, widened to 5-6-5
// when the display uses it.
void copyOpaque(const FrameBitmap& from, FrameBitmap& to, int32_t x, int32_t y, bool widen) {
    for (int32_t row = 0; row < from.height; ++row) {
        const int32_t ty = y + row;
        // Pixels outside the frame are skipped, so a piece may overhang an edge; GrowBitmap stops
        // at GENERIC_MAX_BITMAP, and elements can reach past that.
        if (ty < 0 || ty >= to.height) continue;
        for (int32_t col = 0; col < from.width; ++col) {
            const int32_t tx = x + col;
            if (tx < 0 || tx >= to.width) continue;
            const uint16_t p = from.at(col, row);
            if (p) to.pixels[size_t(ty) * size_t(to.pitch) + size_t(tx)] = widen ? Widen565(p) : p;
        }
    }
}

// Every empty pixel next to a drawn one (eight neighbours) becomes 1, a dark outline; the
// outermost rows and columns are left alone.
void OutlineTextPixels(FrameBitmap& image) {
    // Neighbours are looked up in a copy made before the first write. In the image itself each new
    // outline pixel would count as drawn, and the outline would spread.
    const FrameBitmap drawn = image;
    for (int32_t y = 1; y + 1 < image.height; ++y)
        for (int32_t x = 1; x + 1 < image.width; ++x) {
            if (drawn.at(x, y)) continue;
            bool near = false;
            for (int32_t dy = -1; dy <= 1 && !near; ++dy)
                for (int32_t dx = -1; dx <= 1 && !near; ++dx) near = drawn.at(x + dx, y + dy) != 0;
            // The value must not be 0, which copyOpaque takes for an empty pixel.
            if (near) image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)] = 1;
        }
}

// The longest beginning of the text whose width with "..." stays below `room`, then "...";
// the text itself when it fits.
std::u16string cropText(const std::u16string& text, int32_t room) {
    if (UnicodeStringWidth(text.c_str()) <= room) return text;
    const int32_t dots = UnicodeStringWidth(kEllipsis);
    // Without room for the dots themselves nothing is shown at all.
    if (dots >= room) return std::u16string();
    // The prefix grows one unit at a time. With room 50 and dots 9 wide, a prefix of width 40 is
    // kept (49 is below 50) and one of width 41 is not.
    int32_t kept = 0;
    while (kept < int32_t(text.size()) && UnicodeGetWidthN(kept + 1, text.c_str()) + dots < room) ++kept;
    return text.substr(0, size_t(kept)) + kEllipsis;
}

void drawText(const GenericGumpElement& e, FrameBitmap& frame) {
    // The crop and the caret change only this copy; the element keeps its full text for later
    // redraws and for the reply.
    std::u16string shown = e.text;
    if (e.type == GENERIC_CROPPEDTEXT) shown = cropText(shown, e.width);
    if (e.type == GENERIC_TEXTENTRY && e.state) shown += u'_';
    // One line at (1, 1): the scratch image need not be larger than the line and its outline.
    const int32_t w = std::min(e.width, UnicodeStringWidth(shown.c_str()) + TEXT_MARGIN);
    const int32_t h = std::min(e.height, UNICODE_LINE_HEIGHT + TEXT_MARGIN);
    if (w <= 0 || h <= 0 || !takeArea(w, h)) return;
    FrameBitmap scratch(w, h);
    // For text elements art holds the hue number, not a picture.
    UnicodeDrawString(scratch.surface(), shown.c_str(), 1, 1, HueManager::GetHueColor(e.art, 30));
    OutlineTextPixels(scratch);
    copyOpaque(scratch, frame, e.x, e.y, use565 != 0);
}

// A layout command's numbers: decimal integers separated by blanks; missing ones read 0.
struct Arguments {
    int32_t v[8] = {};
    int32_t operator[](int i) const { return v[i]; }
};

// Reads at most eight numbers and ignores the rest. Each word is passed over whole once it is
// read, so any word takes up one place: "10 20 5" gives 10, 20, 5 and then zeros.
Arguments readArguments(const char* rest) {
    Arguments a;
    for (int i = 0; i < 8 && rest && *rest; ++i) {
        while (*rest && isBlank(*rest)) ++rest;
        if (!*rest) break;
        a.v[i] = LeadingDecimal(rest);
        while (*rest && !isBlank(*rest)) ++rest;
    }
    return a;
}

} // namespace

// --- elements ---------------------------------------------------------------------------

void GenericGumpElement::Draw(GenericGump& gump) {
    // A group paints nothing itself. It hands the call to its showing children in list order, so
    // later ones cover earlier ones.
    if (type == GENERIC_GROUP) {
        for (GenericGumpElement* c = firstChild; c; c = c->next)
            if (ShowsChild(*c)) c->Draw(gump);
        return;
    }
    // Growing comes before the reference is taken: GrowBitmap may replace the frame, and an older
    // reference would then dangle.
    gump.GrowBitmap(x + width, y + height);
    FrameBitmap& frame = gump.Bitmap();
    switch (type) {
    case GENERIC_GUMPPIC:
    case GENERIC_BUTTON:
    case GENERIC_CHECKBOX:
    case GENERIC_RADIO:
        // A button has state 1 while it is held, a checkbox or radio while it is set, and then
        // shows its second picture.
        if (takeArea(width, height))
            DrawGumpArt(CopySpanTransparent, state ? secondArt : art, x, y, frame.surface());
        break;
    case GENERIC_TILEPIC: {
        if (width <= 0 || height <= 0 || !takeArea(width, height)) break;
        FrameBitmap scratch(width, height);
        // The same offset as in ParseCommand, so the picture drawn is the one whose size was
        // taken.
        SkipDraw(scratch.surface(), CopySpan, GetArtImage(art + 0x4000), 0, 0);
        copyOpaque(scratch, frame, x, y, use565 != 0);
        break;
    }
    case GENERIC_RESIZEPIC: {
        if (width <= 0 || height <= 0 || !takeArea(width, height)) break;
        FrameBitmap scratch(width, height);
        // The gump-art drawers widen their pixels already.
        FillNinePieceBackground(art, scratch, 1);
        copyOpaque(scratch, frame, x, y, false);
        break;
    }
    case GENERIC_TEXT:
    case GENERIC_CROPPEDTEXT:
    case GENERIC_TEXTENTRY: drawText(*this, frame); break;
    default: break;
    }
}

// In a group the last showing child under the point wins, as it is painted on top; the group
// itself is not a hit. The gump asks its top-level elements one by one, so overlapping ones there
// can all be hit.
GenericGumpElement* GenericGumpElement::HitTest(int32_t px, int32_t py) {
    if (type == GENERIC_GROUP) {
        GenericGumpElement* hit = nullptr;
        for (GenericGumpElement* c = firstChild; c; c = c->next)
            if (ShowsChild(*c))
                if (GenericGumpElement* h = c->HitTest(px, py)) hit = h;
        return hit;
    }
    return Contains(px, py) ? this : nullptr;
}

// Starts the reaction to a press. pressedElement also keeps OnMouseDrag from moving the window; a
// text entry does not set it, so a drag that starts on an entry still moves the gump.
void GenericGumpElement::OnPress(GenericGump& gump) {
    switch (type) {
    case GENERIC_BUTTON:
        gump.pressedElement = this;
        state = 1;
        gump.Redraw();
        break;
    case GENERIC_CHECKBOX:
    case GENERIC_RADIO: gump.pressedElement = this; break;
    case GENERIC_TEXTENTRY:
        // The old focus goes first, while focusedEntry still names the entry edited before.
        // Released after the lines below, it would end the new entry instead.
        CGumpManager::ReleaseFocusGump();
        // The entry edited before stops, whether or not the focus release reached the gump.
        if (gump.focusedEntry && gump.focusedEntry != this) gump.focusedEntry->state = 0;
        CGumpManager::SetFocusGump(&gump);
        gump.focusedEntry = this;
        state = 1;
        gump.Redraw();
        break;
    default: break;
    }
}

// The element was chosen by the point of the press, and px, py are the point of the release. Both
// must lie on it for the click to count; a button released elsewhere only springs back.
void GenericGumpElement::OnClick(GenericGump& gump, int32_t px, int32_t py) {
    gump.pressedElement = nullptr;
    const bool inside = Contains(px, py);
    switch (type) {
    case GENERIC_BUTTON:
        state = 0;
        // The id is only noted here, and no redraw is needed because OnLButtonUp closes the gump
        // afterwards.
        if (inside && (buttonFlags & GENERIC_BUTTON_REPLY)) {
            gump.RequestReplyAndClose(id);
            return;
        }
        if (inside && (buttonFlags & GENERIC_BUTTON_PAGE)) {
            // A page button inside a group turns that group's page alone; at the top level it
            // turns the page of the whole gump.
            if (parent)
                parent->ownPage = parameter;
            else
                gump.currentPage = parameter;
        }
        gump.Redraw();
        break;
    case GENERIC_CHECKBOX:
        if (!inside) break;
        state = !state;
        gump.Redraw();
        break;
    case GENERIC_RADIO:
        if (!inside) break;
        if (!state) {
            // A radio's rivals are the radios in the same child list, whatever page they are on. A
            // click on one already set changes nothing, so the choice cannot be cleared, only
            // moved.
            for (GenericGumpElement* s = parent ? parent->firstChild : gump.Elements(); s; s = s->next)
                if (s->type == GENERIC_RADIO) s->state = 0;
            state = 1;
        }
        gump.Redraw();
        break;
    default: break;
    }
}

// Returns 1 for a key it has dealt with and 0 for one it leaves to others. There is no cursor
// position: typing adds at the end, backspace and delete both take the last unit, and the arrow
// keys are swallowed.
int32_t GenericGumpElement::OnTextKey(GenericGump& gump, int32_t key) {
    if (key == CGump::KEY_BACKSPACE || key == CGump::KEY_DELETE) {
        if (!text.empty()) {
            text.pop_back();
            gump.Redraw();
        }
        return 1;
    }
    if (key == CGump::KEY_ENTER || key == CGump::KEY_ESCAPE) {
        CGumpManager::ReleaseFocusGump();
        // If the focus release has already ended the entry, focusedEntry is null by now; otherwise
        // it is ended here.
        if (gump.focusedEntry == this) gump.EndTextEntry();
        return 1;
    }
    if (key == CGump::KEY_TAB || (key >= CGump::KEY_END && key <= CGump::KEY_DOWN)) return 1;
    if (key <= 0 || key >= CGump::KEY_NAVIGATION) return 0;
    const char16_t unit = static_cast<char16_t>(key);
    // A character without a glyph, or one past the length limit, is dropped but still counts as
    // dealt with.
    if (UnicodeHasGlyph(unit) && int32_t(text.size()) < GENERIC_MAX_ENTRY_TEXT) {
        text.push_back(unit);
        gump.Redraw();
    }
    return 1;
}

// Counts the set boxes of this element and all below it, on hidden pages too. The test must match
// WriteSwitches, whose room WriteReply reserves by this count.
int32_t GenericGumpElement::CountSwitches() const {
    int32_t n = 0;
    for (const GenericGumpElement* c = firstChild; c; c = c->next) n += c->CountSwitches();
    if ((type == GENERIC_CHECKBOX || type == GENERIC_RADIO) && state) ++n;
    return n;
}

int32_t GenericGumpElement::CountTextEntries() const {
    int32_t n = 0;
    for (const GenericGumpElement* c = firstChild; c; c = c->next) n += c->CountTextEntries();
    if (type == GENERIC_TEXTENTRY) ++n;
    return n;
}

void GenericGumpElement::WriteSwitches(std::vector<uint32_t>& out) const {
    for (const GenericGumpElement* c = firstChild; c; c = c->next) c->WriteSwitches(out);
    if ((type == GENERIC_CHECKBOX || type == GENERIC_RADIO) && state) out.push_back(static_cast<uint32_t>(id));
}

// Empty entries are written too, so the server gets one text for each entry. The id is cut to 16
// bits: 65541 goes out as 5.
void GenericGumpElement::WriteTextEntries(std::vector<std::pair<uint16_t, std::u16string>>& out) const {
    for (const GenericGumpElement* c = firstChild; c; c = c->next) c->WriteTextEntries(out);
    if (type == GENERIC_TEXTENTRY) out.emplace_back(static_cast<uint16_t>(id), text);
}

// Paints nothing into the frame, since the box is a child gump of its own. Redraw has hidden the
// boxes before, so only those reached by this call show. The box is first looked for among the
// gump's children, so a pointer to one no longer linked is not followed.
void GenericGumpHTMLElement::Draw(GenericGump& gump) {
    for (CGump* c = gump.firstChild; c; c = c->nextSibling)
        if (c == box) {
            box->SetVisible(true);
            return;
        }
}

GenericGumpElement* GenericGumpHTMLElement::HitTest(int32_t px, int32_t py) { return Contains(px, py) ? this : nullptr; }

// --- the gump ---------------------------------------------------------------------------

GenericGump::GenericGump(int32_t gx, int32_t gy, const char* layout, size_t layoutLength,
                         const std::vector<std::u16string>& texts, uint32_t gumpSerial, uint32_t id)
    : CGump(gx, gy, nullptr, nullptr, 1, 1, 1), serial(gumpSerial), gumpId(id), m_texts(texts) {
    label = "generic gump";
    // The layout ends at its first zero byte or at layoutLength, whichever comes first, so it need
    // not be terminated.
    Parse(layout ? std::string(layout, strnlen(layout, layoutLength)) : std::string());
    // The frame and the size are made before Link puts the gump among the others.
    Redraw();
    Link(this, nullptr);
}

GenericGump::~GenericGump() {
    // The boxes are child gumps: closing the gump closed them.
    for (auto& e : m_all)
        if (e->type == GENERIC_HTML) static_cast<GenericGumpHTMLElement*>(e.get())->box = nullptr;
}

// An index outside the list, negative ones included, gives an empty text. That string is static so
// that the returned reference stays good.
const std::u16string& GenericGump::Text(int32_t index) const {
    static const std::u16string empty;
    return index >= 0 && size_t(index) < m_texts.size() ? m_texts[size_t(index)] : empty;
}

// Makes a 1 by 1 frame when there is none. The reference holds only until GrowBitmap or Redraw
// replaces the frame.
FrameBitmap& GenericGump::Bitmap() {
    if (frames.empty()) SetFrameCount(1);
    if (!frames[0]) frames[0] = std::make_unique<FrameBitmap>(1, 1);
    return *frames[0];
}

// Enlarges the frame and keeps its pixels; it does not shrink a side. A frame of 100 by 50 asked
// for 80 by 90 becomes 100 by 90. Rows are copied one by one because the two pitches may differ.
void GenericGump::GrowBitmap(int32_t w, int32_t h) {
    FrameBitmap& old = Bitmap();
    w = std::clamp(w, 1, GENERIC_MAX_BITMAP);
    h = std::clamp(h, 1, GENERIC_MAX_BITMAP);
    if (w <= old.width && h <= old.height) return;
    auto grown = std::make_unique<FrameBitmap>(std::max(w, old.width), std::max(h, old.height));
    for (int32_t row = 0; row < old.height; ++row)
        std::memcpy(&grown->pixels[size_t(row) * size_t(grown->pitch)], &old.pixels[size_t(row) * size_t(old.pitch)],
                    size_t(old.width) * sizeof(uint16_t));
    // This comes last: old refers to the frame that is freed here.
    frames[0] = std::move(grown);
}

namespace {

// The extent of what the visible elements draw (HTML boxes do not count), so that the frame
// is made once at its size.
void measure(const GenericGumpElement& e, int32_t& w, int32_t& h) {
    if (e.type == GENERIC_HTML) return;
    if (e.type == GENERIC_GROUP) {
        for (const GenericGumpElement* c = e.firstChild; c; c = c->next)
            if (e.ShowsChild(*c)) measure(*c, w, h);
        return;
    }
    // Running maxima: an element at x 30 with width 50 needs a frame 80 wide.
    w = std::max(w, e.x + e.width);
    h = std::max(h, e.y + e.height);
}

} // namespace

// Composes the window anew: hide the HTML boxes, measure what shows, make the frame, refill the
// budget, draw in list order, then take the window's size from the frame. The window can therefore
// change size when a page turns.
void GenericGump::Redraw() {
    SetFrameCount(1);
    frames[0] = std::make_unique<FrameBitmap>(1, 1);
    currentFrame = 0;
    for (auto& e : m_all)
        if (e->type == GENERIC_HTML) {
            auto* html = static_cast<GenericGumpHTMLElement*>(e.get());
            for (CGump* c = firstChild; c; c = c->nextSibling)
                if (c == html->box) c->SetVisible(false);
        }
    int32_t w = 1, h = 1;
    for (GenericGumpElement* e = m_first; e; e = e->next)
        if (ShowsTopLevel(*e)) measure(*e, w, h);
    GrowBitmap(w, h);
    // The budget is one variable for all generic gumps, so each redraw has to start with it full.
    g_drawBudget = MAX_DRAW_AREA;
    g_budgetReported = false;
    for (GenericGumpElement* e = m_first; e; e = e->next)
        if (ShowsTopLevel(*e)) e->Draw(*this);
    width = Bitmap().width;
    height = Bitmap().height;
    // Rounded up to a multiple of 8: a width of 101 gives 104, and 104 stays 104.
    stride = (width + 7) & ~7;
}

// The first group with the number is found, at any depth. When a layout repeats a number, later
// elements join the first of those groups.
GenericGumpElement* GenericGump::FindGroup(int32_t groupId) const {
    for (const auto& e : m_all)
        if (e->type == GENERIC_GROUP && e->group == groupId) return e.get();
    return nullptr;
}

// Links an element to the end of its list and takes ownership of it; false means it was dropped
// and freed. List order is both paint order and hit order.
bool GenericGump::Attach(std::unique_ptr<GenericGumpElement> element) {
    if (m_all.size() >= size_t(GENERIC_MAX_ELEMENTS)) {
        if (!m_elementsDropped)
            KVReport::error("GenericGump: gump %08X has more than %d elements; the rest is dropped\n", gumpId,
                            GENERIC_MAX_ELEMENTS);
        // One flag serves every kind of drop, so a gump reports only the first.
        m_elementsDropped = true;
        return false;
    }
    GenericGumpElement* e = element.get();
    e->page = m_parsePage;
    // A group goes into the group current before it; any other element into its own group.
    const int32_t into = e->type == GENERIC_GROUP ? m_parseGroup : e->group;
    GenericGumpElement* holder = nullptr;
    // Number 0 means the top level. In "{group 1}{group 2}" the second group goes into the first,
    // since m_parseGroup is still 1 when it is attached. An element whose group does not exist is
    // dropped without a report.
    if (into != 0) {
        holder = FindGroup(into);
        if (!holder) return false;
        // The limit also bounds the recursion of drawing, measuring, hit tests and counting, which
        // go one call deeper for each group.
        if (e->type == GENERIC_GROUP && holder->depth + 1 >= GENERIC_MAX_GROUP_DEPTH) {
            if (!m_elementsDropped)
                KVReport::error("GenericGump: gump %08X nests groups deeper than %d; the deeper ones are dropped\n",
                                gumpId, GENERIC_MAX_GROUP_DEPTH);
            m_elementsDropped = true;
            return false;
        }
    }
    e->parent = holder;
    e->depth = holder ? holder->depth + 1 : 0;
    if (holder) {
        GenericGumpElement** link = &holder->firstChild;
        // Children are few per group in real layouts; the list is walked to its end.
        while (*link) link = &(*link)->next;
        *link = e;
    } else {
        if (m_last)
            m_last->next = e;
        else
            m_first = e;
        m_last = e;
    }
    // The vector holds pointers, so its growth does not move the elements and the links made above
    // stay good.
    m_all.push_back(std::move(element));
    return true;
}

// Takes the text between a '{' and the next '}' as one command and skips what lies outside. A last
// command without its '}' runs to the end of the layout.
void GenericGump::Parse(const std::string& layout) {
    const size_t n = layout.size();
    size_t i = 0;
    std::string command;
    while (i < n) {
        if (layout[i] != '{') {
            ++i;
            continue;
        }
        ++i;
        while (i < n && isBlank(layout[i])) ++i;
        const size_t start = i;
        while (i < n && layout[i] != '}') ++i;
        // Only the copy is cut to the limit; i already stands at the end of the command, so an
        // overlong one does not disturb the next.
        command.assign(layout, start, std::min(i - start, size_t(GENERIC_MAX_COMMAND)));
        while (!command.empty() && isBlank(command.back())) command.pop_back();
        ParseCommand(command.c_str());
        if (i < n) ++i;
    }
}

// Makes an element and the HTMLBox child gump that shows its text. The limits are tested before
// Attach and charged after it, so a dropped element uses up none of them, and the box is made last
// so that none exists without its element.
void GenericGump::AddHtml(int32_t hx, int32_t hy, int32_t w, int32_t h, const std::u16string& text, int32_t background,
                          int32_t scrollbar) {
    auto element = std::make_unique<GenericGumpHTMLElement>();
    GenericGumpHTMLElement* e = element.get();
    e->type = GENERIC_HTML;
    e->group = m_parseGroup;
    e->x = clampCoord(hx);
    e->y = clampCoord(hy);
    e->width = clampCoord(w);
    e->height = clampCoord(h);
    // A side of 0 counts as 1, the size the box gets below.
    const int64_t area = int64_t(std::max(e->width, 1)) * std::max(e->height, 1);
    if (m_htmlBoxes >= GENERIC_MAX_HTML_BOXES || m_htmlArea + area > GENERIC_MAX_HTML_AREA) {
        if (!m_elementsDropped)
            KVReport::error("GenericGump: gump %08X asks for more HTML boxes than it may hold; the rest is dropped\n",
                            gumpId);
        m_elementsDropped = true;
        return;
    }
    // On failure the element is already freed and e dangles, so nothing may follow.
    if (!Attach(std::move(element))) return;
    ++m_htmlBoxes;
    m_htmlArea += area;
    uint32_t flags = background ? GENERIC_HTML_FRAMED : GENERIC_HTML_BORDERLESS;
    if (!scrollbar) flags |= GENERIC_HTML_NO_SCROLLBAR;
    const uint16_t colour = scrollbar && !background ? 0x7BDE : 1;
    auto* box = new HTMLBox(this, 0, flags, 0, true);
    box->SetText(text.c_str(), colour);
    box->Resize(e->x, e->y, std::max(e->width, 1), std::max(e->height, 1));
    e->box = box;
}

// Carries out one command. Page, group and the flag commands change the state of the parser or the
// gump, the HTML commands go through AddHtml, and the others fill one element for the Attach at
// the end. Numbers left out read 0, so no branch checks how many came.
void GenericGump::ParseCommand(const char* command) {
    char word[32];
    const char* rest = NextLowerWord(command, word, sizeof word);
    const Arguments a = readArguments(rest);
    const std::string cmd = word;

    if (cmd == "page") {
        m_parsePage = a[0];
        return;
    }
    if (cmd == "nodispose") {
        disposable = 0;
        return;
    }
    if (cmd == "nomove") {
        movable = 0;
        return;
    }
    if (cmd == "noclose") {
        closable = 0;
        return;
    }
    if (cmd == "htmlgump") {
        AddHtml(a[0], a[1], a[2], a[3], Text(a[4]), a[5], a[6]);
        return;
    }
    if (cmd == "xmfhtmlgump") {
        CUnicodeString message = ingameHooks.numberedMessage(a[4], nullptr);
        std::u16string text = message.GetText() ? message.GetText() : u"";
        if (text.size() > size_t(GENERIC_MAX_MESSAGE_TEXT)) text.resize(size_t(GENERIC_MAX_MESSAGE_TEXT));
        AddHtml(a[0], a[1], a[2], a[3], text, a[5], a[6]);
        return;
    }

    auto e = std::make_unique<GenericGumpElement>();
    e->group = m_parseGroup;
    e->x = clampCoord(a[0]);
    e->y = clampCoord(a[1]);
    if (cmd == "group") {
        e->type = GENERIC_GROUP;
        // A group's first number is its own number, not a position, so the coordinates set above
        // are taken back. Elsewhere the group field names the holder.
        e->group = a[0];
        e->x = e->y = 0;
        // Later elements belong to the new group even when it was dropped: they are then
        // dropped too, as elements of a group that does not exist.
        Attach(std::move(e));
        m_parseGroup = a[0];
        return;
    }
    if (cmd == "gumppic") {
        e->type = GENERIC_GUMPPIC;
        e->art = a[2];
        GetGumpArtSize(e->art, &e->width, &e->height);
    } else if (cmd == "tilepic") {
        e->type = GENERIC_TILEPIC;
        e->art = a[2];
        // The range is tested before the offset is added, since the sum could overflow for a huge
        // number.
        const ArtImage image = a[2] >= 0 && a[2] <= 0xFFFF ? GetArtImage(a[2] + 0x4000) : ArtImage{};
        if (image) {
            e->width = std::clamp(image.width(), 0, GENERIC_MAX_COORD);
            e->height = std::clamp(image.height(), 0, GENERIC_MAX_COORD);
        }
    } else if (cmd == "resizepic") {
        e->type = GENERIC_RESIZEPIC;
        e->art = a[2];
        e->width = clampCoord(a[3]);
        e->height = clampCoord(a[4]);
    } else if (cmd == "text") {
        e->type = GENERIC_TEXT;
        e->art = a[2];
        e->text = Text(a[3]);
        int32_t w = 0, h = 0, third = 0;
        UnicodeCalcInfo(e->text.c_str(), &w, &h, &third);
        // drawText starts the line at (1, 1); without the extra 2 the scratch image would cut off
        // the end of the text.
        e->width = clampCoord(w + 2);
        e->height = clampCoord(h + 2);
    } else if (cmd == "croppedtext") {
        e->type = GENERIC_CROPPEDTEXT;
        e->width = clampCoord(a[2]) + 2;
        e->height = clampCoord(a[3]) + 2;
        e->art = a[4];
        e->text = Text(a[5]);
    } else if (cmd == "textentry") {
        e->type = GENERIC_TEXTENTRY;
        e->width = clampCoord(a[2]) + 2;
        e->height = clampCoord(a[3]) + 2;
        e->art = a[4];
        e->id = a[5];
        // The same limit that OnTextKey keeps while typing.
        e->text = Text(a[6]).substr(0, size_t(GENERIC_MAX_ENTRY_TEXT));
    } else if (cmd == "button") {
        e->type = GENERIC_BUTTON;
        e->art = a[2];
        e->secondArt = a[3];
        // The fifth number decides first: 1 and 3 make a reply button, 0 and 3 one that turns to
        // page 3, and 0 and 0 one that only moves in and out.
        e->buttonFlags = a[4] ? GENERIC_BUTTON_REPLY : a[5] ? GENERIC_BUTTON_PAGE : 0;
        e->parameter = a[5];
        e->id = a[6];
        GetGumpArtSize(e->art, &e->width, &e->height);
    } else if (cmd == "checkbox" || cmd == "radio") {
        e->type = cmd == "radio" ? GENERIC_RADIO : GENERIC_CHECKBOX;
        e->art = a[2];
        e->secondArt = a[3];
        e->parameter = a[4];
        // Several radios of one group may start set; a click on an unset one then clears the
        // others.
        e->state = a[4] != 0;
        e->id = a[5];
        GetGumpArtSize(e->art, &e->width, &e->height);
    } else {
        return; // not a command of the layout language
    }
    Attach(std::move(e));
}

// Only notes the number, where -1 means none. Closing here would end the gump while an element's
// OnClick is still running.
void GenericGump::RequestReplyAndClose(int32_t button) { m_pendingReply = button; }

// Asks the elements, not the pixels of the frame, so a point covered only by a hidden page is a
// miss.
int32_t GenericGump::HitTest(int32_t hx, int32_t hy) {
    for (GenericGumpElement* e = m_first; e; e = e->next)
        if (ShowsTopLevel(*e) && e->HitTest(hx, hy)) return 1;
    return 0;
}

void GenericGump::OnLButtonDown(int32_t lx, int32_t ly) {
    BringToFront(this, 0);
    mouseDown = 1;
    // The press point serves twice: a drag moves the window by the distance from it, and the
    // release finds its elements by it.
    pressX = lx;
    pressY = ly;
    std::vector<GenericGumpElement*> hits;
    for (GenericGumpElement* e = m_first; e; e = e->next)
        if (ShowsTopLevel(*e))
            if (GenericGumpElement* hit = e->HitTest(lx, ly)) hits.push_back(hit);
    for (GenericGumpElement* hit : hits) hit->OnPress(*this);
}

void GenericGump::OnLButtonUp(int32_t lx, int32_t ly) {
    mouseDown = 0;
    m_pendingReply = -1;
    // The hits are taken before any of them acts: a page button changes what shows.
    std::vector<GenericGumpElement*> hits;
    for (GenericGumpElement* e = m_first; e; e = e->next)
        if (ShowsTopLevel(*e))
            if (GenericGumpElement* hit = e->HitTest(pressX, pressY)) hits.push_back(hit);
    for (GenericGumpElement* hit : hits) {
        hit->OnClick(*this, lx, ly);
        // The first reply button ends the round; elements after it get no click.
        if (m_pendingReply >= 0) break;
    }
    pressedElement = nullptr;
    MouseManager::ReleaseCaptureOf(this);
    // A reply button closes the gump only now, when nothing of the release runs on.
    if (m_pendingReply >= 0) {
        const int32_t button = m_pendingReply;
        m_pendingReply = -1;
        // The reply goes out before Destroy because it reads the states and texts of the elements.
        SendReply(button);
        Destroy(1);
    }
}

void GenericGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    if (!closable) return;
    // Closing by right click answers as button 0, with the switches and texts as they stand.
    SendReply(0);
    Destroy(1);
}

void GenericGump::OnMouseOver(int32_t mx, int32_t my) {
    for (GenericGumpElement* e = m_first; e; e = e->next)
        if (ShowsTopLevel(*e))
            if (GenericGumpElement* hit = e->HitTest(mx, my)) hit->OnMouseOver(mx, my);
}

void GenericGump::OnMouseDrag(int32_t mx, int32_t my) {
    // The points are relative to the window, so this move brings the grabbed point back under the
    // mouse.
    if (movable && mouseDown && !pressedElement) MoveBy(this, mx - pressX, my - pressY, 1);
}

int32_t GenericGump::OnKey(int32_t key) { return focusedEntry ? focusedEntry->OnTextKey(*this, key) : 0; }

// A second call does nothing, as both the focus release and OnTextKey may get here. The state is
// cleared before Redraw so that the caret disappears.
void GenericGump::EndTextEntry() {
    if (!focusedEntry) return;
    focusedEntry->state = 0;
    focusedEntry = nullptr;
    Redraw();
}

// Answers with the button the server names and closes, even when the layout said noclose.
void GenericGump::CloseByServer(uint32_t id, int32_t button) {
    if (id != gumpId || !IsAlive()) return;
    SendReply(button);
    Destroy(1);
}

bool GenericGump::WriteReply(int32_t button, MessageWriter& m) const {
    // A gump with serial 0 has no reply.
    if (!serial) return false;
    std::vector<uint32_t> switches;
    std::vector<std::pair<uint16_t, std::u16string>> entries;
    int32_t switchCount = 0, entryCount = 0;
    for (const GenericGumpElement* e = m_first; e; e = e->next) {
        switchCount += e->CountSwitches();
        entryCount += e->CountTextEntries();
    }
    switches.reserve(size_t(switchCount));
    entries.reserve(size_t(entryCount));
    for (const GenericGumpElement* e = m_first; e; e = e->next) e->WriteSwitches(switches);
    for (const GenericGumpElement* e = m_first; e; e = e->next) e->WriteTextEntries(entries);
    // These records point into the strings of entries, which must stay unchanged until the packet
    // is built.
    std::vector<GumpReplyEntry> replyEntries;
    replyEntries.reserve(entries.size());
    for (const auto& [entryId, text] : entries)
        replyEntries.push_back(GumpReplyEntry{entryId, text.c_str(), std::min(text.size(), size_t(GENERIC_MAX_ENTRY_TEXT))});
    BuildGumpReplyPacket(m, serial, gumpId, static_cast<uint32_t>(button), switches.data(), switches.size(),
                         replyEntries.data(), replyEntries.size());
    if (!m.ok()) {
        KVReport::error("GenericGump: the reply to gump %08X (button %d) does not fit in one message; it is not "
                        "sent\n",
                        gumpId, int(button));
        return false;
    }
    return true;
}

// Gives the reply as bytes without sending it: written into a buffer of the largest size, then cut
// to the length used. On failure out is left empty.
bool GenericGump::BuildReply(int32_t button, std::vector<uint8_t>& out) const {
    out.assign(MAX_MESSAGE_LENGTH, 0);
    MessageWriter m(out.data(), out.size());
    if (!WriteReply(button, m)) {
        out.clear();
        return false;
    }
    out.resize(m.length());
    // The length field as the connection writes it when it sends.
    if (out.size() >= 3) {
        // The whole length, high byte first: 300 bytes give 1 and 44.
        out[1] = uint8_t(out.size() >> 8);
        out[2] = uint8_t(out.size());
    }
    return true;
}

void GenericGump::SendReply(int32_t button) {
    // Without a connection the reply is skipped quietly; the callers close the window all the
    // same.
    if (!serial || !g_currentSocket) return;
    std::vector<uint8_t> buffer(MAX_MESSAGE_LENGTH);
    MessageWriter m(buffer.data(), buffer.size());
    if (WriteReply(button, m)) g_currentSocket->SendPacket(m);
}

void GenericGump::Close() {
    for (auto& e : m_all)
        if (e->type == GENERIC_HTML) static_cast<GenericGumpHTMLElement*>(e.get())->box = nullptr;
    // With the entry forgotten, a later EndTextEntry returns at once and does not redraw a window
    // that is closing.
    if (CGumpManager::focusGump == this) focusedEntry = nullptr;
    CGump::Close();
}
