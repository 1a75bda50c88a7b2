// The player crosses the seam of the world's wrapping part: the centre jumps by the map's
// height, and everything placed in the old frame moves with it. A mobile walking across the
// player's view, a house whose far part is out of the world, an item picked up from the
// ground and the view itself keep their places, all through the server's messages.
#include "SeamWorld.h"
#include "support/MessageDelivery.h"
#include "support/WorldScene.h"
#include "support/datagen/MultiFiles.h"
#include "support/datagen/WalkingFixture.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/WorldMessages.h"

#include "app/ServerMessages.h"
#include "core/AppState.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "ui/CGumpManager.h"
#include "ui/CMissileGump.h"
#include "world/CMobile.h"
#include "world/DrawPass.h"
#include "world/LandTile.h"
#include "world/CObjectManager.h"
#include "world/MapGeometry.h"
#include "world/MapManager.h"
#include "world/MultiComponents.h"
#include "world/Movement.h"
#include "world/PlayerView.h"
#include "world/TileData.h"
#include "world/Walking.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using kvtest::WalkingFixture;
namespace sm = kvtest::shardmsg;

using kvtest::SeamWorld;
using namespace kvtest::seam;

TEST(WrapSeam, WhatStoodInTheOldFrameKeepsItsPlaceAcrossTheSeam) {
    SeamWorld w;
    // A walker two cells north-east, with two steps south still to play.
    SeamWorld::mobileAt(X + 2, 4093, 4, true);
    SeamWorld::mobileAt(X + 2, 4094, 4);
    SeamWorld::mobileAt(X + 2, 4095, 4);
    auto* walker = static_cast<CMobile*>(CObjectManager::FindObject(WALKER));
    ASSERT_NE(walker, nullptr);
    ASSERT_EQ(walker->queuedCount, 2);
    // A house across the seam, at row 5: placed beside the centre, its far part 21 rows
    // from the player and out of the world after a tick.
    sm::WorldItem house;
    house.serial = HOUSE_SERIAL;
    house.graphic = uint16_t(0x4000 + HOUSE);
    house.x = X - 3;
    house.y = 5;
    kvtest::deliverToHandler(sm::worldItem(house));
    CDynamicObj* multi = CObjectManager::FindObject(HOUSE_SERIAL);
    ASSERT_TRUE(multi && multi->multiComponents && multi->multiComponents->first);
    EXPECT_EQ(multi->y, 4096 + 5);
    CObj* farPart = multi->multiComponents->first->obj;
    // A stone picked up from the ground beside the player.
    sm::WorldItem stone;
    stone.serial = STONE;
    stone.x = X - 1;
    stone.y = 4094;
    kvtest::deliverToHandler(sm::worldItem(stone));
    ASSERT_NE(CObjectManager::FindObject(STONE), nullptr);
    CObjectManager::GetObject(CObjectManager::FindObject(STONE), 1);
    ASSERT_EQ(CObjectManager::FindObject(STONE), nullptr);
    SeamWorld::tick();
    ASSERT_EQ(farPart->notInWorld, 1);
    ASSERT_EQ(farPart->y, 4096 + 20);
    const int32_t walkerY = walker->y;

    // The server moves the player one cell south, over the seam.
    kvtest::deliverToHandler(sm::forcedStep(4));
    ASSERT_EQ(MapManager::GetCenterY(), 0);
    EXPECT_EQ(walker->y, walkerY - 4096);
    EXPECT_EQ(walker->previousY, 4093 - 4096);
    ASSERT_EQ(walker->queuedCount, 1);
    EXPECT_EQ(walker->queue[0].y, 4095 - 4096);
    EXPECT_EQ(farPart->y, 20);
    EXPECT_EQ(multi->y, 5);
    // The view's corner moved with the cells: it is where the player's cell puts it.
    const ViewOffsetXY v = PlayerViewOffset(w.player->x, w.player->y, w.player->drawnHeight, 0, 0);
    EXPECT_EQ(ViewOffset.x, v.x);
    EXPECT_EQ(ViewOffset.y, v.y);
    const ViewOffsetXY before = ViewOffset;

    // The walker plays its last step cell by cell and stays; the player's step scrolls the
    // view by one cell only.
    for (int i = 0; i < 12; ++i) {
        const int32_t y = walker->y;
        SeamWorld::tick();
        ASSERT_EQ(CObjectManager::FindObject(WALKER), walker) << "released at tick " << i;
        EXPECT_LE(std::abs(walker->y - y), 1) << i;
    }
    EXPECT_EQ(walker->y, -1);
    EXPECT_EQ(w.player->y, 0);
    EXPECT_EQ(ViewOffset.x - before.x, -22);
    EXPECT_EQ(ViewOffset.y - before.y, 22);
    // A move sent after the crossing, at row 0, is the next cell.
    SeamWorld::mobileAt(X + 2, 0, 4);
    SeamWorld::tick();
    EXPECT_EQ(walker->y, 0);
    EXPECT_GT(walker->stepFramesLeft, 0);

    // Refused, the stone goes back to its cell beside the seam and stays.
    kvtest::deliverToHandler(sm::pickUpRefused(0));
    CDynamicObj* back = CObjectManager::FindObject(STONE);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->y, 4094 - 4096);
    SeamWorld::tick();
    EXPECT_EQ(CObjectManager::FindObject(STONE), back);

    // Two cells further south the house's far part comes within 18 cells and is back.
    for (int n = 0; n < 2; ++n) {
        kvtest::deliverToHandler(sm::forcedStep(4));
        for (int i = 0; i < 6; ++i) SeamWorld::tick();
    }
    ASSERT_EQ(MapManager::GetCenterY(), 2);
    EXPECT_EQ(farPart->notInWorld, 0);
    EXPECT_EQ(farPart->inList, 1);
    EXPECT_EQ(farPart->y, 20);
    CGumpManager::CloseAllGumps();
    CGumpManager::FreeClosedGumps();
}

