// Art and tile data files for world tests and the demo world: art records (made with the
// encoders of RenderData.h) packed into artidx.mul/art.mul, and tiledata.mul with its land
// and item groups.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

class ArtFilesWriter {
public:
    void addLand(int32_t id, const std::vector<uint8_t>& record) { m_items[id].assign(record.begin(), record.end()); }
    void addItem(int32_t graphic, const std::vector<uint8_t>& record) {
        m_items[0x4000 + graphic].assign(record.begin(), record.end());
    }
    bool write(const std::string& indexPath, const std::string& dataPath, int32_t recordCount = 0x8000) const;

private:
    std::map<int32_t, std::string> m_items;
};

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

// tiledata.mul: 512 land groups then 512 item groups, each a 4-byte header and 32 entries.
class TileDataWriter {
public:
    LandTileSpec& land(int32_t g) { return m_land[g]; }
    ItemTileSpec& item(int32_t g) { return m_item[g]; }
    std::string bytes() const;
    bool write(const std::string& path) const;

private:
    std::map<int32_t, LandTileSpec> m_land;
    std::map<int32_t, ItemTileSpec> m_item;
};

} // namespace kvtest
