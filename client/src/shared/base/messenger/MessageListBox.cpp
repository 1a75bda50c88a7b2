/*
 * Shows the messenger's message list and address list as boxes of clickable rows. Changes to
 * scroll position, selection, size or content end in Render, which redraws the frame, destroys the
 * old rows and makes new ones for the entries that fit wholly in view. A click on a row changes
 * the selection in its box and renders again, which destroys the clicked row itself. The stores
 * are read under MessengerLock, which is recursive because ListChanged holds it while Render takes
 * it again. The selection is an index, so its id or address is remembered too, to find it again
 * after the store changes.
 */
#include "messenger/MessageListBox.h"

#include <algorithm>
#include <mutex>

#include "core/KVReport.h"
#include "messenger/HTMLGump.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerStores.h"
#include "net/CGMSSock.h"
#include "platform/Window.h"
#include "render/UnicodeFont.h"
#include "ui/CGumpManager.h"
#include "ui/HTMLBox.h"
#include "ui/HTMLDocument.h"

namespace {

constexpr int32_t HEADING_STYLE = 36, STATE_STYLE = 4, DATE_STYLE = 2;
constexpr uint16_t TEXT_COLOUR = 1, GREY = 15855, DARK_RED = 15360;

// Shift together with Control or Alt does not count and is treated like a plain click.
bool shiftOnly() {
    return plat::isKeyDown(plat::VK_SHIFT) && !plat::isKeyDown(plat::VK_CONTROL) && !plat::isKeyDown(plat::VK_MENU);
}

// Fills a heading with blanks up to 66 characters; a longer one stays as it is. The drawing band
// in Render clips what runs past the content.
std::u16string padded(const char16_t* text) {
    std::u16string s = text;
    if (s.size() < 66) s.append(66 - s.size(), u' ');
    return s;
}

// Whether message i starts a new group after message i - 1.
bool startsGroup(const MessengerMessage& previous, const MessengerMessage& m) {
    // Messages with a recipient name are grouped by it, the others by sender. Only neighbours are
    // compared, so a name that returns after a different one starts a second group.
    if (m.toName != previous.toName) return true;
    return previous.toName.empty() && m.fromName != previous.fromName;
}

} // namespace

// ---- rows ----------------------------------------------------------------------------------

MessengerRow::MessengerRow(MessengerListBox* owner, int32_t l, int32_t t, int32_t r, int32_t b)
    : box(owner), left(l), top(t), right(r), bottom(b) {
    label = "HTMLBox";
    x = l, y = t;
    // At least one pixel each way, so that the bitmap is not empty in a very narrow box.
    width = std::max(r - l, 1), height = std::max(b - t, 1);
    stride = width;
    SetFrameCount(1);
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    Link(this, owner);
}

// Positions are relative to the row, and the cell takes the row's full height. Columns that leave
// no room still give a cell one pixel wide.
HTMLBox* MessengerRow::AddCell(int32_t id, int32_t cx, int32_t w, const std::u16string& text, bool unread) {
    auto* cell = new HTMLBox(this, id, unread ? MESSENGER_UNREAD_CELL_FLAGS : MESSENGER_CELL_FLAGS, 0, true);
    cell->Resize(cx, 0, std::max(w, 1), height);
    cell->SetText(text.c_str(), TEXT_COLOUR);
    return cell;
}

// Marks a selected row by inverting its own bitmap from the given column to the right edge. A
// message row starts at its sender column and so leaves the indent alone; an address row starts at
// 0.
void MessengerRow::InvertFrom(int32_t from) {
    FrameBitmap& b = *frames[0];
    for (int32_t yy = 0; yy < b.height; ++yy)
        for (int32_t xx = std::max(from, 0); xx < b.width; ++xx) {
            uint16_t& p = b.pixels[size_t(yy) * size_t(b.pitch) + size_t(xx)];
            p = HTMLInvertPixel(p);
        }
}

