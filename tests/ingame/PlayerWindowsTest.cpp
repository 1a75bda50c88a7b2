// The player's own windows in the real gump tree on the fake clock and a memory back
// buffer: opening by kind and the cascade, container windows and their drops, the drag
// gump's picture and drop rules, paperdolls, status bars and docking, the journal window,
// the tooltip box and the resize outline. Client messages are read at the test shard.
#include "ingame/CContainerGump.h"
#include "ingame/CDragGump.h"
#include "ingame/CPaperdollGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/CTextGump.h"
#include "ingame/OpenGump.h"
#include "ingame/PartyList.h"
#include "ingame/PlayerStatus.h"
#include "ingame/PlayerWindows.h"
#include "ingame/ToolTipGump.h"
#include "core/Settings.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/UnicodeFont.h"
#include "support/HookScope.h"
#include "support/ShardClient.h"
#include "support/WorldScene.h"
#include "support/testshard/TestShard.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "ui/CDumbGump.h"
#include "ui/CGumpManager.h"
#include "ui/CResizeGump.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/TileData.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace PW = kvtest::PW;

constexpr int32_t W = 800, H = 600;

std::vector<int32_t>& sounds() {
    static std::vector<int32_t> s;
    return s;
}

// The big-endian field of a message.
uint32_t be(const Bytes& m, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n && at + i < m.size(); ++i) v = (v << 8) | m[at + i];
    return v;
}

class PlayerWindows : public ::testing::Test {
protected:
    kvtest::InputDriver input{W, H};
    kvtest::ControlData data{kvtest::addPlayerWindowArts, kvtest::addPlayerWindowItems};
    kvtest::HookScope<PlayerWindowHooks> scope{playerWindowHooks};
    kvtest::HookScope<UiHooks> uiScope{uiHooks};
    kvtest::TestPlayer* player = nullptr;
    uint32_t nextSerial = 0x40000100;

    void SetUp() override {
        kvtest::TileDataWriter tiles;
        kvtest::addPlayerWindowTiles(tiles);
        const Bytes b = tiles.bytes();
        TileData::LoadFromBytes(b.data(), b.size());
        MapManager::startup();
        MapManager::SetCenter(100, 100, 0, 0);
        player = new kvtest::TestPlayer();
        player->serial = 1;
        CObjectManager::SetPlayer(player);
        CObjectManager::SetPlayerSerial(1);
        player->PlaceAt(100, 100, 0);
        sounds().clear();
        playerWindowHooks.playSound = [](int32_t id) { sounds().push_back(id); };
        CGumpManager::cascadeX = CGumpManager::cascadeY = 16;
        OffsetGumps = 1;
        CObjectManager::pickup = {};
        CObjectManager::holding = false;
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        CObjectManager::pickup = {};
        CObjectManager::holding = false;
        CObjectManager::RemoveAllButPlayer();
        for (CDynamicObj*& slot : player->layers) slot = nullptr;
        if (!player->notInWorld) player->RemoveFromWorld();
        CObjectManager::SetPlayer(nullptr);
        CObjectManager::SetPlayerSerial(0);
        delete player;
        MapManager::shutdown();
        TileData::Clear();
    }

