// The mouse through the window procedure (kvtest::InputDriver): capture for release and
// drags, hover ticks, the right button; the cursor choice (busy, direction borders, far
// points, war and peace forms), the cursor art's hot spots, tint and 5-6-5, the cursor in
// the presented frame with the buffer restored, the screen step between frames; tooltips;
// and the object help request against the test shard.
#include "app/CApp.h"
#include "core/AppState.h"
#include "core/CUnicodeString.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "platform/Window.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "support/HookScope.h"
#include "support/ShardClient.h"
#include "support/datagen/CursorArt.h"
#include "support/testshard/TestShard.h"
#include "support/ui/InputDriver.h"
#include "support/ui/TestGumps.h"
#include "support/ui/UiData.h"
#include "ui/CGumpManager.h"
#include "ui/GumpArt.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/objects.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using kvtest::linked;
using kvtest::TestGump;

class Mouse : public ::testing::Test {
protected:
    void SetUp() override { AppState::inWorld = true; }
    void TearDown() override {
        AppState::inWorld = false;
        ResetSettingsToStartValues();
    }
    kvtest::InputDriver input;
};

TEST_F(Mouse, PressDragOffAndReleaseStayWithTheCapture) {
    TestGump* window = linked<TestGump>(nullptr, 100, 100, 200, 100, 0x1111);
    TestGump* button = linked<TestGump>(window, 10, 10, 30, 20, 0x2222);
    button->keepCaptureOnRelease = true; // a button frees the capture itself
    input.press(115, 115);
    EXPECT_EQ(button->events.front(), "ldown 5,5");
    input.move(400, 300); // off the button and the window
    input.run(40);
    EXPECT_GE(button->count("drag"), 1);
    EXPECT_GE(button->count("hover"), 1); // the capture gump's hover tick
    input.release(400, 300);
    EXPECT_EQ(button->events.back(), "lup 290,190");
    EXPECT_EQ(MouseManager::GetCapture(), button);
    MouseManager::SetCapture(nullptr);
    // A gump without a release handler of its own lets the capture go: the next press
    // reaches the gump under the pointer.
    TestGump* other = linked<TestGump>(nullptr, 400, 0, 50, 50, 0x3333);
    input.click(115, 150); // the window itself
    EXPECT_EQ(MouseManager::GetCapture(), nullptr);
    input.click(410, 10);
    EXPECT_EQ(other->count("ldown"), 1);
    EXPECT_EQ(window->count("ldown"), 1);
}

TEST_F(Mouse, HoverEventsOncePerTick) {
    TestGump* g = linked<TestGump>(nullptr, 0, 0, 100, 100, 0x1111);
    g->keepCaptureOnRelease = true;
    input.press(10, 10); // the gump holds the capture and lies under the pointer
    const int32_t before = g->count("hover");
    input.run(33); // one input step
    EXPECT_EQ(g->count("hover") - before, 1);
    EXPECT_EQ(g->count("over"), g->count("hover"));
    input.move(300, 300);
    input.run(33);
    EXPECT_EQ(g->count("leave"), 1);
    MouseManager::SetCapture(nullptr);
}

TEST_F(Mouse, RightButtonSkipsBarksAndKeepsInsideTheModalGump) {
    TestGump* below = linked<TestGump>(nullptr, 0, 0, 300, 300, 0x1111);
    TestGump* bark = linked<TestGump>(nullptr, 10, 10, 100, 20, 0x2222);
    bark->bark = 1;
    input.click(20, 15, true);
    EXPECT_EQ(bark->count("rdown"), 0);
    EXPECT_EQ(below->count("rdown"), 1);
    EXPECT_EQ(below->count("rup"), 1);
    TestGump* modal = linked<TestGump>(nullptr, 200, 200, 50, 50, 0x3333);
    CGumpManager::modalGump = modal;
    input.click(20, 15, true);
    input.click(20, 15);
    EXPECT_EQ(below->count("rdown"), 1);
    EXPECT_EQ(below->count("ldown"), 0);
    input.click(210, 210);
    EXPECT_EQ(modal->count("ldown"), 1);
    CGumpManager::modalGump = nullptr;
}

