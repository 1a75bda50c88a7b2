// The player's own windows in the real gump tree on the fake clock and a memory back
// buffer: opening by kind and the cascade, container windows and their drops, the drag
// gump's picture and drop rules, paperdolls, status bars and docking, the journal window,
// the tooltip box and the resize outline. Client messages are read at the test shard.
#include "ingame/CContainerGump.h"
#include "ingame/CDragGump.h"
#include "ingame/CPaperdollGump.h"
#include "ingame/CMapGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/CTargetGump.h"
#include "ingame/CBarkGump.h"
#include "ingame/CInputGump.h"
#include "ingame/CTextGump.h"
#include "ingame/OpenGump.h"
#include "ingame/PartyList.h"
#include "ingame/PlayerStatus.h"
#include "ingame/PlayerWindows.h"
#include "ingame/TextManager.h"
#include "ingame/ToolTipGump.h"
#include "app/CApp.h"
#include "core/Settings.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/RenderData.h"
#include "messenger/MessengerStores.h"
#include "support/HookScope.h"
#include "net/NetHooks.h"
#include "support/ReportLog.h"
#include "support/ShardClient.h"
#include "support/WorldScene.h"
#include "support/testshard/TestShard.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/PlayerWorld.h"
#include "ui/CDumbGump.h"
#include "ui/ContainerArt.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CThumbGump.h"
#include "ui/CInputControlGump.h"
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

#include <algorithm>
#include <cstdio>
#include <cstring>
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
    kvtest::PlayerWorld world;
    kvtest::TestPlayer* player = nullptr;
    uint32_t nextSerial = 0x40000100;

    void SetUp() override {
        player = world.player;
        sounds().clear();
        playerWindowHooks.playSound = [](int32_t id) { sounds().push_back(id); };
        CGumpManager::cascadeX = CGumpManager::cascadeY = 16;
        OffsetGumps = 1;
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
    // A stand-in game view under every other gump, with `objectUnderView()` at each point.
    static CGump*& standInView() {
        static CGump* view = nullptr;
        return view;
    }
    static CObj*& objectUnderView() {
        static CObj* under = nullptr;
        return under;
    }
    void useStandInView() {
        standInView() = kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, W, H, 0x0101);
        objectUnderView() = nullptr;
        uiHooks.gameView = [] { return standInView(); };
        uiHooks.objectAt = [](int32_t, int32_t) { return objectUnderView(); };
        while (CGumpManager::bottomGump != standInView()) CGump::BringToFront(CGumpManager::bottomGump, 0);
    }
    void TearDown() override {
        standInView() = nullptr;
        objectUnderView() = nullptr;
    }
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
        {nullptr, 5000, 0, nullptr, 0, 0},  // nor the options window (its art is missing too)
        {nullptr, 5010, 0, nullptr, 0, 0},  // nor the radar
        {shirt, 62, 1, nullptr, 0, 0},      // a container window needs a container
        {nullptr, 62, 0, "normal gump", W - 160, 0},
        {box, 62, 1, "container gump", 32, 32},
        {m, 8, 0, "status gump", -1, -1},
        {nullptr, 7, 0, "text gump", 0, 0},
        {shirt, 49, 0, "stack gump", -1, -1}, // (last: it is raised for the shirt's every kind)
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
    // The options window without its art says so in a box.
    kvtest::ReportLog log;
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 5000, nullptr, 0, 0), nullptr);
    ASSERT_EQ(log.boxes().size(), 1u);
    EXPECT_EQ(log.boxes()[0].caption, "Error");
    EXPECT_EQ(log.boxes()[0].text, "Missing ClientCfg GUMP art!");
    // A plain art kind shows its art.
    CGump* plain = CGumpManager::OpenGump(nullptr, 62, nullptr, 0, 0);
    EXPECT_EQ(plain->frames[0]->at(100, 80), data.artPixel(62, 100, 80));
}

TEST_F(PlayerWindows, ALostConnectionDeletesTheHeldItemAndOpensTheWaitingGump) {
    kvtest::HookScope<NetHooks> net{netHooks};
    InstallConnectionLostGump();
    hold(PW::LOAF);
    StartItemDrag();
    ASSERT_NE(CurrentDragGump(), nullptr);
    netHooks.openConnectionLostGump();
    EXPECT_EQ(CurrentDragGump(), nullptr);
    EXPECT_FALSE(CObjectManager::holding);
    CGump* box = CGumpManager::waitingGump;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsWaitingGump());
    EXPECT_EQ(CGumpManager::modalGump, box);
    EXPECT_TRUE(kvtest::isTopLevel(box));
    box->Destroy(1);
    CGumpManager::waitingGump = nullptr;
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
    // 636 + 160 >= 800 - 16: back to 16 on x, y goes on.
    CGumpManager::cascadeX = 620;
    CContainerGump* gc = open(chest());
    EXPECT_EQ(gc->x, 16);
    EXPECT_EQ(gc->y, 64);
    // Without offsets: the right edge, 10 in.
    OffsetGumps = 0;
    CContainerGump* gd = open(chest());
    EXPECT_EQ(gd->x, W - 160 - 10);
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

// Items shown as gump art take the hues the item arts do: their own hue (hue - 1), hue 53
// under the pointer.
TEST_F(PlayerWindows, GumpArtItemsTakeTheirHueAndTheHoverHue) {
    CContainerObj* crate = chest(101, 100, 4006);
    inside(crate, PW::GUMP_ITEM, 10, 10);
    inside(crate, PW::GUMP_ITEM, 100, 10, 33);
    CContainerGump* c = open(crate);
    ASSERT_NE(c, nullptr);
    const uint16_t src = data.artPixel(2331, 5, 5);
    const int32_t shade = (src >> 10) & 31;
    const struct {
        const char* what;
        int32_t x, entry; // entry -1: unhued
    } cases[] = {{"plain", 15, -1}, {"own hue", 105, 32}, {"hovered", 15, CContainerGump::HOVER_HUE_ENTRY}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.entry == CContainerGump::HOVER_HUE_ENTRY) c->OnMouseOver(k.x, 15);
        EXPECT_EQ(px(c, 0, k.x, 15), k.entry < 0 ? src : kvtest::controlHueColor(k.entry, shade));
    }
}

// An item leaving its container is wiped from every open window of the container, one
// inside another window too, over its whole picture: for an item shown as gump art, the
// art's size (here larger than an item's 44 x 44).
TEST(PlayerWindowsLeaving, AnItemLeavesEveryWindowOfItsContainerOverItsWholePicture) {
    kvtest::InputDriver input{W, H};
    kvtest::ControlData data{[](kvtest::GumpArtWriter& w) {
                                 kvtest::addPlayerWindowArts(w);
                                 w.add(PW::GUMP_ITEM + 1 - 11369, 60, 60, std::vector<uint16_t>(3600, 0x7c1f));
                             },
                             kvtest::addPlayerWindowItems};
    kvtest::HookScope<PlayerWindowHooks> scope{playerWindowHooks};
    kvtest::PlayerWorld world;
    CDynamicObj* o = CObjectManager::MakeObject(0x40000100, 4006, 0);
    o->PlaceAt(101, 100, 0);
    CContainerObj* crate = static_cast<CContainerObj*>(o);
    CObjectManager::AddItemToContainer(0x40000101, PW::GUMP_ITEM + 1, 0, 1, 10, 10, crate->serial, 0);
    CContainerGump* top = static_cast<CContainerGump*>(CGumpManager::OpenGump(crate, GetContainerGumpArt(4006), nullptr, 1, 0));
    ASSERT_NE(top, nullptr);
    CGump* holder = new kvtest::TestGump(300, 100, 300, 300, 0x1111);
    CGump::Link(holder, nullptr);
    CContainerGump* nested = new CContainerGump(0, 0, holder, crate, 1, top->width, top->height, top->art);
    CGump::Link(nested, holder);
    nested->DrawContents({0, 0, nested->width, nested->height});
    for (CContainerGump* g : {top, nested}) ASSERT_EQ(g->frames[0]->at(60, 60), 0x7c1f);
    CObjectManager::FindObject(0x40000101)->Release();
    for (CContainerGump* g : {top, nested}) {
        EXPECT_NE(g->frames[0]->at(60, 60), 0x7c1f) << (g == top ? "top" : "nested");
        EXPECT_NE(g->frames[0]->at(15, 15), 0x7c1f) << (g == top ? "top" : "nested");
    }
    holder->Destroy(1);
    top->Destroy(1);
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
        if (c.w == 25) {
            EXPECT_EQ(px(drag, 0, 22, 2), 0); // the corner the second copy leaves
        }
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
        CDrawItem* on; // null: the land
        bool allowed;
        int32_t z;
    } cases[] = {
        {101, 101, nullptr, true, 0},  // beside the player
        {103, 103, nullptr, true, 0},  // three cells away on both axes
        {104, 100, nullptr, false, 0}, // four cells away
        {100, 96, nullptr, false, 0},
        {102, 100, table, true, 6},    // onto the table: its top
        {100, 103, nullptr, false, 0}, // behind the wall
        {100, 102, wall, false, 0},    // onto the wall itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        int32_t z = -99;
        EXPECT_EQ(GroundDropAt(c.x, c.y, c.on, &z), c.allowed);
        if (c.allowed) {
            EXPECT_EQ(z, c.z);
        }
    }
}

