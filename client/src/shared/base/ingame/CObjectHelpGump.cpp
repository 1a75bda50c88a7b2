/*
 * Shows one block of text in a framed, scrollable popup that can be dragged. The constructor makes
 * the text box, scroll bar and border strips, lays them out from the sizes of their art and links
 * the popup itself. After that the popup passes scrolling both ways: the box reports its offset,
 * which moves the bar, and the thumb and arrows of the bar scroll the box. A drag leaves its
 * position in static fields, which the next popup may start from.
 */
#include "ingame/CObjectHelpGump.h"

#include <algorithm>

#include "core/Settings.h"
#include "ingame/ServerWindows.h"
#include "render/BackBuffer.h"
#include "ui/CGumpManager.h"
#include "ui/ChatTextBox.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"

int32_t CObjectHelpGump::lastX = 0;
int32_t CObjectHelpGump::lastY = 0;
bool CObjectHelpGump::lastPlaceKnown = false;

namespace {

// Sets the text box's popup mode (its font is the popup's) for the length of a call.
struct PopupMode {
    // The flag is shared by all text boxes, so the destructor clears it on every way out of a
    // scope. It clears to false rather than to the earlier value, so guards must not be nested:
    // the inner one would end the mode for the outer.
    PopupMode() { ChatTextBox::popupHelpTextMode = true; }
    ~PopupMode() { ChatTextBox::popupHelpTextMode = false; }
};

} // namespace

CObjectHelpGump::CObjectHelpGump(int32_t gx, int32_t gy, int32_t w, int32_t h, const char16_t* text) {
    label = "object help gump";
    x = gx;
    y = gy;
    width = std::max(w, 1);
    height = std::max(h, 1);
    stride = width;
    PopupMode mode;
    textBox = new ChatTextBox(this, true, false, 1, 0, 0);
    textBox->AddLine(text ? text : u"", PopupHelpTextColor, PopupHelpTextColor, -1, -1, nullptr);
    for (ChatBorder*& b : borders) b = new ChatBorder(this);
    scrollBar = new ChatScrollBar(this);
    // With a popup of 200 by 100, H 10, V 8 and S 15, the side strips start at y 10 and are 80
    // high, and the text box starts at x 23 and is 200 - 16 - 15 = 169 wide.
    const int32_t H = std::max(GumpArtHeight(H_ART), 0), V = std::max(GumpArtWidth(V_ART), 0);
    const int32_t S = std::max(GumpArtWidth(BAR_ART), 0);
    borders[0]->Resize(false, H_ART, 0, 0, width);
    borders[1]->Resize(false, H_ART, 0, height - H, width);
    borders[2]->Resize(true, V_ART, 0, H, height - 2 * H);
    borders[3]->Resize(true, V_ART, width - V, H, height - 2 * H);
    scrollBar->SetGeometry(V, H, height - 2 * H);
    textBox->SetRect(V + S, H, width - 2 * V - S, height - 2 * H);
    textBox->SetScrollOffset(0);
    CGump::Link(this, nullptr);
    dragging = 0;
    // The inner max keeps the upper bound from dropping below 0 for a popup larger than the
    // screen, since std::clamp needs ordered bounds. On a screen 800 wide, a popup 300 wide with
    // lastX 700 opens at 500.
    if (PopupHelpSticky && lastPlaceKnown) {
        // The last place may lie off a screen that has since become smaller.
        x = std::clamp(lastX, 0, std::max(BackBuffer.width - width, 0));
        y = std::clamp(lastY, 0, std::max(BackBuffer.height - height, 0));
    }
}

void CObjectHelpGump::Draw(const ScreenRect& rect) {
    if (visible) DrawChildren(rect);
}

int32_t CObjectHelpGump::HitTest(int32_t hx, int32_t hy) { return AnyChildHits(this, hx, hy); }

void CObjectHelpGump::OnLButtonDown(int32_t px, int32_t py) {
    dragging = 1;
    grabX = px;
    grabY = py;
}

void CObjectHelpGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }

void CObjectHelpGump::OnMouseDrag(int32_t px, int32_t py) {
    if (dragging) CGump::MoveBy(this, px - grabX, py - grabY, 1);
    // Read after MoveBy, so the place kept is the one the popup has now.
    lastX = x;
    lastY = y;
    lastPlaceKnown = true;
}

void CObjectHelpGump::OnTextScrolled(int32_t offset, int32_t maxOffset, int32_t) {
    // The bar is made after the text box has its text and is dropped in Close, so a report may
    // come while there is none.
    if (scrollBar) SetScrollBarPosition(scrollBar, std::max(offset, 0), std::max(maxOffset, 0));
}

void CObjectHelpGump::OnThumbMoved(int32_t position, int32_t range, CGump* bar) {
    if (bar != scrollBar || !textBox) return;
    PopupMode mode;
    textBox->ScrollToFraction(position, range);
}

void CObjectHelpGump::OnScrollArrow(int32_t direction, CGump* bar) {
    if (bar != scrollBar || !textBox) return;
    PopupMode mode;
    // Only direction 1 passes true; any other value steps the other way.
    textBox->ScrollStep(direction == 1);
}

void CObjectHelpGump::Close() {
    if (!IsAlive()) return;
    // Cleared only when it names this popup, so closing an old one leaves a newer registration
    // alone.
    if (CGumpManager::helpTextGump == this) CGumpManager::helpTextGump = nullptr;
    textBox = nullptr;
    scrollBar = nullptr;
    for (ChatBorder*& b : borders) b = nullptr;
    ChatWidget::Close();
}

void InstallObjectHelpHooks() {
    // The constructor has already linked the popup, so whoever receives the pointer must not link
    // it again.
    serverWindows.openObjectHelp = [](int32_t x, int32_t y, int32_t w, int32_t h, const char16_t* text) -> CGump* {
        return new CObjectHelpGump(x, y, w, h, text);
    };
}
