// The server messages that open or feed the windows of objects: map pins, secure trade,
// buy and sell lists, signs and dye requests. Each message reaches its handler in a heap
// buffer of exactly its length (ASan); what the handlers hand to windows built elsewhere is
// recorded by fakes, what they send is read at the test shard.
#include "ingame/IngameHooks.h"
#include "app/ServerMessages.h"
#include "ingame/ServerWindows.h"
#include "ingame/WindowMessages.h"
#include "net/CClientSock.h"
#include "support/HookScope.h"
#include "support/MessageDelivery.h"
#include "support/ReportLog.h"
#include "support/ShardClient.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/ui/TestGumps.h"
#include "support/ui/UiData.h"
#include "ui/CDumbGump.h"
#include "ui/CGumpManager.h"
#include "ui/CHueGump.h"
#include "world/ObjectWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;

// Recorded calls print serials in decimal, so BOB appears as 32 and VENDOR as 33. BOB and VENDOR
// are made as mobiles, BAG and MAP as items.
constexpr uint32_t BOB = 0x20, VENDOR = 0x21, BAG = 0x40000001, MAP = 0x40000002;
constexpr int32_t SIGN_ART = 100;

// The fakes capture nothing, so they reach the current world's list through this pointer. It is
// null while no WindowWorld lives, and call() then drops its text.
std::vector<std::string>* g_calls = nullptr;
void call(const std::string& what) {
    if (g_calls) g_calls->push_back(what);
}

kvtest::GumpArtWriter signArt() {
    kvtest::GumpArtWriter w;
    w.addReadable(SIGN_ART, 40, 30);
    w.addReadable(CHueGump::ART, 60, 40);
    return w;
}

// Member order matters: the object world is built first, then the data folder and the hook scopes,
// so the constructor body assigns its fakes after the scopes are in place. A test sends messages
// through the real handlers and compares the strings left in calls.
struct WindowWorld : kvtest::ObjectWorld {
    kvtest::ReportLog log;
    kvtest::UiDataFolder data{signArt(), false};
    kvtest::HookScope<IngameHooks> ingame{ingameHooks};
    kvtest::HookScope<WindowMessageHooks> windows{windowMessages};
    kvtest::HookScope<ServerWindowHooks> server{serverWindows};
    std::vector<std::string> calls;

    WindowWorld() {
        // The data folder's opening replaced the scene's tile data.
        reload();
        kvtest::resetGumps();
        ServerMessages::Install();
        g_calls = &calls;
        WindowMessageHooks& h = windowMessages;
        // The partner is cast without a check, so the handler must pass a dynamic object. The
        // brackets keep an empty name visible as [].
        h.openTrade = [](CObj* partner, uint32_t a, uint32_t b, const char* name) {
            call("trade " + std::to_string(static_cast<CDynamicObj*>(partner)->serial) + " " + std::to_string(a) + " " +
                 std::to_string(b) + " [" + name + "]");
        };
        h.closeTrade = [](uint32_t c) { call("trade closed " + std::to_string(c)); };
        // The two marks are printed without a gap: true and false give "10".
        h.updateTrade = [](uint32_t c, bool a, bool b) {
            call("trade marks " + std::to_string(c) + " " + std::to_string(a) + std::to_string(b));
        };
        // Each item reads serial:graphic/hue, then x amount, @ price and [name], so one string
        // compare covers every field and the order of the items.
        h.openSellList = [](CObj* vendor, const std::vector<SellListEntry>& items) {
            std::string s = "sell ";
            s += std::to_string(static_cast<CDynamicObj*>(vendor)->serial);
            for (const SellListEntry& e : items)
                s.append(" ").append(std::to_string(e.serial)).append(":").append(std::to_string(e.graphic))
                    .append("/").append(std::to_string(e.hue)).append("x").append(std::to_string(e.amount))
                    .append("@").append(std::to_string(e.price)).append("[").append(e.name).append("]");
            call(s);
        };
        h.redrawMapPins = [](CGump*) { call("pins redrawn"); };
        h.setMapEditMode = [](CGump*, bool on) { call(on ? "edit on" : "edit off"); };
        // This fake belongs to a second hook table, serverWindows, which has its own scope above.
        serverWindows.showSystemMessage = [](int32_t hue, int32_t font, const char* text) {
            call("system " + std::to_string(hue) + " " + std::to_string(font) + " " + text);
        };
    }
    // This body runs before the members are destroyed, so the gumps go while the art folder and
    // the hook scopes still exist, and a late call() finds no list to write to.
    ~WindowWorld() {
        g_calls = nullptr;
        kvtest::resetGumps();
    }
    // Walks the sibling chain from topGump and does not descend into children. A nonzero answer of
    // the query counts as one, whatever its value.
    int32_t topLevel(int32_t (CGump::*query)()) {
        int32_t n = 0;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) n += (g->*query)() ? 1 : 0;
        return n;
    }
};

