// Writer of verdata.mul: a 32-bit entry count, 20-byte entries (file, index, offset,
// length, extra word) in the order they were added, then the patch data of each entry.
// For the error tests an entry can carry raw offset and length values, the count can be
// given a wrong value, and the file can be cut short.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/datagen/RenderData.h"

namespace kvtest {

class VerdataWriter {
public:
    // A patch whose data follows the entry table.
    void add(int32_t file, int32_t index, const Bytes& data, int32_t extra = 0);
    void add(int32_t file, int32_t index, const std::string& data, int32_t extra = 0) {
        add(file, index, Bytes(data.begin(), data.end()), extra);
    }
    // A patch of length 0 (removes a data-file record).
    void addEmpty(int32_t file, int32_t index) { addRaw(file, index, 0, 0); }
    // An entry with raw offset and length values, no data of its own.
    void addRaw(int32_t file, int32_t index, int32_t offset, int32_t length, int32_t extra = 0);
    // The count written in place of the number of entries.
    void setCount(int32_t count) { m_count = count; }

    size_t entryCount() const { return m_entries.size(); }
    // Offset in the file of entry i's data (after bytes() has laid the file out).
    int32_t dataOffset(size_t i) const;

    Bytes bytes(size_t limit = SIZE_MAX) const;
    bool write(const std::string& path, size_t limit = SIZE_MAX) const;

private:
    struct Entry {
        int32_t file, index, extra;
        Bytes data;
        bool raw = false;
        int32_t offset = 0, length = 0;
    };
    std::vector<Entry> m_entries;
    std::optional<int32_t> m_count;
};

} // namespace kvtest
