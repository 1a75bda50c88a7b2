// A window or a message that lets go of objects it finds by serial lets go of each object
// once, whatever the server names: two serials that are one object, one object inside the
// other, or an object whose release takes others with it (a trade partner closing the trade
// and its boxes, a shop emptying the vendor's stock). Everything here comes through the
// server's messages, handed to their handlers as the dispatcher hands them; containers are
// made singly, so a second release or a use after one trips ASan.
#include "app/ServerMessages.h"
#include "core/AppState.h"
#include "ingame/CContainerGump.h"
#include "ingame/CShopGump.h"
#include "ingame/CTradeGump.h"
#include "support/MessageDelivery.h"
#include "support/ShardClient.h"
#include "support/datagen/TileDataWriter.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/PlayerWorld.h"
#include "ui/CGumpManager.h"
#include "world/AnimationList.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;
namespace PW = kvtest::PW;

constexpr uint32_t PLAYER = 1, PARTNER = 0x200, VENDOR = 0x300;
constexpr uint32_t OWN_BOX = 0x40000600, THEIR_BOX = 0x40000500, STOCK = 0x40000700, BAG = 0x40000800;
constexpr uint32_t THING = 0x40000900;
constexpr uint8_t TRADE_LAYER = 28, BANK_LAYER = 29, STOCK_LAYER = 26;

Bytes into(uint32_t serial, uint32_t container, uint16_t graphic = PW::CHEST) {
    sm::ContainerItem c;
    c.serial = serial;
    c.graphic = graphic;
    c.container = container;
    return sm::containerItem(c);
}

Bytes mobileAt(uint32_t serial, uint16_t x, uint16_t y) {
    sm::Mobile m;
    m.serial = serial;
    m.x = x;
    m.y = y;
    return sm::incomingMobile(m, {});
}

// Every registered object's holders end within a few steps, no mobile is held, and every
// held object is listed by its holder: the containment tree has no cycle and no stale link.
void expectWholeTree() {
    for (CDynamicObj* o = CObjectManager::registry.head; o; o = o->registryNext) {
        SCOPED_TRACE(o->serial);
        if (o->IsMobile()) {
            EXPECT_EQ(o->parent, nullptr);
        }
        int32_t depth = 0;
        for (CDynamicObj* p = o->parent; p && depth < 64; p = p->parent) ++depth;
        EXPECT_LT(depth, 64);
        CDynamicObj* holder = o->parent;
        if (!holder) continue;
        bool listed = false;
        if (holder->IsMobile()) {
            for (CDynamicObj* worn : static_cast<CMobile*>(holder)->layers) listed = listed || worn == o;
        }
        if (!listed && holder->IsContainer()) {
            for (CObj* c = static_cast<CContainerObj*>(holder)->firstContent; c && !listed; c = c->worldNext)
                listed = c == o;
        }
        EXPECT_TRUE(listed);
    }
}

CTradeGump* openTrade() {
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsAlive() && g->IsTradeGump()) return static_cast<CTradeGump*>(g);
    return nullptr;
}

class ReleaseOnce : public ::testing::Test {
public:
    kvtest::InputDriver input{800, 600};
    kvtest::ControlData data{kvtest::addPlayerWindowArts, kvtest::addPlayerWindowItems};
    kvtest::PlayerWorld world;
    kvtest::TestShard shard;

    void SetUp() override {
        kvtest::TileDataWriter tiles;
        kvtest::addPlayerWindowTiles(tiles);
        const Bytes b = tiles.bytes();
        TileData::LoadFromBytes(b.data(), b.size());
        ASSERT_NE(kvtest::connectGameClient(shard), nullptr);
        ServerMessages::Install();
        AppState::inWorld = true;
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        CObjectManager::RemoveAllButPlayer();
        AppState::inWorld = false;
        kvtest::disconnectClient(shard);
    }
    static void deliver(const std::vector<Bytes>& messages) {
        for (const Bytes& m : messages) kvtest::deliverToHandler(m);
    }
    // The partner stands beside the player, each wearing a trade box.
    static void tradeBoxes() {
        deliver({mobileAt(PARTNER, 101, 101), sm::equipItem(THEIR_BOX, PW::CHEST, 0, TRADE_LAYER, PARTNER, 0),
                 sm::equipItem(OWN_BOX, PW::CHEST, 0, TRADE_LAYER, PLAYER, 0)});
    }
};

