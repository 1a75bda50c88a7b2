// The amount window, the fighting-style window, the target bars and the pointer arrow in
// the gump tree, driven through the window procedure and, for what they send, against the
// test shard: typing and sliding an amount and picking it up, the stack going away; the
// sliders' ends, the radio toggles, Apply's war-mode message; the bars' fill and hues, their
// replacement, the close message and a mobile that goes between updates; the arrow's place,
// art, blinking and clicks.
#include "app/CApp.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "ingame/CFightingGump.h"
#include "ingame/CPointerGump.h"
#include "ingame/CStackGump.h"
#include "ingame/CTargetGump.h"
#include "ingame/IngameHooks.h"
#include "ingame/OpenGump.h"
#include "net/CClientSock.h"
#include "net/ObjectMessages.h"
#include "net/ShardConnection.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "support/HookScope.h"
#include "support/datagen/FontFiles.h"
#include "support/MessageDelivery.h"
#include "support/ShardClient.h"
#include "support/testshard/TalkMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/WindowScenes.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CThumbGump.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/GumpRef.h"
#include "world/CObjectManager.h"
#include "world/MobileDraw.h"
#include "world/ObjectWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;
using kvtest::linked;

// The colour the full-hue span gives a source pixel in a hue entry of the control hues.
uint16_t hued(uint16_t source, int32_t entry) { return kvtest::controlHueColor(entry, (source >> 10) & 31); }

class Windows : public ::testing::Test {
protected:
    void SetUp() override { AppState::inWorld = true; }
    void TearDown() override {
        AppState::inWorld = false;
        CApp::warModeBytes[0] = 4;
        CApp::warModeBytes[1] = CApp::warModeBytes[2] = 0;
    }
    const WorldHooks appHooks = worldHooks;
    kvtest::InputDriver input;
    kvtest::ControlData data{[](kvtest::GumpArtWriter& w) {
        kvtest::addListArts(w);
        kvtest::addWindowArts(w);
    }};
    kvtest::ObjectWorld world;

    // The shard, for what the windows send.
    struct Wire {
        kvtest::TestShard shard;
        CClientSock* sock = nullptr;
        Wire() { sock = kvtest::connectClient(shard); }
        ~Wire() { kvtest::disconnectClient(shard); }
        Bytes next() {
            Bytes m;
            EXPECT_TRUE(shard.receiveMessage(m));
            return m;
        }
    };
};

// --- the amount window ---

CDynamicObj* stackOf(kvtest::ObjectWorld& w, uint32_t serial, uint16_t amount) {
    w.container(0x40003000);
    CObjectManager::AddItemToContainer(serial, kvtest::G::LOAF, 0, amount, 0, 0, 0x40003000, 0);
    return CObjectManager::FindObject(serial);
}

// The player picks up a stack of `amount` in a container: its amount window opens.
CStackGump* pickUp(kvtest::ObjectWorld& w, kvtest::InputDriver& input, const WorldHooks& app, uint32_t serial,
                   uint16_t amount, CDynamicObj*& stack) {
    worldHooks.openStackGump = app.openStackGump;
    w.makePlayer(100, 100, 0);
    stack = stackOf(w, serial, amount);
    input.move(200, 200);
    CObjectManager::GetObject(stack, 0);
    return static_cast<CStackGump*>(stack->stackGump.get());
}

TEST_F(Windows, AmountTakesDigitsUpToTheStack) {
    CDynamicObj* stack = nullptr;
    CStackGump* g = pickUp(world, input, appHooks, 0x40003001, 250, stack);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(kvtest::isTopLevel(g));
    EXPECT_EQ(g->x, 150);
    EXPECT_EQ(g->y, 163);
    EXPECT_STREQ(g->amountText, "250");
    EXPECT_EQ(CGumpManager::focusGump, g);
    // It holds the mouse and is carried with its middle under the pointer until the button
    // is let go (the press was the pick-up's own).
    EXPECT_EQ(MouseManager::GetCapture(), g);
    input.move(300, 260);
    input.run(40);
    EXPECT_EQ(g->x, 300 - g->width / 2);
    EXPECT_EQ(g->y, 260 - g->height / 2);
    input.release(300, 260);
    EXPECT_NE(MouseManager::GetCapture(), g);
    input.move(400, 300);
    input.run(40);
    EXPECT_EQ(g->x, 300 - g->width / 2);
    // A second pick-up of the stack finds the open window.
    EXPECT_EQ(OpenStackGump(stack), g);
    const struct {
        const char* keys;
        const char* text;
        int32_t amount;
    } steps[] = {{"1", "1", 1}, {"2", "12", 12}, {"9", "129", 129}, {"9", "129", 129}, {"\b", "12", 12}};
    for (const auto& s : steps) {
        input.text(s.keys);
        EXPECT_STREQ(g->amountText, s.text) << s.keys;
        EXPECT_EQ(g->amount, s.amount) << s.keys;
    }
    // The slider follows: 12 of 250 along a track of 100.
    EXPECT_EQ(g->slider->x, 28 + 12 * 101 / 250);
    input.text("\r");
    EXPECT_FALSE(kvtest::isTopLevel(g));
    EXPECT_EQ(stack->stackGump.get(), nullptr);
    ASSERT_EQ(world.hooks.pickUps.size(), 1u);
    EXPECT_EQ(world.hooks.pickUps[0], std::make_pair(0x40003001u, uint16_t(12)));
}