    CContainerObj* chest(int32_t x = 101, int32_t y = 100, int32_t graphic = PW::CHEST) {
        CDynamicObj* o = CObjectManager::MakeObject(nextSerial++, graphic, 0);
        o->PlaceAt(x, y, 0);
        return static_cast<CContainerObj*>(o);
    }
    CDynamicObj* inside(CContainerObj* c, int32_t graphic, int32_t x, int32_t y, uint16_t hue = 0, uint16_t amount = 1) {
        const uint32_t serial = nextSerial++;
        CObjectManager::AddItemToContainer(serial, graphic, 0, amount, x, y, c->serial, hue);
        return CObjectManager::FindObject(serial);
    }
    CMobile* mobile(int32_t x = 101, int32_t y = 101, int32_t body = 400) {
        auto* m = new CMobile(nextSerial++ & 0x3fffffff, body, 0);
        m->PlaceAt(x, y, 0);
        return m;
    }
    CDynamicObj* wear(CMobile* m, int32_t graphic, int32_t layer) {
        CDynamicObj* o = CObjectManager::MakeObject(nextSerial++, graphic, 0);
        EXPECT_TRUE(CMobile::Equip(o, m, layer));
        return o;
    }
    void hold(int32_t graphic, uint16_t amount = 1, uint16_t hue = 0, uint32_t serial = 0x40000999) {
        CObjectManager::PickupMemory& p = CObjectManager::pickup;
        p = {};
        p.serial = serial;
        p.graphic = uint16_t(graphic);
        p.amount = amount;
        p.hue = hue;
        p.tileFlags = TileData::GetTileFlags(graphic);
        CObjectManager::holding = true;
    }
    CContainerGump* open(CContainerObj* c) {
        return static_cast<CContainerGump*>(CGumpManager::OpenGump(c, GetContainerGumpArt(c->graphic), nullptr, 1, 0));
    }
    // The client messages the shard has received until it is quiet.
    static std::vector<Bytes> drain(kvtest::TestShard& shard) {
        std::vector<Bytes> out;
        Bytes m;
        while (shard.receiveMessage(m, 250)) out.push_back(m);
        return out;
    }
    static uint16_t px(CGump* g, int32_t frame, int32_t x, int32_t y) { return g->frames[frame]->at(x, y); }
};

// --- opening by kind ---------------------------------------------------------------------

TEST_F(PlayerWindows, OpenGumpMakesEachKindOnlyForTheRightObject) {
    CMobile* m = mobile();
    CContainerObj* box = chest();
    CDynamicObj* shirt = CObjectManager::MakeObject(nextSerial++, PW::SHIRT, 0);
    shirt->PlaceAt(101, 100, 0);
    struct Case {
        CObj* object;
        int32_t kind, asContainer;
        const char* label; // null: nothing is made
        int32_t x, y;
    } cases[] = {
        {m, 10, 0, "paperdoll gump", W - 262, 0},
        {box, 10, 0, nullptr, 0, 0},        // a paperdoll needs a mobile
        {nullptr, 10, 0, nullptr, 0, 0},
        {shirt, 8, 0, nullptr, 0, 0},       // so does a status bar
        {nullptr, 8, 0, nullptr, 0, 0},
        {nullptr, 48, 0, nullptr, 0, 0},    // a shop needs its vendor
        {shirt, 48, 0, nullptr, 0, 0},
        {m, 49, 0, nullptr, 0, 0},          // the amount window needs an item
        {shirt, 49, 0, nullptr, 0, 0},      // ... and does not exist yet
        {nullptr, 5000, 0, nullptr, 0, 0},  // nor the options window (its art is missing too)
        {nullptr, 5010, 0, nullptr, 0, 0},  // nor the radar
        {shirt, 62, 1, nullptr, 0, 0},      // a container window needs a container
        {nullptr, 62, 0, "normal gump", W - 200, 0},
        {box, 62, 1, "container gump", 32, 32},
        {m, 8, 0, "status gump", -1, -1},
        {nullptr, 7, 0, "text gump", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " object " << c.object);
        CGump* g = CGumpManager::OpenGump(c.object, c.kind, nullptr, c.asContainer, 0);
        if (!c.label) {
            EXPECT_EQ(g, nullptr);
            continue;
        }
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(g->label, c.label);
        EXPECT_TRUE(kvtest::isTopLevel(g));
        if (c.x >= 0) {
            EXPECT_EQ(g->x, c.x);
            EXPECT_EQ(g->y, c.y);
        }
    }
    // A plain art kind shows its art.
    CGump* plain = CGumpManager::OpenGump(nullptr, 62, nullptr, 0, 0);
    EXPECT_EQ(plain->frames[0]->at(100, 80), data.artPixel(62, 100, 80));
}

