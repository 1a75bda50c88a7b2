#include "support/ui/InputDriver.h"

#include <algorithm>

#include "app/CApp.h"
#include "app/multcli.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/TestGumps.h"
#include "ui/MouseManager.h"

namespace kvtest {

namespace {
int64_t pointLParam(int32_t x, int32_t y) { return int64_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }
} // namespace

InputDriver::InputDriver(int32_t width, int32_t height) {
    resetRenderState(width, height);
    resetGumps();
    // Each driver starts its clock well after the last one ended, so that the program's
    // step references (kept across tests) lie in the past.
    static uint32_t s_start = 100000;
    s_start += 10000000;
    plat::setFakeClock(true, s_start);
    plat::setWindowProc(MainWndProc);
    Display::SetPresentTarget(&m_target);
    pump();
}

InputDriver::~InputDriver() {
    pump();
    // A key a test held down (Ctrl, Shift) is not held in the tests after it.
    for (uint32_t vk = 0; vk < 256; ++vk) plat::setKeyDown(vk, false);
    resetGumps();
    Display::SetPresentTarget(nullptr);
    plat::setWindowProc(nullptr);
    plat::setFakeClock(false);
}

void InputDriver::move(int32_t x, int32_t y) {
    plat::setHeadlessPointer(x, y);
    // What the cursor timer does at its next tick: the mouse learns where the pointer is.
    MouseManager::SetPosition(x, y);
    plat::postMessage(plat::WM_MOUSEMOVE, 0, pointLParam(x, y));
    pump();
}

void InputDriver::press(int32_t x, int32_t y, bool right) {
    move(x, y);
    plat::postMessage(right ? plat::WM_RBUTTONDOWN : plat::WM_LBUTTONDOWN, 0, pointLParam(x, y));
    pump();
}

void InputDriver::release(int32_t x, int32_t y, bool right) {
    move(x, y);
    plat::postMessage(right ? plat::WM_RBUTTONUP : plat::WM_LBUTTONUP, 0, pointLParam(x, y));
    pump();
}

void InputDriver::click(int32_t x, int32_t y, bool right) {
    press(x, y, right);
    release(x, y, right);
}

void InputDriver::key(uint32_t virtualKey, bool hold) {
    plat::postKey(virtualKey, true, false);
    if (!hold) plat::postKey(virtualKey, false, false);
    pump();
}

void InputDriver::text(const char* utf8) {
    plat::postText(utf8);
    pump();
}

void InputDriver::pump() {
    plat::Msg m;
    while (plat::peekMessage(m)) ProcessMessage(m);
}

void InputDriver::run(uint32_t ms) {
    while (ms > 0) {
        const uint32_t step = std::min<uint32_t>(ms, 10);
        plat::advanceFakeClock(step);
        ms -= step;
        CApp::Update(0);
        pump();
    }
}

} // namespace kvtest