// The drop height is found from the picked object down its cell: the surface pointed at, not
// one above it, and an impassable object above a surface does not refuse it.
TEST_F(PlayerWindows, TheDropHeightGoesDownFromThePickedObject) {
    auto place = [&](int32_t graphic, int32_t x, int32_t y, int32_t z) {
        CDynamicObj* o = CObjectManager::MakeObject(nextSerial++, graphic, 0);
        o->PlaceAt(x, y, z);
        return o;
    };
    CDynamicObj* low = place(PW::TABLE, 101, 101, 0);
    CDynamicObj* high = place(PW::TABLE, 101, 101, 10);
    CDynamicObj* under = place(PW::TABLE, 99, 101, 0);
    CDynamicObj* over = place(PW::WALL, 99, 101, 10);
    const struct {
        const char* what;
        CDrawItem* picked;
        bool allowed;
        int32_t z;
    } cases[] = {{"the lower table", low, true, 6},
                 {"the upper table", high, true, 16},
                 {"a table under a wall", under, true, 6},
                 {"the wall over it", over, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t z = -99;
        EXPECT_EQ(DropZAt(c.picked, &z), c.allowed);
        if (c.allowed) {
            EXPECT_EQ(z, c.z);
        }
    }
}

TEST_F(PlayerWindows, GameViewDropsGoToMobilesInReachAndRefusalsKeepTheDrag) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    useStandInView();
    CObj*& under = objectUnderView();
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
}

// --- paperdolls -----------------------------------------------------------------------------

TEST_F(PlayerWindows, TheMailbagDroppedOnAMobileRemembersItsNameForTheCard) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    useStandInView();
    CObj*& under = objectUnderView();
    CMobile* barred = mobile();
    auto* bar = new CStatusGump(barred, true);
    std::snprintf(bar->name, sizeof bar->name, "%s", "Bertram");
    bar->x = 600, bar->y = 500;
    CGump::Link(bar, nullptr);
    CMobile* dressed = mobile();
    CGump* doll = ShowPaperdoll(dressed, "Cedric the Bold", 0);
    ASSERT_NE(doll, nullptr);
    doll->x = 600, doll->y = 0;
    CMobile* stranger = mobile();
    input.move(300, 300);
    const struct {
        CMobile* target;
        const char* name;
    } cases[] = {{barred, "Bertram"}, {dressed, "Cedric the Bold"}, {stranger, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* drag = new CDragGump(4001);
        drag->isMailbag = 1;
        under = c.target;
        drag->OnLButtonUp(drag->width / 2, drag->height / 2);
        EXPECT_FALSE(drag->IsAlive());
        EXPECT_STREQ(GreetingCardName(), c.name);
        bool sent = false;
        for (const Bytes& m : drain(shard))
            if (m.size() == 9 && m[0] == 0xBB && be(m, 1, 4) == c.target->serial) sent = true;
        EXPECT_TRUE(sent);
    }
    kvtest::disconnectClient(shard);
}

TEST_F(PlayerWindows, LayerHidingRules) {
    CMobile* m = mobile();
    struct Case {
        int32_t wornLayer, wornGraphic; // what is worn besides (0: nothing)
        int32_t layer;
        bool hidden;
    } cases[] = {
        {0, 0, 13, false},         {22, PW::HELM, 13, true}, {22, PW::HELM, 19, true},
        {22, PW::HELM, 11, false}, {22, 8270, 11, true},     {24, PW::SHIRT, 3, true},
        {24, PW::SHIRT, 4, true},  {24, PW::SHIRT, 5, false}, {0, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wornLayer << "/" << c.layer);
        CDynamicObj* o = c.wornLayer ? wear(m, c.wornGraphic, c.wornLayer) : nullptr;
        EXPECT_EQ(IsLayerHidden(c.layer, m->layers), c.hidden);
        if (o) o->Release();
    }
    EXPECT_FALSE(IsLayerHidden(13, nullptr));
}

TEST_F(PlayerWindows, PaperdollDrawsLayersByBodyAndHitsThe50000Arts) {
    struct Case {
        int32_t body;
        bool shirtShown;
        int32_t shirtArt; // the art drawn for the shirt
    } cases[] = {{400, true, 50100}, {401, true, 60100}, {987, true, 50100}, {200, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CMobile* m = mobile(101, 101, c.body);
        wear(m, PW::SHIRT, 5);
        CDynamicObj* pack = wear(m, PW::BAG, 21);
        auto* doll = new CPaperdollGump(10, 10, nullptr, m, "Somebody", 0);
        CGump::Link(doll, nullptr);
        doll->Render();
        // The shirt covers (8 + 30, 19 + 60) to (8 + 70, 19 + 100) of the frame.
        const uint16_t at = px(doll, 0, 8 + 50, 19 + 80);
        if (c.shirtShown) {
            EXPECT_EQ(at, data.artPixel(c.shirtArt, 50, 80));
        } else {
            EXPECT_NE(at, data.artPixel(50100, 50, 80));
        }
        // The backpack shows on every body.
        EXPECT_EQ(px(doll, 0, 8 + 10, 19 + 110), data.artPixel(50102, 10, 110));
        // The hit test walks the 50000 arts (the female art is not asked), the pack only when asked.
        EXPECT_EQ(doll->LayerAt(8 + 50, 19 + 80, false), 5);
        EXPECT_EQ(doll->LayerAt(8 + 10, 19 + 110, false), -1);
        EXPECT_EQ(doll->LayerAt(8 + 10, 19 + 110, true), 21);
        EXPECT_EQ(doll->LayerAt(7, 19 + 80, true), -1);
        EXPECT_EQ(doll->ItemIn(21), pack);
        doll->Destroy(1);
        m->Release();
    }
}

TEST_F(PlayerWindows, PaperdollTitleKeepsItsZeroAndTheMessageOpensOrRaises) {
    CMobile* m = mobile();
    Bytes msg(66, 0);
    msg[0] = 0x88;
    for (int i = 0; i < 4; ++i) msg[1 + i] = uint8_t(m->serial >> (24 - 8 * i));
    for (int i = 0; i < 60; ++i) msg[5 + i] = 'a' + (i % 26); // no terminating zero
    HandleOpenPaperdoll(msg.data(), int32_t(msg.size()));
    CGump* g = CGumpManager::FindGumpForObject(m, 1, 0, CGumpManager::topGump, 0);
    ASSERT_NE(g, nullptr);
    auto* doll = static_cast<CPaperdollGump*>(g);
    EXPECT_EQ(std::strlen(doll->title), 59u);
    EXPECT_EQ(doll->x, W - 262);
    // Again, minimised: restored and raised, no second paperdoll.
    CGump::Minimize(doll);
    kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 10, 10, 0x1111);
    HandleOpenPaperdoll(msg.data(), int32_t(msg.size()));
    EXPECT_EQ(CGumpManager::topGump, doll);
    EXPECT_EQ(doll->minimized, 0);
    // Short messages and unknown serials are dropped.
    HandleOpenPaperdoll(msg.data(), 65);
    msg[4] ^= 0x55;
    HandleOpenPaperdoll(msg.data(), int32_t(msg.size()));
    int32_t dolls = 0;
    for (CGump* t = CGumpManager::topGump; t; t = t->nextSibling) dolls += t->IsPaperdoll();
    EXPECT_EQ(dolls, 1);
}

