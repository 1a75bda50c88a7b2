#include "render/DrawManager.h"

#include "core/KVReport.h"
#include "render/BackBuffer.h"
#include "render/RenderHooks.h"

#include <cstdlib>

namespace DrawMapThingie {
CDrawItem* table[SIZE][SIZE];
int32_t baseX = -128, baseY = -128;
int32_t startColumn = 0, startRow = 0;
} // namespace DrawMapThingie

namespace DrawManager {

// Taken from the centre's cell, made again by every MapManager::SetCenter.
bool showBelowZ = false;
int32_t showBelowZLimit = 0;

namespace {

void clearColumn(int32_t column) {
    for (int32_t row = 0; row < DrawMapThingie::SIZE; ++row) ClearCell(column, row);
}
void clearRow(int32_t row) {
    for (int32_t column = 0; column < DrawMapThingie::SIZE; ++column) ClearCell(column, row);
}
} // namespace

void startup() {
    KVReport::message("DrawManager::startup: begin.\n");
    showBelowZ = false;
}

void ClearTable() {
    for (auto& row : DrawMapThingie::table)
        for (auto& h : row) h = nullptr;
    DrawMapThingie::startColumn = 0;
    DrawMapThingie::startRow = 0;
    DrawMapThingie::baseX = -128;
    DrawMapThingie::baseY = -128;
}

void ClearAllCells() {
    for (int32_t column = 0; column < DrawMapThingie::SIZE; ++column) clearColumn(column);
}

void ClearCell(int32_t column, int32_t row) {
    CDrawItem*& head = DrawMapThingie::table[row & 63][column & 63];
    CDrawItem* player = nullptr;
    CDrawItem* item = head;
    while (item) {
        CDrawItem* next = item->nextDraw;
        if (!item->IsDynamic() && !item->IsLand()) {
            item = next;
            continue;
        }
        if (item->prevDraw)
            item->prevDraw->nextDraw = next;
        else
            head = next;
        if (next) next->prevDraw = item->prevDraw;
        item->inList = 0;
        item->nextDraw = nullptr;
        item->prevDraw = nullptr;
        if (item->IsPlayer()) {
            RedrawAll();
            player = item;
        } else if (item->IsMobile()) {
            if (!renderHooks.keepsMobileAlive(item)) item->Release();
        } else {
            item->Release();
        }
        // A release runs its owner's ends, which may free other items of this list (a mobile
        // ends the effects flying at it, a multi frees its components): the walk starts again
        // at the head, where only the items that stay are left before the next one to take.
        item = head;
    }
    if (player) player->AddToDrawList();
}

void ScrollCells(int32_t centreX, int32_t centreY) {
    const int32_t nx = centreX - 32, ny = centreY - 32;
    int32_t ox = DrawMapThingie::baseX, oy = DrawMapThingie::baseY;
    if (nx == ox && ny == oy) return;
    // Across the wrap of the map's western part the window keeps its cells.
    if (ox + 32 < 5120) {
        if (ox >= 5056 && nx < 0) ox -= 5120;
        else if (ox < 0 && nx > 5056) ox += 5120;
        if (oy >= 4032 && ny < 0) oy -= 4096;
        else if (oy < 0 && ny > 4032) oy += 4096;
    }
    if (std::abs(nx - ox) >= 64 || std::abs(ny - oy) >= 64) {
        for (int32_t column = 0; column < DrawMapThingie::SIZE; ++column) clearColumn(column);
    } else {
        if (nx > ox)
            for (int32_t c = ox; c < nx; ++c) clearColumn(c & 63);
        else
            for (int32_t c = nx; c < ox; ++c) clearColumn(c & 63);
        if (ny > oy)
            for (int32_t r = oy; r < ny; ++r) clearRow(r & 63);
        else
            for (int32_t r = ny; r < oy; ++r) clearRow(r & 63);
    }
    DrawMapThingie::baseX = nx;
    DrawMapThingie::baseY = ny;
    DrawMapThingie::startColumn = nx & 63;
    DrawMapThingie::startRow = ny & 63;
}

CDrawItem* GetCellBottom(int32_t x, int32_t y) {
    CDrawItem* item = DrawMapThingie::table[y & 63][x & 63];
    if (!item) return nullptr;
    while (item->nextDraw) item = item->nextDraw;
    return item;
}

} // namespace DrawManager