TEST_F(PlayerWindows, OpenWindowsAreRaisedAndTheCascadeWraps) {
    CContainerObj* a = chest();
    CContainerObj* b = chest();
    CContainerGump* ga = open(a);
    CContainerGump* gb = open(b);
    ASSERT_NE(ga, nullptr);
    ASSERT_NE(gb, nullptr);
    EXPECT_EQ(ga->x, 32);
    EXPECT_EQ(gb->x, 48);
    EXPECT_EQ(gb->y, 48);
    EXPECT_EQ(CGumpManager::topGump, gb);
    // Asking again raises the open window.
    EXPECT_EQ(open(a), ga);
    EXPECT_EQ(CGumpManager::topGump, ga);
    // 592 + 200 >= 800 - 16: back to 16 on x, y goes on.
    CGumpManager::cascadeX = 576;
    CContainerGump* gc = open(chest());
    EXPECT_EQ(gc->x, 16);
    EXPECT_EQ(gc->y, 64);
    // Without offsets: the right edge, 10 in.
    OffsetGumps = 0;
    CContainerGump* gd = open(chest());
    EXPECT_EQ(gd->x, W - 200 - 10);
    EXPECT_EQ(gd->y, 10);
    OffsetGumps = 1;
    // An open window as a child somewhere in the tree is found and raised.
    auto* holder = kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 400, 400, 0x1111);
    CContainerObj* e = chest();
    CGump* child = CGumpManager::OpenGump(e, 62, holder, 1, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, holder);
    EXPECT_EQ(CGumpManager::OpenGump(e, 62, nullptr, 1, 0), child);
    // A status bar of a mobile is no paperdoll; kind 7 twice is one journal.
    CMobile* m = mobile();
    CGump* bar = CGumpManager::OpenGump(m, 8, nullptr, 0, 1);
    CGump* doll = CGumpManager::OpenGump(m, 10, nullptr, 0, 0);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(doll, nullptr);
    EXPECT_NE(bar, doll);
    EXPECT_TRUE(doll->IsPaperdoll());
    EXPECT_EQ(CGumpManager::OpenGump(m, 8, nullptr, 0, 1), bar);
    CGump* journal = CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0), journal);
}

TEST_F(PlayerWindows, ContainerArtAndItemAreaTables) {
    const std::pair<int32_t, int32_t> arts[] = {{2448, 65}, {3644, 68}, {3647, 68}, {2604, 81}, {2635, 81},
                                                {3703, 62}, {6871, 62}, {4006, 2330}, {3612, 2350}, {0, 9},
                                                {0x10000 + 3703, 62}, {16057, 76}, {3648, 66}, {12345, 9}};
    for (const auto& [graphic, art] : arts) EXPECT_EQ(GetContainerGumpArt(graphic), art) << graphic;
    ScreenRect r;
    GetContainerItemArea(62, &r);
    EXPECT_EQ(r.left, 33);
    EXPECT_EQ(r.bottom, 148);
    GetContainerItemArea(12345, &r);
    EXPECT_EQ(r.right, 200);
}

// --- container windows ---------------------------------------------------------------------

