// The game view's click machines on the fake clock: presses, moves, releases and hover
// ticks as timelines, with what the view queues on the connection after each step; and the
// highlights, the edge strips round the play area.
#include "core/AppState.h"
#include "core/Settings.h"
#include "ingame/CMapGump.h"
#include "ingame/CStackGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/PartyList.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/MessageTable.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "render/GraphicManager.h"
#include "support/HookScope.h"
#include "support/ui/ControlData.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MobileDraw.h"
#include "world/WorldHooks.h"
#include "world/objects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What the view did besides the connection: texts over heads, questions, target picks.
std::vector<std::string>* g_events = nullptr;
void event(const std::string& e) {
    if (g_events) g_events->push_back(e);
}
void (*g_yes)(CGump*) = nullptr;
void (*g_no)(CGump*) = nullptr;
bool g_targetReady = false;
CGump* g_statusBar = nullptr;

constexpr uint32_t PLAYER = 0x00001000, OTHER = 0x00002000, MEMBER = 0x00002001;
constexpr uint32_t ITEM = 0x40000005, CORPSE_A = 0x40000061, CORPSE_B = 0x40000062;

// Bands of the view, 100 pixels wide each, hold one object: the other mobile, an item, the
// player, a corpse (lying on one cell with a second), a static, a party member; past them
// nothing.
struct View : ::testing::Test {
    kvtest::HookScope<UiHooks> ui{uiHooks};
    kvtest::HookScope<MapGumpHooks> map{mapGumpHooks};
    kvtest::HookScope<WorldHooks> world{worldHooks};
    // The entries as the composition root filled them, before SetUp's fakes.
    const MapGumpHooks installedMap = mapGumpHooks;
    std::vector<std::string> events;
    CClientSock sock;
    CClientSock* savedSock = nullptr;
    CPlayerMobile player{PLAYER, 400, 0};
    CMobile other{OTHER, 400, 0};
    CMobile member{MEMBER, 400, 0};
    CDynamicObj item;
    CCorpse corpseA{CORPSE_A, 8198};
    CCorpse corpseB{CORPSE_B, 8198};
    CObj tree;
    CMapGump* view = nullptr;
    int32_t px = 0, py = 0; // the pointer
    int consumed = 0;       // output bytes already read

    static View* self;

    void SetUp() override {
        self = this;
        kvtest::resetGumps();
        events.clear();
        g_events = &events;
        g_yes = g_no = nullptr;
        g_targetReady = false;
        g_statusBar = nullptr;
        plat::setFakeClock(true, 100000);
        savedSock = g_currentSocket;
        g_currentSocket = &sock;
        AppState::inWorld = true;
        CObjectManager::SetPlayer(&player);
        item.serial = ITEM;
        item.graphic = 0x0eed;
        item.statusFlags = 0x20; // movable
        // Two corpses on one cell, in one draw list.
        for (CCorpse* c : {&corpseA, &corpseB}) c->x = 10, c->y = 10, c->z = 0;
        corpseA.nextDraw = &corpseB;
        corpseB.prevDraw = &corpseA;
        other.notoriety = 1;
        PartyList::Clear();
        PartyList::members[0].serial = PLAYER;
        PartyList::members[1].serial = MEMBER;
        uiHooks.objectAt = [](int32_t x, int32_t) -> CObj* {
            View* v = self;
            CObj* bands[] = {&v->other, &v->item, &v->player, &v->corpseA, &v->tree, &v->member};
            const int32_t band = x / 100;
            return band >= 0 && band < 6 ? bands[band] : nullptr;
        };
        uiHooks.playerInWarMode = [] { return CApp_war; };
        uiHooks.targetingInProgress = [] { return g_targetReady; };
        mapGumpHooks.pick = [](int32_t x, int32_t y, bool) -> CDrawItem* { return uiHooks.objectAt(x, y); };
        mapGumpHooks.targetReady = [] { return g_targetReady; };
        mapGumpHooks.targetPicked = [](CDrawItem* pick) {
            char text[32];
            std::snprintf(text, sizeof text, "target %x",
                          pick && pick->IsObj() && pick->IsDynamic() ? static_cast<CDynamicObj*>(pick)->serial : 0u);
            event(text);
        };
        mapGumpHooks.askYesNo = [](const char* question, void (*yes)(CGump*), void (*no)(CGump*),
                                   uint32_t) -> CGump* {
            event(std::string("ask ") + question);
            g_yes = yes;
            g_no = no;
            return nullptr;
        };
        mapGumpHooks.statusBarFor = [](CMobile*) { return g_statusBar; };
        worldHooks.makeBark = [](CObj*, const char* text, int32_t, int32_t, CGump*, int32_t, BarkJournal) -> COverheadText* {
            event(std::string("say ") + text);
            return nullptr;
        };
        view = new CMapGump();
        view->SetVisible(true);
    }
    void TearDown() override {
        for (uint32_t vk : {plat::VK_MENU, plat::VK_CONTROL, plat::VK_SHIFT}) plat::setKeyDown(vk, false);
        CApp_war = false;
        NotorietyQuery = 0;
        kvtest::resetGumps();
        corpseA.nextDraw = corpseB.prevDraw = nullptr;
        CObjectManager::SetPlayer(nullptr);
        PartyList::Clear();
        g_currentSocket = savedSock;
        plat::setFakeClock(false);
        g_events = nullptr;
    }

