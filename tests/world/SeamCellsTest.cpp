// Beside the x seam of the wrapping part, where the frame runs on past 5119 into the map's
// first columns while the map's own column 5120 is the eastern part's: the land there differs
// (the wrapping part's first columns rise to 10, the eastern part's lie at -40), so anything
// that reads the map by a frame cell, or wraps a cell by the whole map's width, is seen. The
// step over the seam, the slope's light, a placement ghost, a drop onto an object, the
// pointer arrow, a season change during the step and a wide house beyond the seam, all
// through the server's messages and the client's own steps.
#include "SeamWorld.h"

#include "app/LoginStages.h"
#include "ingame/CDragGump.h"
#include "net/CClientSock.h"
#include "net/ShardConnection.h"
#include "ingame/CPointerGump.h"
#include "support/testshard/GumpMessages.h"
#include "render/GraphicManager.h"
#include "ui/CGumpManager.h"
#include "ui/UiHooks.h"
#include "world/DrawPass.h"
#include "world/LandTile.h"
#include "world/MultiComponents.h"
#include "world/MultiPreview.h"
#include "world/CMultiCompObj.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace {

using kvtest::SeamWorld;
using kvtest::WalkGraphic::LAND;
namespace sm = kvtest::shardmsg;

constexpr int32_t Y = 20;
constexpr int8_t FIRST_COLUMNS_Z = 10, EAST_Z = -40;
// A copy of the seam's land in the walking ground, away from every seam: columns REF .. REF + 1
// are the map's 5118 and 5119, REF + 2 and on its first columns.
constexpr int32_t REF = 50;

// A map block of land graphic LAND at height z, rising by `rise` a cell eastward.
std::string landBlock(int8_t z, int8_t rise = 0) {
    std::string b(kvtest::MAP_BLOCK_BYTES, '\0');
    for (int32_t i = 0; i < 64; ++i) {
        b[size_t(4 + i * 3)] = char(LAND & 0xff);
        b[size_t(5 + i * 3)] = char(LAND >> 8);
        b[size_t(6 + i * 3)] = char(z + rise * (i % 8));
    }
    return b;
}

// The map's last columns of the wrapping part (5112 to 5119) at lastZ and its first (0 to 3)
// at firstZ, the eastern part's first block column rising from EAST_Z; the same beside REF.
std::map<int32_t, std::string> seamBlocks(int8_t lastZ) {
    std::map<int32_t, std::string> blocks;
    for (int32_t by = 0; by < 8; ++by) {
        blocks[MapGeometry::BlockNumber(MapCell(5112, by * 8))] = landBlock(lastZ);
        blocks[MapGeometry::BlockNumber(MapCell(5120, by * 8))] = landBlock(EAST_Z, 4);
    }
    return blocks;
}

struct SeamLand : SeamWorld {
    // Rising from 0 to 10 eastward over the seam, or (`falling`) from 10 to 0.
    explicit SeamLand(int32_t px, int32_t py = Y, bool falling = false)
        : SeamWorld(px, py, {}, seamBlocks(falling ? FIRST_COLUMNS_Z : 0), [falling](kvtest::WalkingFixture& f) {
              const int8_t lastZ = falling ? FIRST_COLUMNS_Z : 0, firstZ = falling ? 0 : FIRST_COLUMNS_Z;
              for (int32_t y = 0; y < 64; ++y) {
                  for (int32_t x : {0, 1, 2, 3, REF + 2, REF + 3, REF + 4, REF + 5}) f.map.setCell(x, y, LAND, firstZ);
                  for (int32_t x : {REF - 2, REF - 1, REF, REF + 1}) f.map.setCell(x, y, LAND, lastZ);
              }
          }) {}
    ~SeamLand() {
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
    }
};

CDrawItem* landAt(int32_t x, int32_t y) {
    for (CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->nextDraw)
        if (e->IsLand() && e->x == x && e->y == y) return e;
    return nullptr;
}

std::array<int32_t, 4> cornersOf(CDrawItem* t) {
    if (!t || !t->IsStretchedLand()) return {};
    const auto* s = static_cast<const CStretchedLandTile*>(t);
    return {s->cornerZ[0], s->cornerZ[1], s->cornerZ[2], s->cornerZ[3]};
}

