/*
 * Serialises sparse land and item entries into a table of fixed-size groups. Groups are appended
 * in ascending order, land before items, and a graphic that was never set comes out as a zeroed
 * entry, so the offsets in the file depend on the graphic alone. The same group routines feed the
 * whole file and the single payloads, which keeps both layouts alike.
 */
#include "support/datagen/TileDataWriter.h"
#include "support/datagen/ByteAppend.h"

#include "support/datagen/MulWriter.h"

namespace kvtest {

namespace {
void put8(Bytes& b, uint8_t v) { b.push_back(v); }
// Emits exactly 20 bytes whatever the name's length, because the entry size must not vary.
void putName(Bytes& b, const std::string& name) {
    for (size_t i = 0; i < 20; ++i) b.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}
template <typename Map>
uint32_t stampOf(const Map& m, int32_t g) {
    auto it = m.find(g);
    return it == m.end() ? 0 : it->second;
}
} // namespace

void TileDataWriter::putLandGroup(Bytes& b, int32_t group) const {
    appendLE32(b, stampOf(m_landStamp, group));
    for (int32_t i = 0; i < 32; ++i) {
        auto it = m_land.find(group * 32 + i);
        const LandTileSpec e = it == m_land.end() ? LandTileSpec{} : it->second;
        appendLE32(b, e.flags);
        appendLE16(b, e.texture);
        putName(b, e.name);
    }
}

void TileDataWriter::putItemGroup(Bytes& b, int32_t group) const {
    appendLE32(b, stampOf(m_itemStamp, group));
    for (int32_t i = 0; i < 32; ++i) {
        // Graphic 70 is entry 6 of group 2, as 2 * 32 + 6 = 70.
        auto it = m_item.find(group * 32 + i);
        const ItemTileSpec e = it == m_item.end() ? ItemTileSpec{} : it->second;
        appendLE32(b, e.flags);
        put8(b, e.weight);
        put8(b, e.layer);
        appendLE32(b, e.amount);
        appendLE16(b, e.animation);
        appendLE16(b, e.hue);
        appendLE16(b, e.value);
        put8(b, e.height);
        // The fields add up to 4 + 1 + 1 + 4 + 2 + 2 + 2 + 1 + 20 = 37 bytes, the stride
        // itemEntryOffset counts with.
        putName(b, e.name);
    }
}

Bytes TileDataWriter::bytes(size_t limit) const {
    Bytes b;
    b.reserve(size_t(LAND_SECTION_BYTES) + size_t(m_itemGroups) * ITEM_GROUP_BYTES);
    for (int32_t g = 0; g < 512; ++g) putLandGroup(b, g);
    // Items at graphic m_itemGroups * 32 or above are left out without an error.
    for (int32_t g = 0; g < m_itemGroups; ++g) putItemGroup(b, g);
    return truncated(b, limit);
}

bool TileDataWriter::write(const std::string& path, size_t limit) const { return writeBytes(path, bytes(limit)); }

Bytes TileDataWriter::landGroupPayload(int32_t group) const {
    Bytes b;
    putLandGroup(b, group);
    return b;
}

Bytes TileDataWriter::itemGroupPayload(int32_t group) const {
    Bytes b;
    putItemGroup(b, group);
    return b;
}

} // namespace kvtest