TEST_F(Mouse, BusyCountAndCursorRequests) {
    MouseManager::BeginBusy();
    MouseManager::BeginBusy();
    MouseManager::SetCursor(17);
    EXPECT_EQ(MouseManager::GetCursor(), 20);
    MouseManager::EndBusy();
    MouseManager::SetCursor(17);
    EXPECT_EQ(MouseManager::GetCursor(), 20);
    MouseManager::EndBusy();
    MouseManager::EndBusy(); // never below 0
    EXPECT_EQ(MouseManager::BusyCount(), 0);
    MouseManager::SetCursor(17);
    EXPECT_EQ(MouseManager::GetCursor(), 17);
    MouseManager::SetCursor(20); // asking for the busy cursor makes the count 1
    EXPECT_EQ(MouseManager::BusyCount(), 1);
    MouseManager::EndBusy();
    AppState::inWorld = false;
    MouseManager::SetCursor(19);
    EXPECT_EQ(MouseManager::GetCursor(), 17);
}

TEST_F(Mouse, DirectionsAndTheirBorders) {
    // The game view is 640 x 480 at the play-area offset 0, 0: its centre is (320, 240).
    struct Case {
        int32_t dx, dy, direction;
    } cases[] = {{100, -10, 2}, {0, -100, 0},  {10, -100, 0},  {10, -19, 1},  {10, -21, 0}, {20, -11, 1}, {20, -10, 2},
                 {20, -9, 2},   {20, 9, 2},    {20, 10, 3},    {10, 19, 3},   {10, 20, 4},  {0, 100, 4},
                 {-10, 21, 4},  {-10, 20, 5},  {-20, 11, 5},   {-20, 10, 6},  {-20, 9, 6},   {-20, -9, 6}, {-20, -10, 7}, {-20, -11, 7},
                 {-10, -20, 0}, {-10, -19, 7}, {0, 0, 0}};
    for (const Case& c : cases) {
        MouseManager::SetPosition(320 + c.dx, 240 + c.dy);
        EXPECT_EQ(MouseManager::GetCursorDirection(false), c.direction) << c.dx << "," << c.dy;
    }
    MouseManager::SetPosition(700, 240);
    EXPECT_EQ(MouseManager::GetCursorDirection(false), -1); // outside the view
    EXPECT_EQ(MouseManager::GetCursorDirection(true), 2);
    // Far points: no overflow in the sector tests or the ellipse.
    for (auto [x, y] : {std::pair{INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MAX}}) {
        MouseManager::SetPosition(x, y);
        const int32_t d = MouseManager::GetCursorDirection(true);
        EXPECT_TRUE(d >= 0 && d <= 7);
        EXPECT_FALSE(MouseManager::IsCursorNearCenter());
    }
    // The walk form near the centre: 10 in war mode, 33 in peace.
    MouseManager::SetCursor(0);
    MouseManager::SetPosition(420, 230);
    uiHooks.playerInWarMode = [] { return true; };
    MouseManager::UpdateCursorShape();
    EXPECT_EQ(MouseManager::ShownCursor(), 10);
    uiHooks.playerInWarMode = [] { return false; };
    MouseManager::UpdateCursorShape();
    EXPECT_EQ(MouseManager::ShownCursor(), 33);
    MouseManager::SetPosition(620, 20); // far: the run form
    MouseManager::UpdateCursorShape();
    EXPECT_EQ(MouseManager::ShownCursor(), 23 + 1);
    MouseManager::SetCursor(-1); // no cursor
    MouseManager::UpdateCursorShape();
    EXPECT_EQ(MouseManager::ShownCursor(), -1);
}

// Cursor art on file: hot spots, sizes, the war-mode tint, 5-6-5, drawing into the frame.
class CursorArt : public Mouse {
protected:
    void SetUp() override {
        Mouse::SetUp();
        MouseManager::startup();
    }
    void load() { MouseManager::LoadCursors(); }
    kvtest::GumpArtWriter m_gumps{16};
    kvtest::UiDataFolder m_data{m_gumps};
};

TEST_F(CursorArt, HotSpotsAndSizesFromTheMarkers) {
    load();
    for (int32_t id = 0; id < MouseManager::CURSOR_COUNT; ++id) {
        const MouseManager::CursorEntry& e = MouseManager::Entry(id);
        const kvtest::CursorArt first = kvtest::cursorArt(e.firstArt), last = kvtest::cursorArt(e.lastArt);
        EXPECT_EQ(e.loaded, 1) << id;
        EXPECT_EQ(e.hotX, last.hotX) << id; // the last art of the range decides
        EXPECT_EQ(e.hotY, last.hotY) << id;
        EXPECT_EQ(e.cursorWidth, std::max(first.w, last.w)) << id;
    }
    EXPECT_EQ(MouseManager::Entry(17).firstArt, 24668);
    EXPECT_EQ(MouseManager::Entry(17).lastArt, 24669);
    EXPECT_EQ(MouseManager::Entry(40).firstArt, 24691);
    EXPECT_EQ(MouseManager::Entry(10).firstArt, 24661);
    EXPECT_EQ(MouseManager::Entry(33).firstArt, 24684);
}