TEST_F(PlayerWindows, DropsLandInsideTheItemAreaOrOnWhatIsUnderThePoint) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    CContainerObj* box = chest();
    CContainerGump* g = open(box);
    ASSERT_NE(g, nullptr);
    // Art 62's area: 33, 36 to 142, 148. A loaf is 20 x 20, the boulder 200 x 200.
    CDynamicObj* bag = inside(box, PW::BAG, 40, 40);            // 30 x 30 at 40, 40
    CDynamicObj* loaves = inside(box, PW::LOAF, 100, 100, 0, 4); // drawn as a stack: 25 x 25
    CDynamicObj* redLoaves = inside(box, PW::LOAF, 60, 110, 33, 4);
    struct Case {
        int32_t graphic;
        uint16_t hue;
        int32_t x, y;         // window point
        int32_t dx, dy, dz;   // the drop's place (-1: into what is there)
        uint32_t into;        // 0: the window's container
    } cases[] = {
        {PW::LOAF, 0, 80, 80, 70, 36, 0, 0},       // y below the top edge is raised to it... (80-10 = 70 ok)
        {PW::LOAF, 0, 141, 70, 122, 60, 0, 0},     // kept off the right edge
        {PW::LOAF, 0, 34, 140, 33, 128, 0, 0},     // off the left and bottom edges
        {PW::BOULDER, 0, 90, 90, 33, 36, 0, 0},    // larger than the area: its left and top
        {PW::LOAF, 0, 45, 45, -1, -1, 0, 1},       // onto the bag: into it
        {PW::BOULDER, 0, 45, 45, -2, 0, 0, 0},     // the bag is too small for it: refused
        {PW::LOAF, 0, 102, 102, 100, 100, 0, 2},   // onto the loaves of the same hue
        {PW::LOAF, 33, 102, 102, 92, 92, 0, 0},    // another hue goes beside them
        {PW::LOAF, 33, 62, 112, 60, 110, 0, 3},    // ... and onto the red loaves
    };
    cases[0].dy = 70;
    std::vector<const Case*> sent;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.graphic << " at " << c.x << "," << c.y);
        hold(c.graphic, 1, c.hue);
        const int32_t answer = g->DropAt(c.x, c.y);
        EXPECT_EQ(answer, c.dx == -2 ? 0 : 1);
        if (answer) sent.push_back(&c);
    }
    const uint32_t intoSerial[] = {box->serial, bag->serial, loaves->serial, redLoaves->serial};
    const std::vector<Bytes> got = drain(shard);
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const Case& c = *sent[i];
        SCOPED_TRACE(testing::Message() << "drop " << i);
        ASSERT_EQ(got[i].size(), 14u);
        EXPECT_EQ(got[i][0], 0x08);
        EXPECT_EQ(be(got[i], 1, 4), 0x40000999u);
        EXPECT_EQ(int16_t(be(got[i], 5, 2)), c.dx);
        EXPECT_EQ(int16_t(be(got[i], 7, 2)), c.dy);
        EXPECT_EQ(got[i][9], c.dz);
        EXPECT_EQ(be(got[i], 10, 4), intoSerial[c.into]);
    }
    kvtest::disconnectClient(shard);
}

TEST_F(PlayerWindows, HairAndBeardInAContainerAreNeitherDrawnNorHit) {
    CContainerObj* box = chest();
    CDynamicObj* hair = inside(box, PW::HAIR, 60, 60);
    CDynamicObj* loaf = inside(box, PW::LOAF, 100, 60);
    CContainerGump* g = open(box);
    EXPECT_EQ(g->GetItemAt(65, 65), nullptr);
    EXPECT_NE(px(g, 0, 65, 65), kvtest::itemColour(PW::HAIR));
    EXPECT_EQ(g->GetItemAt(105, 65), loaf);
    EXPECT_EQ(px(g, 0, 105, 65), kvtest::itemColour(PW::LOAF));
    (void)hair;
    // Special arts draw items as gump art, 20 pixels lower art for 2330.
    CContainerObj* crate = chest(101, 100, 4006);
    CDynamicObj* card = inside(crate, PW::GUMP_ITEM, 10, 10);
    CContainerGump* c = open(crate);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->height, 230 + 20);
    EXPECT_EQ(c->GetItemAt(15, 15), card);
    EXPECT_EQ(px(c, 0, 15, 15), data.artPixel(2331, 5, 5));
    EXPECT_EQ(px(c, 0, 200, 25), data.artPixel(2330, 200, 5));
}

TEST_F(PlayerWindows, ContainerSoundsFollowTheirArtAndTheBankCloses) {
    struct Case {
        int32_t graphic, art, opening, closing;
    } cases[] = {{3701, 60, 72, 88}, {3702, 61, 72, 88}, {3706, 63, 79, 88}, {3703, 62, 47, 46},
                 {3648, 66, 45, 44}, {9999, 9, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graphic);
        sounds().clear();
        CContainerObj* box = static_cast<CContainerObj*>(CObjectManager::MakeObject(nextSerial++, c.graphic, 0));
        ASSERT_TRUE(box->IsContainer());
        box->PlaceAt(101, 100, 0);
        CGump* g = CGumpManager::OpenGump(box, c.art, nullptr, 1, 0);
        ASSERT_NE(g, nullptr);
        g->OnRButtonUp(5, 5);
        EXPECT_FALSE(g->IsAlive());
        std::vector<int32_t> want;
        if (c.opening) want = {c.opening, c.closing};
        EXPECT_EQ(sounds(), want);
    }
    // The bank box worn on layer 29: its window closes on the next step, and the box goes.
    CDynamicObj* bank = CObjectManager::MakeObject(0x40000777, PW::BAG, 0);
    ASSERT_TRUE(CMobile::Equip(bank, player, 29));
    auto* window = open(static_cast<CContainerObj*>(bank));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(BankWindow(), window);
    worldHooks.closeContainersAfterStep();
    EXPECT_FALSE(window->IsAlive());
    EXPECT_EQ(BankWindow(), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(0x40000777), nullptr);
    EXPECT_EQ(player->layers[29], nullptr);
    // A chest out of reach closes on a step too; the player's own pack stays.
    CContainerObj* far = chest(104, 100);
    CGump* farWindow = CGumpManager::OpenGump(far, 62, nullptr, 1, 0);
    CDynamicObj* pack = wear(player, PW::BAG, 21);
    CGump* packWindow = open(static_cast<CContainerObj*>(pack));
    worldHooks.closeContainersAfterStep();
    EXPECT_FALSE(farWindow->IsAlive());
    EXPECT_TRUE(packWindow->IsAlive());
}