// A moving effect flies from the ground at the seam to the walker while the player crosses:
// it keeps flying over the cells between, in the new frame, until it reaches the walker.
TEST(WrapSeam, AnEffectInFlightKeepsItsCourse) {
    SeamWorld w;
    SeamWorld::mobileAt(X + 2, 4092, 4, true);
    auto* walker = static_cast<CMobile*>(CObjectManager::FindObject(WALKER));
    ASSERT_NE(walker, nullptr);
    sm::Effect e;
    e.type = 0;
    e.target = WALKER;
    e.graphic = 0x36D4;
    e.fromX = X - 4;
    e.fromY = 4095;
    e.speed = 1;
    kvtest::deliverToHandler(sm::graphicEffect(e));
    auto effect = [] {
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsMissileGump()) return static_cast<CMissileGump*>(g);
        return static_cast<CMissileGump*>(nullptr);
    };
    ASSERT_TRUE(effect() && effect()->drawPart);
    CGumpManager::Update();
    kvtest::deliverToHandler(sm::forcedStep(4));
    ASSERT_EQ(MapManager::GetCenterY(), 0);
    int flights = 0;
    for (int i = 0; i < 200 && effect(); ++i) {
        SeamWorld::tick();
        CGumpManager::Update();
        CGumpManager::FreeClosedGumps();
        CMissileGump* now = effect();
        if (!now || !now->drawPart) break;
        ++flights;
        const CMissileDrawItem* part = now->drawPart;
        ASSERT_GE(part->y, walker->y - 1) << i;
        ASSERT_LE(part->y, 0) << i;
        ASSERT_GE(part->x, X - 4) << i;
        ASSERT_LE(part->x, X + 2) << i;
    }
    EXPECT_GT(flights, 2);
    CGumpManager::CloseAllGumps();
    CGumpManager::FreeClosedGumps();
}

// Statics of one graphic at a cell of the frame, and in all.
constexpr uint16_t PEBBLE = 0x1363;
int staticsAt(int32_t x, int32_t y, uint16_t graphic = PEBBLE) {
    int n = 0;
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext)
        n += !o->IsDynamic() && o->graphic == graphic && o->x == x && o->y == y;
    return n;
}
int staticsOf(uint16_t graphic) {
    int n = 0;
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext) n += !o->IsDynamic() && o->graphic == graphic;
    return n;
}
int allStatics() {
    int n = 0;
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext) n += !o->IsDynamic();
    return n;
}
// To and fro over the seam at the map's last row: the statics on either side are there
// once each, from the first frame on (those beyond the seam too), however often the player
// crosses.
TEST(WrapSeam, StaticsBesideTheSeamAreThereOnceHoweverOftenThePlayerCrosses) {
    SeamWorld w(X, 4095, {{X + 1, 4090, 0, PEBBLE}, {X + 1, 3, 0, PEBBLE}});
    EXPECT_EQ(staticsAt(X + 1, 4090), 1);
    EXPECT_EQ(staticsAt(X + 1, 4096 + 3), 1) << "the statics beyond the seam";
    const int all = allStatics();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        w.player->direction = 4;
        SeamWorld::stepOver(4);
        ASSERT_EQ(MapManager::GetCenterY(), 0);
        EXPECT_EQ(staticsAt(X + 1, 4090 - 4096), 1);
        EXPECT_EQ(staticsAt(X + 1, 3), 1);
        EXPECT_EQ(staticsOf(PEBBLE), 2);
        EXPECT_EQ(allStatics(), all);
        w.player->direction = 0;
        SeamWorld::stepOver(0);
        ASSERT_EQ(MapManager::GetCenterY(), 4095);
        EXPECT_EQ(staticsAt(X + 1, 4090), 1);
        EXPECT_EQ(staticsAt(X + 1, 4096 + 3), 1);
        EXPECT_EQ(staticsOf(PEBBLE), 2);
        EXPECT_EQ(allStatics(), all);
    }
}

