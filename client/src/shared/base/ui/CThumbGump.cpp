/*
 * Keeps a thumb within minX..maxX and minY..maxY; the axis it does not slide on has equal ends, so
 * one clamp serves both directions. Owners place it through the static setters, which neither
 * redraw nor notify. A drag runs the other way: the press stores the grab point, each drag step
 * moves the thumb from it, and the parent then hears the new position.
 */
#include "ui/CThumbGump.h"

#include <algorithm>

#include "render/SkipDrawHandler.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"

CThumbGump::CThumbGump(int32_t tx, int32_t ty, int32_t isVertical, int32_t trackEnd, int32_t art)
    : CControlGump(tx, ty, nullptr, nullptr, 1, 0, 0), vertical(isVertical) {
    label = "Thumb gump";
    gumpArt = art;
    GetGumpArtSize(art, &width, &height);
    stride = width;
    minX = maxX = tx;
    minY = maxY = ty;
    // The ends are places of the thumb's near edge, so its own size comes off trackEnd. With ty 20
    // and height 15, a trackEnd of 120 gives maxY 105; a trackEnd of 30 gives 15, raised to 20, an
    // axis length of 0.
    if (vertical) maxY = int32_t(std::max<int64_t>(int64_t(trackEnd) - height, minY));
    else maxX = int32_t(std::max<int64_t>(int64_t(trackEnd) - width, minX));
}

int32_t CThumbGump::AxisPosition() const { return vertical ? y - minY : x - minX; }
int32_t CThumbGump::AxisLength() const { return vertical ? maxY - minY : maxX - minX; }

void CThumbGump::SetPosition(CThumbGump* thumb, int32_t index, int32_t count) {
    if (!thumb) return;
    if (count <= 0) count = 1;
    if (index < 0) index = 0;
    const int32_t lo = thumb->vertical ? thumb->minY : thumb->minX;
    const int32_t hi = thumb->vertical ? thumb->maxY : thumb->maxX;
    // The + 1 shares out both end pixels, and min cuts the overshoot: for lo 0, hi 99 and count 4,
    // index 1 lands on 25 and index 4 on 100, cut to 99.
    const int64_t at = std::min<int64_t>(lo + int64_t(index) * (int64_t(hi) - lo + 1) / count, hi);
    (thumb->vertical ? thumb->y : thumb->x) = int32_t(at);
}

void CThumbGump::SetPositionFromScroll(CThumbGump* thumb, int64_t above, int64_t offset, int64_t total) {
    if (!thumb) return;
    // Works on y alone. Without any height the thumb goes to the top, which also avoids a division
    // by zero.
    if (total <= 0) {
        thumb->y = thumb->minY;
        return;
    }
    const int64_t at = thumb->minY + (int64_t(thumb->maxY) - thumb->minY + 1) * (above + offset) / total;
    thumb->y = int32_t(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX));
}

void CThumbGump::OnLButtonDown(int32_t lx, int32_t ly) {
    dragging = 1;
    dragX = lx;
    dragY = ly;
}

void CThumbGump::OnMouseDrag(int32_t lx, int32_t ly) {
    if (!dragging) return;
    // The mouse position is relative to the thumb: at x 50, grabbed at 5 and now at 12, it wants
    // 57.
    const int64_t wantX = std::clamp<int64_t>(int64_t(x) + lx - dragX, minX, maxX);
    const int64_t wantY = std::clamp<int64_t>(int64_t(y) + ly - dragY, minY, maxY);
    MoveBy(this, int32_t(wantX - x), int32_t(wantY - y), 0);
    if (parent) parent->OnScrollThumbMoved(AxisPosition(), AxisLength(), this);
}

void CThumbGump::OnLButtonUp(int32_t, int32_t) {
    dragging = 0;
    MouseManager::SetCapture(nullptr);
    if (parent) parent->OnScrollThumbReleased(AxisPosition(), AxisLength(), this);
}

void CThumbGump::OnRButtonDown(int32_t lx, int32_t ly) {
    if (parent) parent->OnRButtonDown(lx, ly);
}

void CThumbGump::OnRButtonUp(int32_t lx, int32_t ly) {
    if (parent) parent->OnRButtonUp(lx, ly);
}

void CThumbGump::OnMouseOver(int32_t, int32_t) {
    MouseManager::SetCursor(MouseManager::CURSOR_DEFAULT);
    hovering = 1;
}

void CThumbGump::OnMouseLeave() { hovering = 0; }

int32_t CThumbGump::HitTest(int32_t hx, int32_t hy) { return hx >= 0 && hy >= 0 && hx < width && hy < height; }

void CThumbGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(this, &sx, &sy);
    // One column wider than the thumb because the art is drawn at sx + 1.
    const ScreenRect r{sx, sy, int32_t(std::min<int64_t>(int64_t(sx) + width + 1, INT32_MAX)),
                       int32_t(std::min<int64_t>(int64_t(sy) + height, INT32_MAX))};
    if (!RectsOverlap(r, rect)) return;
    const CGumpManager::GumpPiece& p = CGumpManager::CurrentPiece();
    // The target is one piece of the screen with its own origin, so clip and position both lose
    // p.x and p.y.
    const ScreenRect clip{rect.left - p.x, rect.top - p.y, rect.right - p.x, rect.bottom - p.y};
    const int32_t art = hovering && hoverArt ? hoverArt : gumpArt;
    DrawGumpArtClipped(CopySpanTransparent, art, clip, sx + 1 - p.x, sy - p.y, p.back);
}
