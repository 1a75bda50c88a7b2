// The server's target request (0x6C) and the client's answers read at the test shard, and
// the world-state messages without an object of their own: the season (0xBC), music
// (0x6D) and the forced step (0x97). Messages reach their handlers in buffers of exactly
// their length (ASan).
#include "app/CApp.h"
#include "app/ServerMessages.h"
#include "app/UiHooksSetup.h"
#include "app/WorldStateMessages.h"
#include "core/Settings.h"
#include "ingame/CTargetGump.h"
#include "ingame/IngameHooks.h"
#include "messenger/GMQueue.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/NetHooks.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "support/HookScope.h"
#include "support/MessageDelivery.h"
#include "support/ReportLog.h"
#include "support/ShardClient.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/ui/TestGumps.h"
#include "ui/HTMLBox.h"
#include "ui/UiHooks.h"
#include "world/ObjectWorld.h"
#include "world/Season.h"
#include "world/thelightthingie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;

// Its four bytes all differ, so an answer with the id's bytes swapped or shifted would not compare
// equal.
constexpr uint32_t CURSOR = 0x11223344;

// The sound hook below is a lambda without captures, so it reaches the current world's list
// through this pointer. It is null whenever no TargetWorld is alive.
std::vector<std::string>* g_sounds = nullptr;

// One player's client connected to a test shard, with the real message handlers installed and
// sounds recorded as text. The cases build a new one each time, because the target cursor, the
// last target and the season are globals that would otherwise carry over. The hook scopes are
// members, so they exist before the constructor body sets any hook and are destroyed after the
// destructor body has run.
struct TargetWorld : kvtest::ObjectWorld {
    kvtest::ReportLog log;
    kvtest::TestShard shard;
    kvtest::HookScope<IngameHooks> ingame{ingameHooks};
    kvtest::HookScope<NetHooks> net{netHooks};
    kvtest::HookScope<UiHooks> ui{uiHooks};
    std::vector<std::string> sounds;
    CClientSock* sock = nullptr;

    TargetWorld() {
        kvtest::resetGumps();
        ServerMessages::Install();
        InstallUiHooks();
        // These two hooks lead from the network side to the real cursor code, so the tests see the
        // cursor and a control's waiting pick change as a result of messages and cancels.
        netHooks.clearTargetCursor = CApp::ClearTargetCursor;
        netHooks.forgetPlayerPick = ForgetControlTarget;
        g_sounds = &sounds;
        ingameHooks.playSoundAt = [](int32_t id, int32_t x, int32_t y, int32_t z) {
            g_sounds->push_back(std::to_string(id) + " at " + std::to_string(x) + "," + std::to_string(y) + "," +
                                std::to_string(z));
        };
        // The cursor, the callback and the last target are static state, cleared here so that a
        // check such as "the last target is not changed" starts from none set. The connection is
        // made last, once handlers and hooks are in place.
        CApp::ClearTargetCursor();
        CApp::targetCallback = nullptr;
        LastTarget::set = false;
        LastTarget::serial = 0;
        LastTarget::kind = 0;
        sock = kvtest::connectClient(shard);
    }
    ~TargetWorld() {
        kvtest::disconnectClient(shard);
        ServerMessages::Install();
        CApp::ClearTargetCursor();
        CApp::targetCallback = nullptr;
        // Cleared before the member list it points to is destroyed, which happens after this body.
        g_sounds = nullptr;
        kvtest::resetGumps();
        // The season tests change both globals; later tests start from season 1 without
        // desolation.
        Season = 1;
        Desolation = 0;
    }
    // The next 0x6C; the status queries (0x34) that a new target bar sends are counted.
    int statusQueries = 0;
    // Reads up to the first message that is not a status query and takes that one for the answer,
    // so any other message the client sent must be read off before the call. Queries are counted
    // only when they arrive ahead of the answer. If nothing is left to read, the test is marked
    // failed and a default answer is returned.
    sm::TargetAnswer answer() {
        Bytes m;
        while (shard.receiveMessage(m)) {
            if (m[0] != 0x34) return sm::readTargetAnswer(m);
            ++statusQueries;
        }
        ADD_FAILURE() << "no target answer";
        return {};
    }
};

PickedTarget pick(int kind, uint32_t serial, int x, int y, int z, uint16_t graphic) {
    PickedTarget t;
    t.kind = kind;
    // Derived from the kind, so a pick made here cannot call itself a world object while being
    // ground or a static.
    t.isWorldObject = kind == PickedTarget::OBJECT;
    t.serial = serial;
    t.x = x;
    t.y = y;
    t.z = z;
    t.graphic = graphic;
    return t;
}

