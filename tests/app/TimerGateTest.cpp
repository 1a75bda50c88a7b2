// The timer gate between the cursor timer and the audio services, and the object tracker.
#include "core/MemoryManager.h"
#include "core/ObjectTracker.h"
#include "app/TimerGate.h"

#include "app/multcli.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "ui/MouseManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

TEST(TimerGate, TakeWaitsUntilTheHolderReleases) {
    ASSERT_FALSE(IsTimerGateBusy());
    TakeTimerGate();
    EXPECT_TRUE(IsTimerGateBusy());
    std::atomic<bool> taken{false};
    std::thread other([&] {
        TakeTimerGate();
        taken = true;
        ReleaseTimerGate();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken.load()); // still waiting for the first holder
    ReleaseTimerGate();
    other.join();
    EXPECT_TRUE(taken.load());
    EXPECT_FALSE(IsTimerGateBusy());
}

TEST(CursorTimer, FollowsThePointerOnlyWhileTheGateIsFree) {
    cursorTimerId = 7;
    MouseManager::SetPosition(0, 0);
    plat::setHeadlessPointer(120, 45);

    // Music holds the gate (eight ticks of 25 ms in 200 ms): the cursor stays put and the
    // ticks leave the holder's gate alone.
    TakeTimerGate();
    for (int tick = 0; tick < 8; ++tick) CursorTimerProc(7, 0, 1, 0, 0);
    int32_t x = -1, y = -1;
    MouseManager::GetPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(IsTimerGateBusy());
    ReleaseTimerGate();

    // The first tick afterwards follows the pointer and leaves the gate free.
    CursorTimerProc(7, 0, 1, 0, 0);
    MouseManager::GetPosition(x, y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 45);
    EXPECT_FALSE(IsTimerGateBusy());
    cursorTimerId = 0;
}

TEST(CursorTimer, OtherTimersAndUserDataDoNothing) {
    cursorTimerId = 7;
    MouseManager::SetPosition(3, 4);
    plat::setHeadlessPointer(50, 60);
    CursorTimerProc(7, 0, 2, 0, 0); // user data other than 1
    CursorTimerProc(8, 0, 1, 0, 0); // not the window's timer
    int32_t x = -1, y = -1;
    MouseManager::GetPosition(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_FALSE(IsTimerGateBusy()); // taken and given back
    TakeTimerGate();                 // and so free for the next holder
    ReleaseTimerGate();
    cursorTimerId = 0;
}

namespace {

// The window's cursor timer, started as the window's creation starts it (the cursor at 0, 0);
// its id, 0 when none started.
uint32_t startCursorTimer() {
    MouseManager::SetPosition(0, 0);
    plat::setHeadlessPointer(0, 0);
    MainWndProc(plat::WM_CREATE, 0, 0);
    std::lock_guard<std::recursive_mutex> lock(DisplayLock);
    return cursorTimerId;
}

// Stopped as the program stops it: flagged under the display lock, joined outside it.
void stopCursorTimer(uint32_t id) {
    {
        std::lock_guard<std::recursive_mutex> lock(DisplayLock);
        plat::requestTimerStop(id);
        cursorTimerId = 0;
    }
    plat::killTimer(id);
}

} // namespace

// The window's cursor timer on its own thread: it follows the pointer while the main thread
// takes and gives back the gate as the sound services do.
TEST(CursorTimer, TicksOnItsOwnThreadBesideTheMainThread) {
    const uint8_t mouseThread = MouseThread;
    MouseThread = 1;
    const uint32_t id = startCursorTimer();
    ASSERT_NE(id, 0u);
    for (int32_t step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        plat::setHeadlessPointer(10 * step, 7 * step);
        int32_t x = -1, y = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            TakeTimerGate();
            ReleaseTimerGate();
            MouseManager::GetPosition(x, y);
            if (x == 10 * step && y == 7 * step) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(x, 10 * step);
        EXPECT_EQ(y, 7 * step);
    }
    stopCursorTimer(id);
    EXPECT_FALSE(IsTimerGateBusy());
    MouseThread = mouseThread;
}

// The window is resized while the cursor timer ticks on its thread: the size and the play
// area's offsets that the ticks read are changed under the display lock they tick under.
TEST(CursorTimer, TheWindowResizesWhileItTicks) {
    const uint8_t mouseThread = MouseThread, allowResize = AllowWindowResize;
    MouseThread = 1;
    AllowWindowResize = 1;
    const uint32_t id = startCursorTimer();
    ASSERT_NE(id, 0u);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    for (int32_t step = 0; std::chrono::steady_clock::now() < until; ++step) {
        const int32_t w = 640 + 4 * (step % 40), h = 480 + 4 * (step % 30);
        plat::setHeadlessPointer(step % 600, (3 * step) % 440);
        MainWndProc(plat::WM_SIZE, 0, int64_t(uint32_t(w) | (uint32_t(h) << 16)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stopCursorTimer(id);
    EXPECT_EQ(BackBuffer.width % 4, 0);
    EXPECT_GE(BackBuffer.width, 640);
    MainWndProc(plat::WM_SIZE, 0, int64_t(640 | (480 << 16)));
    MouseThread = mouseThread;
    AllowWindowResize = allowResize;
}

TEST(ObjectTracker, LivenessOfPointers) {
    int object = 0;
    EXPECT_TRUE(ObjectTracker::IsLive(&object));
    EXPECT_FALSE(ObjectTracker::IsLive(nullptr));
    EXPECT_FALSE(ObjectTracker::IsLive(reinterpret_cast<const void*>(MemoryManager::FREED_POINTER)));

    CreateObjectTracker();
    ASSERT_NE(g_pObjectTracker, nullptr);
    // Registration records nothing: the list stays empty.
    g_pObjectTracker->Register(&object);
    g_pObjectTracker->Register(nullptr);
    EXPECT_TRUE(g_pObjectTracker->Empty());
    EXPECT_TRUE(ObjectTracker::IsLive(&object));
    DestroyObjectTracker();
    EXPECT_EQ(g_pObjectTracker, nullptr);
    DestroyObjectTracker(); // a second destroy at exit is harmless
}
