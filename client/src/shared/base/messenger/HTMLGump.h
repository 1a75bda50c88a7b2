// The base of every messenger window (web page, message list, address book and picker,
// editors, reader, confirmations, notices, description editor): a resizable, minimisable
// window with a nine-piece frame (arts 2600-2608), a title, an optional message text, an
// optional block of header lines (TO, FROM, DATE, SUBJECT), text boxes or a list box, and a
// row of title and action buttons chosen by kind. Frame 0 is the window's picture, rebuilt at
// every size change; frame 1 the minimised mailbag (4000 while mail is unread, else 4001).
#pragma once
#include <cstdint>
#include <string>

#include "ui/ChatWidget.h"

class CButtonGump;
class HTMLBox;
class MessageListBox;
class AddressListBox;

// The button kinds of a messenger window.
enum HTMLGumpButton : int32_t {
    HTML_BUTTON_RESIZE = 0,
    HTML_BUTTON_MINIMIZE = 1,
    HTML_BUTTON_CLOSE = 2,
    HTML_BUTTON_OK = 3,
    HTML_BUTTON_CANCEL = 4,
    HTML_BUTTON_BACK = 5,
    HTML_BUTTON_SEND = 6,
    HTML_BUTTON_REPLY = 7,
    HTML_BUTTON_DELETE = 8,
    HTML_BUTTON_DELETE_CARD = 9,
    HTML_BUTTON_FORWARD = 10,
    HTML_BUTTON_EDIT_DESCRIPTION = 11,
    HTML_BUTTON_NEW_MESSAGE = 12,
    HTML_BUTTON_ADDRESS_BOOK = 13,
    HTML_BUTTON_INCLUDE = 14,
    HTML_BUTTON_KINDS = 15,
};

class HTMLGump : public ChatWidget {
public:
    static constexpr int32_t FRAME_ART = 2600; // 2600-2608: corners, edges, centre
    static constexpr int32_t UNREAD_PICTURE_ART = 4000, PICTURE_ART = 4001;
    static constexpr int32_t EDIT_HEIGHT_ART = 2700;
    static constexpr int32_t MAX_SIZE = 2048;
    // Text fields hold at most this many units (longer texts are cut).
    static constexpr size_t TEXT_UNITS = 255;
    static constexpr int32_t RESTORE_SOUND = 81;

    // Every field cleared, size 0, minimum 320 x 160. Derived windows set the rest, then
    // call Resize and link the window.
    HTMLGump();
    ~HTMLGump() override;

    // The button of the kind (0 to 14) when it has none yet, linked under the window, at
    // the placement (1 to 9; 0 centres it; the title buttons ignore it).
    CButtonGump* AddButton(int32_t kind, int32_t placement);
    // A size of 0 or less keeps the current one; the size is kept within the minimum and
    // 2048 x 2048; then the picture is rebuilt and the children laid out.
    void SetSize(int32_t width, int32_t height);
    void DrawFrame();
    void LayoutBox();
    // Where a button of that width sits at the placement (a negative x becomes 0).
    int32_t ButtonX(int32_t placement, int32_t buttonWidth) const;
    // The minimised picture from art 4000 or 4001.
    void DrawMinimizedPicture(int32_t art);

    // A child window (confirmation, notice, description editor, picker) reports its result;
    // true lets the child close itself.
    virtual bool OnAnswer(int32_t code, const char16_t* text, int32_t index);
    // Sets each action button's disabled flag from the window's state; before every draw.
    virtual void UpdateButtons() {}

    void SetTitle(const char16_t* text) { setField(title, text); }
    void SetMessage(const char16_t* text) { setField(message, text); }
    static void setField(std::u16string& field, const char16_t* text);

    CGump* GetGumpAt(int32_t x, int32_t y, CGump* exclude) override;
    void SaveUnder(const ScreenRect& rect) override;
    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void Resize(int32_t width, int32_t height, int32_t flag) override;
    int32_t OnKey(int32_t key) override;
    int32_t IsMessengerGump() override { return 1; }
    void OnChildPicked(const char16_t*, CGump*) override {}

    CButtonGump* buttons[HTML_BUTTON_KINDS] = {};
    int32_t buttonPlaces[HTML_BUTTON_KINDS] = {};
    uint8_t titleCentred = 0;
    uint8_t hasEditRow = 0;
    std::u16string title, message;
    uint8_t showTo = 0, showFrom = 0, showDate = 0, showSubject = 0;
    std::u16string toText, fromText, dateText, subjectText;
    std::u16string caption;
    AddressListBox* addressList = nullptr;
    MessageListBox* messageList = nullptr;
    HTMLBox* toField = nullptr;
    HTMLBox* subjectField = nullptr;
    HTMLBox* bodyBox = nullptr;
    int32_t minWidth = 320, minHeight = 160;
    int32_t pressed = 0, clickCount = 0;
    uint32_t firstClickTick = 0;
    int32_t dragging = 0;
    int32_t newTextFlag = 0;

protected:
    void Close() override;
};

// The one open window of each of these kinds, or null. A window's constructor sets its
// pointer (first closing the open one of its kind); HTMLGump::Close clears whichever names
// the window, so a closed window is never reached through them. (The web page and message
// list windows are CGumpManager::webPageGump and CGumpManager::messengerListGump.)
extern HTMLGump* OpenMessageEditor; // a reply, forward or new-message editor
extern HTMLGump* OpenMessageReader;
extern HTMLGump* OpenAddressBook;
extern HTMLGump* OpenAddressPicker;

// The resize button's callback: an outline over the window from 93 x 98 to the screen's
// right and bottom edges (never below the minimum); the window then keeps its own minimum.
void StartHTMLGumpResizeCallback(CGump* window);
