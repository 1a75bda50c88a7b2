/*
 * Drives the movement of mobiles and the clean-up of far objects through the world tick, on a fake
 * clock. A test puts a mobile in the scene with walker, queues moves for the same serial and lets
 * tick carry them out, then reads the result from the object. The recorder keeps the walk requests
 * sent out and holds answers the tick needs, such as who is in the party. The clock, the random
 * source and the opponent's serial are global, so the fixture resets them when it goes.
 */
#include "ObjectWorld.h"

#include "platform/Clock.h"
#include "platform/Random.h"
#include "render/GraphicManager.h"
#include "support/ObjectMessageRecorder.h"
#include "support/ReportCapture.h"
#include "support/datagen/RenderData.h"
#include "world/Movement.h"
#include "world/obj_mem.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kvtest;

namespace {

// The object scene with a fake clock and the movement's hooks recorded.
struct MovementWorld : ObjectWorld {
    ObjectMessageRecorder calls;
    MovementWorld() {
        plat::setFakeClock(true, 1000000);
        plat::setFakeSeconds(true, 5000);
        // A bad animation entry is reported only once, so the report is armed anew for each world;
        // otherwise a test would depend on what ran before it.
        CMobile::ResetFramesPerCellReport();
    }
    ~MovementWorld() {
        plat::setRandomSource(nullptr);
        plat::setFakeClock(false);
        plat::setFakeSeconds(false);
        CObjectManager::opponentSerial = 0;
    }
    // The animation-information table with these entries, the rest {4, 2}.
    void animInfo(const std::vector<std::pair<int, std::pair<int8_t, int8_t>>>& entries) {
        ASSERT_TRUE(writeBytes(dir().file("animinfo.mul"), makeAnimInfo(entries)));
        GraphicManager::startup();
    }
    // A frame of the world tick, 80 ms on.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            plat::advanceFakeClock(80);
            CObjectManager::UpdateMovement();
        }
    }
    CMobile* walker(uint32_t serial, int32_t x = 101, int32_t y = 101, int32_t z = 0, int32_t body = 400) {
        // For a serial not yet known this call creates the mobile in its cell. The helper below
        // makes the same call for a known one, whose move then waits for the next tick.
        CObjectManager::HandleMove(serial, body, 0, 0, MapCell(x, y), z, 0, 0, 0);
        return static_cast<CMobile*>(CObjectManager::FindObject(serial));
    }
    void queue(uint32_t serial, int32_t x, int32_t y, int32_t z, uint8_t direction, int32_t body = 400) {
        CObjectManager::HandleMove(serial, body, 0, 0, MapCell(x, y), z, direction, 0, 0);
    }
};

// Compares addresses and never reads through obj, so it may be asked about an object already
// released.
bool registered(const CDynamicObj* obj) {
    for (CDynamicObj* o = CObjectManager::registry.head; o; o = o->registryNext)
        if (o == obj) return true;
    return false;
}