// The paperdoll's status button raises the mobile's open bar; the player's comes back from
// its small form, another mobile's stays small.
TEST_F(PlayerWindows, ThePaperdollsStatusButtonRaisesTheBarThePlayersInItsFullForm) {
    const struct {
        bool ofPlayer;
        int32_t minimizedAfter;
    } cases[] = {{true, 0}, {false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ofPlayer ? "the player" : "another mobile");
        CMobile* m = c.ofPlayer ? static_cast<CMobile*>(player) : mobile();
        auto* doll = new CPaperdollGump(10, 10, nullptr, m, "", 0);
        CGump::Link(doll, nullptr);
        auto* bar = static_cast<CStatusGump*>(CGumpManager::OpenGump(m, 8, nullptr, 0, 1));
        ASSERT_NE(bar, nullptr);
        if (c.ofPlayer) StatusMinimizeCallback(bar);
        ASSERT_EQ(bar->minimized, 1);
        kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 10, 10, 0x1111);
        CButtonGump* status = nullptr;
        for (CGump* g = doll->firstChild; g; g = g->nextSibling)
            if (g->IsButton() && g->x == 185 && g->y == 233) status = static_cast<CButtonGump*>(g);
        ASSERT_NE(status, nullptr);
        status->callback(doll);
        EXPECT_EQ(CGumpManager::topGump, bar);
        EXPECT_EQ(bar->minimized, c.minimizedAfter);
        kvtest::resetGumps();
    }
}

// Through the client's own wiring: the messenger's refresh tells the paperdolls whether
// unread mail waits; the player's mailbag shows art 4000 then, 4001 once all is read, and a
// paperdoll opened meanwhile starts with the art in force.
TEST_F(PlayerWindows, TheMailbagShowsWhetherUnreadMailWaits) {
    const uint8_t savedMessenger = EnableMessenger;
    EnableMessenger = 1;
    auto* doll = new CPaperdollGump(10, 10, nullptr, player, "", 0);
    CGump::Link(doll, nullptr);
    doll->Render();
    doll->needsRender = 0;
    EXPECT_EQ(doll->mailbagArt, 4001);

    ParseMessageList(u"5\nTo: <a@b> \"Ann\"\nREAD: 0\n");
    RefreshMessengerGumps();
    EXPECT_EQ(doll->mailbagArt, 4000);
    EXPECT_EQ(doll->needsRender, 1);
    auto* second = new CPaperdollGump(300, 10, nullptr, player, "", 0);
    CGump::Link(second, nullptr);
    EXPECT_EQ(second->mailbagArt, 4000);

    ResetMessageTable();
    ParseMessageList(u"5\nTo: <a@b> \"Ann\"\nREAD: 1\n");
    RefreshMessengerGumps();
    EXPECT_EQ(doll->mailbagArt, 4001);
    EXPECT_EQ(second->mailbagArt, 4001);
    ResetMessageTable();
    RefreshMessengerGumps();
    EnableMessenger = savedMessenger;
}

// A click on the profile scroll of another mobile's paperdoll shows "Character Profile" over
// the player's backpack in that paperdoll, at the click, whether the player's own paperdoll
// is open or not; closing that paperdoll takes the text with it.
TEST_F(PlayerWindows, TheProfileTextOfAnotherPaperdollStandsInThatPaperdoll) {
    CDynamicObj* pack = wear(player, PW::BAG, 21);
    for (bool ownOpen : {false, true}) {
        SCOPED_TRACE(ownOpen ? "own paperdoll open" : "own paperdoll closed");
        CPaperdollGump* own = nullptr;
        if (ownOpen) {
            own = new CPaperdollGump(0, 0, nullptr, player, "", 0);
            CGump::Link(own, nullptr);
        }
        auto* other = new CPaperdollGump(300, 20, nullptr, mobile(), "", 0);
        CGump::Link(other, nullptr);
        input.run(700);
        input.click(300 + 23 + 4, 20 + 196 + 3);
        input.run(700);
        CBarkGump* bark = CBarkGump::FromText(pack->overheadTexts);
        ASSERT_NE(bark, nullptr);
        EXPECT_EQ(bark->text(), "Character Profile");
        EXPECT_EQ(bark->HolderGump(), other);
        EXPECT_EQ(bark->anchorX, 300 + 23 + 4);
        EXPECT_EQ(bark->anchorY, 20 + 196 + 3);
        other->Destroy(1);
        CGumpManager::FreeClosedGumps();
        EXPECT_EQ(pack->overheadTexts, nullptr);
        if (own) own->Destroy(1);
        CGumpManager::FreeClosedGumps();
    }
}

TEST_F(PlayerWindows, OnlyTheLivingPlayerPicksOffItsOwnPaperdoll) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    CMobile* other = mobile();
    wear(other, PW::SHIRT, 5);
    auto* otherDoll = new CPaperdollGump(0, 0, nullptr, other, "", 0);
    CGump::Link(otherDoll, nullptr);
    // Another mobile's shirt stays where it is.
    input.press(8 + 50, 19 + 80);
    input.move(8 + 60, 19 + 80);
    input.run(40);
    input.release(8 + 60, 19 + 80);
    EXPECT_FALSE(CObjectManager::holding);
    EXPECT_NE(other->layers[5], nullptr);
    otherDoll->Destroy(1);
    // A ghost's double click on its own item: the words, nothing sent.
    CDynamicObj* shirt = wear(player, PW::SHIRT, 5);
    auto* own = new CPaperdollGump(0, 0, nullptr, player, "", 0);
    CGump::Link(own, nullptr);
    player->graphic = 402;
    input.run(700);
    input.click(8 + 50, 19 + 80);
    input.click(8 + 50, 19 + 80);
    input.run(40);
    EXPECT_NE(player->overheadTexts, nullptr);
    EXPECT_TRUE(drain(shard).empty());
    // Alive: the press and a move pick the shirt up.
    player->graphic = 400;
    input.run(700);
    input.press(8 + 50, 19 + 80);
    input.move(8 + 60, 19 + 80);
    input.run(40);
    EXPECT_TRUE(CObjectManager::holding);
    EXPECT_EQ(player->layers[5], nullptr);
    ASSERT_NE(CurrentDragGump(), nullptr);
    EXPECT_EQ(CurrentDragGump()->sourcePaperdoll, own);
    const std::vector<Bytes> got = drain(shard);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back()[0], 0x07);
    EXPECT_EQ(be(got.back(), 1, 4), shirt->serial);
    (void)shirt;
    kvtest::disconnectClient(shard);
}

// The windows items are picked up from share one click step: the pick-up hands the mouse to
// the drag gump, so nothing of that press may count towards the next click; once the item is
// put down, a double click on another item of the same window uses it.
TEST_F(PlayerWindows, AfterAPickUpTheNextDoubleClickOnTheWindowUsesAnItem) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    CContainerObj* box = chest();
    CDynamicObj* loaf = inside(box, PW::LOAF, 100, 60);
    CDynamicObj* other = inside(box, PW::LOAF, 40, 60, 0, 1);
    CContainerGump* window = open(box);
    wear(player, PW::SHIRT, 5);
    CDynamicObj* helm = wear(player, PW::HELM, 22);
    auto* doll = new CPaperdollGump(400, 0, nullptr, player, "", 0);
    CGump::Link(doll, nullptr);
    const struct Case {
        const char* window;
        CGump* gump;
        int32_t pickX, pickY;  // the item picked up
        int32_t dropX, dropY;  // where it is put down (in the same window)
        uint8_t dropMessage;   // 0x08 into the container, 0x13 worn
        int32_t useX, useY;    // another item, double-clicked then
        uint32_t used;
    } cases[] = {
        {"container", window, 105, 65, 60, 120, 0x08, 45, 65, other->serial},
        {"paperdoll", doll, 8 + 50, 19 + 80, 8 + 50, 19 + 80, 0x13, 8 + 50, 19 + 15, helm->serial},
    };
    (void)loaf;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        input.run(700);
        drain(shard);
        const int32_t gx = c.gump->x, gy = c.gump->y;
        input.press(gx + c.pickX, gy + c.pickY);
        input.move(gx + c.pickX + 10, gy + c.pickY);
        input.run(40);
        ASSERT_NE(CurrentDragGump(), nullptr);
        input.move(gx + c.dropX, gy + c.dropY);
        input.run(40);
        input.release(gx + c.dropX, gy + c.dropY);
        input.run(40);
        ASSERT_EQ(CurrentDragGump(), nullptr);
        std::vector<Bytes> got = drain(shard);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back()[0], c.dropMessage);
        input.run(700);
        input.click(gx + c.useX, gy + c.useY);
        input.click(gx + c.useX, gy + c.useY);
        input.run(700);
        got = drain(shard);
        ASSERT_EQ(got.size(), 1u) << "a single click instead of a double one";
        EXPECT_EQ(got[0][0], 0x06);
        EXPECT_EQ(be(got[0], 1, 4), c.used);
    }
    kvtest::disconnectClient(shard);
}