    // The messages queued since the last call: the id, with the serial for the fixed
    // five-byte object messages ("06:40000061").
    std::string sent() {
        std::string out;
        const uint8_t* d = sock.OutputData();
        while (consumed < sock.OutputLength()) {
            const uint8_t id = d[consumed];
            int length = MessageIsVariable(id) ? (d[consumed + 1] << 8 | d[consumed + 2]) : MessageFixedLength(id);
            if (length <= 0) length = sock.OutputLength() - consumed;
            char text[24];
            if (length == 5)
                std::snprintf(text, sizeof text, "%02x:%02x%02x%02x%02x", id, d[consumed + 1], d[consumed + 2],
                              d[consumed + 3], d[consumed + 4]);
            else
                std::snprintf(text, sizeof text, "%02x", id);
            if (!out.empty()) out += ' ';
            out += text;
            consumed += length;
        }
        return out;
    }
    // One input tick of 25 ms: the drag while a button is held, then the hover tick.
    void tick() {
        plat::advanceFakeClock(25);
        if (view->leftHeld || view->rightHeld) view->OnMouseDrag(px, py);
        view->OnHoverTick();
    }
    void wait(int ms) {
        for (int t = 0; t < ms; t += 25) tick();
    }
    // One step of a timeline: "press X Y", "release", "move X Y", "wait MS".
    void step(const std::string& s) {
        char what[16] = {};
        int a = 0, b = 0;
        std::sscanf(s.c_str(), "%15s %d %d", what, &a, &b);
        const std::string w = what;
        if (w == "press") {
            px = a, py = b;
            view->OnLButtonDown(px, py);
        } else if (w == "release") {
            view->OnLButtonUp(px, py);
        } else if (w == "move") {
            px = a, py = b;
        } else if (w == "wait") {
            wait(a);
        } else {
            ADD_FAILURE() << "unknown step " << s;
        }
    }
    static bool CApp_war;
};
View* View::self = nullptr;
bool View::CApp_war = false;

struct Timeline {
    const char* what;
    // Set-up: war mode, a target cursor waiting, Alt, Ctrl, Shift, a ghost player,
    // NotorietyQuery.
    bool war, target, alt, ctrl, shift, ghost, query;
    // Steps, each with what the connection got during it.
    std::vector<std::pair<const char*, const char*>> steps;
    // The other effects, in order.
    std::vector<std::string> events;
};

} // namespace