void MessengerRow::Draw(const ScreenRect& rect) {
    if (!visible) return;
    // The row's picture goes first and the text cells are drawn over it.
    if (!frames.empty() && frames[0]) DrawFrame(rect, CopySpanTransparent);
    DrawChildren(rect);
}

void MessageListRow::OnLButtonDown(int32_t px, int32_t py) {
    ForwardMouseToParent(this, &CGump::OnLButtonDown, px, py);
    auto* list = static_cast<MessageListBox*>(box);
    // Checked after forwarding, since the parents' handling of the click may have closed the list.
    if (!list || !list->IsAlive()) return;
    if (!shiftOnly()) {
        // A plain click on a row that is not the sole selection selects just that row.
        if (list->selectionFirst != messageIndex || list->selectionLast != messageIndex) {
            list->selectionFirst = list->selectionLast = messageIndex;
            list->Render(); // destroys this row: the last thing it does
            return;
        }
        // The row was already the sole selection, so a further click opens the message through the
        // window's open button.
        CGump* window = list->parent;
        if (window && window->IsChatWidget()) window->HandleButtonPress(MESSENGER_OPEN_BUTTON);
        return;
    }
    // With nothing selected there is no range to extend, and the click is ignored.
    if (list->selectionFirst < 0) return;
    // The first index anchors the range. From 3 to 5, a click on 8 gives 3 to 8 and a click on 4
    // gives 3 to 4; a click on 1 makes the old first index the last and gives 1 to 3.
    if (messageIndex > list->selectionFirst) {
        list->selectionLast = messageIndex;
    } else {
        list->selectionLast = list->selectionFirst;
        list->selectionFirst = messageIndex;
    }
    // Nothing of this row may be used after this call, which destroys it.
    list->Render();
}

void MessageGroupRow::OnLButtonDown(int32_t px, int32_t py) {
    ForwardMouseToParent(this, &CGump::OnLButtonDown, px, py);
    auto* list = static_cast<MessageListBox*>(box);
    if (!list || !list->IsAlive()) return;
    // A group is open when it holds the first selected message, so clearing the selection folds it
    // and selecting its first message unfolds it. Render destroys this row.
    if (expanded) list->selectionFirst = list->selectionLast = -1;
    else list->selectionFirst = list->selectionLast = firstIndex;
    list->Render();
}

void AddressListRow::OnLButtonDown(int32_t px, int32_t py) {
    ForwardMouseToParent(this, &CGump::OnLButtonDown, px, py);
    auto* list = static_cast<AddressListBox*>(box);
    if (!list || !list->IsAlive()) return;
    // The index is stored before Render, which marks the new row and remembers its address.
    list->selection = entryIndex;
    list->Render(); // destroys this row: the last thing it does
}

// ---- what both boxes share -----------------------------------------------------------------

MessengerListBox::MessengerListBox(CGump* parent) {
    label = "HTMLBox";
    SetFrameCount(1);
    // The nine frame pieces have consecutive art numbers starting at FRAME_ART.
    for (int32_t i = 0; i < 9; ++i) frameArts[i] = FRAME_ART + i;
    scrollBar = new ChatScrollBar(this);
    Link(this, parent);
}

void MessengerListBox::placeBox(int32_t bx, int32_t by, int32_t w, int32_t h) {
    x = bx, y = by;
    width = std::clamp(w, 1, HTMLGump::MAX_SIZE);
    height = std::clamp(h, 1, HTMLGump::MAX_SIZE);
    stride = width;
    // A box placed again at its size keeps its picture (every drawing clears it first).
    if (!frames[0] || frames[0]->width != width || frames[0]->height != height)
        frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    // The frame's left and top pieces set the margins, which are repeated on the right and at the
    // bottom. With a width of 300, a scroll bar of 20 and a left piece of 10, the content runs
    // from 10 to 270.
    contentLeft = GumpArtWidth(frameArts[3]);
    contentTop = GumpArtHeight(frameArts[1]);
    contentRight = width - GumpArtWidth(SCROLLBAR_ART) - contentLeft;
    contentBottom = height - contentTop;
    // A box too low to have any content height leaves the scroll bar where it was.
    if (scrollBar && contentTop < height - contentTop) scrollBar->SetGeometry(width - GumpArtWidth(SCROLLBAR_ART), 0, height);
}