TEST_F(PlayerWindows, ClickUseAndPickUpFromAContainerWindow) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    CContainerObj* box = chest();
    CDynamicObj* loaf = inside(box, PW::LOAF, 100, 60);
    const uint32_t loafSerial = loaf->serial;
    CContainerGump* g = open(box);
    const int32_t sx = g->x + 105, sy = g->y + 65;
    // A single click names the item after the double-click time.
    input.click(sx, sy);
    input.run(700);
    // A double click uses it.
    input.click(sx, sy);
    input.click(sx, sy);
    input.run(50);
    std::vector<Bytes> got = drain(shard);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0][0], 0x09);
    EXPECT_EQ(be(got[0], 1, 4), loafSerial);
    EXPECT_EQ(got[1][0], 0x06);
    EXPECT_EQ(be(got[1], 1, 4), loafSerial);
    // Pressing and moving 5 pixels picks it up: 0x07 and the drag gump under the cursor.
    input.run(700);
    input.press(sx, sy);
    input.move(sx + 6, sy);
    input.run(40);
    EXPECT_TRUE(CObjectManager::holding);
    ASSERT_NE(CurrentDragGump(), nullptr);
    EXPECT_EQ(CObjectManager::FindObject(loafSerial), nullptr);
    got = drain(shard);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back()[0], 0x07);
    // Released over the window's free space: the drop into the container.
    input.release(g->x + 60, g->y + 120);
    input.run(40);
    EXPECT_EQ(CurrentDragGump(), nullptr);
    EXPECT_FALSE(CObjectManager::holding);
    got = drain(shard);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back()[0], 0x08);
    EXPECT_EQ(be(got.back(), 5, 2), uint32_t(60 - 10));
    EXPECT_EQ(be(got.back(), 10, 4), box->serial);
    kvtest::disconnectClient(shard);
}

// --- the drag gump -----------------------------------------------------------------------------

TEST_F(PlayerWindows, TheDragPictureFollowsAmountArtStacksAndGumpArtItems) {
    struct Case {
        int32_t graphic;
        uint16_t amount;
        int32_t w, h;
        uint16_t colour;      // at (1, 1)
        uint16_t lowerRight;  // at (w - 1, h - 1)
    } cases[] = {
        {PW::COIN, 1, 10, 10, kvtest::itemColour(PW::COIN), kvtest::itemColour(PW::COIN)},
        {PW::COIN, 2, 12, 12, kvtest::itemColour(PW::COIN + 1), kvtest::itemColour(PW::COIN + 1)},
        {PW::COIN, 6, 14, 14, kvtest::itemColour(PW::COIN + 2), kvtest::itemColour(PW::COIN + 2)},
        {PW::LOAF, 1, 20, 20, kvtest::itemColour(PW::LOAF), kvtest::itemColour(PW::LOAF)},
        {PW::LOAF, 3, 25, 25, kvtest::itemColour(PW::LOAF), kvtest::itemColour(PW::LOAF)}, // drawn twice
        {PW::SHIRT, 3, 20, 20, kvtest::itemColour(PW::SHIRT), kvtest::itemColour(PW::SHIRT)}, // not stackable
    };
    input.move(300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.graphic << " x" << c.amount);
        hold(c.graphic, c.amount);
        auto* drag = new CDragGump();
        EXPECT_EQ(CurrentDragGump(), drag);
        EXPECT_EQ(drag->width, c.w);
        EXPECT_EQ(drag->height, c.h);
        EXPECT_EQ(px(drag, 0, 1, 1), c.colour);
        EXPECT_EQ(px(drag, 0, c.w - 1, c.h - 1), c.lowerRight);
        if (c.w == 25) EXPECT_EQ(px(drag, 0, 22, 2), 0); // the corner the second copy leaves
        EXPECT_EQ(MouseManager::GetCapture(), drag);
        EXPECT_EQ(drag->x + c.w / 2, 300);
        drag->Destroy(1);
    }
    hold(PW::GUMP_ITEM);
    auto* card = new CDragGump();
    EXPECT_EQ(card->width, 30);
    EXPECT_EQ(px(card, 0, 5, 5), data.artPixel(2331, 5, 5));
    card->Destroy(1);
}