TEST_F(CursorArt, DrawnIntoTheFrameWithTintAnd565AndTheBufferRestored) {
    struct Case {
        bool war;
        int32_t tint;
        bool mode565;
        int32_t facet = 0; // peace on another facet: the greyed image
    } cases[] = {{false, 0, false}, {true, 0x7c00, false}, {true, 0, true}, {false, 0, false, 1}, {true, 0, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.war) + " " + std::to_string(c.tint) + " " + std::to_string(c.mode565) + " " +
                     std::to_string(c.facet));
        static int32_t facet;
        facet = c.facet;
        uiHooks.mapFacet = [] { return facet; };
        MouseManager::startup();
        CombatHueColor = c.tint;
        use565 = c.mode565;
        load();
        uiHooks.playerInWarMode = c.war ? +[] { return true; } : +[] { return false; };
        MouseManager::EnableCursorDrawing(1);
        MouseManager::SetCursor(17);
        plat::setHeadlessPointer(100, 50);
        std::vector<uint16_t> world(BackBuffer.bits, BackBuffer.bits + BackBuffer.pixelCount());
        PresentFrame();
        EXPECT_TRUE(std::equal(world.begin(), world.end(), BackBuffer.bits)) << "the buffer is the world again";
        // The pointer's art, with its hot spot (1, 1) at the pointer.
        const kvtest::CursorArt art = kvtest::cursorArt(c.war ? 24668 : 24691);
        int32_t drawn = 0;
        for (int32_t y = 1; y < art.h; ++y)
            for (int32_t x = 1; x < art.w - 1; ++x) {
                uint16_t p = art.pixels[size_t(y * art.w + x)];
                if (!p) continue;
                if (c.tint) {
                    const int r = (p >> 10) & 31;
                    p = uint16_t(((r * 31) >> 5) << 10);
                }
                if (c.facet && !c.war) {
                    const int r = std::max((p >> 10) & 31, 1), g = std::max((p >> 5) & 31, 1), b = std::max(p & 31, 1);
                    p = GraphicManager::grey(uint16_t((r << 10) | (g << 5) | b));
                }
                if (c.mode565) p = Widen565(p);
                const uint16_t shown = input.target().frameAt(99 + x, 49 + y);
                EXPECT_EQ(shown, c.mode565 ? p : p) << x << "," << y;
                ++drawn;
            }
        EXPECT_GT(drawn, 50);
        MouseManager::EnableCursorDrawing(0);
        use565 = 0;
        CombatHueColor = 0;
        uiHooks.mapFacet = [] { return 0; };
    }
}

TEST_F(CursorArt, TheScreenStepBetweenFramesMovesTheCursor) {
    load();
    MouseThread = 1;
    MouseManager::EnableCursorDrawing(1);
    MouseManager::SetCursor(17);
    for (int32_t i = 0; i < BackBuffer.pixelCount(); ++i) BackBuffer.bits[i] = 0x0421;
    plat::setHeadlessPointer(100, 50);
    PresentFrame();
    const std::vector<uint16_t> frame = input.target().frame();
    // The timer's part: the pointer moved; the snapshot is taken and the main loop woken.
    plat::setHeadlessPointer(300, 200);
    MouseManager::SetPosition(300, 200);
    MouseManager::DrawSoftwareCursor(1);
    EXPECT_TRUE(MouseManager::ScreenStepPending());
    EXPECT_EQ(input.target().rectPresents(), 0); // nothing on the screen from the timer
    input.pump();                                // the main thread's screen step
    EXPECT_FALSE(MouseManager::ScreenStepPending());
    EXPECT_EQ(input.target().rectPresents(), 1);
    const kvtest::CursorArt art = kvtest::cursorArt(24691);
    // The old place shows the world again, the new one the cursor.
    for (int32_t y = 0; y < art.h; ++y)
        for (int32_t x = 0; x < art.w; ++x) EXPECT_EQ(input.target().frameAt(99 + x, 49 + y), 0x0421) << x << "," << y;
    EXPECT_EQ(input.target().frameAt(301, 201), art.pixels[size_t(2 * art.w + 2)] ? art.pixels[size_t(2 * art.w + 2)] : 0x0421);
    EXPECT_NE(input.target().frame(), frame);
    MouseManager::EnableCursorDrawing(0);
}