// The server starts a trade whose two boxes are one object, or one inside the other, and
// then ends it (every road a trade ends by): the window goes, each box is released once, and
// the world goes on (a new box made at once takes the released memory first).
TEST_F(ReleaseOnce, ATradeLetsGoOfEachOfItsBoxesOnce) {
    const struct {
        const char* boxes;
        std::vector<Bytes> setUp;
        uint32_t first, second;
    } starts[] = {
        {"one box named twice", {}, OWN_BOX, OWN_BOX},
        {"the partner's box inside the player's", {into(THEIR_BOX, OWN_BOX)}, OWN_BOX, THEIR_BOX},
        {"the player's box inside the partner's", {into(OWN_BOX, THEIR_BOX)}, OWN_BOX, THEIR_BOX},
        {"the partner's box inside the player's, named first", {into(THEIR_BOX, OWN_BOX)}, THEIR_BOX, OWN_BOX},
        {"the player's box inside a bag in the partner's", {into(BAG, THEIR_BOX, PW::BAG), into(OWN_BOX, BAG)},
         OWN_BOX, THEIR_BOX},
    };
    const struct {
        const char* road;
        Bytes (*end)(uint32_t first, uint32_t second);
    } ends[] = {
        {"the server closes it", [](uint32_t first, uint32_t) { return sm::secureTrade(1, first, 0, 0); }},
        {"the server closes it by the other box", [](uint32_t, uint32_t second) { return sm::secureTrade(1, second, 0, 0); }},
        {"the partner is deleted", [](uint32_t, uint32_t) { return sm::deleteObject(PARTNER); }},
        {"the world is reset", [](uint32_t, uint32_t) {
             sm::Placement p;
             p.serial = PLAYER;
             p.x = 100;
             p.y = 100;
             return sm::loginConfirm(p);
         }},
    };
    for (const auto& s : starts)
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(s.boxes) + ", " + e.road);
            tradeBoxes();
            deliver(s.setUp);
            kvtest::deliverToHandler(sm::secureTrade(0, PARTNER, s.first, s.second, "Partner", true));
            CTradeGump* trade = openTrade();
            ASSERT_NE(trade, nullptr);
            ASSERT_NE(trade->OwnView(), nullptr);

            kvtest::deliverToHandler(e.end(s.first, s.second));
            EXPECT_EQ(openTrade(), nullptr);
            EXPECT_EQ(CObjectManager::FindObject(s.first), nullptr);
            EXPECT_EQ(CObjectManager::FindObject(s.second), nullptr);
            CGumpManager::FreeClosedGumps();
            // The world goes on: a fresh box, filled and emptied.
            deliver({sm::equipItem(OWN_BOX, PW::CHEST, 0, TRADE_LAYER, PLAYER, 0), into(THING, OWN_BOX, PW::LOAF),
                     sm::deleteObject(OWN_BOX)});
            EXPECT_EQ(CObjectManager::FindObject(THING), nullptr);
            CObjectManager::RemoveAllButPlayer();
        }
}

