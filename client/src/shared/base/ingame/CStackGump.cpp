/*
 * Runs the small window that asks how many of a stack to pick up. The number lives in both amount
 * and amountText, and the slider (OnScrollThumbMoved) and the keys (OnKey) each update the two and
 * redraw the face through DrawAmount. StackOkCallback, reached by the button or Enter, closes the
 * window and then picks up the amount. Window and stack point at each other, and Stack checks both
 * directions before the stack is used.
 */
#include "ingame/CStackGump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CThumbGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "world/CObjectManager.h"
#include "world/objects.h"

namespace {

constexpr int32_t TEXT_FONT = 1, TEXT_HUE = 902;
// The largest amount whose digits fit amountText (a stack's amount is 16 bits, far below).
constexpr int32_t MAX_TEXT_AMOUNT = 9999999;

} // namespace

// The width is rounded up to a multiple of 8 because it also serves as the stride of the frame. A
// null stack gives a window with amount 0.
CStackGump::CStackGump(int32_t gx, int32_t gy, CDynamicObj* stack)
    : CGump(gx, gy, nullptr, stack, 1, (GumpArtWidth(ART) + 7) & ~7, GumpArtHeight(ART)) {
    label = "stack gump";
    gumpArt = ART;
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    amount = maxAmount = stack ? stack->amount : 0;
    std::snprintf(amountText, sizeof amountText, "%d", amount);
    // This link lets OpenStackGump find the open window again, and Stack returns null without it.
    if (stack) stack->stackGump.set(this);
    // Focus comes before the first DrawAmount, which draws the caret just for the window that has
    // it.
    CGumpManager::SetFocusGump(this);
    DrawAmount(this);
    slider = new CThumbGump(28, 16, 0, 136, 2117);
    slider->hoverArt = 2118;
    CThumbGump::SetPosition(slider, amount, maxAmount);
    Link(slider, this);
    auto* ok = new CButtonGump(102, 37, CButtonGump::PUSH, 0, StackOkCallback, 2141, 2142, 0);
    ok->hoverArt = 2076;
    Link(ok, this);
}

CStackGump::~CStackGump() {
    if (IsAlive()) Close();
}

// An owner alone is not enough: the stack must still name this window as its own. A stack that has
// since been given another window yields null here.
CDynamicObj* CStackGump::Stack() {
    return owner && owner->IsDynamic() && static_cast<CDynamicObj*>(owner)->stackGump == this
               ? static_cast<CDynamicObj*>(owner)
               : nullptr;
}

// Repaints the whole face, since shorter text would otherwise leave old digits behind. The caret
// goes one pixel past the measured end of the text.
void CStackGump::DrawAmount(CStackGump* g) {
    if (!g || !ValidGump(g, __LINE__) || g->frames.empty() || !g->frames[0]) return;
    const Surface s = g->frames[0]->surface();
    ClearSurface(s);
    DrawGumpArt(CopySpanTransparent, ART, 0, 0, s);
    const int32_t baseline = FontManager::CalcInfo(TEXT_FONT, "Aq").baseline;
    FontManager::DrawString(s, 29, baseline + 42, TEXT_FONT, TEXT_HUE, g->amountText);
    if (CGumpManager::focusGump == g) {
        const int32_t w = FontManager::CalcInfo(TEXT_FONT, g->amountText).width;
        FontManager::DrawString(s, 30 + w, baseline + 42, TEXT_FONT, TEXT_HUE, "_");
    }
}

void CStackGump::setAmount(int32_t value) {
    // The inner clamp keeps the upper limit from falling below 0, which std::clamp does not allow,
    // and from exceeding 7 digits, which with the terminator fill the 8 bytes of amountText.
    amount = std::clamp(value, 0, std::clamp(maxAmount, 0, MAX_TEXT_AMOUNT));
    std::snprintf(amountText, sizeof amountText, "%d", amount);
}

void CStackGump::Draw(const ScreenRect& rect) {
    DrawFrame(rect);
    DrawChildren(rect);
}

int32_t CStackGump::HitTest(int32_t hx, int32_t hy) { return hx >= 0 && hy >= 0 && hx < width && hy < height; }

void CStackGump::OnLButtonDown(int32_t px, int32_t py) {
    dragX = px;
    dragY = py;
    held = 1;
    BringToFront(this, 0);
    CGumpManager::SetFocusGump(this);
    DrawAmount(this);
}

