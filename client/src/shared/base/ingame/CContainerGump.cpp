/*
 * Shows what a container object holds: the background art with its items on frames[0], where items
 * can be highlighted, clicked, used, picked up and dropped. DrawContents paints the content list
 * from last to first and GetItemAt searches it from first to last, so a click finds the item seen
 * on top. hoverItem is the highlighted item and, during a press, also the pressed one; it decides
 * whether a drag picks something up or moves the window. The constructor ties the window to its
 * container and records the player's bank box in g_bankWindow, which Close clears again.
 */
#include "ingame/CContainerGump.h"

#include <algorithm>
#include <vector>

#include "core/AppState.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/CDragGump.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "platform/Random.h"
#include "render/GraphicManager.h"
#include "ui/CButtonGump.h"
#include "ui/CDumbGump.h"
#include "ui/ContainerArt.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "ui/WindowSteps.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/TileData.h"
#include "world/objects.h"

namespace {

CContainerGump* g_bankWindow = nullptr;
// True while Close deletes contents at program end; other code reads it through
// ContainerReleasingContents.
bool g_releasingContents = false;

constexpr int32_t BANK_LAYER = 29;
constexpr int32_t HAIR_LAYER = 11, BEARD_LAYER = 16;

// In these two windows items appear as gump art instead of item art. Drawing, itemRect and
// GetItemAt ask the same question, so that the picture and the clickable shape agree.
bool drawsAsGumpArt(int32_t art) { return art == 2330 || art == 2350; }

// Walking the contents is walking outside data too: a cycle would never end.
constexpr int32_t MAX_CONTENTS_WALK = 100000;

} // namespace

CContainerGump* BankWindow() { return g_bankWindow; }
bool ContainerReleasingContents() { return g_releasingContents; }

// Returns 0 for art without a sound. The groups differ from those of the closing sounds: 60 and 63
// open with 72 and 79 but both close with 88.
int32_t ContainerOpenSound(int32_t art) {
    switch (art) {
    case 60: case 61: return 72;
    case 63: case 65: return 79;
    case 62: case 72: case 77: case 81: return 47;
    case 66: case 67: case 68: case 73: case 74: case 75: case 76: case 78: case 79: return 45;
    default: return 0;
    }
}

int32_t ContainerCloseSound(int32_t art) {
    switch (art) {
    case 60: case 61: case 63: case 65: return 88;
    case 62: case 72: case 77: case 81: return 46;
    case 66: case 67: case 68: case 73: case 74: case 75: case 76: case 78: case 79: return 44;
    default: return 0;
    }
}

// Covers wearable items on layers 11 and 16; an item without tile data stays visible. Drawing and
// GetItemAt both skip hidden items, so they cannot be clicked either.
bool HiddenInContainer(CDynamicObj* item) {
    const int32_t g = item->DisplayedGraphic();
    if (!(ItemTileFlags(g) & TileFlag::WEARABLE)) return false;
    const ItemTileData* t = TileData::Item(g);
    return t && (t->layer == HAIR_LAYER || t->layer == BEARD_LAYER);
}