std::array<int32_t, 4> lightOf(CDrawItem* t) {
    if (!t || !t->IsStretchedLand()) return {};
    const auto* s = static_cast<const CStretchedLandTile*>(t);
    return {s->cornerLight[0], s->cornerLight[1], s->cornerLight[2], s->cornerLight[3]};
}

// A stone the server puts at map cell (x, Y) (0x1A).
CDynamicObj* stoneAt(uint16_t x) {
    sm::WorldItem stone;
    stone.serial = kvtest::seam::STONE;
    stone.x = x;
    stone.y = Y;
    kvtest::deliverToHandler(sm::worldItem(stone));
    return CObjectManager::FindObject(kvtest::seam::STONE);
}

constexpr std::array<int32_t, 4> SLOPE = {0, FIRST_COLUMNS_Z, FIRST_COLUMNS_Z, 0};

// The map's readers at the seam: the land at 5119 takes its east corners from column 0, not
// from the eastern part's column 5120.
TEST(SeamCells, TheLandAt5119MeetsTheWrappingPartsFirstColumn) {
    SeamLand w(5119);
    const int8_t* c = MapManager::GetCornerZ(MapCell(5119, Y));
    EXPECT_EQ((std::array<int32_t, 4>{c[0], c[1], c[2], c[3]}), SLOPE);
    EXPECT_EQ(cornersOf(landAt(5119, Y)), SLOPE) << "the tile at the seam";
    EXPECT_EQ(MapManager::GetLandZ(MapCell(5120, Y)), EAST_Z) << "the eastern part's own column";
}

