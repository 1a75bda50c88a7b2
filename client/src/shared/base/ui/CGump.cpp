#include "ui/CGump.h"

#include <algorithm>

#include "core/AppState.h"
#include "core/KVReport.h"
#include "core/MemoryManager.h"
#include "core/Settings.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/GumpRef.h"
#include "world/objects.h"
#include "ui/CDumbGump.h"
#include "ui/CWaitingGump.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"

namespace {

// The used cells of the minimise grid.
std::vector<int32_t> g_cellX, g_cellY;

// Reserves a given cell when no gump holds it; false when one does.
bool takeMinimizeSlot(int32_t cx, int32_t cy) {
    for (size_t i = 0; i < g_cellX.size(); ++i)
        if (g_cellX[i] == cx && g_cellY[i] == cy) return false;
    g_cellX.push_back(cx);
    g_cellY.push_back(cy);
    return true;
}

int32_t screenWidth() { return BackBuffer.width; }
int32_t screenHeight() { return BackBuffer.height; }

// The play-area offset added to gumps that answer UsesAreaOffset.
void areaOffset(int32_t* x, int32_t* y) {
    uiHooks.playAreaOffset(x, y);
}

// The sums of x and y over the gump and its ancestors, and whether one of them is placed
// relative to the play area.
bool chainOffset(CGump* gump, const char* caller, int64_t* sx, int64_t* sy) {
    bool area = false;
    for (CGump* g = gump; g; g = g->parent) {
        if (!ValidGump(g, __LINE__)) {
            KVReport::error("%s: either pointer 'pGump' is not valid, or the data it points to is not valid. breaking out of loop.\n",
                            caller);
            break;
        }
        *sx += g->x;
        *sy += g->y;
        if (g->UsesAreaOffset()) area = true;
    }
    return area;
}

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The gump's screen rectangle (its position and full size).
ScreenRect screenRect(CGump* g) {
    int32_t sx = 0, sy = 0;
    CGump::GumpToScreenCoords(g, &sx, &sy);
    return ScreenRect{sx, sy, clamp32(int64_t(sx) + g->width), clamp32(int64_t(sy) + g->height)};
}

} // namespace

ScreenRect GumpScreenRect(CGump* gump) { return screenRect(gump); }

