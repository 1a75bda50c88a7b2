// Small services used all over the program: the processor clock, the staff-view query and
// the error box. (The cursor reset after a pointer leaves a gump, SetDefaultCursor, is the
// mouse manager's: the controls that call it live below this layer.)
#pragma once
#include <cstdint>

// The processor clock in MHz, 0 when the system does not tell it.
uint32_t GetProcessorMHz();
// Always false. Nothing asks it: with the answer fixed, only the ordinary-player branches
// of the game view, the object drawing and the gumps are built.
bool IsStaffView();
// A message box with an OK button; with `fatal` set the program then ends with exit code 1.
void ShowErrorBox(const char* text, const char* caption, bool fatal);
