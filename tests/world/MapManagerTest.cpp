#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "world/DrawPass.h"
#include "support/HookScope.h"
#include "support/WorldScene.h"
#include "world/WorldHooks.h"
#include "support/datagen/MapFiles.h"
#include "support/datagen/WorldArt.h"
#include "world/CObjectManager.h"
#include "world/LandTile.h"
#include "world/MapGeometry.h"
#include "world/MapManager.h"
#include "world/TileData.h"
#include "world/obj_mem.h"
#include "world/objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace MapGeometry;

namespace {

TEST(MapGeometry, BlockNumbersRunDownEachColumn) {
    EXPECT_EQ(BlockNumber(MapCell(0, 0)), 0);
    EXPECT_EQ(BlockNumber(MapCell(7, 7)), 0);
    EXPECT_EQ(BlockNumber(MapCell(0, 8)), 1);
    EXPECT_EQ(BlockNumber(MapCell(8, 0)), 512);
    EXPECT_EQ(BlockNumber(MapCell(6143, 4095)), 393215);
    EXPECT_EQ(CellOffset(MapCell(9, 10)), 4 + (2 * 8 + 1) * 3);
    EXPECT_EQ(FloorDiv(-1, 8), -1);
    EXPECT_EQ(FloorDiv(-8, 8), -1);
    EXPECT_EQ(FloorDiv(-9, 8), -2);
    EXPECT_EQ(FloorDiv(9, 8), 1);
}

TEST(MapGeometry, DistancesWrapInTheWesternPartOnly) {
    struct Case {
        int32_t x1, y1, x2, y2, d;
    } cases[] = {
        {5119, 0, 0, 4095, 1},    {5119, 10, 5120, 10, 9999}, {5200, 0, 5300, 4000, 4000}, {10, 10, 13, 8, 3},
        {0, 0, 2560, 0, 2560},    {0, 0, 2561, 0, 2559},      {6000, 5, 6100, 5, 100},     {-10, 5, 5115, 5, 5},
        {100, -3, 100, 4090, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Distance(c.x1, c.y1, c.x2, c.y2), c.d) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(MapDistance({c.x1, c.y1}, {c.x2, c.y2}), c.d);
        EXPECT_EQ(MapDistanceTo({c.x2, c.y2}, c.x1, c.y1), c.d);
    }
}

// A world of 8 block columns (64 cells wide) with land graphic 3 (textured) at height 0.
struct MapScene : kvtest::WorldScene {
    kvtest::MapWriter map{8, 3, 0};
    kvtest::StaticsWriter statics;
    kvtest::TextureWriter textures;
    kvtest::TileDataWriter tiles;
    MapScene() {
        tiles.land(3).texture = 1;
        tiles.land(4).texture = 0;
        textures.addSolid(1, 64, 0x03e0);
    }
    void write() {
        map.write(dir().file("map0.mul"));
        statics.write(dir().file("staidx0.mul"), dir().file("statics0.mul"), 8 * 512);
        textures.write(dir().file("texidx.mul"), dir().file("texmaps.mul"));
        tiles.write(dir().file("tiledata.mul"));
        openData();
        TileData::LoadFile(dir().file("tiledata.mul").c_str());
    }
};

CDrawItem* landAt(int32_t x, int32_t y) {
    for (CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->nextDraw)
        if (e->IsLand() && e->x == x && e->y == y) return e;
    return nullptr;
}

int32_t worldCount(int32_t graphic) {
    int32_t n = 0;
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext) n += o->graphic == graphic;
    return n;
}

