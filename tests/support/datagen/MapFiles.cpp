/*
 * Builds map, statics, texture and light files in memory and saves them on request. MapWriter
 * holds its map as one byte string, which it edits in place through cellOffset, the one place that
 * knows where a cell lies. The statics, texture and light writers collect items and share
 * BuildIndexedFiles, which lays out the index and data pair when they are written. WriteSparseMap
 * stands apart and writes given blocks straight to disk.
 */
#include "support/datagen/MapFiles.h"
#include "support/datagen/ByteAppend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <openssl/evp.h>

#include "core/ByteReader.h"
#include "support/TempDir.h"
#include "support/datagen/MulWriter.h"

namespace kvtest {


bool WriteFileBytes(const std::string& path, const std::string& bytes) { return writeFile(path, bytes); }

IndexedFiles BuildIndexedFiles(const std::map<int32_t, IndexedItem>& items, int32_t recordCount) {
    // Exactly `recordCount` records; items outside them are left out.
    MulWriter w(std::max(recordCount, 0));
    size_t dataBytes = 0;
    for (const auto& [i, item] : items) {
        if (i < 0 || i >= recordCount) continue;
        w.add(i, item.data, item.extra);
        dataBytes += item.data.size();
    }
    const Bytes idx = w.indexBytes();
    IndexedFiles f;
    f.index.assign(idx.begin(), idx.end());
    // MulWriter keeps one byte in a data file of none; these files stay as empty as their items.
    if (dataBytes > 0) {
        const Bytes dat = w.dataBytes();
        f.data.assign(dat.begin(), dat.end());
    }
    return f;
}

// Only the cells are filled in; the four header bytes of each block stay 0 until setHeader is
// called.
MapWriter::MapWriter(int32_t blockColumns, uint16_t graphic, int8_t z)
    : m_columns(blockColumns), m_bytes(size_t(blockColumns) * MAP_BLOCKS_PER_COLUMN * MAP_BLOCK_BYTES, '\0') {
    for (int32_t x = 0; x < widthCells(); ++x)
        for (int32_t y = 0; y < MAP_BLOCKS_PER_COLUMN * 8; ++y) setCell(x, y, graphic, z);
}

// Blocks run down a column first, but cells inside a block run along rows, three bytes each after
// the 4-byte header. Cell (9, 10) is in block 512 + 1 = 513, at 513 * 196 + 4 + (2 * 8 + 1) * 3 =
// 100603. Nothing is checked here, so callers test the range first.
size_t MapWriter::cellOffset(int32_t x, int32_t y) const {
    const int32_t block = (x / 8) * MAP_BLOCKS_PER_COLUMN + y / 8;
    return size_t(block) * MAP_BLOCK_BYTES + 4 + size_t(((y & 7) * 8 + (x & 7)) * 3);
}

// A cell outside the map is ignored without a sign to the caller.
void MapWriter::setCell(int32_t x, int32_t y, uint16_t graphic, int8_t z) {
    if (x < 0 || y < 0 || x >= widthCells() || y >= MAP_BLOCKS_PER_COLUMN * 8) return;
    size_t o = cellOffset(x, y);
    m_bytes[o] = char(graphic & 0xff);
    m_bytes[o + 1] = char(graphic >> 8);
    m_bytes[o + 2] = char(z);
}

void MapWriter::setHeader(int32_t block, uint32_t header) {
    if (block < 0 || size_t(block + 1) * MAP_BLOCK_BYTES > m_bytes.size()) return;
    for (int i = 0; i < 4; ++i) m_bytes[size_t(block) * MAP_BLOCK_BYTES + i] = char((header >> (8 * i)) & 0xff);
}

uint16_t MapWriter::graphic(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= widthCells() || y >= MAP_BLOCKS_PER_COLUMN * 8) return 0;
    return bytes::get16le(reinterpret_cast<const uint8_t*>(m_bytes.data()) + cellOffset(x, y));
}

int8_t MapWriter::z(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= widthCells() || y >= MAP_BLOCKS_PER_COLUMN * 8) return 0;
    return int8_t(m_bytes[cellOffset(x, y) + 2]);
}

std::string MapWriter::block(int32_t number) const {
    if (number < 0 || size_t(number + 1) * MAP_BLOCK_BYTES > m_bytes.size()) return {};
    return m_bytes.substr(size_t(number) * MAP_BLOCK_BYTES, MAP_BLOCK_BYTES);
}

bool MapWriter::write(const std::string& path) const { return WriteFileBytes(path, m_bytes); }

std::string MapWriter::digestTable(const std::vector<int32_t>& wrong) const {
    constexpr int32_t MAP_BLOCKS = 768 * MAP_BLOCKS_PER_COLUMN;
    // The table covers the whole map of 768 columns, 196608 bytes, however few columns this writer
    // holds.
    std::string table(size_t(MAP_BLOCKS / 2), '\0');
    const int32_t written = int32_t(m_bytes.size() / MAP_BLOCK_BYTES);
    for (int32_t b = 0; b < written && b < MAP_BLOCKS; ++b) {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(m_bytes.data() + size_t(b) * MAP_BLOCK_BYTES, MAP_BLOCK_BYTES, md, &length, EVP_md5(), nullptr);
        uint8_t nibble = md[0] & 0x0f;
        // Adding one modulo 16 gives a value that differs from the true one in every case; 15
        // becomes 0.
        if (std::find(wrong.begin(), wrong.end(), b) != wrong.end()) nibble = uint8_t((nibble + 1) & 0x0f);
        char& byte = table[size_t(b) / 2];
        // Two blocks share a byte, so the other half is kept: block 6 sets the high half of byte 3
        // and block 7 the low half.
        byte = char((b & 1) ? (uint8_t(byte) & 0xf0) | nibble : (uint8_t(byte) & 0x0f) | (nibble << 4));
    }
    return table;
}

