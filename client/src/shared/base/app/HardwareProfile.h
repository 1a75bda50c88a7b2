// The survey of the computer that the client reports to the login server (message 0xA4)
// and the copy of the last report kept in the registry under "HWProfile".
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int HW_DESCRIPTION_SIZE = 32;

struct HardwareProfile {
    uint8_t processorType = 0;   // 1 = 386, 2 = 486, 3 = 586, 4 = any other
    uint16_t processorClock = 0; // MHz; 0 above 750
    uint8_t nProcessors = 0;
    char szVideoCardDescrip1[HW_DESCRIPTION_SIZE] = {};
    char szVideoCardDescrip2[HW_DESCRIPTION_SIZE] = {};
    char szModemManufacturer[HW_DESCRIPTION_SIZE] = {};
    char szModemDescrip[HW_DESCRIPTION_SIZE] = {};
    uint16_t totalRAMInMB = 0;
    uint16_t largestPartitionInMB = 0;
    int32_t timeZoneBias = 0; // minutes, positive west of Greenwich
};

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