// A reader of the map takes the map's own cells: one off the map reads as land at 0, and the
// corners of the eastern part's last column and row end at its edges instead of wrapping to
// the map's first column and row.
TEST(MapHeights, LandZReadsTheMapCellAndTheEasternPartEndsAtItsEdges) {
    kvtest::WorldScene scene;
    std::string last(kvtest::MAP_BLOCK_BYTES, '\0'), firstColumn(kvtest::MAP_BLOCK_BYTES, '\0'),
        firstRow(kvtest::MAP_BLOCK_BYTES, '\0');
    last[CellOffset(MapCell(6143, 4095)) + 2] = 42;
    last[CellOffset(MapCell(6142, 4095)) + 2] = -7;
    firstColumn[CellOffset(MapCell(0, 4095)) + 2] = 33;
    firstRow[CellOffset(MapCell(6143, 0)) + 2] = 55;
    std::map<int32_t, std::string> sparse{{393215, last},
                                          {BlockNumber(MapCell(0, 4095)), firstColumn},
                                          {BlockNumber(MapCell(6143, 0)), firstRow}};
    ASSERT_TRUE(kvtest::WriteSparseMap(scene.dir().file("map0.mul"), sparse, BLOCK_COUNT));
    scene.openData();
    EXPECT_EQ(MapManager::GetLandZ(MapCell(6143, 4095)), 42);
    EXPECT_EQ(MapManager::GetLandZ(MapCell(0, 4095)), 33);
    EXPECT_EQ(MapManager::GetLandZ(MapCell(-1, -1)), 0);
    EXPECT_EQ(MapManager::GetLandZ(MapCell(6143 + 6144, 0)), 0);
    // Corners of (6142, 4094): its own, right, bottom-right and bottom cells.
    const int8_t* c = MapManager::GetCornerZ(MapCell(6142, 4094));
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 42);
    EXPECT_EQ(c[3], -7);
    // The last cell of the eastern part: nothing east or south of it.
    c = MapManager::GetCornerZ(MapCell(6143, 4095));
    EXPECT_EQ(c[0], 42);
    EXPECT_EQ(c[1] | c[2] | c[3], 0);
    c = MapManager::GetCornerZ(MapCell(-1, 5));
    EXPECT_EQ(c[0] | c[1] | c[2] | c[3], 0);
    // In the wrapping part the corners wrap within it: the cell north-west of (0, 0).
    c = MapManager::GetCornerZ(MapCell(5119, 4095));
    EXPECT_EQ(c[2], 0) << "(0, 0)";
    EXPECT_EQ(c[1], 33) << "(0, 4095), not the eastern part's (5120, 4095)";
}

TEST(MapHeights, MissingRecordsAreEmptyLand) {
    MapScene s;
    s.map.setCell(10, 10, 5, 9);
    s.write();
    EXPECT_EQ(MapManager::GetLandZ(MapCell(10, 10)), 9);
    EXPECT_EQ(MapManager::GetLandGraphic(MapCell(10, 10)), 5);
    // Beyond the file's 64 cells the blocks have no record.
    EXPECT_EQ(MapManager::GetLandZ(MapCell(300, 10)), 0);
    EXPECT_EQ(MapManager::GetLandGraphic(MapCell(300, 10)), 0);
    EXPECT_EQ(MapManager::GetLandGraphic(MapCell(-1, 10)), 32769);
    EXPECT_EQ(MapManager::GetLandGraphic(MapCell(6144, 10)), 32769);
    // A land tile for such a cell is made without trouble.
    MapManager::MakeLandTile(FrameCell(300, 10));
    ASSERT_NE(landAt(300, 10), nullptr);
    EXPECT_FALSE(landAt(300, 10)->IsStretchedLand());
}

TEST(MapLandTiles, FlatStretchedAndTheNeighbourhoodRule) {
    MapScene s;
    // A hill at (20, 20): the cells around it have differing corners.
    s.map.setCell(20, 20, 3, 10);
    // A flat-only graphic on a slope stays flat.
    s.map.setCell(30, 30, 4, 0);
    s.map.setCell(31, 30, 4, 12);
    // Equal corners, but a neighbour two cells away is higher: stretched.
    s.map.setCell(42, 40, 3, 5);
    s.write();
    MapManager::MakeLandTile(FrameCell(19, 19)); // corners 0, 0, 10, 0
    MapManager::MakeLandTile(FrameCell(30, 30)); // texture 0
    MapManager::MakeLandTile(FrameCell(40, 40)); // corners all 0, (42, 40) inside the 4 x 4 block
    MapManager::MakeLandTile(FrameCell(50, 50)); // level ground
    ASSERT_TRUE(landAt(19, 19) && landAt(30, 30) && landAt(40, 40) && landAt(50, 50));
    EXPECT_TRUE(landAt(19, 19)->IsStretchedLand());
    EXPECT_EQ(landAt(19, 19)->z, 2); // (0 + 0 + 10 + 0) / 4
    EXPECT_FALSE(landAt(30, 30)->IsStretchedLand());
    EXPECT_TRUE(landAt(40, 40)->IsStretchedLand());
    EXPECT_FALSE(landAt(50, 50)->IsStretchedLand());
    // Negative corners round the mean toward minus infinity.
    s.map.setCell(25, 5, 3, -1);
    s.map.setCell(26, 5, 3, -2);
    s.write();
    MapManager::MakeLandTile(FrameCell(25, 5)); // corners -1, -2, 0, 0
    ASSERT_TRUE(landAt(25, 5));
    EXPECT_EQ(landAt(25, 5)->z, -1);
}

