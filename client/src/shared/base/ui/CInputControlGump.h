// The 8-bit text control: an editable text, password or number field, a static label, a
// clickable choice field with a drop-down arrow, or a player picker that fills itself from
// a targeted mobile. Its face (background and text, the caret while it has the keyboard
// focus) is composed into frame 0 whenever its state changes (Redraw). It reports to its
// owner only through the owner's child notifications: clicked, pick, double clicked,
// changed, Tab, Enter, Escape.
//
// The text holds at most TEXT_SIZE - 1 characters whatever maximum a field is given, and a
// number field computes in 64 bits, so no maximum can overflow it. Characters above 255 do
// not exist in the 8-bit fonts and are refused.
#pragma once
#include <cstdint>

#include "ui/CGump.h"
#include "ui/InputControlFields.h"

class CInputControlGump : public CControlGump, public InputControlFields {
public:
    static constexpr int32_t TEXT_SIZE = 184;

    // Selects the constructor that takes its size from the normal art.
    struct FromArt {};
    // Sized by the normal art (one pixel higher); a non-zero width replaces the art's width
    // and makes the background a three-piece bar of that art.
    CInputControlGump(FromArt, int32_t x, int32_t y, int32_t normalArt, int32_t readOnlyArt, int32_t mode,
                      int32_t maxLength, int32_t font, int32_t hue, int32_t editable, int32_t centered, int32_t width,
                      const char* initialText = nullptr);
    // Sized by the arguments, without art (the background cleared), a three-piece bar when
    // fixedWidth is set.
    CInputControlGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mode, int32_t maxLength,
                      int32_t font, int32_t hue, int32_t editable, int32_t centered, int32_t fixedWidth,
                      const char* initialText = nullptr);
    ~CInputControlGump() override;

    // Recomposes the face.
    virtual void Redraw();
    // Replaces the text (cut to TEXT_SIZE - 1 characters), the caret kept inside it; the
    // caller redraws.
    void SetText(const char* newText);
    int32_t TextLength() const;

    void Draw(const ScreenRect& rect) override;
    bool AddDrawState(DrawKey& key) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnHoverTick() override;
    int32_t OnKey(int32_t key) override;
    int32_t IsInputControl() override { return 1; }

    int32_t nameCharsOnly = 0;
    int32_t playerPicker = 0;
    char text[TEXT_SIZE] = {};
    int32_t rightArt = -1;

protected:
    // The colour of the text and the background, which a field chooses its own way.
    virtual int32_t textHue();
    virtual void drawBackground(FrameBitmap& face);
    // Whether hovering changes the face.
    virtual bool hoverChangesFace();
    // After the text, before the caret (a field's right art).
    virtual void drawExtras(FrameBitmap&) {}
    void Close() override;

private:
    void init(int32_t mode, int32_t maxLength, int32_t font, int32_t hue, int32_t editable, int32_t centered,
              const char* initialText);
    // The text the face shows and measures: the digits of a number field, else the text.
    const char* shown(char* digits) const;
    void keepCaretVisible();
};

// The look of the forms' fields: a nine-piece background (art 3000 with ornaments), hover
// and active text colours and an optional art at the right.
class CInputFieldGump : public CInputControlGump {
public:
    CInputFieldGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mode, int32_t maxLength,
                    int32_t font, int32_t hue, int32_t editable, int32_t centered, int32_t fixedWidth,
                    const char* initialText = nullptr);

    uint16_t hoverHue = 0;
    uint16_t activeHue = 0;

protected:
    int32_t textHue() override;
    void drawBackground(FrameBitmap& face) override;
    bool hoverChangesFace() override;
    void drawExtras(FrameBitmap& face) override;
};

// The double-click steps of the controls that count presses: a press makes a first click
// (1, with its time) or, after one, a double click (2); a first click older than the
// double-click time is forgotten at the next hover tick, as a long press when the button is
// still down. ExpireFirstClick is true when it forgot a first click: a window acts on its
// single click then, unless the button is still down.
void CountPress(int32_t* clickState, uint32_t* firstClickTime);
bool ExpireFirstClick(int32_t* clickState, uint32_t firstClickTime, int32_t mouseDown, int32_t* longPress);
// The release of a counted press: the button is up; a long press is forgotten with its
// click count; true (the count cleared) when the release ends a double click.
bool ReleaseCountedPress(int32_t* mouseDown, int32_t* longPress, int32_t* clickState);

// The player picker waiting for its target, or null.
CInputControlGump* PendingPlayerPicker();
// The picker stops waiting (its target cursor was cancelled or taken by the server).
void ForgetPendingPlayerPicker();
// The picker whose name request (0x98) awaits the server's reply, or null.
CInputControlGump* NameRequestPicker();
// The server's name reply: the waiting picker's text becomes the name (cut to what the
// text holds) and it redraws; no picker waits any more. Nothing without one.
void ApplyNameReply(const char* name);
// No picker waits for a name any more: the reply of the connection that was asked will not
// come, and the next connection's would name a mobile of another world (CApp::EndSession).
void ForgetNameRequest();
// The picker's target handler: a mobile fills the pending picker (its serial, "(mobile)")
// and asks the server for its name; anything else shows "Not a mobile.".
void PlayerPickerTarget(CObj* picked);
