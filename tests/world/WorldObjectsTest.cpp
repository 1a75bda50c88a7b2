#include "core/AppState.h"
#include "render/DrawManager.h"
#include "world/thelightthingie.h"
#include "support/WorldScene.h"
#include "world/CObjectManager.h"
#include "world/LandTile.h"
#include "world/TileData.h"
#include "core/Settings.h"
#include "world/obj_mem.h"
#include "world/CMobile.h"
#include "world/objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

bool inList(CObj* head, CObj* obj, CObj* CObj::*next) {
    for (CObj* o = head; o; o = o->*next)
        if (o == obj) return true;
    return false;
}

TEST(NormalizeHue, IndexZeroAndOutOfTable) {
    struct Case {
        uint16_t in, out;
    } cases[] = {{0x8000, 0x8000}, {0x0000, 0x0000}, {0x4000, 0x0000}, {3000, 1},     {0xC000 | 3000, 0xC001},
                 {0x8000 | 3500, 0x8001}, {2999, 2999}, {0x8000 | 5, 0x8005}, {0x3fff, 1}};
    for (const auto& c : cases) EXPECT_EQ(NormalizeHue(c.in), c.out) << std::hex << c.in;
}

TEST(Pools, StaticBlocksGrowByFiveHundredTwelve) {
    kvtest::WorldScene scene;
    const PoolCounters before = ObjMem::staticPool;
    std::vector<CObj*> taken;
    // Drain what is free (the free list may hold more than capacity - live: multi components
    // made singly are released into it), up to the object that makes a new block; 511 more
    // come from that block, the 512th makes the next one.
    while (ObjMem::staticPool.capacity == before.capacity && taken.size() < 100000) taken.push_back(NewStaticObj(100));
    // No block is made while a free one is left.
    EXPECT_GT(int32_t(taken.size()), before.capacity - before.live);
    EXPECT_EQ(ObjMem::staticPool.capacity, before.capacity + 512);
    for (int32_t i = 0; i < 511; ++i) taken.push_back(NewStaticObj(100));
    EXPECT_EQ(ObjMem::staticPool.capacity, before.capacity + 512);
    taken.push_back(NewStaticObj(100));
    EXPECT_EQ(ObjMem::staticPool.capacity, before.capacity + 1024);
    EXPECT_EQ(ObjMem::staticPool.live, before.live + int32_t(taken.size()));
    for (CObj* o : taken) o->Release();
    EXPECT_EQ(ObjMem::staticPool.live, before.live);
    EXPECT_EQ(ObjMem::staticPool.capacity, before.capacity + 1024);
}

#if defined(__SANITIZE_ADDRESS__)
// Hands out every free land tile and one whole new block, then lets go of all of them.
[[gnu::noinline]] void takeAndForgetAWholeLandBlock() {
    const int32_t capacity = ObjMem::landPool.capacity;
    std::vector<CLandTile*> taken;
    while (ObjMem::landPool.capacity == capacity) taken.push_back(NewLandTile(3, 0, 0, 0));
    for (int32_t i = 1; i < ObjMem::LAND_BLOCK; ++i) taken.push_back(NewLandTile(3, 0, 0, 0));
    std::vector<CLandTile*>().swap(taken);
}
#endif

// A block whose objects are all handed out, and then held by nothing (as at the end of the
// program, when the lists that held them are gone), is still the pool's: the leak check
// finds nothing of it lost. (The tiles stay counted as live: this process ends with it.)
TEST(Pools, BlocksStayThePoolsWhoeverHoldsTheirObjects) {
#if defined(__SANITIZE_ADDRESS__)
    takeAndForgetAWholeLandBlock();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    GTEST_SKIP() << "the leak check comes with the address sanitizer";
#endif
}