TEST(MapLandTiles, EasternPartGivesGraphic580WestOfIt) {
    kvtest::WorldScene scene;
    kvtest::TileDataWriter tiles;
    tiles.write(scene.dir().file("tiledata.mul"));
    std::string blk(kvtest::MAP_BLOCK_BYTES, '\0');
    blk[CellOffset(MapCell(5125, 100))] = 9;
    ASSERT_TRUE(kvtest::WriteSparseMap(scene.dir().file("map0.mul"), {{BlockNumber(MapCell(5125, 100)), blk}}, BLOCK_COUNT));
    scene.openData();
    MapManager::MakeEastLandTile(FrameCell(5125, 100));
    MapManager::MakeEastLandTile(FrameCell(5119, 100));
    auto* east = static_cast<CLandTile*>(landAt(5125, 100));
    auto* west = static_cast<CLandTile*>(landAt(5119, 100));
    ASSERT_TRUE(east && west);
    EXPECT_EQ(east->graphic, 9);
    EXPECT_EQ(west->graphic, 580);
}

TEST(MapCentre, MovingPastTheWrapShiftsEveryDrawItem) {
    MapScene s;
    s.write();
    MapManager::SetCenter(MapCell(5119, 100), 0, 0); // no player in the world: nothing is loaded
    CObj* o = NewStaticObj(100);
    o->PlaceAt(5119, 100, 0);
    const int32_t left = o->screenRect.left;
    MapManager::MoveCenter(1, 0, 5);
    EXPECT_EQ(MapManager::GetCenterX(), 0);
    EXPECT_EQ(MapManager::GetCenterZ(), 5);
    EXPECT_EQ(o->x, 5119 - 5120);
    EXPECT_EQ(o->inList, 1);
    EXPECT_EQ(o->screenRect.left, left - 22 * 5120);
    MapManager::MoveCenter(0, -101, 0);
    EXPECT_EQ(MapManager::GetCenterY(), 4095);
    EXPECT_EQ(o->y, 100 + 4096);
    o->Release();
}

// Going under the land switches the show-below-z mode on and clears the game view at once,
// even while a redraw is already pending (which then clears nothing itself).
TEST(MapCentre, GoingUnderTheLandClearsTheView) {
    MapScene s;
    for (int32_t y = 18; y <= 23; ++y)
        for (int32_t x = 18; x <= 23; ++x) s.map.setCell(x, y, 3, 40);
    s.write();
    s.makePlayer(20, 20, 0);
    MapManager::SetCenter(MapCell(20, 20), 30, 0);
    EXPECT_FALSE(DrawManager::showBelowZ);
    s.fill(0x1234);
    SetFullRedrawPending(true);
    MapManager::SetCenter(MapCell(20, 20), 0, 0);
    EXPECT_TRUE(DrawManager::showBelowZ);
    EXPECT_EQ(DrawManager::showBelowZLimit, 16);
    EXPECT_TRUE(std::all_of(s.pixels().begin(), s.pixels().end(), [](uint16_t p) { return p == 0; }));
    // Coming up switches it off.
    MapManager::SetCenter(MapCell(20, 20), 30, 0);
    EXPECT_FALSE(DrawManager::showBelowZ);
}