// Sizes below 1 are raised to 1, and art 60 gets a second frame for its minimized picture.
CContainerGump::CContainerGump(int32_t gx, int32_t gy, CGump* parentGump, CContainerObj* container,
                               int32_t count, int32_t w, int32_t h, int32_t containerArt)
    : CGump(gx, gy, parentGump, container, std::max(count, containerArt == 60 ? 2 : 1), std::max(w, 1), std::max(h, 1)),
      art(containerArt) {
    label = "container gump";
    gumpArt = containerArt;
    // Makes the window 20 pixels taller, and DrawContents puts the background that much lower.
    topMargin = containerArt == 2330 ? 20 : 0;
    height += topMargin;
    stride = width;
    if (frames.size() < (containerArt == 60 ? 2u : 1u)) SetFrameCount(containerArt == 60 ? 2 : 1);
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    if (containerArt == 60) {
        GetGumpArtSize(80, &minimizedWidth, &minimizedHeight);
        frames[1] = std::make_unique<FrameBitmap>(std::max(minimizedWidth, 1), std::max(minimizedHeight, 1));
        FrameBitmap& mini = *frames[1];
        DrawGumpArt(CopySpanTransparent, 80, 0, 0, mini.surface());
        auto* button = new CButtonGump(103, 161, 123, 180, CButtonGump::PUSH, 0, CGump::Minimize, 0);
        CGump::Link(button, this);
    }
    if (container) {
        container->containerGump.set(this);
        // Only the box that the player's own character carries on this layer counts as the bank
        // window.
        if (container->layer == BANK_LAYER && container->parent &&
            container->parent == static_cast<CDynamicObj*>(CObjectManager::GetPlayer())) {
            if (CContainerGump* before = g_bankWindow; before && before->IsAlive()) {
                // A second window of the same box takes it over: the first one's end must
                // not release the box this window shows.
                if (before->Container() == container) g_bankWindow = nullptr;
                // When the old window shows a different box, g_bankWindow still names it here, so
                // its Close releases that box. The new window is recorded only after this.
                before->Destroy(1);
            }
            g_bankWindow = this;
            isBankWindow = 1;
        }
    }
    DrawContents(ScreenRect{0, 0, width, height});
    if (int32_t sound = ContainerOpenSound(containerArt)) playerWindowHooks.playSound(sound);
}

// Null when the owner is missing or is no container, so callers check the result.
CContainerObj* CContainerGump::Container() const {
    if (!owner || !owner->IsDynamic() || !static_cast<CDynamicObj*>(owner)->IsContainer()) return nullptr;
    return static_cast<CContainerObj*>(owner);
}

ItemPicture CContainerGump::pictureOf(CDynamicObj* item, bool hovered) const {
    ItemPicture p = PictureOf(item->DisplayedGraphic(), item->amount, item->hue, true);
    p.stacked = item->IsDrawnAsStack();
    if (hovered) {
        p.hueIndex = HOVER_HUE_ENTRY;
        // The hover colour replaces the item's own hue for this one picture; the item itself is
        // not changed.
        p.span = HueSpanTransparent;
    }
    return p;
}

// In window coordinates, as the item's x and y are used unchanged. RedrawItem uses it as the area
// to repaint.
ScreenRect CContainerGump::itemRect(CDynamicObj* item) const {
    int32_t w = 0, h = 0;
    if (drawsAsGumpArt(art)) {
        GetGumpArtSize(GumpArtOfItem(item->graphic), &w, &h);
    } else {
        const ItemPicture p = pictureOf(item, false);
        w = p.width();
        h = p.height();
    }
    return ScreenRect{item->x, item->y, item->x + w, item->y + h};
}

