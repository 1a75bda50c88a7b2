// Patches from verdata.mul: record patches ahead of the data files, the tile-data and hue
// groups copied into their tables, kept patches for later loaders, and damaged files.
#include "core/ByteReader.h"
#include "core/Settings.h"
#include "render/hue.h"
#include "support/DataCache.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"
#include "support/datagen/MulWriter.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/TileDataWriter.h"
#include "support/datagen/VerdataWriter.h"
#include "world/CDHDCache.h"
#include "world/CVersionManager.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using kvtest::Bytes;

// A null pointer becomes the text "(null)", so a lookup that finds nothing can be compared as a
// string and n is not used.
std::string str(const uint8_t* p, int32_t n) { return p ? std::string(reinterpret_cast<const char*>(p), size_t(n)) : "(null)"; }

// Shared ground for the patch tests: SetUp writes small art and map files, a test adds its
// patches, and opening the data folder applies them. A lookup then shows either the patched bytes
// or the recognisable ones from the data files.
class Verdata : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettingsToStartValues();
        HdUsage = MaxHD;
        // The flag has to be on before the folder is opened, since patches are loaded only then.
        // Tests that want it off change it themselves.
        UseVerData = 1;
        // Art items 0..9 are "art<n>"; map block 0 and 1 are 'a' and 'b' filled.
        kvtest::MulWriter art(10);
        // The last argument is the extra value of the index record, so an unpatched item n answers
        // with both "art<n>" and n.
        for (int i = 0; i < 10; ++i) art.add(i, "art" + std::to_string(i), i);
        art.write(m_hd.file("artidx.mul"), m_hd.file("art.mul"));
        kvtest::writeBytes(m_hd.file("map0.mul"),
                           kvtest::fixedRecordFile(196, {{0, Bytes(196, 'a')}, {1, Bytes(196, 'b')}}, 2));
    }
    // The settings are globals that tests change, so they are reset here. This runs before m_hd is
    // destroyed, so the folder is closed while its directory object still exists.
    void TearDown() override {
        kvtest::closeDataFolder();
        ResetSettingsToStartValues();
    }
    // The file must be written before the folder is opened, because opening is what reads the
    // patches. A limit below the full size cuts the file short.
    void open(const kvtest::VerdataWriter& v, size_t limit = SIZE_MAX) {
        v.write(m_hd.file("verdata.mul"), limit);
        kvtest::openDataFolder(m_hd.path());
    }
    // Reads an art item through index file 3 and data file 4, the same numbers the patches use. A
    // patch under 4 replaces the bytes, while one under 3 changes where they are read from.
    std::string item(int32_t record, int32_t* extra = nullptr) {
        int32_t length = 0;
        const uint8_t* p = CDHDCache::GetCacheItem(3, 4, record, &length, extra);
        return p ? str(p, length) : "(null)";
    }
    kvtest::TempDir m_hd;
};

TEST_F(Verdata, RecordPatchesComeFirstAndTheLaterDuplicateWins) {
    kvtest::VerdataWriter v;
    v.add(4, 2, std::string("first"), 11);
    v.add(4, 2, std::string("second"), 22);
    v.addEmpty(4, 3);                        // removes an item the data file holds
    // Record 1027 is meant to share a bucket with record 3, whose patch is empty. The checks below
    // need 3 to stay removed while 1027 still returns its own bytes.
    v.add(4, 3 + 1024, std::string("same bucket"), 5);
    v.add(0, 1, Bytes(196, 'P'));
    v.addEmpty(0, 0);
    // An index record patched under the index file's number: item 5 is read from art.mul
    // at the place of item 6.
    Bytes idx(12);
    bytes::put32le(idx.data(), 4 * 6); // "art0".."art5" take 4 bytes each
    bytes::put32le(idx.data() + 4, 4);
    // The extra value 66 differs from item 6's own 6, which proves that it came from the patched
    // index record and not from the index file.
    bytes::put32le(idx.data() + 8, 66);
    v.add(3, 5, idx);
    open(v);

    int32_t extra = 0;
    EXPECT_EQ(item(2, &extra), "second");
    EXPECT_EQ(extra, 22);
    EXPECT_EQ(item(3), "(null)");
    EXPECT_EQ(item(3 + 1024), "same bucket");
    EXPECT_EQ(item(4, &extra), "art4");
    EXPECT_EQ(extra, 4);
    EXPECT_EQ(item(5, &extra), "art6");
    EXPECT_EQ(extra, 66);
    EXPECT_EQ(CDHDCache::GetRecord(0, 0), nullptr);
    EXPECT_EQ(str(CDHDCache::GetRecord(0, 1), 196), std::string(196, 'P'));

    // UseVerData is read at every lookup.
    UseVerData = 0;
    // With the folder still open, the data files show through again, even for item 3 and map block
    // 0, which empty patches had removed.
    EXPECT_EQ(item(2), "art2");
    EXPECT_EQ(item(3), "art3");
    EXPECT_EQ(str(CDHDCache::GetRecord(0, 0), 196), std::string(196, 'a'));
}

