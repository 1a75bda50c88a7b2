// The messenger's list boxes. The mailbox's list: one header row per group of messages (all messages for one recipient,
// or from one sender when the recipient is empty), the rows of the one expanded group below
// its header, column headings (or the mailbox's state text) above, and a scroll bar. Rows
// are rebuilt from the message table at every render; only the visible ones exist. A click
// on a header expands or collapses its group, a click on a message selects it (Shift: a
// range), a second click asks the window to open it (button 49). The address list: one row
// per address-book entry; a click selects it.
#pragma once
#include <cstdint>
#include <string>

#include "ui/ChatWidget.h"

class ChatScrollBar;
class HTMLBox;
class MessengerListBox;

// Cell flags: single line, read only, no scroll bar, cut with "...", plain, borderless,
// shrink; unread messages also italic.
constexpr uint32_t MESSENGER_CELL_FLAGS = 439, MESSENGER_UNREAD_CELL_FLAGS = 4535;
constexpr int32_t MESSENGER_ROW_HEIGHT = 18;
// Each row list holds at most this many rows.
constexpr int32_t MESSENGER_MAX_ROWS = 500;
// The window's button that opens the selected message.
constexpr int32_t MESSENGER_OPEN_BUTTON = 49;

// A row of a list box: one frame the row's size, cells as children, mouse events passed on
// to the box (and from there to the window) before the row's own click.
class MessengerRow : public ChatWidget {
public:
    GumpLife Life() override { return GumpLife::Part; }
    MessengerRow(MessengerListBox* box, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // A borderless one-line cell at (x, 0) of the row, `w` wide, the row's height high.
    HTMLBox* AddCell(int32_t id, int32_t x, int32_t w, const std::u16string& text, bool unread);
    void Draw(const ScreenRect& rect) override;
    int32_t IsColorKeyed() override { return 0; }

    // Inverts the row's own pixels from x to its right end: the band of a selected row.
    // Its cells keep their dark text over it (inverted too, they would paint light text on
    // a light ground).
    void InvertFrom(int32_t x);

    MessengerListBox* box = nullptr;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class MessageListRow : public MessengerRow {
public:
    using MessengerRow::MessengerRow;
    void OnLButtonDown(int32_t x, int32_t y) override;

    int32_t messageIndex = -1;
    HTMLBox* fromCell = nullptr;
    HTMLBox* subjectCell = nullptr;
    HTMLBox* dateCell = nullptr;
    int32_t fromX = 0, subjectX = 0, dateX = 0;
    uint8_t selected = 0;
};

class MessageGroupRow : public MessengerRow {
public:
    using MessengerRow::MessengerRow;
    void OnLButtonDown(int32_t x, int32_t y) override;

    int32_t firstIndex = -1;
    HTMLBox* cell = nullptr;
    uint8_t expanded = 0;
};

class AddressListRow : public MessengerRow {
public:
    using MessengerRow::MessengerRow;
    void OnLButtonDown(int32_t x, int32_t y) override;

    int32_t entryIndex = -1;
    HTMLBox* cell = nullptr;
    uint8_t selected = 0;
};

// What both list boxes share: the nine-piece frame 3500-3508 beside a scroll bar strip, the
// content rectangle inside it, scrolling by 18-pixel rows, Escape letting go of the focus.
class MessengerListBox : public ChatWidget {
public:
    GumpLife Life() override { return GumpLife::Part; }
    static constexpr int32_t FRAME_ART = 3500, SCROLLBAR_ART = 252;

    // A scroll bar; linked as the first child of the window.
    explicit MessengerListBox(CGump* parent);
    // Frame, texts, rows and the thumb.
    virtual void Render() = 0;

    void Draw(const ScreenRect& rect) override;
    int32_t OnKey(int32_t key) override;
    int32_t IsMessengerList() override { return 1; }
    void OnThumbMoved(int32_t position, int32_t range, CGump* bar) override;
    void OnScrollArrow(int32_t direction, CGump* bar) override;

    int32_t contentLeft = 0, contentTop = 0, contentRight = 0, contentBottom = 0;
    int32_t scrollMaximum = 1, scrollOffset = 0;
    int32_t frameArts[9] = {};
    ChatScrollBar* scrollBar = nullptr;

protected:
    // Places and sizes the box with a new bitmap, the content fields and the scroll bar.
    void placeBox(int32_t x, int32_t y, int32_t width, int32_t height);
    // Clears the bitmap and draws the frame; false without a bitmap.
    bool drawListFrame();
    // 18 x rows + extra, rounded up to a multiple of 18 when above 0; 1 otherwise.
    static int32_t scrollRange(int64_t rows, int64_t extra);
    void placeThumb();
};

class MessageListBox : public MessengerListBox {
public:
    explicit MessageListBox(CGump* parent) : MessengerListBox(parent) {}
    ~MessageListBox() override;

    // Places and sizes the box, computes the content and the columns (-1: the defaults)
    // and renders.
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fromX = -1, int32_t subjectX = -1,
                 int32_t dateX = -1);
    void Render() override;
    void BuildMessageList();
    // The table was filled again: the selection follows its messages by id (none when one
    // of its ends is gone), then the list renders.
    void ListChanged();
    // The header text of the group of the table's messages first .. last.
    static std::u16string GroupTitle(int32_t first, int32_t last);

    MessageGroupRow* groupRowsBefore[MESSENGER_MAX_ROWS] = {};
    MessageListRow* messageRows[MESSENGER_MAX_ROWS] = {};
    MessageGroupRow* groupRowsAfter[MESSENGER_MAX_ROWS] = {};
    int32_t selectionFirst = -1, selectionLast = -1;
    // The ids of the selection's ends at the last build (0: none).
    int32_t selectedFirstId = 0, selectedLastId = 0;
    int32_t fromColumn = 0, subjectColumn = 0, dateColumn = 0;

protected:
    void Close() override;

private:
    void destroyRows();
};

// The address book's list: one row per entry, the selected one inverted.
class AddressListBox : public MessengerListBox {
public:
    explicit AddressListBox(CGump* parent) : MessengerListBox(parent) {}
    ~AddressListBox() override;

    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void Render() override;
    void BuildAddressList();
    // The book was filled again: the selection follows its entry by address.
    void ListChanged();
    // An entry's row text: its name, and " (description)" unless the entry is marked.
    static std::u16string EntryText(int32_t index);

    AddressListRow* rows[MESSENGER_MAX_ROWS] = {};
    int32_t selection = -1;
    std::u16string selectedAddress; // the selected entry's address at the last build

protected:
    void Close() override;

private:
    void destroyRows();
};
