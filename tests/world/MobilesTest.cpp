/*
 * Checks how a mobile answers to notoriety, status flags, worn objects, footsteps, release and
 * death, each test in an ObjectWorld of its own. The calls go straight to the mobile's methods,
 * and what they cause outside it, such as sounds, paperdoll refreshes and closed trades, is read
 * back from the lists in w.hooks. The notoriety and footstep tests write settings that outlive the
 * world, so they put them back at the end.
 */
#include "ObjectWorld.h"

#include "core/Settings.h"
#include "support/ReportCapture.h"
#include "world/obj_mem.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kvtest;

namespace {

// The stored value stays as given while the class drops the hundred: 103 is kept as 103 and
// classed 3. In the table the two values above 100 are also the ones that clear the criminal
// warning, and 1 is the one innocent class.
TEST(Mobiles, NotorietyClassesAndTheCriminalWarning) {
    ObjectWorld w;
    CPlayerMobile* player = w.makePlayer(100, 100, 0);
    CMobile* m = w.mobile(0x10);
    struct Case {
        int32_t value;
        int32_t cls;
        bool notInnocent, isProtected, warningCleared;
    } cases[] = {
        {1, 1, false, true, false},  {3, 3, true, true, false},   {4, 4, true, false, false},
        {6, 6, true, false, false},  {7, 7, true, true, false},   {0, 0, true, true, false},
        {103, 3, true, true, true},  {105, 5, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Armed again for each case, since one such as 103 clears it and the next would then read
        // what that one left.
        CMobile::criminalWarning = true;
        m->SetNotoriety(c.value);
        EXPECT_EQ(m->notoriety, c.value);
        EXPECT_EQ(m->GetNotoriety(), c.cls);
        EXPECT_EQ(m->IsNotInnocent(), c.notInnocent);
        EXPECT_EQ(m->IsProtected(), c.isProtected);
        // Read before the player is given the same value, so that only the call on m can have
        // cleared it.
        EXPECT_EQ(CMobile::criminalWarning, !c.warningCleared);
        // The player is protected and never innocent, whatever its value.
        player->SetNotoriety(c.value);
        EXPECT_TRUE(player->IsProtected());
        EXPECT_TRUE(player->IsNotInnocent());
    }
    CMobile::criminalWarning = true;
}

// Body 402 keeps the flag 0x40 in statusFlags, yet its warMode stays 0, so warMode can't be read
// off the flags alone.
TEST(Mobiles, GhostBodiesNeverEnterWarMode) {
    ObjectWorld w;
    CMobile* human = w.mobile(0x11, 400);
    CMobile* ghost = w.mobile(0x12, 402);
    CDynamicObj::SetStatusFlags(human, 0x40);
    CDynamicObj::SetStatusFlags(ghost, 0x40);
    EXPECT_EQ(human->warMode, 1);
    EXPECT_EQ(ghost->warMode, 0);
    EXPECT_EQ(ghost->statusFlags, 0x40);
}

TEST(Mobiles, EquipFillsSlotsAndRefusesWhatWouldLoop) {
    ObjectWorld w;
    ReportCapture reports;
    CPlayerMobile* player = w.makePlayer(100, 100, 0);
    CMobile* m = w.mobile(0x20);
    CDynamicObj* torch = CObjectManager::MakeObject(0x40000020, G::TORCH, 0);
    // Layer 0: slot and parent, but no light and no paperdoll.
    ASSERT_TRUE(CMobile::Equip(torch, m, 0));
    EXPECT_EQ(m->layers[0], torch);
    EXPECT_EQ(torch->parent, m);
    EXPECT_EQ(torch->inLightList, 0);
    EXPECT_TRUE(w.hooks.paperdollRefreshes.empty());
    EXPECT_TRUE(torch->IsEquipped());
    // Layer 2: the light list and the paperdolls (once for leaving layer 0, once for
    // the new slot).
    ASSERT_TRUE(CMobile::Equip(torch, m, 2));
    EXPECT_EQ(m->layers[2], torch);
    EXPECT_EQ(m->layers[0], nullptr);
    EXPECT_EQ(torch->inLightList, 1);
    EXPECT_EQ(w.hooks.paperdollRefreshes.size(), 2u);

    // Hostile requests: a layer beyond the table, the player, the mobile on itself, another
    // mobile worn or put in a bag (so that no bag ever holds a mobile).
    CDynamicObj* shirt = CObjectManager::MakeObject(0x40000021, G::SHIRT, 0);
    EXPECT_FALSE(CMobile::Equip(shirt, m, 30));
    EXPECT_FALSE(CMobile::Equip(shirt, m, -1));
    EXPECT_FALSE(CMobile::Equip(player, m, 5));
    EXPECT_FALSE(CMobile::Equip(m, m, 5));
    CContainerObj* bag = static_cast<CContainerObj*>(CObjectManager::MakeObject(0x40000022, G::BAG, 0));
    CMobile* pet = new CMobile(0x21, 200, 0);
    EXPECT_FALSE(CMobile::Equip(pet, m, 5));
    // Three of the refused calls named layer 5, so a slot written before the check would show
    // here.
    EXPECT_EQ(m->layers[5], nullptr);
    EXPECT_FALSE(CContainerObj::AddContent(pet, bag, 0, 0, 0));
    EXPECT_EQ(pet->parent, nullptr);
    EXPECT_EQ(bag->firstContent, nullptr);
    EXPECT_FALSE(m->IsInside(m));
    // Neither was attached to anything, so the test releases both itself, before the pool count
    // below is taken.
    bag->Release();
    pet->Release();

    // An occupied slot: its former object is released first; then the mobile goes with all
    // it wears.
    ASSERT_TRUE(CMobile::Equip(shirt, m, 5));
    CDynamicObj* coat = CObjectManager::MakeObject(0x40000023, G::SHIRT, 0);
    ASSERT_TRUE(CMobile::Equip(coat, m, 5));
    EXPECT_EQ(m->layers[5], coat);
    EXPECT_EQ(CObjectManager::FindObject(0x40000021), nullptr);
    // Taken once the coat has displaced the shirt, so the mobile wears two objects: the torch on
    // layer 2 and the coat on layer 5. Both go with it, which gives live - 2; the mobile itself
    // isn't counted in this pool.
    const int32_t live = ObjMem::dynamicPool.live;
    m->Release();
    EXPECT_EQ(CObjectManager::FindObject(0x40000023), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000020), nullptr);
    EXPECT_EQ(ObjMem::dynamicPool.live, live - 2);
    // The torch entered this list with layer 2 and must be unlinked when released, or the head
    // would still point at it.
    EXPECT_EQ(CObjectManager::lightList.head, nullptr);
}

TEST(Mobiles, ALeavingSlotIsClearedOnlyWhenItNamesTheObject) {
    ObjectWorld w;
    CMobile* m = w.mobile(0x30);
    CDynamicObj* shirt = CObjectManager::MakeObject(0x40000030, G::SHIRT, 0);
    ASSERT_TRUE(CMobile::Equip(shirt, m, 5));
    CDynamicObj* stray = NewDynamicObj(0x40000031, G::LOAF, 0);
    stray->layer = 5; // claims the slot without holding it
    stray->parent = m;
    EXPECT_TRUE(shirt->IsEquipped());
    // Both objects name m as parent and 5 as layer; what decides is whether the slot points at the
    // object.
    EXPECT_FALSE(stray->IsEquipped());
    stray->parent = nullptr;
    ParentReleasesContent(m, stray);
    // Clearing the slot by the stray's layer number alone would have lost the shirt, which is
    // still worn.
    EXPECT_EQ(m->layers[5], shirt);
    ParentReleasesContent(m, shirt);
    EXPECT_EQ(m->layers[5], nullptr);
    shirt->parent = nullptr;
    shirt->notInWorld = 1;
    shirt->Release();
    stray->Release();
}

// Footstep sounds by body, state and frame (the step counter picks the frame).
TEST(Mobiles, FootstepsFollowTheWalkingFrames) {
    // Each case lists sounds that must be heard at given counters. More may be heard, except where
    // the list is empty, which asks for silence.
    ObjectWorld w;
    struct Case {
        const char* what;
        int32_t body;
        bool mounted, running, footsteps;
        std::vector<std::pair<int32_t, int32_t>> soundsByCounter; // counter -> sound
    } cases[] = {
        {"walking", 400, false, false, true, {{1, 299}, {6, 300}, {10, 299}, {15, 300}}},
        {"mounted walking", 400, true, false, true, {{1, 299}, {5, 299}}},
        {"mounted running", 400, true, true, true, {{1, 297}, {3, 298}, {5, 297}, {7, 298}}},
        {"running on foot", 401, false, true, true, {{1, 299}, {6, 300}}},
        {"animal", 200, false, false, true, {}},
        {"footsteps off", 400, false, false, false, {}},
    };
    const uint8_t saved = Footsteps;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Footsteps = c.footsteps;
        CMobile* m = w.mobile(0x40, c.body);
        if (c.mounted) {
            ASSERT_TRUE(CMobile::Equip(NewDynamicObj(0x40000040, 100, 0), m, CMobile::MOUNT_LAYER));
        }
        m->running = c.running;
        std::vector<std::pair<int32_t, int32_t>> heard;
        for (int32_t counter = 0; counter < 18; ++counter) {
            // Emptied before each draw, so a sound found afterwards belongs to this counter.
            w.hooks.sounds.clear();
            m->stepCounter = counter;
            // Drawing is what plays the step; the counter is set by hand, so the mobile needs no
            // movement.
            m->AddToDrawList();
            for (const WorldSound& s : w.hooks.sounds) {
                heard.push_back({counter, s.id});
                EXPECT_FALSE(s.centred);
                EXPECT_EQ(s.x, m->x);
                EXPECT_EQ(s.pitchVariation, 14);
            }
        }
        for (const auto& expected : c.soundsByCounter) {
            EXPECT_NE(std::find(heard.begin(), heard.end(), expected), heard.end())
                << expected.first << " -> " << expected.second;
        }
        if (c.soundsByCounter.empty()) {
            EXPECT_TRUE(heard.empty());
        }
        // Mounted walking never reaches frame 6.
        if (c.mounted && !c.running) {
            for (const auto& h : heard) EXPECT_EQ(h.second, 299);
        }
        m->Release();
    }
    Footsteps = saved;
}

