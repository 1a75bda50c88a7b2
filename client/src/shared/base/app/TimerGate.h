// The timer gate keeps the software-cursor timer from running while music and streamed
// sound call the audio services, and makes those callers wait while a cursor tick runs.
#pragma once
#include <cstdint>

// Waits (in 1 ms sleeps) until the gate is free, then holds it.
void TakeTimerGate();
void ReleaseTimerGate();
// True while the gate is held (by a caller of TakeTimerGate or by a running cursor tick).
bool IsTimerGateBusy();
