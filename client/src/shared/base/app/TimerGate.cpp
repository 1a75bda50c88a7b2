#include "app/TimerGate.h"

#include "app/multcli.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "ui/MouseManager.h"

#include <mutex>

namespace {
// The gate's lock lives for the whole process, so that a late timer tick during
// shutdown never touches a lock that is gone.
std::recursive_mutex g_gateLock;
uint32_t g_gateBusy = 0;
// Set while a cursor tick does its work (only the timer's thread touches it).
uint32_t g_cursorReentry = 0;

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
        plat::sleepMs(1);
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

void CursorTimerProc(uint32_t timerId, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
    // Music or sound hold the gate, or a tick still runs: skip this one.
    if (!tryTake()) return;
    if (timerId == cursorTimerId && user == 1 && !g_cursorReentry) {
        g_cursorReentry = 1;
        int32_t px = 0, py = 0;
        if (plat::pointerPosition(px, py)) {
            int32_t hx = 0, hy = 0;
            MouseManager::GetHotSpotPosition(hx, hy);
            MouseManager::UpdateCursorShape();
            if (px != hx || py != hy || MouseManager::CursorChanged()) {
                MouseManager::SetPosition(px, py);
                MouseManager::DrawSoftwareCursor(1);
            }
        }
        g_cursorReentry = 0;
    }
    ReleaseTimerGate();
}