// A message that fills a container first lets go of what the server names: the object of
// the item's serial, the old contents, the item worn before. When that release takes the
// target container with it (the partner's release closes the trade and its boxes, the shop
// list's close empties the vendor's stock), the message puts nothing in the released box.
TEST_F(ReleaseOnce, AFillThatReleasesItsOwnTargetPutsNothingThere) {
    const struct {
        const char* fill;
        std::vector<Bytes> setUp;
        Bytes message;
        uint32_t gone;
    } fills[] = {
        {"0x25 names the trade partner as the item for the player's trade box", {},
         into(PARTNER, OWN_BOX), OWN_BOX},
        {"0x25 names the trade partner as the item for a bag in the player's trade box",
         {into(BAG, OWN_BOX, PW::BAG)}, into(PARTNER, BAG), BAG},
        {"0x3C names the trade partner as an item for the player's trade box", {},
         sm::containerContents({[] {
             sm::ContainerItem c;
             c.serial = PARTNER;
             c.container = OWN_BOX;
             return c;
         }()}),
         OWN_BOX},
        {"0x3C fills a bag in the stock of a vendor whose shop list is open",
         {mobileAt(VENDOR, 102, 100), sm::equipItem(STOCK, PW::CHEST, 0, STOCK_LAYER, VENDOR, 0),
          into(BAG, STOCK, PW::BAG), sm::openContainer(VENDOR, 48)},
         sm::containerContents({[] {
             sm::ContainerItem c;
             c.serial = THING;
             c.graphic = PW::LOAF;
             c.container = BAG;
             return c;
         }()}),
         BAG},
    };
    for (const auto& f : fills) {
        SCOPED_TRACE(f.fill);
        tradeBoxes();
        kvtest::deliverToHandler(sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "Partner", true));
        ASSERT_NE(openTrade(), nullptr);
        deliver(f.setUp);

        kvtest::deliverToHandler(f.message);
        EXPECT_EQ(CObjectManager::FindObject(f.gone), nullptr);
        // No mobile is put inside a container.
        CDynamicObj* named = CObjectManager::FindObject(PARTNER);
        EXPECT_TRUE(named == nullptr || named->parent == nullptr);
        CGumpManager::FreeClosedGumps();
        CObjectManager::RemoveAllButPlayer();
    }
}

// A worn item that is itself a mobile (the server equipped one) would, when the next item
// takes its slot, close that mobile's trade and release the boxes, the new item among them.
// No mobile is worn, so a trade box put on in its place stays whole.
TEST_F(ReleaseOnce, NoMobileIsWornSoReplacingAWornThingLeavesTheNewItemWhole) {
    tradeBoxes();
    kvtest::deliverToHandler(sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "Partner", true));
    ASSERT_NE(openTrade(), nullptr);
    constexpr uint8_t LAYER = 5;
    kvtest::deliverToHandler(sm::equipItem(PARTNER, PW::SHIRT, 0, LAYER, PLAYER, 0));
    CDynamicObj* partner = CObjectManager::FindObject(PARTNER);
    ASSERT_NE(partner, nullptr);
    EXPECT_NE(world.player->layers[LAYER], partner);
    EXPECT_EQ(partner->parent, nullptr);
    kvtest::deliverToHandler(sm::equipItem(OWN_BOX, PW::CHEST, 0, LAYER, PLAYER, 0));
    CDynamicObj* box = CObjectManager::FindObject(OWN_BOX);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(world.player->layers[LAYER], box);
    EXPECT_EQ(box->parent, world.player);
}

// A mobile inside a worn bag would, when another item takes the bag's slot, go with the bag
// and close its trade, whose box is the item being put on. No mobile goes into a container.
TEST_F(ReleaseOnce, NoMobileGoesIntoAContainerSoReplacingAWornBagLeavesTheNewItemWhole) {
    constexpr uint8_t LAYER = 21;
    // The partner named only as an item in the player's bag, then a trade with it, then the
    // player's trade box put on over the bag.
    deliver({sm::equipItem(BAG, PW::BAG, 0, LAYER, PLAYER, 0), sm::equipItem(OWN_BOX, PW::CHEST, 0, TRADE_LAYER, PLAYER, 0),
             into(PARTNER, BAG), sm::secureTrade(0, PARTNER, OWN_BOX, 0, "Partner", true)});
    EXPECT_EQ(static_cast<CContainerObj*>(CObjectManager::FindObject(BAG))->firstContent, nullptr);
    kvtest::deliverToHandler(sm::equipItem(OWN_BOX, PW::CHEST, 0, LAYER, PLAYER, 0));
    CDynamicObj* box = CObjectManager::FindObject(OWN_BOX);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(world.player->layers[LAYER], box);
    EXPECT_EQ(box->parent, world.player);
}

