// Art and tile data for world tests and the demo world: land diamonds and run-length item
// images packed into artidx.mul/art.mul, and tiledata.mul with its land and item groups.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

// A land art record: the 1012 pixels of the diamond, taking pixel(x, y) at each stored
// box position.
std::string EncodeLandArt(const std::function<uint16_t(int x, int y)>& pixel);
// A run-length item image of w x h pixels, row-major, 0 transparent.
std::string EncodeItemArt(int32_t w, int32_t h, const std::vector<uint16_t>& pixels);

class ArtFilesWriter {
public:
    void addLand(int32_t id, const std::string& record) { m_items[id] = record; }
    void addItem(int32_t graphic, const std::string& record) { m_items[0x4000 + graphic] = record; }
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