// The amount window draws its caret while it has the keyboard focus; losing the focus
// draws it again without the caret.
TEST_F(Windows, AmountDropsItsCaretWithTheFocus) {
    CDynamicObj* stack = nullptr;
    CStackGump* g = pickUp(world, input, appHooks, 0x40003005, 25, stack);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(CGumpManager::focusGump, g);
    auto picture = [g] {
        const Surface s = g->frames[0]->surface();
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < s.height; ++y) out.insert(out.end(), s.row(y), s.row(y) + s.width);
        return out;
    };
    const std::vector<uint16_t> focused = picture();
    CGumpManager::ReleaseFocusGump();
    const std::vector<uint16_t> released = picture();
    EXPECT_NE(focused, released);
    CStackGump::DrawAmount(g); // (the picture of a window without the focus)
    EXPECT_EQ(picture(), released);
    g->Destroy(1);
    CGumpManager::FreeClosedGumps();
}

TEST_F(Windows, AmountFirstZeroSliderAndAStackThatGoes) {
    worldHooks.forgetObject = appHooks.forgetObject;
    world.makePlayer(100, 100, 0);
    CDynamicObj* stack = stackOf(world, 0x40003002, 250);
    auto* g = OpenStackGump(stack);
    ASSERT_NE(g, nullptr);
    input.text("0");
    EXPECT_STREQ(g->amountText, "");
    EXPECT_EQ(g->amount, 0);
    // The slider's middle: 50 of a range of 100.
    g->OnScrollThumbMoved(50, 100, g->slider);
    EXPECT_EQ(g->amount, 125);
    EXPECT_STREQ(g->amountText, "125");
    g->OnScrollThumbMoved(7, 0, g->slider); // a slider that fills its track says nothing
    EXPECT_EQ(g->amount, 125);
    // Dragged by the pointer to the left end.
    int32_t sx = 0, sy = 0;
    CGump::GumpToScreenCoords(g->slider, &sx, &sy);
    input.press(sx + 2, sy + 2);
    input.move(sx - 200, sy + 2);
    input.run(40);
    input.release(sx - 200, sy + 2);
    EXPECT_EQ(g->amount, 0);
    // An amount of 0 picks nothing up.
    StackOkCallback(g);
    EXPECT_TRUE(world.hooks.pickUps.empty());

    g = OpenStackGump(stack);
    stack->Release();
    EXPECT_FALSE(kvtest::isTopLevel(g));
    input.run(40);
}

TEST_F(Windows, TheWindowOpenerMakesTheAmountWindowOfAStack) {
    world.makePlayer(100, 100, 0);
    CDynamicObj* stack = stackOf(world, 0x40003003, 40);
    input.move(300, 250);
    CGump* g = CGumpManager::OpenGump(stack, 49, nullptr, 0, 0);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->IsStackGump());
    EXPECT_TRUE(kvtest::isTopLevel(g));
    EXPECT_EQ(stack->stackGump.get(), g);
    EXPECT_EQ(g->x, 250);
    EXPECT_EQ(g->y, 213);
    EXPECT_STREQ(static_cast<CStackGump*>(g)->amountText, "40");
    EXPECT_EQ(CGumpManager::focusGump, g);
    // Its pick-up goes through as from the world's own amount window.
    input.text("7\r");
    EXPECT_FALSE(kvtest::isTopLevel(g));
    ASSERT_EQ(world.hooks.pickUps.size(), 1u);
    EXPECT_EQ(world.hooks.pickUps[0], std::make_pair(0x40003003u, uint16_t(7)));
    // Asked again while one is open, the open one is raised.
    g = CGumpManager::OpenGump(stack, 49, nullptr, 0, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(CGumpManager::OpenGump(stack, 49, nullptr, 0, 0), g);
    EXPECT_EQ(stack->stackGump.get(), g);
}

