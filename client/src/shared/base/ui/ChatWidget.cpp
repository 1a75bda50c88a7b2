/*
 * Passes mouse events from the passive parts of a window to the gump that holds them, and builds
 * two such parts, a tiled strip and a scroll bar. An event climbs one parent at a time, its point
 * translated at each step, until a handler does not pass it on. The owner sizes strip and bar at
 * layout, and each sizing makes a new bitmap and tiles the art into it. The bar reports arrow and
 * thumb events to its parent and scrolls no text itself.
 */
#include "ui/ChatWidget.h"

#include <algorithm>

#include "render/BackBuffer.h"
#include "render/SkipDrawHandler.h"
#include "ui/CResizeGump.h"
#include "ui/MouseManager.h"

namespace {
// Strips and tracks are laid out by their windows; no window is longer than this.
constexpr int32_t MAX_STRIP = 4096;
} // namespace

// The point goes from the gump's own coordinates to the screen's and from there to the parent's.
// The call through the member pointer is virtual, so the parent's own override runs.
void ForwardMouseToParent(CGump* gump, void (CGump::*slot)(int32_t, int32_t), int32_t x, int32_t y) {
    CGump* target = gump ? gump->parent : nullptr;
    if (!target || !ValidGump(target, __LINE__)) return;
    CGump::GumpToScreenCoords(gump, &x, &y);
    CGump::ScreenToGumpCoords(target, &x, &y);
    (target->*slot)(x, y);
}

int32_t AnyChildHits(CGump* gump, int32_t x, int32_t y) {
    for (CGump* child = gump->firstChild; child; child = child->nextSibling) {
        // An invalid child ends the search, as its nextSibling cannot be followed either.
        if (!ValidGump(child, __LINE__)) return 0;
        if (!child->visible || (child->IsButton() && child->MinimizedState() != gump->minimized)) continue;
        if (child->HitTest(x - child->x, y - child->y)) return 1;
    }
    return 0;
}

void StartChatResizeCallback(CGump* window) {
    if (!ValidGump(window, __LINE__)) return;
    // The outline starts at the window's corner (the grip was pressed, not the window).
    window->dragX = window->width;
    window->dragY = window->height;
    // The largest size is what is left of the screen from the window's corner: at x 500 on a
    // screen 800 wide, 300.
    auto* outline = new CResizeGump(window->x, window->y, window->width, window->height, CHAT_MIN_WIDTH,
                                    CHAT_MIN_HEIGHT, BackBuffer.width - window->x, BackBuffer.height - window->y,
                                    window, 0);
    CGump::Link(outline, nullptr);
}

void ChatWidget::OnLButtonDown(int32_t x, int32_t y) { ForwardMouseToParent(this, &CGump::OnLButtonDown, x, y); }

void ChatWidget::OnLButtonUp(int32_t x, int32_t y) {
    MouseManager::ReleaseCaptureOf(this);
    ForwardMouseToParent(this, &CGump::OnLButtonUp, x, y);
}

void ChatWidget::OnRButtonUp(int32_t x, int32_t y) {
    MouseManager::ReleaseCaptureOf(this);
    ForwardMouseToParent(this, &CGump::OnRButtonUp, x, y);
}

void ChatWidget::OnMouseDrag(int32_t x, int32_t y) { ForwardMouseToParent(this, &CGump::OnMouseDrag, x, y); }

void ChatWidget::OnHoverTick() {
    if (parent && ValidGump(parent, __LINE__)) parent->OnHoverTick();
}

// ---- ChatBorder --------------------------------------------------------------------------

ChatBorder::ChatBorder(CGump* parentGump) {
    label = "ChatBorder";
    SetFrameCount(1);
    width = height = stride = 1;
    frames[0] = std::make_unique<FrameBitmap>(1, 1, 1);
    Link(this, parentGump);
}

