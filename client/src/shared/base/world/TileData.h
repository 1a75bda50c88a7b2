// The tile data: flags, height, weight, layer, animation, amount, hue, value and name of
// every item graphic, and flags, texture and name of every land graphic, read once from
// tiledata.mul into two tables. Patch groups from verdata.mul replace whole groups of 32
// entries afterwards.
#pragma once
#include <cstddef>
#include <cstdint>

#include "world/Season.h"

struct LandTileData {
    uint32_t flags = 0;
    uint16_t texture = 0; // 0: the tile is always drawn flat
    char name[21] = {};   // 20 characters at most, always terminated
};

struct ItemTileData {
    uint32_t flags = 0;
    uint8_t weight = 0;
    uint8_t layer = 0;
    uint32_t amount = 0; // the low 16 bits are the amount of a new static
    uint16_t animation = 0;
    uint16_t hue = 0;
    uint16_t value = 0;
    uint8_t height = 0;
    char name[21] = {}; // 20 characters at most, always terminated
};

// Item flags as the program tests them.
namespace TileFlag {
constexpr uint32_t BACKGROUND = 0x1;
constexpr uint32_t NO_OCCLUDE = 0x4;
constexpr uint32_t TRANSLUCENT = 0x8;
constexpr uint32_t IMPASSABLE = 0x40;
constexpr uint32_t SURFACE = 0x200;
constexpr uint32_t BRIDGE = 0x400;
constexpr uint32_t STACKABLE = 0x800;
constexpr uint32_t ARTICLE_A = 0x4000;
constexpr uint32_t ARTICLE_AN = 0x8000;
constexpr uint32_t NO_DRAW = 0x10000;
constexpr uint32_t FOLIAGE = 0x20000;
constexpr uint32_t PARTIAL_HUE = 0x40000;
constexpr uint32_t MAP_ITEM = 0x100000;
constexpr uint32_t CONTAINER = 0x200000;
constexpr uint32_t WEARABLE = 0x400000;
constexpr uint32_t LIGHT_SOURCE = 0x800000;
constexpr uint32_t ANIMATED = 0x1000000;
constexpr uint32_t ROOF = 0x10000000;
} // namespace TileFlag

// Land flag: the land cannot be walked on.
constexpr uint32_t LAND_IMPASSABLE = 0x40;

namespace TileData {

constexpr int32_t ENTRIES = 16384;         // land entries, and item entries read
constexpr int32_t GROUP_ENTRIES = 32;
constexpr int32_t GROUPS = ENTRIES / GROUP_ENTRIES;
constexpr int32_t GROUP_HEADER_BYTES = 4;
constexpr int32_t LAND_ENTRY_BYTES = 26;
constexpr int32_t ITEM_ENTRY_BYTES = 37;
constexpr int32_t LAND_GROUP_BYTES = GROUP_HEADER_BYTES + GROUP_ENTRIES * LAND_ENTRY_BYTES; // 836
constexpr int32_t ITEM_GROUP_BYTES = GROUP_HEADER_BYTES + GROUP_ENTRIES * ITEM_ENTRY_BYTES; // 1188
constexpr int32_t LAND_SECTION_BYTES = GROUPS * LAND_GROUP_BYTES;                           // 428,032
constexpr int32_t FILE_BYTES = LAND_SECTION_BYTES + GROUPS * ITEM_GROUP_BYTES;
// Verdata group numbers of item groups start here (land groups are 0..511).
constexpr int32_t ITEM_GROUP_BASE = 512;

// Reads "tiledata.mul" through the file manager (the object manager's start-up calls this).
// A missing file is reported and leaves every entry zero; a short file leaves the entries
// it does not reach zero. False when the file could not be opened.
bool LoadTileData();
// The same from a full path, or from bytes in memory (tests and tools).
bool LoadFile(const char* path);
void LoadFromBytes(const uint8_t* data, size_t length);
// Every entry zero.
void Clear();

// Entry of a graphic, or null outside the table: callers that index with a value from the
// server (graphic plus increment) must check.
LandTileData* Land(int32_t graphic);
ItemTileData* Item(int32_t graphic);

// Field readers that answer 0 for a graphic outside the table.
uint32_t GetTileFlags(int32_t itemGraphic);
int32_t GetHeight(int32_t itemGraphic);
int32_t GetTileValue(int32_t itemGraphic);
uint32_t GetLandFlags(int32_t landGraphic);
// The quality byte of an item graphic (how many frames a fixed effect of it runs). The
// entry has no field of that name: its layer byte carries it, as that byte's meaning
// already depends on the kind of item.
inline uint8_t GetQuality(int32_t itemGraphic) {
    const ItemTileData* t = Item(itemGraphic);
    return t ? t->layer : 0;
}

// Replaces one group from a verdata.mul tile-data patch: `group` below 512 is land group
// `group`, 512 and above item group `group` - 512. The data is the group as tiledata.mul
// stores it (4-byte header, then 32 entries). False, with a logged error, for a group
// outside the tables or a patch shorter than a group.
bool ApplyVerdataGroup(int32_t group, const uint8_t* data, size_t length);

} // namespace TileData
