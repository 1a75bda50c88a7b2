#include "ingame/CBarkGump.h"
#include "platform/PresentTarget.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "support/HookScope.h"
#include "support/Bmp16.h"
#include "support/TempDir.h"
#include "support/render/DemoScene.h"
#include "support/render/RenderTestEnv.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

bool g_connected = false;
int g_deathReplies = -1;
int g_inputLineRedraws = 0;

class Frame : public ::testing::Test {
protected:
    plat::MemoryPresentTarget target;
    kvtest::HookScope<RenderHooks> restoreHooks{renderHooks};
    void SetUp() override {
        kvtest::resetRenderState();
        Display::SetPresentTarget(&target);
        g_connected = true;
        g_deathReplies = -1;
        g_inputLineRedraws = 0;
        renderHooks.hasClientConnection = [] { return g_connected; };
        renderHooks.sendDeathChoice = [](uint8_t c) { g_deathReplies = c; };
        renderHooks.redrawInputLine = [] { ++g_inputLineRedraws; };
        while (CGumpManager::topGump) delete CGumpManager::topGump;
    }
    void TearDown() override {
        Display::SetPresentTarget(nullptr);
        while (CGumpManager::topGump) delete CGumpManager::topGump;
    }
    const CBarkGump* deadText() const {
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (auto* b = dynamic_cast<CBarkGump*>(g); b && b->text() == "You are dead.") return b;
        return nullptr;
    }
};

TEST_F(Frame, NothingIsDrawnWithoutAClientConnection) {
    g_connected = false;
    DirtyRect(ScreenRect{0, 0, 10, 10});
    GraphicManager::drawFrame();
    EXPECT_EQ(target.presents(), 0);
    EXPECT_EQ(DirtyRectList.count, 1); // the world was not rendered either
    EXPECT_EQ(g_inputLineRedraws, 0);
}

TEST_F(Frame, RendersTheDirtyAreasThenPresentsThenTheInputLine) {
    kvtest::DemoScene scene;
    kvtest::buildDemoScene(scene);
    ASSERT_GT(DirtyRectList.count, 0);
    GraphicManager::drawFrame();
    EXPECT_EQ(DirtyRectList.count, 0);
    EXPECT_EQ(target.presents(), 1);
    EXPECT_EQ(g_inputLineRedraws, 1);
    // The centre cell's ground (cell (100, 100) is a road tile) reached the screen.
    EXPECT_NE(target.frameAt(320, 262), 0);
}

// The death fade: 31 drawn frames darken every channel of every world pixel to 0; the
// text appears in the 15th, the 31st ends the fade with a full redraw and the reply.
TEST_F(Frame, DeathFade) {
    for (int32_t i = 0; i < BackBuffer.pixelCount(); ++i) BackBuffer.bits[i] = 0x7fff;
    BackBuffer.start = 1234;
    GraphicManager::setDeathFadeCounter(1);
    for (int frame = 1; frame <= 31; ++frame) {
        DirtyRect(ScreenRect{0, 0, 50, 50}); // ignored while the fade runs
        EXPECT_EQ(DirtyRectList.count, 0);
        GraphicManager::drawFrame();
        EXPECT_EQ(deadText() != nullptr, frame >= 15) << frame;
        if (frame < 31) {
            EXPECT_EQ(GraphicManager::getDeathFadeCounter(), frame + 1);
            const uint16_t level = uint16_t(31 - frame);
            EXPECT_EQ(target.frameAt(639, 479), uint16_t(level * 0x421)) << frame;
            EXPECT_EQ(g_deathReplies, -1);
        }
    }
    EXPECT_EQ(GraphicManager::getDeathFadeCounter(), 0);
    EXPECT_EQ(g_deathReplies, 2);
    EXPECT_TRUE(IsFullRedrawPending());
    for (int32_t i = 0; i < BackBuffer.pixelCount(); ++i) ASSERT_EQ(BackBuffer.bits[i], 0) << i;
    const CBarkGump* bark = deadText();
    ASSERT_NE(bark, nullptr);
    EXPECT_EQ(bark->font(), 3);
    EXPECT_EQ(bark->hue(), 0);
    EXPECT_EQ(bark->x, 320);
    EXPECT_EQ(bark->y, 240);
}

// The same scene, drawn once and again after walking (the ring scrolls and only the strips
// that came into view are drawn), presents the same picture as a fresh full redraw of the
// new position; both are saved as BMP files for a person to look at.
TEST_F(Frame, ScrolledFrameMatchesAFullRedrawAndIsSavedAsBmp) {
    kvtest::DemoScene scene;
    kvtest::buildDemoScene(scene);
    GraphicManager::drawFrame();
    const std::string dir = std::getenv("KV_RENDER_BMP_DIR") ? std::string(std::getenv("KV_RENDER_BMP_DIR")) + "/" : "";
    EXPECT_TRUE(kvtest::writeBmp16(dir + "frame.bmp", target.frame().data(), target.width(), target.height(),
                                   target.width(), false));

    // Walking east-south-east: the picture moves left and up.
    kvtest::scrollDemoView(12);
    const std::vector<uint16_t> scrolled = target.frame();
    EXPECT_NE(BackBuffer.start, 0);
    EXPECT_TRUE(kvtest::writeBmp16(dir + "frame-scrolled.bmp", scrolled.data(), 640, 480, 640, false));
    EXPECT_TRUE(kvtest::writeBackBufferBmp(dir + "backbuffer-scrolled.bmp"));

    RedrawAll();
    GraphicManager::drawFrame();
    EXPECT_EQ(BackBuffer.start, 0);
    int differing = 0;
    for (size_t i = 0; i < scrolled.size(); ++i) differing += scrolled[i] != target.frame()[i];
    EXPECT_EQ(differing, 0);
}

} // namespace