bool RectsOverlap(const ScreenRect& a, const ScreenRect& b) {
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

void ClipRect(const ScreenRect& a, const ScreenRect& b, ScreenRect* out) {
    out->left = a.left >= b.left && a.left < b.right ? a.left : b.left;
    out->top = a.top >= b.top && a.top < b.bottom ? a.top : b.top;
    out->right = a.right > b.left && a.right <= b.right ? a.right : b.right;
    out->bottom = a.bottom > b.top && a.bottom <= b.bottom ? a.bottom : b.bottom;
}

bool ValidGump(const CGump* gump, int line) {
    // A live gump needs no report; anything else goes through the check that reports it.
    if (gump && !MemoryManager::isFreedPointer(gump) && gump->liveTag == MemoryManager::VALID_OBJECT_BIT_PATTERN)
        return true;
    const bool readable = gump && !MemoryManager::isFreedPointer(gump);
    return MemoryManager::validateRawPointer(gump, readable ? gump->liveTag : 0, "gumps", line);
}

CGump::CGump() = default;

CGump::CGump(int32_t gx, int32_t gy, CGump*, CObj* gumpOwner, int32_t count, int32_t w, int32_t h)
    : stride((std::max(w, 0) + 7) & ~7), width(w), height(h), x(gx), y(gy), owner(gumpOwner), restoreX(gx),
      restoreY(gy), minimizedX(gx), minimizedY(gy) {
    SetFrameCount(count);
    if (owner && owner == static_cast<CObj*>(CObjectManager::GetPlayer())) gumpArt = 0;
}

CGump::~CGump() {
    // A gump deleted without being closed (one on the stack, or freed by its owner) still
    // gives up its roles and leaves the tree.
    if (IsAlive()) CGump::Close();
    // A gump named after it closed is not named once it is gone.
    GumpRef::ForgetGump(this);
}

void CGump::SetFrameCount(int32_t count) {
    frameCount = std::max(count, 0);
    frames.clear();
    frames.resize(size_t(frameCount));
}

FrameBitmap* CGump::CurrentBitmap() {
    if (currentFrame < 0 || currentFrame >= frameCount || size_t(currentFrame) >= frames.size()) return nullptr;
    return frames[size_t(currentFrame)].get();
}

// --- closing ---

void CGump::Destroy(int32_t flags) {
    if (!IsAlive()) return;
    Close();
    if (flags & 1) CGumpManager::FreeWhenIdle(this);
}

void CGump::Close() {
    if (!IsAlive()) return;
    // 1. The grid cell.
    if (m_holdsMinimizeCell) ReleaseMinimizeSlot(minimizeCellX, minimizeCellY);
    m_holdsMinimizeCell = false;
    // 2. The safe-iteration pointers move past the gump.
    if (CGumpManager::updateLoopNext == this) CGumpManager::updateLoopNext = nextSibling;
    if (CGumpManager::closeLoopNext == this) CGumpManager::closeLoopNext = nextSibling;
    // 3. The mouse and keyboard roles, and the other manager roles that point at it.
    MouseManager::ReleaseCaptureOf(this);
    if (CGumpManager::mouseonGump == this) CGumpManager::mouseonGump = nullptr;
    if (CGumpManager::focusGump == this) CGumpManager::ReleaseFocusGump();
    CGumpManager::ForgetRoles(this);
    // 4. Waiting gumps that refer to it.
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g != this && g->IsAlive() && g->IsWaitingGump()) ForgetWaitingReference(g, this);
    // 5. Every reference that names it: the window slots of the object it shows (its owner
    // or any other) and every other GumpRef let go of it here, whichever way it closes.
    GumpRef::ForgetGump(this);
    // 6. The children, with the teardown flag set so that they only forget the focus.
    const bool teardown = AppState::quitting;
    CGump* const savedNext = CGumpManager::closeLoopNext;
    AppState::quitting = true;
    for (CGump* child = firstChild; child;) {
        if (!ValidGump(child, __LINE__)) break;
        CGumpManager::closeLoopNext = child->nextSibling;
        child->Destroy(1);
        child = CGumpManager::closeLoopNext;
    }
    CGumpManager::closeLoopNext = savedNext;
    AppState::quitting = teardown;
    // 7. The tree links.
    Unlink();
    // 8. The frames and the tag.
    frames.clear();
    frameCount = 0;
    liveTag = 0;
}

void CGump::Unlink() {
    CGump*& first = parent ? parent->firstChild : CGumpManager::topGump;
    CGump*& last = parent ? parent->lastChild : CGumpManager::bottomGump;
    const bool linked = first == this || prevSibling || nextSibling || last == this;
    if (!linked) return;
    if (prevSibling) prevSibling->nextSibling = nextSibling;
    else if (first == this) first = nextSibling;
    if (nextSibling) nextSibling->prevSibling = prevSibling;
    else if (last == this) last = prevSibling;
    prevSibling = nextSibling = nullptr;
}

void CGump::Link(CGump* gump, CGump* newParent) {
    if (!gump || !gump->IsAlive()) return;
    gump->Unlink();
    CGump*& first = newParent ? newParent->firstChild : CGumpManager::topGump;
    CGump*& last = newParent ? newParent->lastChild : CGumpManager::bottomGump;
    gump->parent = newParent;
    gump->prevSibling = nullptr;
    gump->nextSibling = first;
    if (first) first->prevSibling = gump;
    first = gump;
    if (!last) last = gump;
}

// --- coordinates ---

void CGump::GumpToScreenCoords(CGump* gump, int32_t* px, int32_t* py) {
    if (!gump) return;
    int64_t sx = *px, sy = *py;
    if (chainOffset(gump, "CGump::GumpToScreenCoords", &sx, &sy)) {
        int32_t ox = 0, oy = 0;
        areaOffset(&ox, &oy);
        sx += ox;
        sy += oy;
    }
    *px = clamp32(sx);
    *py = clamp32(sy);
}

