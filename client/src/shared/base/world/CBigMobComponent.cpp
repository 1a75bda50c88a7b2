/*
 * Draws the lower part of a tall container object as separate strips, so that each strip is
 * painted at the turn of the cell it covers. MakeBands creates the strips and files them in the
 * cell table; Draw narrows the surface to one strip and calls the owner's Draw. A strip sits in
 * two lists: the draw list of its cell and the owner's chain, whose head the owner holds.
 * ReleaseBands empties that chain through Release, and the destructor leaves both lists.
 */
#include "world/CBigMobComponent.h"

#include <algorithm>

#include "core/KVReport.h"
#include "render/DrawManager.h"
#include "world/CContainerObj.h"
#include "world/MobileDraw.h"

namespace {
// The pattern freed memory is filled with; a pointer holding it is not followed.
inline bool isFreedPattern(const void* p) { return reinterpret_cast<uintptr_t>(p) == uintptr_t(0xddddddddu); }
} // namespace

// The new band becomes the head of the owner's chain. Draw key, column position and horizontal
// extent are copied from the owner at this moment, so a later change of the owner needs new bands.
CBigMobComponent::CBigMobComponent(int32_t cx, int32_t cy, int32_t top, int32_t bottom, CContainerObj* myOwner)
    : bandTop(top), bandBottom(bottom), owner(myOwner) {
    if (!myOwner) KVReport::fatal("CBigMobComponent::CBigMobComponent: myOwner == NULL\n");
    x = int16_t(cx);
    y = int16_t(cy);
    nextMobComp = myOwner->bigMobComponents;
    if (nextMobComp) nextMobComp->prevMobComp = this;
    myOwner->bigMobComponents = this;
    screenRect = ScreenRect{myOwner->screenRect.left, top, myOwner->screenRect.right, bottom};
    isoX = myOwner->isoX;
    drawKey = myOwner->drawKey;
    isoY = cx + cy;
}

CBigMobComponent::~CBigMobComponent() {
    if (inList == 1) CDrawItem::RemoveFromDrawList();
    Unlink();
    owner = nullptr;
    nextMobComp = prevMobComp = nullptr;
    nextDraw = prevDraw = nullptr;
    inList = 0;
}

// A neighbour holding the freed pattern is reported and not written to, while the remaining links
// are still joined. The owner's head moves only when this band has no previous one and is that
// head.
void CBigMobComponent::Unlink() {
    if (isFreedPattern(nextMobComp)) {
        KVReport::warning("CBigMobComponent::~CBigMobComponent: nextMobComp == reinterpret_cast<CBigMobComponent*>"
                          "(0xdddddddd) ... code would have crashed. continuing...\n");
    } else if (nextMobComp) {
        nextMobComp->prevMobComp = prevMobComp;
    }
    if (isFreedPattern(prevMobComp)) {
        KVReport::warning("CBigMobComponent::~CBigMobComponent: prevMobComp == reinterpret_cast<CBigMobComponent*>"
                          "(0xdddddddd) ... code would have crashed. continuing...\n");
    } else if (prevMobComp) {
        prevMobComp->nextMobComp = isFreedPattern(nextMobComp) ? nullptr : nextMobComp;
    } else if (isFreedPattern(owner)) {
        KVReport::warning("CBigMobComponent::~CBigMobComponent: owner == reinterpret_cast<CContainerObj*>(0xdddddddd) "
                          "... code would have crashed. continuing...\n");
    } else if (owner && owner->bigMobComponents == this) {
        owner->bigMobComponents = isFreedPattern(nextMobComp) ? nullptr : nextMobComp;
    }
}

void CBigMobComponent::Release() {
    if (isFreedPattern(owner)) {
        KVReport::warning("CBigMobComponent::Release: owner == reinterpret_cast<CContainerObj*>(0xdddddddd) ... code "
                          "would have crashed. continuing...\n");
        // Not freed, but out of every list, so that whoever walks them comes to an end.
        if (inList == 1) CDrawItem::RemoveFromDrawList();
        // Cleared before Unlink so that its owner branch is skipped. nextMobComp stays set,
        // because ReleaseBands reads it to move on.
        owner = nullptr;
        Unlink();
        return;
    }
    delete this;
}

bool CBigMobComponent::IsHidden() { return !owner || owner->IsHidden(); }

void CBigMobComponent::Draw(const Surface& target, int32_t originX, int32_t originY) {
    if (!owner) return;
    Surface band = target;
    // The band is stored in world-screen rows and the clip in target rows: bandTop 500 with
    // originY 300 clips from row 200. Only the copy is narrowed, so the caller's clip stays as it
    // was.
    band.clip.top = std::max(band.clip.top, bandTop - originY);
    band.clip.bottom = std::min(band.clip.bottom, bandBottom - originY);
    if (band.clip.empty()) return;
    MobileDraw::drawingAsComponent = true;
    owner->Draw(band, originX, originY);
    MobileDraw::drawingAsComponent = false;
}

void CBigMobComponent::MakeBands(CContainerObj* owner, int32_t cellX, int32_t cellY) {
    if (!owner) return;
    ReleaseBands(owner, nullptr);
    const int32_t base = owner->drawBaseLine, bottom = owner->screenRect.bottom;
    for (int32_t n = 1; n <= MAX_BANDS; ++n) {
        // With base 100 and bottom 210 the bands are 100-144, 144-188 and 188-210; the fourth
        // would start at 232 and ends the loop.
        const int32_t top = base + BAND_HEIGHT * (n - 1);
        if (top >= bottom) break;
        const int32_t bx = (cellX & 63) + n, by = (cellY & 63) + n;
        CBigMobComponent* band = new CBigMobComponent(bx, by, top, std::min(bottom, top + BAND_HEIGHT), owner);
        // Only the table index wraps: column 62 with n = 5 gives bx 67, which the band keeps, and
        // table column 3.
        CDrawItem*& head = DrawMapThingie::table[by & 63][bx & 63];
        CDrawItem* last = nullptr;
        for (CDrawItem* e = head; e; e = e->nextDraw) {
            // Stopping at the first larger key puts the band behind entries of its own key, so it
            // is drawn after them.
            if (e->drawKey > band->drawKey) break;
            last = e;
        }
        band->prevDraw = last;
        band->nextDraw = last ? last->nextDraw : head;
        if (band->nextDraw) band->nextDraw->prevDraw = band;
        if (last) last->nextDraw = band;
        else head = band;
        band->inList = 1;
        band->UpdateBounds();
        if (!band->IsHidden()) band->Invalidate();
    }
}

void CBigMobComponent::ReleaseBands(CContainerObj* owner, const char* warning) {
    if (!owner) return;
    if (isFreedPattern(owner->bigMobComponents)) {
        if (warning) KVReport::warning("%s", warning);
        owner->bigMobComponents = nullptr;
        return;
    }
    // The band's destructor moves the owner's head on, which is what brings this loop to its end.
    while (CBigMobComponent* band = owner->bigMobComponents) {
        band->Release();
        // A band that could not be freed is out of the list all the same.
        if (owner->bigMobComponents == band) owner->bigMobComponents = band->nextMobComp;
    }
}
