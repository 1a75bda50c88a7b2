/*
 * Shows an open book as two facing pages painted into one bitmap, turned at the corners and typed
 * into when the book is whole and editable. The header message creates the window or renames an
 * open one, and the page message fills it through SetPageText. StoredPage decides which page
 * numbers the window holds: a map for whole books, the shown pair for others. Typing only marks
 * pages dirty, and SendChanges runs before a page turn and on closing to send them. currentPage is
 * the even left page number, with 0 as the title page, so page 1 lies to its right.
 */
#include "ingame/CBookGump.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "ingame/IngameHooks.h"
#include "ingame/LineEditSteps.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "net/SendOnCurrent.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/FontManager.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"
#include "world/CObjectManager.h"
#include "world/objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t LABEL_HUE = 902, TEXT_HUE = 18, CURSOR_HUE = 8, NUMBER_FONT = 9;
// Room for the largest page: 13 fixed bytes plus 20 lines of 79 characters and a closing zero, so
// 13 + 20 * 80 = 1613.
constexpr size_t MAX_PAGE_MESSAGE = 13 + CBookGump::MAX_LINES * (CBookGump::MAX_CHARS + 1);

// A null text becomes an empty string. The limit counts characters without the closing zero.
std::string cut(const char* text, size_t limit) {
    std::string s = text ? text : "";
    if (s.size() > limit) s.resize(limit);
    return s;
}

int32_t textWidth(const std::string& s) { return FontManager::CalcInfo(CBookGump::FONT, s.c_str()).width; }

// Looks only among the top-level windows. Spellbooks are passed over although they may answer
// IsBookGump too, so page text does not reach one.
CBookGump* openBookOf(uint32_t serial) {
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsAlive() && g->IsBookGump() && !g->IsSpellbookGump() && static_cast<CBookGump*>(g)->bookSerial == serial)
            return static_cast<CBookGump*>(g);
    return nullptr;
}

} // namespace

CBookGump::CBookGump(int32_t gx, int32_t gy, int32_t art, CObj* book, const char* bookTitle, const char* bookAuthor,
                     uint16_t count, int32_t whole, int32_t mayEdit)
    : CGump(gx, gy, nullptr, nullptr, 1, 0, 0), wholeBook(whole ? 1 : 0), editable(mayEdit ? 1 : 0),
      pageCount(count) {
    label = "book gump";
    // Stored negated; DrawPages and cornerAt negate it again to reach the book art and the two
    // corner pictures that follow it.
    gumpArt = -art;
    title = cut(bookTitle, TITLE_CHARS);
    author = cut(bookAuthor, AUTHOR_CHARS);
    if (book && book->IsDynamic()) {
        auto* obj = static_cast<CDynamicObj*>(book);
        bookSerial = obj->serial;
        // A gump already attached to the object keeps its place.
        if (!obj->attachedGump) obj->attachedGump.set(this);
    }
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    width = std::max(w, 1);
    height = std::max(h, 1);
    // Rounds up to a multiple of 8: a width of 401 gives a stride of 408.
    stride = (width + 7) & ~7;
    frames[0] = std::make_unique<FrameBitmap>(width, height, stride);
    const FontLineInfo info = FontManager::CalcInfo(FONT, "Aq");
    m_lineHeight = std::max(info.height, 1);
    m_baseline = info.baseline;
    // A book held only in part stays read-only even if the server marks it editable, because
    // SendChanges sends nothing for it.
    const int32_t mayType = wholeBook && editable;
    titleField = new CInputControlGump(38, 62, 157, 2 * m_lineHeight + 8, CInputControlGump::TEXT, int32_t(TITLE_CHARS),
                                       FONT, LABEL_HUE, mayType, 0, 0, title.c_str());
    titleField->wrapped = 1;
    titleField->readOnly = !mayType;
    CGump::Link(titleField, this);
    authorField = new CInputControlGump(38, 156, 157, m_lineHeight + 4, CInputControlGump::TEXT,
                                        int32_t(AUTHOR_CHARS), FONT, LABEL_HUE, mayType, 0, 0, author.c_str());
    authorField->readOnly = !mayType;
    CGump::Link(authorField, this);
    // Needs frames[0], the font measures and the two fields, so it comes after they are set up.
    DrawPages();
    // The book opens at page 0, so page 1 is the one asked for here, and nothing is asked for when
    // the book has no pages.
    if (!wholeBook) {
        if (currentPage > 0 && currentPage <= pageCount) RequestPage(currentPage);
        if (currentPage + 1 <= pageCount) RequestPage(uint16_t(currentPage + 1));
    }
    playPageSound();
}

