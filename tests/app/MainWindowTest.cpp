// The frame clock, the window procedure driven with synthetic messages, and the message
// translation of the platform layer.
#include "core/AppState.h"
#include "app/CApp.h"
#include "app/StartGumps.h"
#include "core/Settings.h"
#include "app/multcli.h"
#include "media/IntroMovie.h"
#include "net/CClientSock.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "platform/Clock.h"
#include "platform/Net.h"
#include "platform/Window.h"
#include "support/testshard/TestShard.h"
#include "support/ui/TestGumps.h"
#include "ingame/CMapGump.h"
#include "platform/PresentTarget.h"
#include "render/BackBuffer.h"
#include "render/CircleTrans.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace plat;

namespace {

// Holds the noDraw argument of the frame callbacks in call order. It is shared by the frame clock
// tests, so it must be cleared before a run whose calls are compared.
std::vector<int32_t> g_updates;
void recordUpdate(int32_t noDraw) { g_updates.push_back(noDraw); }

// Takes messages until the queue is empty and returns them in arrival order. The queue outlives a
// single test, so tests call this both to discard leftovers before they start and to collect what
// they caused.
std::vector<Msg> drainQueue() {
    std::vector<Msg> out;
    Msg m;
    while (peekMessage(m)) out.push_back(m);
    return out;
}

// Key state is global in the platform layer. Clearing the 256 virtual keys keeps a Ctrl, Shift or
// Alt set by one test from changing how another test's keys are read.
void releaseAllKeys() {
    for (uint32_t vk = 0; vk < 256; ++vk) setKeyDown(vk, false);
}

} // namespace

// Steps the clock once for an elapsed time and checks two things: which callbacks ran, and how far
// the reference advanced.
TEST(FrameClock, IntervalsAcrossTheWrap) {
    struct Case {
        uint32_t elapsed;
        bool skipping;
        std::vector<int32_t> calls;
        uint32_t referenceMovedBy; // from the start reference
    };
    // With a 50 ms interval, 99 ms runs one frame and moves the reference by 50, so 49 ms stay in
    // credit. From two intervals on, the reference jumps to the present instead: 530 ms of backlog
    // moves it by 530, not by ten frames. With skipping on, such a backlog gives one undrawn
    // update (1) and then a drawn one (0); with skipping off it gives just the drawn one.
    const Case cases[] = {
        {0, false, {}, 0},      {49, true, {}, 0},      {50, false, {0}, 50},   {99, true, {0}, 50},
        {100, false, {0}, 100}, {100, true, {1, 0}, 100}, {530, true, {1, 0}, 530},
    };
    // The second start wraps to zero after 16 ms and the third after 61 ms. The third therefore
    // leaves the 49 and 50 ms cases before the wrap and puts 99 ms beyond it. Elapsed time has to
    // be an unsigned difference for the results to match those from zero.
    for (uint32_t start : {0u, 0xFFFFFFF0u, 0xFFFFFFFFu - 60u}) {
        for (const Case& c : cases) {
            g_updates.clear();
            uint32_t reference = start;
            FrameClockStep(start + c.elapsed, reference, 50, c.skipping, recordUpdate);
            EXPECT_EQ(g_updates, c.calls) << "start " << start << " elapsed " << c.elapsed;
            EXPECT_EQ(reference, start + c.referenceMovedBy) << "start " << start << " elapsed " << c.elapsed;
        }
    }
}

TEST(FrameClock, FakeClockRunsTwentyFramesASecondThroughTheWrap) {
    // This start lies 512 ms before the 32-bit wrap, so the simulated second crosses it about
    // halfway.
    setFakeClock(true, 0xFFFFFE00u);
    uint32_t reference = getTickCount();
    g_updates.clear();
    for (int i = 0; i < 100; ++i) { // one second in 10 ms steps
        advanceFakeClock(10);
        // Every fifth 10 ms step completes an interval, which makes 20 frames. Skipping is on, yet
        // the clock never falls two intervals behind, so no undrawn update is expected.
        FrameClockStep(getTickCount(), reference, 50, true, recordUpdate);
    }
    setFakeClock(false);
    EXPECT_EQ(g_updates, std::vector<int32_t>(20, 0));
    EXPECT_EQ(reference, 0xFFFFFE00u + 1000u);
}

