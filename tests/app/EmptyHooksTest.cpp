// The lower layers with every hook table left at its defaults, as before the composition
// root fills them: frames, dirty rectangles, presents, art, objects, connections and speech
// run and do nothing above their own layer.
#include "ingame/IngameHooks.h"
#include "ingame/Speech.h"
#include "net/CGMSSock.h"
#include "net/ClientMessages.h"
#include "net/NetHooks.h"
#include "platform/PresentTarget.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "render/SkipDrawHandler.h"
#include "support/HookScope.h"
#include "support/WorldScene.h"
#include "support/render/RenderTestEnv.h"
#include "ui/CGumpManager.h"
#include "world/WorldHooks.h"
#include "world/obj_mem.h"
#include "world/objects.h"

#include <gtest/gtest.h>

namespace {

class EmptyHooks : public ::testing::Test {
protected:
    kvtest::HookScope<RenderHooks> keepRender{renderHooks};
    kvtest::HookScope<WorldHooks> keepWorld{worldHooks};
    kvtest::HookScope<NetHooks> keepNet{netHooks};
    kvtest::HookScope<IngameHooks> keepIngame{ingameHooks};
    void SetUp() override {
        renderHooks = {};
        worldHooks = {};
        netHooks = {};
        ingameHooks = {};
    }
};

TEST_F(EmptyHooks, TheRendererDrawsAndPresentsOnlyItsOwnPixels) {
    kvtest::resetRenderState();
    plat::MemoryPresentTarget target;
    Display::SetPresentTarget(&target);
    std::fill(BackBuffer.bits, BackBuffer.bits + BackBuffer.pixelCount(), uint16_t(0x1234));

    // No connection: no frame at all.
    DirtyRect(ScreenRect{0, 0, 10, 10});
    GraphicManager::drawFrame();
    EXPECT_EQ(target.presents(), 0);
    EXPECT_EQ(DirtyRectList.count, 1);

    // The dirty rectangles are worked off with no world or light pass behind them.
    RenderDirtyAreas();
    EXPECT_EQ(DirtyRectList.count, 0);
    EXPECT_EQ(BackBuffer.bits[0], 0x1234);
    PresentFrame();
    EXPECT_EQ(target.presents(), 1);

    // A whole death fade with only a connection: no death text, no gump pass, no reply sent.
    renderHooks.hasClientConnection = [] { return true; };
    GraphicManager::setDeathFadeCounter(1);
    for (int i = 0; i < 31 && GraphicManager::getDeathFadeCounter() != 0; ++i) GraphicManager::drawFrame();
    EXPECT_EQ(GraphicManager::getDeathFadeCounter(), 0);
    EXPECT_EQ(CGumpManager::topGump, nullptr);

    CreatePrimarySurface();
    ReleaseDirectDraw();
    EXPECT_FALSE(GetArtImage(0));
    Display::SetPresentTarget(nullptr);
}

TEST_F(EmptyHooks, WorldObjectsLiveAndDieWithoutWindows) {
    kvtest::WorldScene scene;
    CDynamicObj* bag = NewDynamicObj(0x40000100, 3701, 0);
    CDynamicObj* coin = NewDynamicObj(0x40000101, 3821, 0);
    bag->PlaceAt(10, 10, 0);
    coin->parent = bag;
    coin->notInWorld = 0;
    coin->RemoveFromWorld();
    EXPECT_EQ(coin->parent, nullptr);
    coin->Release();
    bag->RemoveFromWorld();
    bag->Release();
    EXPECT_TRUE(bag->notInWorld);
}

TEST_F(EmptyHooks, ConnectionsAndSpeechGoNowhere) {
    CGMSSock messenger;
    const uint8_t line[] = {'h', 0, 'i', 0, 0, 0};
    ASSERT_TRUE(messenger.PutInput(line, sizeof line));
    messenger.ProcessInput();
    EXPECT_EQ(messenger.InputLength(), 0);
    SendTargetCancel();
    SendSpeechAuto("hello", 0, 0);
    SayUnicode(u"hello", 0, 2);
}

} // namespace