// An item whose tile data names another layer than the one it is worn in shows no wear
// preview, so only the drag's end lets go of the layer its paperdoll drew as held: a later
// pick-up from elsewhere is not drawn into that layer.
TEST_F(PlayerWindows, ThePaperdollAnItemCameOffLetsGoOfItsLayerWhenTheDragEnds) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    CContainerObj* box = chest();
    CContainerGump* window = open(box);
    CDynamicObj* shirt = wear(player, PW::SHIRT, 5);
    ItemTileData* tile = TileData::Item(PW::SHIRT);
    const uint8_t wornIn = tile->layer;
    tile->layer = 0;
    auto* doll = new CPaperdollGump(400, 0, nullptr, player, "", 0);
    CGump::Link(doll, nullptr);
    input.press(400 + 8 + 50, 19 + 80);
    input.move(400 + 8 + 60, 19 + 80);
    input.run(40);
    ASSERT_NE(CurrentDragGump(), nullptr);
    EXPECT_EQ(CurrentDragGump()->previewPaperdoll, nullptr);
    EXPECT_EQ(doll->pressedLayer, 5);
    input.move(window->x + 60, window->y + 120);
    input.run(40);
    input.release(window->x + 60, window->y + 120);
    input.run(40);
    ASSERT_EQ(CurrentDragGump(), nullptr);
    EXPECT_EQ(doll->pressedLayer, -1);
    // A second shirt picked up from the chest, the paperdoll drawn again: it looks as it does
    // with nothing held.
    CDynamicObj* spare = inside(box, PW::SHIRT, 100, 60);
    input.run(700);
    input.press(window->x + 105, window->y + 65);
    input.move(window->x + 115, window->y + 65);
    input.run(40);
    ASSERT_TRUE(CObjectManager::holding);
    doll->Render();
    const uint16_t drawn = px(doll, 0, 8 + 50, 19 + 80);
    CObjectManager::holding = false;
    doll->Render();
    EXPECT_EQ(drawn, px(doll, 0, 8 + 50, 19 + 80));
    CObjectManager::holding = true;
    tile->layer = wornIn;
    (void)shirt;
    (void)spare;
    drain(shard);
    kvtest::disconnectClient(shard);
}

TEST_F(PlayerWindows, AShirtHeldOverThePaperdollPreviewsAndIsWornOnRelease) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    CDynamicObj* pack = wear(player, PW::BAG, 21);
    auto* doll = new CPaperdollGump(100, 0, nullptr, player, "", 0);
    CGump::Link(doll, nullptr);
    input.move(500, 400);
    hold(PW::SHIRT);
    auto* drag = new CDragGump();
    // Over the paperdoll with no shirt on: the preview in layer 5, drawn translucent.
    input.move(100 + 8 + 50, 19 + 80);
    input.run(40);
    EXPECT_EQ(drag->previewPaperdoll, doll);
    EXPECT_EQ(doll->pressedLayer, 5);
    doll->Render();
    const uint16_t previewed = px(doll, 0, 8 + 50, 19 + 80);
    EXPECT_NE(previewed, 0);
    // Off it: the preview ends.
    input.move(600, 500);
    input.run(40);
    EXPECT_EQ(drag->previewPaperdoll, nullptr);
    EXPECT_EQ(doll->pressedLayer, -1);
    // A held item's tile layer outside 1..25 never previews.
    hold(PW::HAIR);
    TileData::Item(PW::HAIR)->layer = 200;
    drag->Destroy(1);
    drag = new CDragGump();
    input.move(100 + 8 + 50, 19 + 80);
    input.run(40);
    EXPECT_EQ(drag->previewPaperdoll, nullptr);
    drag->Destroy(1);
    // The shirt released on the body: the wear request with the tile layer and the wearer;
    // a loaf released on the backpack goes into it.
    const std::pair<int32_t, std::pair<int32_t, int32_t>> drops[] = {{PW::SHIRT, {100 + 8 + 50, 19 + 80}},
                                                                     {PW::LOAF, {100 + 8 + 10, 19 + 110}}};
    for (const auto& [graphic, at] : drops) {
        hold(graphic);
        new CDragGump();
        input.move(at.first, at.second);
        input.run(40);
        input.release(at.first, at.second);
        EXPECT_EQ(CurrentDragGump(), nullptr);
    }
    const std::vector<Bytes> got = drain(shard);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][0], 0x13);
    EXPECT_EQ(be(got[0], 1, 4), 0x40000999u);
    EXPECT_EQ(got[0][5], 5);
    EXPECT_EQ(be(got[0], 6, 4), player->serial);
    EXPECT_EQ(got[1][0], 0x08);
    EXPECT_EQ(be(got[1], 10, 4), pack->serial);
    kvtest::disconnectClient(shard);
}

TEST_F(PlayerWindows, SerialsGoOutWithoutTheDyingBit) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    SendUseOn(0x80001234u);
    SendDropItem(0x40000001u, -1, -1, 0, 0x80001234u);
    SendEquipItem(0x40000001u, 5, 0x80001234u);
    SendMobileQuery(4, 0x80001234u);
    SendSingleClickOn(0xC0000001u);
    const std::vector<Bytes> got = drain(shard);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(be(got[0], 1, 4), 0x1234u);
    EXPECT_EQ(be(got[1], 10, 4), 0x1234u);
    EXPECT_EQ(be(got[2], 6, 4), 0x1234u);
    EXPECT_EQ(be(got[3], 6, 4), 0x1234u);
    EXPECT_EQ(be(got[4], 1, 4), 0x40000001u);
    kvtest::disconnectClient(shard);
}

// --- status bars ---------------------------------------------------------------------------------

StatusRecord record(uint16_t hits, uint16_t maxHits) {
    StatusRecord r{};
    std::strcpy(r.name, "Someone");
    r.firstBar = hits;
    r.secondBar = maxHits;
    return r;
}

