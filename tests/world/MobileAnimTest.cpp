// Which animation record and frame a body shows, and the running-animation list that
// steps the actions.
#include "ObjectWorld.h"

#include <gtest/gtest.h>

#include <vector>

#include "world/AnimationList.h"
#include "world/MobileDraw.h"

using namespace kvtest;

namespace {

// Graphics that index the tile table; the constructor below gives them animations 611, 576, 620,
// 470 and 630. The lookup bodies 470 and 630 in the record cases are the horse's and the torch's
// animations.
constexpr int32_t WAR_AXE = 3911, SPEAR = 3938, STAFF = 3568, HORSE = 16031, TORCH_ITEM = 2578;

// The tile records are filled in before reload(), so a test can equip these items as soon as the
// world exists.
struct AnimWorld : ObjectWorld {
    AnimWorld() {
        tiles.item(WAR_AXE) = {TileFlag::WEARABLE, 1, 1, 0, 611, 0, 0, 1, "axe"};
        tiles.item(SPEAR) = {TileFlag::WEARABLE, 1, 2, 0, 576, 0, 0, 1, "spear"};
        tiles.item(STAFF) = {TileFlag::WEARABLE, 1, 2, 0, 620, 0, 0, 1, "staff"};
        tiles.item(HORSE) = {0, 1, 25, 0, 470, 0, 0, 1, "horse"};
        tiles.item(TORCH_ITEM) = {TileFlag::LIGHT_SOURCE | TileFlag::WEARABLE, 1, 2, 0, 630, 0, 0, 1, "torch"};
        reload();
    }
    // Item serials come from the mobile's own serial, so two dressed mobiles never share one:
    // mobile 0x101 gives its first item 0x40010101. This holds while a mobile has fewer than 256
    // items.
    CMobile* dressed(uint32_t serial, int32_t body, std::initializer_list<std::pair<int32_t, int32_t>> items) {
        CMobile* m = mobile(serial, body);
        uint32_t s = serial << 8;
        for (auto [layer, graphic] : items) CMobile::Equip(CObjectManager::MakeObject(0x40000000u | ++s, graphic, 0), m, layer);
        return m;
    }
};

// The expected indices are sums of a body's base, five records per action and the direction group.
// Body 400 starts at 35000 with 175 records per body, body 200 at 22000 with 65, and the bodies
// below 200 take 110 each, so body 13 starts at 1430.
TEST(MobileAnims, RecordChoice) {
    AnimWorld w;
    struct Case {
        const char* name;
        int32_t body;
        std::initializer_list<std::pair<int32_t, int32_t>> items;
        // A runningFrame of -1 means no action is playing, and the action then follows from
        // standing, war, running and equipment. With 0 or more, runningAction decides: 6 | 0x80
        // loses its high bit and gives action 6, while 40 falls back to action 0, frame 0.
        int32_t standing, war, running, direction, step, runningFrame, runningAction;
        int32_t lookupBody; // 0: the mobile's body
        // Mounted standing, for example, is 35000 + 125 + 1: action 25, and group 1 for direction
        // 4. The frame is the step wrapped to the action's length, so step 7 gives frame 3 for
        // walking body 200 but frame 2 for the idling body 13.
        int32_t index, frame;
    } cases[] = {
        {"human standing east", 400, {}, 1, 0, 0, 2, 0, -1, 0, 0, 35021, 0},
        {"creature walking east", 200, {}, 0, 0, 0, 2, 7, -1, 0, 0, 22001, 3},
        {"server action above 34", 400, {}, 1, 0, 0, 3, 0, 5, 40, 0, 35000, 0},
        {"server action 6 frame 2", 400, {}, 0, 0, 0, 4, 9, 2, 6 | 0x80, 0, 35000 + 30 + 1, 2},
        {"war stance weapon", 400, {{1, WAR_AXE}}, 1, 1, 0, 3, 0, -1, 0, 0, 35000 + 40, 0},
        {"war without stance", 400, {{2, STAFF}}, 1, 1, 0, 3, 0, -1, 0, 0, 35000 + 35, 0},
        {"ghost ignores war", 402, {}, 1, 1, 0, 3, 0, -1, 0, 400, 35000 + 20, 0},
        {"walking, weapon of the walking list", 400, {{2, SPEAR}}, 0, 0, 0, 3, 3, -1, 0, 0, 35000, 3},
        {"walking, other weapon", 400, {{2, STAFF}}, 0, 0, 0, 3, 3, -1, 0, 0, 35005, 3},
        {"running, walking-list weapon", 400, {{2, SPEAR}}, 0, 0, 1, 3, 12, -1, 0, 0, 35010, 3},
        {"running, other weapon", 400, {{2, STAFF}}, 0, 0, 1, 3, 12, -1, 0, 0, 35015, 3},
        {"walking in war mode", 400, {}, 0, 1, 0, 3, 4, -1, 0, 0, 35075, 4},
        {"torch's own record standing", 400, {{2, TORCH_ITEM}}, 1, 0, 0, 3, 12, -1, 0, 630, 35000 + 175 * 230, 3},
        {"body with a torch standing", 400, {{2, TORCH_ITEM}}, 1, 0, 0, 3, 12, -1, 0, 0, 35020, 0},
        {"mounted standing", 400, {{25, HORSE}}, 1, 0, 0, 4, 3, -1, 0, 0, 35000 + 125 + 1, 0},
        {"mounted running", 400, {{25, HORSE}}, 0, 0, 1, 4, 6, -1, 0, 0, 35000 + 120 + 1, 2},
        {"mount's record, mounted walking", 400, {{25, HORSE}}, 0, 0, 0, 0, 6, -1, 0, 470, 35000 + 175 * 70 + 115 + 3, 2},
        {"body 574 idles", 574, {}, 1, 0, 0, 3, 12, -1, 0, 0, 35000 + 175 * 174, 3},
        {"idling beast", 13, {}, 1, 0, 0, 3, 7, -1, 0, 0, 1430 + 40, 2},
        {"standing beast", 20, {}, 1, 0, 0, 3, 7, -1, 0, 0, 2200 + 5, 0},
        {"running beast on four", 5, {}, 0, 0, 1, 7, 11, -1, 0, 0, 550 + 95 + 4, 2},
        {"bird standing", 160, {}, 1, 0, 0, 3, 3, -1, 0, 0, 17600 + 10, 0},
        {"bird running", 160, {}, 0, 0, 1, 3, 12, -1, 0, 0, 17600 + 5, 3},
    };
    uint32_t serial = 0x100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMobile* m = w.dressed(++serial, c.body, c.items);
        m->standing = c.standing;
        m->warMode = c.war;
        // The lookup body picks the block of records, while the mobile still supplies stance and
        // equipment. The same standing mobile thus gives frame 3 of action 0 for its torch (630)
        // and frame 0 of action 4 for itself.
        const MobileDraw::AnimChoice got = MobileDraw::GetMobileAnimIndex(
            c.lookupBody ? c.lookupBody : c.body, c.direction, c.step, c.runningFrame, c.runningAction, c.running != 0, m);
        EXPECT_EQ(got.index, c.index);
        EXPECT_EQ(got.frame, c.frame);
        m->Release();
    }
    // Directions 2 and 4 share the records of group 1, so only the mirror flag tells them apart
    // when drawing. Direction 3 has group 0 to itself.
    EXPECT_TRUE(AnimFrames::IsMirrored(2));
    EXPECT_FALSE(AnimFrames::IsMirrored(3));
}