// The trade's own box is the player's bank box, while the bank window is open: the trade's
// view of it takes the bank window's place without releasing the box under it, and the trade's
// end releases the box once.
TEST_F(ReleaseOnce, ATradeOnTheBankBoxReleasesItOnce) {
    for (uint32_t second : {THEIR_BOX, OWN_BOX}) {
        SCOPED_TRACE(second == OWN_BOX ? "the bank box named twice" : "the partner's own box");
        deliver({mobileAt(PARTNER, 101, 101), sm::equipItem(THEIR_BOX, PW::CHEST, 0, TRADE_LAYER, PARTNER, 0),
                 sm::equipItem(OWN_BOX, PW::CHEST, 0, BANK_LAYER, PLAYER, 0), sm::openContainer(OWN_BOX, 62)});
        ASSERT_NE(BankWindow(), nullptr);
        kvtest::deliverToHandler(sm::secureTrade(0, PARTNER, OWN_BOX, second, "Partner", true));
        CTradeGump* trade = openTrade();
        ASSERT_NE(trade, nullptr);
        ASSERT_NE(CObjectManager::FindObject(OWN_BOX), nullptr);
        ASSERT_NE(BankWindow(), nullptr);
        EXPECT_EQ(BankWindow()->Container(), CObjectManager::FindObject(OWN_BOX));
        CGumpManager::FreeClosedGumps();
        kvtest::deliverToHandler(sm::secureTrade(1, OWN_BOX, 0, 0));
        EXPECT_EQ(openTrade(), nullptr);
        EXPECT_EQ(CObjectManager::FindObject(OWN_BOX), nullptr);
        EXPECT_EQ(CObjectManager::FindObject(second), nullptr);
        EXPECT_EQ(BankWindow(), nullptr);
        CGumpManager::FreeClosedGumps();
        CObjectManager::RemoveAllButPlayer();
    }
}


