// Record access through the mapped files: fixed records, index records and their items,
// and the checks on what the index files claim.
#include "core/KVReport.h"
#include "core/Settings.h"
#include "core/AppState.h"
#include "render/SkipDrawHandler.h"
#include "support/DataCache.h"
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"
#include "support/datagen/MulWriter.h"
#include "world/CDHDCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
    return b;
}

// How many reports had exactly this text.
long said(const kvtest::ReportLog& log, const std::string& text) {
    const std::vector<std::string> all = log.texts();
    return std::count(all.begin(), all.end(), text);
}

std::string str(const uint8_t* p, int32_t n) { return p ? std::string(reinterpret_cast<const char*>(p), size_t(n)) : ""; }

class MappedRecords : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsToStartValues();
        HdUsage = MaxHD;
        UseVerData = 0;
    }
    void TearDown() override {
        kvtest::closeDataFolder();
        shutdownSequenceStarted = false;
        ResetSettingsToStartValues();
    }
    void open() { kvtest::openDataFolder(m_hd.path()); }
    kvtest::TempDir m_hd;
};

TEST_F(MappedRecords, FixedRecordsLieWhollyInsideTheirFile) {
    // Two and a half map blocks: block 2 is cut short and must not be handed out.
    Bytes map = kvtest::fixedRecordFile(196, {{0, pattern(196, 1)}, {1, pattern(196, 50)}}, 3);
    map.resize(196 * 2 + 98);
    kvtest::writeBytes(m_hd.file("map0.mul"), map);
    open();
    ASSERT_TRUE(CDHDCache::isOnHardDisk(0));
    EXPECT_EQ(str(CDHDCache::GetRecord(0, 1), 196), str(pattern(196, 50).data(), 196));
    EXPECT_NE(CDHDCache::GetRecord(0, 0), nullptr);
    EXPECT_EQ(CDHDCache::GetRecord(0, 2), nullptr);
    EXPECT_EQ(CDHDCache::GetRecord(0, -1), nullptr);
    EXPECT_EQ(CDHDCache::GetRecord(0, 1 << 30), nullptr);
    // Files without fixed records, and numbers that are no file.
    EXPECT_EQ(CDHDCache::GetRecord(4, 0), nullptr);
    EXPECT_EQ(CDHDCache::GetRecord(17, 0), nullptr);
    EXPECT_EQ(CDHDCache::GetRecord(-1, 0), nullptr);
}

TEST_F(MappedRecords, ItemsComeWithTheirLengthAndExtraWord) {
    kvtest::MulWriter gumps(10);
    gumps.add(2, pattern(40, 3), (8 << 16) | 5);
    gumps.add(7, pattern(9, 9), 77);
    gumps.write(m_hd.file("gumpidx.mul"), m_hd.file("gumpart.mul"));
    open();
    int32_t length = -5, extra = -5;
    const uint8_t* p = CDHDCache::GetCacheItem(11, 12, 2, &length, &extra);
    EXPECT_EQ(length, 40);
    EXPECT_EQ(extra, (8 << 16) | 5);
    EXPECT_EQ(str(p, 40), str(pattern(40, 3).data(), 40));
    p = CDHDCache::GetCacheItem(11, 12, 7, &length, &extra);
    EXPECT_EQ(str(p, length), str(pattern(9, 9).data(), 9));
    EXPECT_EQ(extra, 77);
    // The index record of an item is a fixed record of the index file.
    const uint8_t* idx = CDHDCache::GetRecord(11, 7);
    ASSERT_NE(idx, nullptr);
    EXPECT_EQ(int32_t(idx[4]), 9);
    // A record without an item.
    p = CDHDCache::GetCacheItem(11, 12, 5, &length, &extra);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(length, 0);
}

// Every damaged index record gives null with length 0, never a pointer past the data.
TEST_F(MappedRecords, DamagedIndexRecordsAreRefused) {
    kvtest::MulWriter art(16);
    art.add(0, pattern(100, 1));
    art.setRaw(1, -1, 50);                 // no item
    art.setRaw(2, 0, -20);                 // negative length
    art.setRaw(3, 50, 51);                 // runs past the end of the data file
    art.setRaw(4, 101, 1);                 // offset past the end
    art.setRaw(5, 0, 0x7fffffff);          // oversized length
    art.setRaw(6, 0x7fffff00, 0x100);      // offset + length beyond 32 bits
    art.setRaw(7, 0, 0);                   // empty item
    art.write(m_hd.file("artidx.mul"), m_hd.file("art.mul"), 12 * 10 + 6); // record 10 is cut in half
    open();
    kvtest::ReportLog log;
    for (int32_t record : {1, 2, 3, 4, 5, 6, 7, 10, 11, 16, -1}) {
        int32_t length = 99;
        EXPECT_EQ(CDHDCache::GetCacheItem(3, 4, record, &length, nullptr), nullptr) << "record " << record;
        EXPECT_EQ(length, 0) << "record " << record;
    }
    EXPECT_TRUE(log.sawPart("does not lie inside 'art.mul'"));
    int32_t length = 0;
    EXPECT_NE(CDHDCache::GetCacheItem(3, 4, 0, &length, nullptr), nullptr);
    EXPECT_EQ(length, 100);
    // Index and data files must be a pair of the right kinds.
    EXPECT_EQ(CDHDCache::GetCacheItem(4, 3, 0, &length, nullptr), nullptr);
    EXPECT_EQ(CDHDCache::GetCacheItem(0, 4, 0, &length, nullptr), nullptr);
}