TEST(Mobiles, TheyLeaveTheMobileListBeforeTheirEffectsAndTradeGo) {
    ObjectWorld w;
    static bool listedWhileForgotten;
    // Starts as true, so the test also fails if the hook is never called.
    listedWhileForgotten = true;
    worldHooks.forgetMobile = [](CDynamicObj* mobile) {
        bool listed = false;
        for (CMobile* m = CObjectManager::mobileList.head; m; m = m->mobileNext) listed |= m == mobile;
        listedWhileForgotten = listed;
    };
    CMobile* m = w.mobile(0x50);
    // A mere marker: the test compares this address and never reads through it.
    CGump* trade = reinterpret_cast<CGump*>(0x2000);
    m->tradeGump.set(trade);
    w.hooks.tradeContainer = 0x40000555;
    const int32_t mobiles = CMobile::liveCount;
    m->Release();
    EXPECT_FALSE(listedWhileForgotten);
    EXPECT_EQ(CMobile::liveCount, mobiles - 1);
    ASSERT_EQ(w.hooks.tradeCloses.size(), 1u);
    EXPECT_EQ(w.hooks.tradeCloses[0], 0x40000555u);
    ASSERT_EQ(w.hooks.closedTrades.size(), 1u);
    EXPECT_EQ(w.hooks.closedTrades[0], trade);
}

TEST(Mobiles, ThePlayerDiesUnmarked) {
    ObjectWorld w;
    CPlayerMobile* player = w.makePlayer(100, 100, 0);
    CMobile::StartDeath(player, 0x40000800, 1);
    // Serial 1 is kept through the death, so the player can still be found by it.
    EXPECT_EQ(player->serial, 1u);
    EXPECT_EQ(CObjectManager::FindObject(1), player);
    EXPECT_EQ(player->anim.action, 21 | 0x80);
    // Its death never releases it.
    DeathTable::EndDeathAnimation(0x40000800, 1, false);
    EXPECT_EQ(CObjectManager::GetPlayer(), player);
}

} // namespace