// A step has 4 frames, and the offset is what remains of the way: on a diagonal 44 × 3 / 4 = 33
// after the first tick, then 22, 11 and 0. Along one axis it starts from 22 in both x and y, so
// 16.5 is cut to 16 and 5.5 to 5, towards zero for negative values as well.
TEST(Movement, AStepShrinksItsOffsetFrameByFrame) {
    struct Case {
        uint8_t direction;
        int32_t dx, dy;
        std::vector<std::pair<int32_t, int32_t>> offsets;
    } cases[] = {
        {1, 1, -1, {{33, 0}, {22, 0}, {11, 0}, {0, 0}}},
        {0, 0, -1, {{16, -16}, {11, -11}, {5, -5}, {0, 0}}},
        {3, 1, 1, {{0, 33}, {0, 22}, {0, 11}, {0, 0}}},
        {6, -1, 0, {{-16, -16}, {-11, -11}, {-5, -5}, {0, 0}}},
        // Only the low three bits pick the row: 13 is read as 5.
        {13, -1, 1, {{-33, 0}, {-22, 0}, {-11, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        MovementWorld w;
        CMobile* m = w.walker(0x101);
        ASSERT_NE(m, nullptr);
        w.queue(0x101, 101 + c.dx, 101 + c.dy, 0, c.direction);
        std::vector<std::pair<int32_t, int32_t>> seen;
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            w.tick();
            seen.push_back({m->stepOffsetX, m->stepOffsetY});
        }
        EXPECT_EQ(seen, c.offsets);
        EXPECT_EQ(m->x, 101 + c.dx);
        EXPECT_EQ(m->y, 101 + c.dy);
        // Seven bits are kept: 13 stays 13 here, although its row of offsets is that of 5.
        EXPECT_EQ(m->direction, c.direction & 0x7f);
        EXPECT_EQ(m->inList, 1);
    }
}

TEST(Movement, QueuedStepsFollowWithoutAPauseAndHighDropsTakeLonger) {
    MovementWorld w;
    CMobile* m = w.walker(0x101, 101, 101, 40);
    // A drop of 33 with 4 walking frames: 4 + 2 × 3 = 10 frames.
    w.queue(0x101, 102, 101, 7, 2);
    w.queue(0x101, 103, 101, 7, 2);
    w.tick();
    EXPECT_EQ(m->highStep, 1);
    EXPECT_EQ(m->highStepDrop, 33);
    EXPECT_EQ(m->GetFramesPerCell(), 10);
    EXPECT_EQ(m->stepFramesLeft, 9);
    // Nine ticks bring the 9 frames left to 0, and the last of them also takes the second step
    // from the queue and counts its first frame. That step is level at height 7, so it has the
    // usual 4 frames, of which 3 are left.
    w.tick(9);
    // The frame the first step ends, the second begins.
    EXPECT_EQ(m->x, 103);
    EXPECT_EQ(m->highStep, 0);
    EXPECT_EQ(m->stepFramesLeft, 3);
    EXPECT_EQ(m->queuedCount, 0);
}

TEST(Movement, JumpsAndTurnsHaveNoFramesAndLargeBodiesBecome50) {
    MovementWorld w;
    CMobile* jumper = w.walker(0x101);
    // Two cells away in one move, so it isn't walked and the mobile is simply set there.
    w.queue(0x101, 103, 101, 0, 2);
    CMobile* turner = w.walker(0x102, 105, 105);
    w.queue(0x102, 105, 105, 0, 4);
    CMobile* big = w.walker(0x103, 100, 104, 0, 1200);
    w.queue(0x103, 101, 104, 0, 2, 1200);
    w.tick();
    EXPECT_EQ(jumper->x, 103);
    EXPECT_EQ(jumper->stepFramesLeft, 0);
    EXPECT_EQ(jumper->stepOffsetX, 0);
    EXPECT_EQ(turner->direction, 4);
    EXPECT_EQ(turner->stepFramesLeft, 0);
    EXPECT_EQ(big->graphic, 50);
    EXPECT_EQ(big->stepFramesLeft, 3);
}

TEST(Movement, ABadWalkingEntryMovesAtOnceWithOneBox) {
    for (int8_t bad : {int8_t(0), int8_t(-3)}) {
        SCOPED_TRACE(int(bad));
        MovementWorld w;
        w.animInfo({{400, {bad, 2}}});
        ReportLog log;
        CMobile* m = w.walker(0x101);
        for (int i = 1; i <= 3; ++i) {
            w.queue(0x101, 101 + i, 101, 0, 2);
            w.tick();
            EXPECT_EQ(m->x, 101 + i);
            EXPECT_EQ(m->stepFramesLeft, 0);
            EXPECT_EQ(m->stepOffsetX, 0);
        }
        // Three steps met the bad entry but only one box is shown. Without a usable frame count,
        // each step ends in the tick that starts it and leaves no offset.
        ASSERT_EQ(log.boxes().size(), 1u);
        EXPECT_EQ(log.boxes()[0].caption, "UpdateMovement:");
    }
}

TEST(Movement, StandingMobilesFidgetOnlyWhileFewExist) {
    struct Case {
        int32_t mobiles;
        bool fidgets;
    } cases[] = {{20, true}, {21, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mobiles);
        MovementWorld w;
        plat::setRandomSource([] { return uint32_t(0); });
        std::vector<CMobile*> mobiles;
        for (int32_t i = 0; i < c.mobiles; ++i) mobiles.push_back(w.walker(0x200 + i, 95 + i % 10, 95 + i / 10));
        // They become standing after 2 s without activity, fidget after 15 s.
        w.tick(30);
        EXPECT_EQ(mobiles[0]->standing, 1);
        // The 30 ticks of 80 ms before were 2.4 s; these add 15.2 s, which takes the mobiles past
        // 15 s without activity.
        w.tick(190);
        int32_t animating = 0;
        for (CMobile* m : mobiles) animating += m->anim.animating;
        EXPECT_EQ(animating > 0, c.fidgets);
        if (c.fidgets) {
            EXPECT_EQ(mobiles[0]->anim.action, 6);
            EXPECT_EQ(mobiles[0]->anim.frameCount, 5);
        }
    }
}

// The random value picks between two actions of a body: for 400, 1 gives action 5 and 0 gives
// action 6.
TEST(Movement, IdleActionsByBody) {
    struct Case {
        int32_t body;
        uint32_t r;
        int32_t action, frames;
        bool pingPong;
    } cases[] = {
        {21, 1, 17, 5, true},  {21, 0, 18, 5, true},  {5, 0, 17, 5, false},   {100, 1, 17, 5, false},
        {100, 0, 18, 5, false}, {150, 1, 3, 15, false}, {199, 0, 4, 20, false}, {200, 1, 9, 5, false},
        {399, 0, 10, 3, false}, {400, 1, 5, 5, true},  {400, 0, 6, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.body << " r " << c.r);
        MovementWorld w;
        static uint32_t s_r;
        s_r = c.r;
        plat::setRandomSource([] { return s_r; });
        CMobile* m = w.walker(0x101, 101, 101, 0, c.body);
        // One millisecond more than 15 s is enough for the action to start; the exact 15000
        // further down is not.
        m->lastActivity = plat::getTickCount() - 15001;
        CObjectManager::RandomIdleAction(m);
        EXPECT_EQ(m->anim.animating, 1);
        EXPECT_EQ(m->anim.action, c.action);
        EXPECT_EQ(m->anim.frameCount, c.frames);
        EXPECT_EQ(m->anim.pingPong != 0, c.pingPong);
        // Never within 15 s of activity, never while mounted.
        m->StopAnimation();
        m->lastActivity = plat::getTickCount() - 15000;
        CObjectManager::RandomIdleAction(m);
        EXPECT_EQ(m->anim.animating, 0);
    }
}

TEST(Movement, FarObjectsAreReleasedButPartyMembersHidden) {
    MovementWorld w;
    CMobile* friendly = w.walker(0x101, 110, 100);
    CMobile* stranger = w.walker(0x102, 110, 102);
    CDynamicObj* bag = w.container(0x40000001);
    CDynamicObj* coin = CObjectManager::MakeObject(0x40000002, G::COIN, 0);
    CContainerObj::AddContent(coin, static_cast<CContainerObj*>(bag), 10, 10, 0);
    bag->MoveTo(110, 104, 0);
    w.calls.partyMembers.insert(0x101);
    // The map centre moves 19 cells away from them.
    MapManager::SetCenter(MapCell(91, 100), 0, 0);
    w.tick();
    // The party member survives as an object: it stays registered and is only marked as hidden and
    // out of the world.
    EXPECT_TRUE(registered(friendly));
    EXPECT_EQ(friendly->shown, 0);
    EXPECT_EQ(friendly->notInWorld, 1);
    EXPECT_EQ(CObjectManager::FindObject(0x102), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000001), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000002), nullptr);
    (void)stranger;
    (void)coin;
    // A later tick leaves the hidden one alone.
    w.tick();
    EXPECT_TRUE(registered(friendly));
}