// Bit 0x80 of the direction selects the second death action, and the low bits still choose the
// group. Body 400 lies in action 21 (105 / 5) and, with the bit set, body 401 in action 22 (110 /
// 5); body 250 uses actions 8 and 12.
TEST(MobileAnims, CorpseRecords) {
    struct Case {
        int32_t body, direction, index, frame;
    } cases[] = {
        {10, 3, 1100 + 10, 3},   {10, 0x83, 1100 + 15, 3},   {160, 0x83, 17600 + 40, 5},
        {250, 4, 22000 + 65 * 50 + 40 + 1, 5}, {250, 0x84, 22000 + 65 * 50 + 60 + 1, 5},
        {400, 2, 35000 + 105 + 1, 5}, {401, 0x86, 35000 + 175 + 110 + 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body * 1000 + c.direction);
        const MobileDraw::AnimChoice got = MobileDraw::GetCorpseAnimIndex(c.body, c.direction);
        EXPECT_EQ(got.index, c.index);
        EXPECT_EQ(got.frame, c.frame);
    }
}

// ---- the ticker ------------------------------------------------------------------------

// Ticks until the mobile leaves the list; the frames shown and the tick it left at.
struct Played {
    std::vector<int32_t> frames;
    // Stays -1 when the mobile is still listed after the last tick allowed.
    int32_t endTick = -1;
};
// The frame set by StartAnimation is recorded before the first tick, so the list begins with what
// is shown at once. The limit keeps an endless animation from hanging the test.
Played play(CMobile* m, int32_t limit = 200) {
    Played p;
    p.frames.push_back(m->anim.currentFrame);
    for (int32_t t = 1; t <= limit; ++t) {
        // The repeat count and the direction are compared as well as the frame, because a
        // one-frame ping-pong turns round without changing its frame. It must still count as two
        // showings, {0, 0}.
        const int32_t before = m->anim.currentFrame, repeat = m->anim.repeatIndex, backward = m->anim.backward;
        TickAnimations();
        // A death's end may have released the mobile: only its pointer is compared.
        if (!AnimationList::Contains(m)) {
            p.endTick = t;
            break;
        }
        if (m->anim.currentFrame != before || m->anim.repeatIndex != repeat || m->anim.backward != backward)
            p.frames.push_back(m->anim.currentFrame);
    }
    return p;
}