TEST_F(Verdata, NothingIsLoadedWithUseVerDataOff) {
    kvtest::VerdataWriter v;
    v.add(4, 2, std::string("patched"));
    kvtest::TileDataWriter t;
    t.item(0).name = "patched";
    v.add(30, 512, t.itemGroupPayload(0));
    UseVerData = 0;
    open(v);
    // Turning the flag on after opening must not bring the patches back, since they were never
    // read.
    UseVerData = 1;
    EXPECT_EQ(item(2), "art2");
    EXPECT_STREQ(TileData::Item(0)->name, "");
    EXPECT_EQ(FindRecordPatch(4, 2), nullptr);
}

TEST_F(Verdata, GroupPatchesReplaceTheirThirtyTwoOrEightEntries) {
    kvtest::TileDataWriter base;
    for (int32_t g = 0; g < 200; ++g) {
        base.item(g).name = "item";
        base.land(g).name = "land";
    }
    base.write(m_hd.file("tiledata.mul"));
    kvtest::TileDataWriter patch;
    for (int32_t g = 0; g < 200; ++g) {
        patch.item(g) = {0x800, 3, 0, 1, 0, 0, 0, 4, "patched item"};
        patch.land(g) = {0x40, 9, "patched land"};
    }
    kvtest::HuesFile hues;
    for (int i = 0; i < 3000; ++i) hues.setRamp(i, 0x7fff, "white");
    kvtest::HuesFile red;
    for (int i = 0; i < 3000; ++i) red.setRamp(i, 0x7c00, "red");
    Bytes hueFile = hues.bytes();
    // The white ramps are in the hue table before open() copies the red group over part of it.
    HueManager::LoadFromBytes(hueFile.data(), hueFile.size());

    kvtest::VerdataWriter v;
    // Item groups are numbered from 512 and hold 32 entries, so 515 is group 3 and starts at 3 *
    // 32 = 96. Land groups count from 0, and hue groups hold 8.
    v.add(30, 515, patch.itemGroupPayload(3)); // item entries 96..127
    v.add(30, 2, patch.landGroupPayload(2));   // land entries 64..95
    v.add(32, 3, red.groupPayload(3));         // hues 24..31
    open(v);

    // The checks sit on both sides of each group's edges, so a group copied one entry off or too
    // long would fail.
    EXPECT_STREQ(TileData::Item(95)->name, "item");
    EXPECT_STREQ(TileData::Item(96)->name, "patched item");
    EXPECT_EQ(TileData::Item(127)->flags, 0x800u);
    EXPECT_EQ(TileData::Item(127)->height, 4);
    EXPECT_STREQ(TileData::Item(128)->name, "item");
    EXPECT_STREQ(TileData::Land(63)->name, "land");
    EXPECT_STREQ(TileData::Land(64)->name, "patched land");
    EXPECT_EQ(TileData::Land(95)->texture, 9);
    EXPECT_STREQ(TileData::Land(96)->name, "land");
    EXPECT_EQ(HueManager::GetHueEntry(23).colors[31], 0x7fff);
    for (int h = 24; h <= 31; ++h) EXPECT_EQ(HueManager::GetHueEntry(h).colors[31], 0x7c00) << h;
    EXPECT_EQ(HueManager::GetHueEntry(32).colors[31], 0x7fff);
}

TEST_F(Verdata, FileNumbersOutsideThePatchedKindsChangeNothing) {
    kvtest::VerdataWriter v;
    for (int32_t file : {17, 20, 29, 34, 100, -1}) v.add(file, 2, std::string("other kind"));
    open(v);
    EXPECT_EQ(item(2), "art2");
    for (int32_t file = 17; file <= 40; ++file) EXPECT_EQ(FindRecordPatch(file, 2), nullptr);
}

TEST_F(Verdata, FontAndAnimationPatchesAreKeptForTheirLoaders) {
    kvtest::VerdataWriter v;
    v.add(31, 4, std::string("anim v1"));
    v.add(33, 1, std::string("font one"));
    v.add(31, 4, std::string("anim v2"));
    v.add(31, 7, std::string("anim seven"));
    open(v);
    auto patch = [](int32_t file, int32_t index) {
        int32_t length = 0;
        const uint8_t* p = FindVersionPatch(file, index, &length);
        return str(p, length);
    };
    EXPECT_EQ(patch(31, 4), "anim v2");
    EXPECT_EQ(patch(33, 1), "font one");
    // Starts at 5 so that the 0 below shows a failed search clears the length.
    int32_t length = 5;
    EXPECT_EQ(FindVersionPatch(33, 2, &length), nullptr);
    EXPECT_EQ(length, 0);
    std::vector<int32_t> order;
    // The walk visits both patches of index 4 in file order, whereas FindVersionPatch returns only
    // the later one.
    ForEachVersionPatch(31, [&](int32_t index, const uint8_t*, int32_t) { order.push_back(index); });
    EXPECT_EQ(order, (std::vector<int32_t>{4, 4, 7}));
}

