// The tile-data tables: where each field lies in tiledata.mul, names, short and missing
// files, and lookups outside the tables.
#include "core/ByteReader.h"
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/datagen/TileDataWriter.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using kvtest::Bytes;

TEST(TileData, FieldsAreReadFromTheirFileOffsets) {
    // Built by hand, not by the writer: item 32 is entry 0 of item group 1, land 33 is
    // entry 1 of land group 1.
    Bytes file(size_t(TileData::FILE_BYTES), 0);
    uint8_t* item = file.data() + 428032 + 1188 + 4;
    bytes::put32le(item, 0x00A00201);   // flags
    item[4] = 91;                        // weight
    item[5] = 12;                        // layer
    bytes::put32le(item + 6, 0x00030005); // amount word
    bytes::put16le(item + 10, 402);      // animation
    bytes::put16le(item + 12, 1153);     // hue
    bytes::put16le(item + 14, 77);       // value
    item[16] = 9;                        // height
    std::memcpy(item + 17, "lantern", 7);
    uint8_t* land = file.data() + 836 + 4 + 26;
    bytes::put32le(land, 0x40);
    bytes::put16le(land + 4, 1001);
    std::memcpy(land + 6, "rock", 4);
    // Group headers are version stamps, not entries.
    bytes::put32le(file.data() + 836, 0xFFFFFFFF);
    bytes::put32le(file.data() + 428032 + 1188, 0xFFFFFFFF);
    TileData::LoadFromBytes(file.data(), file.size());

    const ItemTileData* e = TileData::Item(32);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags, 0x00A00201u);
    EXPECT_EQ(e->weight, 91);
    EXPECT_EQ(e->layer, 12);
    EXPECT_EQ(e->amount, 0x00030005u);
    EXPECT_EQ(e->animation, 402);
    EXPECT_EQ(e->hue, 1153);
    EXPECT_EQ(e->value, 77);
    EXPECT_EQ(e->height, 9);
    EXPECT_STREQ(e->name, "lantern");
    EXPECT_EQ(TileData::Item(31)->flags, 0u);
    EXPECT_EQ(TileData::Item(33)->flags, 0u);
    const LandTileData* l = TileData::Land(33);
    EXPECT_EQ(l->flags, 0x40u);
    EXPECT_EQ(l->texture, 1001);
    EXPECT_STREQ(l->name, "rock");
    EXPECT_EQ(TileData::Land(32)->flags, 0u);
    EXPECT_EQ(TileData::GetTileFlags(32), 0x00A00201u);
    EXPECT_EQ(TileData::GetHeight(32), 9);
    EXPECT_EQ(TileData::GetTileValue(32), 77);
    EXPECT_EQ(TileData::GetLandFlags(33), 0x40u);

    // The writer lays entries out the same way.
    EXPECT_EQ(kvtest::TileDataWriter::itemEntryOffset(32), size_t(428032 + 1188 + 4));
    EXPECT_EQ(kvtest::TileDataWriter::landEntryOffset(33), size_t(836 + 4 + 26));
}

TEST(TileData, NamesHoldAtMostTwentyCharacters) {
    kvtest::TileDataWriter w;
    w.item(5).name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"; // fills the field, no terminator
    w.item(6).name = "next";
    w.land(16383).name = "01234567890123456789";
    w.item(16383).name = "last";
    Bytes b = w.bytes();
    TileData::LoadFromBytes(b.data(), b.size());
    EXPECT_STREQ(TileData::Item(5)->name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(TileData::Item(6)->name, "next");
    EXPECT_STREQ(TileData::Land(16383)->name, "01234567890123456789");
    EXPECT_STREQ(TileData::Item(16383)->name, "last");
}

TEST(TileData, LookupsOutsideTheTablesAreRefused) {
    for (int32_t g : {-1, 16384, 0x7fffffff, int32_t(0x80000000)}) {
        EXPECT_EQ(TileData::Item(g), nullptr) << g;
        EXPECT_EQ(TileData::Land(g), nullptr) << g;
        EXPECT_EQ(TileData::GetTileFlags(g), 0u);
        EXPECT_EQ(TileData::GetHeight(g), 0);
        EXPECT_EQ(TileData::GetTileValue(g), 0);
        EXPECT_EQ(TileData::GetLandFlags(g), 0u);
    }
    EXPECT_NE(TileData::Item(16383), nullptr);
}

// A missing or short file leaves zero entries, also where an earlier load had data.
TEST(TileData, MissingAndShortFilesLeaveZeroedEntries) {
    kvtest::TileDataWriter w;
    w.land(100) = {0x40, 7, "sand"};
    w.item(10) = {0x800, 1, 0, 1, 0, 0, 0, 2, "coin"};
    w.item(16000) = {0x200, 1, 0, 1, 0, 0, 0, 2, "table"};
    Bytes full = w.bytes();
    TileData::LoadFromBytes(full.data(), full.size());
    ASSERT_EQ(TileData::GetTileFlags(16000), 0x200u);

    // Cut inside item 10: land and the items before it are read, item 10 on stays zero.
    const size_t cut = kvtest::TileDataWriter::itemEntryOffset(10) + 20;
    {
        kvtest::InstallFolder install;
        w.write(install.file("tiledata.mul"), cut);
        EXPECT_TRUE(TileData::LoadTileData());
        EXPECT_EQ(TileData::Land(100)->texture, 7);
        EXPECT_EQ(TileData::Item(10)->flags, 0u);
        EXPECT_STREQ(TileData::Item(10)->name, "");
        EXPECT_EQ(TileData::GetTileFlags(16000), 0u);
    }

    TileData::LoadFromBytes(full.data(), full.size());
    kvtest::InstallFolder empty;
    kvtest::ReportLog log;
    EXPECT_FALSE(TileData::LoadTileData());
    EXPECT_TRUE(log.saw(kvtest::kError, "CObjectManager::SetItemTileData: cannot open 'tiledata.mul'.\n"));
    EXPECT_EQ(TileData::Land(100)->flags, 0u);
    EXPECT_EQ(TileData::GetTileFlags(16000), 0u);
}

} // namespace
