// A small debug text surface of 80 by 25 character cells; nothing shows it.
#pragma once
#include <cstdint>

namespace MonochromeMonitor {
void clear();
void setMode(int mode);
void putchar(char c);
// Read access for tests.
const uint8_t* buffer();
int cursorColumn();
int cursorRow();
} // namespace MonochromeMonitor
