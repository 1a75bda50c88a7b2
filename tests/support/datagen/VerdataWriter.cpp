/*
 * Lays out patch entries behind a table whose size is fixed up front by the number of entries.
 * Patch data is appended in the order of adding, and a table slot is filled once its data has a
 * position; raw entries take a slot but append nothing. dataOffset repeats this walk without
 * building the bytes, so the two must change together.
 */
#include "support/datagen/VerdataWriter.h"

#include "core/ByteReader.h"
#include "support/datagen/MulWriter.h"

namespace kvtest {

void VerdataWriter::add(int32_t file, int32_t index, const Bytes& data, int32_t extra) {
    m_entries.push_back(Entry{file, index, extra, data});
}

void VerdataWriter::addRaw(int32_t file, int32_t index, int32_t offset, int32_t length, int32_t extra) {
    Entry e{file, index, extra, {}};
    e.raw = true;
    e.offset = offset;
    e.length = length;
    m_entries.push_back(e);
}

// Each added entry pushes the data back by 20 bytes, so ask after the last add. With entries of 5
// and 3 bytes, data starts at 4 + 2 * 20 = 44 and entry 1 lies at 49. An index out of range gives
// -1.
int32_t VerdataWriter::dataOffset(size_t i) const {
    int64_t at = 4 + int64_t(m_entries.size()) * 20;
    for (size_t k = 0; k < m_entries.size(); ++k) {
        const Entry& e = m_entries[k];
        if (k == i) return e.raw ? e.offset : int32_t(at);
        if (!e.raw) at += int64_t(e.data.size());
    }
    return -1;
}

Bytes VerdataWriter::bytes(size_t limit) const {
    Bytes b(4 + m_entries.size() * 20, 0);
    bytes::put32le(b.data(), uint32_t(m_count ? *m_count : int32_t(m_entries.size())));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        int32_t offset = e.offset, length = e.length;
        if (!e.raw) {
            offset = int32_t(b.size());
            length = int32_t(e.data.size());
            b.insert(b.end(), e.data.begin(), e.data.end());
        }
        // Taken after the insert, which may reallocate b and leave an earlier pointer dangling.
        uint8_t* p = b.data() + 4 + i * 20;
        bytes::put32le(p, uint32_t(e.file));
        bytes::put32le(p + 4, uint32_t(e.index));
        bytes::put32le(p + 8, uint32_t(offset));
        bytes::put32le(p + 12, uint32_t(length));
        bytes::put32le(p + 16, uint32_t(e.extra));
    }
    return truncated(b, limit);
}

bool VerdataWriter::write(const std::string& path, size_t limit) const { return writeBytes(path, bytes(limit)); }

} // namespace kvtest