// Leaves pageCount and the line height at 0 and keeps the art number positive, unlike the full
// constructor. StoredPage finds no page while pageCount is 0.
CBookGump::CBookGump(PlainBase, int32_t gx, int32_t gy, int32_t art, CObj* book)
    : CGump(gx, gy, nullptr, nullptr, 1, 0, 0) {
    label = "book gump";
    gumpArt = art;
    if (book && book->IsDynamic()) bookSerial = static_cast<CDynamicObj*>(book)->serial;
}

void CBookGump::playPageSound() { ingameHooks.playSound(PAGE_SOUND); }

int32_t CBookGump::PageLineLimit() const { return std::min(MAX_LINES, PAGE_HEIGHT / std::max(m_lineHeight, 1)); }

// Page 0 is the title page and has no stored text. A pointer into the map stays valid while other
// pages are added, but a pointer into the pair means another page once currentPage changes.
BookPage* CBookGump::StoredPage(uint16_t n, bool make) {
    if (n == 0 || n > pageCount) return nullptr;
    if (wholeBook) {
        auto it = m_pages.find(n);
        if (it != m_pages.end()) return &it->second;
        return make ? &m_pages[n] : nullptr;
    }
    if (currentPage > 0 && n == currentPage) return &m_pair[0];
    if (n == currentPage + 1) return &m_pair[1];
    return nullptr;
}

void CBookGump::SetHeader(const char* newTitle, const char* newAuthor) {
    title = cut(newTitle, TITLE_CHARS);
    author = cut(newAuthor, AUTHOR_CHARS);
    // Close clears both field pointers, so they are checked before use.
    if (titleField) {
        titleField->SetText(title.c_str());
        titleField->Redraw();
    }
    if (authorField) {
        authorField->SetText(author.c_str());
        authorField->Redraw();
    }
    DrawPages();
}

void CBookGump::SetPageText(uint16_t n, const std::vector<std::string>& text) {
    // Creates the page of a whole book at its first text. Numbers outside 1 to pageCount, and
    // pages a partial book no longer shows, give null and are ignored.
    BookPage* page = StoredPage(n, true);
    if (!page) return;
    page->lines.clear();
    for (const std::string& line : text) {
        if (page->lines.size() >= size_t(MAX_LINES)) break;
        page->lines.push_back(line.substr(0, MAX_CHARS));
    }
    // The server's text replaces what was typed here, so there is nothing left to send for this
    // page.
    page->dirty = 0;
    // A partial book stores only shown pages, so its text needs a redraw at once. A whole book
    // redraws only for the visible pair.
    if (!wholeBook || pageShown(n)) DrawPages();
}

// The answer comes back later through HandleBookPages and SetPageText; until then the page stays
// empty.
void CBookGump::RequestPage(uint16_t n) {
    SendOnCurrentSocket<Msg{0x66}, 13>([&](MessageWriter& m) { BuildBookPagePacket(m, bookSerial, n); });
}

// Returns with the marks still set when the book object is gone. Partial books have nothing to
// send.
void CBookGump::SendChanges() {
    if (!wholeBook || !CObjectManager::FindObject(bookSerial)) return;
    if (titleChanged) {
        // The fields hold what was typed; title and author are brought up to date only here and in
        // SetHeader.
        if (titleField) title = cut(titleField->text, TITLE_CHARS);
        if (authorField) author = cut(authorField->text, AUTHOR_CHARS);
        SendOnCurrentSocket<Msg{0x93}>(
            [&](MessageWriter& m) { BuildBookHeaderPacket(m, bookSerial, title.c_str(), author.c_str()); });
        titleChanged = 0;
    }
    for (auto& [n, page] : m_pages) {
        if (!page.dirty) continue;
        // Borrows pointers into the page's strings, which stay unchanged until the packet is
        // built.
        std::vector<const char*> lines;
        for (const std::string& l : page.lines) lines.push_back(l.c_str());
        // A plain copy, since a lambda cannot capture a structured binding before C++20.
        const uint16_t number = n;
        SendOnCurrentSocket<Msg{0x66}, MAX_PAGE_MESSAGE>([&](MessageWriter& m) {
            BuildBookPageTextPacket(m, bookSerial, number, lines.data(), uint16_t(lines.size()));
        });
        page.dirty = 0;
    }
}