// The server's war mode (0x72) reaches every window that shows it: the player's paperdoll
// changes its button art, the player's small bar its art, and the pointer and the game view
// read the same flag; the paperdoll's button asks the server for the other mode.
TEST_F(PlayerWindows, TheServersWarModeReachesThePaperdollTheBarAndThePointer) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    Bytes msg(66, 0);
    msg[0] = 0x88;
    for (int i = 0; i < 4; ++i) msg[1 + i] = uint8_t(player->serial >> (24 - 8 * i));
    HandleOpenPaperdoll(msg.data(), int32_t(msg.size()));
    auto* doll = static_cast<CPaperdollGump*>(CGumpManager::FindGumpForObject(player, 1, 0, CGumpManager::topGump, 0));
    ASSERT_NE(doll, nullptr);
    ASSERT_NE(doll->warButton, nullptr);
    auto* bar = new CStatusGump(player, true);
    CGump::Link(bar, nullptr);
    const PacketHandler warMode = PacketManager::GetHandler(0x72);
    ASSERT_NE(warMode, nullptr);
    for (uint8_t war : {1, 0, 1, 0}) {
        SCOPED_TRACE(war ? "war" : "peace");
        const Bytes confirm = {0x72, war, 0x00, 0x32, 0x00};
        warMode(confirm.data(), int32_t(confirm.size()));
        EXPECT_EQ(player->warMode, war);
        EXPECT_EQ(CApp::IsPlayerAtWar(), war != 0);
        EXPECT_EQ(uiHooks.playerInWarMode(), war != 0);
        const int32_t normal = war ? 2024 : 2021;
        EXPECT_EQ(doll->warButton->gumpArt, normal);
        EXPECT_EQ(doll->warButton->pressedArt, normal + 1);
        EXPECT_EQ(doll->warButton->hoverArt, normal + 2);
        EXPECT_EQ(px(bar, 1, 10, 10), data.artPixel(war ? 2055 : 2051, 10, 10));
    }
    // A paperdoll opened in war starts with the war art.
    const Bytes confirm = {0x72, 1, 0x00, 0x32, 0x00};
    warMode(confirm.data(), int32_t(confirm.size()));
    doll->Destroy(1);
    msg[65] = 1;
    HandleOpenPaperdoll(msg.data(), int32_t(msg.size()));
    doll = static_cast<CPaperdollGump*>(CGumpManager::FindGumpForObject(player, 1, 0, CGumpManager::topGump, 0));
    ASSERT_NE(doll, nullptr);
    EXPECT_EQ(doll->warButton->gumpArt, 2024);
    // Its button asks for peace, with the style the server sent.
    int32_t bx = 5, by = 5;
    CGump::GumpToScreenCoords(doll->warButton, &bx, &by);
    input.click(bx, by);
    input.run(100);
    EXPECT_EQ(CApp::warModeRequest, 0);
    bool asked = false;
    for (const Bytes& m : drain(shard)) asked = asked || m == Bytes{0x72, 0x00, 0x00, 0x32, 0x00};
    EXPECT_TRUE(asked);
    const Bytes peace = {0x72, 0, 0, 0x32, 0};
    warMode(peace.data(), int32_t(peace.size()));
    EXPECT_EQ(CApp::warModeRequest, -1);
    CApp::warModeBytes[0] = 4;
    CApp::warModeBytes[1] = CApp::warModeBytes[2] = 0;
    kvtest::disconnectClient(shard);
}

TEST_F(PlayerWindows, BarFillFollowsValueAndMaximum) {
    struct Case {
        uint16_t hits, maxHits;
        int32_t filled; // pixels of the 109
    } cases[] = {{5, 10, 54}, {10, 10, 109}, {0, 10, 0}, {20, 10, 109}, {3, 0, 109}, {1, 3, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hits << "/" << c.maxHits);
        CMobile* m = mobile();
        auto* bar = new CStatusGump(m, true);
        CGump::Link(bar, nullptr);
        bar->SetRecord(record(c.hits, c.maxHits));
        bar->Update();
        // Another mobile's bar: hits at y 38 from x 34.
        const uint16_t fill = data.artPixel(2054, 50, 5), empty = data.artPixel(2053, 50, 5);
        for (int32_t x : {0, c.filled - 1, c.filled, 108}) {
            if (x < 0 || x > 108) continue;
            const uint16_t want = x < c.filled ? data.artPixel(2054, x, 5) : data.artPixel(2053, x, 5);
            EXPECT_EQ(px(bar, 2, 34 + x, 38 + 5), want) << x;
        }
        (void)fill;
        (void)empty;
        bar->Destroy(1);
        m->Release();
    }
}

// The bars are refreshed at every frame and redraw only when what they show changes: a
// change that comes without a status message must still reach the picture, drawn as a forced
// redraw draws it.
TEST_F(PlayerWindows, ABarShowsWhatChangedSinceItsLastRefresh) {
    static bool war = false;
    uiHooks.playerInWarMode = [] { return war; };
    struct Case {
        const char* what;
        bool ofPlayer;
        void (*change)(CMobile*);
    } cases[] = {
        {"notoriety", false, [](CMobile* m) { m->SetNotoriety(6); }},
        {"poisoned", true, [](CMobile* m) { m->statusFlags |= 0x04; }},
        {"war mode", true, [](CMobile*) { war = true; }},
        {"joins the party", false, [](CMobile* m) { PartyList::members[1].serial = m->serial; }},
        // The options window changes the hue an innocent is shown in.
        {"innocents' hue", false, [](CMobile*) { HighlightColorInnocent = HighlightColorMurderer; }},
    };
    const int32_t innocentHue = HighlightColorInnocent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        war = false;
        HighlightColorInnocent = innocentHue;
        CMobile* m = c.ofPlayer ? player : mobile();
        m->SetNotoriety(1);
        auto* bar = new CStatusGump(m, true);
        CGump::Link(bar, nullptr);
        bar->SetRecord(record(5, 10));
        bar->Update();
        auto pictures = [bar] {
            std::vector<std::vector<uint16_t>> p;
            for (const auto& f : bar->frames) p.push_back(f->pixels);
            return p;
        };
        const auto before = pictures();
        bar->Update();
        EXPECT_EQ(pictures(), before);
        c.change(m);
        bar->Update();
        const auto refreshed = pictures();
        EXPECT_NE(refreshed, before);
        bar->needsRedraw = 1;
        bar->Update();
        EXPECT_EQ(refreshed, pictures());
        bar->Destroy(1);
        PartyList::Clear();
        if (c.ofPlayer) m->statusFlags = 0;
        else m->Release();
    }
    HighlightColorInnocent = innocentHue;
}

TEST_F(PlayerWindows, SmallBarsSnapDockMoveAndCloseTogether) {
    CMobile* ma = mobile();
    CMobile* mb = mobile();
    CMobile* mc = mobile();
    auto make = [](CMobile* m, int32_t x, int32_t y) {
        auto* bar = new CStatusGump(m, true);
        bar->x = x;
        bar->y = y;
        CGump::Link(bar, nullptr);
        return bar;
    };
    CStatusGump* a = make(ma, 100, 100);
    CStatusGump* b = make(mb, 400, 300);
    CStatusGump* c = make(mc, 400, 400);
    const int32_t w = a->SmallWidth(), h = a->SmallHeight();
    ASSERT_EQ(w, 160);
    // b dragged to just right of a, a little lower: it lands at a's right edge, a's y.
    input.press(b->x + 5, b->y + 5);
    input.move(b->x + 5 + (100 + w - 30 - 400), b->y + 5 + (110 - 300));
    input.run(40);
    EXPECT_EQ(b->snapTarget, a);
    EXPECT_EQ(b->x, 100 + w);
    EXPECT_EQ(b->y, 100);
    input.release(b->x + 5, b->y + 5);
    EXPECT_EQ(a->rightNeighbour, b);
    EXPECT_EQ(b->leftNeighbour, a);
    EXPECT_EQ(b->dockHead, a);
    EXPECT_EQ(b->snapTarget, nullptr);
    // c below a.
    input.run(700);
    input.press(c->x + 5, c->y + 5);
    input.move(c->x + 5 + (100 - 400), c->y + 5 + (100 + h - 10 - 400));
    input.run(40);
    input.release(c->x + 5, c->y + 5);
    EXPECT_EQ(a->bottomNeighbour, c);
    EXPECT_EQ(c->dockHead, a);
    int32_t l = 0, r = 0, t = 0, bo = 0;
    EXPECT_TRUE(StatusDockBounds(b, &l, &r, &t, &bo));
    EXPECT_EQ(l, 100);
    EXPECT_EQ(r, 100 + w);
    EXPECT_EQ(bo, 100 + h);
    // Moving one moves the group.
    input.run(700);
    input.press(a->x + 5, a->y + 5);
    input.move(a->x + 25, a->y + 15);
    input.run(40);
    input.release(a->x + 5, a->y + 5);
    EXPECT_EQ(b->x, a->x + w);
    EXPECT_EQ(c->y, a->y + h);
    // Alt held on the release: only that bar leaves.
    input.run(700);
    plat::setKeyDown(0x12, true);
    input.press(c->x + 5, c->y + 5);
    input.release(c->x + 5, c->y + 5);
    plat::setKeyDown(0x12, false);
    EXPECT_EQ(c->dockHead, nullptr);
    EXPECT_EQ(a->bottomNeighbour, nullptr);
    EXPECT_EQ(b->dockHead, a);
    // c docks again; one right click closes all three.
    c->x = a->x;
    c->y = a->y + h;
    c->snapTarget = a;
    c->snapSide = CStatusGump::BELOW;
    c->OnLButtonUp(0, 0);
    ASSERT_EQ(c->dockHead, a);
    input.run(700);
    input.click(b->x + 5, b->y + 5, true);
    EXPECT_FALSE(kvtest::isTopLevel(a));
    EXPECT_FALSE(kvtest::isTopLevel(b));
    EXPECT_FALSE(kvtest::isTopLevel(c));
}