TEST(Movement, ADyingMobileEndedByItsMoveIsReleasedWithItsEquipment) {
    MovementWorld w;
    // Created first, so the registry walk reaches it after the dying mobile and what that one
    // wears.
    CMobile* later = w.walker(0x104, 99, 99);
    w.queue(0x104, 100, 99, 0, 2);
    // The equipment is older than the mobile: it follows the mobile in the registry walk.
    CDynamicObj* worn[3];
    // New objects go to the head of the registry, so the walk meets the mobile and then worn[2],
    // worn[1] and worn[0]. Releasing the mobile takes all three with it, so a walk that had merely
    // noted the next object beforehand would go on from a released one.
    for (uint32_t i = 0; i < 3; ++i) worn[i] = NewDynamicObj(0x40000010 + i, G::SHIRT, 0);
    CMobile* dying = w.walker(0x101);
    ASSERT_EQ(dying->registryNext, worn[2]);
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(CMobile::Equip(worn[i], dying, 5 + int32_t(i)));
    CMobile::StartDeath(dying, 0x40000099, 0);
    const uint32_t dyingSerial = dying->serial;
    // The server moves it meanwhile: the move ends its death action and with it the mobile.
    CDynamicObj* moved = dying;
    // The death gave the mobile another serial. Its old one is lent back for the call, so that the
    // move is queued on this mobile instead of creating a new one.
    moved->serial = 0x101;
    w.queue(0x101, 102, 101, 0, 2);
    moved->serial = dyingSerial;
    ASSERT_GT(dying->queuedCount, 0);
    w.tick();
    EXPECT_FALSE(registered(moved));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(CObjectManager::FindObject(0x40000010 + i), nullptr);
    // The walk went on to the rest of the registry.
    EXPECT_EQ(later->x, 100);
}

