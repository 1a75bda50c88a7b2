// Where the mouse pointer is, for the software-cursor timer, which runs on a thread of its own.
#pragma once
#include <cstdint>

namespace plat {

// The pointer position in the main window's client coordinates; false when there is no
// window to ask. Headless runs report the position set below.
bool pointerPosition(int32_t& x, int32_t& y);
// The position a headless run reports (tests move the pointer with it).
void setHeadlessPointer(int32_t x, int32_t y);

// The longest time in milliseconds between the two presses of a double click.
constexpr uint32_t DOUBLE_CLICK_MS = 500;
inline uint32_t doubleClickTime() { return DOUBLE_CLICK_MS; }

} // namespace plat
