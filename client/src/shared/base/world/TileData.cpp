#include "world/TileData.h"

#include <cstdio>
#include <vector>

#include "app/ByteReader.h"

namespace TileData {
namespace {
std::vector<LandTileData> g_land(ENTRIES);
std::vector<ItemTileData> g_item(ENTRIES);
} // namespace

LandTileData* Land(int32_t g) { return g >= 0 && g < ENTRIES ? &g_land[size_t(g)] : nullptr; }
ItemTileData* Item(int32_t g) { return g >= 0 && g < ENTRIES ? &g_item[size_t(g)] : nullptr; }

void Clear() {
    g_land.assign(ENTRIES, {});
    g_item.assign(ENTRIES, {});
}

bool LoadFile(const char* path) {
    Clear();
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> b;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    ByteReader r(b.data(), b.size());
    for (int32_t i = 0; i < ENTRIES && r.ok(); ++i) {
        if (i % 32 == 0) r.skip(4);
        LandTileData& e = g_land[size_t(i)];
        e.flags = r.u32le();
        e.texture = r.u16le();
        r.fixedString(e.name, sizeof e.name, 20);
    }
    if (!r.seek(428032)) return true;
    for (int32_t i = 0; i < ENTRIES && r.ok(); ++i) {
        if (i % 32 == 0) r.skip(4);
        ItemTileData& e = g_item[size_t(i)];
        e.flags = r.u32le();
        e.weight = r.u8();
        e.layer = r.u8();
        e.amount = r.u32le();
        e.animation = r.u16le();
        e.hue = r.u16le();
        e.value = r.u16le();
        e.height = r.u8();
        r.fixedString(e.name, sizeof e.name, 20);
    }
    return true;
}

} // namespace TileData

int32_t Season = 1;
int32_t SeasonMapLandId(int32_t graphic) { return graphic; }
int32_t SeasonMapStaticId(int32_t graphic) { return graphic; }