// --- the fighting-style window ---

TEST_F(Windows, FightingSlidersEndsTogglesAndDefault) {
    CApp::warModeBytes[0] = 1;
    CApp::warModeBytes[1] = 0;
    CApp::warModeBytes[2] = 100;
    CFightingGump* f = OpenFightingGump(10, 10);
    EXPECT_EQ(CGumpManager::fightingGump, f);
    EXPECT_EQ(f->style1Toggle->currentFrame, 1);
    EXPECT_EQ(f->style2Toggle->currentFrame, 0);
    EXPECT_EQ(f->slider1->visible, 1);
    EXPECT_EQ(CFightingGump::SliderValue(f->slider1), 0);
    EXPECT_EQ(CFightingGump::SliderValue(f->slider2), 100);
    // A step right, then Apply keeps the values.
    SliderStepRight1Callback(f);
    SliderStepRight2Callback(f); // at its end already
    FightingApplyCallback(f);
    EXPECT_EQ(CApp::warModeBytes[0], 1);
    EXPECT_EQ(CApp::warModeBytes[1], 1 * 100 / f->slider1->AxisLength());
    EXPECT_EQ(CApp::warModeBytes[2], 100);
    // Clicking the toggle that is on leaves it on.
    input.click(10 + 151 + 5, 10 + 64 + 5);
    EXPECT_EQ(f->style1Toggle->currentFrame, 1);
    EXPECT_EQ(f->style2Toggle->currentFrame, 0);
    // The second style: the first goes off, the sliders hide, the steps stop.
    input.click(10 + 85 + 5, 10 + 64 + 5);
    EXPECT_EQ(f->style2Toggle->currentFrame, 1);
    EXPECT_EQ(f->style1Toggle->currentFrame, 0);
    EXPECT_EQ(f->slider1->visible, 0);
    const int32_t at = f->slider1->x;
    SliderStepLeft1Callback(f);
    EXPECT_EQ(f->slider1->x, at);
    // Back to the first, then the default: the second again.
    input.click(10 + 151 + 5, 10 + 64 + 5);
    EXPECT_EQ(f->slider2->visible, 1);
    FightingDefaultCallback(f);
    EXPECT_EQ(f->style2Toggle->currentFrame, 1);
    EXPECT_EQ(f->style1Toggle->currentFrame, 0);
    // OK closes; the window opens again from the settings (the built default: the second).
    FightingOkCallback(f);
    EXPECT_EQ(CGumpManager::fightingGump, nullptr);
    EXPECT_EQ(CApp::warModeBytes[0], 0);
    CApp::warModeBytes[0] = 4;
    CFightingGump* again = OpenFightingGump(10, 10);
    EXPECT_EQ(again->style2Toggle->currentFrame, 1);
    EXPECT_EQ(again->slider1->visible, 0);
}

// A double click restores the minimised window; a press that shakes by up to 4 pixels still
// counts as a click, a longer one moves the window instead.
TEST_F(Windows, AShakyDoubleClickRestoresTheMinimisedFightingWindow) {
    const struct {
        int32_t shake, minimizedAfter;
    } cases[] = {{0, 0}, {1, 0}, {4, 0}, {5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shake);
        CFightingGump* f = OpenFightingGump(10, 10);
        CGump::Minimize(f);
        ASSERT_EQ(f->minimized, 1);
        const int32_t x = f->x + 5, y = f->y + 5;
        input.press(x, y);
        input.move(x + c.shake, y);
        input.run(40);
        input.release(x + c.shake, y);
        input.click(x + c.shake, y);
        EXPECT_EQ(f->minimized, c.minimizedAfter);
        f->Destroy(1);
        CGumpManager::FreeClosedGumps();
    }
}

