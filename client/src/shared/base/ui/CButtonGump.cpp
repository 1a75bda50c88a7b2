/*
 * Draws a clickable control in one of several faces and turns mouse events into calls of a
 * callback. Press and release set currentFrame, from which Draw picks a face, while the hover tick
 * drives repeated firing and Update drives the flash. Every firing goes through fire, and since
 * the callback can close the owner and the button with it, members are not touched afterwards
 * without a check.
 */
#include "ui/CButtonGump.h"

#include <algorithm>
#include <typeinfo>

#include "render/SkipDrawHandler.h"
#include "ui/CGumpManager.h"
#include "ui/DrawKey.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"

CButtonGump::CButtonGump(int32_t bx, int32_t by, int32_t buttonKind, int32_t initialFrame, ButtonCallback cb,
                         int32_t normalArt, int32_t pressed, int32_t page)
    : CControlGump(bx, by, nullptr, nullptr, 2, 0, 0), kind(buttonKind), pressedArt(pressed), minimizedPage(page),
      callback(cb) {
    label = "Button gump";
    gumpArt = normalArt;
    currentFrame = initialFrame;
    GetGumpArtSize(normalArt != 0 ? normalArt : pressed, &width, &height);
    stride = width;
}

CButtonGump::CButtonGump(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t buttonKind,
                         int32_t initialFrame, ButtonCallback cb, int32_t page)
    : CControlGump(left, top, nullptr, nullptr, 2, 0, 0), kind(buttonKind), minimizedPage(page), pixelHitTest(0),
      callback(cb) {
    label = "Button gump";
    gumpArt = 0;
    currentFrame = initialFrame;
    // Both corners count, so left 10 and right 14 give 5, made even as 6. Reversed corners give 0,
    // and the cap is itself even, so the rounding cannot overflow.
    const int64_t w = std::clamp<int64_t>(int64_t(right) - left + 1, 0, INT32_MAX - 1);
    width = int32_t(w + (w & 1));
    height = int32_t(std::clamp<int64_t>(int64_t(bottom) - top + 1, 0, INT32_MAX));
    stride = width;
}

void CButtonGump::fire() {
    // The id is stored first so that one callback shared by several buttons can read which one
    // fired.
    if (storeIdInOwner && parent) parent->pressedButtonId = id;
    if (callback) callback(parent);
}

void CButtonGump::OnLButtonDown(int32_t, int32_t) {
    if (parent) {
        CGump::BringToFront(parent, 0);
        parent->buttonHeld = 0;
    }
    held = 1;
    if (disabled) return;
    if (kind == PUSH) {
        currentFrame = 1;
    } else if (kind == REPEAT) {
        currentFrame = 1;
        // With a delay of 5 the next five ticks only count down; the sixth fires, and so does each
        // later tick while the button is held.
        repeatDelay = REPEAT_DELAY;
        fire();
    }
}

void CButtonGump::OnLButtonUp(int32_t, int32_t) {
    held = 0;
    MouseManager::SetCapture(nullptr);
    if (parent) parent->buttonHeld = 0;
    if (disabled) return;
    if (kind == PUSH) {
        currentFrame = 0;
        fire();
    } else if (kind == TOGGLE) {
        currentFrame ^= 1;
        CGump* owner = parent;
        fire();
        // A callback may have closed the owner (and with it this button).
        if (owner && owner->IsAlive() && IsAlive()) owner->OnChildChanged(this);
    } else if (kind == REPEAT) {
        currentFrame = 0;
    }
}

void CButtonGump::OnHoverTick() {
    // A disabled repeat button does not fire while held either.
    if (!held || kind != REPEAT || disabled) return;
    if (repeatDelay > 0) {
        --repeatDelay;
        return;
    }
    fire();
}

void CButtonGump::Update() {
    // With period 10 and length 1 the flash is off for counts 1 to 10 and on for 11 and 12; 12
    // resets the counter, a cycle of 12 updates.
    ++flashCounter;
    flashOn = 0;
    if (flashCounter > flashPeriod) flashOn = 1;
    if (flashCounter > int64_t(flashPeriod) + flashLength) flashCounter = 0;
}

void CButtonGump::OnMouseOver(int32_t, int32_t) {
    hovering = 1;
    SetDefaultCursor(0);
}

void CButtonGump::OnMouseLeave() { hovering = 0; }

void CButtonGump::OnRButtonDown(int32_t bx, int32_t by) {
    if (parent) parent->OnRButtonDown(bx, by);
}

void CButtonGump::OnRButtonUp(int32_t bx, int32_t by) {
    if (parent) parent->OnRButtonUp(bx, by);
}

int32_t CButtonGump::HitTest(int32_t hx, int32_t hy) {
    if (!visible || hx < 0 || hy < 0 || hx >= width || hy >= height) return 0;
    // Pixels of value 0 let the pointer through only when pixelHitTest is set and no frames are
    // drawn. The test reads the normal art even while another face shows.
    return !pixelHitTest || drawsFrames || GetGumpArtPixel(gumpArt, hx, hy) != 0;
}

void CButtonGump::drawFace(int32_t art, const ScreenRect& rect, bool disabledHue) {
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(this, &sx, &sy);
    const CGumpManager::GumpPiece& p = CGumpManager::CurrentPiece();
    // Clip and position move from screen to piece coordinates: a button at screen x 130 in a piece
    // at x 100 is drawn at 30.
    const ScreenRect clip{rect.left - p.x, rect.top - p.y, rect.right - p.x, rect.bottom - p.y};
    if (disabledHue) DrawGumpArtClipped(HueSpanTransparent, art, clip, sx - p.x, sy - p.y, p.back, DISABLED_HUE);
    else DrawGumpArtClipped(CopySpanTransparent, art, clip, sx - p.x, sy - p.y, p.back);
}

bool CButtonGump::AddDrawState(DrawKey& key) {
    // A derived class may draw from state that is not listed here, so only the exact class
    // describes itself.
    if (typeid(*this) != typeid(CButtonGump)) return false;
    if (drawsFrames) {
        key.addPixels(CurrentBitmap());
        return true;
    }
    // The flash shows only with an art to flash.
    for (int32_t v : {pressedArt, hoverArt, hovering, disabled, flashArt, flashOn && flashArt != 0 ? 1 : 0}) key.add(v);
    return true;
}

void CButtonGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(this, &sx, &sy);
    const ScreenRect r{sx, sy, int32_t(std::min<int64_t>(int64_t(sx) + width, INT32_MAX)),
                       int32_t(std::min<int64_t>(int64_t(sy) + height, INT32_MAX))};
    if (!RectsOverlap(r, rect)) return;
    if (drawsFrames) {
        if (FrameBitmap* bitmap = CurrentBitmap()) BlitBitmapAtGump(this, *bitmap, rect, CopySpanTransparent);
        return;
    }
    // Faces are tried in the order pressed, hover, flash, normal. Frame 1 without pressed art
    // draws nothing and does not fall back to the normal face.
    if (currentFrame == 1) {
        if (pressedArt != 0) drawFace(pressedArt, rect, disabled != 0);
        return;
    }
    if (hovering && hoverArt != 0 && !disabled) {
        drawFace(hoverArt, rect, false);
        return;
    }
    if (gumpArt == 0) return;
    if (flashOn && flashArt != 0) drawFace(flashArt, rect, false);
    else drawFace(gumpArt, rect, disabled != 0);
}