// The verdata.mul the search paths find is the one mapped, here the CD's.
TEST_F(Verdata, TheFileIsTakenFromWhereTheSearchPathsFindIt) {
    kvtest::TempDir cd;
    kvtest::VerdataWriter v;
    v.add(4, 1, std::string("from the CD"));
    std::filesystem::create_directories(cd.file("client"));
    ASSERT_TRUE(v.write(cd.file("client/verdata.mul")));
    kvtest::openDataFolder(m_hd.path(), cd.path());
    EXPECT_EQ(item(1), "from the CD");
}

// Damaged entries are reported and skipped; the sound ones still apply.
TEST_F(Verdata, DamagedEntriesAreRefused) {
    kvtest::TileDataWriter tiles;
    kvtest::VerdataWriter v;
    v.add(4, 1, std::string("good"));
    // Offset plus length is 0x80000100, which no longer fits a signed 32-bit number, so the range
    // check is also tried with a sum that would overflow.
    v.addRaw(4, 2, 0x7fffff00, 0x200);         // outside the file
    v.addRaw(4, 3, 8, -4);                     // negative length
    v.addRaw(4, 4, -8, 4);                     // negative offset
    v.add(0, 1, Bytes(195, 'x'));              // a map block patch one byte short
    v.add(3, 6, Bytes(11, 0));                 // an index record patch one byte short
    v.add(4, -3, std::string("negative record"));
    Bytes shortGroup = tiles.itemGroupPayload(0);
    shortGroup.pop_back();
    v.add(30, 512, shortGroup);
    // Counted from 512 this is item group 512, whose first entry would be 512 * 32 = 16384.
    v.add(30, 1024, tiles.itemGroupPayload(0)); // no such group
    // Group 375 would start at hue 375 * 8 = 3000, just past the last of the 3000 hues.
    v.add(32, 375, kvtest::HuesFile().groupPayload(0));
    v.add(32, 1, Bytes(100, 1));
    // Comes after all the damaged entries, to show that a refusal does not end the reading.
    v.add(4, 5, std::string("last"));
    // Created before open(), because the damage is reported while the folder is being opened.
    kvtest::ReportLog log;
    open(v);
    EXPECT_EQ(item(1), "good");
    EXPECT_EQ(item(2), "art2");
    EXPECT_EQ(item(3), "art3");
    EXPECT_EQ(item(4), "art4");
    EXPECT_EQ(str(CDHDCache::GetRecord(0, 1), 196), std::string(196, 'b'));
    EXPECT_EQ(item(6), "art6");
    EXPECT_EQ(item(5), "last");
    // Ten entries above are damaged, so at least one error is expected for each.
    EXPECT_GE(log.count(kvtest::kError), 10);
    EXPECT_TRUE(log.sawPart("outside verdata.mul"));
}

// A count larger than the entries the file holds, and a file cut inside an entry's data.
TEST_F(Verdata, ShortFilesAreReadAsFarAsTheyGo) {
    kvtest::VerdataWriter v;
    v.add(4, 1, std::string("one"));
    v.add(4, 2, std::string("two"));
    v.setCount(1000000);
    kvtest::ReportLog log;
    open(v);
    EXPECT_EQ(item(1), "one");
    EXPECT_EQ(item(2), "two");
    EXPECT_TRUE(log.sawPart("announces 1000000 entries but holds"));
    kvtest::closeDataFolder();

    kvtest::VerdataWriter cut;
    cut.add(4, 1, std::string("one"));
    cut.add(4, 2, std::string("two"));
    // The entry for "two" is intact but its data now ends one byte past the file, so the patch is
    // dropped whole and not applied shortened.
    open(cut, cut.bytes().size() - 1); // the last byte of "two" is missing
    EXPECT_EQ(item(1), "one");
    EXPECT_EQ(item(2), "art2");
    kvtest::closeDataFolder();

    // In turn: an empty file, one too short for its four-byte count, a count of zero, and a count
    // with all bits set, which is -1 if read as signed. None may patch anything.
    for (const Bytes& b : {Bytes{}, Bytes{1, 0}, Bytes{0, 0, 0, 0}, Bytes{0xff, 0xff, 0xff, 0xff}}) {
        kvtest::writeBytes(m_hd.file("verdata.mul"), b);
        kvtest::openDataFolder(m_hd.path());
        EXPECT_EQ(item(1), "art1");
        kvtest::closeDataFolder();
    }
}

TEST(VersionManager, KindsOwnDisjointRanges) {
    CVersionManager::startup();
    // Holds the sum of the counts so far, which must be the next kind's base, so the ranges
    // neither overlap nor leave gaps.
    int32_t next = 0;
    for (int32_t k = 0; k < CVersionManager::KIND_COUNT; ++k) {
        const auto kind = CVersionManager::Kind(k);
        EXPECT_EQ(CVersionManager::GetBase(kind), next);
        EXPECT_EQ(CVersionManager::GetVersionNumber(kind, 0), next);
        // The count itself is the first index outside the range. A kind with a count of 0 would
        // fail here or on the check before, as index 0 cannot give both the base and -1.
        EXPECT_EQ(CVersionManager::GetVersionNumber(kind, CVersionManager::GetCount(kind)), -1);
        EXPECT_EQ(CVersionManager::GetVersionNumber(kind, -1), -1);
        next += CVersionManager::GetCount(kind);
    }
}

} // namespace
