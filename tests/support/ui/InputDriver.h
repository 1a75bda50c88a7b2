// Drives the program's input the way the window system does: pointer moves, button presses,
// keys and typed text become window messages that go through the real ProcessMessage and
// window procedure; time moves on the fake clock, each step running CApp::Update; frames go
// into a MemoryPresentTarget that the test reads back.
#pragma once
#include <cstdint>

#include "platform/PresentTarget.h"

namespace kvtest {

class InputDriver {
public:
    // A back buffer of width x height with the gump framework started fresh, the fake clock on
    // and the main window procedure taking the messages.
    explicit InputDriver(int32_t width = 640, int32_t height = 480);
    // Lets go of every key still held, and of the gumps, the clock and the window procedure.
    ~InputDriver();
    InputDriver(const InputDriver&) = delete;
    InputDriver& operator=(const InputDriver&) = delete;

    plat::MemoryPresentTarget& target() { return m_target; }

    // The pointer moves to a client point: the headless pointer, WM_MOUSEMOVE, and the
    // position the cursor timer would store at its next tick.
    void move(int32_t x, int32_t y);
    void press(int32_t x, int32_t y, bool right = false);
    void release(int32_t x, int32_t y, bool right = false);
    void click(int32_t x, int32_t y, bool right = false);
    // A key going down (and up again unless `hold`), with the characters it makes.
    void key(uint32_t virtualKey, bool hold = false);
    void text(const char* utf8);
    // Runs every queued message through ProcessMessage.
    void pump();
    // Moves the fake clock on by `ms` in steps of at most 10 ms, running CApp::Update (with
    // drawing) after each step, and pumps the messages the steps posted.
    void run(uint32_t ms);

private:
    plat::MemoryPresentTarget m_target;
};

} // namespace kvtest