// With the minimised windows arranged, a minimised window that the player drags out of its
// cell minimises to the place it was dragged to the next time, not into the grid again.
TEST_F(Windows, AMinimisedWindowDraggedOutOfItsCellKeepsThePlace) {
    const uint8_t arranged = AutoArrangeMinimized;
    AutoArrangeMinimized = 1;
    CFightingGump* f = OpenFightingGump(200, 150);
    const auto minimise = [&] { input.click(f->x + 260, f->y + 30); };
    const auto restore = [&] {
        input.click(f->x + 5, f->y + 5);
        input.click(f->x + 5, f->y + 5);
    };
    minimise();
    ASSERT_EQ(f->minimized, 1);
    EXPECT_EQ(std::pair(f->x, f->y), std::pair(16, 16));
    input.press(f->x + 5, f->y + 5);
    for (int32_t step = 1; step <= 10; ++step) {
        input.move(21 + 10 * step, 21 + 8 * step);
        input.run(40);
    }
    input.release(121, 101);
    EXPECT_EQ(std::pair(f->x, f->y), std::pair(116, 96));
    input.run(1000);
    restore();
    ASSERT_EQ(f->minimized, 0);
    EXPECT_EQ(std::pair(f->x, f->y), std::pair(200, 150));
    minimise();
    ASSERT_EQ(f->minimized, 1);
    EXPECT_EQ(std::pair(f->x, f->y), std::pair(116, 96)) << "the dragged window went back into the grid";
    f->Destroy(1);
    AutoArrangeMinimized = arranged;
}

TEST_F(Windows, FightingApplyInWarModeSendsTheStyle) {
    Wire wire;
    ASSERT_NE(wire.sock, nullptr);
    CPlayerMobile player{1, 400, 0};
    player.warMode = 1;
    CObjectManager::SetPlayer(&player);
    CApp::warModeBytes[0] = 1;
    CApp::warModeBytes[1] = 30;
    CApp::warModeBytes[2] = 70;
    CFightingGump* f = OpenFightingGump(10, 10);
    const uint8_t v1 = uint8_t(CFightingGump::SliderValue(f->slider1));
    const uint8_t v2 = uint8_t(CFightingGump::SliderValue(f->slider2));
    EXPECT_NEAR(v1, 30, 1);
    EXPECT_NEAR(v2, 70, 1);
    FightingApplyCallback(f);
    EXPECT_EQ(wire.next(), (Bytes{0x72, 1, 1, v1, v2}));
    CObjectManager::SetPlayer(nullptr);
}

// --- target bars ---

class TargetBars : public Windows {
protected:
    CMobile* mobile(uint32_t serial) {
        CMobile* m = world.mobile(serial);
        m->notoriety = 1;
        return m;
    }
    uint16_t barPixel(CTargetGump* bar, int32_t x, int32_t y) { return bar->frames[0]->at(x, y); }
};

TEST_F(TargetBars, FillFollowsHitsInItsHues) {
    CMobile* m = mobile(0x100);
    CTargetGump* bar = OpenTargetGump(m);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind, CTargetGump::LAST_TARGET);
    EXPECT_EQ(LastTarget::serial, 0x100u);
    const struct {
        int32_t hits, maxHits;
        uint8_t status;
        int32_t fill, hue;
    } cases[] = {{50, 100, 0, 17, CTargetGump::FILL_HUE}, {50, 100, 0x04, 17, CTargetGump::POISONED_HUE},
                 {1, 1, 0, 34, CTargetGump::FILL_HUE},    {7, 0, 0, 34, CTargetGump::FILL_HUE},
                 {9, 3, 0, 34, CTargetGump::FILL_HUE},    {0, 10, 0, 0, CTargetGump::FILL_HUE}};
    // Hues are numbers; the drawing reads hue table entry number - 1.
    const int32_t notoriety = MobileDraw::NotorietyHueOf(m);
    ASSERT_GT(notoriety, 0);
    for (const auto& c : cases) {
        m->statusFlags = c.status;
        SetTargetGumpHits(0x100, c.hits, c.maxHits);
        for (int32_t x : {c.fill - 1, c.fill}) {
            if (x < 0) continue;
            const uint16_t want = x < c.fill ? hued(data.artPixel(CTargetGump::FILL_ART, x, 2), c.hue - 1)
                                             : hued(data.artPixel(CTargetGump::FRAME_ART, x, 2), notoriety - 1);
            EXPECT_EQ(barPixel(bar, x, 2), want) << c.hits << "/" << c.maxHits << " x " << x;
        }
    }
    // The frame's own rows below the fill carry the notoriety hue.
    EXPECT_EQ(barPixel(bar, 1, 7), hued(data.artPixel(CTargetGump::FRAME_ART, 1, 7), notoriety - 1));
    // Updates follow the mobile; the bar hangs under its anchor.
    input.run(40);
    int32_t ax = 0, ay = 0;
    m->GetAnchor(ax, ay);
    EXPECT_EQ(bar->x, ax - bar->width / 2 - ViewOffset.x);
    EXPECT_EQ(bar->y, ay - ViewOffset.y + 10);
}

