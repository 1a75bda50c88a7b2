// The cells of the 64 x 64 draw-list window that can be on screen, in drawing order:
// a diamond around the map centre at window cell (32, 32), back-most screen row first,
// each row from left to right.
#pragma once
#include <cstdint>

namespace CellOrder {

constexpr int32_t CAPACITY = 2050;
constexpr int32_t VISIBLE_CELLS = 1977;

// Builds the order (idempotent).
void Build();
int32_t Count();
// Entry i: window cell number row * 64 + column.
const int32_t* Cells();

} // namespace CellOrder

// The land diamond's hit test for a point (dx, dy) relative to a tile's top-left corner.
inline bool LandDiamondHit(int32_t dx, int32_t dy) {
    const int32_t s = dx + dy, d = dy - dx;
    return s > 20 && s < 66 && d > -23 && d < 23;
}
