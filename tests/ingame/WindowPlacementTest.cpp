// Where the player's windows open, on the arts the demo ships (one writer gives the tests and
// the demo their pictures) and with the real game view, whose gump has no size of its own:
// the paperdoll (by the message and by the opener), the status bars (the player's, one
// pulled out of the game view), the container windows, the target bars and the pointer
// arrow all lie inside the play area, and each window's own art holds its controls.
#include "core/AppState.h"
#include "ingame/CMapGump.h"
#include "ingame/CPaperdollGump.h"
#include "ingame/CPointerGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/CTargetGump.h"
#include "ingame/OpenGump.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "support/HookScope.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/TestGumps.h"
#include "ui/CDumbGump.h"
#include "ui/ContainerArt.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/UiHooks.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/ObjectWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CMapGump* g_view = nullptr;

class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        AppState::inWorld = true;
        g_view = new CMapGump();
        g_view->SetVisible(true);
        CGump::Link(g_view, nullptr);
        uiHooks.gameView = [] { return static_cast<CGump*>(g_view); };
        uiHooks.playAreaOffset = [](int32_t* x, int32_t* y) { *x = *y = 0; };
        world.makePlayer(100, 100, 0);
    }
    void TearDown() override {
        CloseAllTargetGumps();
        kvtest::resetGumps();
        g_view = nullptr;
        AppState::inWorld = false;
    }
    kvtest::HookScope<UiHooks> scope{uiHooks};
    kvtest::InputDriver input;
    kvtest::ControlData data{[](kvtest::GumpArtWriter& w) {
        kvtest::addWindowArts(w);
        kvtest::addPlayerWindowFrameArts(w);
    }};
    kvtest::ObjectWorld world;

    // The window, in the form it shows, lies inside the play area.
    static void expectInPlayArea(CGump* g, const std::string& what) {
        ASSERT_NE(g, nullptr) << what;
        const int32_t W = GraphicManager::getGameplayWindowPixelWidth();
        const int32_t H = GraphicManager::getGameplayWindowPixelHeight();
        const int32_t w = g->minimized ? g->minimizedWidth : g->width;
        const int32_t h = g->minimized ? g->minimizedHeight : g->height;
        EXPECT_GT(w, 1) << what;
        EXPECT_GT(h, 1) << what;
        EXPECT_GE(g->x, 0) << what;
        EXPECT_GE(g->y, 0) << what;
        EXPECT_LE(g->x + w, W) << what << " at " << g->x << " width " << w;
        EXPECT_LE(g->y + h, H) << what << " at " << g->y << " height " << h;
    }
    // Every button child lies inside the window's art.
    static void expectButtonsInsideArt(CGump* g, int32_t art, const std::string& what) {
        int32_t w = 0, h = 0;
        GetGumpArtSize(art, &w, &h);
        int32_t buttons = 0;
        for (CGump* c = g->firstChild; c; c = c->nextSibling) {
            if (!dynamic_cast<CButtonGump*>(c)) continue;
            ++buttons;
            EXPECT_LE(c->x + c->width, w) << what << " button at " << c->x << "," << c->y;
            EXPECT_LE(c->y + c->height, h) << what << " button at " << c->x << "," << c->y;
        }
        EXPECT_GT(buttons, 0) << what;
    }
};

TEST_F(WindowPlacement, PaperdollsStatusBarsAndContainersOpenInsideThePlayArea) {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    // The paperdoll message's opener and the generic opener: at the right edge, its own size.
    CGump* doll = ShowPaperdoll(player, "Aldric", 0);
    expectInPlayArea(doll, "the player's paperdoll");
    EXPECT_EQ(doll->gumpArt, CPaperdollGump::ART);
    EXPECT_EQ(doll->x + doll->width, BackBuffer.width);
    expectButtonsInsideArt(doll, 2000, "the player's paperdoll");
    doll->Destroy(1);
    CGumpManager::FreeClosedGumps();
    CMobile* other = world.mobile(0x200, 400, 103, 100);
    other->notoriety = 1;
    CGump* otherDoll = CGumpManager::OpenGump(other, 10, nullptr, 0, 0);
    expectInPlayArea(otherDoll, "another mobile's paperdoll");
    expectButtonsInsideArt(otherDoll, 2001, "another mobile's paperdoll");

    // The player's status window in its full form, with its minimise rectangle on its art.
    CGump* status = CGumpManager::OpenGump(player, 8, nullptr, 0, 1);
    expectInPlayArea(status, "the player's status window");
    EXPECT_EQ(status->gumpArt, CStatusGump::ART);
    expectButtonsInsideArt(status, CStatusGump::ART, "the player's status window");
    // A bar pulled out of the game view near its right bottom corner opens small, inside.
    input.move(GraphicManager::getGameplayWindowPixelWidth() - 3, GraphicManager::getGameplayWindowPixelHeight() - 3);
    CGump* pulled = mapGumpHooks.statusBarFor(other);
    ASSERT_NE(pulled, nullptr);
    EXPECT_EQ(pulled->minimized, 1);
    EXPECT_EQ(pulled->minimizedWidth, 160);
    expectInPlayArea(pulled, "a pulled status bar");

    // Container windows by their art, the cascade included.
    const int32_t arts[] = {9, 60, 62, 2330, 2350};
    uint32_t serial = 0x40005000;
    for (int32_t art : arts) {
        CContainerObj* box = world.container(serial++);
        CGump* g = CGumpManager::OpenGump(box, art, nullptr, 1, 0);
        expectInPlayArea(g, "container " + std::to_string(art));
        EXPECT_EQ(g->gumpArt, art);
        ScreenRect area;
        GetContainerItemArea(art, &area);
        int32_t w = 0, h = 0;
        GetGumpArtSize(art, &w, &h);
        EXPECT_LE(area.right, w) << art;
        EXPECT_LE(area.bottom, h) << art;
    }
}

// A bar and the arrow for a point far outside the view stop at the play area's edges, not at
// its top-left corner (the game view gump's own size).
TEST_F(WindowPlacement, TargetBarsAndTheArrowStayInsideThePlayArea) {
    const int32_t W = GraphicManager::getGameplayWindowPixelWidth();
    CMobile* east = world.mobile(0x300, 400, 160, 100);
    east->notoriety = 1;
    CTargetGump* bar = OpenTargetGump(east);
    ASSERT_NE(bar, nullptr);
    input.run(40);
    EXPECT_GE(bar->x, 0);
    EXPECT_LE(bar->x, W);
    EXPECT_GT(bar->x, W / 2);
    EXPECT_GE(bar->y, 0);
    EXPECT_LE(bar->y, GraphicManager::getGameplayWindowPixelHeight());

    ShowPointerGump(160, 60, 1);
    auto* arrow = static_cast<CPointerGump*>(CGumpManager::pointerGump);
    ASSERT_NE(arrow, nullptr);
    arrow->Update();
    expectInPlayArea(arrow, "the arrow");
    EXPECT_EQ(arrow->x + arrow->width, W);
}

} // namespace