TEST(MainLoop, IdleLoopWaitsForTheNextFrameOnTheFakeClock) {
    // The first frame is due 50 ms after the reference; each wait lasts exactly until the
    // next one is, so one second of idle time is twenty frames and twenty waits; the wait
    // after the last frame ends at once, on the quit message.
    static std::vector<uint32_t> frameTicks;
    frameTicks.clear();
    // A message left in the queue could end a wait early and upset the exact count of waits
    // checked below.
    drainQueue();
    const uint32_t start = 0xFFFFFE00u; // crosses the 32-bit wrap
    setFakeClock(true, start);
    // The counter runs on across tests, so the test compares the difference and not the value.
    const uint32_t waitsBefore = mainLoopWaits;
    const int code = RunMainLoop(start, [](int32_t noDraw) {
        EXPECT_EQ(noDraw, 0);
        frameTicks.push_back(getTickCount());
        // The twentieth frame asks to quit; the code 7 has to come back as the result of
        // RunMainLoop.
        if (frameTicks.size() == 20) postQuitMessage(7);
    });
    const uint32_t end = getTickCount();
    // The real clock is restored before the first ASSERT, which could leave the test early and
    // keep the fake clock on for later tests.
    setFakeClock(false);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(end, start + 1000);
    ASSERT_EQ(frameTicks.size(), 20u);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(frameTicks[i], start + 50 * (i + 1)) << i;
    EXPECT_EQ(mainLoopWaits - waitsBefore, 21u);
    // The wait is what remains of the interval: 1 ms after 49 of 50. An overdue frame, 130 ms
    // after the reference, must give 0; a plain unsigned 50 - 130 would be an enormous wait.
    EXPECT_EQ(MainLoopWaitTime(start + 49, start, 50), 1u);
    EXPECT_EQ(MainLoopWaitTime(start + 50, start, 50), 0u);
    EXPECT_EQ(MainLoopWaitTime(start + 130, start, 50), 0u);
}

TEST(MainLoop, MessageFromAnotherThreadEndsTheWait) {
    drainQueue();
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        postMessage(WM_USER + 1, 0, 0);
    });
    const auto before = std::chrono::steady_clock::now();
    // The time-out is far longer than the poster's 20 ms delay, so the elapsed time shows which of
    // the two ended the wait.
    const bool woken = waitMessage(30000);
    const auto waited = std::chrono::steady_clock::now() - before;
    // The thread is joined before the checks: destroying a thread object that is still joinable
    // ends the program.
    poster.join();
    EXPECT_TRUE(woken);
    EXPECT_LT(waited, std::chrono::seconds(20)); // woken by the message, not by the time-out
    std::vector<Msg> got = drainQueue();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_USER + 1);
}

TEST(MainLoop, ServerInputEndsTheWaitAndIsHandledBeforeTheNextFrame) {
    // Frames a minute apart: the message's handler runs because its arrival ends the wait.
    drainQueue();
    kvtest::TestShard shard;
    CClientSock* sock = ShardConnections::Create();
    // Connection set-up in the order the two ends need it: the client connects, the shard accepts
    // and then reads the seed. The socket is handed to ShardConnections after that, which is where
    // the main loop finds it.
    ASSERT_TRUE(sock->Connect(shard.address(), shard.port()));
    ASSERT_TRUE(shard.accept());
    ASSERT_TRUE(shard.readSeed());
    ShardConnections::Add(sock, nullptr);
    static int handled;
    handled = 0;
    // The handler counts the message and quits with 3, so the loop's result shows that it ended
    // through this handler. The counter is static because the lambda captures nothing.
    PacketManager::SetHandler(0x20, [](const uint8_t*, int32_t) {
        ++handled;
        postQuitMessage(3);
    });
    static int frames;
    frames = 0;
    const uint32_t interval = CApp::frameInterval;
    // With a frame due only after 60 seconds, nothing but the arriving data can end the wait
    // within the limits checked below. The old interval is saved because this setting is shared by
    // the whole program.
    CApp::frameInterval = 60000;
    // The shard holds its message back for 30 ms to give the main loop time to enter its wait
    // first.
    shard.run([](kvtest::TestShard& s) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        s.sendRaw(kvtest::fixedMessage(0x20, kvtest::Bytes(18, 0)));
    });
    const auto before = std::chrono::steady_clock::now();
    const int code = RunMainLoop(getTickCount(), [](int32_t) { ++frames; });
    const auto waited = std::chrono::steady_clock::now() - before;
    CApp::frameInterval = interval;
    EXPECT_TRUE(shard.join());
    EXPECT_EQ(code, 3);
    EXPECT_EQ(handled, 1);
    // No frame may have run: the quit came from the message handler, long before the first frame
    // was due.
    EXPECT_EQ(frames, 0);
    EXPECT_LT(waited, std::chrono::seconds(30));
    // The replaced handler and the connection are global state, so both are removed before the
    // next test.
    PacketManager::ResetHandlers();
    ShardConnections::DeleteAll();
}

