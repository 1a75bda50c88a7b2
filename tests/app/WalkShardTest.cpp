// The player's walking against the scripted test shard: the requests on the wire, the
// confirmations that move the map centre, the refusals that put the player back, the one
// resynchronisation a lost step brings, and the queue's bound.
#include "app/MacroActions.h"
#include "core/AppState.h"
#include "net/CClientSock.h"
#include "net/WalkMessages.h"
#include "support/ShardClient.h"
#include "support/WorldScene.h"
#include "support/datagen/WalkingFixture.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/TestShard.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/TileData.h"
#include "world/Walking.h"

#include <gtest/gtest.h>

namespace {

using kvtest::WalkingFixture;
using namespace kvtest::shardmsg;

class WalkShard : public ::testing::Test {
protected:
    kvtest::TestShard shard;
    kvtest::WorldScene scene;
    WalkingFixture fixture;
    CClientSock* sock = nullptr;
    kvtest::TestPlayer* player = nullptr;

    void SetUp() override {
        fixture.write(scene.dir().path());
        scene.openData();
        TileData::LoadFile(scene.dir().file("tiledata.mul").c_str());
        player = scene.makePlayer(WalkingFixture::CX, WalkingFixture::CY, 0);
        CObjectManager::SetPlayerSerial(1);
        player->direction = 2;
        MapManager::SetCenter(MapCell(WalkingFixture::CX, WalkingFixture::CY), 0, 0);
        ResetWalkState();
        ClearWalkResyncSent();
        sock = kvtest::connectClient(shard);
        ASSERT_NE(sock, nullptr);
        sock->SetGamePhase(true);
        sock->SetLoginKeystreamSuppressed(true);
        shard.setGamePhase(true);
    }
    void TearDown() override {
        kvtest::disconnectClient(shard);
        ResetWalkState();
    }
    // One step east from the keyboard, read by the shard.
    WalkRequest stepEast() {
        RequestKeyStep(3, 0);
        WalkRequest r;
        EXPECT_EQ(readWalk(shard, r), WalkRead::Step);
        return r;
    }
    // Sends a message and lets the client take it.
    void answer(const kvtest::Bytes& m) {
        ASSERT_TRUE(shard.sendMessage(m));
        shard.quietFor(60);
    }
};

TEST_F(WalkShard, AConfirmationMovesTheCentreAndSetsTheNotoriety) {
    player->AddWalkKey(0x11223344);
    const WalkRequest r = stepEast();
    EXPECT_EQ(r.direction, 2);
    EXPECT_FALSE(r.running);
    EXPECT_EQ(r.sequence, 0);
    EXPECT_EQ(r.key, 0x11223344u);
    answer(walkAccepted(r.sequence, 3));
    EXPECT_EQ(MapManager::GetCenterX(), WalkingFixture::CX + 1);
    EXPECT_EQ(player->notoriety, 3);
    EXPECT_EQ(GetWalkState().unconfirmed, 0);
    // The next request takes the next number and no key is left.
    const WalkRequest second = stepEast();
    EXPECT_EQ(second.sequence, 1);
    EXPECT_EQ(second.key, 0u);
}

TEST_F(WalkShard, AMacroWalkSteps) {
    // The macro names directions from NW (0) clockwise, so 3 is east: the player already faces
    // east, and the action must send a step, not only ask whether it would turn.
    CApp::Macro macro;
    macro.actionCount = 1;
    macro.actions[0].code = CApp::MACRO_WALK;
    macro.actions[0].argument = 3;
    AppState::inWorld = true;
    EXPECT_EQ(MacroActions::Execute(&macro, 0), 1);
    AppState::inWorld = false;
    WalkRequest r;
    ASSERT_EQ(readWalk(shard, r), WalkRead::Step);
    EXPECT_EQ(r.direction, 2);
    EXPECT_EQ(r.sequence, 0);
}

TEST_F(WalkShard, ARefusalPutsThePlayerAtItsPosition) {
    const WalkRequest r = stepEast();
    answer(walkRefused(r.sequence, 40, 20, 4, 5));
    EXPECT_EQ(MapManager::GetCenterX(), 40);
    EXPECT_EQ(MapManager::GetCenterY(), 20);
    EXPECT_EQ(player->x, 40);
    EXPECT_EQ(player->y, 20);
    EXPECT_EQ(player->z, 5);
    EXPECT_EQ(player->direction, 4);
    EXPECT_EQ(GetWalkState().length, 0);
    EXPECT_EQ(stepEast().sequence, 0);
}

TEST_F(WalkShard, ALostStepResynchronisesOnceUntilThePlayerUpdate) {
    stepEast();
    answer(walkAccepted(9, 1)); // never sent
    WalkRequest r;
    EXPECT_EQ(readWalk(shard, r), WalkRead::Resync);
    RequestKeyStep(3, 0); // blocked
    answer(walkAccepted(10, 1));
    EXPECT_EQ(readWalk(shard, r, 200), WalkRead::None);
    PlayerUpdate update;
    update.serial = 1;
    update.x = 20;
    update.y = 21;
    update.direction = 6;
    update.z = 0;
    answer(playerUpdate(update));
    EXPECT_EQ(player->x, 20);
    EXPECT_EQ(player->y, 21);
    EXPECT_EQ(MapManager::GetCenterX(), 20);
    EXPECT_FALSE(GetWalkState().blocked);
    // Walking goes on from sequence 0, and a new desynchronisation asks again.
    RequestKeyStep(7, 0);
    ASSERT_EQ(readWalk(shard, r), WalkRead::Step);
    EXPECT_EQ(r.sequence, 0);
    EXPECT_EQ(r.direction, 6);
    answer(walkAccepted(99, 1));
    EXPECT_EQ(readWalk(shard, r), WalkRead::Resync);
}

TEST_F(WalkShard, UnansweredRequestsStopAtFour) {
    for (int i = 0; i < 5; ++i) RequestKeyStep(3, 0);
    WalkRequest r;
    for (uint8_t i = 0; i < 4; ++i) {
        ASSERT_EQ(readWalk(shard, r), WalkRead::Step) << int(i);
        EXPECT_EQ(r.sequence, i);
    }
    EXPECT_EQ(readWalk(shard, r, 200), WalkRead::None);
}

TEST_F(WalkShard, ShortAndForeignMessagesAreDropped) {
    const WalkRequest r = stepEast();
    // Messages cut short reach no handler's fields; an update for another serial is ignored.
    const kvtest::Bytes refusal = walkRefused(r.sequence, 40, 20, 0, 0);
    PacketManager::HandleWalkRefused(refusal.data(), 7);
    PacketManager::HandlePlayerUpdate(refusal.data(), 8);
    PacketManager::HandleWalkAccepted(refusal.data(), 2);
    PlayerUpdate other;
    other.serial = 2;
    other.x = 5;
    answer(playerUpdate(other));
    EXPECT_EQ(player->x, WalkingFixture::CX);
    EXPECT_EQ(MapManager::GetCenterX(), WalkingFixture::CX);
    answer(walkAccepted(r.sequence, 1));
    EXPECT_EQ(MapManager::GetCenterX(), WalkingFixture::CX + 1);
}

} // namespace
