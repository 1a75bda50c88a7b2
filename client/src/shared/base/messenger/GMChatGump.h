// The game masters' chat window: a private chat between a game master and the player over
// the messenger connection. It opens when the player accepts a game master's request (the
// "/i" line), announces itself as messenger command 10, sends every typed line as command
// 12 and its closing as command 11; the game master's lines ("/m") are added to its text.
// A reduced twin of the chat window: a title row, the text with its scroll bar, the input
// pane and a frame, minimising, resizing and dragging like the chat window. Its parts
// answer IsGMChatWidget instead of IsChatWidget, so that releasing the keyboard focus does
// not reach them, and its text boxes draw with a fixed blank width and no shading.
#pragma once
#include <cstdint>
#include <string>

#include "messenger/ChatGump.h"
#include "ui/ChatTextBox.h"

class CButtonGump;

class GMChatBorder : public ChatBorder {
public:
    using ChatBorder::ChatBorder;
    int32_t IsChatWidget() override { return 0; }
    int32_t IsGMChatWidget() override { return 1; }
};

class GMChatScrollBar : public ChatScrollBar {
public:
    using ChatScrollBar::ChatScrollBar;
    int32_t IsChatWidget() override { return 0; }
    int32_t IsGMChatWidget() override { return 1; }
};

class GMChatTextBox : public ChatTextBox {
public:
    static constexpr int32_t SPACE_WIDTH = 6;
    GMChatTextBox(CGump* parent, bool wrap, int32_t lineLimit, int32_t boxId, int32_t background);
    int32_t IsChatWidget() override { return 0; }
    int32_t IsGMChatWidget() override { return 1; }
};

// Where the game masters' chat window was when the desktop was saved (x -1: nothing saved).
extern ChatPlacement g_gmChatPlacement;

class GMChatGump : public ChatWidget {
public:
    // The game masters' chat of the messenger connection, not the game's.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t BOTTOM_PANE_HEIGHT = 120;
    static constexpr int32_t MIN_SPLIT_Y = 90;

    // The window at (x, y), width x height (within the chat window's limits), for the
    // session and the game master's name, linked as the topmost gump; it becomes the game
    // masters' chat window and announces itself (command 10).
    GMChatGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sessionId, const char16_t* gmName);
    ~GMChatGump() override;

    // The game masters' chat window, or null.
    static GMChatGump* Current();

    void AddLine(const char16_t* text, int32_t type, int32_t first, int32_t last, const char* languageTag);
    int32_t SplitY() const;
    void Layout();

    CGump* GetGumpAt(int32_t x, int32_t y, CGump* exclude) override;
    void SaveUnder(const ScreenRect& rect) override;
    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void Resize(int32_t width, int32_t height, int32_t mode) override;
    int32_t OnKey(int32_t key) override;
    void HandleButtonPress(int32_t buttonId) override;
    int32_t IsChatWidget() override { return 0; }
    int32_t IsGMChatWidget() override { return 1; }
    int32_t IsGMChatGump() override { return 1; }
    void OnChildPicked(const char16_t* value, CGump* child) override;
    int32_t OnTextEntered(const char16_t* text, CGump* child) override;
    void OnTextScrolled(int32_t offset, int32_t maxOffset, int32_t boxId) override;
    void OnThumbMoved(int32_t position, int32_t range, CGump* bar) override;
    void OnScrollArrow(int32_t direction, CGump* bar) override;
    void OnFocusLost() override;

    CButtonGump* minimizeButton = nullptr;
    CButtonGump* resizeButton = nullptr;
    CButtonGump* closeButton = nullptr;
    GMChatTextBox* titleBox = nullptr;
    GMChatTextBox* inputBox = nullptr;
    GMChatTextBox* textBox = nullptr;
    GMChatScrollBar* textScrollBar = nullptr;
    GMChatBorder* borders[7] = {};
    int32_t bottomPaneHeight = BOTTOM_PANE_HEIGHT;
    int32_t sessionId = 0;
    std::u16string gmName;
    int32_t pressed = 0;
    int32_t clickCount = 0;
    uint32_t firstClickTick = 0;
    int32_t dragging = 0;
    int32_t newTextFlag = 0;

protected:
    void Close() override;

private:
    // The session id, a blank and the game master's name: the front of commands 10 to 12.
    std::u16string sessionText() const;
    void focusInput();
};

// Opens the game masters' chat window for the session of the last "/i" line, at the saved
// placement (minimised when saved so) or at (0, 0) with 640 x 480; an open window comes to
// the front instead.
GMChatGump* OpenGMChatGump();
// The grip's callback: the chat window's resize outline (StartChatResizeCallback).
void StartGMChatResizeCallback(CGump* window);
// Adds a line to the open game masters' chat window (nothing when none is open).
void GMChatAddLine(const char16_t* text, int32_t type);