TEST(MainLoop, SocketsAskedForNothingDoNotEndTheWait) {
    // A connection whose peer has closed is always readable: asked for nothing (its input
    // buffer full, say) it must not wake the wait; asked for input it does at once.
    drainQueue();
    kvtest::TestShard shard;
    const int client = netTcpSocket();
    ASSERT_EQ(netConnect(client, shard.address(), shard.port()), 0);
    ASSERT_TRUE(shard.accept());
    shard.close();
    NetReady ready;
    // Waits until the close has reached the client. Without this the short wait below could time
    // out merely because the socket was not readable yet, and would prove nothing.
    ASSERT_EQ(netWait(client, true, false, 3000, ready), 1);
    // Both entries name the same socket and differ in the input request alone, so the different
    // outcomes below can come from nothing else.
    const WaitSocket idle{client, false, false}, reading{client, true, false};
    // The 20 ms pass in full and the result is false. The next call has a 30 second limit, but
    // returns true as soon as it sees the readable socket.
    EXPECT_FALSE(waitMessage(20, &idle, 1));
    EXPECT_TRUE(waitMessage(30000, &reading, 1));
    netClose(client);
}

// Shows the order for stopping a timer whose callback takes a lock the stopping code also holds:
// request the stop under the lock, release the lock, then kill the timer.
TEST(Timer, StopFlagUnderTheCallbacksLockThenJoinOutside) {
    static std::recursive_mutex lock;
    static std::atomic<int> ticks{0};
    ticks = 0;
    uint32_t id = startPeriodicTimer(2, [] {
        std::lock_guard<std::recursive_mutex> g(lock);
        ++ticks;
    });
    ASSERT_NE(id, 0u);
    // Three ticks of a 2 ms timer should come quickly. The five second limit keeps the test from
    // hanging if they do not.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ticks < 3 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(ticks.load(), 3);
    {
        std::lock_guard<std::recursive_mutex> g(lock);
        requestTimerStop(id);
    }
    // Called after the guard's scope has ended. If it waited for a running callback while this
    // thread held the lock, and that callback was waiting for the lock, neither would ever finish.
    killTimer(id);
    int after = ticks;
    // Twenty milliseconds is about ten periods, enough for a timer that was still running to raise
    // the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks.load(), after);
}

// The game view the start-up made is hidden until the login shows it, and is handed out (to
// the pointer's help hovering, the front end) only while it lives: once it has closed and
// been freed, no one gets it any more.
TEST(StartGumpsTest, TheGameViewStartsHiddenAndAFreedOneIsNoLongerHandedOut) {
    StartGumps::create();
    CGump* view = StartGumps::gameView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->visible, 0);
    EXPECT_EQ(uiHooks.gameView(), view);
    // Resetting the gumps frees the view. The pointer in hand now dangles, so the checks below ask
    // again through both routes and do not touch it.
    kvtest::resetGumps();
    EXPECT_EQ(StartGumps::gameView(), nullptr);
    EXPECT_EQ(uiHooks.gameView(), nullptr);
}

// Fixture for tests that call MainWndProc directly. The procedure reads many globals, so SetUp
// puts them into a known state: in the world, at peace, no focus gump, no macros, no movie and a
// resizable window.
class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start-up gumps may already exist from an earlier test or may have been freed by one,
        // so they are created only when the game view is missing.
        if (!StartGumps::gameView()) StartGumps::create();
        setWindowProc(MainWndProc);
        drainQueue();
        releaseAllKeys();
        player.warMode = 0;
        CObjectManager::SetPlayer(&player);
        // -1 means no request is pending; the tests expect 1 for entering war mode and 0 for
        // leaving it.
        CApp::warModeRequest = -1;
        CApp::macroList = nullptr;
        CGumpManager::focusGump = nullptr;
        skipDesktopSave = false;
        AppState::quitting = false;
        moviePlaying = false;
        AllowWindowResize = 1;
        HoldTabForCombat = 0;
        viewOffsetX = viewOffsetY = 0;
        AppState::inWorld = true;
    }
    void TearDown() override {
        AppState::inWorld = false;
        releaseAllKeys();
        CGumpManager::focusGump = nullptr;
        drainQueue();
        // The player is a member of the fixture and is destroyed with it, so the object manager
        // must let go of the pointer here.
        CObjectManager::SetPlayer(nullptr);
    }
    CPlayerMobile player{1, 400, 0};
    static int64_t size(int32_t w, int32_t h) { return MainWndProc(WM_SIZE, 0, makeLParam(w, h)); }
    // Sends a key straight to the window procedure, with the release flag taken from the message.
    // It passes by the queue and does not touch the key state, so a test that needs Ctrl held must
    // call setKeyDown itself.
    static void key(uint32_t message, uint32_t vk, bool repeat) {
        MainWndProc(message, vk, keyLParam(vk, repeat, message == WM_KEYUP, false));
    }
};

