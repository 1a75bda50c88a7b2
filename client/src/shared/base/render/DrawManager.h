// The per-cell draw lists: a 64 x 64 table of list heads that is a moving window over the
// map. Map cell (x, y) uses the list at row y AND 63, column x AND 63, so moving the
// window never moves a list; only the cells that leave it are cleared.
#pragma once
#include <cstdint>

#include "render/DrawItem.h"

namespace DrawMapThingie {
constexpr int32_t SIZE = 64;
extern CDrawItem* table[SIZE][SIZE];
// Map cell shown at window position (0, 0); -128, -128 before the first move.
extern int32_t baseX, baseY;
// baseX AND 63, baseY AND 63.
extern int32_t startColumn, startRow;
} // namespace DrawMapThingie

namespace DrawManager {

void startup();
// All heads null, window start 0, base cell (-128, -128).
void ClearTable();
void ClearAllCells();
// Empties one cell: dynamic items and land are unlinked and released (the player is
// listed again, party members' mobiles kept alive unlisted); statics stay for the map.
void ClearCell(int32_t column, int32_t row);
// Moves the window so that its base cell is the map centre minus 32.
void ScrollCells(int32_t centreX, int32_t centreY);
// The front-most item of cell (x AND 63, y AND 63), or null.
CDrawItem* GetCellBottom(int32_t x, int32_t y);

// Show-below-z mode of the world draw pass: off at start-up.
extern bool showBelowZ;
extern int32_t showBelowZLimit;

} // namespace DrawManager
