// The region definitions of regions.mul, read at start-up into a table of up to 8192
// records, one slot per region number, and freed at exit. The file has three layouts,
// told apart by its first 16-bit value: below 0xFACE the 58-byte records begin at offset
// 0; 0xFACE is a marker before 103-byte records; above it a marker before 107-byte ones.
#pragma once
#include <cstddef>
#include <cstdint>

class ByteReader;

class RegionRecord {
public:
    static constexpr int32_t NAME_LENGTH = 40;

    // All zeros (both names empty).
    RegionRecord();
    // Fills the record from one file record of `recordSize` bytes (58, 103 or 107), read
    // whole by the caller; the fields a layout lacks stay 0.
    void CopyFromFile(ByteReader& r, int32_t recordSize);

    char name[NAME_LENGTH + 1];
    uint16_t values[6];
    char secondName[NAME_LENGTH + 1];
    uint16_t pair[2];
    uint16_t third;
    uint8_t byteValue;
    uint16_t fourth;
};

namespace RegionManager {
constexpr int32_t MAX_REGIONS = 8192;

// Clears the table and reads "regions.mul".
void startup();
// Exit handler: frees every record.
void shutdown();
void readRegionsIntoMemory();
// The record of a region number, or null (an empty slot, or a number outside the table).
const RegionRecord* GetRegion(int32_t number);
} // namespace RegionManager
