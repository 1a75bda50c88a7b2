/*
 * Keeps draw items in a 64 x 64 grid of doubly linked lists, each cell picked by the low six bits
 * of the tile coordinates and ordered by ascending key. Adding or removing a visible item dirties
 * its screen rectangle. Scrolling moves the window over the map and releases land and dynamic
 * items from cells whose tiles change. An item's x and y must stay put while it is linked, since
 * removal finds the list head through them.
 */
#include "render/CDrawItem.h"

#include <cstdlib>

#include "app/KVReport.h"
#include "app/MemoryManager.h"
#include "render/BackBuffer.h"

namespace DrawMapThingie {
CDrawItem* table[64][64];
int32_t baseX = -128, baseY = -128;
int32_t startColumn = 0, startRow = 0;
} // namespace DrawMapThingie

CDrawItem::CDrawItem() : liveTag(MemoryManager::VALID_OBJECT_BIT_PATTERN) {}

CDrawItem::~CDrawItem() {
    if (inList == 1) CDrawItem::RemoveFromDrawList();
    liveTag = 0;
    screenRect = {};
    nextDraw = prevDraw = nullptr;
}

void CDrawItem::Release() { delete this; }

void CDrawItem::Invalidate() {
    if (inList == 1)
        DirtyRect({screenRect.left - ViewOffset.x, screenRect.top - ViewOffset.y, screenRect.right - ViewOffset.x,
                   screenRect.bottom - ViewOffset.y});
}

void CDrawItem::InsertByKey(int32_t key) {
    drawKey = key;
    isoY = x + y;
    isoX = x - y + 6144;
    CDrawItem*& head = DrawMapThingie::table[y & 63][x & 63];
    CDrawItem* prev = nullptr;
    for (CDrawItem* e = head; e; e = e->nextDraw) {
        // Equal keys keep insertion order, except that land goes ahead of the first non-land item:
        // with keys 0, 5, 5 linked, a new non-land 5 goes last.
        if (e->drawKey > key || (e->drawKey == key && IsLand() && !e->IsLand())) break;
        prev = e;
    }
    if (!prev) {
        nextDraw = head;
        prevDraw = nullptr;
        if (head) head->prevDraw = this;
        head = this;
    } else {
        nextDraw = prev->nextDraw;
        prevDraw = prev;
        if (prev->nextDraw) prev->nextDraw->prevDraw = this;
        prev->nextDraw = this;
    }
    inList = 1;
    UpdateBounds();
    if (!IsHidden() && inList == 1) Invalidate();
}

void CDrawItem::AddToDrawList() {
    if (inList == 1) RemoveFromDrawList();
    InsertByKey(z);
}

void CDrawItem::RemoveFromDrawList() {
    // Must run while inList is still 1, because Invalidate ignores unlinked items.
    if (inList == 1 && !IsHidden()) Invalidate();
    if (nextDraw) nextDraw->prevDraw = prevDraw;
    if (prevDraw) {
        prevDraw->nextDraw = nextDraw;
    } else {
        CDrawItem*& head = DrawMapThingie::table[y & 63][x & 63];
        if (head == this) {
            head = nextDraw;
        } else {
            // With x or y changed since linking, this cell's head is another item; the scan below
            // finds the real one.
            KVReport::warning("CDrawItem::RemoveFromDrawList(): code would have asserted because "
                              "'DrawMapThingie::table[locY][locX] == this' evaluates to 0\n");
            for (auto& row : DrawMapThingie::table)
                for (auto& h : row)
                    if (h == this) h = nextDraw;
        }
    }
    inList = 0;
    nextDraw = prevDraw = nullptr;
}

namespace DrawManager {

void ClearTable() {
    for (auto& row : DrawMapThingie::table)
        for (auto& h : row) h = nullptr;
    DrawMapThingie::startColumn = DrawMapThingie::startRow = 0;
    DrawMapThingie::baseX = DrawMapThingie::baseY = -128;
}

void ClearCell(int32_t column, int32_t row) {
    CDrawItem*& head = DrawMapThingie::table[row & 63][column & 63];
    CDrawItem* e = head;
    while (e) {
        CDrawItem* next = e->nextDraw;
        if (e->IsDynamic() || e->IsLand()) {
            if (e->nextDraw) e->nextDraw->prevDraw = e->prevDraw;
            if (e->prevDraw) e->prevDraw->nextDraw = e->nextDraw;
            else head = e->nextDraw;
            // Cleared before Release so that the destructor does not unlink the item a second
            // time.
            e->inList = 0;
            e->nextDraw = e->prevDraw = nullptr;
            e->Release();
        }
        e = next;
    }
}

void ClearAllCells() {
    for (int32_t c = 0; c < 64; ++c)
        for (int32_t r = 0; r < 64; ++r) ClearCell(c, r);
}

void ScrollCells(int32_t centreX, int32_t centreY) {
    int32_t nx = centreX - 32, ny = centreY - 32;
    int32_t ox = DrawMapThingie::baseX, oy = DrawMapThingie::baseY;
    if (nx == ox && ny == oy) return;
    // Carries the old base across the map's edge so the difference stays small: from 5060 to -22,
    // ox becomes -60 and 38 columns are cleared, not the whole grid. Slots still match, as 5120
    // and 4096 are multiples of 64.
    if (ox + 32 < 5120) {
        if (ox >= 5056 && nx < 0) ox -= 5120;
        if (ox < 0 && nx > 5056) ox += 5120;
        if (oy >= 4032 && ny < 0) oy -= 4096;
        if (oy < 0 && ny > 4032) oy += 4096;
    }
    if (std::abs(nx - ox) >= 64 || std::abs(ny - oy) >= 64) {
        ClearAllCells();
    } else {
        // Slot 36 serves columns 100 and 164, so moving the base from 100 to 103, or back, clears
        // the same slots 36 to 38.
        for (int32_t c = std::min(nx, ox); c < std::max(nx, ox); ++c)
            for (int32_t r = 0; r < 64; ++r) ClearCell(c, r);
        for (int32_t r = std::min(ny, oy); r < std::max(ny, oy); ++r)
            for (int32_t c = 0; c < 64; ++c) ClearCell(c, r);
    }
    DrawMapThingie::baseX = nx;
    DrawMapThingie::baseY = ny;
    DrawMapThingie::startColumn = nx & 63;
    DrawMapThingie::startRow = ny & 63;
}

// Gives the last item in list order, or null for an empty cell.
CDrawItem* GetCellBottom(int32_t x, int32_t y) {
    CDrawItem* e = DrawMapThingie::table[y & 63][x & 63];
    while (e && e->nextDraw) e = e->nextDraw;
    return e;
}

} // namespace DrawManager
