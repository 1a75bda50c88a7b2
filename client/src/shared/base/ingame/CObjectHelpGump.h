// The object help popup: the server's help text of an object the pointer rests on, in a
// small framed popup of the chat-widget family (a scrolling text box, a scroll bar on the
// left and four border strips). It can be dragged; the last place a popup was dragged to is
// where the next one opens when PopupHelpSticky is on. CGumpManager::helpTextGump holds the
// one popup there may be.
#pragma once
#include <cstdint>

#include "ui/ChatWidget.h"

class ChatTextBox;

class CObjectHelpGump : public ChatWidget {
public:
    // A help text the pointer asked for, replaced by the next one: it answers nothing.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t H_ART = 2700, V_ART = 2701, BAR_ART = 252;

    // Links itself at the top; with PopupHelpSticky on it is placed at the last popup place
    // (kept on the screen).
    CObjectHelpGump(int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* text);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t, int32_t) override {}
    void OnRButtonUp(int32_t, int32_t) override {}
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnTextScrolled(int32_t scrollOffset, int32_t maxOffset, int32_t boxId) override;
    void OnThumbMoved(int32_t position, int32_t range, CGump* bar) override;
    void OnScrollArrow(int32_t direction, CGump* bar) override;
    int32_t IsClosable() override { return 1; }
    int32_t IsColorKeyed() override { return 0; }

    // The place the last popup was dragged to (every drag step writes it); the program's, a
    // place on the screen.
    static int32_t lastX, lastY;
    static bool lastPlaceKnown;

    ChatTextBox* textBox = nullptr;
    ChatScrollBar* scrollBar = nullptr;
    ChatBorder* borders[4] = {}; // top, bottom, left, right
    uint8_t dragging = 0;
    int32_t grabX = 0, grabY = 0;

protected:
    void Close() override;
};

// Fills serverWindows.openObjectHelp with the popup.
void InstallObjectHelpHooks();
