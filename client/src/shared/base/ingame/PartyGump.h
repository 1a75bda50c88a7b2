// The party windows: the party manifest (the roster of up to ten members with a tell button
// per row, the leader's kick buttons and "Add New Member", the party message, the loot
// setting and leaving or disbanding) and the party chat window that collects the party's
// lines. Each exists at most once; the paperdoll's party button and the server's party
// messages (ingame/PartyMessages.h) reach them through the hook tables InstallPartyHooks
// fills.
#pragma once
#include <cstdint>

#include "ui/ChatWidget.h"

class CButtonGump;
class CToggleControlGump;
class ChatTextBox;

class PartyGump : public CGump {
public:
    // Shows the party the connection told of.
    GumpLife Life() override { return GumpLife::Connection; }
    // Button ids: tell row i (10 + i), kick row i (20 + i), and the single buttons.
    static constexpr int32_t TELL_ID = 10, KICK_ID = 20, ADD_ID = 50, MESSAGE_ID = 60, LEAVE_ID = 70, CANCEL_ID = 98,
                             OK_ID = 99;
    static constexpr int32_t FRAME_WIDTH = 450, HEIGHT = 480;
    static constexpr int32_t FONT = 2, SMALL_FONT = 1, HUE = 902;

    // The window centred on the screen, with the leader's buttons when the player leads.
    PartyGump();

    // The open party window, or null.
    static PartyGump* Current();

    void CreateKickButtons();
    void DeleteKickButtons();
    void CreateAddMemberButton();
    void DeleteAddMemberButton();
    // Frame 0 anew: the background alone (the rows and texts follow at the next drawing).
    void PaintBackground();
    // The rows and texts painted into both frames for the roster and state of now (frame 1
    // cleared first when the loot state changed since it was last painted).
    void PaintContents();
    // Frame 1 emptied (the roster was cleared).
    void BlankLootLine();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void HandleButtonPress(int32_t buttonId) override;
    int32_t IsPartyGump() override { return 1; }
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }

    uint8_t sentCanLoot = 0;
    int32_t dragging = 0;
    int32_t clickState = 0;
    uint32_t firstClickTime = 0;
    CToggleControlGump* lootToggle = nullptr;
    CButtonGump* kickButtons[10] = {};
    CButtonGump* addMemberButton = nullptr;

protected:
    void Close() override;

private:
    int32_t m_paintedLoot = -1;   // the loot state frame 1 shows, -1 none yet
    int32_t m_paintedLeader = -1; // the leader state frame 0's texts were painted for
};

// Raises the open party window (kept on the screen), or makes one whose last sent loot
// setting is the roster's.
PartyGump* OpenPartyGump();

class PartyChatGump : public ChatWidget {
public:
    // Speaks to the party of the connection.
    GumpLife Life() override { return GumpLife::Connection; }
    static constexpr int32_t FRAME_H_ART = 2700, FRAME_V_ART = 2701, GRIP_ART = 2703;
    static constexpr int32_t MAX_LINES = 128;

    // The window at (x, y), width x height, its text box starting with the title; linked as
    // the topmost gump.
    PartyChatGump(int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* title);

    static PartyChatGump* Current();
    // A line in the party message colour; a view that showed the last line follows it.
    void AddLine(const char16_t* text);
    void Layout();

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override {}
    void Resize(int32_t width, int32_t height, int32_t flag) override;
    void OnTextScrolled(int32_t offset, int32_t maxOffset, int32_t boxId) override;
    void OnThumbMoved(int32_t position, int32_t range, CGump* bar) override;
    void OnScrollArrow(int32_t direction, CGump* bar) override;
    int32_t IsClosable() override { return 1; }

    ChatTextBox* textBox = nullptr;
    ChatScrollBar* scrollBar = nullptr;
    ChatBorder* borders[4] = {}; // top, bottom, left, right
    CButtonGump* resizeButton = nullptr;
    uint8_t dragging = 0;
    int32_t grabX = 0, grabY = 0;

protected:
    void Close() override;
};

// Raises the open party chat window; otherwise, while the player is in the roster, makes it
// at (1, 1), 200 x 100, titled "Party Chat". Null when the player is in no party.
PartyChatGump* OpenPartyChatGump();

// The 15-bit colour of party lines in the chat window: the Unicode text shade of the
// PartyMessageColor hue.
uint16_t PartyLineColour();

// Fills the party entries of the hook tables: the paperdoll's party button, the roster's
// leader buttons and the party chat lines.
void InstallPartyHooks();