// Repaints the whole bitmap from the current state, so callers change pages, text, focus or cursor
// first and then call this once.
void CBookGump::DrawPages() {
    FrameBitmap& b = *frames[0];
    const Surface whole = b.surface();
    std::fill(b.pixels.begin(), b.pixels.end(), uint16_t(0));
    const int32_t art = -gumpArt;
    DrawGumpArt(CopySpanTransparent, art, 0, 0, whole);
    // The corners appear under the same conditions cornerAt uses. With 3 pages the right corner
    // shows at page 0 (1 < 3) but not at page 2 (3 < 3 fails), where pages 2 and 3 are already
    // open.
    if (currentPage > 0) DrawGumpArt(CopySpanTransparent, art + 1, 0, 0, whole);
    if (currentPage + 1 < pageCount) DrawGumpArt(CopySpanTransparent, art + 2, width - GumpArtWidth(art + 2), 0, whole);
    const int32_t bl = m_baseline, h = m_lineHeight;
    const bool titlePage = currentPage == 0;
    if (titlePage) {
        FontManager::DrawString(whole, 78, bl + 32, FONT, LABEL_HUE, "TITLE");
        FontManager::DrawString(whole, 88, bl + 132, FONT, LABEL_HUE, "by");
    }
    if (titleField) titleField->SetVisible(titlePage);
    if (authorField) authorField->SetVisible(titlePage);
    const bool focused = CGumpManager::focusGump == this;
    for (int32_t side = 0; side < 2; ++side) {
        const uint16_t n = uint16_t(currentPage + side);
        const int32_t px = side ? RIGHT_X : LEFT_X;
        const Surface area = ClippedSurface(whole, ScreenRect{px, TEXT_TOP, px + LINE_WIDTH, TEXT_BOTTOM});
        // On the title page the left side has number 0 and therefore no text.
        BookPage* page = (n > 0) ? StoredPage(n) : nullptr;
        if (page) {
            // One line after another, as many as the page holds and the height shows.
            for (size_t i = 0; i < page->lines.size(); ++i) {
                const int32_t y = TEXT_TOP + bl + int32_t(i) * h;
                if (y - bl + h > TEXT_BOTTOM) break;
                FontManager::DrawString(area, px, y, FONT, TEXT_HUE, page->lines[i].c_str());
            }
        }
        // The cursor belongs to one side and shows only while this window has the focus. On a line
        // not yet stored it stands at the left edge of the page.
        if (focused && page && (side == 0) == (cursorOnLeft != 0)) {
            const bool onLine = size_t(cursorLine) < page->lines.size();
            const int32_t cx =
                px + (onLine ? FontManager::GetWidthN(FONT, cursorColumn, page->lines[size_t(cursorLine)].c_str()) : 0);
            FontManager::DrawString(area, cx, h * cursorLine + bl + TEXT_TOP + 4, FONT, CURSOR_HUE, "_");
        }
    }
    // Five digits and the closing zero fit, as a page number is at most 65535.
    char number[8];
    if (currentPage > 0 && currentPage <= pageCount) {
        std::snprintf(number, sizeof number, "%u", unsigned(currentPage));
        // Centres the number under its page: 116 is LEFT_X 38 plus half of the 156 pixel line, and
        // 302 is the same for RIGHT_X 224.
        FontManager::DrawString(whole, 116 - FontManager::CalcInfo(NUMBER_FONT, number).width / 2, bl + 202, NUMBER_FONT,
                                LABEL_HUE, number);
    }
    if (currentPage + 1 <= pageCount) {
        std::snprintf(number, sizeof number, "%u", unsigned(currentPage + 1));
        FontManager::DrawString(whole, 302 - FontManager::CalcInfo(NUMBER_FONT, number).width / 2, bl + 202, NUMBER_FONT,
                                LABEL_HUE, number);
    }
}

