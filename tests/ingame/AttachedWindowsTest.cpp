// The windows an object names (its attached windows, the amount window of its stack, a
// container's, a map's or a mobile's trade window) in the real gump tree, closed every way a
// window goes: the transient close of a login complete, the window's own close and the
// world reset of a login confirmation that takes its object away, in every order. After
// each step no live object may name a window that is not open, and the last reset reads
// every slot that is left, so under ASan a slot naming a freed window fails the test.
#include "app/ServerMessages.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "ingame/CCourseGump.h"
#include "ingame/CSpellbookGump.h"
#include "ingame/CStackGump.h"
#include "ingame/CTradeGump.h"
#include "ingame/OpenGump.h"
#include "ingame/PartyList.h"
#include "ingame/WindowMessages.h"
#include "support/MessageDelivery.h"
#include "support/ShardClient.h"
#include "support/datagen/ReaderFiles.h"
#include "support/datagen/TileDataWriter.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/WorldMessages.h"
#include "support/ui/BookWindowData.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/PlayerWorld.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/Desktop.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;
namespace PW = kvtest::PW;

constexpr uint32_t PLAYER = 1;
constexpr int32_t BOOK_ART = 0x0FF0, BOARD_ART = 7774, MAP_ART = 5355;

void allArts(kvtest::GumpArtWriter& w) {
    kvtest::addPlayerWindowArts(w);
    kvtest::addShopArts(w);
    kvtest::addBookArts(w);
    kvtest::addSpellbookArts(w);
    kvtest::addBoardArts(w);
    kvtest::addReaderArts(w);
    kvtest::addWindowArts(w);
}

// Whether a gump is open anywhere in the tree (only pointers are compared: a closed gump
// may be freed).
bool openIn(const CGump* first, const CGump* gump) {
    for (const CGump* g = first; g; g = g->nextSibling)
        if (g == gump || openIn(g->firstChild, gump)) return true;
    return false;
}
bool isOpen(const CGump* gump) { return gump && openIn(CGumpManager::topGump, gump); }

// Every window slot of every live object, with what it is.
std::vector<std::pair<std::string, const GumpRef*>> slotsOf(CDynamicObj* o) {
    std::vector<std::pair<std::string, const GumpRef*>> out = {
        {"attached", &o->attachedGump}, {"second attached", &o->secondAttachedGump}, {"stack", &o->stackGump}};
    if (o->IsContainer()) out.push_back({"container", &static_cast<CContainerObj*>(o)->containerGump});
    if (o->IsMapItem()) out.push_back({"map", &static_cast<CMapItem*>(o)->mapGump});
    if (o->IsMobile()) out.push_back({"trade", &static_cast<CMobile*>(o)->tradeGump});
    return out;
}

// No live object names a window that is not open.
void expectNoSlotNamesAClosedWindow(const std::string& when) {
    for (CDynamicObj* o = CObjectManager::registry.head; o; o = o->registryNext)
        for (const auto& [name, slot] : slotsOf(o))
            EXPECT_TRUE(!slot->get() || isOpen(slot->get()))
                << when << ": the " << name << " slot of 0x" << std::hex << o->serial << " names a closed window";
}

class AttachedWindows : public ::testing::Test {
public:
    kvtest::InputDriver input{800, 600};
    kvtest::ControlData data{allArts, kvtest::addPlayerWindowItems};
    kvtest::PlayerWorld world;
    kvtest::TestShard shard;
    CInputWindow line;
    uint32_t nextItem = 0x40000100;
    uint32_t nextMobile = 0x100;

    void SetUp() override {
        kvtest::TileDataWriter tiles;
        kvtest::addPlayerWindowTiles(tiles);
        tiles.item(BOARD_ART).flags = TileFlag::CONTAINER;
        tiles.item(MAP_ART).flags = TileFlag::MAP_ITEM;
        tiles.item(BOOK_ART).name = "book";
        const Bytes b = tiles.bytes();
        TileData::LoadFromBytes(b.data(), b.size());
        ASSERT_NE(kvtest::connectGameClient(shard), nullptr);
        ServerMessages::Install();
        inputWindow = &line;
        AppState::inWorld = true;
        FullScreen = 0;
    }
    void TearDown() override {
        PartyList::Clear();
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        inputWindow = nullptr;
        Desktop::Reset();
        AppState::inWorld = false;
        kvtest::disconnectClient(shard);
    }

