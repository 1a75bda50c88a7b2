/*
 * Reads the region file whole, chooses the record size from its first value and fills a table
 * indexed by the number stored in each record. The table owns the records: startup empties it
 * before reading and shutdown frees it. A pointer from GetRegion is therefore valid only until one
 * of these runs or another read replaces that slot.
 */
#include "world/RegionManager.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/ByteReader.h"
#include "core/FileManager.h"
#include "core/KVReport.h"

namespace {

constexpr uint16_t LAYOUT_MARKER = 0xFACE;
constexpr int32_t OLDEST_RECORD = 58;
constexpr int32_t MARKED_RECORD = 103;
constexpr int32_t NEWEST_RECORD = 107;
// Far more than 8192 records of the largest layout: a bigger file is not a regions file.
constexpr int32_t MAX_FILE_BYTES = 16 * 1024 * 1024;

RegionRecord* g_regions[RegionManager::MAX_REGIONS] = {};

void freeAll() {
    for (RegionRecord*& r : g_regions) {
        delete r;
        r = nullptr;
    }
}

// A fixed name field: 40 bytes, kept with a terminator.
void readName(ByteReader& r, char (&out)[RegionRecord::NAME_LENGTH + 1]) {
    r.bytes(out, RegionRecord::NAME_LENGTH);
    out[RegionRecord::NAME_LENGTH] = '\0';
}

} // namespace

// Wiping the raw bytes works because the members are plain integers and arrays; one with its own
// constructor, or a virtual method, would be damaged.
RegionRecord::RegionRecord() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

// The reads follow the file's field order: 40 + 2 + 12 + 4 = 58 bytes, then 40 + 4 + 1 = 103, or
// 107 with the two extra 16-bit values, one of which comes before byteValue.
void RegionRecord::CopyFromFile(ByteReader& r, int32_t recordSize) {
    readName(r, name);
    r.s16le(); // the region number (the caller's slot)
    for (uint16_t& v : values) v = r.u16le();
    r.u32le(); // version stamp, not kept
    if (recordSize < MARKED_RECORD) return;
    readName(r, secondName);
    pair[0] = r.u16le();
    pair[1] = r.u16le();
    if (recordSize < NEWEST_RECORD) {
        byteValue = r.u8();
        return;
    }
    third = r.u16le();
    byteValue = r.u8();
    fourth = r.u16le();
}

namespace RegionManager {

void startup() {
    freeAll();
    readRegionsIntoMemory();
}

void shutdown() { freeAll(); }

void readRegionsIntoMemory() {
    const char* fileName = "regions.mul";
    FILE* f = FileManager::open(fileName, "rb");
    if (!f) {
        KVReport::warning("RegionManager::readRegionsIntoMemory: cannot open file '%s'.\n", fileName);
        return;
    }
    KVReport::warning("RegionManager::readRegionsIntoMemory: ???.\n");
    const int32_t size = FileManager::getOpenFileSize(f);
    if (size < 2 || size > MAX_FILE_BYTES) {
        if (size > MAX_FILE_BYTES)
            KVReport::error("RegionManager::readRegionsIntoMemory: '%s' is %d bytes long; it is not read.\n",
                            fileName, size);
        FileManager::close(f);
        return;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const size_t got = FileManager::read(bytes.data(), 1, bytes.size(), f);
    FileManager::close(f);
    // After a short read only the bytes that arrived are parsed.
    bytes.resize(got);

    ByteReader r(bytes.data(), bytes.size());
    const uint16_t first = r.u16le();
    if (!r.ok()) return;
    int32_t recordSize = NEWEST_RECORD;
    if (first < LAYOUT_MARKER) {
        recordSize = OLDEST_RECORD;
        // Here the value belongs to the first record, so reading starts over; after a marker,
        // records begin at offset 2.
        r.seek(0);
    } else if (first == LAYOUT_MARKER) {
        recordSize = MARKED_RECORD;
    }
    for (int32_t n = 0; n < MAX_REGIONS && r.has(size_t(recordSize)); ++n) {
        // Each record gets its own bounded reader, and the outer one moves on at once, so a
        // skipped record does not shift the next.
        ByteReader record(r.current(), size_t(recordSize));
        r.skip(size_t(recordSize));
        ByteReader numberField(record.current() + RegionRecord::NAME_LENGTH, 2);
        const int16_t number = numberField.s16le();
        if (number < 0 || number >= MAX_REGIONS) continue;
        auto* rec = new RegionRecord;
        rec->CopyFromFile(record, recordSize);
        // When a number occurs twice the later record wins, and the earlier one is freed.
        delete g_regions[number];
        g_regions[number] = rec;
    }
    if (r.remaining() > 0 && r.remaining() < size_t(recordSize))
        KVReport::warning("RegionManager::readRegionsIntoMemory: the last %d bytes are no whole record.\n",
                          int(r.remaining()));
}

const RegionRecord* GetRegion(int32_t number) {
    if (number < 0 || number >= MAX_REGIONS) return nullptr;
    return g_regions[number];
}

} // namespace RegionManager