TEST_F(MappedRecords, ArtRecordsReachTheRenderer) {
    kvtest::MulWriter art(0x4010);
    art.add(0x4003, pattern(30, 4));
    art.write(m_hd.file("artidx.mul"), m_hd.file("art.mul"));
    open();
    ArtImage img = GetArtImage(0x4003);
    EXPECT_EQ(img.size, 30u);
    EXPECT_EQ(str(img.data, 30), str(pattern(30, 4).data(), 30));
    EXPECT_FALSE(GetArtImage(0x4004));
    kvtest::closeDataFolder();
    EXPECT_FALSE(GetArtImage(0x4003));
}

TEST_F(MappedRecords, NothingIsReadOnceTheShutdownSequenceHasStarted) {
    kvtest::MulWriter art(4);
    art.add(1, pattern(10, 1));
    art.write(m_hd.file("artidx.mul"), m_hd.file("art.mul"));
    open();
    kvtest::ReportLog log;
    shutdownSequenceStarted = true;
    int32_t length = 7;
    EXPECT_EQ(CDHDCache::GetCacheItem(3, 4, 1, &length, nullptr), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(log.saw(kvtest::kError, "CDHDCache::GetCacheItem: 'shutdownSequenceStarted'. program would probably "
                                        "crash if we did not set '*size = 0' and 'return NULL'!"));
}

// An index file without a view (one that cannot be mapped, or the files not open yet) is
// asked for at every record a caller wants: it is reported once, until the files are opened
// again. An empty index file is mapped and holds no records: nothing is said.
TEST_F(MappedRecords, AnUnmappedIndexFileIsReportedOnce) {
    const std::string unmapped = "CDHDCache::GetCacheItem(1): code would have crashed. returning 0 instead.\n";
    auto readAll = [](int32_t indexFile, int32_t dataFile) {
        for (int32_t record = 0; record < 5; ++record) {
            int32_t length = 3;
            EXPECT_EQ(CDHDCache::GetCacheItem(indexFile, dataFile, record, &length, nullptr), nullptr) << record;
            EXPECT_EQ(length, 0) << record;
        }
    };
    kvtest::writeBytes(m_hd.file("skills.idx"), Bytes{});
    {
        kvtest::ReportLog log;
        open();
        readAll(15, 16);
        EXPECT_EQ(said(log, unmapped), 0);
        EXPECT_FALSE(log.sawPart("is not mapped"));
        EXPECT_TRUE(log.boxes().empty());
        kvtest::closeDataFolder();
    }
    // Past the 32-bit offsets of the records (sparse: it takes no room), it is not mapped.
    std::filesystem::resize_file(m_hd.file("skills.idx"), uintmax_t(1) << 31);
    for (int pass = 0; pass < 2; ++pass) {
        kvtest::ReportLog log;
        open();
        readAll(15, 16);
        readAll(15, 16);
        EXPECT_EQ(said(log, unmapped), 1);
        EXPECT_TRUE(log.saw(kvtest::kWarning, unmapped));
        EXPECT_TRUE(log.sawPart("'skills.idx' is not mapped; its records are absent"));
        kvtest::closeDataFolder();
    }
    kvtest::ReportLog log;
    readAll(11, 12);
    EXPECT_TRUE(log.sawPart("'gumpidx.mul' is not mapped (the data files are not open yet)"));
    EXPECT_EQ(said(log, unmapped), 1);
}

TEST_F(MappedRecords, AMaximumInstallNeedsEveryFileOnTheHardDisk) {
    kvtest::InstallFolder hd;
    EXPECT_EXIT(
        {
            CDHDCache::startup();
            CDHDCache::Init();
        },
        ::testing::ExitedWithCode(1), "Failed to open .map0.mul. from HD using a maximum install");
}

} // namespace
