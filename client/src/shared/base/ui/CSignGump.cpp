/*
 * Composes a sign's art and its text into frame 0 once, in the constructor, and afterwards only
 * shows, hit-tests and moves that picture. Mouse presses, drags and releases go to the shared
 * window steps.
 */
#include "ui/CSignGump.h"

#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/ContainerArt.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"

CSignGump::CSignGump(int32_t gx, int32_t gy, int32_t art, const char* text, CObj* signOwner)
    : CGump(gx, gy, nullptr, signOwner, 1, 0, 0) {
    label = "sign gump";
    gumpArt = art;
    GetGumpArtSize(art, &width, &height);
    stride = width;
    frames[0] = MakeFrameBitmap(width, height);
    FrameBitmap& b = *frames[0];
    DrawGumpArt(CopySpanTransparent, art, 0, 0, b.surface());
    ScreenRect area;
    GetContainerItemArea(art, &area);
    // The text needs an item area of positive width. Wrapping counts both edge columns: an area
    // from 40 to 139 gives 139 - 40 + 1 = 100 pixels.
    if (text && area.right > area.left)
        FontManager::DrawstringBuf(ClippedSurface(b.surface(), area), area.left, area.top, 1, SIGN_TEXT_HUE, text,
                                   area.right - area.left + 1);
}

void CSignGump::Draw(const ScreenRect& rect) {
    DrawControlFrame(this, rect);
}

int32_t CSignGump::HitTest(int32_t hx, int32_t hy) {
    return WindowSteps::OpaqueAt(WindowSteps::FirstFrame(*this), hx, hy);
}

void CSignGump::OnLButtonDown(int32_t lx, int32_t ly) { WindowSteps::StartDrag(*this, lx, ly); }

void CSignGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }

void CSignGump::OnMouseDrag(int32_t lx, int32_t ly) { WindowSteps::FollowDrag(*this, lx, ly); }

void CSignGump::OnRButtonUp(int32_t, int32_t) {
    // The capture is dropped first, so that the mouse does not stay tied to a destroyed gump.
    MouseManager::SetCapture(nullptr);
    Destroy(1);
}