void CGump::ScreenToGumpCoords(CGump* gump, int32_t* px, int32_t* py) {
    if (!gump) return;
    int64_t sx = 0, sy = 0;
    if (chainOffset(gump, "CGump::ScreenToGumpCoords", &sx, &sy)) {
        int32_t ox = 0, oy = 0;
        areaOffset(&ox, &oy);
        sx += ox;
        sy += oy;
    }
    *px = clamp32(int64_t(*px) - sx);
    *py = clamp32(int64_t(*py) - sy);
}

// --- hit testing ---

int32_t CGump::HitTest(int32_t hx, int32_t hy) {
    if (hx < 0 || hy < 0) return 0;
    if (gumpArt >= 0) {
        int32_t w = 0, h = 0;
        GetGumpArtSize(gumpArt, &w, &h);
        return hx < w && hy < h && GetGumpArtPixel(gumpArt, hx, hy) != 0;
    }
    if (hx >= width || hy >= height) return 0;
    if (!IsColorKeyed()) return 1;
    // Rows of a frame are its pitch apart; a missing or smaller bitmap has nothing to hit.
    const FrameBitmap* bitmap = CurrentBitmap();
    if (!bitmap || hx >= bitmap->width || hy >= bitmap->height) return 0;
    return bitmap->at(hx, hy) != 0;
}

CGump* CGump::GetGumpAt(int32_t lx, int32_t ly, CGump* exclude) {
    if (!HitTest(lx, ly)) return nullptr;
    int32_t sx = lx, sy = ly;
    GumpToScreenCoords(this, &sx, &sy);
    for (CGump* child = firstChild; child; child = child->nextSibling) {
        if (!ValidGump(child, __LINE__)) {
            KVReport::error("CGump::GetGumpAt: either pointer 'pGump' is not valid, or the data it points to is not valid. returning FALSE.\n");
            return nullptr;
        }
        if (!child->visible) continue;
        if (child->IsButton() && child->MinimizedState() != minimized) continue;
        if (child->page != 0 && child->page != page) continue;
        int32_t cx = sx, cy = sy;
        ScreenToGumpCoords(child, &cx, &cy);
        if (child != exclude && child->HitTest(cx, cy)) return child->GetGumpAt(cx, cy, nullptr);
    }
    return this;
}

// --- save-under and draw ---

void CGump::SaveUnder(const ScreenRect& rect) {
    if (!visible) return;
    ScreenRect r = screenRect(this);
    ScreenRect screen{0, 0, screenWidth(), screenHeight()};
    if (!RectsOverlap(r, screen)) return;
    ClipRect(r, screen, &r);
    if (!RectsOverlap(r, rect)) return;
    ClipRect(r, rect, &r);
    savedUnder = 1;
    CGumpManager::SaveRect(r);
}

void CGump::DrawFrame(const ScreenRect& rect, SpanFn span) {
    const ScreenRect r = screenRect(this);
    if (!RectsOverlap(r, rect)) return;
    FrameBitmap* bitmap = CurrentBitmap();
    if (!bitmap) return;
    const CGumpManager::GumpPiece& piece = CGumpManager::CurrentPiece();
    // Only what the bitmap holds, and no more than the gump's own size.
    const int32_t w = std::min(width, bitmap->width), h = std::min(height, bitmap->height);
    ScreenRect clip;
    ClipRect(r, rect, &clip);
    clip = ScreenRect{clip.left - piece.x, clip.top - piece.y, clip.right - piece.x, clip.bottom - piece.y};
    if (!span) span = IsColorKeyed() ? CopySpanTransparent : CopySpan;
    BlitBuffer16Clipped(span, bitmap->pixels.data(), clip, w, h,
                        r.left - piece.x, r.top - piece.y, piece.back, bitmap->pitch);
}