void ChatBorder::Resize(bool vertical, int32_t art, int32_t bx, int32_t by, int32_t length) {
    x = bx;
    y = by;
    length = std::clamp(length, 0, MAX_STRIP);
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    // The length replaces one side of the art's size and the other stays as the thickness: a
    // vertical strip of 6 x 20 art with length 100 becomes 6 x 100.
    if (vertical) h = length;
    else w = length;
    width = w;
    height = h;
    stride = w;
    frames[0] = std::make_unique<FrameBitmap>(w, h, w);
    if (vertical) TileVertical(*frames[0], art, 0, 0, length);
    else TileHorizontal(*frames[0], art, 0, 0, length);
}

// Art 32 wide over length 100 from x0 = 0 is drawn at 0, 32, 64 and 96, the last copy cut to 4
// pixels. The sums are 64-bit so that x0 + length cannot overflow.
void ChatBorder::TileHorizontal(FrameBitmap& bitmap, int32_t art, int32_t x0, int32_t y0, int32_t length) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    // A width of 0 would also keep the loop below from advancing.
    if (w <= 0 || h <= 0) return;
    const Surface s = bitmap.surface();
    const ScreenRect clip{x0, y0, int32_t(std::min<int64_t>(int64_t(x0) + length, bitmap.width)), bitmap.height};
    for (int64_t tx = x0; tx < int64_t(x0) + length && tx < bitmap.width; tx += w)
        DrawGumpArtClipped(CopySpan, art, clip, int32_t(tx), y0, s);
}

void ChatBorder::TileVertical(FrameBitmap& bitmap, int32_t art, int32_t x0, int32_t y0, int32_t length) {
    int32_t w = 0, h = 0;
    GetGumpArtSize(art, &w, &h);
    if (w <= 0 || h <= 0) return;
    const Surface s = bitmap.surface();
    const ScreenRect clip{x0, y0, bitmap.width, int32_t(std::min<int64_t>(int64_t(y0) + length, bitmap.height))};
    for (int64_t ty = y0; ty < int64_t(y0) + length && ty < bitmap.height; ty += h)
        DrawGumpArtClipped(CopySpan, art, clip, x0, int32_t(ty), s);
}

// ---- ChatScrollBar -----------------------------------------------------------------------

ChatScrollBar::ChatScrollBar(CGump* owner) : OptScrollBar(owner) { label = "ChatScrollBar"; }

void ChatScrollBar::SetGeometry(int32_t bx, int32_t by, int32_t length) {
    x = bx;
    y = by;
    int32_t w = 0, h = 0;
    GetGumpArtSize(TRACK_ART, &w, &h);
    width = w;
    height = std::clamp(length, 0, MAX_STRIP);
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    ChatBorder::TileVertical(*frames[0], TRACK_ART, 0, 0, height);
    PlaceArrowsAndThumb();
}

// The bar derives from OptScrollBar, not ChatWidget, so it repeats this forwarding itself. Left
// button events are not forwarded here and stay with the base class.
void ChatScrollBar::OnRButtonUp(int32_t bx, int32_t by) {
    MouseManager::ReleaseCaptureOf(this);
    ForwardMouseToParent(this, &CGump::OnRButtonUp, bx, by);
}

void ChatScrollBar::OnMouseDrag(int32_t bx, int32_t by) { ForwardMouseToParent(this, &CGump::OnMouseDrag, bx, by); }

// Position and range pass through unchanged, in the form ScrollToFraction takes. The parent
// receives the bar, not the thumb, and can so tell several bars apart.
void ChatScrollBar::OnScrollThumbMoved(int32_t position, int32_t range, CGump*) {
    if (parent && ValidGump(parent, __LINE__)) parent->OnThumbMoved(position, range, this);
}

void ChatScrollBar::HandleButtonPress(int32_t buttonId) {
    if (parent && ValidGump(parent, __LINE__)) parent->OnScrollArrow(buttonId == 1 ? 1 : 0, this);
}
