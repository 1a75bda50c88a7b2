// Small services used all over the program: the processor clock, the staff-view query, the
// cursor reset after a pointer leaves a gump, and the error box.
#pragma once
#include <cstdint>

// The processor clock in MHz, 0 when the system does not tell it.
uint32_t GetProcessorMHz();
// Always false: every caller takes its ordinary-player branch.
bool IsStaffView();
// Cursor ids 1-8 and 31-38 reset the cursor to 0, every other id to the normal cursor 17.
void SetDefaultCursor(int cursorId);
// A message box with an OK button; with `fatal` set the program then ends with exit code 1.
void ShowErrorBox(const char* text, const char* caption, bool fatal);
