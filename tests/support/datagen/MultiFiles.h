// Writers of the multi and region formats: multi records (12-byte entries, put into
// multi.idx/multi.mul with MulWriter) and regions.mul in its three record layouts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/datagen/MulWriter.h"
#include "support/datagen/RenderData.h"

namespace kvtest {

// One entry of a multi record; flags 1 is a visible component.
struct MultiEntry {
    uint16_t graphic = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    uint32_t flags = 1;
};

// The bytes of a multi record (12 bytes an entry, little-endian).
Bytes multiRecord(const std::vector<MultiEntry>& entries);

// multi.idx and multi.mul of `multis` (record number -> entries) in `folder` (ending in '/').
bool writeMultiFiles(const std::string& folder, const std::vector<std::pair<int32_t, std::vector<MultiEntry>>>& multis);

// regions.mul: the oldest layout (58-byte records from offset 0), the marked one (0xFACE,
// then 103-byte records) and the newest (a marker above 0xFACE, then 107-byte records).
enum class RegionLayout { Oldest, Marked, Newest };
constexpr int32_t regionRecordSize(RegionLayout l) {
    return l == RegionLayout::Oldest ? 58 : l == RegionLayout::Marked ? 103 : 107;
}

struct RegionSpec {
    std::string name;     // up to 40 bytes; the oldest layout's first name must not be empty
    int16_t number = 0;   // the table slot
    uint16_t values[6] = {};
    uint32_t stamp = 0;   // version stamp (not kept by the client)
    std::string secondName;
    uint16_t pair[2] = {};
    uint16_t third = 0;   // newest layout only
    uint8_t byteValue = 0;
    uint16_t fourth = 0;  // newest layout only
};

// The whole file, or its first `limit` bytes.
Bytes regionsFile(RegionLayout layout, const std::vector<RegionSpec>& records, size_t limit = SIZE_MAX);

// The demo install's multis: a small house (walls, floor, roof and an entry with flags 0,
// which shows only in the placement preview) and a boat.
constexpr int32_t DEMO_HOUSE_MULTI = 1;
constexpr int32_t DEMO_BOAT_MULTI = 2;
std::vector<MultiEntry> demoHouse();
std::vector<MultiEntry> demoBoat();
// multi.idx/multi.mul with the demo multis and a regions.mul (newest layout) of a few
// regions, into `folder` (ending in '/').
bool writeMultiDemoFiles(const std::string& folder);

} // namespace kvtest
