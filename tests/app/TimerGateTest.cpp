// The timer gate between the cursor timer and the audio services, and the object tracker.
#include "app/MemoryManager.h"
#include "app/ObjectTracker.h"
#include "app/TimerGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

TEST(ObjectTracker, LivenessOfPointers) {
    int object = 0;
    EXPECT_TRUE(ObjectTracker::IsLive(&object));
    EXPECT_FALSE(ObjectTracker::IsLive(nullptr));
    EXPECT_FALSE(ObjectTracker::IsLive(reinterpret_cast<const void*>(MemoryManager::FREED_POINTER)));

    CreateObjectTracker();
    ASSERT_NE(g_pObjectTracker, nullptr);
    g_pObjectTracker->Register(&object);
    DestroyObjectTracker();
    EXPECT_EQ(g_pObjectTracker, nullptr);
    DestroyObjectTracker(); // a second destroy at exit is harmless
}