// False means there is no bitmap to draw on, and both Render methods then stop before touching
// their rows.
bool MessengerListBox::drawListFrame() {
    FrameBitmap* bitmap = frames.empty() ? nullptr : frames[0].get();
    if (!bitmap) return false;
    bitmap->clear();
    DrawNinePieceFrame(*bitmap, frameArts, width - GumpArtWidth(SCROLLBAR_ART), height);
    return true;
}

// Gives the pixels the content can scroll, rounded up to whole steps of 18: an extent of 100
// becomes 108. Content that fits gives 1 rather than 0, and the upper limit leaves room to add a
// step without overflowing int32.
int32_t MessengerListBox::scrollRange(int64_t rows, int64_t extra) {
    const int64_t extent = MESSENGER_ROW_HEIGHT * rows + extra;
    return extent > 0 ? int32_t(std::min<int64_t>((extent + 17) / 18 * 18, INT32_MAX / 2)) : 1;
}

void MessengerListBox::placeThumb() {
    if (scrollBar) SetScrollBarPosition(scrollBar, scrollOffset, scrollMaximum);
}

void MessengerListBox::Draw(const ScreenRect& rect) {
    if (!visible) return;
    if (!frames.empty() && frames[0]) DrawFrame(rect, CopySpanTransparent);
    DrawChildren(rect);
}

int32_t MessengerListBox::OnKey(int32_t key) {
    if (key == KEY_ESCAPE) CGumpManager::ReleaseFocusGump();
    return 0;
}

void MessengerListBox::OnThumbMoved(int32_t position, int32_t range, CGump*) {
    if (scrollMaximum <= 0 || range <= 0) return;
    // Scales the thumb's position to the content and rounds down to a step: position 40 of 100
    // with a maximum of 108 gives 43, then 36. The product is formed in 64 bits because it may
    // exceed int32.
    scrollOffset = int32_t(int64_t(position) * scrollMaximum / range) / 18 * 18;
    Render();
}

void MessengerListBox::OnScrollArrow(int32_t direction, CGump*) {
    // A nonzero direction moves down, zero moves up, and the result stays between 0 and the
    // maximum.
    const int32_t offset = std::clamp(scrollOffset + (direction ? 18 : -18), 0, std::max(scrollMaximum, 0));
    if (offset == scrollOffset) return;
    // Rounding matters when the maximum is 1, for content that fits: the offset falls back to 0.
    scrollOffset = offset / 18 * 18;
    Render();
}

// ---- the message list ----------------------------------------------------------------------

MessageListBox::~MessageListBox() = default;

void MessageListBox::Close() {
    if (!IsAlive()) return;
    destroyRows();
    // The bar is a child gump, so the pointer is dropped before the base closes; placeBox and
    // placeThumb test it for null.
    scrollBar = nullptr;
    CGump::Close();
}

void MessageListBox::SetRect(int32_t bx, int32_t by, int32_t w, int32_t h, int32_t fromX, int32_t subjectX,
                             int32_t dateX) {
    placeBox(bx, by, w, h);
    UnicodeSetStyle(DATE_STYLE);
    // The date column is as wide as a sample date in the style its cells are measured for,
    // trailing blanks included.
    const int32_t D = UnicodeStringWidth(u"12/30/99    ");
    UnicodeRestoreStyle();
    fromColumn = fromX >= 0 ? fromX : contentLeft;
    // Without a given position the subject starts halfway between the left edge and the date
    // column: content from 10 to 270 and a date width of 60 put it at 110 and the date at 210.
    subjectColumn = subjectX >= 0 ? subjectX : (contentLeft + contentRight - D) / 2;
    dateColumn = dateX >= 0 ? dateX : contentRight - D;
    // A very narrow box can push the computed columns below 0; small fixed positions replace them.
    if (subjectColumn < 0) subjectColumn = 1;
    if (dateColumn < 0) dateColumn = 2;
    Render();
}

