// A small walking ground for the step test and the heights: 8 block columns of flat
// textured land at height 0 with, around the centre (32, 32), one cell of each thing a step
// can meet: impassable land, a void tile, a slope, a wall, two tables side by side, stairs in
// each of the four orientations, raised floors that drop 22 and 33 to the land, and items
// that only a ghost walks through.
#pragma once
#include <cstdint>
#include <string>

#include "support/datagen/MapFiles.h"
#include "support/datagen/TileDataWriter.h"

namespace kvtest {

namespace WalkGraphic {
constexpr uint16_t LAND = 3;        // walkable, textured
constexpr uint16_t ROCK = 4;        // land tile flag 0x40
constexpr uint16_t VOID_LAND = 2;   // never a surface
constexpr uint16_t WALL = 1801;     // 0x40, 20 high
constexpr uint16_t TABLE = 2900;    // 0x200, 6 high
constexpr uint16_t STAIRS = 1872;   // 0x200 | 0x400, 10 high; +1, +2, +3 the other orientations
constexpr uint16_t FLOOR = 1300;    // 0x200, flat
constexpr uint16_t GHOST_POST = 1682; // 0x40: blocks, but not a ghost
} // namespace WalkGraphic

struct WalkingFixture {
    static constexpr int32_t CX = 32, CY = 32;
    // Cells, each next to flat land at 0.
    static constexpr int32_t ROCK_X = 32, ROCK_Y = 30;
    static constexpr int32_t VOID_X = 30, VOID_Y = 32;
    static constexpr int32_t SLOPE_X = 36, SLOPE_Y = 30; // corners 0, 4, 8, 4
    static constexpr int32_t WALL_X = 32, WALL_Y = 34;
    static constexpr int32_t TABLE_X = 28, TABLE_Y = 32; // and TABLE_X - 1
    static constexpr int32_t STAIRS_X = 32, STAIRS_Y = 38; // orientation k at STAIRS_X + 2k
    static constexpr int32_t LEDGE22_X = 40, LEDGE22_Y = 32;
    static constexpr int32_t LEDGE33_X = 40, LEDGE33_Y = 36;
    static constexpr int32_t POST_X = 26, POST_Y = 36;

    MapWriter map{8, WalkGraphic::LAND, 0};
    StaticsWriter statics;
    TileDataWriter tiles;

    WalkingFixture();
    // map0.mul, staidx0.mul, statics0.mul and tiledata.mul into `folder` (ending in '/').
    bool write(const std::string& folder) const;
};

} // namespace kvtest