TEST(MapStatics, LoadedOncePerBlockWhileInTheWindow) {
    MapScene s;
    s.tiles.item(900).flags = TileFlag::LIGHT_SOURCE;
    s.tiles.item(900).layer = 7;
    s.statics.add(30, 30, 0, 800);
    s.statics.add(31, 30, 5, 0x4005, 3); // a multi graphic becomes 1
    s.statics.add(33, 31, 0, 900);
    s.write();
    s.makePlayer(32, 32, 0);
    MapManager::SetCenter(MapCell(32, 32), 0, 0);
    EXPECT_EQ(worldCount(800), 1);
    EXPECT_EQ(worldCount(1), 1);
    EXPECT_EQ(MapManager::LoadedBlockCount(), 36);
    CObj* lamp = nullptr;
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext)
        if (o->graphic == 900) lamp = o;
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->direction, 7);
    // Land for the whole 37 x 37 square.
    EXPECT_NE(landAt(32 - 18, 32 - 18), nullptr);
    EXPECT_NE(landAt(32 + 18, 32 + 18), nullptr);
    EXPECT_EQ(landAt(32 + 19, 32), nullptr);
    // A step inside the same window loads nothing again.
    MapManager::MoveCenter(1, 0, 0);
    EXPECT_EQ(worldCount(800), 1);
    // Moving far away releases them; coming back loads them once more.
    MapManager::SetCenter(MapCell(32, 200), 0, 0);
    EXPECT_EQ(worldCount(800), 0);
    MapManager::SetCenter(MapCell(32, 32), 0, 0);
    EXPECT_EQ(worldCount(800), 1);
}

// Cells between the server's numbers and the frame round the centre: across the seam of the
// wrapping part the frame's copy is the nearer one; the eastern part keeps its numbers.
TEST(MapFrame, CellsAcrossTheSeamAreTheFramesCopyAndTheServersNumberBack) {
    kvtest::WorldScene scene;
    struct Case {
        int32_t centreX, centreY, x, y; // a map cell
        int32_t frameX, frameY;
    } cases[] = {
        {10, 50, 5110, 50, -10, 50},       {5110, 50, 5, 50, 5125, 50},     {50, 4090, 50, 3, 50, 4099},
        {50, 2, 60, 4093, 60, -3},         {5110, 4090, 2, 1, 5122, 4097},  {10, 50, 30, 60, 30, 60},
        {10, 50, 2600, 50, 2600 - 5120, 50}, {5125, 50, 5130, 50, 5130, 50}, {5125, 50, 5, 50, 5, 50},
        {10, 50, 5125, 50, 5125, 50}, // an eastern cell stays one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << c.centreX << "," << c.centreY << " cell " << c.x << "," << c.y);
        MapManager::SetCenter(MapCell(c.centreX, c.centreY), 0, 0);
        const FrameCell frame = MapManager::ToFrame(MapCell(c.x, c.y));
        EXPECT_EQ(frame, FrameCell(c.frameX, c.frameY));
        EXPECT_EQ(MapManager::ToMapCell(frame), MapCell(c.x, c.y));
    }
}

TEST(MapStatics, NoDataMeansNoStaticsAndNoCrash) {
    kvtest::WorldScene scene;
    scene.dir().write("staidx0.mul", std::string(12 * 3, '\xff')); // three empty records
    scene.dir().write("statics0.mul", std::string("\x01"));
    scene.openData();
    scene.makePlayer(32, 32, 0);
    MapManager::SetCenter(MapCell(32, 32), 0, 0);
    EXPECT_EQ(MapManager::LoadedBlockCount(), 36);
    int32_t statics = 0;
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext) statics += !o->IsDynamic();
    EXPECT_EQ(statics, 0);
    EXPECT_NE(landAt(32, 32), nullptr);
}

TEST(MapLineOfSight, ImpassableObjectsBetweenBlock) {
    MapScene s;
    s.tiles.item(1000).flags = TileFlag::IMPASSABLE;
    s.tiles.item(1000).height = 20;
    s.write();
    CObj* wall = NewStaticObj(1000);
    wall->PlaceAt(12, 10, 0);
    EXPECT_FALSE(MapManager::LineOfSight(10, 10, 5, 14, 10, 5, 0x40));
    EXPECT_TRUE(MapManager::LineOfSight(10, 10, 5, 14, 10, 5, 0x200));
    EXPECT_TRUE(MapManager::LineOfSight(10, 10, 25, 14, 10, 25, 0x40)); // above it
    EXPECT_TRUE(MapManager::LineOfSight(12, 10, 5, 14, 10, 5, 0x40));   // end points are not tested
    EXPECT_TRUE(MapManager::LineOfSight(10, 10, 5, 10, 10, 5, 0x40));
    wall->Release();
}