void CGump::DrawArt(int32_t art, const ScreenRect& rect, SpanFn span) {
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(this, &sx, &sy);
    const CGumpManager::GumpPiece& piece = CGumpManager::CurrentPiece();
    const ScreenRect clip{rect.left - piece.x, rect.top - piece.y, rect.right - piece.x, rect.bottom - piece.y};
    DrawGumpArtClipped(span, art, clip, sx - piece.x, sy - piece.y, piece.back);
}

void CGump::DrawChildren(const ScreenRect& rect) {
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!ValidGump(child, __LINE__)) break;
        child->Draw(rect);
    }
}

void CGump::DrawMinimizable(const ScreenRect& rect) {
    if (!visible) return;
    currentFrame = minimized ? 1 : 0;
    DrawFrame(rect);
    if (!minimized) {
        DrawChildren(rect);
        return;
    }
    for (CGump* child = lastChild; child; child = child->prevSibling) {
        if (!ValidGump(child, __LINE__)) break;
        if (child->IsButton() && child->MinimizedState() == minimized) child->Draw(rect);
    }
}

void CGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect);
    DrawChildren(rect);
}

// --- the empty slots ---

void CGump::OnLButtonDown(int32_t, int32_t) {}
void CGump::OnLButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CGump::OnRButtonDown(int32_t, int32_t) {}
void CGump::OnRButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CGump::OnMouseOver(int32_t, int32_t) { MouseManager::SetCursor(17); }
void CGump::OnMouseLeave() { MouseManager::SetCursor(0); }
void CGump::OnMouseDrag(int32_t, int32_t) {}
void CGump::OnHoverTick() {}
void CGump::OnScrollThumbMoved(int32_t, int32_t, CGump*) {}
void CGump::OnScrollThumbReleased(int32_t, int32_t, CGump*) {}
void CGump::Resize(int32_t, int32_t, int32_t) {}
void CGump::RequestHelpAt(int32_t, int32_t) {}
int32_t CGump::OnKey(int32_t) { return 0; }
void CGump::OnReserved() {}
void CGump::OnChildChanged(CGump*) {}
void CGump::OnChildPicked(const char16_t* value, CGump*) {
    if (parent && ValidGump(parent, __LINE__)) parent->OnChildPicked(value, this);
}
void CGump::OnChildTab(CGump*) {}
void CGump::OnChildEnter(CGump*) {}
void CGump::OnChildEscape(CGump*) {}
void CGump::OnChildClicked(CGump*) {}
void CGump::OnChildDoubleClicked(CGump*) {}
void CGump::Update() {}
void CGump::OnChoiceClosed() {}
void CGump::OnChildPick(CGump*) {}
int32_t CGump::GetTooltipId(int32_t, int32_t) { return tooltipId == -123 ? gumpArt : tooltipId; }
void CGump::HandleButtonPress(int32_t) {}

// --- front, move, clamp, placement ---

void CGump::BringToFront(CGump* gump, int32_t keepFocus) {
    if (!ValidGump(gump, __LINE__)) return;
    // Only a control of this gump keeps the keyboard: a window that holds it itself ends its
    // editing, so keys typed after a press on one of its controls never reach a part of it
    // that a button has hidden (a page, a dialog over a hidden screen).
    if (!keepFocus && CGumpManager::focusGump && CGumpManager::focusGump->parent != gump) CGumpManager::ReleaseFocusGump();
    // The character-creation screen is never raised in the list; the focus rule above holds
    // for it as for every window.
    if (gump->IsCharCreationGump()) return;
    CGump*& first = gump->parent ? gump->parent->firstChild : CGumpManager::topGump;
    if (first != gump) Link(gump, gump->parent);
    if (!gump->IsBark()) {
        for (CGump* g = CGumpManager::bottomGump; g && g != gump;) {
            CGump* above = g->prevSibling;
            if (g->IsBark() && uiHooks.barkAttachedGump(g) == gump) BringToFront(g, 0);
            g = above;
        }
    }
    if (gump->IsShopGump())
        if (CGump* bill = uiHooks.shopBill(gump)) BringToFront(bill, 0);
}