TEST_F(PlayerWindows, AClosingBarLeavesNoBarPointingAtIt) {
    CMobile* ma = mobile();
    CMobile* mb = mobile();
    auto* a = new CStatusGump(ma, true);
    CGump::Link(a, nullptr);
    auto* b = new CStatusGump(mb, true);
    CGump::Link(b, nullptr);
    a->x = 100, a->y = 100;
    b->x = 120, b->y = 110;
    // b is being dragged onto a when a goes (the eleventh-bar reuse can close any bar).
    b->snapTarget = a;
    b->snapSide = CStatusGump::RIGHT;
    a->Destroy(1);
    EXPECT_EQ(b->snapTarget, nullptr);
    b->OnLButtonUp(0, 0);
    EXPECT_EQ(b->leftNeighbour, nullptr);
    EXPECT_EQ(b->dockHead, nullptr);
    // Docked, then the head goes: the other forgets the whole group.
    auto* c = new CStatusGump(ma, true);
    CGump::Link(c, nullptr);
    b->snapTarget = c;
    b->snapSide = CStatusGump::RIGHT;
    b->OnLButtonUp(0, 0);
    ASSERT_EQ(b->dockHead, c);
    c->Destroy(1);
    EXPECT_EQ(b->dockHead, nullptr);
    EXPECT_EQ(b->leftNeighbour, nullptr);
    EXPECT_FALSE(StatusDockBounds(b, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(PlayerWindows, ABarClickedUnderATargetCursorAsksTheCriminalQuestionFirst) {
    kvtest::HookScope<MapGumpHooks> viewScope{mapGumpHooks};
    kvtest::HookScope<NetHooks> netScope{netHooks};
    static std::vector<std::string> events;
    uiHooks.targetingInProgress = [] { return true; };
    playerWindowHooks.targetObject = [](CObj*) {
        events.push_back("target");
        return true;
    };
    mapGumpHooks.askYesNo = [](const char* question, void (*)(CGump*), void (*)(CGump*), uint32_t) -> CGump* {
        events.push_back(std::string("ask ") + question);
        return nullptr;
    };
    netHooks.clearTargetCursor = [] { events.push_back("cleared"); };
    const struct {
        const char* what;
        int32_t query, check, notoriety;
        std::vector<std::string> events;
    } cases[] = {
        {"a harmful target on an innocent", 1, 1, 1, {"cleared", "ask This may flag you criminal!"}},
        {"a harmful target on a criminal", 1, 1, 4, {"target"}},
        {"a helpful target on a murderer", 1, 2, 6, {"cleared", "ask This may flag you criminal!"}},
        {"a helpful target on an innocent", 1, 2, 1, {"target"}},
        {"without NotorietyQuery", 0, 1, 1, {"target"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        NotorietyQuery = c.query;
        TargetCursorFlag = uint8_t(c.check);
        CMobile* m = mobile();
        m->SetNotoriety(c.notoriety);
        auto* bar = new CStatusGump(m, true);
        bar->x = 100, bar->y = 100;
        CGump::Link(bar, nullptr);
        input.press(105, 105);
        input.release(105, 105);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(TargetCursorFlag, c.events.size() == 2 ? 0 : c.check);
        bar->Destroy(1);
    }
    NotorietyQuery = 0;
    TargetCursorFlag = 0;
}

TEST_F(PlayerWindows, ClosingABarTellsTheServerOnlyWhenNoTargetBarShowsTheMobile) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    auto closes = [&] {
        int n = 0;
        for (const Bytes& m : drain(shard))
            if (m.size() >= 5 && m[0] == 0xBF && be(m, 3, 2) == 12) ++n;
        return n;
    };
    CMobile* m = mobile();
    auto* bar = new CStatusGump(m, true);
    CGump::Link(bar, nullptr);
    CTargetGump* target = OpenTargetGump(m);
    ASSERT_NE(target, nullptr);
    drain(shard);
    bar->Destroy(1);
    EXPECT_EQ(closes(), 0);
    // Without a target bar the close goes out.
    CloseAllTargetGumps();
    drain(shard);
    bar = new CStatusGump(m, true);
    CGump::Link(bar, nullptr);
    bar->Destroy(1);
    EXPECT_EQ(closes(), 1);
    kvtest::disconnectClient(shard);
}

TEST_F(PlayerWindows, TheEleventhOtherBarReusesTheLastSlot) {
    static std::vector<std::string> lines;
    lines.clear();
    uiHooks.showSystemMessage = [](int32_t, int32_t, const char* text) { lines.push_back(text); };
    std::vector<CStatusGump*> bars;
    for (int i = 0; i < 10; ++i) {
        auto* bar = new CStatusGump(mobile(), true);
        CGump::Link(bar, nullptr);
        bars.push_back(bar);
    }
    EXPECT_EQ(CStatusGump::otherStatusBars[9], bars[9]);
    EXPECT_TRUE(lines.empty());
    auto* eleventh = new CStatusGump(mobile(), true);
    CGump::Link(eleventh, nullptr);
    EXPECT_FALSE(bars[9]->IsAlive());
    EXPECT_EQ(CStatusGump::otherStatusBars[9], eleventh);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "You have too many non-party status bars open, reusing old status bar for new one.");
    // The player's own bar takes no slot.
    auto* own = new CStatusGump(player, false);
    CGump::Link(own, nullptr);
    for (CStatusGump* s : CStatusGump::otherStatusBars) EXPECT_NE(s, own);
}

TEST_F(PlayerWindows, RenameIsCheckedBeforeItIsSent) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    static bool refuse = false;
    playerWindowHooks.isInvalidName = [](const char*) { return refuse; };
    CMobile* pet = mobile();
    auto* bar = new CStatusGump(pet, true);
    CGump::Link(bar, nullptr);
    UpdateStatusBars(pet, record(5, 5), true);
    ASSERT_NE(bar->nameEdit, nullptr);
    EXPECT_STREQ(bar->nameEdit->text, "Someone");
    refuse = true;
    bar->OnChildEnter(bar->nameEdit);
    ASSERT_NE(CGumpManager::topGump, nullptr);
    EXPECT_TRUE(CGumpManager::topGump->IsWaitingGump());
    EXPECT_TRUE(drain(shard).empty());
    refuse = false;
    bar->nameEdit->SetText("Rex");
    bar->OnChildEnter(bar->nameEdit);
    const std::vector<Bytes> got = drain(shard);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], 0x75);
    EXPECT_EQ(be(got[0], 1, 4), pet->serial);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[0].data() + 5)), "Rex");
    kvtest::disconnectClient(shard);
}

// --- the journal window -----------------------------------------------------------------------------

struct FakeJournal {
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void install() {
        journalView.count = [] { return int32_t(lines().size()); };
        journalView.entry = [](int32_t i, const char** text, const char16_t** text16, int32_t* hue) {
            if (i < 0 || size_t(i) >= lines().size()) return false;
            *text = lines()[size_t(i)].c_str();
            *text16 = nullptr;
            *hue = 0;
            return true;
        };
    }
};

CTextGump* linkedJournal() {
    auto* j = new CTextGump(0, 0);
    CGump::Link(j, nullptr);
    return j;
}