// At the x seam the frame east of 5119 shows the map's first columns, statics and all; the
// statics of the map's eastern part (a wall at 5120) stay out of it and do not stop the
// step over the seam. Around a centre in the eastern part the statics of the wrapping part
// west of 5120 stay out as its land does.
TEST(WrapSeam, TheFrameAcrossTheXSeamShowsTheWrappedBlocksStatics) {
    constexpr int32_t Y = 20;
    const std::vector<kvtest::StaticItem> statics = {
        {5120, Y, 0, kvtest::WalkGraphic::WALL}, // the eastern part's first column
        {5122, Y + 1, 0, PEBBLE},                // and beside it
        {2, Y + 1, 0, PEBBLE},                   // the wrapping part's first columns
        {5117, Y + 1, 0, PEBBLE},                // and its last
    };
    SeamWorld w(5119, Y, statics);
    EXPECT_EQ(staticsOf(kvtest::WalkGraphic::WALL), 0);
    EXPECT_EQ(staticsAt(5120 + 2, Y + 1), 1) << "cell 2 beside the seam";
    EXPECT_EQ(staticsAt(5117, Y + 1), 1);
    EXPECT_EQ(staticsOf(PEBBLE), 2);
    w.player->direction = 2;
    SeamWorld::stepOver(2);
    ASSERT_EQ(MapManager::GetCenterX(), 0) << "the step over the seam is taken";
    EXPECT_EQ(staticsOf(kvtest::WalkGraphic::WALL), 0);
    EXPECT_EQ(staticsAt(2, Y + 1), 1);
    EXPECT_EQ(staticsAt(5117 - 5120, Y + 1), 1);
    EXPECT_EQ(staticsOf(PEBBLE), 2);

    // Put back (0x20) and then into the eastern part beside the line between the parts:
    // there its own statics, and nothing of the part west of it.
    auto placeAt = [&](uint16_t x) { w.placePlayer(x, Y); };
    placeAt(5118);
    ASSERT_EQ(MapManager::GetCenterX(), 5118);
    EXPECT_EQ(staticsAt(5120 + 2, Y + 1), 1);
    EXPECT_EQ(staticsOf(PEBBLE), 2);
    placeAt(5121);
    ASSERT_EQ(MapManager::GetCenterX(), 5121);
    EXPECT_EQ(staticsAt(5120, Y, kvtest::WalkGraphic::WALL), 1);
    EXPECT_EQ(staticsAt(5122, Y + 1), 1);
    EXPECT_EQ(staticsOf(PEBBLE), 1);
}

// The server puts the player a few cells over the seam (0x20): what stands near, a mobile,
// an item and the statics, is beside the player in the new frame, once, and still there after
// the world ticks; and so on the jump back.
TEST(WrapSeam, AShortJumpOverTheSeamKeepsWhatStandsNear) {
    constexpr int32_t Y = 20;
    constexpr uint32_t ITEM = 0x40005200;
    SeamWorld w(5117, Y, {{5115, Y + 2, 0, PEBBLE}, {1, Y + 2, 0, PEBBLE}});
    SeamWorld::mobileAt(5114, Y, 4, true);
    sm::WorldItem item;
    item.serial = ITEM;
    item.x = 3;
    item.y = Y - 1;
    kvtest::deliverToHandler(sm::worldItem(item));
    CDynamicObj* coin = CObjectManager::FindObject(ITEM);
    ASSERT_NE(coin, nullptr);
    ASSERT_EQ(coin->x, 5123);
    struct Jump {
        int32_t to, walkerX, coinX, westX, eastX;
    } jumps[] = {{2, 5114 - 5120, 3, 5115 - 5120, 1}, {5118, 5114, 5123, 5115, 5121}, {5119, 5114, 5123, 5115, 5121}};
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.to);
        sm::PlayerUpdate p;
        p.serial = w.player->serial;
        p.x = uint16_t(j.to);
        p.y = Y;
        kvtest::deliverToHandler(sm::playerUpdate(p));
        ASSERT_EQ(MapManager::GetCenterX(), j.to);
        for (int i = 0; i < 4; ++i) SeamWorld::tick();
        auto* walker = static_cast<CMobile*>(CObjectManager::FindObject(WALKER));
        ASSERT_NE(walker, nullptr) << "the walker was released";
        EXPECT_EQ(walker->x, j.walkerX);
        EXPECT_EQ(walker->inList, 1);
        ASSERT_EQ(CObjectManager::FindObject(ITEM), coin);
        EXPECT_EQ(coin->x, j.coinX);
        EXPECT_EQ(coin->inList, 1);
        EXPECT_EQ(staticsAt(j.westX, Y + 2), 1);
        EXPECT_EQ(staticsAt(j.eastX, Y + 2), 1);
        EXPECT_EQ(staticsOf(PEBBLE), 2);
    }
}