TEST_F(WindowProcTest, SizeRoundsUpToTheGameViewAndMultiplesOfFour) {
    struct Case {
        bool resize;
        int32_t w, h, wantW, wantH;
    };
    // Each side is rounded up to a multiple of four and is at least the 640 x 480 view: 801
    // becomes 804, 482 becomes 484, and 600 x 400 becomes 640 x 480. With resizing off the request
    // is ignored and the view's size is used.
    const Case cases[] = {
        {true, 801, 601, 804, 604}, {true, 600, 400, 640, 480}, {true, 640, 480, 640, 480},
        {true, 1023, 482, 1024, 484}, {false, 900, 700, 640, 480}, {false, 320, 200, 640, 480},
    };
    for (const Case& c : cases) {
        AllowWindowResize = c.resize;
        // Starts from a non-zero offset so that the reset done on sizing can be seen.
        viewOffsetX = -5;
        size(c.w, c.h);
        EXPECT_EQ(clientWidth, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(clientHeight, c.wantH) << c.w << "x" << c.h;
        EXPECT_EQ(viewOffsetX, 0);
        // In a window the back buffer is the client area.
        EXPECT_EQ(BackBuffer.width, c.wantW);
        EXPECT_EQ(BackBuffer.height, c.wantH);
    }
    // A zero size (a minimised window) changes nothing.
    AllowWindowResize = 1;
    // Sets a size other than the minimum first. Had the zero size been raised to the minimum, the
    // width would read 640 and not 804.
    size(804, 604);
    size(0, 0);
    EXPECT_EQ(clientWidth, 804);
}

// An 800 x 600 game view from the settings: in a window the client area and the back buffer
// take its size, the edge strips go round it and the circle of transparency is centred in
// it; in full screen, whose 640 x 480 buffer no longer holds it, full screen is entered anew
// with a buffer that does; back at 640 x 480 all follow again.
TEST_F(WindowProcTest, TheWindowKeepsInStepWithTheGameViewSize) {
    plat::MemoryPresentTarget target;
    Display::SetPresentTarget(&target);
    AllowWindowResize = 0;
    size(640, 480);
    // The strips must exist before the view changes size, because the test checks that they follow
    // it. Edge 3 sits at x equal to the view's width and edge 1 at y equal to its height.
    GameAreaEdgeGump::CreateAll();
    ASSERT_NE(GameAreaEdgeGump::edges[3], nullptr);
    EXPECT_EQ(GameAreaEdgeGump::edges[3]->x, 640);
    // The size is held as text; it takes effect when ApplyGamePlayWindowSize is called, not when
    // the buffer is written.
    std::snprintf(GamePlayWindowSize, sizeof GamePlayWindowSize, "800x600");
    ApplyGamePlayWindowSize();
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelWidth(), 800);
    EXPECT_EQ(clientWidth, 800);
    EXPECT_EQ(clientHeight, 600);
    EXPECT_EQ(BackBuffer.width, 800);
    EXPECT_EQ(BackBuffer.height, 600);
    ASSERT_NE(GameAreaEdgeGump::edges[3], nullptr);
    EXPECT_EQ(GameAreaEdgeGump::edges[3]->x, 800);
    EXPECT_EQ(GameAreaEdgeGump::edges[1]->y, 600);
    // The centre is half the view: 400 x 300 for 800 x 600.
    EXPECT_EQ(CircleTrans::Get().centreX, 400);
    EXPECT_EQ(CircleTrans::Get().centreY, 300);
    // A frame shows all of it.
    RecreateBackBuffer();
    PresentFrame();
    EXPECT_EQ(target.width(), 800);
    EXPECT_EQ(target.height(), 600);

    // Goes back to the small view first, so that full screen starts with a 640 pixel buffer and
    // the change to 800 has to happen while it is active.
    std::snprintf(GamePlayWindowSize, sizeof GamePlayWindowSize, "640x480");
    ApplyGamePlayWindowSize();
    SwitchToFullScreen(); // outside the world: 640 x 480
    ASSERT_TRUE(Display::IsFullScreenActive());
    EXPECT_EQ(BackBuffer.width, 640);
    std::snprintf(GamePlayWindowSize, sizeof GamePlayWindowSize, "800x600");
    ApplyGamePlayWindowSize();
    // Still being in full screen matters as much as the new buffer: the mode must be entered
    // again, not dropped.
    EXPECT_TRUE(Display::IsFullScreenActive());
    EXPECT_EQ(BackBuffer.width, 800);
    EXPECT_EQ(BackBuffer.height, 600);
    EXPECT_EQ(target.logicalWidth(), 800);
    SwitchToWindowed();
    // The view size is global. Later tests count on 640 x 480 as the minimum, so it is put back
    // here.
    std::snprintf(GamePlayWindowSize, sizeof GamePlayWindowSize, "640x480");
    ApplyGamePlayWindowSize();
    EXPECT_EQ(clientWidth, 640);
    EXPECT_EQ(BackBuffer.width, 640);
    EXPECT_EQ(GameAreaEdgeGump::edges[3]->x, 640);
    for (GameAreaEdgeGump* e : GameAreaEdgeGump::edges)
        if (e) e->Destroy(1);
    // The target is a local of this test, so the display must stop using it before it goes out of
    // scope.
    Display::SetPresentTarget(nullptr);
}