// Unicode text takes its hue's colour 30 in the back buffer's layout wherever it is drawn:
// over heads (entry hue - 1), in the journal and on the typed line (entry hue), widened in
// 5-6-5 mode.
TEST_F(PlayerWindows, UnicodeTextTakesTheBuffersLayoutInBarksTheJournalAndTheTypedLine) {
    const kvtest::Bytes font = kvtest::demoUnifont(0).bytes();
    UnicodeFontsReset();
    UnicodeUseFontData(0, font.data(), font.size());
    BarkFontNumber = 0;
    kvtest::HuesFile hues;
    hues.setRamp(1, kvtest::rgb555(8, 14, 31), "blue");
    hues.setRamp(2, kvtest::rgb555(31, 20, 6), "gold");
    const kvtest::Bytes hueBytes = hues.bytes();
    HueManager::LoadFromBytes(hueBytes.data(), hueBytes.size());
    constexpr int32_t HUE = 2;
    // The ink pixels of a bitmap: neither empty nor the outline (1).
    auto inks = [](const FrameBitmap& b) {
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < b.height; ++y)
            for (int32_t x = 0; x < b.width; ++x)
                if (const uint16_t p = b.at(x, y); p > 1) out.push_back(p);
        return out;
    };
    for (const bool mode565 : {false, true}) {
        SCOPED_TRACE(mode565 ? "5-6-5" : "5-5-5");
        GraphicManager::setUse565(mode565);
        auto expected = [&](int32_t entry) {
            const uint16_t c = HueManager::GetHueEntry(entry).colors[30];
            const uint16_t wide = uint16_t(((c & 0x7FE0) << 1) | (c & 0x1F));
            EXPECT_NE(c, wide);
            return mode565 ? wide : c;
        };
        TextManager::startup();
        CTextGump* empty = linkedJournal();
        const std::vector<uint16_t> background = empty->frames[0]->pixels;
        empty->Destroy(1);

        CUnicodeBarkGump* bark = CUnicodeBarkGump::Make(nullptr, u"Hi there", HUE, 0, nullptr, nullptr);
        ASSERT_NE(bark, nullptr);
        const std::vector<uint16_t> barkInk = inks(*bark->frames[0]);
        EXPECT_FALSE(barkInk.empty());
        for (uint16_t p : barkInk) EXPECT_EQ(p, expected(HUE - 1)) << "bark";

        // The bark's journal line, in a journal window.
        ASSERT_EQ(TextManager::Count(), 1);
        CTextGump* journal = linkedJournal();
        ASSERT_GE(journal->firstShown, 0);
        const std::vector<uint16_t>& shown = journal->frames[0]->pixels;
        ASSERT_EQ(shown.size(), background.size());
        int32_t drawn = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != background[i]) {
                EXPECT_EQ(shown[i], expected(HUE)) << "journal";
                ++drawn;
            }
        EXPECT_GT(drawn, 0);
        journal->Destroy(1);

        CGump* line = ShowInputLine(nullptr, nullptr, u"Hi there", HUE, 0);
        ASSERT_NE(line, nullptr);
        const std::vector<uint16_t> lineInk = inks(*line->frames[0]);
        EXPECT_FALSE(lineInk.empty());
        for (uint16_t p : lineInk) EXPECT_EQ(p, expected(HUE)) << "typed line";
        line->Destroy(1);
        bark->Destroy(1);
    }
    GraphicManager::setUse565(false);
    TextManager::startup();
    UnicodeFontsReset();
}

TEST_F(PlayerWindows, JournalScrollsToItsEndPinsAndStopsAtTheLastRow) {
    kvtest::HookScope<JournalView> js{journalView};
    FakeJournal::install();
    auto& lines = FakeJournal::lines();
    lines.clear();
    // Art 2080 300 wide: a window 304 wide, textRight 255.
    CTextGump* j = linkedJournal();
    EXPECT_EQ(j->width, 304);
    EXPECT_EQ(j->textRight, 255);
    EXPECT_EQ(j->height, 300);
    EXPECT_EQ(j->textBottom, 222);
    EXPECT_EQ(j->firstShown, -1);
    // Few lines: shown from the top.
    lines = {"one", "two"};
    j->LineAdded();
    EXPECT_EQ(j->firstShown, 0);
    EXPECT_EQ(j->firstShownOffset, 0);
    // Many lines (10 pixels each): the newest line's last row 4 above textBottom.
    for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
    j->LineAdded();
    int32_t y = j->textTop - j->firstShownOffset;
    for (int32_t i = j->firstShown; i < int32_t(lines.size()); ++i) y += j->EntryHeight(i);
    EXPECT_EQ(y - 1, j->textBottom - 4);
    // Pinned: a new line leaves the view; unpinning jumps to the end.
    const int32_t before = j->firstShown;
    JournalLineUpCallback(j);
    EXPECT_TRUE(j->Pinned());
    lines.push_back("newest");
    j->LineAdded();
    EXPECT_LE(j->firstShown, before);
    j->pinToggle->currentFrame = 0;
    JournalPinCallback(j);
    y = j->textTop - j->firstShownOffset;
    for (int32_t i = j->firstShown; i < int32_t(lines.size()); ++i) y += j->EntryHeight(i);
    EXPECT_EQ(y - 1, j->textBottom - 4);
    // Line down held at the newest entry stops at its last row.
    j->firstShown = int32_t(lines.size()) - 1;
    j->firstShownOffset = 0;
    for (int i = 0; i < 10; ++i) JournalLineDownCallback(j);
    EXPECT_EQ(j->firstShown, int32_t(lines.size()) - 1);
    EXPECT_EQ(j->firstShownOffset, j->EntryHeight(j->firstShown) - 1);
    // The thumb's walk over entries of no height stops at the newest one.
    lines.assign(5, "");
    j->OnScrollThumbMoved(50, 100, j->thumb);
    EXPECT_EQ(j->firstShown, 4);
    // The oldest entry dropped: the window follows.
    lines = {"a", "b", "c"};
    j->firstShown = 2;
    lines.erase(lines.begin());
    j->OldestDropped();
    EXPECT_EQ(j->firstShown, 1);
}

// Through the composition root's entries: the window shows the journal itself, follows its
// new lines and, pinned, keeps showing the same entry when the oldest goes.
TEST_F(PlayerWindows, TheJournalWindowShowsTheJournal) {
    struct EmptyJournal {
        EmptyJournal() { TextManager::startup(); }
        ~EmptyJournal() { TextManager::startup(); }
    } emptyJournal;
    auto* j = dynamic_cast<CTextGump*>(CGumpManager::OpenGump(nullptr, 7, nullptr, 0, 0));
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->firstShown, -1);
    std::vector<uint16_t> empty;
    for (int32_t y = 0; y < j->frames[0]->height; ++y)
        for (int32_t x = 0; x < j->frames[0]->width; ++x) empty.push_back(j->frames[0]->at(x, y));
    // The rows that changed since the empty journal, within the text area only.
    auto changedRows = [&] {
        std::vector<int32_t> rows;
        const FrameBitmap& f = *j->frames[0];
        for (int32_t y = 0; y < f.height; ++y)
            for (int32_t x = 0; x < f.width; ++x)
                if (f.at(x, y) != empty[size_t(y * f.width + x)]) {
                    EXPECT_TRUE(x >= j->textLeft && x <= j->textRight && y >= j->textTop && y <= j->textBottom)
                        << x << "," << y;
                    rows.push_back(y);
                    break;
                }
        return rows;
    };
    TextManager::AddLine("first", 0);
    EXPECT_EQ(j->firstShown, 0);
    const std::vector<int32_t> rows = changedRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), j->textTop);
    EXPECT_LT(rows.back(), j->textTop + j->EntryHeight(0));

    // Entries in both forms, by index from the oldest.
    TextManager::AddLineUnicode(u"second", 5);
    const char* text = nullptr;
    const char16_t* text16 = nullptr;
    int32_t hue = -1;
    EXPECT_EQ(journalView.count(), 2);
    ASSERT_TRUE(journalView.entry(0, &text, &text16, &hue));
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(text16, nullptr);
    ASSERT_TRUE(journalView.entry(1, &text, &text16, &hue));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(std::u16string(text16), u"second");
    EXPECT_EQ(hue, 5);
    EXPECT_FALSE(journalView.entry(2, &text, &text16, &hue));
    EXPECT_FALSE(journalView.entry(-1, &text, &text16, &hue));

    // Many lines: the window follows to the newest one's last row.
    for (int i = 0; i < 120; ++i) TextManager::AddLine(("line " + std::to_string(i)).c_str(), 0);
    EXPECT_EQ(journalView.count(), JOURNAL_CAPACITY);
    auto lastRow = [&] {
        int32_t y = j->textTop - j->firstShownOffset;
        for (int32_t i = j->firstShown; i < journalView.count(); ++i) y += j->EntryHeight(i);
        return y - 1;
    };
    EXPECT_EQ(lastRow(), j->textBottom - 4);
    // Pinned, the oldest entry's end leaves the same entry first in view.
    JournalLineUpCallback(j);
    ASSERT_TRUE(j->Pinned());
    auto firstText = [&] {
        const char* t = nullptr;
        const char16_t* t16 = nullptr;
        int32_t h = 0;
        return journalView.entry(j->firstShown, &t, &t16, &h) && t ? std::string(t) : std::string();
    };
    const std::string shown = firstText();
    ASSERT_FALSE(shown.empty());
    TextManager::AddLine("one more", 0);
    EXPECT_EQ(firstText(), shown);
}

