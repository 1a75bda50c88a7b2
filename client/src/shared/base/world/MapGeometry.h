// The shape of the map: 6144 x 4096 cells in blocks of 8 x 8, numbered down each column
// of blocks first. The part west of x 5120 wraps around (x modulo 5120, y modulo 4096);
// the part from 5120 to 6143 does not.
#pragma once
#include <cstdint>
#include <cstdlib>

namespace MapGeometry {

constexpr int32_t MAP_WIDTH = 6144;
constexpr int32_t MAP_HEIGHT = 4096;
constexpr int32_t BLOCK_CELLS = 8;
constexpr int32_t BLOCKS_X = MAP_WIDTH / BLOCK_CELLS;  // 768
constexpr int32_t BLOCKS_Y = MAP_HEIGHT / BLOCK_CELLS; // 512
constexpr int32_t BLOCK_COUNT = BLOCKS_X * BLOCKS_Y;   // 393,216
constexpr int32_t WRAP_WIDTH = 5120;                    // width of the wrapping part
constexpr int32_t BLOCK_BYTES = 196;                    // one block record of map0.mul
constexpr int32_t STATIC_RECORD_BYTES = 7;
constexpr int32_t FAR_DISTANCE = 9999;

inline bool InMap(int32_t x, int32_t y) { return x >= 0 && x < MAP_WIDTH && y >= 0 && y < MAP_HEIGHT; }

} // namespace MapGeometry

// The two kinds of cell, which are never mixed up:
// - a map cell is the cell the map's data and the server know: on the map x runs 0..6143 and
//   y 0..4095, the wrapping part being x 0..5119;
// - a frame cell is where the view keeps a land tile or an object: around a centre in the
//   wrapping part the frame runs on across the seams (east of 5119 lies frame cell 5120, the
//   map's cell 0; north of row 0 lies row -1, the map's row 4095).
// Neither turns into the other by itself: MapManager::ToFrame and MapManager::ToMapCell are
// the one conversion. Every reader of the map's data takes a MapCell, and the record
// accessors below take nothing else, so a new reader cannot be handed a frame cell.
// One template makes both, so that they are two types: `Kind` only tells them apart.
template <typename Kind>
struct CellOf {
    int32_t x = 0;
    int32_t y = 0;
    constexpr CellOf() = default;
    constexpr explicit CellOf(int32_t cx, int32_t cy) : x(cx), y(cy) {}
    constexpr bool operator==(const CellOf&) const = default;
};
using MapCell = CellOf<struct MapCellKind>;
using FrameCell = CellOf<struct FrameCellKind>;

namespace MapGeometry {

inline bool InMap(MapCell c) { return InMap(c.x, c.y); }
inline bool InWrappingPart(MapCell c) { return c.x >= 0 && c.x < WRAP_WIDTH && c.y >= 0 && c.y < MAP_HEIGHT; }

// Block number of an in-map cell.
inline int32_t BlockNumber(MapCell c) { return (c.x / BLOCK_CELLS) * BLOCKS_Y + c.y / BLOCK_CELLS; }

// Byte offset of a cell's 3-byte entry in its block record.
inline int32_t CellOffset(MapCell c) { return 4 + ((c.y & 7) * 8 + (c.x & 7)) * 3; }

// Division rounding toward minus infinity.
inline int32_t FloorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Brings a coordinate into 0..size-1 by adding or subtracting size once.
inline int32_t WrapOnce(int32_t v, int32_t size) {
    if (v < 0) return v + size;
    if (v >= size) return v - size;
    return v;
}

// Distance in cells: the larger axis difference, with wrap-around in the wrapping part;
// a point east of 5120 is FAR_DISTANCE from every point west of it.
inline int32_t Distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const bool east1 = x1 >= WRAP_WIDTH, east2 = x2 >= WRAP_WIDTH;
    if (east1 != east2) return FAR_DISTANCE;
    int32_t dx = std::abs(x1 - x2), dy = std::abs(y1 - y2);
    if (!east1) {
        // Positions just outside the part (shifted by the wrap) still measure within it.
        dx %= WRAP_WIDTH;
        dy %= MAP_HEIGHT;
        if (WRAP_WIDTH - dx < dx) dx = WRAP_WIDTH - dx;
        if (MAP_HEIGHT - dy < dy) dy = MAP_HEIGHT - dy;
    }
    return dx > dy ? dx : dy;
}

} // namespace MapGeometry