// The message carries a pointer to a WindowPos, which the window procedure corrects in place
// before the move happens.
TEST_F(WindowProcTest, WindowPosChangingKeepsTheFrameAroundTheGameView) {
    WindowPos pos;
    pos.cx = 801;
    pos.cy = 300;
    MainWndProc(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<int64_t>(&pos));
    // The proposed size is treated as a client size, corrected and then given its frame: 801
    // becomes 804 plus a border on both sides, and 300 is raised to 480 plus the caption and two
    // borders.
    EXPECT_EQ(pos.cx, 804 + 2 * frameWidth());
    EXPECT_EQ(pos.cy, 480 + captionHeight() + 2 * frameHeight());

    // With resizing off, a larger proposal of 1000 x 700 is brought back to the 640 x 480 view
    // plus its frame.
    AllowWindowResize = 0;
    pos = WindowPos{};
    pos.cx = 1000;
    pos.cy = 700;
    MainWndProc(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<int64_t>(&pos));
    EXPECT_EQ(pos.cx, 640 + 2 * frameWidth());
    EXPECT_EQ(pos.cy, 480 + captionHeight() + 2 * frameHeight());

    // During a movie the size is not corrected, as the unchanged 100 shows. The move and the
    // resize are refused through the flags instead.
    moviePlaying = true;
    pos = WindowPos{};
    pos.cx = 100;
    MainWndProc(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<int64_t>(&pos));
    EXPECT_EQ(pos.flags & (SWP_NOSIZE | SWP_NOMOVE), SWP_NOSIZE | SWP_NOMOVE);
    EXPECT_EQ(pos.cx, 100);
}

TEST_F(WindowProcTest, HeldTabEntersWarOnceAndReleaseLeavesIt) {
    HoldTabForCombat = 1;
    key(WM_KEYDOWN, VK_TAB, false);
    EXPECT_EQ(CApp::warModeRequest, 1);
    // The server confirms; auto-repeats find the player at war and ask nothing.
    player.warMode = 1;
    // Clears the answered request, so that a fresh one caused by an auto-repeat would show up as
    // something other than -1.
    CApp::warModeRequest = -1;
    key(WM_KEYDOWN, VK_TAB, true);
    key(WM_KEYDOWN, VK_TAB, true);
    EXPECT_EQ(CApp::warModeRequest, -1);
    key(WM_KEYUP, VK_TAB, false);
    // In hold mode it is the release that asks for peace. Without this the player would stay at
    // war after letting go of Tab.
    EXPECT_EQ(CApp::warModeRequest, 0);
}

TEST_F(WindowProcTest, TabOnTheFrontEndScreensAsksNothing) {
    // The game view exists from start-up; only the world makes Tab the war-mode key.
    AppState::inWorld = false;
    // Both Tab modes are tried, since one acts on press and release and the other on the press
    // alone.
    for (int hold : {0, 1}) {
        HoldTabForCombat = hold;
        key(WM_KEYDOWN, VK_TAB, false);
        key(WM_KEYUP, VK_TAB, false);
        EXPECT_EQ(CApp::warModeRequest, -1) << "HoldTabForCombat " << hold;
    }
}

// In toggle mode a fresh press asks for the opposite of the player's current mode: 1 at peace, 0
// at war. Auto-repeats and the release ask for nothing, otherwise holding the key would flip the
// mode repeatedly.
TEST_F(WindowProcTest, TabTogglesOnceWithoutHoldTab) {
    key(WM_KEYDOWN, VK_TAB, false);
    EXPECT_EQ(CApp::warModeRequest, 1);
    player.warMode = 1;
    CApp::warModeRequest = -1;
    key(WM_KEYDOWN, VK_TAB, true); // auto-repeat: no second toggle
    EXPECT_EQ(CApp::warModeRequest, -1);
    key(WM_KEYUP, VK_TAB, false);
    EXPECT_EQ(CApp::warModeRequest, -1);
    key(WM_KEYDOWN, VK_TAB, false);
    EXPECT_EQ(CApp::warModeRequest, 0);
}