TEST(MapDigest, OffUntilATableIsConfiguredThenEachBlockOnce) {
    MapScene s;
    s.map.setCell(0, 0, 3, 1);
    s.write();
    static std::vector<int32_t> reported;
    reported.clear();
    kvtest::HookScope<WorldHooks> restore(worldHooks);
    worldHooks.sendBlockReport = [](int32_t block, const uint8_t* data) {
        reported.push_back(block);
        EXPECT_EQ(data[4], 3);
    };
    MapManager::EnableBlockDigestCheck();
    EXPECT_FALSE(MapManager::IsBlockDigestCheckOn());
    MapManager::GetLandZ(MapCell(0, 0));
    EXPECT_TRUE(reported.empty());

    // The expected table: block 0 matches, block 1 (y 8..15) is given a wrong value.
    std::vector<uint8_t> table(BLOCK_COUNT / 2, 0);
    const std::string b0 = s.map.block(0), b1 = s.map.block(1);
    const uint8_t n0 = MapManager::BlockDigestNibble(reinterpret_cast<const uint8_t*>(b0.data()));
    const uint8_t n1 = MapManager::BlockDigestNibble(reinterpret_cast<const uint8_t*>(b1.data()));
    table[0] = uint8_t(n0 << 4 | ((n1 + 1) & 15));
    MapManager::SetExpectedDigestTable(table.data(), int32_t(table.size()));
    EXPECT_TRUE(MapManager::IsBlockDigestCheckOn());
    MapManager::GetLandZ(MapCell(0, 0));
    MapManager::GetLandZ(MapCell(3, 12));
    MapManager::GetLandZ(MapCell(4, 13));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], 1);
}

TEST(MapDigest, TheTableComesWithTheMapData) {
    MapScene s;
    s.write();
    static std::vector<int32_t> reported;
    reported.clear();
    kvtest::HookScope<WorldHooks> restore(worldHooks);
    worldHooks.sendBlockReport = [](int32_t block, const uint8_t*) { reported.push_back(block); };
    // A short file is no table.
    s.dir().write(MapManager::DIGEST_FILE, std::string(100, '\0'));
    MapManager::startup();
    MapManager::EnableBlockDigestCheck();
    EXPECT_FALSE(MapManager::IsBlockDigestCheckOn());
    // The data folder's table: every block but block 0 as expected.
    std::string table(BLOCK_COUNT / 2, '\0');
    const std::string b0 = s.map.block(0), b1 = s.map.block(1);
    const uint8_t n0 = MapManager::BlockDigestNibble(reinterpret_cast<const uint8_t*>(b0.data()));
    const uint8_t n1 = MapManager::BlockDigestNibble(reinterpret_cast<const uint8_t*>(b1.data()));
    table[0] = char(((n0 + 1) & 15) << 4 | n1);
    s.dir().write(MapManager::DIGEST_FILE, table);
    MapManager::startup();
    EXPECT_FALSE(MapManager::IsBlockDigestCheckOn()) << "off until the server asks";
    MapManager::GetLandZ(MapCell(0, 0));
    MapManager::EnableBlockDigestCheck();
    EXPECT_TRUE(MapManager::IsBlockDigestCheckOn());
    MapManager::GetLandZ(MapCell(0, 12));
    MapManager::GetLandZ(MapCell(0, 0));
    MapManager::GetLandZ(MapCell(1, 1));
    EXPECT_EQ(reported, std::vector<int32_t>{0});
    std::remove(s.dir().file(MapManager::DIGEST_FILE).c_str());
    MapManager::startup();
}

TEST(MapDigest, NibbleIsTheLowHalfOfTheFirstMd5Byte) {
    // MD5 of 196 zero bytes is 3db1245b..., of 196 bytes of 1 d2fcc7ae...
    std::vector<uint8_t> zeros(196, 0), ones(196, 1);
    EXPECT_EQ(MapManager::BlockDigestNibble(zeros.data()), 0x0d);
    EXPECT_EQ(MapManager::BlockDigestNibble(ones.data()), 0x02);
}

} // namespace
