// What the connections use of the messenger: its state, its user number and the handler
// of one received line.
#pragma once
#include <cstdint>

// State of the messenger mailbox; 0 = not available.
extern int32_t MessengerState;
// The messenger user number, -1 until known; the reconnect step waits for it.
extern int32_t MessengerUserNumber;

// Handles one zero-terminated line of 16-bit text (low byte first) at the start of
// `buffer`; `length` counts its bytes with the terminator.
void HandleMessengerLine(const uint8_t* buffer, int32_t length);