TEST_F(View, ClickMachinesFollowTheirTimelines) {
    const Timeline cases[] = {
        {"a click on an item acts once the double-click time has run out, not at the release",
         false, false, false, false, false, false, false,
         {{"press 150 50", ""}, {"release", ""}, {"wait 475", ""}, {"wait 50", "09:40000005"}, {"wait 600", ""}},
         {}},
        {"under the target cursor the click answers at the release", false, true, false, false, false, false, false,
         {{"press 150 50", ""}, {"release", ""}, {"wait 600", ""}},
         {"target 40000005"}},
        {"a press moved by 5 pixels pulls the mobile's status bar at once", false, false, false, false, false, false,
         false, {{"press 50 50", ""}, {"move 55 50", ""}, {"wait 25", "34"}, {"release", ""}, {"wait 600", ""}}, {}},
        {"moved by 4 pixels it stays a click", false, false, false, false, false, false, false,
         {{"press 50 50", ""}, {"move 54 46", ""}, {"wait 25", ""}, {"release", ""}, {"wait 600", "09:00002000"}}, {}},
        {"held past the double-click time it becomes a drag", false, false, false, false, false, false, false,
         {{"press 50 50", ""}, {"wait 525", "34"}, {"release", ""}, {"wait 600", ""}}, {}},
        {"a double click on a mobile in peace uses it", false, false, false, false, false, false, false,
         {{"press 50 50", ""}, {"release", ""}, {"wait 100", ""}, {"press 50 50", ""}, {"release", "06:00002000"},
          {"wait 600", ""}},
         {}},
        {"in war it attacks", true, false, false, false, false, false, false,
         {{"press 50 50", ""}, {"release", ""}, {"press 51 50", ""}, {"release", "05:00002000"}, {"wait 600", ""}},
         {}},
        {"in war the player's own mobile is still used", true, false, false, false, false, false, false,
         {{"press 250 50", ""}, {"release", ""}, {"press 250 50", ""}, {"release", "06:00001000"}}, {}},
        {"an innocent is asked about first", true, false, false, false, false, false, true,
         {{"press 50 50", ""}, {"release", ""}, {"press 50 50", ""}, {"release", ""}},
         {"ask This may flag you criminal!"}},
        {"a double click on one of two corpses on a cell opens both", false, false, false, false, false, false, false,
         {{"press 350 50", ""}, {"release", ""}, {"press 350 50", ""}, {"release", "06:40000061 06:40000062"}}, {}},
        {"Alt+click on the player not following", false, false, true, false, false, false, false,
         {{"press 250 50", ""}, {"release", ""}, {"wait 525", ""}},
         {"say Not following."}},
        {"Alt+click on another mobile follows it", false, false, true, false, false, false, false,
         {{"press 50 50", ""}, {"release", ""}, {"wait 525", ""}},
         {"say Now following."}},
        {"Alt+Ctrl+click is the plain click", false, false, true, true, false, false, false,
         {{"press 50 50", ""}, {"release", ""}, {"wait 525", "09:00002000"}}, {}},
        {"Shift+click on a mobile asks for its vislist", false, false, false, false, true, false, false,
         {{"press 50 50", ""}, {"release", ""}, {"wait 525", "12"}}, {}},
        {"Shift+click on an item does nothing", false, false, false, false, true, false, false,
         {{"press 150 50", ""}, {"release", ""}, {"wait 525", ""}}, {}},
        {"a ghost cannot pull a stranger's status bar", false, false, false, false, false, true, false,
         {{"press 50 50", ""}, {"move 60 50", ""}, {"wait 25", ""}, {"release", ""}, {"wait 600", ""}}, {}},
        {"a ghost pulls a party member's", false, false, false, false, false, true, false,
         {{"press 550 50", ""}, {"move 560 50", ""}, {"wait 25", "34"}, {"release", ""}}, {}},
        {"a click on nothing sends nothing", false, false, false, false, false, false, false,
         {{"press 650 50", ""}, {"release", ""}, {"wait 600", ""}}, {}},
    };
    for (const Timeline& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        CApp_war = c.war;
        g_targetReady = c.target;
        NotorietyQuery = c.query ? 1 : 0;
        plat::setKeyDown(plat::VK_MENU, c.alt);
        plat::setKeyDown(plat::VK_CONTROL, c.ctrl);
        plat::setKeyDown(plat::VK_SHIFT, c.shift);
        player.graphic = c.ghost ? 402 : 400;
        auto* bar = kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 40, 20, uint16_t(0x1234));
        bar->label = "status gump";
        g_statusBar = bar;
        for (const auto& [s, expected] : c.steps) {
            step(s);
            EXPECT_EQ(sent(), expected) << s;
        }
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(View, FollowingRemembersTheMobileAndItsOffset) {
    player.x = 20, player.y = 30;
    other.x = 23, other.y = 28;
    plat::setKeyDown(plat::VK_MENU, true);
    view->HandleSingleClick(50, 50);
    EXPECT_EQ(player.followFlag, 1);
    EXPECT_EQ(player.followSerial, OTHER);
    EXPECT_EQ(player.followOffsetX, -3);
    EXPECT_EQ(player.followOffsetY, 2);
    view->HandleSingleClick(250, 50);
    EXPECT_EQ(player.followFlag, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"say Now following.", "say Stopped following."}));
}

