// Writer of an index/data file pair: 12-byte index records (offset, length, extra word,
// little-endian) and the data file they point into. Records without an item get offset -1.
// For the error tests a record can be given raw values that need not match the data, and
// either file can be cut short when it is written.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "support/datagen/RenderData.h"

namespace kvtest {

class MulWriter {
public:
    // `recordCount` index records are written at least (more when an item has a higher number).
    explicit MulWriter(int32_t recordCount = 0) : m_recordCount(recordCount) {}

    // Item `record` with these bytes; items are laid out in the data file in record order.
    void add(int32_t record, const Bytes& data, int32_t extra = 0);
    void add(int32_t record, const std::string& data, int32_t extra = 0) { add(record, Bytes(data.begin(), data.end()), extra); }
    // An index record of raw values (a negative or oversized length, an offset past the end).
    void setRaw(int32_t record, int32_t offset, int32_t length, int32_t extra = 0);
    void setRecordCount(int32_t count) { m_recordCount = count; }
    // Bytes put before the first item in the data file (so that offset 0 is no item).
    void setDataPrefix(size_t bytes) { m_prefix = bytes; }

    int32_t recordCount() const;
    Bytes indexBytes() const;
    Bytes dataBytes() const;
    // Offset of an added item in the data file (-1 for none).
    int32_t offsetOf(int32_t record) const;

    // Writes both files; each is cut to its limit when the limit is smaller.
    bool write(const std::string& indexPath, const std::string& dataPath, size_t indexLimit = SIZE_MAX,
               size_t dataLimit = SIZE_MAX) const;

private:
    struct Item {
        Bytes data;
        int32_t extra = 0;
    };
    struct Raw {
        int32_t offset, length, extra;
    };
    void layout(Bytes* index, Bytes* data) const;
    int32_t m_recordCount;
    size_t m_prefix = 0;
    std::map<int32_t, Item> m_items;
    std::map<int32_t, Raw> m_raw;
};

// A file of fixed-size records (map0.mul blocks): record n at n * recordSize.
Bytes fixedRecordFile(int32_t recordSize, const std::map<int32_t, Bytes>& records, int32_t recordCount);

// Cuts bytes to at most `limit`.
Bytes truncated(const Bytes& bytes, size_t limit);

} // namespace kvtest