    CDynamicObj* item(int32_t graphic, uint16_t amount = 1) {
        CDynamicObj* o = CObjectManager::MakeObject(nextItem++, graphic, 0);
        o->amount = amount;
        o->PlaceAt(101, 100, 0);
        return o;
    }
    CMobile* mobile() {
        auto* m = new CMobile(nextMobile++, 400, 0);
        m->PlaceAt(101, 101, 0);
        return m;
    }
    CGump* top() { return CGumpManager::topGump; }
    // The world set-up the server sends again: the login confirmation resets the world.
    void worldReset(uint32_t serial = PLAYER) {
        sm::Placement p;
        p.serial = serial;
        p.x = 100;
        p.y = 100;
        kvtest::deliverToHandler(sm::loginConfirm(p));
        CGumpManager::FreeClosedGumps();
    }
    static void transientClose() {
        CGumpManager::CloseTransientGumps();
        CGumpManager::FreeClosedGumps();
    }
};

// A book of the player's is open when the server sends the world set-up again for a new
// character, so that the window cannot find its object by its serial any more; the login
// complete closes the transient windows, and the next set-up resets the world again, which
// reads the player's window slots. Once with the book opened in the world, once before the
// player was first placed (the first reset then leaves the player's windows alone).
TEST_F(AttachedWindows, ABookOpenAcrossASecondLoginIsNotReadAtTheNextReset) {
    for (bool placed : {true, false}) {
        SCOPED_TRACE(placed ? "opened in the world" : "opened before the player was placed");
        CObjectManager::SetPlayerSerial(PLAYER);
        if (!placed) world.player->RemoveFromWorld();
        kvtest::deliverToHandler(sm::bookHeader(PLAYER, false, false, 2, "Tales", "Anon"));
        kvtest::deliverToHandler(sm::bookPages(PLAYER, {{1, {"once"}}}));
        ASSERT_TRUE(top() && top()->IsBookGump());
        worldReset(PLAYER + 1);
        kvtest::deliverToHandler(sm::loginComplete());
        CGumpManager::FreeClosedGumps();
        worldReset(PLAYER + 1);
        expectNoSlotNamesAClosedWindow("after the second reset");
        for (CGump* g = top(); g; g = g->nextSibling) EXPECT_FALSE(g->IsBookGump());
        transientClose();
    }
}