// --- resizing -----------------------------------------------------------------------------------

TEST_F(PlayerWindows, TheResizeOutlineKeepsItsLimits) {
    auto* window = kvtest::linked<kvtest::TestGump>(nullptr, 50, 100, 201, 300, 0x2222);
    window->dragX = 100;
    window->dragY = 250;
    StartResizeCallback(window);
    auto* outline = static_cast<CResizeGump*>(CGumpManager::topGump);
    ASSERT_STREQ(outline->label, "resize gump");
    EXPECT_EQ(outline->minWidth, 202);
    EXPECT_EQ(outline->maxWidth, 202);
    EXPECT_EQ(outline->minHeight, 220);
    EXPECT_EQ(outline->maxHeight, H - 100 - 20);
    EXPECT_EQ(MouseManager::GetCapture(), outline);
    struct Case {
        int32_t x, y, w, h;
    } cases[] = {{10, 10, 202, 220}, {301, 1000, 202, 480}, {151, 300, 202, 300}};
    for (const Case& c : cases) {
        outline->SetCorner(c.x, c.y);
        EXPECT_EQ(outline->curWidth, c.w);
        EXPECT_EQ(outline->curHeight, c.h);
        EXPECT_EQ(outline->curWidth % 2, 0);
    }
    outline->OnLButtonUp(0, 0);
    EXPECT_FALSE(outline->IsAlive());
    // Near the bottom there is less room than the minimum: the minimum holds, nothing below 1.
    window->y = 500;
    StartResizeCallback(window);
    outline = static_cast<CResizeGump*>(CGumpManager::topGump);
    EXPECT_EQ(outline->maxHeight, 220);
    outline->SetCorner(-50, -50);
    EXPECT_EQ(outline->curHeight, 220);
    auto* tiny = new CResizeGump(0, 0, -5, -5, -5, -5, -9, -9, nullptr, 0);
    CGump::Link(tiny, nullptr);
    EXPECT_GE(tiny->curWidth, 1);
    EXPECT_GE(tiny->curHeight, 1);
    tiny->Destroy(1);
    // The window closes mid-resize (close-all leaves the outline, not its window): the
    // outline ends with it and the release resizes nothing.
    window->y = 100;
    StartResizeCallback(window);
    outline = static_cast<CResizeGump*>(CGumpManager::topGump);
    CGumpManager::CloseAllGumps();
    EXPECT_FALSE(kvtest::isTopLevel(window));
    EXPECT_FALSE(kvtest::isTopLevel(outline));
    input.click(300, 300);
    input.run(40);
}

TEST_F(PlayerWindows, TheJournalTakesANewHeight) {
    kvtest::HookScope<JournalView> js{journalView};
    FakeJournal::install();
    FakeJournal::lines().assign(50, "entry");
    CTextGump* j = linkedJournal();
    const int32_t thumbX = j->thumb->x, pinY = j->pinToggle->y, trackEnd = j->thumb->maxY;
    j->Resize(300, 400, 0);
    EXPECT_EQ(j->width, 304);
    EXPECT_EQ(j->height, 400);
    EXPECT_EQ(j->textBottom, 322);
    EXPECT_EQ(j->thumb->x, thumbX);
    EXPECT_EQ(j->pinToggle->y, pinY + 100);
    EXPECT_EQ(j->thumb->maxY, trackEnd + 100);
    // The frame is drawn at the new height: the lower decoration moved down with the bottom.
    const int32_t decorationY = j->height - GumpArtHeight(2094) - 48;
    for (int32_t dy : {0, 5})
        EXPECT_EQ(px(j, 0, 31 + 3, decorationY + dy), data.artPixel(2091, 3, dy)) << dy;
}

// Each redraw (a new line, a scroll, a new height, another pixel format) gives the frame a
// journal drawn anew in that state shows.
TEST_F(PlayerWindows, EveryJournalRedrawEqualsAJournalDrawnAnew) {
    kvtest::HookScope<JournalView> js{journalView};
    FakeJournal::install();
    auto& lines = FakeJournal::lines();
    lines.clear();
    CTextGump* j = linkedJournal();
    auto matchesAFreshOne = [&](const char* step) {
        CTextGump* fresh = linkedJournal();
        if (fresh->height != j->height) fresh->Resize(j->width, j->height, 0);
        fresh->firstShown = j->firstShown;
        fresh->firstShownOffset = j->firstShownOffset;
        fresh->Redraw();
        const FrameBitmap &a = *j->frames[0], &b = *fresh->frames[0];
        ASSERT_EQ(a.width, b.width) << step;
        ASSERT_EQ(a.height, b.height) << step;
        int32_t differ = 0;
        for (int32_t y = 0; y < a.height; ++y)
            for (int32_t x = 0; x < a.width; ++x) differ += a.at(x, y) != b.at(x, y);
        EXPECT_EQ(differ, 0) << step;
        fresh->Destroy(1);
    };
    for (int i = 0; i < 30; ++i) {
        lines.push_back("line " + std::to_string(i) + (i % 3 ? " with more words to wrap over the width" : ""));
        j->LineAdded();
    }
    matchesAFreshOne("lines added");
    for (int i = 0; i < 7; ++i) JournalLineUpCallback(j);
    matchesAFreshOne("scrolled up");
    j->Resize(300, 420, 0);
    matchesAFreshOne("taller");
    lines.push_back("after the resize");
    j->LineAdded();
    j->Resize(300, 260, 0);
    matchesAFreshOne("shorter");
    use565 = !use565;
    j->Redraw();
    matchesAFreshOne("the other format");
    use565 = !use565;
    j->Redraw();
    matchesAFreshOne("back");
}

// --- the tooltip ----------------------------------------------------------------------------------

TEST_F(PlayerWindows, TooltipWidthGrowsInStepsOf16PastItsHeight) {
    const char16_t* texts[] = {u"word", u"a longer tooltip text that wraps over more than one line", u"x"};
    for (const char16_t* text : texts) {
        int32_t tw = 0, th = 0, wrap = 0;
        const int32_t old = UnicodeGetFont();
        UnicodeSetFont(ToolTipFont);
        ToolTipGump::Layout(text, &tw, &th, &wrap);
        int32_t start = 0;
        for (const char16_t* p = text; *p; ++p) start = std::max(start, UnicodeWordWidth(p));
        UnicodeSetFont(old);
        EXPECT_EQ((wrap - std::max(start, 1)) % 16, 0);
        EXPECT_GT(wrap * 10, th * 16);
        auto* tip = static_cast<ToolTipGump*>(MakeToolTipGump(0, 0, text));
        EXPECT_EQ(tip->width, tw + 2 + 8);
        EXPECT_EQ(tip->height, th + 2 + 8);
        // Corners of the frame art; no pixel of the inner area is 0.
        EXPECT_EQ(px(tip, 0, 0, 0), data.artPixel(3000, 0, 0));
        for (int32_t y = 4; y < 4 + tip->innerHeight; ++y)
            for (int32_t x = 4; x < 4 + tip->innerWidth; ++x) ASSERT_NE(px(tip, 0, x, y), 0) << x << "," << y;
        tip->OnMouseLeave();
        EXPECT_FALSE(tip->IsAlive());
    }
}

void wrongTooltipArt(kvtest::GumpArtWriter& w) {
    kvtest::addPlayerWindowArts(w);
    w.addReadable(3001, 200, 4);
}

TEST(PlayerWindowsDeathTest, WrongSizedTooltipArtEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto makeTip = [] {
        kvtest::InputDriver input{W, H};
        kvtest::ControlData data{wrongTooltipArt};
        MakeToolTipGump(0, 0, u"tip");
    };
    EXPECT_EXIT(makeTip(), testing::ExitedWithCode(1), "Gump Tooltip art is wrong size!");
}

} // namespace
