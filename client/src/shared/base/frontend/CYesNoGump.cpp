/*
 * Shows a modal question whose art and text are drawn once into a frame bitmap, which Draw then
 * copies to the screen with the two buttons over it. The constructor claims
 * CGumpManager::modalGump and Close gives it up, so a question must be closed for that claim to
 * end. The left button's down, move and up events go to WindowSteps as the start, middle and end
 * of a drag.
 */
#include "frontend/CYesNoGump.h"

#include "frontend/FrontEndCallbacks.h"
#include "frontend/FrontEndDraw.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"

CYesNoGump::CYesNoGump(GumpLife life, const char* question, ButtonCallback yes, ButtonCallback no, int32_t value)
    : m_life(life) {
    label = "YesNo gump";
    gumpArt = ART;
    CGumpManager::modalGump = this;
    questionValue = value;
    int32_t w = 0, h = 0;
    GetGumpArtSize(ART, &w, &h);
    width = w;
    height = h;
    // Half the view minus half the gump: in a view 800 wide, a gump 200 wide gets x 400 - 100 =
    // 300.
    x = GraphicManager::getGameplayWindowPixelWidth() / 2 - width / 2;
    y = GraphicManager::getGameplayWindowPixelHeight() / 2 - height / 2;
    FrameBitmap& bitmap = MakeScreenFrame(this, width, height);
    // The art goes in before the text, which it would otherwise cover.
    DrawArtInto(bitmap, ART, 0, 0);
    // The text wraps at 115 pixels and is cut at the bottom of its box (y 63).
    FontManager::DrawstringBuf(ClippedSurface(bitmap.surface(), ScreenRect{33, 30, 148, 63}), 33, 30, 1, 902,
                               question ? question : "", 115);
    yesButton = new CButtonGump(100, 75, CButtonGump::PUSH, 0, yes, 2074, 2075, 0);
    yesButton->hoverArt = 2076;
    CGump::Link(yesButton, this);
    noButton = new CButtonGump(37, 75, CButtonGump::PUSH, 0, no, 2071, 2072, 0);
    noButton->hoverArt = 2073;
    CGump::Link(noButton, this);
}

void CYesNoGump::Close() {
    // Cleared only while it still names this gump, so closing an older question does not release a
    // newer one.
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    CGump::Close();
}

void CYesNoGump::Draw(const ScreenRect& rect) { DrawBitmapGump(this, rect); }

int32_t CYesNoGump::HitTest(int32_t px, int32_t py) {
    return visible && px >= 0 && py >= 0 && px < width && py < height;
}

void CYesNoGump::OnLButtonDown(int32_t px, int32_t py) { WindowSteps::StartDrag(*this, px, py); }

void CYesNoGump::OnMouseDrag(int32_t px, int32_t py) { WindowSteps::FollowDrag(*this, px, py); }

void CYesNoGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }

// Only lets go of the mouse; a right click does not close the question.
void CYesNoGump::OnRButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

CYesNoGump* OpenQuitQuestion() {
    auto* q =
        new CYesNoGump(GumpLife::Program, "Quit         Kelvarn Online?", QuitToMainMenuCallback, CloseGumpCallback, 0);
    CGump::Link(q, nullptr);
    return q;
}
