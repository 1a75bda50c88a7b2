// The player chat window: the current conference's text, the user list, the input line and
// two drop-down headers (conferences, commands), built from the chat widgets. There is at
// most one; chat events and lines (messenger/ChatMessages.h) address it. It resizes, moves
// its pane divider and minimises to a small picture that changes when new text arrives.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/ChatWidget.h"

class CButtonGump;
class ChatTextBox;
class ChatMenu;

// One item of a chat drop-down: the text shown and the command it stands for.
struct ChatItem {
    std::u16string name;
    std::u16string command;
};

// Where the chat window was when the desktop was saved (x -1: nothing saved).
struct ChatPlacement {
    int32_t x = -1, y = 0, width = 640, height = 480;
    int32_t rightPaneWidth = 200, bottomPaneHeight = 120;
    int32_t minimized = 0;
};
extern ChatPlacement g_chatPlacement;

class ChatGump : public ChatWidget {
public:
    // The connection's chat: its close leaves the chat on that connection.
    GumpLife Life() override { return GumpLife::Connection; }
    static constexpr int32_t PICTURE_ART = 2642, NEW_TEXT_PICTURE_ART = 2643;
    static constexpr int32_t FRAME_H_ART = 2700, FRAME_V_ART = 2701, GRIP_ART = 2703, HEADER_STRIP_ART = 256;
    static constexpr int32_t ARROW_ART = 252, ARROW_PRESSED_ART = 253;
    static constexpr int32_t CLOSE_ART = 2708, MINIMIZE_ART = 2710;
    static constexpr int32_t MIN_WIDTH = CHAT_MIN_WIDTH, MIN_HEIGHT = CHAT_MIN_HEIGHT, MAX_SIZE = 2048;
    // The divider's limits: the outline's smallest size and its distance from the far edges.
    static constexpr int32_t DIVIDER_MIN_W = 39, DIVIDER_MIN_H = 80, DIVIDER_GAP_W = 60, DIVIDER_GAP_H = 8;
    // Conference items besides item 0; more are logged and dropped.
    static constexpr int32_t MAX_CONFERENCES = 2047;
    static constexpr int32_t COMMAND_COUNT = 10;

    // The window at (x, y), width x height (kept within 93 x 98 .. 2048 x 2048), for the user
    // `ownName`, linked as the topmost gump; it becomes the chat window.
    ChatGump(int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* ownName);
    ~ChatGump() override;

    // The chat window, or null.
    static ChatGump* Current();

    // A line in the colours of its type (ChatTypeColours), the range highlighted.
    void AddText(const char16_t* text, int32_t type, int32_t first, int32_t last, const char* languageTag);
    void AddConference(const char16_t* name, bool hasPassword);
    void RemoveConference(const char16_t* name);
    // The conference header's one line, in the menu colour.
    void SetHeader(const char16_t* text);
    // A chat line arrived: while minimised the picture shows that there is new text.
    void FlagNewText();
    // The user's chat name (the window was opened again).
    void SetOwnName(const char16_t* name);
    // The divider outline's largest size in a window of that width (height): never below
    // its smallest.
    static int32_t DividerMaxWidth(int32_t width);
    static int32_t DividerMaxHeight(int32_t height);
    int32_t SplitX() const;
    int32_t SplitY() const;
    void Layout();

    CGump* GetGumpAt(int32_t x, int32_t y, CGump* exclude) override;
    void SaveUnder(const ScreenRect& rect) override;
    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void Resize(int32_t a, int32_t b, int32_t mode) override;
    int32_t OnKey(int32_t key) override;
    void HandleButtonPress(int32_t buttonId) override;
    int32_t IsChatGump() override { return 1; }
    void OnChildPicked(const char16_t* value, CGump* child) override;
    void OnTextScrolled(int32_t offset, int32_t maxOffset, int32_t boxId) override;
    int32_t OnTextEntered(const char16_t* text, CGump* child) override;
    void OnThumbMoved(int32_t position, int32_t range, CGump* bar) override;
    void OnScrollArrow(int32_t direction, CGump* bar) override;
    void OnDialogAccepted(CGump* dialog, const char16_t* first, const char16_t* second) override;
    void OnFocusLost() override;