// A frame stays up for delay + 2 ticks. Three frames at delay 0 end on tick 6, two frames at delay
// 3 on tick 10, and a three-frame ping-pong shows five frames and also ends on tick 10.
TEST(MobileAnims, TickerRuns) {
    AnimWorld w;
    struct Case {
        const char* name;
        int32_t frames, delay, repeat;
        bool backward, pingPong;
        std::vector<int32_t> shown;
        int32_t endTick;
    } cases[] = {
        {"forward, delay 0", 3, 0, 1, false, false, {0, 1, 2}, 6},
        {"delay 3: a frame every fifth tick", 2, 3, 1, false, false, {0, 1}, 10},
        {"two runs", 2, 0, 2, false, false, {0, 1, 0, 1}, 8},
        {"ping-pong", 3, 0, 1, false, true, {0, 1, 2, 1, 0}, 10},
        {"backward", 5, 0, 1, true, false, {4, 3, 2, 1, 0}, 10},
        {"backward ping-pong", 3, 0, 1, true, true, {2, 1, 0, 1, 2}, 10},
        {"one frame", 1, 0, 1, false, false, {0}, 2},
        {"one frame ping-pong", 1, 0, 1, false, true, {0, 0}, 4},
        {"one frame backward ping-pong", 1, 0, 1, true, true, {0, 0}, 4},
    };
    uint32_t serial = 0x200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMobile* m = new CMobile(++serial, 400, 0);
        // The mobile is made with new and not through the world, so the test deletes it itself
        // once the run has taken it off the list.
        m->StartAnimation(6, c.frames, c.delay, c.repeat, c.backward, c.pingPong);
        EXPECT_EQ(AnimationList::Count(), 1);
        const Played p = play(m);
        EXPECT_EQ(p.frames, c.shown);
        EXPECT_EQ(p.endTick, c.endTick);
        for (int32_t f : p.frames) EXPECT_LT(f, c.frames); // never beyond the run
        EXPECT_EQ(m->anim.animating, 0);
        EXPECT_EQ(AnimationList::Count(), 0);
        delete m;
    }
    // Repeat count 0 runs until stopped.
    CMobile* m = new CMobile(0x2FF, 400, 0);
    // With two frames at delay 0 a single run would be over by tick 4, so still being listed after
    // 100 ticks shows that the count of 0 does not end it.
    m->StartAnimation(6, 2, 0, 0, false, false);
    EXPECT_EQ(play(m, 100).endTick, -1);
    EXPECT_EQ(m->StopAnimation(), 0);
    EXPECT_EQ(AnimationList::Count(), 0);
    delete m;
}