void CContainerGump::DrawContents(const ScreenRect& rect) {
    if (AppState::quitting || frames.empty() || !frames[0]) return;
    FrameBitmap& frame = *frames[0];
    ScreenRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, frame.width),
                 std::min(rect.bottom, frame.height)};
    // With a top margin a partial redraw is widened to the whole frame.
    if (topMargin) r = ScreenRect{0, 0, frame.width, frame.height};
    if (r.empty()) return;
    const Surface all = frame.surface();
    const Surface target = ClippedSurface(all, r);
    // The area is cleared and painted again from the background up, so overlapping neighbours of a
    // changed item come back too.
    ClearSurface(target);
    DrawGumpArt(CopySpanTransparent, art, 0, topMargin, target);
    CContainerObj* container = Container();
    if (!container) return;
    // The contents are drawn from the last to the first, so that the first lies on top;
    // in 5-6-5 mode through a 5-5-5 scratch picture widened afterwards.
    std::vector<CDynamicObj*> order;
    int32_t walked = 0;
    for (CDynamicObj* c = container->firstContent; c && walked < MAX_CONTENTS_WALK;
         c = static_cast<CDynamicObj*>(c->worldNext), ++walked)
        order.push_back(c);
    const bool wide = GraphicManager::getUse565();
    FrameBitmap scratch;
    if (wide) scratch = FrameBitmap(frame.width, frame.height);
    const Surface itemTarget = wide ? ClippedSurface(scratch.surface(), r) : target;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        CDynamicObj* item = *it;
        if (HiddenInContainer(item)) continue;
        const ItemPicture picture = pictureOf(item, item == hoverItem);
        // These pictures go straight to the window's frame, also in 5-6-5 mode, and leave the
        // scratch picture untouched.
        if (drawsAsGumpArt(art)) {
            // Its gump art, in the hue the item art would take.
            DrawGumpArt(picture.span, GumpArtOfItem(item->graphic), item->x, item->y, target, picture.hueIndex);
            continue;
        }
        DrawPicture(picture, itemTarget, item->x, item->y);
    }
    if (wide) {
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (uint16_t v = scratch.at(x, y)) frame.pixels[size_t(y) * size_t(frame.pitch) + size_t(x)] = Widen565(v);
    }
}

CDynamicObj* CContainerGump::GetItemAt(int32_t px, int32_t py) {
    if (px < 0 || py < 0 || px >= width || py >= height) return nullptr;
    CContainerObj* container = Container();
    if (!container) return nullptr;
    // Stops after the same number of steps as DrawContents, so both see the same items.
    int32_t walked = 0;
    for (CDynamicObj* c = container->firstContent; c && walked < MAX_CONTENTS_WALK;
         c = static_cast<CDynamicObj*>(c->worldNext), ++walked) {
        if (HiddenInContainer(c)) continue;
        const ScreenRect r = itemRect(c);
        // The rectangle is a quick first test. After it the pixel itself must be filled, so a
        // click through a gap in one item reaches the item below.
        if (px < r.left || py < r.top || px >= r.right || py >= r.bottom) continue;
        if (drawsAsGumpArt(art)) {
            if (GetGumpArtPixel(GumpArtOfItem(c->graphic), px - c->x, py - c->y)) return c;
        } else if (PicturePixel(pictureOf(c, false), px - c->x, py - c->y)) {
            return c;
        }
    }
    return nullptr;
}

void CContainerGump::RedrawItem(CDynamicObj* item) {
    if (AppState::quitting || !item) return;
    DrawContents(itemRect(item));
}

// A window inside another raises and moves the outer one, so the two stay together.
CGump* CContainerGump::raiseTarget() { return parent ? parent : this; }

// Returns 1 when a drop was sent and 0 when it was refused. It tries a container under the pointer
// first, then a matching stack, then a free place in this window.
int32_t CContainerGump::DropAt(int32_t px, int32_t py) {
    CGump::BringToFront(raiseTarget(), 0);
    // Raised again after this window, which would otherwise cover the picture being dragged.
    if (CGump* drag = CurrentDragGump()) CGump::BringToFront(drag, 0);
    if (partnerView) return 0;
    CContainerObj* container = Container();
    const CObjectManager::PickupMemory& held = CObjectManager::pickup;
    if (!container || held.serial == 0) return 0;
    int32_t pw = 0, ph = 0;
    HeldPictureSize(&pw, &ph);
    if (CDynamicObj* target = GetItemAt(px, py)) {
        if (target->IsContainer()) {
            ScreenRect area;
            GetContainerItemArea(GetContainerGumpArt(target->graphic), &area);
            // An inner container refuses an item whose picture is larger than its own content
            // area.
            if (area.right - area.left < pw || area.bottom - area.top < ph) return 0;
            SendDropItem(held.serial, -1, -1, 0, target->serial);
            return 1;
        }
        // The increment is added so that the number can be compared with the target's displayed
        // graphic.
        const int32_t heldGraphic = held.graphic + held.increment;
        // Joins stacks only with the same picture and hue and with both sides stackable. Otherwise
        // the item is placed beside or over the target.
        if (target->DisplayedGraphic() == heldGraphic && target->hue == held.hue &&
            (held.tileFlags & TileFlag::STACKABLE) && (target->GetTileFlags() & TileFlag::STACKABLE)) {
            SendDropItem(held.serial, target->x, target->y, target->z, target->serial);
            return 1;
        }
    }
    ScreenRect area;
    GetContainerItemArea(art, &area);
    int32_t dx = px - pw / 2, dy = py - ph / 2;
    // Centres the picture on the pointer and then keeps it inside the area. With an area from 44
    // to 142 and a picture 30 wide, px 50 gives 35, raised to 44. The left and top edges win when
    // the picture is too large.
    dx = std::max(std::min(dx, area.right - pw), area.left);
    dy = std::max(std::min(dy, area.bottom - ph), area.top);
    SendDropItem(held.serial, dx, dy, 0, container->serial);
    return 1;
}

void CContainerGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    currentFrame = minimized && frames.size() > 1 ? 1 : 0;
    DrawFrame(rect);
    DrawChildren(rect);
}

int32_t CContainerGump::HitTest(int32_t hx, int32_t hy) {
    // Chosen again here because a hit test may come before the next Draw, and the small and full
    // frames have different shapes.
    currentFrame = minimized && frames.size() > 1 ? 1 : 0;
    const FrameBitmap* b = CurrentBitmap();
    if (!b || hx < 0 || hy < 0 || hx >= b->width || hy >= b->height) return 0;
    return b->at(hx, hy) != 0;
}

void CContainerGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(raiseTarget(), 0);
    leftHeld = 1;
    CountPress(&clickState, &clickDownTick);
    dragX = px;
    dragY = py;
    // Null when the press misses the items, and the drag then moves the window instead of picking
    // something up.
    if (!minimized) hoverItem = GetItemAt(px, py);
}

void CContainerGump::pickUpPressed() {
    CDynamicObj* item = hoverItem;
    if (partnerView) {
        // The partner's offer is only looked at: the press is forgotten.
        leftHeld = clickMoved = clickState = 0;
        hoverItem = nullptr;
        return;
    }
    // While a drop is pending, or for a ghost, the press stays a move and its release clicks nothing.
    if (!item || CObjectManager::holding || CObjectManager::PlayerIsGhost()) return;
    // Cleared before the pick-up, since the item may leave the container; the local copy is still
    // used below.
    hoverItem = nullptr;
    WindowSteps::EndPressAtPickUp(*this);
    CObjectManager::GetObject(item, 0);
}

void CContainerGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!leftHeld) return;
    if (hoverItem && !minimized) {
        // While an item is pressed the window stays still, even before the pointer has moved far
        // enough to pick it up.
        if (WindowSteps::PressMoved(*this, px, py)) pickUpPressed();
        return;
    }
    CGump* mover = raiseTarget();
    CGump::MoveBy(mover, px - dragX, py - dragY, 1);
    // More than 4 pixels make the press a move, so its release is not taken as a click.
    if (std::abs(px - dragX) > 4 || std::abs(py - dragY) > 4) clickMoved = 1;
}

void CContainerGump::singleClick() {
    CDynamicObj* item = hoverItem;
    if (!item) return;
    // A pending target choice gets the item first; the click goes to the server only when the
    // choice does not take it.
    if (uiHooks.targetingInProgress() && playerWindowHooks.targetObject(item)) return;
    SendSingleClickOn(item->serial);
}