// Every window that names itself in an object, closed by the transient close, by its own
// close and by the world reset that takes its object away, in each order; a window the reset
// keeps (the status bar of the player or of a party member) stays open through it.
TEST_F(AttachedWindows, NoSlotNamesAWindowHoweverItCloses) {
    struct Opened {
        CDynamicObj* object = nullptr;
        CGump* window = nullptr;
    };
    const struct {
        const char* name;
        std::function<Opened(AttachedWindows&)> open;
        bool keptByReset;
    } rows[] = {
        {"container",
         [](AttachedWindows& t) {
             CDynamicObj* c = t.item(PW::CHEST);
             return Opened{c, CGumpManager::OpenGump(c, 62, nullptr, 1, 0)};
         },
         false},
        {"paperdoll",
         [](AttachedWindows& t) {
             CMobile* m = t.mobile();
             return Opened{m, CGumpManager::OpenGump(m, 10, nullptr, 0, 0)};
         },
         false},
        {"status bar",
         [](AttachedWindows& t) {
             CMobile* m = t.mobile();
             return Opened{m, CGumpManager::OpenGump(m, 8, nullptr, 0, 1)};
         },
         false},
        {"party member's status bar",
         [](AttachedWindows& t) {
             CMobile* m = t.mobile();
             PartyList::members[1].serial = m->serial;
             return Opened{m, CGumpManager::OpenGump(m, 8, nullptr, 0, 1)};
         },
         // (Kept while its mobile is out of view; the reset releases the mobile, and the bar
         // goes with it.)
         false},
        {"player's status bar",
         [](AttachedWindows& t) {
             return Opened{t.world.player, CGumpManager::OpenGump(t.world.player, 8, nullptr, 0, 1)};
         },
         true},
        {"player's paperdoll",
         [](AttachedWindows& t) {
             return Opened{t.world.player, CGumpManager::OpenGump(t.world.player, 10, nullptr, 0, 0)};
         },
         false},
        {"book",
         [](AttachedWindows& t) {
             CDynamicObj* b = t.item(BOOK_ART);
             kvtest::deliverToHandler(sm::bookHeader(b->serial, false, false, 4, "Tales", "Anon"));
             return Opened{b, t.top()};
         },
         false},
        {"player's book",
         [](AttachedWindows& t) {
             kvtest::deliverToHandler(sm::bookHeader(PLAYER, false, false, 4, "Tales", "Anon"));
             return Opened{t.world.player, t.top()};
         },
         false},
        {"spellbook",
         [](AttachedWindows& t) {
             CDynamicObj* b = t.item(PW::BAG);
             return Opened{b, OpenSpellbook(b)};
         },
         false},
        {"board",
         [](AttachedWindows& t) {
             CDynamicObj* b = t.item(BOARD_ART);
             kvtest::deliverToHandler(sm::boardOpen(b->serial, "Town board"));
             return Opened{b, t.top()};
         },
         false},
        {"trade",
         [](AttachedWindows& t) {
             CMobile* partner = t.mobile();
             CDynamicObj* own = t.item(PW::BAG);
             CDynamicObj* theirs = t.item(PW::BAG);
             windowMessages.openTrade(partner, own->serial, theirs->serial, "Partner");
             return Opened{partner, t.top()};
         },
         false},
        {"map",
         [](AttachedWindows& t) {
             CDynamicObj* map = t.item(MAP_ART);
             const uint16_t v[6] = {0, 0, 512, 512, 100, 80};
             kvtest::deliverToHandler(sm::mapDisplay(map->serial, CCourseGump::WORLD_ART, v));
             return Opened{map, t.top()};
         },
         false},
        {"stack amount",
         [](AttachedWindows& t) {
             CDynamicObj* stack = t.item(PW::LOAF, 5);
             return Opened{stack, OpenStackGump(stack)};
         },
         false},
        {"shop",
         [](AttachedWindows& t) {
             CMobile* vendor = t.mobile();
             return Opened{vendor, CGumpManager::OpenGump(vendor, 48, nullptr, 0, 0)};
         },
         false},
    };
    enum Step { TRANSIENT, OWN, RESET };
    const char* const stepNames[] = {"transient close", "own close", "world reset"};
    for (const auto& row : rows) {
        std::vector<Step> order = {TRANSIENT, OWN, RESET};
        do {
            std::string trace = row.name;
            for (Step s : order) trace += std::string(", ") + stepNames[s];
            SCOPED_TRACE(trace);
            const Opened o = row.open(*this);
            ASSERT_NE(o.window, nullptr);
            ASSERT_TRUE(isOpen(o.window));
            const auto named = slotsOf(o.object);
            EXPECT_TRUE(std::any_of(named.begin(), named.end(), [&](const auto& s) { return s.second->get() == o.window; }))
                << "the window does not name itself in its object";
            for (Step s : order) {
                const bool wasOpen = isOpen(o.window);
                switch (s) {
                case TRANSIENT: transientClose(); break;
                case OWN:
                    if (wasOpen) {
                        o.window->Destroy(1);
                        CGumpManager::FreeClosedGumps();
                    }
                    break;
                case RESET:
                    worldReset();
                    if (wasOpen) {
                        EXPECT_EQ(isOpen(o.window), row.keptByReset) << "after the world reset";
                    }
                    break;
                }
                expectNoSlotNamesAClosedWindow(std::string("after the ") + stepNames[s]);
            }
            EXPECT_FALSE(isOpen(o.window));
            // The reset reads what the player's slots hold.
            worldReset();
            PartyList::Clear();
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// An object that leaves the world closes its windows: the attached one unless it is the
// status bar of the player or of a party member, which keeps the object's other windows
// open with it, then the second one and the amount window of its stack.
TEST_F(AttachedWindows, AnObjectLeavingTheWorldClosesItsWindowsButAKeptStatusBar) {
    const struct {
        const char* name;
        int32_t first, second; // 8 status bar, 10 paperdoll
        bool player;
        bool kept;
    } cases[] = {
        {"player: status bar, paperdoll", 8, 10, true, true},
        {"player: paperdoll, status bar", 10, 8, true, false},
        {"other mobile: status bar, paperdoll", 8, 10, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMobile* m = c.player ? static_cast<CMobile*>(world.player) : mobile();
        CGump* first = CGumpManager::OpenGump(m, c.first, nullptr, 0, c.first == 8);
        CGump* second = CGumpManager::OpenGump(m, c.second, nullptr, 0, c.second == 8);
        ASSERT_EQ(m->attachedGump.get(), first);
        ASSERT_EQ(m->secondAttachedGump.get(), second);
        m->RemoveFromWorld();
        CGumpManager::FreeClosedGumps();
        EXPECT_EQ(isOpen(first), c.kept);
        EXPECT_EQ(isOpen(second), c.kept);
        if (!c.player) m->Release();
        transientClose();
        if (c.player) world.player->PlaceAt(100, 100, 0);
    }

    // A stack put into a container leaves the world: its amount window closes.
    CContainerObj* chest = static_cast<CContainerObj*>(item(PW::CHEST));
    CDynamicObj* stack = item(PW::LOAF, 5);
    CGump* amount = OpenStackGump(stack);
    ASSERT_TRUE(isOpen(amount));
    CContainerObj::AddContent(stack, chest, 10, 10, 0);
    CGumpManager::FreeClosedGumps();
    EXPECT_FALSE(isOpen(amount));
    EXPECT_EQ(stack->stackGump.get(), nullptr);
}

} // namespace