// Finishes a page turn and expects currentPage to be changed already. It resets the cursor's line
// and column but not its side, which PageKeyAgain sets afterwards.
void CBookGump::showPair() {
    if (titleField) titleField->SetVisible(currentPage == 0);
    if (authorField) authorField->SetVisible(currentPage == 0);
    if (!wholeBook) {
        // Empties the pair so that the old text does not stand under the new page numbers while
        // the answers are on their way.
        m_pair[0] = BookPage();
        m_pair[1] = BookPage();
        if (currentPage > 0 && currentPage <= pageCount) RequestPage(currentPage);
        if (currentPage + 1 <= pageCount) RequestPage(uint16_t(currentPage + 1));
    }
    cursorLine = cursorColumn = 0;
    DrawPages();
    playPageSound();
}

void CBookGump::NextPages() {
    // Passing this check means currentPage + 2 is at most pageCount, so the 16-bit number cannot
    // wrap.
    if (currentPage + 1 >= pageCount) return;
    SendChanges();
    currentPage = uint16_t(currentPage + 2);
    showPair();
}

void CBookGump::PrevPages() {
    if (currentPage == 0) return;
    SendChanges();
    // currentPage is even and not 0 here, so taking off 2 ends exactly at the title page.
    currentPage = uint16_t(currentPage - 2);
    showPair();
}

void CBookGump::OnCornerClick(int32_t right) {
    if (right) NextPages();
    else PrevPages();
}

void CBookGump::OnCornerDoubleClick(int32_t right) {
    SendChanges();
    if (right) {
        // The last even number: 7 pages give 6, showing 6 and 7; 8 pages give 8, alone on the
        // left; 1 page gives 0.
        const uint16_t last = uint16_t(pageCount & ~1u);
        if (last == currentPage) return;
        currentPage = last;
    } else {
        if (currentPage == 0) return;
        currentPage = 0;
    }
    showPair();
}

// Tests the full rectangle of the corner picture, clear pixels included, and only where the book
// can turn that way.
int32_t CBookGump::cornerAt(int32_t px, int32_t py) const {
    const int32_t art = -gumpArt;
    int32_t w = 0, h = 0;
    GetGumpArtSize(art + 1, &w, &h);
    if (currentPage > 0 && px >= 0 && py >= 0 && px < w && py < h) return 0;
    GetGumpArtSize(art + 2, &w, &h);
    if (currentPage + 1 < pageCount && px >= width - w && px < width && py >= 0 && py < h) return 1;
    return -1;
}

void CBookGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect);
    DrawChildren(rect);
}

int32_t CBookGump::HitTest(int32_t hx, int32_t hy) {
    return visible && WindowSteps::OpaqueAt(CurrentBitmap(), hx, hy);
}

void CBookGump::placeCursor(int32_t px, int32_t py) {
    const bool left = px > LEFT_X - 1 && px <= LEFT_X + LINE_WIDTH;
    const bool right = px >= RIGHT_X && px <= RIGHT_X + LINE_WIDTH;
    if ((!left && !right) || py < TEXT_TOP || py > TEXT_BOTTOM) return;
    const uint16_t n = uint16_t(currentPage + (right ? 1 : 0));
    // A click may create an empty page, so that typing can start on a page the server sent no text
    // for.
    BookPage* page = StoredPage(n, true);
    if (!page) return;
    CGumpManager::ReleaseFocusGump();
    // The focus must be here before the redraw below, because DrawPages shows the cursor only for
    // the focused window.
    CGumpManager::SetFocusGump(this);
    cursorOnLeft = left ? 1 : 0;
    // Allows one line past the stored ones, where new text starts: with 3 lines and room for 12
    // the limit is min(3, 11) = 3, the fourth line.
    const int32_t limit = std::min<int32_t>(int32_t(page->lines.size()), PageLineLimit() - 1);
    cursorLine = std::clamp((py - TEXT_TOP) / m_lineHeight, 0, std::max(limit, 0));
    const std::string line = size_t(cursorLine) < page->lines.size() ? page->lines[size_t(cursorLine)] : "";
    // The nearest character boundary.
    const int32_t dx = px - (left ? LEFT_X : RIGHT_X);
    cursorColumn = 0;
    for (int32_t c = 1; c <= int32_t(line.size()); ++c) {
        const int32_t before = FontManager::GetWidthN(FONT, c - 1, line.c_str());
        const int32_t after = FontManager::GetWidthN(FONT, c, line.c_str());
        // Compares doubled values to avoid halves. With character edges at 0, 6 and 14 and dx 4, 8
        // >= 6 gives column 1 and 8 >= 20 fails, so the cursor stays at 1.
        if (dx * 2 >= before + after) cursorColumn = c;
    }
    DrawPages();
}

void CBookGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(this, 1);
    mouseDown = 1;
    moved = 0;
    pressX = px;
    pressY = py;
    // Remembered for the whole press: the drag, the delayed single click and the double click all
    // go by where the press began.
    pressCorner = cornerAt(px, py);
    CountPress(&clickState, &clickTime);
    if (pressCorner < 0 && wholeBook && editable) placeCursor(px, py);
}

void CBookGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!mouseDown) return;
    // Up to 4 pixels of movement still count as a click. Beyond that the count is cleared, so the
    // press turns no page.
    if (!moved && (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
        moved = 1;
        clickState = 0;
    }
    // A press that began on a corner does not move the window.
    if (moved && pressCorner < 0) CGump::MoveBy(this, px - pressX, py - pressY, 1);
}

void CBookGump::OnHoverTick() {
    // A first click held past the double-click time moves the book instead.
    if (!ExpireFirstClick(&clickState, clickTime, mouseDown, &moved) || mouseDown) return;
    // A single click turns the page only here, once the double-click time has passed; turning on
    // release would act before a double click could jump to the first or last pages.
    if (pressCorner >= 0) OnCornerClick(pressCorner);
}

void CBookGump::OnLButtonUp(int32_t, int32_t) {
    const bool doubleClick = ReleaseCountedPress(&mouseDown, &moved, &clickState);
    MouseManager::ReleaseCaptureOf(this);
    if (doubleClick && pressCorner >= 0) OnCornerDoubleClick(pressCorner);
}

void CBookGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

void CBookGump::OnChildChanged(CGump* child) {
    // Only marks the change. SendChanges reads both fields when it sends.
    if (child && (child == titleField || child == authorField)) titleChanged = 1;
}

void CBookGump::Close() {
    if (!closing) {
        closing = 1;
        // Must come before the fields are cleared below, since it reads the typed title and author
        // from them. The closing mark keeps a second call from sending and sounding again.
        SendChanges();
        playPageSound();
    }
    titleField = authorField = nullptr;
    CGump::Close();
}

// --- editing ---

// The book's pages as the shared editing steps see them: the pages of a whole book, the
// cursor on the left or the right page of the shown pair.
struct CBookGump::TextBody {
    CBookGump& book;

    std::vector<std::string>* Lines(uint16_t page, bool make) {
        BookPage* p = book.StoredPage(page, make);
        return p ? &p->lines : nullptr;
    }
    int32_t PageLimit() const { return book.PageLineLimit(); }
    // A line must pass both limits: at most 79 characters, and at most 156 pixels in the book's
    // font.
    bool Fits(const std::string& line) const { return line.size() <= MAX_CHARS && textWidth(line) <= LINE_WIDTH; }
    bool PageShown(uint16_t page) const { return book.pageShown(page); }
    // Goes back one pair whatever number is given, which brings the page just before the shown
    // pair to the right side.
    void ShowPage(uint16_t) { book.PrevPages(); }
    void Edited(uint16_t page) {
        if (BookPage* p = book.StoredPage(page)) p->dirty = 1;
    }
    bool MayAddLine() const { return true; }
    // PageUp on a first line: from the right page to the left one, or from the left page
    // back one pair to its right page; PageDown on a last line the other way.
    void PageKeyAgain(bool down) {
        if (!down) {
            // On the title page StoredPage(0) is null, so the cursor cannot move to the left side.
            if (!book.cursorOnLeft && book.StoredPage(book.currentPage)) {
                book.cursorOnLeft = 1;
            } else if (book.cursorOnLeft && book.currentPage > 0) {
                book.PrevPages();
                // Set after the turn, because showPair leaves the side as it was.
                book.cursorOnLeft = 0;
            }
        } else if (book.cursorOnLeft && book.StoredPage(uint16_t(book.currentPage + 1))) {
            book.cursorOnLeft = 0;
            book.cursorLine = 0;
        } else if (!book.cursorOnLeft && book.currentPage + 2 <= book.pageCount) {
            book.NextPages();
            book.cursorOnLeft = 1;
        }
    }
    uint16_t CursorPage() const { return book.cursorPage(); }
    void PutCursor(uint16_t page, int32_t line, int32_t column) {
        // A page other than the left one counts as the right one, so the pair must already be
        // turned to it.
        book.cursorOnLeft = page == book.currentPage;
        book.cursorLine = line;
        book.cursorColumn = column;
    }
    int32_t& Line() { return book.cursorLine; }
    int32_t& Column() { return book.cursorColumn; }
};

