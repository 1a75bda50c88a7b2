/*
 * Builds an index file and its data file from records held in two maps, one of real items and one
 * of raw index values. A record number is in at most one of them, since add and setRaw each remove
 * it from the other. Nothing is laid out until asked for: layout() makes both files in one pass,
 * and the byte getters, offsetOf and write each run it anew.
 */
#include "support/datagen/MulWriter.h"

#include "core/ByteReader.h"

namespace kvtest {

void MulWriter::add(int32_t record, const Bytes& data, int32_t extra) {
    m_raw.erase(record);
    m_items[record] = Item{data, extra};
}

void MulWriter::setRaw(int32_t record, int32_t offset, int32_t length, int32_t extra) {
    m_items.erase(record);
    m_raw[record] = Raw{offset, length, extra};
}

// The maps are sorted, so the last key is the highest: a count of 1 with an item at record 5 gives
// 6.
int32_t MulWriter::recordCount() const {
    int32_t n = m_recordCount;
    if (!m_items.empty()) n = std::max(n, m_items.rbegin()->first + 1);
    if (!m_raw.empty()) n = std::max(n, m_raw.rbegin()->first + 1);
    return n;
}

// Either output may be null when the caller wants only the other.
void MulWriter::layout(Bytes* index, Bytes* data) const {
    const int32_t n = recordCount();
    Bytes idx(size_t(n) * 12);
    Bytes dat(m_prefix, 0);
    for (int32_t r = 0; r < n; ++r) {
        uint8_t* p = idx.data() + size_t(r) * 12;
        // What a record with neither an item nor raw values gets.
        int32_t offset = -1, length = 0, extra = 0;
        if (auto it = m_items.find(r); it != m_items.end()) {
            // Taken before the item is appended. Items of 10 and 6 bytes at records 0 and 2, with
            // no prefix, get offsets 0 and 10, and record 1 gets -1. An empty item still has a
            // real offset, with length 0.
            offset = int32_t(dat.size());
            length = int32_t(it->second.data.size());
            extra = it->second.extra;
            dat.insert(dat.end(), it->second.data.begin(), it->second.data.end());
        } else if (auto raw = m_raw.find(r); raw != m_raw.end()) {
            offset = raw->second.offset;
            length = raw->second.length;
            extra = raw->second.extra;
        }
        bytes::put32le(p, uint32_t(offset));
        bytes::put32le(p + 4, uint32_t(length));
        bytes::put32le(p + 8, uint32_t(extra));
    }
    // A data file of no bytes cannot be mapped: keep one.
    if (dat.empty()) dat.push_back(0);
    if (index) *index = std::move(idx);
    if (data) *data = std::move(dat);
}

Bytes MulWriter::indexBytes() const {
    Bytes b;
    layout(&b, nullptr);
    return b;
}

Bytes MulWriter::dataBytes() const {
    Bytes b;
    layout(nullptr, &b);
    return b;
}

// A raw record gives -1 here, whatever offset its index record holds.
int32_t MulWriter::offsetOf(int32_t record) const {
    Bytes idx = indexBytes();
    if (record < 0 || size_t(record) * 12 + 12 > idx.size()) return -1;
    auto it = m_items.find(record);
    return it == m_items.end() ? -1 : int32_t(bytes::get32le(idx.data() + size_t(record) * 12));
}

bool MulWriter::write(const std::string& indexPath, const std::string& dataPath, size_t indexLimit,
                      size_t dataLimit) const {
    Bytes idx, dat;
    layout(&idx, &dat);
    // The cut comes after the layout, so a shortened data file keeps an index that describes the
    // full one. If the index can't be written, the data file isn't attempted.
    return writeBytes(indexPath, truncated(idx, indexLimit)) && writeBytes(dataPath, truncated(dat, dataLimit));
}

Bytes fixedRecordFile(int32_t recordSize, const std::map<int32_t, Bytes>& records, int32_t recordCount) {
    Bytes b(size_t(recordCount) * size_t(recordSize), 0);
    for (const auto& [n, rec] : records) {
        // Numbers outside the file are skipped. A record that is too long is cut so it can't run
        // into the next; a short one keeps zeros at its end.
        if (n < 0 || n >= recordCount) continue;
        std::copy_n(rec.begin(), std::min(rec.size(), size_t(recordSize)), b.begin() + ptrdiff_t(n) * recordSize);
    }
    return b;
}

Bytes truncated(const Bytes& bytes, size_t limit) {
    return bytes.size() <= limit ? bytes : Bytes(bytes.begin(), bytes.begin() + ptrdiff_t(limit));
}

} // namespace kvtest