// Every pool counts what it hands out and what comes back: the live count returns to where
// it was after release, and the released objects are handed out again before any new block.
TEST(Pools, CountsFollowReleaseAndReuse) {
    kvtest::WorldScene scene;
    const int8_t corners[4] = {0, 5, 10, 5};
    struct Case {
        const char* pool;
        PoolCounters* counters;
        CDrawItem* (*take)(const int8_t*);
    } cases[] = {
        {"static", &ObjMem::staticPool, [](const int8_t*) -> CDrawItem* { return NewStaticObj(100); }},
        {"dynamic", &ObjMem::dynamicPool,
         [](const int8_t*) -> CDrawItem* { return NewDynamicObj(0x40000020, 100, 0); }},
        {"land", &ObjMem::landPool, [](const int8_t*) -> CDrawItem* { return NewLandTile(3, 1, 1, 0); }},
        {"stretched", &ObjMem::stretchedPool,
         [](const int8_t* c) -> CDrawItem* { return NewStretchedLandTile(3, 1, 1, 0, c); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        std::vector<CDrawItem*> first;
        for (int i = 0; i < 3; ++i) first.push_back(c.take(corners));
        const PoolCounters held = *c.counters;
        for (CDrawItem* o : first) o->Release();
        EXPECT_EQ(c.counters->live, held.live - 3);
        std::vector<CDrawItem*> again;
        for (int i = 0; i < 3; ++i) again.push_back(c.take(corners));
        EXPECT_EQ(c.counters->live, held.live);
        EXPECT_EQ(c.counters->capacity, held.capacity);
        for (CDrawItem* o : again) EXPECT_NE(std::find(first.begin(), first.end(), o), first.end());
        for (CDrawItem* o : again) o->Release();
        EXPECT_EQ(c.counters->live, held.live - 3);
    }
}

TEST(Pools, NewStaticTakesTileDataAndStartsOutOfTheWorld) {
    kvtest::WorldScene scene;
    TileData::Item(1234)->amount = 0x00070005;
    TileData::Item(1234)->hue = 33;
    CObj* o = NewStaticObj(0x4000 | 1234);
    EXPECT_EQ(o->graphic, 1234);
    EXPECT_EQ(o->amount, 5);
    EXPECT_EQ(o->hue, 33);
    EXPECT_EQ(o->x, -1);
    EXPECT_EQ(o->y, -1);
    EXPECT_EQ(o->notInWorld, 1);
    EXPECT_EQ(o->shown, 1);
    EXPECT_FALSE(o->IsDynamic());
    o->Release();
}

TEST(Pools, ReleasedDynamicKeepsAmountAndHueWhenTakenAgain) {
    kvtest::WorldScene scene;
    CDynamicObj* a = NewDynamicObj(0x40000010, 0x4000 | 3821, 2);
    EXPECT_EQ(a->graphic, 3821);
    EXPECT_EQ(a->graphicIncrement, 2);
    EXPECT_EQ(CObjectManager::registry.head, a);
    a->amount = 77;
    a->hue = 1234;
    a->statusFlags = 0x80;
    a->Release();
    EXPECT_NE(CObjectManager::registry.head, a);
    CDynamicObj* b = NewDynamicObj(0x40000011, 100, 0);
    ASSERT_EQ(b, a); // the free list hands the same object back
    EXPECT_EQ(b->amount, 77);
    EXPECT_EQ(b->hue, 1234);
    EXPECT_EQ(b->statusFlags, 0);
    EXPECT_EQ(b->serial, 0x40000011u);
    EXPECT_EQ(CObjectManager::registry.head, b);
    b->Release();
}

TEST(Placing, ListsFollowTheTileFlags) {
    kvtest::WorldScene scene;
    TileData::Item(500)->flags = TileFlag::ANIMATED | TileFlag::LIGHT_SOURCE;
    TileData::Item(600)->flags = TileFlag::FOLIAGE;
    CObj* lamp = NewStaticObj(500);
    CObj* bush = NewStaticObj(600);
    CObj* candle = NewStaticObj(15880); // a light source by its graphic alone
    lamp->PlaceAt(10, 10, 0);
    bush->PlaceAt(11, 10, 0);
    candle->PlaceAt(12, 10, 0);
    EXPECT_TRUE(inList(CObjectManager::animatedList.head, lamp, &CObj::animatedNext));
    EXPECT_TRUE(inList(CObjectManager::lightList.head, lamp, &CObj::lightNext));
    EXPECT_TRUE(inList(CObjectManager::lightList.head, candle, &CObj::lightNext));
    EXPECT_TRUE(inList(CObjectManager::seasonList.head, bush, &CObj::seasonNext));
    EXPECT_EQ(CObjectManager::worldList.head, lamp);
    EXPECT_EQ(CObjectManager::worldList.tail, candle);
    EXPECT_TRUE(lamp->inLightList);
    EXPECT_EQ(lamp->inList, 1);

    lamp->RemoveFromWorld();
    EXPECT_FALSE(inList(CObjectManager::animatedList.head, lamp, &CObj::animatedNext));
    EXPECT_FALSE(inList(CObjectManager::lightList.head, lamp, &CObj::lightNext));
    EXPECT_FALSE(lamp->inLightList);
    EXPECT_EQ(lamp->inList, 0);
    EXPECT_EQ(lamp->notInWorld, 1);
    EXPECT_EQ(CObjectManager::worldList.head, bush);
    // Placing twice never links the object twice.
    bush->PlaceAt(11, 11, 0);
    bush->PlaceAt(11, 12, 0);
    int count = 0;
    for (CObj* o = CObjectManager::worldList.head; o; o = o->worldNext) count += o == bush;
    EXPECT_EQ(count, 1);
    for (CObj* o : {lamp, bush, candle}) o->Release();
    EXPECT_EQ(CObjectManager::worldList.head, nullptr);
    EXPECT_EQ(CObjectManager::lightList.head, nullptr);
    EXPECT_EQ(CObjectManager::seasonList.head, nullptr);
}

TEST(Placing, WinterFoliageStaysInTheWorldButOutOfTheDrawList) {
    kvtest::WorldScene scene;
    TileData::Item(3300)->flags = TileFlag::FOLIAGE;
    TileData::Item(15935)->flags = TileFlag::FOLIAGE;
    for (int32_t season : {3, 4}) {
        Season = season;
        CObj* leaves = NewStaticObj(3300);
        CObj* evergreen = NewStaticObj(15935);
        leaves->PlaceAt(5, 5, 0);
        evergreen->PlaceAt(6, 5, 0);
        EXPECT_EQ(leaves->notInWorld, 0);
        EXPECT_EQ(leaves->inList, 0);
        EXPECT_EQ(evergreen->inList, 1);
        leaves->Release();
        evergreen->Release();
    }
    TreeCanopies = true;
    CObj* leaves = NewStaticObj(3300);
    leaves->PlaceAt(5, 5, 0);
    EXPECT_EQ(leaves->inList, 1);
    leaves->Release();
}

TEST(Placing, PlayerPersonalLightAddsWhilePlaced) {
    kvtest::WorldScene scene;
    CPlayerMobile* player = new CPlayerMobile(1, 400, 0);
    player->personalLight = 7;
    CObjectManager::SetPlayer(player);
    player->PlaceAt(20, 20, 0);
    EXPECT_EQ(thelightthingie::GetPersonalLightLevel(), 7);
    player->RemoveFromWorld();
    EXPECT_EQ(thelightthingie::GetPersonalLightLevel(), 0);
    CObjectManager::SetPlayer(nullptr);
    player->Release();
}

TEST(Placing, ReleasingAContainedObjectLeavesItsSiblingsLinked) {
    kvtest::WorldScene scene;
    CDynamicObj* bag = NewDynamicObj(0x40000100, 3701, 0);
    CDynamicObj* a = NewDynamicObj(0x40000101, 3821, 0);
    CDynamicObj* b = NewDynamicObj(0x40000102, 3821, 0);
    CDynamicObj* c = NewDynamicObj(0x40000103, 3821, 0);
    // Contents linked through the world links, as a container holds them.
    for (CDynamicObj* o : {a, b, c}) {
        o->parent = bag;
        o->notInWorld = 0;
    }
    a->worldNext = b;
    b->worldPrev = a;
    b->worldNext = c;
    c->worldPrev = b;
    b->Release();
    EXPECT_EQ(a->worldNext, c);
    EXPECT_EQ(c->worldPrev, a);
    EXPECT_EQ(b->parent, nullptr);
    for (CDynamicObj* o : {a, c}) {
        o->parent = nullptr;
        o->notInWorld = 1;
        o->worldNext = o->worldPrev = nullptr;
        o->Release();
    }
    bag->Release();
}

TEST(Placing, BulkDeletionWithTheQuittingFlagHeldSkipsTheListWork) {
    // The flag the start-up and the window procedure set is the one the destructors read:
    // while it is held, deleting placed objects leaves the lists to the bulk clear-up that
    // follows; without it, every deletion unlinks its object.
    for (bool quitting : {false, true}) {
        SCOPED_TRACE(quitting);
        kvtest::WorldScene scene;
        TileData::Item(500)->flags = TileFlag::LIGHT_SOURCE;
        std::vector<CObj*> objects;
        for (int i = 0; i < 3; ++i) {
            objects.push_back(new CObj());
            objects.back()->graphic = 500;
            objects.back()->PlaceAt(10 + i, 10, 0);
        }
        const CObj* worldHead = CObjectManager::worldList.head;
        const CObj* lightHead = CObjectManager::lightList.head;
        AppState::quitting = quitting;
        for (CObj* o : objects) delete o;
        AppState::quitting = false;
        if (quitting) {
            EXPECT_EQ(CObjectManager::worldList.head, worldHead);
            EXPECT_EQ(CObjectManager::lightList.head, lightHead);
        } else {
            EXPECT_EQ(CObjectManager::worldList.head, nullptr);
            EXPECT_EQ(CObjectManager::lightList.head, nullptr);
        }
        // The bulk clear-up (the scene's reset) forgets what was left.
        DrawManager::ClearTable();
        CObjectManager::ClearLists();
    }
}

TEST(DrawKeys, BackgroundAndHeightAdjustTheKey) {
    kvtest::WorldScene scene;
    TileData::Item(700)->flags = TileFlag::BACKGROUND;
    TileData::Item(701)->height = 5;
    CObj* floor = NewStaticObj(700);
    CObj* crate = NewStaticObj(701);
    floor->PlaceAt(3, 3, 10);
    crate->PlaceAt(3, 3, 10);
    EXPECT_EQ(floor->drawKey, 9);
    EXPECT_EQ(crate->drawKey, 11);
    EXPECT_EQ(DrawMapThingie::table[3][3], floor);
    floor->Release();
    crate->Release();
}

} // namespace