// Messages that name one object twice, or a holder by one of its own contents: each is
// handled, or dropped, without a second release, a use after one or a holder cycle, and the
// world goes on afterwards.
TEST_F(ReleaseOnce, MessagesNamingOneObjectTwiceLeaveTheWorldWhole) {
    const auto item = [](uint32_t serial, uint32_t container, uint16_t graphic) {
        sm::ContainerItem c;
        c.serial = serial;
        c.graphic = graphic;
        c.container = container;
        return c;
    };
    const auto fx = [](uint32_t source, uint32_t target, uint8_t type) {
        sm::Effect e;
        e.type = type;
        e.source = source;
        e.target = target;
        e.graphic = 0x36d4;
        e.speed = 5;
        e.duration = 10;
        return sm::graphicEffect(e);
    };
    const auto reset = [] {
        sm::Placement p;
        p.serial = PLAYER;
        p.x = 100;
        p.y = 100;
        return sm::loginConfirm(p);
    };
    const auto ground = [](uint32_t serial) {
        sm::WorldItem w;
        w.serial = serial;
        w.graphic = PW::CHEST;
        w.x = 100;
        w.y = 101;
        return sm::worldItem(w);
    };
    const struct {
        const char* naming;
        std::vector<Bytes> messages;
    } cases[] = {
        {"0x25 puts a bag into itself", {into(BAG, OWN_BOX, PW::BAG), into(BAG, BAG, PW::BAG)}},
        {"0x25 puts a box into a bag inside it", {into(BAG, OWN_BOX, PW::BAG), into(OWN_BOX, BAG)}},
        {"0x3C names an entry as its own container",
         {into(BAG, OWN_BOX, PW::BAG), sm::containerContents({item(BAG, BAG, PW::BAG), item(THING, BAG, PW::LOAF)})}},
        {"0x25 and 0x3C name the player as the item, 0x1D deletes the player",
         {into(PLAYER, OWN_BOX), sm::containerContents({item(PLAYER, OWN_BOX, PW::BAG)}), sm::deleteObject(PLAYER)}},
        {"0x3C names a later entry as an earlier one's container",
         {sm::containerContents({item(BAG, OWN_BOX, PW::BAG), item(OWN_BOX, BAG, PW::CHEST)})}},
        {"0x3C fills the player's bank box while its window is open",
         {sm::equipItem(STOCK, PW::CHEST, 0, BANK_LAYER, PLAYER, 0), sm::openContainer(STOCK, 62),
          sm::containerContents({item(BAG, STOCK, PW::BAG), item(STOCK, BAG, PW::CHEST)})}},
        {"0x3C names the bank box as an item of its own window's contents",
         {sm::equipItem(STOCK, PW::CHEST, 0, BANK_LAYER, PLAYER, 0), sm::openContainer(STOCK, 62),
          sm::containerContents({item(STOCK, OWN_BOX, PW::CHEST)})}},
        {"0x2E puts the bank box on again while its window is open",
         {sm::equipItem(STOCK, PW::CHEST, 0, BANK_LAYER, PLAYER, 0), sm::openContainer(STOCK, 62),
          sm::equipItem(STOCK, PW::CHEST, 0, BANK_LAYER, PLAYER, 0),
          sm::equipItem(STOCK, PW::CHEST, 0, BANK_LAYER, PARTNER, 0), sm::deleteObject(STOCK)}},
        {"0x2E puts a bag's own content in the bag's slot",
         {sm::equipItem(BAG, PW::BAG, 0, 21, PLAYER, 0), into(THING, BAG, PW::LOAF),
          sm::equipItem(THING, PW::LOAF, 0, 21, PLAYER, 0)}},
        {"0x2E names the player as the item", {sm::equipItem(PLAYER, PW::SHIRT, 0, 5, PARTNER, 0)}},
        {"0x1D deletes the bank box under its window",
         {sm::equipItem(STOCK, PW::CHEST, 0, BANK_LAYER, PLAYER, 0), sm::openContainer(STOCK, 62),
          sm::deleteObject(STOCK)}},
        {"0x1D deletes a bag holding the open bank box",
         {sm::equipItem(STOCK, PW::CHEST, 0, BANK_LAYER, PLAYER, 0), sm::openContainer(STOCK, 62),
          sm::equipItem(BAG, PW::BAG, 0, 21, PLAYER, 0), into(STOCK, BAG), sm::deleteObject(BAG)}},
        {"0x24 opens a container on the player and the partner",
         {sm::openContainer(PLAYER, 60), sm::openContainer(PARTNER, 60), sm::openContainer(PLAYER, 0xffff),
          sm::openContainer(OWN_BOX, 10), sm::openContainer(OWN_BOX, 48)}},
        {"0x24 opens the trade box as a spellbook and a board",
         {sm::openContainer(OWN_BOX, 0xffff), sm::boardOpen(OWN_BOX, "Board"), sm::deleteObject(OWN_BOX)}},
        {"0x71 a board whose message is the board",
         {sm::boardOpen(OWN_BOX, "Board"), sm::boardSummary(OWN_BOX, OWN_BOX, OWN_BOX, "a", "b", "c"),
          into(OWN_BOX, OWN_BOX), sm::boardBody(OWN_BOX, OWN_BOX, "a", "b", "c", {"x"}), sm::deleteObject(OWN_BOX)}},
        {"0x71 a board inside a trade box, the trade closed",
         {into(BAG, OWN_BOX, PW::BAG), sm::boardOpen(BAG, "Board"), into(THING, BAG, PW::LOAF),
          sm::boardSummary(BAG, THING, BAG, "a", "b", "c"), sm::secureTrade(1, OWN_BOX, 0, 0)}},
        {"0x71 the board is the player's bank box",
         {sm::equipItem(STOCK, PW::CHEST, 0, BANK_LAYER, PLAYER, 0), sm::openContainer(STOCK, 62),
          sm::boardOpen(STOCK, "Board"), into(THING, STOCK, PW::LOAF), sm::deleteObject(STOCK)}},
        {"0x6F a trade with the player", {sm::secureTrade(0, PLAYER, OWN_BOX, OWN_BOX, "Me", true),
                                          sm::secureTrade(1, OWN_BOX, 0, 0)}},
        {"0x6F a second trade sharing a box",
         {sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "P", true), sm::secureTrade(0, PARTNER, THEIR_BOX, OWN_BOX, "P", true),
          sm::secureTrade(0, PARTNER, BAG, OWN_BOX, "P", true), sm::deleteObject(PARTNER)}},
        {"0x70 an effect from a mobile to itself, then the mobile goes",
         {fx(PARTNER, PARTNER, 0), fx(PARTNER, PARTNER, 3), fx(PARTNER, PARTNER, 1), sm::deleteObject(PARTNER)}},
        {"0x23 a drag from a mobile to itself, then the mobile goes",
         {sm::dragAnimation(PW::LOAF, 0, PARTNER, 1, 1, 0, PARTNER, 1, 1, 0), sm::deleteObject(PARTNER)}},
        {"0xAF a death whose corpse is the mobile or the player",
         {sm::deathAnimation(PARTNER, PARTNER, 0), sm::deathAnimation(PARTNER, PLAYER, 0),
          sm::deleteObject(PARTNER), sm::deathAnimation(PLAYER, PLAYER, 0)}},
        {"0x89 a corpse whose equipment is the corpse",
         {into(BAG, OWN_BOX, 8198), sm::corpseEquipment(BAG, {{1, BAG}, {2, OWN_BOX}, {3, PARTNER}}),
          sm::deleteObject(BAG)}},
        {"0xBF a party naming the player and the partner twice",
         {sm::partyRoster({PLAYER, PARTNER, PARTNER, PLAYER}), sm::deleteObject(PARTNER),
          sm::partyRoster({PARTNER, PARTNER}), sm::partyRemoval(PARTNER, {PLAYER, PARTNER}), sm::deleteObject(PARTNER),
          mobileAt(PARTNER, 101, 101), sm::partyRemoval(PLAYER, {}), sm::deleteObject(PARTNER)}},
        {"0x88 and 0x98 on the partner twice, then it goes",
         {sm::paperdoll(PARTNER, "P"), sm::paperdoll(PARTNER, "P"), sm::nameReply(PARTNER, "P"), sm::paperdoll(PLAYER, "Me"),
          sm::paperdoll(PLAYER, "Me"), sm::deleteObject(PARTNER)}},
        {"0x1A puts the open bank box and a trade box on the ground",
         {sm::equipItem(STOCK, PW::CHEST, 0, BANK_LAYER, PLAYER, 0), sm::openContainer(STOCK, 62),
          sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "P", true), ground(STOCK), ground(OWN_BOX), ground(THEIR_BOX),
          sm::secureTrade(1, OWN_BOX, 0, 0)}},
        {"0x24 opens a trade box as a window of its own, then the trade ends",
         {sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "P", true), sm::openContainer(OWN_BOX, 60),
          sm::openContainer(THEIR_BOX, 60), into(OWN_BOX, THEIR_BOX), sm::secureTrade(1, THEIR_BOX, 0, 0)}},
        {"0x2E moves the open bank box to the partner, 0x24 opens it again",
         {sm::equipItem(STOCK, PW::CHEST, 0, BANK_LAYER, PLAYER, 0), sm::openContainer(STOCK, 62),
          sm::equipItem(STOCK, PW::CHEST, 0, BANK_LAYER, PARTNER, 0), sm::openContainer(STOCK, 62),
          sm::boardOpen(STOCK, "Board"), into(THING, STOCK, PW::LOAF)}},
        {"0x24 a shop on the player whose stock is the trade box",
         {sm::equipItem(OWN_BOX, PW::CHEST, 0, STOCK_LAYER, PLAYER, 0),
          sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "P", true), into(THEIR_BOX, OWN_BOX),
          sm::openContainer(PLAYER, 48), sm::containerContents({item(THING, OWN_BOX, PW::LOAF)}),
          sm::secureTrade(1, THEIR_BOX, 0, 0)}},
        {"0x6F a trade with the player, then the world is reset",
         {sm::secureTrade(0, PLAYER, OWN_BOX, THEIR_BOX, "Me", true), reset()}},
        {"0xAF a death whose corpse is a box the dying mobile wears",
         {sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "P", true), sm::deathAnimation(PARTNER, THEIR_BOX, 0),
          sm::deathAnimation(PARTNER | 0x80000000u, OWN_BOX, 1)}},
        {"0x6F a trade whose partner's box was the bank box, its window still open, and whose own box is the bank box",
         {sm::equipItem(THEIR_BOX, PW::CHEST, 0, BANK_LAYER, PLAYER, 0), sm::openContainer(THEIR_BOX, 62),
          sm::equipItem(THEIR_BOX, PW::CHEST, 0, TRADE_LAYER, PARTNER, 0),
          sm::equipItem(OWN_BOX, PW::CHEST, 0, BANK_LAYER, PLAYER, 0),
          sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "P", true), sm::secureTrade(1, OWN_BOX, 0, 0)}},
        {"0x6F a trade whose own box was the bank box, its window still open, and whose partner's box is the bank box",
         {sm::equipItem(OWN_BOX, PW::CHEST, 0, BANK_LAYER, PLAYER, 0), sm::openContainer(OWN_BOX, 62),
          sm::equipItem(OWN_BOX, PW::CHEST, 0, TRADE_LAYER, PLAYER, 0),
          sm::equipItem(THEIR_BOX, PW::CHEST, 0, BANK_LAYER, PLAYER, 0),
          sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "P", true), sm::deleteObject(PARTNER)}},
        {"0x6F a trade on the bank box, then 0x24 opens the box's bank window",
         {sm::equipItem(OWN_BOX, PW::CHEST, 0, BANK_LAYER, PLAYER, 0),
          sm::secureTrade(0, PARTNER, OWN_BOX, OWN_BOX, "P", true), sm::openContainer(OWN_BOX, 62),
          sm::secureTrade(0, PARTNER, THEIR_BOX, OWN_BOX, "P", true), sm::secureTrade(1, OWN_BOX, 0, 0)}},
        {"0x6F a trade on the bank box, ended by the world's reset",
         {sm::equipItem(OWN_BOX, PW::CHEST, 0, BANK_LAYER, PLAYER, 0),
          sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "P", true), reset()}},
        {"0x9E and 0x74 with the vendor as its own container",
         {sm::sellList(PARTNER, {{THING, PW::LOAF, 0, 1, 5, "loaf"}}), sm::buyList(PARTNER, {{5, "loaf"}}),
          sm::buyList(OWN_BOX, {{5, "loaf"}}), sm::deleteObject(PARTNER)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.naming);
        tradeBoxes();
        deliver(c.messages);
        expectWholeTree();
        CGumpManager::FreeClosedGumps();
        for (int32_t i = 0; i < 100; ++i) TickAnimations();
        deliver({sm::equipItem(OWN_BOX, PW::CHEST, 0, TRADE_LAYER, PLAYER, 0), into(THING, OWN_BOX, PW::LOAF),
                 sm::deleteObject(OWN_BOX)});
        EXPECT_EQ(CObjectManager::FindObject(THING), nullptr);
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        CObjectManager::RemoveAllButPlayer();
    }
}