TEST(MobileAnims, RestartDeathAndDestruction) {
    AnimWorld w;
    CMobile* a = w.mobile(0x301);
    a->StartAnimation(6, 4, 0, 1, false, false);
    // Starting again while listed replaces the action in place; a second entry would make the
    // ticker step the same mobile twice per tick.
    a->StartAnimation(9, 2, 0, 1, false, false);
    EXPECT_EQ(AnimationList::Count(), 1);
    EXPECT_EQ(a->anim.action, 9);
    EXPECT_TRUE(a->inList == 1);

    // The high bit of a server action is no death: the mobile stays.
    a->StartAnimation(0x80 | 5, 1, 0, 1, false, false);
    play(a);
    EXPECT_EQ(CObjectManager::FindObject(0x301), a);

    // A death ends by handing the mobile over to its corpse.
    CContainerObj* corpse = w.container(0x40000100, 8198);
    CMobile::StartDeath(a, corpse->serial, 1);
    EXPECT_EQ(DeathTable::Count(), 1);
    // The serial is copied first because the end of the death releases the mobile, after which a
    // must not be read.
    const uint32_t dying = a->serial;
    play(a);
    EXPECT_EQ(CObjectManager::FindObject(dying), nullptr);
    EXPECT_EQ(DeathTable::Count(), 0);
    EXPECT_EQ(AnimationList::Count(), 0);

    // Destroyed while running: off the list, never started again.
    CMobile* b = w.mobile(0x302);
    // A repeat count of 0 guarantees that the animation is still running when Release() comes.
    b->StartAnimation(6, 4, 0, 0, false, false);
    b->Release();
    EXPECT_EQ(AnimationList::Count(), 0);
    // A stale entry left in the list would be stepped here, after the mobile is gone.
    TickAnimations();

    // A mobile kept unlisted is not listed by an action.
    CMobile* c = w.mobile(0x303);
    // Being on the draw list and being on the animation list are separate: the action still plays
    // to its end, but neither its start nor its end may set inList again.
    c->RemoveFromDrawList();
    c->StartAnimation(6, 2, 0, 1, false, false);
    EXPECT_EQ(c->inList, 0);
    play(c);
    EXPECT_EQ(c->inList, 0);
}

// Stand-ins for the effect sequences: the next event restarts a mobile, or destroys others.
CMobile* g_restart = nullptr;
// Mobiles the next event releases; the hook empties the list afterwards, so a second event cannot
// release them twice.
std::vector<CMobile*> g_victims;
int g_nextCalls = 0;

TEST(MobileAnims, SequenceNextMayRestartOrDestroy) {
    AnimWorld w;
    // The hooks are global, so the old set is put back at the end for the tests that follow.
    AnimationHooks saved = animationHooks;
    // The lambda captures nothing and reaches the test's state through the globals above.
    animationHooks.sequenceNext = [](void*) {
        ++g_nextCalls;
        if (g_restart) {
            CMobile* m = g_restart;
            // Cleared before the restart, so only one event restarts the mobile and the new run
            // can end normally.
            g_restart = nullptr;
            m->StartAnimation(7, 2, 0, 1, false, false);
        }
        for (CMobile* v : g_victims) v->Release();
        g_victims.clear();
    };
    int token = 0;
    // Restarted by its own next event: listed once, running, the owner taken.
    CMobile* m = w.mobile(0x401);
    // One frame at delay 0 ends on the second tick, so the two ticks below reach the next event
    // exactly once.
    m->StartAnimation(6, 1, 0, 1, false, false);
    m->anim.sequence = &token;
    g_restart = m;
    TickAnimations();
    TickAnimations();
    EXPECT_EQ(g_nextCalls, 1);
    EXPECT_EQ(AnimationList::Count(), 1);
    // The ending run must not unlist the mobile after the event has started it anew, nor list it a
    // second time.
    EXPECT_EQ(m->anim.listMembership, 1);
    EXPECT_EQ(m->anim.animating, 1);
    EXPECT_EQ(m->anim.action, 7);
    EXPECT_EQ(m->anim.sequence, nullptr);
    // Takes this mobile off the list, so that the count of 0 further down speaks for the next
    // three alone.
    m->StopAnimation();

    // The first listed mobile's end destroys the ones after it, mid-tick.
    CMobile* first = w.mobile(0x402);
    CMobile* second = w.mobile(0x403, 400, 102, 102);
    CMobile* third = w.mobile(0x404, 400, 103, 103);
    first->StartAnimation(6, 1, 0, 1, false, false);
    // Three frames last six ticks, so second and third are still running when first ends on tick
    // 2.
    second->StartAnimation(6, 3, 0, 1, false, false);
    third->StartAnimation(6, 3, 0, 1, false, false);
    first->anim.sequence = &token;
    g_victims = {second, third};
    // On the second of these ticks the hook releases entries the ticker has not reached yet, so
    // its walk through the list must survive the list shrinking under it.
    TickAnimations();
    TickAnimations();
    EXPECT_EQ(AnimationList::Count(), 0);
    EXPECT_EQ(CObjectManager::FindObject(0x403), nullptr);
    // Stopping ends the sequence's wait too.
    first->StartAnimation(6, 3, 0, 1, false, false);
    first->anim.sequence = &token;
    // The run that ended above also counted an event, so the counter starts again before the stop
    // is measured.
    g_nextCalls = 0;
    first->StopAnimation();
    EXPECT_EQ(g_nextCalls, 1);
    animationHooks = saved;
}

} // namespace
