/*
 * Turns multi components and region records into their little-endian file bytes, and builds the
 * demo set from them. Multi records pass through multiRecord into a MulWriter, which makes the
 * index and data pair; regions form one plain file whose fields depend on the layout. The demo
 * house and boat are component lists around a centre cell at (0, 0).
 */
#include "support/datagen/MultiFiles.h"

#include <algorithm>

#include "support/datagen/ByteAppend.h"
#include "support/datagen/DemoMap.h"

namespace kvtest {

// No count is stored, so the number of entries shows only in the record's length: 3 entries make
// 36 bytes. Negative coordinates go out as two's complement, -2 as 0xFFFE.
Bytes multiRecord(const std::vector<MultiEntry>& entries) {
    Bytes b;
    for (const MultiEntry& e : entries) {
        appendLE16(b, e.graphic);
        appendLE16(b, uint16_t(e.x));
        appendLE16(b, uint16_t(e.y));
        appendLE16(b, uint16_t(e.z));
        appendLE32(b, e.flags);
    }
    return b;
}

bool writeMultiFiles(const std::string& folder, const std::vector<std::pair<int32_t, std::vector<MultiEntry>>>& multis) {
    // At least one index record is written, even for an empty list. If an id occurs twice, the
    // later entries replace the earlier ones.
    MulWriter w(1);
    for (const auto& [id, entries] : multis) w.add(id, multiRecord(entries));
    return w.write(folder + "multi.idx", folder + "multi.mul");
}

namespace {
void appendName(Bytes& b, const std::string& name) {
    // Exactly 40 bytes: shorter names are padded with zeros, longer ones cut, and a name of 40
    // bytes has no terminator.
    for (size_t i = 0; i < 40; ++i) b.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}
} // namespace

Bytes regionsFile(RegionLayout layout, const std::vector<RegionSpec>& records, size_t limit) {
    Bytes b;
    if (layout == RegionLayout::Marked) appendLE16(b, 0xFACE);
    if (layout == RegionLayout::Newest) appendLE16(b, 0xFACF);
    for (const RegionSpec& r : records) {
        appendName(b, r.name);
        appendLE16(b, uint16_t(r.number));
        for (uint16_t v : r.values) appendLE16(b, v);
        appendLE32(b, r.stamp);
        // The oldest record ends here: 40 + 2 + 12 + 4 = 58 bytes. The marked layout adds 40 + 4 +
        // 1 to make 103, and the newest two more words to make 107.
        if (layout == RegionLayout::Oldest) continue;
        appendName(b, r.secondName);
        appendLE16(b, r.pair[0]);
        appendLE16(b, r.pair[1]);
        if (layout == RegionLayout::Newest) appendLE16(b, r.third);
        b.push_back(r.byteValue);
        if (layout == RegionLayout::Newest) appendLE16(b, r.fourth);
    }
    // The minimum keeps resize from ever padding the file.
    b.resize(std::min(b.size(), limit));
    return b;
}

std::vector<MultiEntry> demoHouse() {
    using namespace DemoGraphic;
    // Each entry is graphic, x, y, z, flags.
    std::vector<MultiEntry> e = {{1, 0, 0, 0, 0}};
    // A 5 x 5 floor, walls on the north and west edges and along the south and east, a
    // roof over all of it, and the entry in the south wall.
    for (int16_t y = -2; y <= 2; ++y)
        for (int16_t x = -2; x <= 2; ++x) e.push_back({FLOOR, x, y, 0, 1});
    for (int16_t i = -2; i <= 2; ++i) {
        e.push_back({WALL_Y, -2, i, 0, 1});
        e.push_back({WALL_X, i, -2, 0, 1});
        e.push_back({WALL_Y, 2, i, 0, 1});
        // Leaves the middle of the south wall free for the DOOR entry below, which has flags 0.
        if (i != 0) e.push_back({WALL_X, i, 2, 0, 1});
    }
    e.push_back({DOOR, 0, 2, 0, 0});
    for (int16_t y = -2; y <= 2; ++y)
        for (int16_t x = -2; x <= 2; ++x) e.push_back({ROOF, x, y, 20, 1});
    return e;
}

std::vector<MultiEntry> demoBoat() {
    using namespace DemoGraphic;
    // The first entry has flags 0; the deck loop adds a visible FLOOR at the same cell.
    std::vector<MultiEntry> e = {{FLOOR, 0, 0, 0, 0}};
    // A deck of 3 x 7 cells with a rail of walls and a mast.
    for (int16_t y = -3; y <= 3; ++y)
        for (int16_t x = -1; x <= 1; ++x) e.push_back({FLOOR, x, y, 0, 1});
    for (int16_t y = -3; y <= 3; ++y) {
        e.push_back({WALL_Y, -1, y, 0, 1});
        e.push_back({WALL_Y, 1, y, 0, 1});
    }
    e.push_back({MARKER, 0, 0, 0, 1});
    return e;
}

bool writeMultiDemoFiles(const std::string& folder) {
    bool ok = writeMultiFiles(folder, {{DEMO_HOUSE_MULTI, demoHouse()}, {DEMO_BOAT_MULTI, demoBoat()}});
    std::vector<RegionSpec> regions(3);
    const char* names[] = {"Greenmeadow", "The Lake", "Stonehill"};
    for (int i = 0; i < 3; ++i) {
        regions[size_t(i)].name = names[i];
        regions[size_t(i)].number = int16_t(i + 1);
        // Distinct for each region and slot: the second region gets 50 to 55.
        for (int k = 0; k < 6; ++k) regions[size_t(i)].values[k] = uint16_t(40 + 10 * i + k);
    }
    // The write comes before `ok` in the condition, so regions.mul is written even when the multi
    // files failed.
    return writeBytes(folder + "regions.mul", regionsFile(RegionLayout::Newest, regions)) && ok;
}

} // namespace kvtest