// Effects at points across the seam (0x70 and 0xC0, fixed and moving) are placed beside the
// player, where the view shows them.
TEST(WrapSeam, EffectsAcrossTheSeamArePlacedBesideThePlayer) {
    constexpr int32_t Y = 20;
    struct Case {
        const char* what;
        bool hued;
        uint8_t type;
        int16_t fromX, toX;
        int32_t centre, partX, targetX;
    } cases[] = {
        {"fixed, 0x70", false, 2, 3, 0, 5117, 5123, 0},
        {"fixed, 0xC0", true, 2, 5115, 0, 2, 5115 - 5120, 0},
        {"moving, 0x70", false, 0, 5116, 4, 5118, 5116, 5124},
        {"moving, 0xC0", true, 0, 2, 5110, 1, 2, 5110 - 5120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeamWorld w(c.centre, Y);
        sm::Effect e;
        e.type = c.type;
        e.graphic = 0x36D4;
        e.fromX = c.fromX;
        e.fromY = Y;
        e.toX = c.toX;
        e.toY = Y + 1;
        e.speed = 1;
        e.duration = 20;
        kvtest::deliverToHandler(c.hued ? sm::huedEffect(e) : sm::graphicEffect(e));
        CMissileGump* effect = nullptr;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsMissileGump()) effect = static_cast<CMissileGump*>(g);
        ASSERT_TRUE(effect && effect->drawPart);
        EXPECT_EQ(effect->drawPart->x, c.partX);
        EXPECT_EQ(effect->drawPart->y, Y);
        if (c.type == 0) {
            EXPECT_EQ(effect->targetPoint.x, c.targetX);
        }
        // Within the view: its place on the screen is near the player's.
        const int32_t vx = effect->x, vy = effect->y;
        EXPECT_LT(std::abs(vx - 320), 500) << vx;
        EXPECT_LT(std::abs(vy - 240), 500) << vy;
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
    }
}

} // namespace

namespace {
// The graphics of the land tiles listed at a cell.
std::vector<int32_t> landAt(int32_t x, int32_t y) {
    std::vector<int32_t> g;
    for (CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->nextDraw)
        if (e->IsLand() && e->x == x && e->y == y) g.push_back(static_cast<CLandTile*>(e)->graphic);
    return g;
}
} // namespace

// A jump (0x20) over the line between the map's two parts, a few cells across it: the land
// and the mobiles of the part left are not kept in the frame of the part arrived in, where
// their cells are the other part's (the land west of 5120 made for the eastern part is the
// empty graphic; a mobile at 5 shown beside the seam at 5125 is not at the eastern 5125).
TEST(WrapSeam, AJumpBetweenTheMapsPartsKeepsNothingOfThePartLeft) {
    constexpr int32_t Y = 20;
    constexpr int32_t EMPTY_LAND = 580;
    SeamWorld w(5121, Y);
    auto placeAt = [&](uint16_t x) { w.placePlayer(x, Y); };
    auto walker = [] { return CObjectManager::FindObject(WALKER); };
    ASSERT_EQ(landAt(5110, Y), std::vector<int32_t>{EMPTY_LAND});
    SeamWorld::mobileAt(5125, Y, 4, true);
    ASSERT_NE(walker(), nullptr);

    placeAt(5118);
    ASSERT_EQ(MapManager::GetCenterX(), 5118);
    EXPECT_EQ(landAt(5110, Y), std::vector<int32_t>{MapManager::GetLandGraphic(MapCell(5110, Y))}) << "the wrapping part's land";
    EXPECT_TRUE(!walker() || walker()->x != 5125) << "the eastern mobile is not shown at cell 5 beside the seam";
    for (int i = 0; i < 3; ++i) SeamWorld::tick();

    SeamWorld::mobileAt(5, Y, 4, !walker());
    ASSERT_NE(walker(), nullptr);
    ASSERT_EQ(walker()->x, 5125);
    placeAt(5121);
    ASSERT_EQ(MapManager::GetCenterX(), 5121);
    EXPECT_TRUE(!walker() || walker()->x != 5125) << "the mobile at 5 is not shown in the eastern part";
    EXPECT_EQ(landAt(5110, Y), std::vector<int32_t>{EMPTY_LAND});
    EXPECT_EQ(landAt(5125, Y).size(), 1u);
}