namespace {
// Poses as a field that captures a key for a macro. It records the key and flags it is given, so a
// test can see that a key message got as far as the focus gump.
struct MacroKeyField : CGump {
    GumpLife Life() override { return GumpLife::Program; }
    uint32_t key = 0;
    int64_t flags = 0;
    int32_t IsMacroKeyField() override { return 1; }
    void SetCapturedKey(uint32_t k, int64_t f) override {
        key = k;
        flags = f;
    }
};
// Counts change notices, to show that a captured key is reported to the field's parent.
struct FieldParent : CGump {
    GumpLife Life() override { return GumpLife::Program; }
    int changed = 0;
    void OnChildChanged(CGump*) override { ++changed; }
};
// Answers yes to exactly one of the two input control questions, depending on unicode, so one type
// covers both kinds of text field.
struct InputField : CGump {
    GumpLife Life() override { return GumpLife::Program; }
    int32_t unicode = 0;
    int32_t IsInputControl() override { return unicode ? 0 : 1; }
    int32_t IsUnicodeInputControl() override { return unicode; }
};
// A focus gump that is not a text field. It records the key codes it receives and reports them as
// handled.
struct KeyGump : CGump {
    GumpLife Life() override { return GumpLife::Program; }
    std::vector<int32_t> keys;
    int32_t OnKey(int32_t code) override {
        keys.push_back(code);
        return 1;
    }
};
// Collects the characters PasteText delivers; it must be cleared before each paste.
std::string g_pasted;
void pasted(uint16_t c) { g_pasted.push_back(char(c)); }
} // namespace

TEST_F(WindowProcTest, AcceleratorKeyIsStillDispatched) {
    FieldParent parent;
    MacroKeyField* field = new MacroKeyField;
    CGump::Link(field, &parent);
    CGumpManager::focusGump = field;
    uint8_t footsteps = Footsteps;
    // Ctrl+Shift+F is the accelerator. ProcessMessage gets the modifiers from the key state, not
    // from the message, so they must be set before the call.
    setKeyDown(VK_CONTROL, true);
    setKeyDown(VK_SHIFT, true);
    Msg m{WM_KEYDOWN, 'F', keyLParam('F', false, false, false)};
    ProcessMessage(m);
    EXPECT_EQ(Footsteps, footsteps ? 0 : 1); // the command ran
    EXPECT_EQ(field->key, uint32_t('F'));    // and the key reached the window procedure
    EXPECT_EQ(field->flags, m.lParam);
    EXPECT_EQ(parent.changed, 1);
    // The translation made Ctrl+F's control character.
    auto queued = drainQueue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].message, WM_CHAR);
    // F is the sixth letter, so Ctrl+F makes character 6.
    EXPECT_EQ(queued[0].wParam, 6u);
    // Without Shift the accelerator does not match.
    setKeyDown(VK_SHIFT, false);
    // The same message with Ctrl alone must leave the setting as the first call made it. A second
    // match would have flipped it back.
    ProcessMessage(m);
    EXPECT_EQ(Footsteps, footsteps ? 0 : 1);
    Footsteps = footsteps;
}

TEST_F(WindowProcTest, NavigationKeysGoToTheFocusGump) {
    KeyGump g;
    CGumpManager::focusGump = &g;
    key(WM_KEYDOWN, VK_LEFT, false);
    key(WM_KEYDOWN, VK_DELETE, false);
    key(WM_KEYDOWN, 'A', false);
    // Navigation keys arrive as 0xE000 plus the virtual key, 0x25 for Left and 0x2E for Delete,
    // which keeps them apart from ordinary characters. The letter A adds no entry.
    EXPECT_EQ(g.keys, (std::vector<int32_t>{0xE000 + 0x25, 0xE000 + 0x2E}));
}

TEST_F(WindowProcTest, MacroKeysStartTheMatchingMacro) {
    // Builds one link of the macro list. The macros are locals joined by raw pointers, so the list
    // must be taken down before the test ends.
    auto macro = [](int32_t vk, int32_t ctrl, CApp::Macro* next) {
        CApp::Macro m;
        m.virtualKey = vk;
        m.ctrl = ctrl;
        m.actionCount = 1;
        m.next = next;
        return m;
    };
    CApp::Macro plain = macro('M', 0, nullptr);
    CApp::Macro withCtrl = macro('M', 1, &plain);
    CApp::macroList = &withCtrl;
    KeyGump g;
    CGumpManager::focusGump = &g;
    // A macro key is taken before the focus gump sees it.
    setKeyDown(VK_CONTROL, true);
    // No macro uses Home yet, so the key goes to the focus gump even though the list is not empty.
    key(WM_KEYDOWN, VK_HOME, false);
    EXPECT_EQ(g.keys.size(), 1u);
    EXPECT_FALSE(CApp::macroRun.isRunning);
    CApp::Macro nav = macro(VK_HOME, 1, nullptr);
    // The list is now Ctrl+M, M, Ctrl+Home, so the search has to walk past two entries with
    // another key.
    plain.next = &nav;
    key(WM_KEYDOWN, VK_HOME, false);
    // The count is still 1: the same key that reached the gump before is now used up by the macro.
    EXPECT_EQ(g.keys.size(), 1u);
    EXPECT_EQ(CApp::macroRun.running, &nav); // the third macro, Ctrl held
    // The running macro points at a local of this test, so it is stopped and the list emptied
    // before that local goes away.
    CApp::StopMacro();
    CApp::macroList = nullptr;
}