// The server's reports of a mobile's hit points reach its bar as they reach its status bar:
// the status report (first value the hits, second the maximum) and the hit-points message
// (maximum first) both show half the hits as half the fill.
TEST_F(TargetBars, TheServersHitPointsReportsFillTheBar) {
    CMobile* m = mobile(0x100);
    CTargetGump* bar = OpenTargetGump(m);
    ASSERT_NE(bar, nullptr);
    sm::StatusFields status;
    status.serial = 0x100;
    status.name = "Mira";
    status.firstBar = 40;
    status.secondBar = 80;
    kvtest::deliverToHandler(sm::mobileStatus(status));
    EXPECT_EQ(bar->hits, 40);
    EXPECT_EQ(bar->maxHits, 80);
    const uint16_t empty = hued(data.artPixel(CTargetGump::FRAME_ART, 17, 2), MobileDraw::NotorietyHueOf(m) - 1);
    EXPECT_EQ(barPixel(bar, 17, 2), empty) << "the fill runs past half the bar";
    kvtest::deliverToHandler(kvtest::fixedMessage(0xA1, {0, 0, 1, 0, 0, 100, 0, 25}));
    EXPECT_EQ(bar->hits, 25);
    EXPECT_EQ(bar->maxHits, 100);
}

// With the game view there, a bar stays inside the play area (its size, not the game view
// gump's own, which is none), whatever part of the world its mobile stands in.
TEST_F(TargetBars, AFarMobilesBarStaysInThePlayArea) {
    kvtest::HookScope<UiHooks> scope(uiHooks);
    static CGump* s_view = nullptr;
    s_view = linked<kvtest::TestGump>(nullptr, 0, 0, 0, 0, 0x0101);
    uiHooks.gameView = [] { return s_view; };
    world.makePlayer(100, 100, 0);
    const int32_t W = GraphicManager::getGameplayWindowPixelWidth(), H = GraphicManager::getGameplayWindowPixelHeight();
    const struct {
        int32_t x, y;
    } places[] = {{100, 100}, {140, 100}, {100, 140}, {140, 140}, {60, 60}};
    uint32_t serial = 0x110;
    for (const auto& p : places) {
        CMobile* m = world.mobile(serial++, 400, p.x, p.y);
        m->notoriety = 1;
        CTargetGump* bar = OpenTargetGump(m);
        ASSERT_NE(bar, nullptr);
        input.run(40);
        EXPECT_GE(bar->x, 0) << p.x << "," << p.y;
        EXPECT_GE(bar->y, 0) << p.x << "," << p.y;
        EXPECT_LE(bar->x, W) << p.x << "," << p.y;
        EXPECT_LE(bar->y, H) << p.x << "," << p.y;
        if (p.x == 140 && p.y == 100) {
            EXPECT_GT(bar->x, 0); // screen right: not pinned to the corner
        }
    }
    CloseAllTargetGumps();
    s_view->Destroy(1);
}

TEST_F(TargetBars, ANewTargetReplacesOnlyItsKindAndAGoneMobileClosesItsBar) {
    CMobile* a = mobile(0x101);
    CMobile* b = mobile(0x102);
    CMobile* c = mobile(0x103);
    // (The replaced bar is followed by a reference its close clears: the new bar may be
    // made at its address.)
    const GumpRef last(OpenTargetGump(a));
    CTargetGump* attack = OpenAttackTargetGump(b);
    CTargetGump* next = OpenTargetGump(c);
    EXPECT_EQ(last.get(), nullptr);
    EXPECT_TRUE(kvtest::isTopLevel(attack));
    EXPECT_TRUE(kvtest::isTopLevel(next));
    EXPECT_EQ(TargetGumpCount(), 2);
    EXPECT_EQ(FindTargetGump(0x102), attack);
    EXPECT_EQ(FindTargetGump(0x101), nullptr);
    // The mobile goes between two updates: the bar closes at the next one.
    c->Release();
    input.run(40);
    EXPECT_FALSE(kvtest::isTopLevel(next));
    EXPECT_EQ(TargetGumpCount(), 1);
    CloseTargetGump(CTargetGump::ATTACK_TARGET);
    EXPECT_EQ(TargetGumpCount(), 0);
    // Not a mobile: no bar.
    EXPECT_EQ(OpenTargetGump(world.item(0x40004000, kvtest::G::CRATE)), nullptr);
}