// The request is the direction from the player's cell to the opponent's: from 100, 100 to 105, 100
// it is 2, and to 95, 105 it is 5. An opponent on the same cell gives 7, and a step still pending
// holds the turn back.
TEST(Movement, ThePlayerFacesItsOpponentInWarMode) {
    struct Case {
        int32_t ox, oy;
        bool pending;
        uint32_t secondsSinceWalk;
        int32_t request; // -1: none
    } cases[] = {
        {105, 100, false, 10, 2}, {100, 95, false, 10, 0},  {95, 105, false, 10, 5}, {95, 95, false, 10, 7},
        {100, 100, false, 10, 7}, {105, 100, true, 10, -1}, {105, 100, false, 3, -1}, {105, 100, false, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ox << "," << c.oy << " pending " << c.pending << " after "
                                        << c.secondsSinceWalk);
        MovementWorld w;
        TestPlayer* player = w.makePlayer(100, 100, 0);
        // None of the requested directions is 4, so in no case does the player face its opponent
        // already.
        player->direction = 4;
        player->standing = 1;
        player->warMode = 1;
        w.walker(0x101, c.ox, c.oy);
        CObjectManager::opponentSerial = 0x101;
        w.calls.stepsPending = c.pending;
        // The turn waits until 4 s have passed since the last walk: the case with 3 asks for
        // nothing, the one with 4 does.
        w.calls.lastWalkSecond = plat::secondsNow() - c.secondsSinceWalk;
        w.tick();
        if (c.request < 0) {
            EXPECT_TRUE(w.calls.walkRequests.empty());
        } else {
            EXPECT_EQ(w.calls.walkRequests, std::vector<int32_t>{c.request});
        }
    }
}

TEST(Movement, MultiComponentsLeaveAndReenterTheWorldByDistance) {
    MovementWorld w;
    CObj* part = NewStaticObj(G::CRATE);
    part->PlaceAt(110, 100, 0);
    part->SetMultiComponent();
    AddMultiComp(part);
    MapManager::SetCenter(MapCell(80, 100), 0, 0);
    w.tick();
    // At 30 cells from the centre the part is only marked as out of the world, not released, so it
    // can return at 10 cells with its position kept.
    EXPECT_EQ(part->notInWorld, 1);
    MapManager::SetCenter(MapCell(100, 100), 0, 0);
    w.tick();
    EXPECT_EQ(part->notInWorld, 0);
    EXPECT_EQ(part->x, 110);
    part->Release();
}

} // namespace