// Tooltips: the wait, the placement, the text lookup.
class Tooltips : public Mouse {
protected:
    void SetUp() override {
        Mouse::SetUp();
        UseToolTips = 1;
        ToolTipPreDelay = 1000;
        s_made = 0;
        uiHooks.makeTooltip = [](const char16_t* text) -> CGump* {
            ++s_made;
            s_text = text;
            return linked<TestGump>(nullptr, 0, 0, 40, 10, 0x7fff);
        };
        uiHooks.languageSectionCount = [](const char* name) {
            const std::string n = name;
            return n == "gt_5400" ? s_gt5400 : n == "gt_5000" ? 500 : n == "gt_2400" ? 10 : n == "tooltips" ? 46 : -1;
        };
        uiHooks.languageSectionText = [](const char* name, int32_t index, CUnicodeString* out) {
            out->SetText(CUnicodeString((std::string(name) + ":" + std::to_string(index)).c_str()).GetText());
            return true;
        };
    }
    static std::string text(int32_t id) {
        CUnicodeString s;
        if (!CGumpManager::GetGumpTooltipText(id, &s)) return "";
        std::string out;
        for (const char16_t* p = s.GetText(); p && *p; ++p) out += char(*p);
        return out;
    }
    static inline int32_t s_made = 0, s_gt5400 = 100;
    static inline std::u16string s_text;
};

TEST_F(Tooltips, TextsByIdAndSection) {
    EXPECT_EQ(text(2405), "gt_2400:5");
    EXPECT_EQ(text(100003), "tooltips:3");
    EXPECT_EQ(text(5450), "gt_5400:50");
    s_gt5400 = 50;
    EXPECT_EQ(text(5450), "gt_5000:450");
    EXPECT_EQ(text(-1), "");
    EXPECT_EQ(text(2411), ""); // past gt_2400's entries, below every other base
}

TEST_F(Tooltips, WaitAndPlacement) {
    TestGump* g = linked<TestGump>(nullptr, 0, 0, 640, 480, 0x1111);
    g->tooltipId = 2405;
    struct Case {
        int32_t x, y, left, top;
    } cases[] = {{400, 100, 400 - 40, 100}, {100, 100, 100 + 0, 100}, {100, 300, 100, 300 - 10}};
    for (const Case& c : cases) {
        input.move(c.x, c.y);
        s_made = 0;
        CGumpManager::lastToolTipGump = nullptr;
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1); // the wait starts
        input.run(900);
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
        EXPECT_EQ(s_made, 0) << "not yet";
        input.move(c.x + 1, c.y); // moving inside the gump does not restart the wait
        input.run(150);
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
        EXPECT_EQ(s_made, 1);
        // The tooltip was drawn where it was placed (the cursor shows no art here: width 0).
        const int32_t left = c.left + 1; // the pointer moved one pixel right
        EXPECT_EQ(input.target().frameAt(left + 5, c.top + 2), 0x7fff) << c.x << "," << c.y;
        EXPECT_EQ(CGumpManager::toolTipGump, nullptr); // closed after the draw
    }
    g->tooltipId = -1;
    s_made = 0;
    input.run(2000);
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
    EXPECT_EQ(s_made, 0);
}

// The object help request: the pointer resting on an item sends 0xB6 once.
class HelpHover : public Mouse {
protected:
    void SetUp() override {
        Mouse::SetUp();
        ASSERT_NE(kvtest::connectClient(shard), nullptr);
        s_item = &item;
        item.serial = 0x40001234;
        // In range of the view's centre: the world's update would take it away otherwise.
        item.x = int16_t(MapManager::GetCenterX());
        item.y = int16_t(MapManager::GetCenterY());
        view = linked<TestGump>(nullptr, 0, 0, 640, 480, 0x1111);
        s_view = view;
        uiHooks.gameView = [] { return s_view; };
        uiHooks.objectAt = [](int32_t x, int32_t) -> CObj* { return x < 320 ? s_item : nullptr; };
        PopupHelpPreDelay = 1000;
    }
    void TearDown() override {
        kvtest::disconnectClient(shard);
        Mouse::TearDown();
    }
    // The next message other than the keep-alive (0x73, sent in the world once a minute).
    bool receive(kvtest::Bytes& m, int timeoutMs) {
        while (shard.receiveMessage(m, timeoutMs))
            if (!m.empty() && m[0] != 0x73) return true;
        return false;
    }
    kvtest::TestShard shard;
    TestGump* view = nullptr;
    CDynamicObj item;
    static inline CObj* s_item = nullptr;
    static inline CGump* s_view = nullptr;
};