// While skipDesktopSave is set, WM_DESTROY must neither mark the program as quitting nor post a
// quit message. With the flag clear, the same message does both, with exit code 0.
TEST_F(WindowProcTest, DestroyDuringToggleIsIgnored) {
    skipDesktopSave = true;
    EXPECT_EQ(MainWndProc(WM_DESTROY, 0, 0), 0);
    EXPECT_FALSE(AppState::quitting);
    EXPECT_TRUE(drainQueue().empty());
    skipDesktopSave = false;
    MainWndProc(WM_DESTROY, 0, 0);
    EXPECT_TRUE(AppState::quitting);
    auto queued = drainQueue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].message, WM_QUIT);
    EXPECT_EQ(queued[0].wParam, 0u);
    AppState::quitting = false;
}

TEST_F(WindowProcTest, PasteLimitsByWhereTheTextGoes) {
    // Longer than the largest limit tested, so a length of 80 or 1000 in a result comes from the
    // limit and not from the text.
    std::string longText(1200, 'x');
    std::string withReturn = std::string(10, 'a') + "\r\n" + std::string(10, 'b');
    std::string withLineFeeds = std::string(10, 'a') + "\n" + std::string(10, 'b') + "\n";
    InputField input;
    KeyGump other;
    struct Case {
        CGump* focus;
        std::string text;
        std::string want;
    };
    // The limit depends on the focus: 240 characters with none, 80 in an input control, 1000 in
    // another gump. The first two also stop at the first carriage return or line feed, so ten a's
    // are left of the two-line texts; the other gump receives the line breaks too.
    const Case cases[] = {
        {nullptr, longText.substr(0, 300), std::string(240, 'x')},
        {nullptr, withReturn, std::string(10, 'a')},
        {nullptr, withLineFeeds, std::string(10, 'a')},
        {&input, longText, std::string(80, 'x')},
        {&input, withReturn, std::string(10, 'a')},
        {&input, withLineFeeds, std::string(10, 'a')},
        {&other, longText, std::string(1000, 'x')},
        {&other, withReturn, withReturn},
        {&other, withLineFeeds, withLineFeeds},
    };
    for (const Case& c : cases) {
        CGumpManager::focusGump = c.focus;
        g_pasted.clear();
        PasteText(c.text.c_str(), pasted);
        EXPECT_EQ(g_pasted, c.want);
    }
    // A Unicode input control answers no to the plain question and yes to the other, and must get
    // the same limit of 80.
    input.unicode = 1;
    CGumpManager::focusGump = &input;
    g_pasted.clear();
    PasteText(longText.c_str(), pasted);
    EXPECT_EQ(g_pasted.size(), 80u);
    // Bytes above 127 arrive as their unsigned values.
    g_pasted.clear();
    CGumpManager::focusGump = nullptr;
    PasteText("\xe9", pasted);
    EXPECT_EQ(g_pasted, "\xe9");
}

TEST_F(WindowProcTest, FootstepsCommandAndOtherCommands) {
    uint8_t footsteps = Footsteps;
    MainWndProc(WM_COMMAND, IDM_TOGGLE_FOOTSTEPS, 0);
    EXPECT_EQ(Footsteps, footsteps ? 0 : 1);
    MainWndProc(WM_COMMAND, IDM_TOGGLE_FOOTSTEPS, 0);
    EXPECT_EQ(Footsteps, footsteps);
    // An unknown command id changes nothing here and returns 0.
    EXPECT_EQ(MainWndProc(WM_COMMAND, 12345, 0), 0);
}