    CButtonGump* minimizeButton = nullptr;
    CButtonGump* resizeButton = nullptr;
    CButtonGump* dividerButton = nullptr;
    CButtonGump* closeButton = nullptr;
    CButtonGump* conferenceArrow = nullptr;
    CButtonGump* commandArrow = nullptr;
    ChatTextBox* conferenceHeader = nullptr;
    ChatTextBox* commandHeader = nullptr;
    ChatTextBox* inputBox = nullptr;
    ChatTextBox* userList = nullptr;
    ChatTextBox* textBox = nullptr;
    ChatScrollBar* textScrollBar = nullptr;
    ChatScrollBar* userScrollBar = nullptr;
    ChatBorder* borders[9] = {};
    ChatMenu* conferenceMenu = nullptr;
    ChatMenu* commandMenu = nullptr;
    int32_t bottomPaneHeight = 120;
    int32_t rightPaneWidth = 200;
    int32_t pressed = 0;
    int32_t clickCount = 0;
    uint32_t firstClickTick = 0;
    int32_t dragging = 0;
    std::vector<ChatItem> conferences;
    std::vector<ChatItem> commands;
    std::u16string ownName;
    int32_t newTextFlag = 0;

protected:
    void Close() override;

private:
    void drawPicture(int32_t art);
    void focusInput();
    void toggleMenu(ChatMenu*& menu, const std::vector<ChatItem>& items, int32_t x, int32_t background);
    void closeMenu(ChatMenu*& menu);
};

// A press on a window of the chat family: it comes to the front (keeping the focus with
// `keepFocus`), the press point is kept, and presses are counted (a second one while
// minimised makes a double click).
void ChatWindowPress(CGump* window, int32_t x, int32_t y, int32_t keepFocus, int32_t* pressed, int32_t* clickCount,
                     uint32_t* firstClickTick);

// What the windows of the chat family (the chat window, the game masters' chat) share:
// drawing the parts (or the minimised picture, frame 1), hit testing where the parts are,
// saving the pixels under the window and its parts, and the minimised picture from an art.
void DrawChatWindow(CGump* window, const ScreenRect& rect);
int32_t HitTestChatWindow(CGump* window, int32_t x, int32_t y);
void SaveUnderChatWindow(CGump* window, const ScreenRect& rect);
void DrawChatWindowPicture(CGump* window, int32_t art);
// Copies w x h pixels of the picture to the window's place on the current piece, zero
// pixels left out, clipped to `rect` (nothing without a picture).
void BlitWindowPicture(CGump* window, const FrameBitmap* picture, int32_t w, int32_t h, const ScreenRect& rect);
// A left release on a window of the family: ends a drag, restores the minimised window on
// a double click (its picture back to `pictureArt`, the new-text flag cleared). True when
// the release goes on to the open window; false when it was used up (capture released).
bool ChatWindowRelease(CGump* window, int32_t* pressed, int32_t* dragging, int32_t* clickCount, int32_t* newTextFlag,
                       int32_t pictureArt);
// With manual translation, the box's line under the pointer in a language that needs
// translation goes to the translation link; the result is added to the box.
void TranslateLineAtPointer(ChatTextBox* box);

// Chat event 1005: the chat window for the user `ownName`, at the saved placement
// (minimised when it was saved so) or at (0, 0) with 640 x 480. An open window takes the
// new name and comes to the front.
ChatGump* OpenChatGump(const char16_t* ownName);

// What the player's chat button asks: the open chat window comes to the front and onto the
// screen; without one the server is asked for it (0xB5 with no name) while connected.
void OpenChatWindow();

// The divider grip's callback: an outline from the window's corner to the panes' split.
void StartChatDividerCallback(CGump* window);