bool MapWriter::writeDigestTable(const std::string& path, const std::vector<int32_t>& wrong) const {
    return WriteFileBytes(path, digestTable(wrong));
}

IndexedFiles StaticsWriter::build(int32_t blockCount) const {
    std::map<int32_t, IndexedItem> items;
    for (const auto& s : m_items) {
        if (s.x < 0 || s.y < 0) continue;
        // This is the same block numbering as the map's. A static at (17, 5) goes to block 1024
        // and is stored with the cell offsets 1 and 5. Statics of one block keep the order in
        // which they were added.
        const int32_t block = (s.x / 8) * MAP_BLOCKS_PER_COLUMN + s.y / 8;
        if (block >= blockCount) continue;
        std::string& d = items[block].data;
        appendLE16(d, s.graphic);
        d.push_back(char(s.x & 7));
        d.push_back(char(s.y & 7));
        d.push_back(char(s.z));
        appendLE16(d, s.hue);
    }
    return BuildIndexedFiles(items, blockCount);
}

bool StaticsWriter::write(const std::string& indexPath, const std::string& dataPath, int32_t blockCount) const {
    IndexedFiles f = build(blockCount);
    return WriteFileBytes(indexPath, f.index) && WriteFileBytes(dataPath, f.data);
}

void TextureWriter::add(int32_t index, int32_t side, const std::vector<uint16_t>& pixels) {
    IndexedItem item;
    item.extra = side == 128 ? 1 : 0;
    // A short pixel list is filled up with 0 and surplus pixels are dropped, so the data always
    // fits the side.
    for (int32_t i = 0; i < side * side; ++i) appendLE16(item.data, i < int32_t(pixels.size()) ? pixels[size_t(i)] : 0);
    m_items[index] = item;
}

void TextureWriter::addSolid(int32_t index, int32_t side, uint16_t colour) {
    add(index, side, std::vector<uint16_t>(size_t(side) * side, colour));
}

bool TextureWriter::write(const std::string& indexPath, const std::string& dataPath, int32_t recordCount) const {
    IndexedFiles f = BuildIndexedFiles(m_items, recordCount);
    return WriteFileBytes(indexPath, f.index) && WriteFileBytes(dataPath, f.data);
}

void LightShapeWriter::add(int32_t index, int32_t width, int32_t height, const std::vector<int8_t>& strengths) {
    Shape s{width, height, strengths};
    // The resize makes the data match the width and height, cutting or zero-filling as needed.
    s.data.resize(size_t(width) * height, 0);
    m_shapes[index] = s;
}

void LightShapeWriter::addRound(int32_t index, int32_t radius) {
    const int32_t side = 2 * radius;
    std::vector<int8_t> d(size_t(side) * side, 0);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            // Distance is measured from the pixel's middle, hence the 0.5. With radius 2 the four
            // inner pixels get 20, the edge ones 6 and the corners, beyond the radius, stay 0.
            const double r = std::hypot(x + 0.5 - radius, y + 0.5 - radius) / radius;
            if (r < 1.0) d[size_t(y) * side + x] = int8_t(std::lround(31.0 * (1.0 - r)));
        }
    add(index, side, side, d);
}

bool LightShapeWriter::write(const std::string& indexPath, const std::string& dataPath) const {
    // The extra word holds the width (low half) and the height (high half).
    std::map<int32_t, IndexedItem> items;
    for (const auto& [i, shape] : m_shapes) {
        IndexedItem& item = items[i];
        item.data.assign(reinterpret_cast<const char*>(shape.data.data()), shape.data.size());
        // A shape 64 wide and 32 high gives 64 + 32 * 65536 = 2097216.
        item.extra = int32_t(uint32_t(uint16_t(shape.width)) | uint32_t(uint16_t(shape.height)) << 16);
    }
    // The index has 100 records, so shapes numbered outside 0 to 99 are left out.
    IndexedFiles f = BuildIndexedFiles(items, 100);
    return WriteFileBytes(indexPath, f.index) && WriteFileBytes(dataPath, f.data);
}

} // namespace kvtest

namespace kvtest {
bool WriteSparseMap(const std::string& path, const std::map<int32_t, std::string>& blocks, int32_t totalBlocks) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const auto& [n, data] : blocks) {
        // After a failure the remaining steps are skipped, but control still reaches the fclose.
        ok = ok && std::fseek(f, long(n) * MAP_BLOCK_BYTES, SEEK_SET) == 0;
        ok = ok && std::fwrite(data.data(), 1, data.size(), f) == data.size();
    }
    // The last byte gives the file its length.
    const long end = long(totalBlocks) * MAP_BLOCK_BYTES;
    ok = ok && std::fseek(f, end - 1, SEEK_SET) == 0;
    char last = 0;
    // If the final block was given, its own last byte is written again, since a 0 would overwrite
    // it.
    if (blocks.count(totalBlocks - 1)) last = blocks.at(totalBlocks - 1).back();
    ok = ok && std::fwrite(&last, 1, 1, f) == 1;
    // The file is closed whatever happened before, and a failed close counts too, as buffered
    // bytes may only be written then.
    return std::fclose(f) == 0 && ok;
}
} // namespace kvtest
