/*
 * Files drawable items in the linked lists of DrawMapThingie::table and dirties the screen where
 * they appear or vanish. Listing walks a cell's list to the last item the new one must follow,
 * links it there, and invalidates the bounds the item computes for itself; removal invalidates
 * first and unlinks after. Removal works the cell out again from x and y, so a listed item should
 * be taken out before its position changes, or the head lookup misses and the whole table is
 * searched.
 */
#include "render/DrawItem.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "render/BackBuffer.h"
#include "render/DrawManager.h"

using DrawMapThingie::table;

namespace {
// Links an item into a cell's list right after `last`, or first when `last` is null.
void linkAfter(CDrawItem* item, CDrawItem*& head, CDrawItem* last) {
    if (last) {
        item->nextDraw = last->nextDraw;
        item->prevDraw = last;
        if (item->nextDraw) item->nextDraw->prevDraw = item;
        last->nextDraw = item;
    } else {
        item->prevDraw = nullptr;
        item->nextDraw = head;
        if (head) head->prevDraw = item;
        head = item;
    }
}
} // namespace

CDrawItem::CDrawItem()
    : liveTag(LIVE_TAG), nextDraw(nullptr), prevDraw(nullptr), inList(0), x(0), y(0), z(0), isoX(0), isoY(0),
      drawKey(0) {}

CDrawItem::~CDrawItem() {
    // By now the derived part is destroyed, so the base removal is the one that can run, whatever
    // the class overrides.
    if (inList == 1) CDrawItem::RemoveFromDrawList();
    liveTag = 0;
    screenRect = ScreenRect{};
    nextDraw = nullptr;
    prevDraw = nullptr;
}

void CDrawItem::Release() { delete this; }

void CDrawItem::Invalidate() {
    if (inList != 1) return;
    DirtyRect(ScreenRect{screenRect.left - ViewOffset.x, screenRect.top - ViewOffset.y, screenRect.right - ViewOffset.x,
                         screenRect.bottom - ViewOffset.y});
}

void CDrawItem::SetPosition(const uint8_t* packed) {
    if (!packed) return;
    // The cast restores the sign: bytes FB FF give -5, not 65531.
    x = int16_t(bytes::get16le(packed));
    y = int16_t(bytes::get16le(packed + 2));
    z = int16_t(bytes::get16le(packed + 4));
}

void CDrawItem::SetIsoFromPosition() {
    isoY = int32_t(x) + y;
    isoX = int32_t(x) - y + 6144;
}

void CDrawItem::AddToDrawList() {
    if (inList == 1) RemoveFromDrawList();
    ListWithKey(z);
}

void CDrawItem::ListWithKey(int32_t key, int32_t containerShift) {
    drawKey = key;
    SetIsoFromPosition();
    int32_t cx = x, cy = y;
    if (IsContainer()) {
        cx += containerShift;
        cy -= containerShift;
    }
    CDrawItem*& head = table[cy & 63][cx & 63];
    const bool land = IsLand();
    CDrawItem* last = nullptr;
    // Stops at the first item that must be drawn later. With keys 0, 5, 5 listed, both fives
    // non-land, a land tile of key 5 goes right after the 0, while a non-land item of key 5 goes
    // to the end.
    for (CDrawItem* e = head; e; e = e->nextDraw) {
        if (e->drawKey > key || (e->drawKey == key && land && !e->IsLand())) break;
        last = e;
    }
    linkAfter(this, head, last);
    inList = 1;
    UpdateBounds();
    if (!IsHidden() && inList == 1) Invalidate();
}

void CDrawItem::AddToShiftedCell(int32_t stepDx, int32_t stepDy, const int32_t& cellShift) {
    inList = 1;
    // Bounds come before the shift is read: cellShift is a reference, so k picks up a value that
    // UpdateBounds has just changed.
    UpdateBounds();
    const int32_t k = cellShift;
    CDrawItem*& head = table[(y + stepDy - k) & 63][(x + stepDx + k) & 63];
    CDrawItem* last = nullptr;
    for (CDrawItem* e = head; e && e != this; e = e->nextDraw) {
        if (e->drawKey > drawKey) break;
        last = e;
    }
    linkAfter(this, head, last);
    if (!IsHidden() && inList == 1) Invalidate();
}

void CDrawItem::RemoveFromDrawList() {
    // Invalidate ignores unlisted items, so the old rectangle is dirtied while inList is still 1.
    if (!IsHidden() && inList == 1) Invalidate();
    UnlinkFromCell(x, y, kBaseRemoveWarning);
}

void CDrawItem::UnlinkFromCell(int32_t cellX, int32_t cellY, const char* warning) {
    if (nextDraw) nextDraw->prevDraw = prevDraw;
    if (prevDraw) {
        prevDraw->nextDraw = nextDraw;
    } else {
        CDrawItem*& head = table[cellY & 63][cellX & 63];
        if (head == this) {
            head = nextDraw;
        } else {
            KVReport::warning("%s", warning);
            // The item has no predecessor, yet its cell has another head. A head left pointing
            // here would dangle once the item is deleted.
            for (auto& row : table)
                for (auto& h : row)
                    if (h == this) h = nextDraw;
        }
    }
    inList = 0;
    nextDraw = nullptr;
    prevDraw = nullptr;
}

void CDrawItem::MobileStepCellOffset(int32_t direction, int32_t& dx, int32_t& dy) {
    dx = 0;
    dy = 0;
    switch (direction & 7) {
    case 0:
    case 1: dy = 1; break;
    case 5:
    case 6: dx = 1; break;
    case 7: dx = dy = 1; break;
    default: break;
    }
}

void CDrawItem::PlayerStepCellOffset(int32_t direction, int32_t& dx, int32_t& dy) {
    dx = 0;
    dy = 0;
    switch (direction & 7) {
    case 1:
    case 2: dx = 1; break;
    case 3: dx = dy = 1; break;
    case 4:
    case 5: dy = 1; break;
    default: break;
    }
}