void MessageListBox::Render() {
    if (!drawListFrame()) return;
    FrameBitmap* bitmap = frames[0].get();
    // A missing or closed socket overrides whatever state was last recorded, for the shared state
    // and not just for this drawing.
    if (!g_messengerSocket || !g_messengerSocket->IsOpen()) MessengerState = MESSENGER_NOT_AVAILABLE;
    // Text drawn into this band is clipped to the first row's height inside the frame, so it
    // cannot run over the frame or the scroll bar.
    const Surface band = ClippedSurface(bitmap->surface(),
                                        ScreenRect{contentLeft, contentTop, contentRight, contentTop + MESSENGER_ROW_HEIGHT});
    const auto text = [&](int32_t style, const char16_t* s, int32_t tx, uint16_t colour) {
        UnicodeSetStyle(uint32_t(style));
        UnicodeDrawString(band, s, tx, contentTop, colour);
        UnicodeRestoreStyle();
    };
    // Rows are built only in the state where the message store is shown; the other states remove
    // them so that old rows do not stay under the notice.
    bool rebuild = false;
    switch (MessengerState) {
    case MESSENGER_NOT_AVAILABLE: text(STATE_STYLE, u"Kelvarn Messenger not available", fromColumn + 2, DARK_RED); break;
    case MESSENGER_WAITING: text(STATE_STYLE, u"Waiting for messages...", fromColumn + 2, GREY); break;
    case MESSENGER_PROCESSING: text(STATE_STYLE, u"Processing...", fromColumn + 2, GREY); break;
    default:
        if (MessageCount() == 0) {
            text(STATE_STYLE, u"You have no messages.", fromColumn + 2, TEXT_COLOUR);
        } else {
            text(HEADING_STYLE, padded(u"From").c_str(), fromColumn + 2, GREY);
            text(HEADING_STYLE, padded(u"Subject").c_str(), subjectColumn + 2, GREY);
            text(HEADING_STYLE, padded(u"Date").c_str(), dateColumn + 2, GREY);
        }
        rebuild = true;
        break;
    }
    if (rebuild) BuildMessageList();
    else destroyRows();
    // Comes last because BuildMessageList sets the scrollMaximum the thumb is placed by.
    placeThumb();
}

void MessageListBox::destroyRows() {
    for (auto* list : {groupRowsBefore, groupRowsAfter})
        for (int32_t i = 0; i < MESSENGER_MAX_ROWS; ++i)
            if (MessageGroupRow*& row = list[i]) {
                // Each pointer is cleared after its row is destroyed, so calling this again, as
                // Close may after a rebuild, does not reach a dead row.
                row->Destroy(1);
                row = nullptr;
            }
    for (MessageListRow*& row : messageRows)
        if (row) {
            row->Destroy(1);
            row = nullptr;
        }
}

std::u16string MessageListBox::GroupTitle(int32_t first, int32_t last) {
    // The last message stands for the whole group, as its members share the name shown. From 3 to
    // 5 there are 5 - 3 + 1 = 3 messages, which takes the plural.
    const MessengerMessage* m = MessageAt(last);
    if (!m) return u"";
    const int32_t n = last - first + 1;
    if (!m->toName.empty()) return MessengerNumberText(n) + (n == 1 ? u" Message for " : u" Messages for ") + m->toName;
    return MessengerNumberText(n) + (n == 1 ? u" Message from " : u" Messages from ") + m->fromName;
}