void CBookGump::ReflowLine(uint16_t n, int32_t line) {
    TextBody body{*this};
    LineEditSteps::Reflow(body, n, line);
}

int32_t CBookGump::OnKey(int32_t key) {
    if (!wholeBook || !editable || CGumpManager::focusGump != this) return 0;
    TextBody body{*this};
    if (!LineEditSteps::OnKey(body, key, FONT)) return 0;
    // The editing steps change text and cursor through TextBody, and this one redraw shows the
    // result.
    DrawPages();
    return 1;
}

// --- the server's book messages ---

namespace PacketManager {

void HandleBookHeader(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 1);
    const uint32_t serial = r.u32be();
    const uint8_t whole = r.u8();
    const uint8_t editable = r.u8();
    const uint16_t count = r.u16be();
    char title[60], author[30];
    r.fixedString(title, sizeof title, sizeof title);
    r.fixedString(author, sizeof author, sizeof author);
    // Checked after the last field, so a short message changes nothing.
    if (!r.ok()) {
        DropShortMessage("PacketManager", "HandleBookHeader", length);
        return;
    }
    CDynamicObj* book = CObjectManager::FindObject(serial);
    if (!book) return;
    // For an open book only the title and author are taken; the page count and the flags of this
    // message are not used.
    if (CBookGump* open = openBookOf(serial)) {
        open->SetHeader(title, author);
        return;
    }
    // Linked without a parent, among the top-level windows that openBookOf searches.
    CGump::Link(new CBookGump(0, 0, CBookGump::BASE_ART, book, title, author, count, whole, editable), nullptr);
}

void HandleBookPages(const uint8_t* message, int32_t length) {
    ByteReader r = MessageFields(message, length, 3);
    const uint32_t serial = r.u32be();
    const uint16_t count = r.u16be();
    struct Page {
        uint16_t number = 0;
        std::vector<std::string> lines;
    };
    // The pages are collected first and stored only when the whole message has been read, so a
    // broken message leaves the book unchanged.
    std::vector<Page> pages;
    for (uint32_t i = 0; i < count; ++i) {
        Page p;
        p.number = r.u16be();
        const uint16_t lines = r.u16be();
        if (!r.ok()) break;
        for (uint32_t l = 0; l < lines && r.ok(); ++l) {
            // A line ends at its zero, which must lie inside the message.
            const uint8_t* start = r.current();
            size_t n = 0;
            while (n < r.remaining() && start[n]) ++n;
            // No zero before the end: skipping one byte too many makes the reader fail, and the
            // check below then drops the message.
            if (n == r.remaining()) {
                r.skip(n + 1);
                break;
            }
            // Lines beyond MAX_LINES are not kept but still skipped, so that the reader stands at
            // the next page's number.
            if (p.lines.size() < size_t(CBookGump::MAX_LINES))
                p.lines.emplace_back(reinterpret_cast<const char*>(start), std::min(n, CBookGump::MAX_CHARS));
            r.skip(n + 1);
        }
        if (!r.ok()) break;
        pages.push_back(std::move(p));
    }
    if (!r.ok() || pages.size() != count) {
        KVReport::error("PacketManager::HandleBookPages: pages run past the message of %d bytes; dropped\n", length);
        return;
    }
    CBookGump* book = openBookOf(serial);
    if (!book) return;
    for (const Page& p : pages) book->SetPageText(p.number, p.lines);
}

} // namespace PacketManager
