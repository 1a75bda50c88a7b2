// The timer gate keeps the software-cursor timer from running while music and streamed
// sound call the audio services, and makes those callers wait while a cursor tick runs.
#pragma once
#include <cstdint>
#include <cstddef>

// Waits (in 1 ms sleeps) until the gate is free, then holds it.
void TakeTimerGate();
void ReleaseTimerGate();
// True while the gate is held (by a caller of TakeTimerGate or by a running cursor tick).
bool IsTimerGateBusy();

// The software cursor's 25 ms timer callback, on the timer's thread: unless the gate is
// busy, follows the pointer with the software cursor and redraws it when it moved or
// changed its shape. It acts only for the timer whose id the window procedure keeps
// (cursorTimerId) and the user data 1.
void CursorTimerProc(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t reserved1, uintptr_t reserved2);
