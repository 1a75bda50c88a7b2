// Writer of tiledata.mul: the land section (512 groups of a 4-byte header and 32 entries of
// 26 bytes), then the item section (groups of a header and 32 entries of 37 bytes). Names
// longer than 20 characters fill the field without a terminating zero. The file can be cut
// short, and single groups come out as verdata tile-data payloads.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "support/datagen/RenderData.h"

namespace kvtest {

struct LandTileSpec {
    uint32_t flags = 0;
    uint16_t texture = 0;
    std::string name;
};
struct ItemTileSpec {
    uint32_t flags = 0;
    uint8_t weight = 0;
    uint8_t layer = 0;
    uint32_t amount = 0;
    uint16_t animation = 0;
    uint16_t hue = 0;
    uint16_t value = 0;
    uint8_t height = 0;
    std::string name;
};

class TileDataWriter {
public:
    static constexpr int32_t LAND_GROUP_BYTES = 836;
    static constexpr int32_t ITEM_GROUP_BYTES = 1188;
    static constexpr int32_t LAND_SECTION_BYTES = 512 * LAND_GROUP_BYTES;

    LandTileSpec& land(int32_t graphic) { return m_land[graphic]; }
    ItemTileSpec& item(int32_t graphic) { return m_item[graphic]; }
    // The 4-byte version stamp of a land or item group (0 when not set).
    void setLandGroupHeader(int32_t group, uint32_t stamp) { m_landStamp[group] = stamp; }
    void setItemGroupHeader(int32_t group, uint32_t stamp) { m_itemStamp[group] = stamp; }
    // Item groups written (512 by default; files may carry more than the client reads).
    void setItemGroupCount(int32_t groups) { m_itemGroups = groups; }

    Bytes bytes(size_t limit = SIZE_MAX) const;
    bool write(const std::string& path, size_t limit = SIZE_MAX) const;

    // One group as a verdata.mul tile-data payload: header and 32 entries.
    Bytes landGroupPayload(int32_t group) const;
    Bytes itemGroupPayload(int32_t group) const;

    // Offsets of entries in the file.
    static size_t landEntryOffset(int32_t graphic) { return size_t(graphic / 32) * LAND_GROUP_BYTES + 4 + size_t(graphic % 32) * 26; }
    static size_t itemEntryOffset(int32_t graphic) {
        return size_t(LAND_SECTION_BYTES) + size_t(graphic / 32) * ITEM_GROUP_BYTES + 4 + size_t(graphic % 32) * 37;
    }

private:
    void putLandGroup(Bytes& b, int32_t group) const;
    void putItemGroup(Bytes& b, int32_t group) const;
    std::map<int32_t, LandTileSpec> m_land;
    std::map<int32_t, ItemTileSpec> m_item;
    std::map<int32_t, uint32_t> m_landStamp;
    std::map<int32_t, uint32_t> m_itemStamp;
    int32_t m_itemGroups = 512;
};

} // namespace kvtest
