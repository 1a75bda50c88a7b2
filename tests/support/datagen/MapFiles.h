// Writers of the map, statics, land-texture and light-shape files, from their layouts:
// map0.mul (196-byte blocks, column of blocks first), staidx0.mul/statics0.mul (12-byte
// index records, 7-byte statics), texidx.mul/texmaps.mul (square 16-bit textures, size
// code in the extra word), lightidx.mul/light.mul (offset, length, width, height; signed
// strength bytes).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

constexpr int32_t MAP_BLOCK_BYTES = 196;
constexpr int32_t MAP_BLOCKS_PER_COLUMN = 512;

// Index records of an index/data file pair; records without an item get offset -1.
struct IndexedItem {
    std::string data;
    int32_t extra = 0;
};
struct IndexedFiles {
    std::string index;
    std::string data;
};
IndexedFiles BuildIndexedFiles(const std::map<int32_t, IndexedItem>& items, int32_t recordCount);

// The map's first `blockColumns` columns of blocks (8 cells wide each); every cell starts
// as `graphic` at height `z`.
class MapWriter {
public:
    explicit MapWriter(int32_t blockColumns, uint16_t graphic = 3, int8_t z = 0);
    int32_t widthCells() const { return m_columns * 8; }
    void setCell(int32_t x, int32_t y, uint16_t graphic, int8_t z);
    void setHeader(int32_t block, uint32_t header);
    uint16_t graphic(int32_t x, int32_t y) const;
    int8_t z(int32_t x, int32_t y) const;
    // The 196 bytes of one block.
    std::string block(int32_t number) const;
    const std::string& bytes() const { return m_bytes; }
    bool write(const std::string& path) const;
    // The expected-digest table that comes with the map (mapdigest.mul): one 4-bit value
    // per block of the whole map, two to a byte (the high half for an even block), the low
    // half of the first MD5 byte of each written block; blocks beyond the written ones 0.
    // `wrong` blocks are given another value (a map whose blocks do not match).
    std::string digestTable(const std::vector<int32_t>& wrong = {}) const;
    bool writeDigestTable(const std::string& path, const std::vector<int32_t>& wrong = {}) const;

private:
    size_t cellOffset(int32_t x, int32_t y) const;
    int32_t m_columns;
    std::string m_bytes;
};

struct StaticItem {
    int32_t x = 0, y = 0; // map cell
    int8_t z = 0;
    uint16_t graphic = 0;
    uint16_t hue = 0;
};

class StaticsWriter {
public:
    void add(const StaticItem& s) { m_items.push_back(s); }
    void add(int32_t x, int32_t y, int8_t z, uint16_t graphic, uint16_t hue = 0) { add({x, y, z, graphic, hue}); }
    const std::vector<StaticItem>& items() const { return m_items; }
    // Index records for blocks 0 .. blockCount-1, in blocks of 7-byte records.
    IndexedFiles build(int32_t blockCount) const;
    bool write(const std::string& indexPath, const std::string& dataPath, int32_t blockCount) const;

private:
    std::vector<StaticItem> m_items;
};

class TextureWriter {
public:
    // side is 64 (size code 0) or 128 (size code 1).
    void add(int32_t index, int32_t side, const std::vector<uint16_t>& pixels);
    void addSolid(int32_t index, int32_t side, uint16_t colour);
    bool write(const std::string& indexPath, const std::string& dataPath, int32_t recordCount = 4096) const;

private:
    std::map<int32_t, IndexedItem> m_items;
};

class LightShapeWriter {
public:
    void add(int32_t index, int32_t width, int32_t height, const std::vector<int8_t>& strengths);
    // A round light: strength 31 at the centre falling to 0 at the radius.
    void addRound(int32_t index, int32_t radius);
    bool write(const std::string& indexPath, const std::string& dataPath) const;

private:
    struct Shape {
        int32_t width, height;
        std::vector<int8_t> data;
    };
    std::map<int32_t, Shape> m_shapes;
};

bool WriteFileBytes(const std::string& path, const std::string& bytes);

} // namespace kvtest

namespace kvtest {
// A map0.mul holding only the given blocks at their places (the rest a hole of zeros),
// `totalBlocks` blocks long: a full-size map without writing it all.
bool WriteSparseMap(const std::string& path, const std::map<int32_t, std::string>& blocks, int32_t totalBlocks);
} // namespace kvtest