TEST_F(PlayerWindows, GroundDropsNeedReachSightAndAFreeSurface) {
    CDynamicObj* table = CObjectManager::MakeObject(nextSerial++, PW::TABLE, 0);
    table->PlaceAt(102, 100, 0);
    CDynamicObj* wall = CObjectManager::MakeObject(nextSerial++, PW::WALL, 0);
    wall->PlaceAt(100, 102, 0);
    struct Case {
        int32_t x, y;
        bool onLand;
        bool allowed;
        int32_t z;
    } cases[] = {
        {101, 101, true, true, 0},  // beside the player
        {103, 103, true, true, 0},  // three cells away on both axes
        {104, 100, true, false, 0}, // four cells away
        {100, 96, true, false, 0},
        {102, 100, false, true, 6}, // onto the table: its top
        {100, 103, true, false, 0}, // behind the wall
        {100, 102, false, false, 0}, // onto the wall itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        int32_t z = -99;
        EXPECT_EQ(GroundDropAt(c.x, c.y, c.onLand, &z), c.allowed);
        if (c.allowed) EXPECT_EQ(z, c.z);
    }
}

TEST_F(PlayerWindows, GameViewDropsGoToMobilesInReachAndRefusalsKeepTheDrag) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    static CGump* view = nullptr;
    static CObj* under = nullptr;
    view = kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, W, H, 0x0101);
    CGump::Link(view, nullptr);
    uiHooks.gameView = [] { return view; };
    uiHooks.objectAt = [](int32_t, int32_t) { return under; };
    // The game view is the bottom gump.
    while (CGumpManager::bottomGump != view) CGump::BringToFront(CGumpManager::bottomGump, 0);
    CMobile* nearMobile = mobile(101, 101);
    CMobile* farMobile = mobile(105, 100);
    CContainerObj* nearChest = chest(100, 101);
    input.move(300, 300);
    struct Case {
        CObj* target;
        bool sent;
    } cases[] = {{nearMobile, true}, {farMobile, false}, {nearChest, true}};
    int32_t expectSent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target);
        hold(PW::LOAF);
        auto* drag = new CDragGump();
        under = c.target;
        sounds().clear();
        drag->OnLButtonUp(drag->width / 2, drag->height / 2);
        if (c.sent) {
            EXPECT_FALSE(drag->IsAlive());
            EXPECT_TRUE(sounds().empty());
            ++expectSent;
        } else {
            EXPECT_TRUE(drag->IsAlive());
            EXPECT_EQ(sounds(), std::vector<int32_t>{CDragGump::REFUSED_SOUND});
            EXPECT_EQ(MouseManager::GetCapture(), drag);
            drag->Destroy(1);
        }
    }
    const std::vector<Bytes> got = drain(shard);
    ASSERT_EQ(int32_t(got.size()), expectSent);
    EXPECT_EQ(be(got[0], 5, 2), 0xFFFFu);
    EXPECT_EQ(be(got[0], 10, 4), nearMobile->serial);
    EXPECT_EQ(be(got[1], 10, 4), nearChest->serial);
    kvtest::disconnectClient(shard);
    view = nullptr;
    under = nullptr;
}

} // namespace