TEST(TargetMessages, EveryKindOfPickIsAnsweredAndRemembered) {
    // DYING has its top bit set. The answer carries the serial without that bit, 0x00000030, while
    // the last target keeps all of 0x80000030.
    constexpr uint32_t ITEM = 0x40000010, MOBILE = 0x00000020, DYING = 0x80000030;
    struct Case {
        const char* what;
        PickedTarget picked;
        sm::TargetAnswer wire; // ok unused
        int32_t lastKind;      // 0: the last target is not changed
        uint32_t lastSerial;
        bool targetBar;
    };
    // On the wire an object is kind 0, while ground and statics are both kind 1. The last target
    // tells them apart: 1 for an object, 2 for ground, 3 for a static. Coordinates go out as 16
    // bits, so the ground's z of -5 is expected as 65536 - 5 = 0xFFFB. Picking the player is
    // answered but leaves the last target alone.
    const Case cases[] = {
        {"ground", pick(PickedTarget::GROUND, 0, 10, 20, -5, 0), {true, 1, 1, CURSOR, 0, 10, 20, 0xFFFB, 0}, 2, 0, false},
        {"item", pick(PickedTarget::OBJECT, ITEM, 100, 100, 0, 0x0EED), {true, 0, 1, CURSOR, ITEM, 100, 100, 0, 0x0EED},
         1, ITEM, false},
        {"static", pick(PickedTarget::STATIC, 0, 7, 8, 20, kvtest::G::WALL),
         {true, 1, 1, CURSOR, 0, 7, 8, 20, uint16_t(kvtest::G::WALL)}, 3, 0, false},
        {"player", pick(PickedTarget::OBJECT, 1, 100, 100, 0, 400), {true, 0, 1, CURSOR, 1, 100, 100, 0, 400}, 0, 0,
         false},
        {"mobile", pick(PickedTarget::OBJECT, MOBILE, 101, 101, 0, 400), {true, 0, 1, CURSOR, MOBILE, 101, 101, 0, 400},
         1, MOBILE, true},
        {"dying mobile", pick(PickedTarget::OBJECT, DYING, 101, 102, 0, 400),
         {true, 0, 1, CURSOR, DYING & 0x7FFFFFFF, 101, 102, 0, 400}, 1, DYING, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetWorld w;
        ASSERT_NE(w.sock, nullptr);
        w.makePlayer(100, 100, 0);
        w.item(ITEM, 0x0EED);
        w.mobile(MOBILE);
        w.mobile(DYING, 400, 101, 102);
        kvtest::deliverToHandler(sm::targetRequest(1, CURSOR, 1));
        ASSERT_TRUE(CApp::targeting);
        ASSERT_EQ(CApp::targetCallback, WorldStateMessages::SendTargetReply);
        EXPECT_EQ(TargetType, 1);
        // Calling the callback directly stands for the player's click, so no mouse position or hit
        // test takes part.
        CApp::targetCallback(&c.picked);
        const sm::TargetAnswer a = w.answer();
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.kind, c.wire.kind);
        EXPECT_EQ(a.cursor, CURSOR);
        EXPECT_EQ(a.flag, 1);
        EXPECT_EQ(a.serial, c.wire.serial);
        EXPECT_EQ(a.x, c.wire.x);
        EXPECT_EQ(a.y, c.wire.y);
        EXPECT_EQ(a.z, c.wire.z);
        EXPECT_EQ(a.graphic, c.wire.graphic);
        EXPECT_FALSE(CApp::targeting);
        EXPECT_EQ(TargetCursorFlag, 0);
        // With lastKind 0 the flag must still be as the constructor left it; the kind, serial and
        // place are compared only when a target was stored.
        EXPECT_EQ(LastTarget::set, c.lastKind != 0);
        if (c.lastKind) {
            EXPECT_EQ(LastTarget::kind, c.lastKind);
            EXPECT_EQ(LastTarget::serial, c.lastSerial);
            EXPECT_EQ(LastTarget::x, c.picked.x);
            EXPECT_EQ(LastTarget::y, c.picked.y);
        }
        EXPECT_EQ(TargetGumpCount(), c.targetBar ? 1 : 0);
        EXPECT_EQ(w.statusQueries, c.targetBar ? 1 : 0);
        // The one status query a new bar sends was already counted on the way to the answer. A
        // second answer, or a query sent after it, would show up here.
        EXPECT_TRUE(w.shard.quietFor(50));
    }
}