TEST_F(HelpHover, OneRequestAfterThePreDelay) {
    input.move(100, 100);
    input.run(900);
    kvtest::Bytes m;
    EXPECT_FALSE(receive(m, 100)) << "nothing before the delay";
    input.run(300);
    ASSERT_TRUE(receive(m, 3000));
    EXPECT_EQ(m, (kvtest::Bytes{0xB6, 0x40, 0x00, 0x12, 0x34, 0, 0, 0, 0}));
    input.run(3000);
    EXPECT_FALSE(receive(m, 100)) << "one request for the rest";
}

// The mobile the pointer rests on leaves the world while another object comes under the
// pointer (a mobile out of range and back, say): the hovering lets go of the one that went and
// never reads it, nor asks for its help.
TEST_F(HelpHover, AHoveredMobileThatGoesIsForgotten) {
    auto* mobile = static_cast<CMobile*>(CObjectManager::MakeObject(0x00000321, 400, 0));
    ASSERT_NE(mobile, nullptr);
    mobile->x = int16_t(MapManager::GetCenterX());
    mobile->y = int16_t(MapManager::GetCenterY());
    s_item = mobile;
    input.move(100, 100);
    input.run(300);
    s_item = &item;
    mobile->Release();
    input.run(1200);
    kvtest::Bytes m;
    while (receive(m, 300)) EXPECT_NE(m, (kvtest::Bytes{0xB6, 0x00, 0x00, 0x03, 0x21, 0, 0, 0, 0}));
}

TEST_F(HelpHover, NoneWhenTurnedOff) {
    PopupHelpEnabled = 0;
    input.move(100, 100);
    input.run(2500);
    kvtest::Bytes m;
    EXPECT_FALSE(receive(m, 200));
}

// The world is asked once an update for the object under the pointer: the help hovering's
// answer serves the mouse-over of that point, but a drag handler that ran between them (it may
// change the world) makes the mouse-over ask again.
TEST_F(Mouse, TheMouseOverTakesTheHelpHoveringsObjectUnlessADragRanBetween) {
    kvtest::HookScope<UiHooks> hooks(uiHooks);
    static CGump* s_view;
    static CObj* s_answer;
    static int s_asked;
    CDynamicObj item, other;
    item.serial = 0x40001234;
    other.serial = 0x40005678;
    TestGump* view = linked<TestGump>(nullptr, 0, 0, 640, 480, 0x1111);
    s_view = view;
    s_answer = &item;
    uiHooks.gameView = [] { return s_view; };
    uiHooks.objectAt = [](int32_t, int32_t) -> CObj* {
        ++s_asked;
        return s_answer;
    };
    CObj* seen = nullptr;
    view->react = [&](TestGump&, const std::string& event) {
        if (event != "over") return;
        int32_t hx = 0, hy = 0;
        MouseManager::GetHotSpotPosition(hx, hy);
        seen = MouseManager::ObjectUnderPointer(hx, hy);
    };
    input.move(100, 100);
    MouseManager::Update(); // the view becomes the gump under the pointer
    s_asked = 0;
    MouseManager::Update();
    EXPECT_EQ(s_asked, 1);
    EXPECT_EQ(seen, &item);
    // Outside an update, and at another point, the world is asked.
    EXPECT_EQ(MouseManager::ObjectUnderPointer(100 - 1, 100), &item);
    EXPECT_EQ(s_asked, 2);

    TestGump* dragged = linked<TestGump>(nullptr, 600, 400, 20, 20, 0x2222);
    dragged->react = [&](TestGump&, const std::string& event) {
        if (event.rfind("drag", 0) == 0) s_answer = &other;
    };
    MouseManager::SetCapture(dragged);
    s_asked = 0;
    MouseManager::Update();
    EXPECT_EQ(s_asked, 2);
    EXPECT_EQ(seen, &other);
    MouseManager::SetCapture(nullptr);
}

} // namespace
