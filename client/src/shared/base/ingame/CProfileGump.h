// The character profile window: a title, the profile text (which the character's own player
// edits in place) and a static text below it, on gump art 2080 in a scrolling window that
// changes only in height. The server's profile reply (0xB8) opens it; closing it after the
// owner changed the profile sends the new text back (0xB8, update form).
#pragma once
#include <cstdint>
#include <string>

#include "ui/CGump.h"

class CThumbGump;

class CProfileGump : public CGump {
public:
    // Its edit goes to the connection that sent the profile.
    GumpLife Life() override { return GumpLife::Connection; }
    static constexpr int32_t ART = 2080;
    static constexpr int32_t OPEN_HEIGHT = 300;
    // Each text keeps at most 1,023 characters; typing stops at 511.
    static constexpr size_t TEXT_LIMIT = 1023;
    static constexpr size_t TYPING_LIMIT = 511;
    static constexpr int32_t CARET_LINE = 18;
    static constexpr int32_t FONT = 1;
    static constexpr uint16_t TITLE_COLOR = 2144;

    CProfileGump(const std::u16string& title, const std::u16string& staticText, const std::u16string& profileText,
                 bool editable, uint32_t serial);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void OnScrollThumbMoved(int32_t position, int32_t trackLength, CGump* thumb) override;
    void Resize(int32_t width, int32_t height, int32_t flag) override;
    int32_t OnKey(int32_t key) override;
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return 1; }
    int32_t IsProfileGump() override { return 1; }

    void Layout();
    // The keyboard focus went elsewhere (the gump manager's focus release): editing ends.
    void EndEdit();
    std::u16string& EditText() { return editable ? profileText : staticText; }
    // The height the window's content takes (for scrolling).
    int32_t ContentBottom() const { return contentBottom; }

    int32_t editable = 0;
    uint32_t serial = 0;
    CThumbGump* thumb = nullptr;
    int32_t mouseDown = 0;
    int32_t clickState = 0;
    uint32_t firstClickTime = 0;
    int32_t dragging = 0;
    int32_t scrollOffset = 0;
    int32_t maxScroll = 0;
    int32_t editing = 0;
    std::u16string title;
    std::u16string staticText, staticTextReceived;
    std::u16string profileText, profileTextReceived;
    int32_t caret = 0;

protected:
    void Close() override;

private:
    // One pass of the layout; false when the scroll offset had to change (the caret below
    // the clip, the offset past the end) and the pass must run again.
    bool layoutPass();
    int32_t contentBottom = 0;
};

// The reply form of 0xB8 (the whole message, its length field in host order): an open
// profile of the serial is only kept on the screen, else a new window opens at the top.
void OpenProfileGump(const uint8_t* message, int32_t length);
// Fills the hook of the profile: the paperdoll's request (the 0xB8 reply is OpenProfileGump).
void InstallProfileHooks();
