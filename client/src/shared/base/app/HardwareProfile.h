// The survey of the computer that the client reports to the login server (message 0xA4)
// and the copy of the last report kept in the registry under "HWProfile".
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/ClientMessages.h" // the record itself: the fields of message 0xA4

// Fills the record from the system. False when the time-zone information cannot be read
// (the fields after nProcessors then stay as they were).
bool GetHardwareProfile(HardwareProfile& profile);
// True when the registry holds every value of a stored record (read into `profile`).
bool LoadHardwareProfile(HardwareProfile& profile);
// True when every value was written.
bool SaveHardwareProfile(const HardwareProfile& profile);
// The time-zone bias in whole hours (truncated toward zero), kept by the last
// GetHardwareProfile for the server-list handlers.
int GetTimeZoneHours();

