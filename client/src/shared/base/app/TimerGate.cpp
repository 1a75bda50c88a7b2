#include "app/TimerGate.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {
// The gate's lock lives for the whole process, so that a late timer tick during
// shutdown never touches a lock that is gone.
std::recursive_mutex g_gateLock;
uint32_t g_gateBusy = 0;

// Takes the gate without waiting; false when it is busy.
bool tryTake() {
    std::lock_guard<std::recursive_mutex> g(g_gateLock);
    if (g_gateBusy) return false;
    g_gateBusy = 1;
    return true;
}
} // namespace

void TakeTimerGate() {
    for (;;) {
        if (tryTake()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ReleaseTimerGate() {
    std::lock_guard<std::recursive_mutex> g(g_gateLock);
    g_gateBusy = 0;
}

bool IsTimerGateBusy() {
    std::lock_guard<std::recursive_mutex> g(g_gateLock);
    return g_gateBusy != 0;
}