void MessageListBox::ListChanged() {
    std::lock_guard<std::recursive_mutex> lock(MessengerLock);
    // The ids were noted by the last BuildMessageList; the messages may have new indices now.
    selectionFirst = MessageIndexById(selectedFirstId);
    selectionLast = MessageIndexById(selectedLastId);
    // If either end is gone, or the ends have changed order, the whole selection is dropped rather
    // than covering other messages.
    if (selectionFirst < 0 || selectionLast < selectionFirst) selectionFirst = selectionLast = -1;
    Render();
}

void MessageListBox::BuildMessageList() {
    std::lock_guard<std::recursive_mutex> lock(MessengerLock);
    destroyRows();
    const MessengerMessage* first = MessageAt(selectionFirst);
    const MessengerMessage* last = MessageAt(selectionLast);
    // Noted at each build so that ListChanged can find the selection again; 0 stands for no
    // message.
    selectedFirstId = first ? first->messageId : 0;
    selectedLastId = last ? last->messageId : 0;
    // The first row's height belongs to the headings, so list rows start one row lower.
    const int32_t visibleTop = contentTop + MESSENGER_ROW_HEIGHT;
    int64_t rowTop = int64_t(contentTop) - scrollOffset + MESSENGER_ROW_HEIGHT;
    int64_t rowCount = 0;
    int32_t before = 0, after = 0, messages = 0;
    bool expandedSeen = false, full = false;
    // A row partly out of view is not made, but it still moves rowTop and counts towards the
    // scroll range.
    const auto visible = [&] { return rowTop >= visibleTop && rowTop + MESSENGER_ROW_HEIGHT <= contentBottom; };
    const int32_t count = MessageCount();
    for (int32_t first = 0; first < count;) {
        int32_t end = first + 1;
        while (end < count && !startsGroup(*MessageAt(end - 1), *MessageAt(end))) ++end;
        // Only the first selected index decides, so at most one group is open even when the range
        // reaches into the next.
        const bool expanded = selectionFirst >= first && selectionFirst < end;
        bool unread = false;
        // One unread message is enough to mark the group's title unread.
        for (int32_t i = first; i < end; ++i) unread |= MessageAt(i)->read == 0;
        if (visible()) {
            // Titles up to and including the open group go into the first array and those after it
            // into the second, because expandedSeen is set after the title is made.
            const bool intoBefore = !expandedSeen;
            int32_t& used = intoBefore ? before : after;
            if (used < MESSENGER_MAX_ROWS) {
                auto* row = new MessageGroupRow(this, contentLeft, int32_t(rowTop), contentRight,
                                                int32_t(rowTop) + MESSENGER_ROW_HEIGHT);
                row->firstIndex = first;
                row->expanded = expanded ? 1 : 0;
                row->cell = row->AddCell(0, 15, row->width - 17, GroupTitle(first, end - 1), unread);
                (intoBefore ? groupRowsBefore : groupRowsAfter)[used++] = row;
            } else {
                full = true;
            }
        }
        if (expanded) expandedSeen = true;
        rowTop += MESSENGER_ROW_HEIGHT, ++rowCount;
        if (expanded) {
            for (int32_t i = first; i < end; ++i, rowTop += MESSENGER_ROW_HEIGHT, ++rowCount) {
                if (!visible()) continue;
                // Past the limit the loop goes on without making rows, so that the scroll range
                // still covers the whole list.
                if (messages >= MESSENGER_MAX_ROWS) {
                    full = true;
                    continue;
                }
                const MessengerMessage& m = *MessageAt(i);
                const bool selected = i >= selectionFirst && i <= selectionLast;
                auto* row = new MessageListRow(this, contentLeft, int32_t(rowTop), contentRight,
                                               int32_t(rowTop) + MESSENGER_ROW_HEIGHT);
                row->messageIndex = i;
                row->selected = selected ? 1 : 0;
                // Column positions are relative to the box and rows start at contentLeft, which is
                // therefore taken off. The extra 30 indents messages under their group title.
                row->fromX = fromColumn - contentLeft + 30;
                row->subjectX = subjectColumn - contentLeft;
                row->dateX = dateColumn - contentLeft;
                const bool unreadRow = m.read == 0;
                // A cell ends 2 pixels before the next column.
                row->fromCell = row->AddCell(0, row->fromX, row->subjectX - 2 - row->fromX, m.fromName, unreadRow);
                row->subjectCell =
                    row->AddCell(1, row->subjectX, row->dateX - 2 - row->subjectX, m.subject, unreadRow);
                row->dateCell = row->AddCell(2, row->dateX, row->width - 2 - row->dateX, m.dateText, unreadRow);
                if (selected) row->InvertFrom(row->fromX);
                messageRows[messages++] = row;
            }
        }
        first = end;
    }
    if (full) KVReport::warning("MessageListBox: more rows than the list holds; the rest are not shown\n");
    // The range is the height of the rows less the view, and the view is one row shorter than the
    // content area because of the headings.
    scrollMaximum = scrollRange(rowCount, int64_t(contentTop) - contentBottom + MESSENGER_ROW_HEIGHT);
}