// A status bar of a mobile, as the framework finds it.
class StatusStandIn : public kvtest::TestGump {
public:
    StatusStandIn(CObj* of) : TestGump(300, 300, 20, 20, 0x1234) { owner = of; }
    int32_t IsStatusGump() override { return 1; }
};

TEST_F(TargetBars, TheWireQueryHitsAndCloseMessages) {
    Wire wire;
    ASSERT_NE(wire.sock, nullptr);
    wire.sock->SetGamePhase(true);
    wire.sock->SetLoginKeystreamSuppressed(true);
    wire.shard.setGamePhase(true);
    CMobile* m = mobile(0x0A0B0C0D);
    CTargetGump* bar = OpenTargetGump(m);
    EXPECT_EQ(wire.next(), (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 0x04, 0x0A, 0x0B, 0x0C, 0x0D}));
    // 0xA1: the hits of the serial.
    ASSERT_TRUE(wire.shard.sendMessage(Bytes{0xA1, 0x0A, 0x0B, 0x0C, 0x0D, 0, 100, 0, 50}));
    ASSERT_TRUE(kvtest::pollUntil([&] { return bar->hits == 50; }, [] { ShardConnections::PollAll(); }));
    EXPECT_EQ(bar->maxHits, 100);
    // With the mobile's status bar open, closing the bar sends nothing.
    auto* status = linked<StatusStandIn>(nullptr, m);
    CloseTargetGump(CTargetGump::LAST_TARGET);
    EXPECT_TRUE(wire.shard.quietFor(100));
    status->Destroy(1);
    // 0x1D deletes the mobile: the bar goes and the close message follows.
    OpenTargetGump(m);
    EXPECT_EQ(wire.next()[0], 0x34);
    ASSERT_TRUE(wire.shard.sendMessage(Bytes{0x1D, 0x0A, 0x0B, 0x0C, 0x0D}));
    ASSERT_TRUE(kvtest::pollUntil([] { return TargetGumpCount() == 0; }, [&] {
        ShardConnections::PollAll();
        input.run(10);
    }));
    EXPECT_EQ(wire.next(), (Bytes{0xBF, 0, 9, 0, 12, 0x0A, 0x0B, 0x0C, 0x0D}));
}

// The last-target bar and the attack-target bar of one mobile: the first to close leaves
// the server sending the hits the other still shows; the last one tells it to stop. Either
// may close first.
TEST_F(TargetBars, TheCloseMessageWaitsForTheMobilesLastBar) {
    Wire wire;
    ASSERT_NE(wire.sock, nullptr);
    wire.sock->SetGamePhase(true);
    wire.sock->SetLoginKeystreamSuppressed(true);
    wire.shard.setGamePhase(true);
    CMobile* m = mobile(0x0A0B0C0D);
    const Bytes close{0xBF, 0, 9, 0, 12, 0x0A, 0x0B, 0x0C, 0x0D};
    for (int32_t first : {CTargetGump::LAST_TARGET, CTargetGump::ATTACK_TARGET}) {
        SCOPED_TRACE(first);
        OpenTargetGump(m);
        ASSERT_TRUE(wire.shard.sendMessage(Bytes{0xAA, 0x0A, 0x0B, 0x0C, 0x0D}));
        ASSERT_TRUE(kvtest::pollUntil([] { return TargetGumpCount() == 2; }, [] { ShardConnections::PollAll(); }));
        EXPECT_EQ(wire.next()[0], 0x34);
        EXPECT_EQ(wire.next()[0], 0x34);
        CloseTargetGump(first);
        EXPECT_EQ(TargetGumpCount(), 1);
        EXPECT_TRUE(wire.shard.quietFor(100));
        CloseTargetGump(first == CTargetGump::LAST_TARGET ? CTargetGump::ATTACK_TARGET : CTargetGump::LAST_TARGET);
        EXPECT_EQ(TargetGumpCount(), 0);
        EXPECT_EQ(wire.next(), close);
    }
}

