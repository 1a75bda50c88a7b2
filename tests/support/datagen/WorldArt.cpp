#include "support/datagen/WorldArt.h"

#include "support/datagen/MapFiles.h"

namespace kvtest {

namespace {
void put16(std::string& s, uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
void putName(std::string& s, const std::string& name) {
    for (size_t i = 0; i < 20; ++i) s.push_back(i < name.size() ? name[i] : '\0');
}
} // namespace

bool ArtFilesWriter::write(const std::string& indexPath, const std::string& dataPath, int32_t recordCount) const {
    std::map<int32_t, IndexedItem> items;
    for (const auto& [id, rec] : m_items) items[id].data = rec;
    IndexedFiles f = BuildIndexedFiles(items, recordCount);
    return WriteFileBytes(indexPath, f.index) && WriteFileBytes(dataPath, f.data);
}

std::string TileDataWriter::bytes() const {
    std::string s;
    for (int32_t g = 0; g < 16384; ++g) {
        if (g % 32 == 0) put32(s, 0);
        auto it = m_land.find(g);
        LandTileSpec e = it == m_land.end() ? LandTileSpec{} : it->second;
        put32(s, e.flags);
        put16(s, e.texture);
        putName(s, e.name);
    }
    for (int32_t g = 0; g < 16384; ++g) {
        if (g % 32 == 0) put32(s, 0);
        auto it = m_item.find(g);
        ItemTileSpec e = it == m_item.end() ? ItemTileSpec{} : it->second;
        put32(s, e.flags);
        s.push_back(char(e.weight));
        s.push_back(char(e.layer));
        put32(s, e.amount);
        put16(s, e.animation);
        put16(s, e.hue);
        put16(s, e.value);
        s.push_back(char(e.height));
        putName(s, e.name);
    }
    return s;
}

bool TileDataWriter::write(const std::string& path) const { return WriteFileBytes(path, bytes()); }

} // namespace kvtest