void CGump::MoveBy(CGump* gump, int32_t dx, int32_t dy, int32_t clamp) {
    if (!ValidGump(gump, __LINE__)) return;
    const int64_t oldX = gump->x, oldY = gump->y;
    int64_t nx = oldX + dx, ny = oldY + dy;
    const int64_t W = screenWidth(), H = screenHeight();
    const int64_t w = gump->minimized ? gump->minimizedWidth : gump->width;
    const int64_t h = gump->minimized ? gump->minimizedHeight : gump->height;
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    if (clamp && gump->IsStatusGump() && uiHooks.dockGroupBounds(gump, &left, &right, &top, &bottom)) {
        if (right + int64_t(dx) > W - 51) nx = oldX + W - 51 - right;
        if (left + int64_t(dx) < 50 - w) nx += 50 - w - left - dx;
        if (bottom + int64_t(dy) > H - 51) ny = oldY + H - 51 - bottom;
        if (top + int64_t(dy) < 50 - h) ny += 50 - h - top - dy;
    } else if (clamp) {
        const int64_t m = std::min<int64_t>(w, 50), n = std::min<int64_t>(h, 50);
        if (nx > W - m) nx = W - m;
        if (nx < m - w) nx = m - w;
        if (ny > H - n) ny = H - n;
        if (ny < n - h) ny = n - h;
    }
    gump->x = clamp32(nx);
    gump->y = clamp32(ny);
    const int32_t movedX = clamp32(int64_t(gump->x) - oldX), movedY = clamp32(int64_t(gump->y) - oldY);
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (g != gump && g->IsBark() && uiHooks.barkAttachedGump(g) == gump) {
            g->x = clamp32(int64_t(g->x) + movedX);
            g->y = clamp32(int64_t(g->y) + movedY);
        }
    }
}

void CGump::ClampToScreen(CGump* gump) {
    if (!ValidGump(gump, __LINE__)) return;
    int32_t w = 0, h = 0;
    if (gump->IsOptionsGump() || gump->IsPartyGump()) w = 500, h = 400;
    else if (gump->IsHueGump()) w = 290, h = 170;
    else if (gump->IsChatGump()) w = 300, h = 200;
    else GetGumpArtSize(gump->gumpArt, &w, &h);
    if (gump->x < 0) gump->x = 0;
    else if (int64_t(gump->x) + w > screenWidth()) gump->x = screenWidth() - w;
    if (gump->y < 0) gump->y = 0;
    else if (int64_t(gump->y) + h > screenHeight()) gump->y = screenHeight() - h;
}

void CGump::PlaceBesideGameView(CGump* gump) {
    if (!ValidGump(gump, __LINE__)) return;
    const int64_t W = GraphicManager::getGameplayWindowPixelWidth(), H = GraphicManager::getGameplayWindowPixelHeight();
    int32_t w = 0, h = 0;
    GetGumpArtSize(gump->gumpArt, &w, &h);
    if (H - h / 2 - gump->y + 5 < W - w / 2 - gump->x + 5) gump->y = int32_t(H + 5);
    else gump->x = int32_t(W + 5);
    ClampToScreen(gump);
}

// --- showing and hiding ---

void CGump::SetVisible(bool shown) {
    visible.m_value = shown ? 1 : 0;
    if (shown) TakeKeyboardBack();
    else GiveUpKeyboard();
}

// A hidden or minimised window takes no keys: the focus held by it or by any gump inside it
// goes, and the gump that held it is remembered for the window's return (or a message box
// opened over the window meanwhile).
void CGump::GiveUpKeyboard() {
    CGump* const focus = CGumpManager::focusGump;
    for (CGump* g = focus; g && g->IsAlive(); g = g->parent)
        if (g == this) {
            m_keyboardGivenUp.set(focus);
            CGumpManager::ReleaseFocusGump();
            return;
        }
}

