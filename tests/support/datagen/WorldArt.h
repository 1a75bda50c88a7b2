// Art files for world tests and the demo world: art records (made with the encoders of
// RenderData.h) packed into artidx.mul/art.mul; tiledata.mul comes from TileDataWriter.h.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The tile-data writer (tiledata.mul) lives beside the other data-file writers.
#include "support/datagen/TileDataWriter.h"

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

} // namespace kvtest