// A shop asked for an object that is no vendor is refused before the open shops close: their
// close empties the vendors' stock, which may hold that very object (a bag in the stock of
// the vendor whose shop is open). The open shop and its stock stay as they were.
TEST_F(ReleaseOnce, AShopForAnItemInAnOpenShopsStockLeavesThatShopAndItsStock) {
    deliver({mobileAt(VENDOR, 102, 100), sm::equipItem(STOCK, PW::CHEST, 0, STOCK_LAYER, VENDOR, 0),
             into(BAG, STOCK, PW::BAG), into(THING, STOCK, PW::LOAF), sm::openContainer(VENDOR, 48)});
    CDynamicObj* vendor = CObjectManager::FindObject(VENDOR);
    ASSERT_NE(vendor, nullptr);
    CGump* shop = vendor->attachedGump.get();
    ASSERT_TRUE(shop && shop->IsAlive() && shop->IsShopGump());

    for (uint32_t named : {BAG, THING, STOCK}) {
        SCOPED_TRACE(named);
        kvtest::deliverToHandler(sm::openContainer(named, 48));
        EXPECT_TRUE(shop->IsAlive());
        EXPECT_NE(CObjectManager::FindObject(BAG), nullptr);
        EXPECT_NE(CObjectManager::FindObject(THING), nullptr);
    }
    expectWholeTree();
}

} // namespace