// A null name prints as "none" and an empty one as nothing after the space, so "0 none" and "7 "
// stay distinct.
std::string shopText(CObj* o) {
    auto* d = static_cast<CDynamicObj*>(o);
    return d->shopText ? std::to_string(d->shopPrice) + " " + d->shopText : std::to_string(d->shopPrice) + " none";
}

TEST(WindowMessages, BuyListsGiveTheContentsTheirPricesAndNames) {
    struct Case {
        const char* what;
        std::vector<sm::BuyEntry> entries;
        int declared;
        std::vector<std::string> shown; // the three contents in content order
        size_t cut = 0;                 // bytes taken off the message's end
    };
    // The third number of an entry is its length field, which counts a terminator: "xyz" with 2
    // shows as "x", "name" with 4 as "nam", and 0 gives an empty name, not a missing one. Contents
    // without an entry lose their old price and name and read "0 none"; entries beyond the three
    // contents are ignored.
    const Case cases[] = {
        {"three", {{10, "axe"}, {20, "bow"}, {30, "cap"}}, -1, {"10 axe", "20 bow", "30 cap"}},
        {"fewer entries", {{10, "axe"}}, -1, {"10 axe", "0 none", "0 none"}},
        {"more entries than contents", {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}}, -1, {"1 a", "2 b", "3 c"}},
        {"length 0", {{7, "", 0}, {8, "xyz", 2}}, -1, {"7 ", "8 x", "0 none"}},
        {"the last byte is the terminator", {{9, "name", 4}}, -1, {"9 nam", "0 none", "0 none"}},
        // Entries that run past the message: nothing changes.
        {"count past the end", {{10, "axe"}}, 2, {"1 old", "1 old", "1 old"}},
        {"name past the end", {{10, "axe"}, {11, "bbbb"}}, -1, {"1 old", "1 old", "1 old"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so prices and names set by one case cannot satisfy the next.
        WindowWorld w;
        CContainerObj* bag = w.container(BAG);
        std::vector<CDynamicObj*> items;
        for (uint32_t i = 0; i < 3; ++i) {
            CDynamicObj* item = CObjectManager::MakeObject(0x40000100 + i, kvtest::G::LOAF, 0);
            ASSERT_TRUE(CContainerObj::AddContent(item, bag, 10, 10, 0));
            // The old price and name tell the outcomes apart: "1 old" means the message was
            // refused whole, "0 none" that it was accepted but had no entry for this item.
            item->shopPrice = 1;
            item->shopText = strdup("old");
        }
        // The expected texts follow the bag's own chain, so the items are collected from it rather
        // than in the order they were made.
        for (CObj* o = bag->firstContent; o; o = o->worldNext) items.push_back(static_cast<CDynamicObj*>(o));
        ASSERT_EQ(items.size(), 3u);
        Bytes m = sm::buyList(BAG, c.entries, c.declared);
        m.resize(m.size() - c.cut);
        // The big-endian length field is rewritten to match the shortened buffer. The message then
        // agrees with its own length, and the overrun lies inside the entries.
        m[1] = uint8_t(m.size() >> 8), m[2] = uint8_t(m.size());
        kvtest::deliverToHandler(m);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(shopText(items[i]), c.shown[i]) << i;
        // An unchanged first item marks the refused cases, and those must also leave a line in the
        // log.
        if (c.shown[0] == "1 old") {
            EXPECT_TRUE(w.log.sawPrefix("PacketManager::HandleBuyList: short message dropped"));
        }
    }
}

TEST(WindowMessages, SellListsReachTheShopWindowWhole) {
    WindowWorld w;
    w.mobile(VENDOR);
    w.item(BAG, kvtest::G::BAG);
    const std::vector<sm::SellEntry> two = {{0x40000200, 0x0EED, 5, 100, 3, "coins"}, {0x40000201, 0x1F00, 0, 1, 99, ""}};
    kvtest::deliverToHandler(sm::sellList(VENDOR, two));
    // A count of 300 with two entries, a name past the end, no count, no serial, a vendor
    // that is not a mobile: nothing.
    kvtest::deliverToHandler(sm::sellList(VENDOR, two, 300));
    std::vector<sm::SellEntry> longName = two;
    // The second name is empty but its length field now claims 50 bytes, which reach past the
    // message's end.
    longName[1].lengthField = 50;
    kvtest::deliverToHandler(sm::sellList(VENDOR, longName));
    kvtest::deliverToHandler(sm::sellList(VENDOR, {}, 0));
    kvtest::deliverToHandler(sm::sellList(0, two));
    kvtest::deliverToHandler(sm::sellList(BAG, two));
    Bytes cut = sm::sellList(VENDOR, two);
    // Eight bytes hold the id, the length and the serial, with one byte left over, too few for a
    // count that can be 300.
    cut.resize(8);
    cut[1] = 0, cut[2] = 8;
    kvtest::deliverToHandler(cut);
    // Of the seven messages only the first reaches the window. In decimal, 0x40000200 is
    // 1073742336 and 0x0EED is 3821; the second item shows hue 0, amount 1 and an empty name.
    EXPECT_EQ(w.calls, (std::vector<std::string>{"sell 33 1073742336:3821/5x100@3[coins] 1073742337:7936/0x1@99[]"}));
    EXPECT_TRUE(w.log.sawPrefix("PacketManager::HandleSellList: short message dropped"));
}

TEST(WindowMessages, SecureTradeOpensClosesAndMarksAndRefusesTheIgnored) {
    WindowWorld w;
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    w.mobile(BOB);
    w.item(BAG, kvtest::G::BAG);
    kvtest::deliverToHandler(sm::secureTrade(0, BOB, 0x111, 0x222, "Bob", true));
    kvtest::deliverToHandler(sm::secureTrade(0, BOB, 0x111, 0x222));
    kvtest::deliverToHandler(sm::secureTrade(0, BAG, 0x111, 0x222)); // not a mobile
    // The first argument is the action: 0 opens, 1 closes, 2 sets the marks. The 9 below is none
    // of these and leaves no call.
    kvtest::deliverToHandler(sm::secureTrade(2, 0x111, 1, 0));
    kvtest::deliverToHandler(sm::secureTrade(1, 0x111, 0, 0));
    kvtest::deliverToHandler(sm::secureTrade(9, 0x111, 0, 0));
    Bytes cut = sm::secureTrade(1, 0x111, 0, 0);
    cut.resize(16);
    // Only the low length byte needs changing, as the high one is already 0 at this size.
    cut[2] = 16;
    kvtest::deliverToHandler(cut);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"trade 32 273 546 [Bob]", "trade 32 273 546 []", "trade marks 273 10",
                                                 "trade closed 273"}));
    EXPECT_TRUE(w.log.sawPrefix("PacketManager::HandleSecureTrade: short message dropped"));
    // Nothing so far may have answered the server; the cancel below is the first message expected
    // at the shard.
    EXPECT_TRUE(shard.quietFor(50));

    // An ignored partner: no window, the trade cancelled at once with the first container.
    w.calls.clear();
    // Set only now, because the openings above come from the same BOB and had to succeed.
    ingameHooks.isIgnored = [](uint32_t s) { return s == BOB; };
    kvtest::deliverToHandler(sm::secureTrade(0, BOB, 0x111, 0x222, "Bob", true));
    EXPECT_TRUE(w.calls.empty());
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m));
    // Id 0x6F, length 17, action 1, then the first container 0x111 in four big-endian bytes. The
    // second container, 0x222, is not sent: the last nine bytes are zero.
    EXPECT_EQ(m, (Bytes{0x6F, 0, 17, 1, 0, 0, 1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    kvtest::disconnectClient(shard);
}

TEST(WindowMessages, SignsOpenOncePerObject) {
    WindowWorld w;
    w.item(BAG, kvtest::G::BAG);
    kvtest::deliverToHandler(sm::sign(BAG, SIGN_ART, "Title", "Welcome"));
    kvtest::deliverToHandler(sm::sign(BAG, SIGN_ART, "Title", "Welcome"));
    ASSERT_EQ(w.topLevel(&CGump::IsSignGump), 1);
    EXPECT_EQ(CGumpManager::topGump->x, 100);
    EXPECT_EQ(CGumpManager::topGump->y, 100);
    EXPECT_EQ(CGumpManager::topGump->gumpArt, SIGN_ART);
    // Signs of no object open each time; texts past the end open nothing.
    kvtest::deliverToHandler(sm::sign(0, SIGN_ART, "", "a"));
    kvtest::deliverToHandler(sm::sign(0, SIGN_ART, "", "b"));
    kvtest::deliverToHandler(sm::sign(0, SIGN_ART, "Title", "x", 40));
    kvtest::deliverToHandler(sm::sign(0, SIGN_ART, "Title", "x", -1, 2));
    // One sign for the bag and two without an object make three; the two messages with overlong
    // texts add none.
    EXPECT_EQ(w.topLevel(&CGump::IsSignGump), 3);
    EXPECT_TRUE(w.log.sawPrefix("PacketManager::HandleSignGump: short message dropped"));
}

TEST(WindowMessages, DyeRequestsOpenOnePickerPerTub) {
    WindowWorld w;
    kvtest::deliverToHandler(sm::dyeRequest(0x40000050, 7, 0x0FAB));
    kvtest::deliverToHandler(sm::dyeRequest(0x40000050, 7, 0x0FAB));
    ASSERT_EQ(w.topLevel(&CGump::IsHueGump), 1);
    auto* picker = static_cast<CHueGump*>(CGumpManager::topGump);
    EXPECT_EQ(picker->serial, 0x40000050u);
    EXPECT_EQ(picker->replyValue, 7);
    EXPECT_EQ(picker->itemGraphic, 0x0FAB);
    // Only the serial differs from the earlier requests, so it is the serial that decides whether
    // a picker is already open.
    kvtest::deliverToHandler(sm::dyeRequest(0x40000051, 7, 0x0FAB));
    EXPECT_EQ(w.topLevel(&CGump::IsHueGump), 2);
}

TEST(WindowMessages, MapPinsAreEditedOnlyWhileTheMapIsOpen) {
    WindowWorld w;
    // The cast holds only if this graphic makes a CMapItem, which the next line checks before any
    // pin is read.
    auto* map = static_cast<CMapItem*>(w.item(MAP, kvtest::G::MAP));
    ASSERT_TRUE(map->IsMapItem());
    kvtest::deliverToHandler(sm::mapPin(MAP, 1, 0, 10, 20));
    EXPECT_EQ(map->PinCount(), 0);
    EXPECT_TRUE(w.calls.empty());

    // A plain test gump is enough to count as the open map window: the same message that did
    // nothing above now adds a pin.
    map->mapGump.set(kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 50, 50, 0x1234));
    kvtest::deliverToHandler(sm::mapPin(MAP, 1, 0, 10, 20));
    kvtest::deliverToHandler(sm::mapPin(MAP, 2, 0, 1, 2));
    ASSERT_EQ(map->PinCount(), 2);
    // Neither message carried 25, 33: a pin's stored position is shifted from the one on the wire.
    EXPECT_EQ(map->FirstPin()->x, 25);
    EXPECT_EQ(map->FirstPin()->y, 33);
    // With action 7 the next value switches editing on (1) or off (0).
    kvtest::deliverToHandler(sm::mapPin(MAP, 7, 1, 0, 0));
    kvtest::deliverToHandler(sm::mapPin(MAP, 7, 0, 0, 0));
    kvtest::deliverToHandler(sm::mapPin(MAP, 8, 0, 0, 0));
    kvtest::deliverToHandler(sm::mapPin(MAP, 6, 0, 0, 0));
    kvtest::deliverToHandler(sm::mapPin(MAP, 5, 0, 0, 0));
    EXPECT_EQ(map->PinCount(), 0);
    // Actions 1 and 2 each redraw the pins, 7 gives the two edit calls and 8 the denial in hue 0
    // and font 3. Action 6 leaves no call, and 5 empties the list and redraws once more.
    EXPECT_EQ(w.calls, (std::vector<std::string>{"pins redrawn", "pins redrawn", "edit on", "edit off",
                                                 "system 0 3 Request to edit denied.", "pins redrawn"}));
    // The gump is reached through the map's reference, so it is destroyed before that reference is
    // cleared.
    map->mapGump.get()->Destroy(1);
    map->mapGump.set(nullptr);
}

} // namespace