TEST_F(View, TheAnswersOfTheQuestionsSendOrCancel) {
    // The attack question: yes attacks the mobile asked about.
    CApp_war = true;
    NotorietyQuery = 1;
    CMapGump::HandleDoubleClick(&other);
    ASSERT_NE(g_yes, nullptr);
    EXPECT_EQ(sent(), "");
    g_yes(nullptr);
    EXPECT_EQ(sent(), "05:00002000");
    // A harmful target on an innocent: yes picks it, no cancels the target (0x6C).
    g_targetReady = true;
    TargetCursorFlag = 1;
    view->HandleSingleClick(50, 50);
    EXPECT_EQ(TargetCursorFlag, 0);
    ASSERT_NE(g_yes, nullptr);
    g_yes(nullptr);
    g_no(nullptr);
    EXPECT_EQ(sent(), "6c");
    EXPECT_EQ(events, (std::vector<std::string>{"ask This may flag you criminal!", "ask This may flag you criminal!",
                                                 "target 2000"}));
}

TEST_F(View, HighlightsFollowThePointerAndForgetAGoingObject) {
    // In peace only the movable item is highlighted.
    view->OnMouseOver(150, 50);
    EXPECT_EQ(view->highlightedItem, &item);
    view->OnMouseOver(50, 50);
    EXPECT_EQ(view->highlightedMobile, nullptr);
    EXPECT_EQ(view->highlightedItem, nullptr);
    // In war the mobile under the pointer is, never the player.
    CApp_war = true;
    view->OnMouseOver(50, 50);
    EXPECT_EQ(view->highlightedMobile, &other);
    view->OnMouseOver(250, 50);
    EXPECT_EQ(view->highlightedMobile, nullptr);
    // A mobile that goes leaves no pointer behind (the world tells the view on deletion).
    ASSERT_EQ(mapGump, view);
    {
        CMobile passing{0x3000, 400, 0};
        uiHooks.objectAt = [](int32_t, int32_t) -> CObj* { return nullptr; };
        view->highlightedMobile = &passing;
    }
    EXPECT_EQ(view->highlightedMobile, nullptr);
    view->OnMouseOver(150, 50);
    view->OnMouseLeave();
    EXPECT_EQ(view->highlightedItem, nullptr);
}

