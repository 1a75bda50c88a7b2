// The enter-world routine through the client's own wiring: the typed line's prompt is rebuilt,
// the edge strips are made anew whenever the window may be resized, a desktop without a
// window record puts the window back to the game view's size, and a first login's default
// desktop gives the window the desktop's work area with the radar and status bar beside the
// game view.
#include "app/multcli.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "ingame/CMapGump.h"
#include "net/LoginHandshake.h"
#include "platform/PresentTarget.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "support/TempDir.h"
#include "support/ShardClient.h"
#include "support/datagen/DesktopFiles.h"
#include "support/datagen/ReaderFiles.h"
#include "support/testshard/TestShard.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/PlayerWorld.h"
#include "ui/CGump.h"
#include "ui/CInputWindow.h"
#include "ui/Desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class EnterWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(kvtest::connectGameClient(shard), nullptr);
        inputWindow = &line;
        AppState::inWorld = true;
        FullScreen = 0;
        setenv("KV_DESKTOP_SIZE", "1000x700", 1);
    }
    void TearDown() override {
        unsetenv("KV_DESKTOP_SIZE");
        dropEdges();
        inputWindow = nullptr;
        AllowWindowResize = 1;
        Desktop::Reset();
        AppState::inWorld = false;
        kvtest::disconnectClient(shard);
    }
    static void dropEdges() {
        for (GameAreaEdgeGump*& e : GameAreaEdgeGump::edges) {
            GameAreaEdgeGump* gump = e;
            e = nullptr;
            if (gump) gump->Destroy(1);
        }
    }
    static bool besideTheGameView(const CGump* g) { return g && (g->x >= 640 || g->y >= 480); }

    kvtest::InputDriver input{640, 480};
    kvtest::ControlData data{[](kvtest::GumpArtWriter& w) {
        kvtest::addPlayerWindowArts(w);
        kvtest::addRadarArts(w);
    }};
    kvtest::PlayerWorld world;
    kvtest::TestShard shard;
    CInputWindow line;
};

} // namespace

TEST_F(EnterWorldTest, ThePromptTheEdgesAndTheWindowFollowTheDesktop) {
    const struct {
        const char* name;
        bool defaultDesktop;
        uint8_t allowResize;
        int32_t clientW, clientH;
        bool edges;
    } cases[] = {
        {"no window record", false, 1, 640, 480, true},
        {"no resizing", false, 0, 640, 480, false},
        // 1000 x 700 less 30: the height is raised to a multiple of 4.
        {"default desktop", true, 1, 1000, 672, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.defaultDesktop) kvtest::writeFile(data.folder() + "desktop.zoz", kvtest::demoDefaultDesktop());
        dropEdges();
        AllowWindowResize = 1;
        PlaceWindowClientArea(0, 0, 900, 700);
        AllowWindowResize = c.allowResize;

        LoginHandshake::FinishLogin();

        EXPECT_FALSE(line.ShownLine().empty());
        for (GameAreaEdgeGump* e : GameAreaEdgeGump::edges) EXPECT_EQ(e != nullptr, c.edges);
        EXPECT_EQ(clientWidth, c.clientW);
        EXPECT_EQ(clientHeight, c.clientH);
        int32_t windowW = 0, windowH = 0;
        plat::getClientSize(windowW, windowH);
        EXPECT_EQ(windowW, c.clientW);
        EXPECT_EQ(windowH, c.clientH);
        EXPECT_FALSE(Display::IsFullScreenActive());
        if (c.defaultDesktop) {
            EXPECT_TRUE(Desktop::state.defaultDesktop);
            ASSERT_NE(Desktop::state.restoredRadar.get(), nullptr);
            EXPECT_TRUE(besideTheGameView(Desktop::state.restoredRadar.get()));
            EXPECT_TRUE(besideTheGameView(Desktop::state.restoredStatus.get()));
            // Side by side, the radar over none of the status bar.
            const CGump* radar = Desktop::state.restoredRadar.get();
            const CGump* status = Desktop::state.restoredStatus.get();
            ASSERT_NE(status, nullptr);
            EXPECT_TRUE(radar->x >= status->x + status->width || status->x >= radar->x + radar->width ||
                        radar->y >= status->y + status->height || status->y >= radar->y + radar->height)
                << "radar " << radar->x << "," << radar->y << " " << radar->width << "x" << radar->height << ", status "
                << status->x << "," << status->y << " " << status->width << "x" << status->height;
        }
    }
}

// In full screen the mode is left and entered again once the character's settings are read:
// the login ends in full screen with the edge strips made anew.
TEST_F(EnterWorldTest, FullScreenIsEnteredAgainWithTheEdgesRemade) {
    plat::MemoryPresentTarget target;
    Display::SetPresentTarget(&target);
    dropEdges();
    SwitchToFullScreen();
    ASSERT_TRUE(Display::IsFullScreenActive());

    LoginHandshake::FinishLogin();

    EXPECT_TRUE(Display::IsFullScreenActive());
    EXPECT_EQ(FullScreen, 1);
    for (GameAreaEdgeGump* e : GameAreaEdgeGump::edges) EXPECT_NE(e, nullptr);
    EXPECT_FALSE(line.ShownLine().empty());
    SwitchToWindowed();
    Display::SetPresentTarget(nullptr);
}