void CContainerGump::OnHoverTick() {
    switch (WindowSteps::ExpirePickUpPress(*this)) {
    case WindowSteps::PressExpiry::LongPress:
        // Holding the button on an item picks it up just as dragging does.
        if (hoverItem && !minimized) pickUpPressed();
        break;
    case WindowSteps::PressExpiry::Click: singleClick(); break;
    case WindowSteps::PressExpiry::None: break;
    }
}

void CContainerGump::OnLButtonUp(int32_t px, int32_t py) {
    switch (WindowSteps::ReleasePickUpPress(*this)) {
    case WindowSteps::PressRelease::DoubleClick:
        if (uiHooks.targetingInProgress()) break;
        if (minimized) {
            CGump::Restore(this);
        } else if (!CObjectManager::PlayerIsGhost()) {
            // Uses the item under the pointer at release, not hoverItem. A ghost cannot use items
            // from here.
            if (CDynamicObj* item = GetItemAt(px, py)) CObjectManager::UseObject(item);
        }
        break;
    case WindowSteps::PressRelease::Uncounted: singleClick(); break;
    case WindowSteps::PressRelease::Moved:
    case WindowSteps::PressRelease::FirstClick: break;
    }
    MouseManager::ReleaseCaptureOf(this);
}

void CContainerGump::OnMouseOver(int32_t px, int32_t py) {
    MouseManager::SetCursor(uiHooks.targetingInProgress() && !minimized ? 19 : 0);
    // During a press hoverItem is the pressed item and must not follow the pointer.
    if (minimized || leftHeld) return;
    CDynamicObj* now = GetItemAt(px, py);
    if (now == hoverItem) return;
    CDynamicObj* before = hoverItem;
    // Changed before the redraws, because DrawContents picks the highlight by comparing with
    // hoverItem; the old item then loses its colour and the new one gains it.
    hoverItem = now;
    if (before) RedrawItem(before);
    if (now) RedrawItem(now);
}

void CContainerGump::OnMouseLeave() {
    CDynamicObj* before = hoverItem;
    hoverItem = nullptr;
    if (before && !leftHeld) RedrawItem(before);
}

void CContainerGump::OnRButtonUp(int32_t px, int32_t py) {
    if (parent) {
        // Adding this window's position turns the point into the parent's coordinates.
        parent->OnRButtonUp(px + x, py + y);
        return;
    }
    closing = 1;
    MouseManager::ReleaseCaptureOf(this);
    Destroy(1);
}

void CContainerGump::Update() {
    // Only art 9 has this small animation, drawn directly over the finished frame.
    if (art != 9 || frames.empty() || !frames[0]) return;
    if (++blinkTicks < blinkInterval) return;
    // A new wait of at most 24 updates is picked after each change, so the rhythm stays irregular.
    blinkInterval = 5 + int32_t(plat::randomNumber() % 20);
    blinkTicks = 0;
    // Switches between 0 and 1, which selects art 69 or 70.
    blinkFrame ^= 1;
    DrawGumpArt(CopySpan, 69 + blinkFrame, 45, 30 + topMargin, frames[0]->surface());
}

void CContainerGump::Close() {
    if (!IsAlive()) return;
    // Taken before CGump::Close, because the bank box is still needed after it.
    CContainerObj* container = Container();
    hoverItem = nullptr;
    if (container && AppState::quitting && !container->IsCorpse()) {
        // The old value is put back, so a Close that runs inside another one's deletion does not
        // end the outer mark early.
        const bool was = g_releasingContents;
        g_releasingContents = true;
        CContainerObj::DeleteContents(container);
        g_releasingContents = was;
    }
    // Decided and cleared before the window ends. A window already replaced by another for the
    // same box finds a different value here and does not release the box.
    const bool bank = isBankWindow && g_bankWindow == this;
    if (bank) g_bankWindow = nullptr;
    const int32_t sound = ContainerCloseSound(art);
    CGump::Close();
    // The bank box lives only while its window is open.
    if (bank && container) container->Release();
    if (sound) playerWindowHooks.playSound(sound);
}