// What the world drawing reads of the view, through the composition root's entries: the
// mobile under the pointer (its notoriety hue) and the item under it (hue index 53), which a
// pick-up drops.
TEST_F(View, TheWorldDrawsTheViewsHighlightsAndAPickUpDropsTheItems) {
    CApp_war = true;
    view->OnMouseOver(50, 50);
    EXPECT_EQ(mobileDrawHooks.mobileUnderMouse(), &other);
    view->OnMouseOver(150, 50);
    EXPECT_EQ(mobileDrawHooks.mobileUnderMouse(), nullptr);
    EXPECT_EQ(g_pickUpHighlight, &item);
    worldHooks.clearPickupHighlight();
    EXPECT_EQ(view->highlightedItem, nullptr);
    EXPECT_EQ(g_pickUpHighlight, nullptr);
    // Forgotten or closed, the view leaves the world nothing to draw highlighted.
    view->OnMouseOver(150, 50);
    view->ForgetObject(&item);
    EXPECT_EQ(g_pickUpHighlight, nullptr);
    view->OnMouseOver(150, 50);
    kvtest::resetGumps();
    view = nullptr;
    EXPECT_EQ(g_pickUpHighlight, nullptr);
    EXPECT_EQ(mobileDrawHooks.mobileUnderMouse(), nullptr);
}

// Through the composition root's entries: a pulled mobile brings its status bar, a new
// small one the first time and the same one after, held by the pointer.
TEST_F(View, APulledMobileBringsItsStatusBar) {
    kvtest::ControlData data{kvtest::addPlayerWindowArts};
    mapGumpHooks.statusBarFor = installedMap.statusBarFor;
    auto statusBars = [] {
        std::vector<CStatusGump*> bars;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsStatusGump()) bars.push_back(static_cast<CStatusGump*>(g));
        return bars;
    };
    for (int pull = 0; pull < 2; ++pull) {
        SCOPED_TRACE(pull);
        for (const char* s : {"press 50 50", "move 56 50"}) step(s);
        tick();
        EXPECT_EQ(sent(), "34");
        const std::vector<CStatusGump*> bars = statusBars();
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0]->owner, &other);
        EXPECT_EQ(MouseManager::GetCapture(), bars[0]);
        EXPECT_EQ(bars[0]->leftHeld, 1);
        MouseManager::SetCapture(nullptr);
        bars[0]->leftHeld = 0;
        step("release");
        step("wait 600");
        EXPECT_EQ(sent(), "");
    }
}

// Through the composition root's entries: an item that goes leaves the game view's
// highlight and closes its amount window, both (one entry must not replace the other).
TEST_F(View, AGoingItemIsForgottenByTheViewAndItsAmountWindow) {
    kvtest::ControlData data{kvtest::addWindowArts};
    CGump* amount = nullptr;
    {
        CDynamicObj passing;
        passing.serial = 0x40000077;
        passing.graphic = 0x0eed;
        passing.amount = 20;
        passing.statusFlags = 0x20;
        view->highlightedItem = &passing;
        amount = OpenStackGump(&passing);
        ASSERT_NE(amount, nullptr);
        ASSERT_TRUE(kvtest::isTopLevel(amount));
    }
    EXPECT_EQ(view->highlightedItem, nullptr);
    EXPECT_FALSE(kvtest::isTopLevel(amount));
}

namespace {

int32_t g_areaX = 0, g_areaY = 0;

// Strip arts with a colour gradient along them, so that a tiled copy shows where it starts.
void stripArts(kvtest::GumpArtWriter& w) {
    std::vector<uint16_t> h(12 * 5), v(6 * 9);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x) h[size_t(y * 12 + x)] = uint16_t(0x0400 + x);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 6; ++x) v[size_t(y * 6 + x)] = uint16_t(0x0020 * (y + 1));
    w.add(GameAreaEdgeGump::HORIZONTAL_ART, 12, 5, h);
    w.add(GameAreaEdgeGump::VERTICAL_ART, 6, 9, v);
}