// The step over the seam both ways (forced by the server): taken, and standing at the height
// of the land arrived on; while it is shown the drawn height stays between the two lands.
TEST(SeamCells, TheStepOverTheSeamIsTakenAtTheLandsHeight) {
    struct Case {
        const char* what;
        int32_t from;
        uint8_t direction;
        int32_t centreAfter, zAfter;
    } cases[] = {
        {"east over 5119", 5119, 2, 0, FIRST_COLUMNS_Z},
        {"west over 0", 0, 6, 5119, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeamLand w(c.from);
        // Standing on the land: the slope's middle at 5119, the land's height at 0.
        w.placePlayer(uint16_t(c.from), Y, c.from == 0 ? FIRST_COLUMNS_Z : FIRST_COLUMNS_Z / 2);
        w.player->direction = c.direction;
        kvtest::deliverToHandler(sm::forcedStep(c.direction));
        for (int i = 0; i < 12; ++i) {
            SeamWorld::tick();
            EXPECT_GE(w.player->drawnHeight, 0) << i;
            EXPECT_LE(w.player->drawnHeight, FIRST_COLUMNS_Z) << i;
        }
        EXPECT_EQ(MapManager::GetCenterX(), c.centreAfter);
        EXPECT_EQ(w.player->x, c.centreAfter);
        EXPECT_EQ(w.player->z, c.zAfter);
        // The tile of 5119 in either frame is the same slope.
        EXPECT_EQ(cornersOf(landAt(c.centreAfter == 0 ? -1 : 5119, Y)), SLOPE);
    }
}

// A mobile standing just over the seam (0x78 at map cell 0, shown at 5120) blocks the step
// onto its cell as anywhere else.
TEST(SeamCells, AMobileJustOverTheSeamBlocksTheStep) {
    SeamLand w(5119);
    w.placePlayer(5119, Y, FIRST_COLUMNS_Z / 2);
    w.player->direction = 2;
    w.player->stamina = 1; // not rested: mobiles block
    w.player->maxStamina = 2;
    SeamWorld::mobileAt(0, Y, 4, true);
    const CDynamicObj* walker = CObjectManager::FindObject(kvtest::seam::WALKER);
    ASSERT_TRUE(walker && walker->x == 5120);
    SeamWorld::stepOver(2);
    EXPECT_EQ(MapManager::GetCenterX(), 5119);
    EXPECT_EQ(w.player->x, 5119);
}

// A slope at the seam is lit by the map around its map cell, in either frame: as the same
// land is lit away from the seam.
TEST(SeamCells, TheLightOfASlopeAcrossTheSeamIsTheLandsOwn) {
    for (const auto& [centre, tileX] : {std::pair{5119, 5119}, std::pair{1, -1}}) {
        SCOPED_TRACE(centre);
        SeamLand w(centre, Y, true);
        int32_t expected[4];
        ComputeCornerLight(MapCell(REF + 1, Y), expected);
        const std::array<int32_t, 4> reference = {expected[0], expected[1], expected[2], expected[3]};
        ASSERT_NE(reference, (std::array<int32_t, 4>{})) << "a lit slope";
        EXPECT_EQ(lightOf(landAt(tileX, Y)), reference);
    }
}

// Placement ghosts beside the seam stand on the land of their map cells, on both sides.
TEST(SeamCells, GhostsAcrossTheSeamStandOnTheMapsLand) {
    struct Case {
        const char* what;
        int32_t centre, ghostX, z;
    } cases[] = {
        {"east of 5119", 5119, 5120, FIRST_COLUMNS_Z},
        {"west of 0", 1, -1, FIRST_COLUMNS_Z / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeamLand w(c.centre);
        MultiPreview::Create();
        ASSERT_EQ(MultiPreview::LoadMulti(kvtest::seam::HOUSE, 0, 0, 0), 1);
        MultiPreview::Place(FrameCell(c.ghostX, Y));
        const CMultiCompObj* ghost = CObjectManager::ghostList.head;
        while (ghost && !(ghost->x == c.ghostX && ghost->y == Y)) ghost = ghost->ghostNext;
        ASSERT_NE(ghost, nullptr);
        EXPECT_EQ(ghost->z, c.z);
        MultiPreview::RemoveGhosts();
        MultiPreview::Shutdown();
    }
}

// An item put down onto an object beside the seam lands on the height of that cell's land.
TEST(SeamCells, ADropOntoAnObjectAcrossTheSeamTakesItsMapCellsLand) {
    SeamLand w(5119);
    CDynamicObj* item = stoneAt(0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->x, 5120) << "placed beside the player";
    int32_t z = -1000;
    ASSERT_TRUE(DropZAt(item, &z));
    EXPECT_EQ(z, FIRST_COLUMNS_Z);
}

// The pointer arrow (0xBA) toward a tile a few cells across a seam turns toward it over the
// seam, both ways on both axes, and stands on that side of the view.
TEST(SeamCells, ThePointerArrowPointsOverTheSeam) {
    struct Case {
        const char* what;
        int32_t px, py;
        uint16_t tx, ty;
        int32_t art; // north 4501, east 4503, south 4505, west 4507
    } cases[] = {
        {"east over 5119", 5118, Y, 2, Y, 4503},
        {"west over 0", 1, Y, 5117, Y, 4507},
        {"south over 4095", kvtest::seam::X, 4094, kvtest::seam::X, 1, 4505},
        {"north over 0", kvtest::seam::X, 1, kvtest::seam::X, 4094, 4501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeamLand w(c.px, c.py);
        kvtest::deliverToHandler(sm::pointer(1, c.tx, c.ty));
        auto* arrow = static_cast<CPointerGump*>(CGumpManager::pointerGump);
        ASSERT_NE(arrow, nullptr);
        arrow->Update();
        EXPECT_EQ(arrow->shownArt, c.art);
        // Placed on the target's side of the player in the view (the view's rows run down
        // toward the south and the east).
        int32_t sx = 0, sy = 0, px = 0, py = 0, ox = 0, oy = 0;
        const FrameCell at = MapManager::ToFrame(MapCell(c.tx, c.ty));
        GraphicManager::TileToScreen(at.x, at.y, sx, sy);
        GraphicManager::TileToScreen(c.px, c.py, px, py);
        uiHooks.playAreaOffset(&ox, &oy);
        EXPECT_EQ(arrow->y > py + oy, sy > py) << arrow->y << " against the player's " << py + oy;
    }
}

// A season change (0xBC) while the player is shown a step over the seam: the view is made
// again around the player's map cell, in the frame of the side it stands on, with its land;
// an item near the seam stays beside it. Both orders of the step and its confirmation. The
// place saved for a shard switch at that moment is the map's cell too.
TEST(SeamCells, ASeasonChangeDuringTheStepOverTheSeamReloadsAroundThePlayersCell) {
    struct Case {
        const char* what;
        bool confirmedFirst; // a forced step, or the player's own still unconfirmed
        int32_t shownX;      // the player's frame cell when the season comes
        int32_t centreAfter, itemAfter;
    } cases[] = {
        {"confirmed, still shown at 5119", true, -1, 5119, 5117},
        {"shown at 0, not yet confirmed", false, 5120, 0, 5117 - 5120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeamLand w(5119);
        ASSERT_NE(stoneAt(5117), nullptr);
        w.placePlayer(5119, Y, FIRST_COLUMNS_Z / 2);
        w.player->direction = 2;
        worldHooks.hasConnection = [] { return true; };
        worldHooks.sendWalkRequest = [](uint8_t, uint8_t, uint32_t) {};
        if (c.confirmedFirst) {
            kvtest::deliverToHandler(sm::forcedStep(2));
        } else {
            ASSERT_TRUE(SendWalkRequest(3, 0, 1));
            for (int i = 0; i < 12 && w.player->x != c.shownX; ++i) SeamWorld::tick();
        }
        ASSERT_EQ(w.player->x, c.shownX);
        // Saved for a switch to another shard now, the place is the map's cell.
        {
            CClientSock* socket = ShardConnections::Create();
            ShardConnection* record = ShardConnections::Add(socket, "Seam");
            CClientSock* const current = g_currentSocket;
            g_currentSocket = socket;
            CApp::SaveConnectionState();
            g_currentSocket = current;
            EXPECT_EQ(record->x, c.centreAfter);
            EXPECT_EQ(record->y, Y);
            ShardConnections::Drop(socket);
            ShardConnections::Collect();
        }
        kvtest::deliverToHandler(sm::season(2, 1));
        EXPECT_EQ(MapManager::GetCenterX(), c.centreAfter);
        EXPECT_EQ(MapManager::GetCenterY(), Y);
        EXPECT_EQ(w.player->x, c.centreAfter);
        const CDrawItem* under = landAt(c.centreAfter, Y);
        ASSERT_NE(under, nullptr) << "the land is loaded again";
        const int32_t mapX = c.centreAfter == 0 ? 0 : 5119;
        EXPECT_EQ(under->z, c.centreAfter == 0 ? FIRST_COLUMNS_Z : 5) << "the land of map cell " << mapX;
        EXPECT_NE(landAt(c.centreAfter + 18, Y), nullptr);
        EXPECT_NE(landAt(c.centreAfter - 18, Y), nullptr);
        CDynamicObj* item = CObjectManager::FindObject(kvtest::seam::STONE);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->x, c.itemAfter);
    }
}

// A wide house just beyond the seam (its middle 25 cells from the player, a part 12 cells
// back toward the player) stands whole: placed beside the player, not released.
TEST(SeamCells, AWideHouseJustBeyondTheSeamStands) {
    constexpr uint32_t WIDE = 0x40005300;
    SeamLand w(5100);
    sm::WorldItem house;
    house.serial = WIDE;
    house.graphic = uint16_t(0x4000 + kvtest::seam::WIDE_HOUSE);
    house.x = 5;
    house.y = Y;
    kvtest::deliverToHandler(sm::worldItem(house));
    SeamWorld::tick();
    CDynamicObj* multi = CObjectManager::FindObject(WIDE);
    ASSERT_NE(multi, nullptr) << "released";
    EXPECT_EQ(multi->x, 5125);
    ASSERT_TRUE(multi->multiComponents && multi->multiComponents->first);
    bool near = false;
    for (auto* e = multi->multiComponents->first; e; e = e->next) near |= e->obj->x == 5113 && e->obj->inList;
    EXPECT_TRUE(near) << "the part 13 cells from the player stands in view";
}

} // namespace
