// The chat window's two pop-ups. ChatMenu: a drop-down list under a header, a framed
// pick-mode text box with its scroll bar; a click on an item reports the item's text to the
// window (OnChildPicked with the menu as child). ChatDialog: a framed box with a caption,
// one or two labelled one-line fields and OK / cancel; it reports to the gump that owns it
// when it closes, or, without an owner, sends the open-chat request with the typed name.
#pragma once
#include <cstdint>
#include <vector>

#include "messenger/ChatGump.h"
#include "ui/ChatWidget.h"

class CButtonGump;
class ChatTextBox;

class ChatMenu : public ChatWidget {
public:
    GumpLife Life() override { return GumpLife::Part; }
    static constexpr int32_t MAX_ITEMS = 2048;
    static constexpr int32_t VISIBLE_LINES = 11;

    // The menu of the items' names under `parent`, sized to them (and to the parent),
    // linked; the creator then places it.
    ChatMenu(CGump* parent, const std::vector<ChatItem>& items, int32_t background);

    void Layout();
    // Shrinks the menu to the parent after the parent's size changed.
    void FitToParent();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnTextScrolled(int32_t offset, int32_t maxOffset, int32_t boxId) override;
    void OnThumbMoved(int32_t position, int32_t range, CGump* bar) override;
    void OnScrollArrow(int32_t direction, CGump* bar) override;

    ChatBorder* topBorder = nullptr;
    ChatBorder* bottomBorder = nullptr;
    ChatBorder* leftBorder = nullptr;
    ChatBorder* rightBorder = nullptr;
    ChatTextBox* list = nullptr;
    ChatScrollBar* scrollBar = nullptr;

protected:
    void Close() override;
};

class ChatDialog : public ChatWidget {
public:
    static constexpr int32_t WIDTH = 200;
    static constexpr int32_t CANCEL_ART = 2708, OK_ART = 2714;
    static constexpr int32_t CAPTION_COLOUR = 0x7c1f, LABEL_COLOUR = 0x7fe0, INPUT_COLOUR = 0x7fff;

    // Linked under `owner` (centred in it) or, without one, at the top level in the middle
    // of a 640 x 480 screen; the first field takes the focus. Without `secondLabel` the
    // dialog has one field.
    ChatDialog(CGump* owner, int32_t dialogIndex, const char16_t* caption, const char16_t* firstLabel,
               const char16_t* secondLabel);

    ~ChatDialog() override;
    // A dialog of a chat window is a part of it; the chat-name box the server asked for
    // answers the connection, and closes as cancelled with it (its OK would ask the next
    // shard to open its chat).
    GumpLife Life() override { return m_life; }
    void Layout();
    // Whether a gump is a live chat dialog.
    static bool IsDialog(const CGump* gump);

    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t, int32_t) override {}
    int32_t OnKey(int32_t key) override;
    void HandleButtonPress(int32_t buttonId) override;
    int32_t OnTextEntered(const char16_t* text, CGump* child) override;
    void OnFocusLost() override;

    int32_t dialogIndex = 0;
    int32_t cancelled = 1;
    int32_t pressed = 0;
    int32_t clickCount = 0;
    uint32_t firstClickTick = 0;
    ChatTextBox* captionBox = nullptr;
    ChatTextBox* label1 = nullptr;
    ChatTextBox* input1 = nullptr;
    ChatTextBox* label2 = nullptr;
    ChatTextBox* input2 = nullptr;
    ChatTextBox* focusedInput = nullptr;
    ChatBorder* borders[7] = {};
    CButtonGump* cancelButton = nullptr;
    CButtonGump* okButton = nullptr;
    int32_t captionHeight = 18;

protected:
    void Close() override;

private:
    const GumpLife m_life;
};