void CStackGump::OnLButtonUp(int32_t, int32_t) {
    held = 0;
    MouseManager::SetCapture(nullptr);
}

void CStackGump::OnRButtonUp(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    // Closes the window without picking anything up.
    Destroy(1);
}

void CStackGump::OnMouseDrag(int32_t px, int32_t py) {
    // The pointer is measured within the window, so after a move it is back at dragX, dragY and
    // the grab point can stay as it is.
    if (held && (px != dragX || py != dragY)) MoveBy(this, px - dragX, py - dragY, 1);
}

void CStackGump::OnScrollThumbMoved(int32_t position, int32_t range, CGump*) {
    // A slider that fills its track has no range to say where it is.
    if (range <= 0) return;
    // Scales the slider to the stack, rounding down: position 54 of 108 with a stack of 61 gives
    // 30. The product is taken in 64 bits so that it cannot overflow.
    setAmount(int32_t(int64_t(std::max(position, 0)) * std::max(maxAmount, 0) / range));
    DrawAmount(this);
}

// Returns 1 for the keys it takes (digits, Backspace, Enter) and 0 for others.
int32_t CStackGump::OnKey(int32_t key) {
    if (key == KEY_ENTER) {
        // The callback destroys this window, so nothing of it may be touched afterwards.
        StackOkCallback(this);
        return 1;
    }
    if (key != KEY_BACKSPACE && (key < '0' || key > '9')) return 0;
    // The first key replaces the amount filled in at the start: with 60 shown, typing 5 gives 5,
    // not 605. A first Backspace clears the whole text.
    if (!typed) {
        typed = 1;
        amountText[0] = 0;
    }
    size_t n = std::strlen(amountText);
    if (key == KEY_BACKSPACE) {
        // A leading zero is refused, and so is a digit that would leave no room for the
        // terminator. In a stack of 60, typing 6 and then 5 makes 65, which is too many, so the
        // text returns to 6.
        if (n > 0) amountText[--n] = 0;
    } else if (!(n == 0 && key == '0') && n + 1 < sizeof amountText) {
        amountText[n] = char(key);
        amountText[n + 1] = 0;
        // More than the stack holds: the digit is taken back.
        if (std::strtoll(amountText, nullptr, 10) > maxAmount) amountText[n] = 0;
    }
    // Text that has been emptied reads as 0, with which OK picks up nothing.
    amount = int32_t(std::strtol(amountText, nullptr, 10));
    DrawAmount(this);
    CThumbGump::SetPosition(slider, amount, maxAmount);
    return 1;
}

void StackOkCallback(CGump* gump) {
    if (!gump || !ValidGump(gump, __LINE__) || !gump->IsStackGump()) return;
    auto* g = static_cast<CStackGump*>(gump);
    CDynamicObj* stack = g->Stack();
    // Stack and amount are read before Destroy, because the window must not be used after it.
    const int32_t amount = g->amount;
    g->Destroy(1);
    if (stack && amount > 0) CObjectManager::GetObject(stack, amount);
}

// Keeps to one window a stack: a valid open one is raised, focused and redrawn to show its caret,
// with its amount left as it was.
CStackGump* OpenStackGump(CDynamicObj* stack) {
    if (!stack) return nullptr;
    if (stack->stackGump && ValidGump(stack->stackGump.get(), __LINE__)) {
        auto* open = static_cast<CStackGump*>(stack->stackGump.get());
        CGump::BringToFront(open, 0);
        CGumpManager::SetFocusGump(open);
        CStackGump::DrawAmount(open);
        return open;
    }
    int32_t px = 0, py = 0;
    MouseManager::GetHotSpotPosition(px, py);
    auto* g = new CStackGump(px - 50, py - 37, stack);
    CGump::Link(g, nullptr);
    return g;
}

CStackGump* CarryStackGump(CDynamicObj* stack) {
    CStackGump* g = OpenStackGump(stack);
    if (!g) return nullptr;
    // No press reached the window, so it is set up as if held at its middle. The next mouse move
    // then brings that point under the pointer, and OnLButtonUp ends the carrying.
    g->held = 1;
    g->dragX = g->width / 2;
    g->dragY = g->height / 2;
    MouseManager::SetCapture(g);
    return g;
}

void ForgetStackOf(CDynamicObj* stack) {
    if (stack && stack->stackGump && ValidGump(stack->stackGump.get(), __LINE__)) stack->stackGump.get()->Destroy(1);
}
