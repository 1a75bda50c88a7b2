/*
 * Keeps the land and item tables in memory and fills them from the raw bytes of the tile-data
 * file. Both file loaders end in LoadFromBytes, which clears the tables and decodes them group by
 * group through readGroup; ApplyVerdataGroup uses the same group reader to overwrite a single
 * group in place. Patches must therefore follow loading, because each load starts by zeroing
 * everything. Lookups check the graphic against the fixed table size.
 */
#include "world/TileData.h"

#include <memory>
#include <vector>

#include "core/ByteReader.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "platform/Files.h"

namespace TileData {
namespace {

std::vector<LandTileData> g_land(ENTRIES);
std::vector<ItemTileData> g_item(ENTRIES);

// The fields are read in stored order and must add up to LAND_ENTRY_BYTES: 4 + 2 + 20 = 26.
void readLand(ByteReader& r, LandTileData& e) {
    e.flags = r.u32le();
    e.texture = r.u16le();
    r.fixedString(e.name, sizeof e.name, 20);
}

// Here the sum is 4 + 1 + 1 + 4 + 2 + 2 + 2 + 1 + 20 = 37, which is ITEM_ENTRY_BYTES.
void readItem(ByteReader& r, ItemTileData& e) {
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

// Reads one group of 32 entries; an entry the data does not hold whole stays as it was.
template <typename Entry, typename ReadFn>
void readGroup(ByteReader& r, Entry* entries, int32_t entryBytes, ReadFn read) {
    r.skip(4); // the group's version stamp: nothing uses it
    if (!r.ok()) return;
    for (int32_t i = 0; i < GROUP_ENTRIES; ++i) {
        if (!r.has(size_t(entryBytes))) {
            r.skip(size_t(entryBytes)); // marks the reader failed
            return;
        }
        // A reader of its own confines each entry to its bytes, whatever the field function
        // consumes.
        ByteReader e = r.sub(size_t(entryBytes));
        read(e, entries[i]);
    }
}

} // namespace

void Clear() {
    g_land.assign(ENTRIES, LandTileData{});
    g_item.assign(ENTRIES, ItemTileData{});
}

void LoadFromBytes(const uint8_t* data, size_t length) {
    Clear();
    ByteReader r(data, length);
    for (int32_t g = 0; g < GROUPS && r.ok(); ++g) readGroup(r, &g_land[size_t(g) * GROUP_ENTRIES], LAND_ENTRY_BYTES, readLand);
    // Items get a second reader placed at the fixed section offset, so their position does not
    // depend on how far the land pass came. Data too short for that offset leaves the items zero.
    ByteReader items(data, length);
    if (!items.seek(size_t(LAND_SECTION_BYTES))) return;
    for (int32_t g = 0; g < GROUPS && items.ok(); ++g)
        readGroup(items, &g_item[size_t(g) * GROUP_ENTRIES], ITEM_ENTRY_BYTES, readItem);
}

namespace {
bool loadStream(FILE* f, const char* name, int32_t size) {
    std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
    const size_t got = bytes.empty() ? 0 : FileManager::read(bytes.data(), 1, bytes.size(), f);
    bytes.resize(got);
    // A short file is only warned about; whatever was read is still decoded and the load counts as
    // done.
    if (got < size_t(FILE_BYTES))
        KVReport::warning("TileData: '%s' holds %zu bytes of the %d the tables need; the entries it does not reach "
                          "stay empty.\n",
                          name, got, FILE_BYTES);
    LoadFromBytes(bytes.data(), bytes.size());
    return true;
}
} // namespace

bool LoadTileData() {
    // Clearing before the open means a missing file leaves zero entries instead of those of an
    // earlier load.
    Clear();
    FILE* f = FileManager::open("tiledata.mul", "rb");
    if (!f) {
        KVReport::error("CObjectManager::SetItemTileData: cannot open '%s'.\n", "tiledata.mul");
        return false;
    }
    const int32_t size = FileManager::getOpenFileSize(f);
    loadStream(f, "tiledata.mul", size);
    FileManager::close(f);
    return true;
}

bool LoadFile(const char* path) {
    Clear();
    FILE* f = path ? plat::openFile(path, "rb") : nullptr;
    if (!f) {
        KVReport::error("CObjectManager::SetItemTileData: cannot open '%s'.\n", path ? path : "(null)");
        return false;
    }
    const int64_t size = plat::fileSize(path);
    // A size of zero or less, or of 1 GiB and up, is treated as an empty file: the tables stay
    // zero and the result is still true.
    std::vector<uint8_t> bytes(size > 0 && size < (int64_t(1) << 30) ? size_t(size) : 0);
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    LoadFromBytes(bytes.data(), got);
    return true;
}

// The pointer leads into the table itself, so writing through it changes the entry for everyone,
// and a later load or patch shows through it.
LandTileData* Land(int32_t g) { return g >= 0 && g < ENTRIES ? &g_land[size_t(g)] : nullptr; }
ItemTileData* Item(int32_t g) { return g >= 0 && g < ENTRIES ? &g_item[size_t(g)] : nullptr; }

uint32_t GetTileFlags(int32_t g) { return g >= 0 && g < ENTRIES ? g_item[size_t(g)].flags : 0; }
int32_t GetHeight(int32_t g) { return g >= 0 && g < ENTRIES ? g_item[size_t(g)].height : 0; }
int32_t GetTileValue(int32_t g) { return g >= 0 && g < ENTRIES ? g_item[size_t(g)].value : 0; }
uint32_t GetLandFlags(int32_t g) { return g >= 0 && g < ENTRIES ? g_land[size_t(g)].flags : 0; }

bool ApplyVerdataGroup(int32_t group, const uint8_t* data, size_t length) {
    const bool land = group >= 0 && group < ITEM_GROUP_BASE;
    const bool item = group >= ITEM_GROUP_BASE && group < ITEM_GROUP_BASE + GROUPS;
    if (!land && !item) {
        KVReport::error("TileData::ApplyVerdataGroup: tile-data group %d is outside the tables.\n", group);
        return false;
    }
    const size_t need = size_t(land ? LAND_GROUP_BYTES : ITEM_GROUP_BYTES);
    // Checked before anything is written, so a rejected patch leaves its group as it was.
    if (!data || length < need) {
        KVReport::error("TileData::ApplyVerdataGroup: patch of tile-data group %d holds %zu bytes, %zu needed.\n", group,
                        data ? length : 0, need);
        return false;
    }
    // Limited to one group, so surplus patch bytes are ignored. Group 515, for example, is item
    // group 3 and replaces entries 96 to 127.
    ByteReader r(data, need);
    if (land) readGroup(r, &g_land[size_t(group) * GROUP_ENTRIES], LAND_ENTRY_BYTES, readLand);
    else readGroup(r, &g_item[size_t(group - ITEM_GROUP_BASE) * GROUP_ENTRIES], ITEM_ENTRY_BYTES, readItem);
    return true;
}

} // namespace TileData
