// PROVISIONAL: the tile-data tables and season remapping as the world model needs them,
// until the data-records layer provides them.
#pragma once
#include <cstdint>

struct LandTileData {
    uint32_t flags = 0;
    uint16_t texture = 0;
    char name[21] = {};
};

struct ItemTileData {
    uint32_t flags = 0;
    uint8_t weight = 0;
    uint8_t layer = 0;
    uint32_t amount = 0;
    uint16_t animation = 0;
    uint16_t hue = 0;
    uint16_t value = 0;
    uint8_t height = 0;
    char name[21] = {};
};

namespace TileData {
constexpr int32_t ENTRIES = 16384;
// Entry of a graphic, or null outside the table.
LandTileData* Land(int32_t graphic);
ItemTileData* Item(int32_t graphic);
// Reads tiledata.mul from a path; false when it cannot be read.
bool LoadFile(const char* path);
void Clear();
} // namespace TileData

// The current season (4 is Desolation).
extern int32_t Season;
int32_t SeasonMapLandId(int32_t graphic);
int32_t SeasonMapStaticId(int32_t graphic);