// A press on an HTML box (the help queue's entry among them) answers a server cursor in its
// object mode with the help queue's customer when that mobile is in the world; any other
// cursor, or a customer not in the world, waits on.
TEST(TargetMessages, AnHtmlBoxPressAnswersAnObjectCursorWithTheCustomer) {
    constexpr uint32_t CUSTOMER = 0x20;
    // The queue entry is a global outside TargetWorld's care, so it is saved here and put back
    // after the loop.
    const GMQueueEntry saved = CurrentGMQueueEntry;
    const struct Case {
        const char* what;
        bool cursor;
        uint8_t type;
        uint32_t customer;
        bool answered;
    } cases[] = {
        {"object cursor", true, 0, CUSTOMER, true},
        {"ground cursor", true, 1, CUSTOMER, false},
        {"customer not in the world", true, 0, 0x99, false},
        {"no cursor", false, 0, CUSTOMER, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetWorld w;
        ASSERT_NE(w.sock, nullptr);
        w.mobile(CUSTOMER, 400, 101, 102);
        CurrentGMQueueEntry.customerSerial = c.customer;
        // The flag 3 differs from the values used for the other fields, so the check below shows
        // that the request's own flag comes back.
        if (c.cursor) kvtest::deliverToHandler(sm::targetRequest(c.type, CURSOR, 3));
        auto* box = new HTMLBox(nullptr, 1, HTMLFlags::READ_ONLY, 0, true);
        CGump::Link(box, nullptr);
        box->OnLButtonDown(2, 2);
        if (c.answered) {
            const sm::TargetAnswer a = w.answer();
            ASSERT_TRUE(a.ok);
            EXPECT_EQ(a.kind, 0);
            EXPECT_EQ(a.cursor, CURSOR);
            EXPECT_EQ(a.flag, 3);
            EXPECT_EQ(a.serial, CUSTOMER);
            // The place is where the customer stands, 101,102, and has nothing to do with the
            // press at 2,2 inside the box.
            EXPECT_EQ(a.x, 101);
            EXPECT_EQ(a.y, 102);
            EXPECT_FALSE(CApp::targeting);
        } else {
            // Unanswered, the press leaves the cursor as it was: still up if the server had asked
            // for one, and absent otherwise.
            EXPECT_EQ(CApp::targeting, c.cursor);
            EXPECT_TRUE(w.shard.quietFor(50));
        }
    }
    CurrentGMQueueEntry = saved;
}

TEST(TargetMessages, TheSameMobileTwiceKeepsItsOneBarGetsItAgainAfterItClosedAndACancelAnswersWithNoPlace) {
    TargetWorld w;
    ASSERT_NE(w.sock, nullptr);
    w.mobile(0x20);
    const PickedTarget m = pick(PickedTarget::OBJECT, 0x20, 101, 101, 0, 400);
    for (int i = 0; i < 2; ++i) {
        // Each request has an id of its own, so the second answer must carry CURSOR + 1 and not
        // repeat the first.
        kvtest::deliverToHandler(sm::targetRequest(0, CURSOR + i, 0));
        CApp::targetCallback(&m);
        EXPECT_EQ(w.answer().cursor, CURSOR + i);
    }
    EXPECT_EQ(TargetGumpCount(), 1);
    // The second pick found the bar already open, so it neither added one nor asked for the status
    // again.
    EXPECT_EQ(w.statusQueries, 1);
    // Its bar closed, the same mobile picked again gets a bar again.
    CloseTargetGump(CTargetGump::LAST_TARGET);
    ASSERT_EQ(TargetGumpCount(), 0);
    Bytes closed;
    // Closing the bar sends a message of its own. It has to be read here, because answer() skips
    // only 0x34 and would take this 0xBF for the target answer.
    ASSERT_TRUE(w.shard.receiveMessage(closed));
    EXPECT_EQ(closed[0], 0xBF);
    kvtest::deliverToHandler(sm::targetRequest(0, CURSOR + 2, 0));
    CApp::targetCallback(&m);
    EXPECT_EQ(w.answer().cursor, CURSOR + 2);
    EXPECT_EQ(TargetGumpCount(), 1);
    EXPECT_NE(FindTargetGump(0x20), nullptr);
    EXPECT_EQ(w.statusQueries, 2);

    // Escape while the cursor is up: the cancel goes out with the request's id and flag.
    kvtest::deliverToHandler(sm::targetRequest(0, CURSOR, 7));
    CApp::HandleCharacter(27);
    const sm::TargetAnswer a = w.answer();
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(a.cursor, CURSOR);
    EXPECT_EQ(a.flag, 7);
    EXPECT_EQ(a.serial, 0u);
    // The cancel has the kind of an object answer with serial 0, and its place of 0xFFFF, 0xFFFF
    // is what sets it apart from a pick at real coordinates.
    EXPECT_EQ(a.x, 0xFFFF);
    EXPECT_EQ(a.y, 0xFFFF);
    EXPECT_EQ(a.z, 0);
    EXPECT_EQ(a.graphic, 0);
    EXPECT_FALSE(CApp::targeting);
    EXPECT_EQ(TargetCursorFlag, 0);
}

// Set by the control's pick callback, a lambda without captures, and reset at the start of the
// test that uses it.
bool g_controlPicked = false;

TEST(TargetMessages, AServerRequestTakesTheCursorFromAControlsPick) {
    TargetWorld w;
    ASSERT_NE(w.sock, nullptr);
    g_controlPicked = false;
    uiHooks.setTargetCursor(2, [](CObj*) { g_controlPicked = true; });
    ASSERT_TRUE(CApp::targeting);
    // The request replaces the callback the control had set, so the pick that follows goes to the
    // shard as 3,4 and the control is never told.
    kvtest::deliverToHandler(sm::targetRequest(1, CURSOR, 0));
    const PickedTarget ground = pick(PickedTarget::GROUND, 0, 3, 4, 0, 0);
    CApp::targetCallback(&ground);
    EXPECT_FALSE(g_controlPicked);
    EXPECT_EQ(w.answer().x, 3);

    // A cancel of the controls' own cursor forgets the waiting pick too.
    uiHooks.setTargetCursor(2, [](CObj*) { g_controlPicked = true; });
    SendTargetCancel();
    EXPECT_EQ(CApp::targetCallback, nullptr);
}

TEST(TargetMessages, ShortRequestsAreDropped) {
    struct Case {
        Bytes message;
        const char* error;
    };
    // Four messages end too early; the 0x6C, for one, stops after the cursor id, before its flag.
    // The last is complete but names a song outside the table. Each must be reported and change
    // nothing.
    const Case cases[] = {
        {Bytes{0x6C, 1, 0x11, 0x22, 0x33, 0x44}, "WorldStateMessages::HandleTargetCursor: short message dropped"},
        {Bytes{0x6D, 0}, "WorldStateMessages::HandlePlayMusic: short message dropped"},
        {Bytes{0x97}, "WorldStateMessages::HandleForcedStep: short message dropped"},
        {Bytes{0xBC, 2}, "WorldStateMessages::HandleSeason: short message dropped"},
        {sm::playMusic(49), "WorldStateMessages::HandlePlayMusic: song 49 is not in the table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TargetWorld w;
        Season = 1;
        kvtest::deliverToHandler(c.message);
        EXPECT_TRUE(w.log.sawPrefix(c.error));
        EXPECT_FALSE(CApp::targeting);
        // The short season message already holds the byte 2, so a season still at 1 shows that the
        // length was checked before anything was stored.
        EXPECT_EQ(Season, 1);
    }
}

TEST(SeasonMessage, TheSeasonIsStoredAndTheViewReloadedByItsRules) {
    struct Case {
        int32_t current;
        uint8_t byte;
        bool desolation;
        uint8_t soundFlag;
        bool mainConnection;
        int32_t recordSeason; // the other connection's stored season before
        int32_t season;       // the current season afterwards
        int32_t record;       // the other connection's afterwards
        bool reload;
        bool sound;
    };
    // The raw byte is compared with the current season before it is reduced: 7 against season 0
    // differs and reloads, though the result is 0 again. The rows for another connection never
    // touch the current season or reload the view. With desolation on, its record leaves 4 for 2
    // only with the sound flag, and a record at 1 stays there even with the flag.
    const Case cases[] = {
        {1, 2, false, 0, true, 0, 2, 0, true, false},
        {1, 7, false, 0, true, 0, 0, 0, true, false},   // 5 and more count as 0
        {0, 7, false, 0, true, 0, 0, 0, true, false},   // a different byte reloads even for the same season
        {1, 1, false, 1, true, 0, 1, 0, false, false},  // the same season: nothing
        {1, 4, false, 0, true, 0, 1, 0, true, false},   // desolation refused: season kept, view reloaded
        {1, 4, true, 1, true, 0, 4, 0, true, true},     // desolation: its sound at the player
        {4, 1, true, 0, true, 0, 4, 0, false, false},   // out of desolation only with the sound flag
        {4, 1, true, 1, true, 0, 1, 0, true, false},
        {1, 3, false, 0, false, 1, 1, 3, false, false}, // another connection keeps it in its record
        {1, 9, false, 0, false, 1, 1, 0, false, false},
        {4, 2, true, 1, false, 1, 4, 1, false, false},
        {4, 2, true, 1, false, 4, 4, 2, false, false},
        {4, 2, true, 0, false, 4, 4, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " byte " << int(c.byte) << " desolation " << c.desolation
                                        << " flag " << int(c.soundFlag) << (c.mainConnection ? " main" : " other"));
        TargetWorld w;
        kvtest::TestPlayer* player = w.makePlayer(100, 101, 5);
        Season = c.current;
        Desolation = c.desolation;
        // A marker for the reload, which puts the level to 0: a level still at 9 after the message
        // means the view was not reloaded.
        thelightthingie::SetGlobalLightLevel(9);
        ShardConnection* record = nullptr;
        if (!c.mainConnection) {
            record = ShardConnections::Add(ShardConnections::Create(), "other");
            ASSERT_NE(record, nullptr);
            record->season = c.recordSeason;
            // With this record active, the handler takes the message as coming from the other
            // connection and stores the season there.
            ShardConnections::SetActive(record);
        }
        kvtest::deliverToHandler(sm::season(c.byte, c.soundFlag));
        EXPECT_EQ(Season, c.season);
        if (record) {
            EXPECT_EQ(record->season, c.record);
            // The record's season is checked first, since the record must not be used once it has
            // been dropped and collected. It is made inactive before that, so that no active
            // connection points to it.
            ShardConnections::SetActive(nullptr);
            ShardConnections::Drop(record->socket);
            ShardConnections::Collect();
        }
        EXPECT_EQ(thelightthingie::GetGlobalLightLevel() == 0, c.reload);
        // The player is placed again where it stood.
        EXPECT_TRUE(CObjectManager::PlayerInWorld());
        EXPECT_EQ(player->x, 100);
        EXPECT_EQ(player->y, 101);
        EXPECT_EQ(player->z, 5);
        // Only entering desolation with the sound flag set makes a sound, and the recorded text
        // includes the place, which must be the player's own.
        EXPECT_EQ(w.sounds, c.sound ? std::vector<std::string>{"581 at 100,101,5"} : std::vector<std::string>{});
        // Rows without a reload leave the marker level 9 behind, which would darken the tests that
        // follow.
        thelightthingie::ResetLightLevels();
    }
}

// The season's reload puts the light levels to 0, and the player's own light with them: a
// later change of the player's light is then the level, not a difference from a light gone.
TEST(SeasonMessage, ThePlayersLightAndThePersonalLevelStayTogetherAcrossASeasonChange) {
    TargetWorld w;
    kvtest::TestPlayer* player = w.makePlayer(100, 101, 5);
    thelightthingie::ResetLightLevels();
    for (uint8_t light : {uint8_t(0), uint8_t(4)}) {
        SCOPED_TRACE(testing::Message() << "the player's light after the season: " << int(light));
        kvtest::deliverToHandler(sm::personalLight(player->serial, 7));
        ASSERT_EQ(thelightthingie::GetPersonalLightLevel(), 7);
        // Always picks a season other than the current one, because the same season would not
        // reload. Starting from 1, the two rounds go to 2 and then to 3.
        kvtest::deliverToHandler(sm::season(Season == 2 ? 3 : 2, 0));
        EXPECT_EQ(thelightthingie::GetPersonalLightLevel(), 0);
        EXPECT_EQ(player->personalLight, 0);
        // If the player still held 7 while the level was 0, a change applied as a difference would
        // give 0 + (4 - 7) = -3 in place of 4.
        kvtest::deliverToHandler(sm::personalLight(player->serial, light));
        EXPECT_EQ(thelightthingie::GetPersonalLightLevel(), light);
        EXPECT_EQ(player->personalLight, light);
        // A lit day stays lit whatever the player's light.
        EXPECT_EQ(thelightthingie::CurrentAmbientDarkness(), 0);
    }
    thelightthingie::ResetLightLevels();
}

TEST(SeasonMessage, ASeasonBeforeThePlayerExistsIsStoredWithoutASound) {
    TargetWorld w;
    Season = 1;
    Desolation = 1;
    // With a player in the world these same values, season 4 with desolation on and the sound flag
    // set, play sound 581. Here there is no player to give it a place, so the season must be
    // stored without one.
    kvtest::deliverToHandler(sm::season(4, 1));
    EXPECT_EQ(Season, 4);
    EXPECT_TRUE(w.sounds.empty());
}

} // namespace