TEST(MessageTranslation, ControlCharactersAndNoneUnderAlt) {
    releaseAllKeys();
    drainQueue();
    struct Case {
        uint32_t vk;
        bool ctrl, alt;
        int want; // -1: no character
    };
    // Ctrl with a letter gives its place in the alphabet: A is 1, Z is 26. A letter without Ctrl
    // gives no character from translation, nor does an arrow key. Alt suppresses even Escape's 27.
    const Case cases[] = {
        {VK_ESCAPE, false, false, 27}, {VK_TAB, false, false, 9}, {VK_RETURN, false, false, 13},
        {VK_BACK, false, false, 8},    {'A', true, false, 1},     {'Z', true, false, 26},
        {'A', false, false, -1},       {'A', false, true, -1},    {VK_ESCAPE, false, true, -1},
        {VK_LEFT, false, false, -1},
    };
    for (const Case& c : cases) {
        // Both modifiers are written in every round, so a case cannot inherit Ctrl or Alt from the
        // one before.
        setKeyDown(VK_CONTROL, c.ctrl);
        setKeyDown(VK_MENU, c.alt);
        Msg m{c.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, c.vk, keyLParam(c.vk, false, false, c.alt)};
        translateMessage(m);
        auto q = drainQueue();
        if (c.want < 0) {
            EXPECT_TRUE(q.empty()) << c.vk;
        } else {
            ASSERT_EQ(q.size(), 1u) << c.vk;
            EXPECT_EQ(q[0].message, WM_CHAR);
            EXPECT_EQ(int(q[0].wParam), c.want) << c.vk;
        }
    }
    releaseAllKeys();
}

TEST(MessageTranslation, KeyParametersHaveTheWindowsLayout) {
    int64_t a = keyLParam('A', false, false, false);
    // The scan code is in bits 16 to 23 and the repeat count in the low word. Bit 30 tells an
    // auto-repeat from a first press, which the Tab handling depends on.
    EXPECT_EQ((a >> 16) & 0xff, 0x1E);
    EXPECT_EQ(a & 0xffff, 1);
    EXPECT_EQ((a >> 30) & 1, 0);
    EXPECT_EQ((keyLParam('A', true, false, false) >> 30) & 1, 1);
    int64_t up = keyLParam(VK_UP, false, false, false);
    EXPECT_EQ((up >> 16) & 0xff, 0x48);
    // The arrow keys share their scan codes with the number pad, so bit 24 is needed to tell Up
    // from the pad's 8.
    EXPECT_EQ((up >> 24) & 1, 1);
    int64_t release = keyLParam(VK_ESCAPE, false, true, false);
    EXPECT_EQ((release >> 16) & 0xff, 0x01);
    // A release sets bits 30 and 31 together: the key was down before and is now going up. Bit 30
    // is set even though the repeat argument is false.
    EXPECT_EQ((release >> 30) & 3, 3);
    EXPECT_EQ((keyLParam(VK_F10, false, false, true) >> 29) & 1, 1);
    // Mouse coordinates are signed 16-bit values.
    int64_t l = makeLParam(-3, 700);
    EXPECT_EQ(lParamX(l), -3);
    EXPECT_EQ(lParamY(l), 700);
}

TEST(MessageTranslation, TypedTextIsWindows1252OrUtf16) {
    drainQueue();
    setWideChars(false);
    postText("a\xc3\xa9\xe2\x82\xac\xe4\xb8\xad"); // a, e-acute, euro sign, a character 1252 lacks
    auto q = drainQueue();
    // Four characters go in and three messages come out: the one without a code in Windows-1252 is
    // dropped. The euro sign becomes 0x80 there.
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].wParam, uint64_t('a'));
    EXPECT_EQ(q[1].wParam, 0xE9u);
    EXPECT_EQ(q[2].wParam, 0x80u);
    setWideChars(true);
    // The last character lies beyond 16 bits, so it is sent as the surrogate pair D83D DE00. Three
    // characters therefore make four messages.
    postText("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    q = drainQueue();
    // The mode is global, so it is reset before the ASSERT can leave the test.
    setWideChars(false);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].wParam, 0xE9u);
    EXPECT_EQ(q[1].wParam, 0x20ACu);
    EXPECT_EQ(q[2].wParam, 0xD83Du);
    EXPECT_EQ(q[3].wParam, 0xDE00u);
}

TEST(MessageTranslation, PostedKeysCarryStateAndSystemKeys) {
    releaseAllKeys();
    drainQueue();
    // postKey updates the key state as well as the queue. Alt is therefore already down when
    // Return is posted, which makes Return a system key.
    postKey(VK_MENU, true, false);
    postKey(VK_RETURN, true, false);
    auto q = drainQueue();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1].message, WM_SYSKEYDOWN);
    EXPECT_TRUE(isKeyDown(VK_MENU));
    EXPECT_FALSE(translateMessage(q[1])); // no character under Alt
    // Return goes up while Alt is still held, so its release is a system message too. In the
    // opposite order Alt would no longer be down at that point.
    postKey(VK_RETURN, false, false);
    postKey(VK_MENU, false, false);
    q = drainQueue();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].message, WM_SYSKEYUP);
    EXPECT_FALSE(isKeyDown(VK_MENU));
    postKey('Q', true, true);
    q = drainQueue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].message, WM_KEYDOWN);
    // The third argument marks an auto-repeat and shows up as bit 30.
    EXPECT_EQ((q[0].lParam >> 30) & 1, 1);
    releaseAllKeys();
}
