// regions.mul in its three layouts, read into the 8192-slot table.
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/datagen/MultiFiles.h"
#include "world/RegionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kvtest;

// Every field gets its own offset from base, so a field read from the wrong place shows up as a
// wrong number: base 100 gives values 100 to 105, pair 110 and 111, third 112, byteValue 113 and
// fourth 114. byteValue keeps only the low eight bits, so base 300 would give 57, not 313.
RegionSpec region(const std::string& name, int16_t number, uint16_t base) {
    RegionSpec r;
    r.name = name;
    r.number = number;
    for (int i = 0; i < 6; ++i) r.values[i] = uint16_t(base + i);
    r.stamp = 0xdeadbeef;
    r.secondName = name + " (east)";
    r.pair[0] = uint16_t(base + 10);
    r.pair[1] = uint16_t(base + 11);
    r.third = uint16_t(base + 12);
    r.byteValue = uint8_t(base + 13);
    r.fourth = uint16_t(base + 14);
    return r;
}

// One load of the region table, from the given bytes or, with a null pointer, from a folder where
// no regions.mul was written. The log is a member so that it exists before startup runs and can be
// asked for its warnings afterwards.
struct Loaded {
    InstallFolder folder;
    ReportLog log;
    explicit Loaded(const Bytes* file) {
        if (file) writeBytes(folder.file("regions.mul"), *file);
        RegionManager::startup();
    }
    // The table is reached through static calls, so one load must end before the next begins; the
    // tests scope each Loaded for that.
    ~Loaded() { RegionManager::shutdown(); }
};

// Walks slots 0 to MAX_REGIONS - 1, adding one for each non-null record, so a region stored under
// an unexpected number is noticed too.
int32_t filledSlots() {
    int32_t n = 0;
    for (int32_t i = 0; i < RegionManager::MAX_REGIONS; ++i) n += RegionManager::GetRegion(i) != nullptr;
    return n;
}

TEST(Regions, EachLayoutFillsItsFieldsAndLeavesTheRestZero) {
    // A 40-byte name fills its field; the record keeps it with a terminator.
    const std::string longName(40, 'N');
    // Numbers 0 and 8191 are the two ends of the table, and the records are not in number order,
    // so the slot must come from the number and not from the position in the file.
    const std::vector<RegionSpec> records = {region("Brightwater", 5, 100), region(longName, 8191, 200),
                                             region("Harbour", 0, 300)};
    for (RegionLayout layout : {RegionLayout::Oldest, RegionLayout::Marked, RegionLayout::Newest}) {
        SCOPED_TRACE(regionRecordSize(layout));
        const Bytes file = regionsFile(layout, records);
        // Each file ends exactly at a record.
        ASSERT_EQ(file.size(), (layout == RegionLayout::Oldest ? 0u : 2u) + 3u * size_t(regionRecordSize(layout)));
        Loaded l(&file);
        // This warning is expected on a successful load of every layout.
        EXPECT_TRUE(l.log.saw(kWarning, "RegionManager::readRegionsIntoMemory: ???.\n"));
        EXPECT_EQ(filledSlots(), 3);
        const RegionRecord* r = RegionManager::GetRegion(5);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->name, "Brightwater");
        for (int i = 0; i < 6; ++i) EXPECT_EQ(r->values[i], 100 + i);
        // The two flags say which fields a layout carries: secondName, pair and byteValue come
        // with Marked and Newest, third and fourth with Newest alone.
        const bool marked = layout != RegionLayout::Oldest, newest = layout == RegionLayout::Newest;
        EXPECT_STREQ(r->secondName, marked ? "Brightwater (east)" : "");
        EXPECT_EQ(r->pair[0], marked ? 110 : 0);
        EXPECT_EQ(r->pair[1], marked ? 111 : 0);
        EXPECT_EQ(r->byteValue, marked ? 113 : 0);
        EXPECT_EQ(r->third, newest ? 112 : 0);
        EXPECT_EQ(r->fourth, newest ? 114 : 0);
        ASSERT_NE(RegionManager::GetRegion(8191), nullptr);
        EXPECT_EQ(std::string(RegionManager::GetRegion(8191)->name), longName);
        ASSERT_NE(RegionManager::GetRegion(0), nullptr);
        EXPECT_EQ(RegionManager::GetRegion(0)->values[5], 305);
    }
}

TEST(Regions, NumbersOutsideTheTableAreSkippedAndTheLastOfANumberWins) {
    // 9000 and -1 fall outside slots 0 to 8191, and both stand before valid records, so skipping
    // them must not stop the reading. Of the five records only slots 5 and 6 end up filled.
    const std::vector<RegionSpec> records = {region("First", 5, 10), region("Outside", 9000, 20),
                                             region("Negative", -1, 30), region("Second", 5, 40),
                                             region("Other", 6, 50)};
    for (RegionLayout layout : {RegionLayout::Oldest, RegionLayout::Newest}) {
        const Bytes file = regionsFile(layout, records);
        Loaded l(&file);
        EXPECT_EQ(filledSlots(), 2);
        ASSERT_NE(RegionManager::GetRegion(5), nullptr);
        EXPECT_STREQ(RegionManager::GetRegion(5)->name, "Second");
        // 40 is the base of the later record; 10 would mean the first one had kept its values.
        EXPECT_EQ(RegionManager::GetRegion(5)->values[0], 40);
        EXPECT_EQ(RegionManager::GetRegion(-1), nullptr);
        EXPECT_EQ(RegionManager::GetRegion(9000), nullptr);
    }
}

TEST(Regions, AShortFileKeepsItsWholeRecords) {
    const std::vector<RegionSpec> records = {region("One", 1, 10), region("Two", 2, 20), region("Three", 3, 30)};
    for (RegionLayout layout : {RegionLayout::Oldest, RegionLayout::Marked, RegionLayout::Newest}) {
        SCOPED_TRACE(regionRecordSize(layout));
        const size_t start = layout == RegionLayout::Oldest ? 0 : 2, size = size_t(regionRecordSize(layout));
        // A file length in bytes and the number of complete records that fit in it.
        struct Cut {
            size_t bytes;
            int32_t whole;
        };
        // Cut inside the last record's name, just before its last byte, and within the marker.
        for (Cut c : {Cut{start + 2 * size + 5, 2}, Cut{start + 3 * size - 1, 2}, Cut{start + size, 1}, Cut{1, 0}}) {
            SCOPED_TRACE(c.bytes);
            const Bytes file = regionsFile(layout, records, c.bytes);
            Loaded l(&file);
            EXPECT_EQ(filledSlots(), c.whole);
            EXPECT_EQ(RegionManager::GetRegion(3), nullptr);
            if (c.whole == 2) {
                ASSERT_NE(RegionManager::GetRegion(2), nullptr);
                // Base 20 plus index 5: the record before the cut is read through to its last
                // value.
                EXPECT_EQ(RegionManager::GetRegion(2)->values[5], 25);
            }
        }
    }
}

TEST(Regions, AMissingFileWarnsAndLeavesTheTableEmpty) {
    {
        // A region is loaded and shut down first, so the zero count below also shows that nothing
        // survives from an earlier load.
        const Bytes file = regionsFile(RegionLayout::Newest, {region("Kept", 4, 1)});
        Loaded l(&file);
        EXPECT_EQ(filledSlots(), 1);
    }
    Loaded l(nullptr);
    EXPECT_TRUE(l.log.saw(kWarning, "RegionManager::readRegionsIntoMemory: cannot open file 'regions.mul'.\n"));
    EXPECT_EQ(filledSlots(), 0);
}

} // namespace
