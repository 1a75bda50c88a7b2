/*
 * Builds the bar from child gumps and a track bitmap, and turns presses on the bare track into
 * presses on an arrow. The constructor leaves only a placeholder, so Layout has to run before the
 * bar has a usable size. Each layout makes a new thumb, so a position is set after it, not before.
 * Arrow steps and thumb moves both leave through uiHooks, with the parent and this bar as
 * arguments.
 */
#include "ui/OptScrollBar.h"

#include <algorithm>

#include "render/SkipDrawHandler.h"
#include "ui/CButtonGump.h"
#include "ui/CThumbGump.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"

OptScrollBar::OptScrollBar(CGump* owner) : CControlGump(0, 0, nullptr, nullptr, 1, 1, 1) {
    gumpArt = -1;
    stride = 1;
    frames[0] = std::make_unique<FrameBitmap>(1, 1, 1);
    upButton = new CButtonGump(0, 0, CButtonGump::REPEAT, 0, ButtonPressCallback, 250, 251, 0);
    upButton->storeIdInOwner = 1;
    // HandleButtonPress tells the arrows apart by these ids: 0 steps up, 1 steps down.
    upButton->id = 0;
    downButton = new CButtonGump(0, 0, CButtonGump::REPEAT, 0, ButtonPressCallback, 252, 253, 0);
    downButton->storeIdInOwner = 1;
    downButton->id = 1;
    thumb = new CThumbGump(0, 0, 1, 0, THUMB_ART);
    Link(upButton, this);
    Link(downButton, this);
    Link(thumb, this);
    Link(this, owner);
}

void OptScrollBar::Close() {
    upButton = downButton = pressedArrow = nullptr;
    thumb = nullptr;
    CGump::Close();
}

void OptScrollBar::Layout(int32_t bx, int32_t by, int32_t h) {
    x = bx;
    y = by;
    int32_t topW = 0, topH = 0, midW = 0, midH = 0, botW = 0, botH = 0;
    GetGumpArtSize(TRACK_TOP, &topW, &topH);
    GetGumpArtSize(TRACK_MIDDLE, &midW, &midH);
    GetGumpArtSize(TRACK_BOTTOM, &botW, &botH);
    width = topW;
    height = std::max(h, 0);
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    const Surface s = frames[0]->surface();
    DrawGumpArt(CopySpan, TRACK_TOP, 0, 0, s);
    // A middle piece of no height ends the run.
    if (midH > 0) {
        const ScreenRect run{0, topH, width, height - botH};
        // With height 100, end pieces of 20 and a middle of 25, pieces start at 20, 45 and 70, the
        // last clipped at 80. The 64-bit counter cannot overflow on the final step.
        for (int64_t ty = topH; ty < int64_t(height) - botH; ty += midH)
            DrawGumpArtClipped(CopySpan, TRACK_MIDDLE, run, 0, int32_t(ty), s);
    }
    DrawGumpArt(CopySpan, TRACK_BOTTOM, 0, height - botH, s);
    PlaceArrowsAndThumb();
}

void OptScrollBar::PlaceArrowsAndThumb() {
    if (downButton) downButton->y = height - downButton->height;
    if (thumb) thumb->Destroy(1);
    const int32_t upH = upButton ? upButton->height : 0, downH = downButton ? downButton->height : 0;
    // With height 100 and arrows of 20, the thumb gets the span 20 to 80; a missing arrow counts
    // as 0.
    thumb = new CThumbGump(0, upH, 1, height - downH, THUMB_ART);
    Link(thumb, this);
}

void OptScrollBar::OnLButtonDown(int32_t lx, int32_t ly) {
    if (!thumb || !upButton || !downButton) return;
    // With the thumb at 40, a press at 39 goes up and one at 40 goes down.
    pressedArrow = ly < thumb->y ? upButton : downButton;
    trackPressed = 1;
    pressedArrow->OnLButtonDown(lx - pressedArrow->x, ly - pressedArrow->y);
}

void OptScrollBar::OnHoverTick() {
    // pressedArrow outlives the release, so trackPressed is what ends the forwarding.
    if (trackPressed && pressedArrow) pressedArrow->OnHoverTick();
}

void OptScrollBar::OnLButtonUp(int32_t lx, int32_t ly) {
    trackPressed = 0;
    MouseManager::SetCapture(nullptr);
    if (pressedArrow) pressedArrow->OnLButtonUp(lx, ly);
}

void OptScrollBar::OnScrollThumbMoved(int32_t position, int32_t length, CGump*) {
    uiHooks.optionsScrollThumb(parent, position, length, this);
}

void OptScrollBar::HandleButtonPress(int32_t buttonId) { uiHooks.optionsScrollStep(parent, buttonId == 1, this); }

void SetScrollBarPosition(OptScrollBar* bar, int32_t position, int32_t count) {
    if (bar) CThumbGump::SetPosition(bar->thumb, position, count == 0 ? 1 : count);
}
