/*
 * Describes the ground in three writers and saves them together. The constructor first gives each
 * graphic its tile properties, then places those graphics as map cells and statics. The writers
 * are public, so a test can still change them before calling write.
 */
#include "support/datagen/WalkingFixture.h"

namespace kvtest {

WalkingFixture::WalkingFixture() {
    using namespace WalkGraphic;
    tiles.land(LAND) = {0, 1, "grass"};
    tiles.land(ROCK) = {0x40, 0, "rock"};
    tiles.land(VOID_LAND) = {0, 0, "void"};
    // Values follow the member order of ItemTileSpec, so the 20 before the name is the height and
    // 255 the weight.
    tiles.item(WALL) = {0x40, 255, 0, 0, 0, 0, 0, 20, "wall"};
    tiles.item(TABLE) = {0x200, 20, 0, 0, 0, 0, 0, 6, "table"};
    // The orientation occupies the top two bits: k = 2 gives 2 << 30 = 0x80000000.
    static const uint32_t orientation[4] = {0, 0x40000000u, 0x80000000u, 0xC0000000u};
    for (int32_t k = 0; k < 4; ++k)
        tiles.item(STAIRS + k) = {0x200 | 0x400 | orientation[k], 255, 0, 0, 0, 0, 0, 10, "stairs"};
    tiles.item(FLOOR) = {0x200, 255, 0, 0, 0, 0, 0, 0, "floor"};
    tiles.item(GHOST_POST) = {0x40, 255, 0, 0, 0, 0, 0, 20, "post"};

    map.setCell(ROCK_X, ROCK_Y, ROCK, 0);
    map.setCell(VOID_X, VOID_Y, VOID_LAND, 0);
    // The slope's corners are the heights of (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1).
    map.setCell(SLOPE_X + 1, SLOPE_Y, LAND, 4);
    map.setCell(SLOPE_X + 1, SLOPE_Y + 1, LAND, 8);
    map.setCell(SLOPE_X, SLOPE_Y + 1, LAND, 4);
    statics.add(WALL_X, WALL_Y, 0, WALL);
    statics.add(TABLE_X, TABLE_Y, 0, TABLE);
    statics.add(TABLE_X - 1, TABLE_Y, 0, TABLE);
    // Steps of two cells put the stairs at x = 32, 34, 36 and 38, leaving a land cell between
    // neighbours.
    for (int32_t k = 0; k < 4; ++k) statics.add(STAIRS_X + 2 * k, STAIRS_Y, 0, uint16_t(STAIRS + k));
    statics.add(LEDGE22_X, LEDGE22_Y, 22, FLOOR);
    statics.add(LEDGE33_X, LEDGE33_Y, 33, FLOOR);
    statics.add(POST_X, POST_Y, 0, GHOST_POST);
}

bool WalkingFixture::write(const std::string& folder) const {
    // The chain stops at the first failure, so false can leave earlier files behind.
    return map.write(folder + "map0.mul") &&
           statics.write(folder + "staidx0.mul", folder + "statics0.mul", map.widthCells() / 8 * 512) &&
           tiles.write(folder + "tiledata.mul");
}

} // namespace kvtest