struct Edges : ::testing::Test {
    kvtest::HookScope<UiHooks> ui{uiHooks};
    kvtest::HookScope<MapGumpHooks> map{mapGumpHooks};
    void SetUp() override {
        kvtest::resetGumps();
        g_areaX = 20, g_areaY = 10;
        uiHooks.playAreaOffset = [](int32_t* x, int32_t* y) { *x = g_areaX, *y = g_areaY; };
        mapGumpHooks.setPlayAreaOffset = [](int32_t x, int32_t y) { g_areaX = x, g_areaY = y; };
        mapGumpHooks.windowSize = [](int32_t* w, int32_t* h) { *w = 700, *h = 520; };
    }
    void TearDown() override { kvtest::resetGumps(); }
};

} // namespace

TEST_F(Edges, StripsTileTheirArtRoundThePlayArea) {
    kvtest::ControlData data(stripArts);
    GameAreaEdgeGump::CreateAll();
    const int32_t vw = GraphicManager::getGameplayWindowPixelWidth(), vh = GraphicManager::getGameplayWindowPixelHeight();
    struct Want {
        int32_t x, y, w, h;
    } want[4] = {{-6, -5, vw + 12, 5}, {-6, vh, vw + 12, 5}, {-6, 0, 6, vh}, {vw, 0, 6, vh}};
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        GameAreaEdgeGump* e = GameAreaEdgeGump::edges[side];
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(kvtest::isTopLevel(e));
        EXPECT_EQ(e->x, want[side].x);
        EXPECT_EQ(e->y, want[side].y);
        EXPECT_EQ(e->width, want[side].w);
        EXPECT_EQ(e->height, want[side].h);
        FrameBitmap* b = e->CurrentBitmap();
        ASSERT_NE(b, nullptr);
        // The art repeats from 0 every art length; the last piece is cut at the strip's end.
        if (side < 2) {
            EXPECT_EQ(b->at(0, 0), b->at(12, 0));
            EXPECT_EQ(b->at(5, 2), b->at(12 * 20 + 5, 2));
            EXPECT_EQ(b->at(b->width - 1, 0), uint16_t(0x0400 + (b->width - 1) % 12));
        } else {
            EXPECT_EQ(b->at(3, 0), b->at(3, 9));
            EXPECT_EQ(b->at(0, b->height - 1), uint16_t(0x0020 * ((b->height - 1) % 9 + 1)));
        }
    }
}

TEST_F(Edges, MissingArtLeavesTheStripsEmpty) {
    kvtest::ControlData data; // no strip arts
    GameAreaEdgeGump::CreateAll();
    for (GameAreaEdgeGump* e : GameAreaEdgeGump::edges) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->CurrentBitmap(), nullptr);
    }
    GameAreaEdgeGump::RecreateAll();
    for (GameAreaEdgeGump* e : GameAreaEdgeGump::edges) EXPECT_NE(e, nullptr);
}

TEST_F(Edges, DraggingAStripMovesThePlayAreaButNeverOutOfTheWindow) {
    kvtest::ControlData data(stripArts);
    GameAreaEdgeGump::CreateAll();
    GameAreaEdgeGump* top = GameAreaEdgeGump::edges[0];
    const int32_t vw = GraphicManager::getGameplayWindowPixelWidth(), vh = GraphicManager::getGameplayWindowPixelHeight();
    struct Case {
        const char* what;
        int32_t dx, dy;   // the pointer's move from the press
        int32_t ax, ay;   // where the play area ends up
    } cases[] = {
        {"a small move", 5, 3, 25, 13},
        {"left beyond the window's edge", -500, 0, 0, 10},
        {"right beyond it", 500, 0, 700 - vw, 10},
        {"up and down beyond it", 0, -50, 20, 0},
        {"down beyond it", 0, 500, 20, 520 - vh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_areaX = 20, g_areaY = 10;
        // Points as the strip receives them: local to the strip, which moves with the area.
        top->OnLButtonDown(100, 2);
        top->OnMouseDrag(100 + c.dx, 2 + c.dy);
        top->OnLButtonUp(100 + c.dx, 2 + c.dy);
        EXPECT_EQ(g_areaX, c.ax);
        EXPECT_EQ(g_areaY, c.ay);
        EXPECT_EQ(top->dragging, 0);
    }
}
