// The chat widget family: the gumps that the chat window, its pop-ups, the messenger
// windows, the HTML text box, the party chat and the object help popup are built from. A
// member reports to the gump that holds it through the notifications of CGump's slots 94 to
// 101, is drawn and hit over its whole rectangle (not colour keyed), and by default hands
// its mouse events to its parent, so that a click or drag on a passive part (a frame strip,
// a text box that is not picking) acts on the window that contains it.
//
// Two reusable members live here: ChatBorder, a strip of tiled gump art (a frame or a
// divider), and ChatScrollBar, the vertical scroll bar of every scrolling member, laid out
// like the options scroll bar (so SetScrollBarPosition moves its thumb as well).
#pragma once
#include <cstdint>

#include "ui/CGump.h"
#include "ui/OptScrollBar.h"

// Hands a mouse event at a local point to the parent's same slot at that screen point
// (nothing without a parent).
void ForwardMouseToParent(CGump* gump, void (CGump::*slot)(int32_t, int32_t), int32_t x, int32_t y);

// True when a visible child of the gump (a button only in the gump's minimised state) hits
// the point: the chat family's windows are hit where their parts are, not in the gaps.
int32_t AnyChildHits(CGump* gump, int32_t x, int32_t y);

// The smallest size the resize grip of a chat-family window (the chat window, the party
// chat) lets it take.
constexpr int32_t CHAT_MIN_WIDTH = 93, CHAT_MIN_HEIGHT = 98;
// Their resize button's callback: an outline over the window between 93 x 98 and the rest
// of the screen (never below the minimum), handing its size to the window's Resize.
void StartChatResizeCallback(CGump* window);

class ChatWidget : public CGump {
public:
    ChatWidget() = default;

    // Forwarded to the parent; the releases let go of this gump's mouse capture first.
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;

    int32_t IsColorKeyed() override { return 0; }
    int32_t IsChatWidget() override { return 1; }
};

// A strip of one gump art tiled along its length.
class ChatBorder : public ChatWidget {
public:
    GumpLife Life() override { return GumpLife::Part; }
    // A 1 x 1 strip at (0, 0), linked under the parent; the owner places it with Resize.
    explicit ChatBorder(CGump* parent);
    // The strip at (x, y): as thick as the art, `length` long (a negative length counts as
    // 0), the art tiled along it.
    void Resize(bool vertical, int32_t art, int32_t x, int32_t y, int32_t length);
    // The gump's own resize stays callable beside this one.
    using ChatWidget::Resize;

    // Copies of the art along a row of the bitmap from x0 (down a column from y0) while
    // below x0 + length (y0 + length), the last one clipped there and to the bitmap; plain
    // copy, no transparency. An art of no width (height) draws nothing.
    static void TileHorizontal(FrameBitmap& bitmap, int32_t art, int32_t x0, int32_t y0, int32_t length);
    static void TileVertical(FrameBitmap& bitmap, int32_t art, int32_t x0, int32_t y0, int32_t length);
};

// The vertical scroll bar of the family: arrows 250/251 (up, id 0) and 252/253 (down,
// id 1), a track of art 256 tiled over the whole length and a thumb of art 254. Arrows
// report to the parent's OnScrollArrow, thumb drags to its OnThumbMoved.
class ChatScrollBar : public OptScrollBar {
public:
    static constexpr int32_t TRACK_ART = 256;

    explicit ChatScrollBar(CGump* owner);
    // The placement the owner gives at every layout: the bar at (x, y), `length` high.
    void SetGeometry(int32_t x, int32_t y, int32_t length);

    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnScrollThumbMoved(int32_t position, int32_t range, CGump* thumb) override;
    void HandleButtonPress(int32_t buttonId) override;
    int32_t IsColorKeyed() override { return 0; }
    int32_t IsChatWidget() override { return 1; }
};
