// The timer gate keeps the software-cursor timer from running while music and streamed
// sound call the audio services, and makes those callers wait while a cursor tick runs.
#pragma once
#include <cstdint>

// Waits (in 1 ms sleeps) until the gate is free, then holds it.
void TakeTimerGate();
void ReleaseTimerGate();
// True while the gate is held (by a caller of TakeTimerGate or by a running cursor tick).
bool IsTimerGateBusy();

// The id of the software cursor's 25 ms timer, kept by the window procedure when it starts
// the timer (0 when none runs).
extern uint32_t CursorTimerId;
// The timer's callback, on the timer's thread: unless the gate is busy, follows the
// pointer with the software cursor and redraws it when it moved or changed its shape.
// It acts only for the kept timer id and user data 1.
void CursorTimerProc(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t reserved1, uintptr_t reserved2);
