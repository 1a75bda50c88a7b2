// What holds a world object across frames must let go of it when the object is released,
// through the server's messages and the client's own wiring. Plain items come from a pool
// that hands a released item's memory to the next item made, so a pointer kept past the
// release silently names another object: ASan cannot see it, and the tests check what the
// holder does next instead.
#include "app/ServerMessages.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "ingame/CContainerGump.h"
#include "ingame/OpenGump.h"
#include "support/HookScope.h"
#include "support/MessageDelivery.h"
#include "support/ShardClient.h"
#include "support/datagen/TileDataWriter.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/WorldMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/PlayerWorld.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/GumpRef.h"
#include "world/Movement.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;
namespace PW = kvtest::PW;

constexpr uint32_t PLAYER = 1;
constexpr uint32_t HOVERED = 0x40000100, BOX = 0x40000200, REUSER = 0x40000300, UNDER = 0x40000400;

Bytes itemAt(uint32_t serial, uint16_t graphic, uint16_t x, uint16_t y) {
    sm::WorldItem w;
    w.serial = serial;
    w.graphic = graphic;
    w.x = x;
    w.y = y;
    return sm::worldItem(w);
}

class ObjectHolders : public ::testing::Test {
public:
    kvtest::InputDriver input{800, 600};
    kvtest::ControlData data{kvtest::addPlayerWindowArts, kvtest::addPlayerWindowItems};
    kvtest::PlayerWorld world;
    kvtest::TestShard shard;
    kvtest::HookScope<UiHooks> hooks{uiHooks};
    // The game view answers the object of this serial, looked up at each question.
    static inline uint32_t s_under = 0;
    static inline CGump* s_view = nullptr;

    void SetUp() override {
        kvtest::TileDataWriter tiles;
        kvtest::addPlayerWindowTiles(tiles);
        const Bytes b = tiles.bytes();
        TileData::LoadFromBytes(b.data(), b.size());
        ASSERT_NE(kvtest::connectGameClient(shard), nullptr);
        ServerMessages::Install();
        AppState::inWorld = true;
        PopupHelpEnabled = 1;
        PopupHelpPreDelay = 1000;
        s_view = kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 800, 600, 0x1111);
        uiHooks.gameView = [] { return s_view; };
        uiHooks.objectAt = [](int32_t, int32_t) -> CObj* { return CObjectManager::FindObject(s_under); };
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        CObjectManager::RemoveAllButPlayer();
        AppState::inWorld = false;
        kvtest::disconnectClient(shard);
    }
    // The serial of the next object help request (0xB6), or 0 when none comes.
    uint32_t nextHelpRequest() {
        Bytes m;
        while (shard.receiveMessage(m, 200))
            if (m.size() >= 5 && m[0] == 0xB6) return uint32_t(m[1]) << 24 | m[2] << 16 | m[3] << 8 | m[4];
        return 0;
    }
};

// The pointer rests on an item in an open container, and both the help hovering and the
// container's window take it; before the pre-delay is over the item is released (every road an
// item leaves by), another item is made at once (in the released item's memory, which the pool
// hands out first) and the pointer now rests on a third. The one help request names the item
// under the pointer, never the one made elsewhere, and the window (while it is open) names no
// released item.
TEST_F(ObjectHolders, HoversLetGoOfAReleasedItem) {
    const struct {
        const char* road;
        Bytes release;
    } roads[] = {
        {"deleted", sm::deleteObject(HOVERED)},
        {"its container deleted", sm::deleteObject(BOX)},
        {"moved out of range", itemAt(HOVERED, 0x0eed, 100 + CObjectManager::KEEP_RANGE + 5, 100)},
        {"the world reset", [] {
             sm::Placement p;
             p.serial = PLAYER;
             p.x = 100;
             p.y = 100;
             return sm::loginConfirm(p);
         }()},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        kvtest::deliverToHandler(itemAt(BOX, PW::CHEST, 102, 100));
        sm::ContainerItem c;
        c.serial = HOVERED;
        c.container = BOX;
        kvtest::deliverToHandler(sm::containerItem(c));
        CDynamicObj* hovered = CObjectManager::FindObject(HOVERED);
        ASSERT_TRUE(hovered && hovered->parent == CObjectManager::FindObject(BOX));
        CGump* opened = CGumpManager::OpenGump(CObjectManager::FindObject(BOX), 62, nullptr, 1, 0);
        ASSERT_TRUE(opened && opened->IsContainerGump());
        GumpRef window(opened);
        static_cast<CContainerGump*>(opened)->hoverItem = hovered;
        s_under = HOVERED;
        input.move(300, 300);
        input.run(300);
        ASSERT_EQ(MouseManager::HelpHoverState(), 1) << "the hover is waiting out the pre-delay";

        kvtest::deliverToHandler(r.release);
        ASSERT_EQ(CObjectManager::FindObject(HOVERED), nullptr);
        kvtest::deliverToHandler(itemAt(REUSER, 0x0eed, 104, 104));
        kvtest::deliverToHandler(itemAt(UNDER, 0x0eed, 101, 100));
        if (window) {
            EXPECT_EQ(static_cast<CContainerGump*>(window.get())->hoverItem, nullptr);
        }
        s_under = UNDER;
        input.run(2000);
        EXPECT_EQ(nextHelpRequest(), UNDER);

        s_under = 0;
        input.run(3000);
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        s_view = kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 800, 600, 0x1111);
        CObjectManager::RemoveAllButPlayer();
        while (nextHelpRequest() != 0) {
        }
    }
}

// The world tick walks the registry and plays each mobile's queued steps. A step that hides
// the mobile closes the windows showing it, and a trade window releases both trade boxes
// and what they hold as it closes. Here the partner's box is an item the server had sent
// before the partner and then equipped as its box, so the box comes next after the partner
// in the registry: the walk goes on from the partner without stepping onto the released box.
TEST_F(ObjectHolders, TheWorldTickSurvivesAStepThatReleasesTheNextObject) {
    constexpr uint32_t PARTNER = 0x200, THEIR_BOX = 0x40000500, OWN_BOX = 0x40000600;
    constexpr uint8_t TRADE_LAYER = 28;
    kvtest::deliverToHandler(itemAt(THEIR_BOX, PW::CHEST, 101, 100));
    sm::Mobile partner;
    partner.serial = PARTNER;
    partner.x = 101;
    partner.y = 101;
    kvtest::deliverToHandler(sm::incomingMobile(partner, {}));
    kvtest::deliverToHandler(sm::equipItem(THEIR_BOX, PW::CHEST, 0, TRADE_LAYER, PARTNER, 0));
    kvtest::deliverToHandler(sm::equipItem(OWN_BOX, PW::CHEST, 0, TRADE_LAYER, PLAYER, 0));
    kvtest::deliverToHandler(sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "Partner", true));
    auto* mobile = static_cast<CMobile*>(CObjectManager::FindObject(PARTNER));
    ASSERT_NE(mobile, nullptr);
    ASSERT_NE(mobile->tradeGump.get(), nullptr);
    ASSERT_EQ(mobile->registryNext, CObjectManager::FindObject(THEIR_BOX));

    partner.x = 102;
    partner.status = 0x80;
    kvtest::deliverToHandler(sm::mobileMoving(partner));
    CObjectManager::UpdateMovement();
    EXPECT_EQ(mobile->tradeGump.get(), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(THEIR_BOX), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(OWN_BOX), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(PARTNER), mobile);
}

} // namespace