// --- the pointer arrow ---

TEST_F(Windows, ArrowArtsByDirection) {
    const struct {
        int32_t from, to, art;
    } ranges[] = {{0, 31, 4501}, {32, 63, 4502}, {160, 191, 4506}, {192, 223, 4507}, {224, 255, 4500}};
    for (const auto& r : ranges)
        for (int32_t d = r.from; d <= r.to; ++d) EXPECT_EQ(CPointerGump::ArrowArt(0, d), r.art) << d;
    EXPECT_EQ(CPointerGump::ArrowArt(7, 0), 4501); // a set outside the table is set 0
}

TEST_F(Windows, ArrowStaysInThePlayAreaBlinksAndReportsClicks) {
    // The game view gump has no size of its own: the play area's size holds the arrow.
    auto* view = linked<kvtest::TestGump>(nullptr, 0, 0, 0, 0, 0x0101);
    kvtest::HookScope<UiHooks> scope(uiHooks);
    static CGump* s_view = nullptr;
    s_view = view;
    uiHooks.gameView = [] { return s_view; };
    world.makePlayer(100, 100, 0);
    ShowPointerGump(140, 60, 200);
    auto* arrow = static_cast<CPointerGump*>(CGumpManager::pointerGump);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->arrowSet, 0);
    EXPECT_EQ(arrow->visible, 1);
    int32_t huedFrames = 0;
    for (int32_t i = 0; i < 22; ++i) {
        arrow->Update();
        huedFrames += arrow->shownHued;
        // The hued frame goes through hue 35 (table entry 34), the others are plain copies.
        const uint16_t src = data.artPixel(arrow->shownArt, 1, 1);
        EXPECT_EQ(arrow->frames[0]->at(1, 1), arrow->shownHued ? hued(src, CPointerGump::BLINK_HUE - 1) : src) << i;
    }
    EXPECT_EQ(huedFrames, 2);
    // Far off to the screen's right: at the right edge.
    EXPECT_EQ(arrow->x, 640 - arrow->width);
    EXPECT_GE(arrow->y, 0);
    // The direction goes from the player's tile to the target tile, on the map's axes.
    const struct {
        int32_t x, y, art;
    } targets[] = {{100, 60, 4501}, {140, 100, 4503}, {100, 140, 4505}, {60, 100, 4507}};
    for (const auto& t : targets) {
        ShowPointerGump(t.x, t.y, 1);
        arrow->Update();
        EXPECT_EQ(arrow->shownArt, t.art) << t.x << "," << t.y;
    }
    ShowPointerGump(0, 0, 0);
    EXPECT_EQ(arrow->visible, 0);
    ShowPointerGump(100, 101, 1);
    EXPECT_EQ(arrow->visible, 1);
    EXPECT_EQ(arrow->targetY, 101);

    Wire wire;
    ASSERT_NE(wire.sock, nullptr);
    arrow->Update();
    int32_t sx = 0, sy = 0;
    CGump::GumpToScreenCoords(arrow, &sx, &sy);
    input.click(sx + 1, sy + 1);
    EXPECT_EQ(wire.next(), (Bytes{0xBF, 0, 6, 0, 7, 0}));
    input.click(sx + 1, sy + 1, true);
    EXPECT_EQ(wire.next(), (Bytes{0xBF, 0, 6, 0, 7, 1}));
}

// The scenes of kvgumps (--scene choices, --scene bars) draw through the gump pass.
TEST_F(Windows, ScenesDraw) {
    world.makePlayer(100, 100, 0);
    // The demo's Unicode fonts, as kvgumps gives them.
    kvtest::Bytes unifonts[3];
    for (int n = 0; n < 3; ++n) {
        unifonts[n] = kvtest::demoUnifont(n).bytes();
        UnicodeUseFontData(n, unifonts[n].data(), unifonts[n].size());
    }
    kvtest::buildChoicesScene();
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
    // The framed list's top piece at (10, 10).
    EXPECT_EQ(input.target().frameAt(10 + 1, 10 + 1), data.artPixel(2485, 1, 1));
    kvtest::resetGumps();
    kvtest::buildBarsScene();
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
    // The amount window's art at (10, 10), left of its text.
    EXPECT_EQ(input.target().frameAt(10 + 1, 10 + 1), data.artPixel(CStackGump::ART, 1, 1));
    kvtest::resetGumps();
}

} // namespace