// ---- the address list ----------------------------------------------------------------------

AddressListBox::~AddressListBox() = default;

void AddressListBox::Close() {
    if (!IsAlive()) return;
    destroyRows();
    scrollBar = nullptr;
    CGump::Close();
}

void AddressListBox::destroyRows() {
    for (AddressListRow*& row : rows)
        if (row) {
            row->Destroy(1);
            row = nullptr;
        }
}

void AddressListBox::SetRect(int32_t bx, int32_t by, int32_t w, int32_t h) {
    placeBox(bx, by, w, h);
    Render();
}

void AddressListBox::Render() {
    if (!drawListFrame()) return;
    BuildAddressList();
    placeThumb();
}

std::u16string AddressListBox::EntryText(int32_t index) {
    const AddressBookEntry* e = AddressBookAt(index);
    return e ? MessengerEntryTitle(*e) : std::u16string();
}

void AddressListBox::ListChanged() {
    std::lock_guard<std::recursive_mutex> lock(MessengerLock);
    // Entries are found again by address. An empty address means nothing was selected, and the
    // lookup is skipped.
    selection = selectedAddress.empty() ? -1 : AddressBookIndexByAddress(selectedAddress.c_str());
    Render();
}

void AddressListBox::BuildAddressList() {
    std::lock_guard<std::recursive_mutex> lock(MessengerLock);
    destroyRows();
    const AddressBookEntry* chosen = AddressBookAt(selection);
    // Copied rather than pointed to, so that it outlives a change of the address book.
    selectedAddress = chosen ? chosen->address : std::u16string();
    const int32_t count = AddressBookCount();
    int32_t made = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The position follows from the index alone, in 64 bits, so skipped entries need no
        // counting. There is no heading row here.
        const int64_t top = int64_t(contentTop) - scrollOffset + int64_t(MESSENGER_ROW_HEIGHT) * i;
        if (top < contentTop || top + MESSENGER_ROW_HEIGHT > contentBottom) continue;
        // Stopping early does not shorten the scroll range, which is computed from the full count
        // below.
        if (made >= MESSENGER_MAX_ROWS) break;
        const bool selected = i == selection;
        auto* row = new AddressListRow(this, contentLeft, int32_t(top), contentRight, int32_t(top) + MESSENGER_ROW_HEIGHT);
        row->entryIndex = i;
        row->selected = selected ? 1 : 0;
        row->cell = row->AddCell(0, 2, row->width - 2, EntryText(i), false);
        if (selected) row->InvertFrom(0);
        rows[made++] = row;
    }
    scrollMaximum = scrollRange(count, int64_t(contentTop) - contentBottom);
}
