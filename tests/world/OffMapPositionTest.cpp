// A hostile server names the player's cell off the map: the player update (0x20) and the
// refused step (0x21) are dropped with a report and the player stays where it was, however
// often they come; and no step, forced (0x97) or the player's own, takes the centre off the
// map's eastern part.
#include "SeamWorld.h"
#include "support/ReportLog.h"

#include "render/DrawManager.h"
#include "world/DrawPass.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtest::SeamWorld;
namespace sm = kvtest::shardmsg;

int landTiles() {
    int n = 0;
    for (auto& row : DrawMapThingie::table)
        for (CDrawItem* head : row)
            for (CDrawItem* e = head; e; e = e->nextDraw) n += e->IsLand();
    return n;
}

// At most one land tile a cell of the draw lists.
constexpr int CELLS = 64 * 64;

struct Where {
    int32_t centreX, centreY, playerX, playerY;
    bool operator==(const Where&) const = default;
};
Where where(const SeamWorld& w) {
    return {MapManager::GetCenterX(), MapManager::GetCenterY(), w.player->x, w.player->y};
}
std::ostream& operator<<(std::ostream& o, const Where& w) {
    return o << "centre (" << w.centreX << ", " << w.centreY << "), player (" << w.playerX << ", " << w.playerY << ")";
}

TEST(OffMapPosition, AFloodOfPlayerUpdatesOffTheMapIsDroppedAndTheLandStaysBounded) {
    constexpr int32_t Y = 20;
    SeamWorld w(kvtest::seam::X, Y);
    const int land = landTiles();
    ASSERT_EQ(land, 37 * 37);
    const Where start = where(w);
    kvtest::ReportLog log;
    for (int i = 0; i < 600; ++i) w.placePlayer(uint16_t(40000 + (i & 1)), 40000);
    EXPECT_EQ(where(w), start);
    EXPECT_EQ(landTiles(), land);
    EXPECT_TRUE(log.saw(kvtest::kError,
                        "PacketManager::HandlePlayerUpdate: position (40001, 40000) outside the map; message dropped\n"));
    // A position on the map is taken as before.
    w.placePlayer(kvtest::seam::X + 3, Y);
    EXPECT_EQ(where(w), (Where{kvtest::seam::X + 3, Y, kvtest::seam::X + 3, Y}));
    EXPECT_LE(landTiles(), CELLS);
}

// Each cell just off the map, named by 0x20 and by 0x21, and then a step: the player stays put,
// and the step moves it by one cell (a centre at row 4096 of the wrapping part would shift
// the world by a whole map at every step).
TEST(OffMapPosition, EveryCellJustOffTheMapIsRefusedByBothMessages) {
    constexpr int32_t Y = 20;
    struct Case {
        const char* what;
        uint16_t x, y;
    } cases[] = {
        {"south of the wrapping part", 40, 4096},
        {"far south", 40, 65535},
        {"east of the eastern part", 6144, Y},
        {"south of the eastern part", 5200, 4096},
        {"far away", 40000, 40000},
    };
    for (const Case& c : cases) {
        for (const bool refusal : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (refusal ? ", 0x21" : ", 0x20"));
            SeamWorld w(kvtest::seam::X, Y);
            const Where start = where(w);
            kvtest::ReportLog log;
            if (refusal) kvtest::deliverToHandler(sm::walkRefused(0, c.x, c.y, 4, 0));
            else w.placePlayer(c.x, c.y);
            EXPECT_EQ(where(w), start);
            EXPECT_TRUE(log.sawPart("outside the map; message dropped"));
            w.player->direction = 4;
            SeamWorld::stepOver(4);
            EXPECT_EQ(where(w), (Where{start.centreX, start.centreY + 1, start.playerX, start.playerY + 1}));
            EXPECT_LE(landTiles(), CELLS);
        }
    }
}

// At the edges of the eastern part a step, forced by the server or the player's own, is
// refused: the player turns and stays, and the centre stays on the map.
TEST(OffMapPosition, NoStepLeavesTheEasternPart) {
    struct Case {
        const char* what;
        int32_t x, y;
        uint8_t direction;
    } cases[] = {
        {"east of 6143", 6143, 100, 2},
        {"north of row 0", 5500, 0, 0},
        {"south of row 4095", 5500, 4095, 4},
        {"west of 5120 into the wrapping part", 5120, 100, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeamWorld w(c.x, c.y);
        const Where start = where(w);
        w.player->direction = c.direction;
        SeamWorld::stepOver(c.direction);
        EXPECT_EQ(where(w), start);
        worldHooks.hasConnection = [] { return true; };
        worldHooks.sendWalkRequest = [](uint8_t, uint8_t, uint32_t) {};
        EXPECT_FALSE(SendWalkRequest(c.direction + 1, 0, 1));
        for (int i = 0; i < 12; ++i) SeamWorld::tick();
        EXPECT_EQ(where(w), start);
    }
}

// A mobile or an item the server names off the map is dropped with a report, and what it moves
// stays where it was: in 16 bits x 65535 would come out as -1, so that a mobile named there
// stood beside a player at x 3, on the map's column 5119 across the seam.
TEST(OffMapPosition, MobilesAndItemsNamedOffTheMapAreDropped) {
    constexpr int32_t X = 3, Y = 20;
    constexpr uint32_t ITEM = 0x40000077;
    struct Case {
        const char* what;
        uint8_t message;
        uint16_t x, y;
        const char* handler;
    } cases[] = {
        {"a mobile arriving east of the map", 0x78, 65535, Y, "HandleIncomingMobile"},
        {"a mobile arriving south of the map", 0x78, X, 65534, "HandleIncomingMobile"},
        {"a mobile moving east of the map", 0x77, 65533, Y, "HandleMobileMoving"},
        {"a mobile moving south of the map", 0x77, X + 1, 65535, "HandleMobileMoving"},
        {"an item moved south of the map", 0x1A, X + 1, Y + 4096, "HandleWorldItem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeamWorld w(X, Y);
        sm::WorldItem item;
        item.serial = ITEM;
        item.x = X + 1;
        item.y = Y;
        kvtest::deliverToHandler(sm::worldItem(item));
        if (c.message == 0x77) SeamWorld::mobileAt(X + 2, Y, 0, true);
        kvtest::ReportLog log;
        if (c.message == 0x1A) {
            item.x = c.x;
            item.y = c.y;
            kvtest::deliverToHandler(sm::worldItem(item));
        } else {
            SeamWorld::mobileAt(c.x, c.y, 0, c.message == 0x78);
        }
        for (int i = 0; i < 12; ++i) SeamWorld::tick();
        EXPECT_TRUE(log.saw(kvtest::kError, "PacketManager::" + std::string(c.handler) + ": position (" +
                                                std::to_string(c.x) + ", " + std::to_string(c.y) +
                                                ") outside the map; message dropped\n"));
        CDynamicObj* walker = CObjectManager::FindObject(kvtest::seam::WALKER);
        if (c.message == 0x78) {
            EXPECT_EQ(walker, nullptr);
        } else if (c.message == 0x77) {
            ASSERT_NE(walker, nullptr);
            EXPECT_EQ(walker->x, X + 2);
            EXPECT_EQ(walker->y, Y);
        }
        CDynamicObj* stone = CObjectManager::FindObject(ITEM);
        ASSERT_NE(stone, nullptr);
        EXPECT_EQ(stone->x, X + 1);
        EXPECT_EQ(stone->y, Y);
    }
}

} // namespace
