// Whether the player can step onto a map cell, and at which height: the things listed in
// the cell (land, statics, items) and the mobiles standing there become height ranges,
// sorted from the bottom up, and the reachable surface with room above it nearest to the
// player's height wins.
#pragma once
#include <cstdint>

class CDrawItem;

// One thing of a tested cell as a height range.
struct StepSurface {
    static constexpr uint16_t BLOCKS = 1;    // nothing may overlap it
    static constexpr uint16_t STANDABLE = 2; // one can stand on its top
    static constexpr uint16_t CLIMBABLE = 4; // one can step onto it from its bottom
    uint16_t flags = 0;
    int16_t bottom = 0;
    int16_t top = 0;
    int16_t height = 0;
    CDrawItem* item = nullptr; // null for a mobile and the closing entry
};

namespace StepTest {

// At most this many draw-list entries of a cell are looked at.
constexpr int32_t MAX_CELL_ENTRIES = 256;
// Mobiles of one cell that are listed (more in one cell add nothing a walker could use).
constexpr int32_t MAX_CELL_MOBILES = 16;
// Room for one cell's entries, its mobiles and the closing entry.
constexpr int32_t MAX_SURFACES = MAX_CELL_ENTRIES + MAX_CELL_MOBILES + 1;

// The offsets of the eight directions, 0 north, clockwise.
constexpr int32_t DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int32_t DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// The direction of a one-cell offset (dx and dy each -1, 0 or 1), or -1 for (0, 0) and any
// other offset.
constexpr int32_t DirectionOf(int32_t dx, int32_t dy) {
    for (int32_t d = 0; d < 8; ++d)
        if (DX[d] == dx && DY[d] == dy) return d;
    return -1;
}

// Mode 0 (walking), 1 (a ghost body: fewer blockers), 2 (everything a surface).
int32_t PlayerMode();

// Fills `list` (room for MAX_SURFACES) with the height ranges of cell (x, y); the count.
int32_t CollectSurfaces(StepSurface* list, int32_t x, int32_t y, int32_t mode);
// The footing in the cell a step in direction d toward (x, y) comes from, at height z.
void GetStartZ(int32_t& startZ, int32_t& stepLimit, int32_t x, int32_t y, int32_t z, int32_t direction,
               int32_t mode);

} // namespace StepTest

// True when the player at height z can step onto cell (x, y) coming in direction d; the
// height it then stands at in `newZ`.
bool TestStep(int32_t x, int32_t y, int32_t z, int32_t direction, int32_t& newZ);
