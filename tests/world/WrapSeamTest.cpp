// The player crosses the seam of the world's wrapping part: the centre jumps by the map's
// height, and everything placed in the old frame moves with it. A mobile walking across the
// player's view, a house whose far part is out of the world, an item picked up from the
// ground and the view itself keep their places, all through the server's messages.
#include "support/HookScope.h"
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
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/MultiComponents.h"
#include "world/Movement.h"
#include "world/PlayerView.h"
#include "world/TileData.h"
#include "world/Walking.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using kvtest::WalkingFixture;
namespace sm = kvtest::shardmsg;

constexpr int32_t HOUSE = 5;
constexpr uint32_t WALKER = 0x200, HOUSE_SERIAL = 0x40005000, STONE = 0x40005100;
constexpr int32_t X = 32;

// The walking ground's columns, the player on the map's last row facing south.
struct SeamWorld : kvtest::WorldScene {
    WalkingFixture fixture;
    kvtest::HookScope<WorldHooks> hookScope{worldHooks};
    kvtest::TestPlayer* player = nullptr;

    SeamWorld() {
        fixture.write(dir().path());
        // A house with one part 15 cells south of its middle.
        EXPECT_TRUE(kvtest::writeMultiFiles(dir().path(), {{HOUSE, {{1, 0, 0, 0, 0}, {kvtest::WalkGraphic::WALL, 0, 15, 0, 1}}}}));
        openData();
        GraphicManager::startup();
        TileData::LoadFile(dir().file("tiledata.mul").c_str());
        ServerMessages::Install();
        AppState::inWorld = true;
        worldHooks.sendPickUp = [](uint32_t, uint16_t) {};
        worldHooks.startDrag = [] {};
        player = makePlayer(X, 4095, 0);
        player->direction = 4;
        MapManager::SetCenter(X, 4095, 0, 0);
        ResetWalkState();
        player->UpdateStepPosition();
    }
    ~SeamWorld() {
        ResetWalkState();
        CObjectManager::pickup = {};
        CObjectManager::holding = false;
        CObjectManager::RemoveAllButPlayer();
        AppState::inWorld = false;
    }
    static void mobileAt(uint16_t x, uint16_t y, uint8_t direction, bool first = false) {
        sm::Mobile m;
        m.serial = WALKER;
        m.x = x;
        m.y = y;
        m.direction = direction;
        kvtest::deliverToHandler(first ? sm::incomingMobile(m, {}) : sm::mobileMoving(m));
    }
    // A world tick: the player's walking and every object's movement.
    static void tick() {
        UpdateWalking();
        CObjectManager::UpdateMovement();
    }
};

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

} // namespace