// Shown or restored again, the window gives the keys back to the gump that had them when it
// went, unless another shown window has taken them meanwhile.
void CGump::TakeKeyboardBack() {
    CGump* const back = m_keyboardGivenUp.get();
    m_keyboardGivenUp.set(nullptr);
    if (back && back->IsShown() && !CGumpManager::KeyboardGump()) CGumpManager::GiveFocusBack(back);
}

bool CGump::IsShown() const {
    for (const CGump* g = this; g; g = g->parent)
        if (!g->IsAlive() || !g->visible || g->minimized) return false;
    return true;
}

// --- minimising ---

void CGump::Minimize(CGump* gump) {
    if (!ValidGump(gump, __LINE__)) return;
    if (AutoArrangeMinimized && !gump->m_holdsMinimizeCell) {
        const bool hadCell = gump->minimizeCellX != 0 || gump->minimizeCellY != 0;
        // A gump the player dragged elsewhere while it was minimised goes back to that place,
        // not into the grid; one that stayed in its cell takes that cell again, or the first
        // free one when another gump took it meanwhile.
        const bool dragged =
            hadCell && (gump->minimizedX != gump->minimizeCellX || gump->minimizedY != gump->minimizeCellY);
        if (!dragged) {
            if (!hadCell || !takeMinimizeSlot(gump->minimizeCellX, gump->minimizeCellY))
                ReserveMinimizeSlot(&gump->minimizeCellX, &gump->minimizeCellY);
            if (gump->minimizeCellX != 0 || gump->minimizeCellY != 0) {
                gump->m_holdsMinimizeCell = true;
                gump->minimizedX = gump->minimizeCellX;
                gump->minimizedY = gump->minimizeCellY;
            }
        }
    }
    gump->restoreX = gump->x;
    gump->restoreY = gump->y;
    gump->minimized = 1;
    gump->x = gump->minimizedX;
    gump->y = gump->minimizedY;
    gump->GiveUpKeyboard();
}

void CGump::Restore(CGump* gump) {
    if (!ValidGump(gump, __LINE__)) return;
    // Where the gump is now is its minimised place next time (a minimised gump that was
    // dragged keeps its new place).
    gump->minimizedX = gump->x;
    gump->minimizedY = gump->y;
    gump->x = gump->restoreX;
    gump->y = gump->restoreY;
    gump->minimized = 0;
    // The cell is free for other gumps while this one is open; the fields keep it.
    if (gump->m_holdsMinimizeCell) ReleaseMinimizeSlot(gump->minimizeCellX, gump->minimizeCellY);
    gump->m_holdsMinimizeCell = false;
    gump->TakeKeyboardBack();
}

void ReserveMinimizeSlot(int32_t* rx, int32_t* ry) {
    *rx = *ry = 0;
    const int32_t W = screenWidth(), H = screenHeight();
    if (W <= 128) return;
    for (int32_t cx = 16; cx < W - 112; cx += 96)
        for (int32_t cy = 16; cy < H - 80; cy += 64) {
            bool used = false;
            for (size_t i = 0; i < g_cellX.size() && !used; ++i) used = g_cellX[i] == cx && g_cellY[i] == cy;
            if (used) continue;
            g_cellX.push_back(cx);
            g_cellY.push_back(cy);
            *rx = cx;
            *ry = cy;
            return;
        }
}

void ReleaseMinimizeSlot(int32_t cx, int32_t cy) {
    for (size_t i = 0; i < g_cellX.size(); ++i)
        if (g_cellX[i] == cx && g_cellY[i] == cy) {
            g_cellX.erase(g_cellX.begin() + ptrdiff_t(i));
            g_cellY.erase(g_cellY.begin() + ptrdiff_t(i));
            return;
        }
}

void ClearMinimizeSlots() {
    g_cellX.clear();
    g_cellY.clear();
}

void CloseGumpCallback(CGump* gump) {
    if (gump) gump->Destroy(1);
}

void ButtonPressCallback(CGump* gump) {
    if (ValidGump(gump, __LINE__)) gump->HandleButtonPress(gump->pressedButtonId);
}
