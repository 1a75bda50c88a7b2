// The server messages that feed the player's status, skills, combat target, following,
// personal light, the game clock and the login errors, and the staff data messages this
// client receives and ignores. Each handler gets the whole message (a variable-length
// message's length field already in host order); app installs them in the message table.
#pragma once
#include <cstdint>

namespace PacketManager {

void HandleMobileStatus(const uint8_t* message, int32_t length);   // 0x11
void HandleFollow(const uint8_t* message, int32_t length);         // 0x15
void HandleAttackGranted(const uint8_t* message, int32_t length);  // 0x30
void HandleAttackEnded(const uint8_t* message, int32_t length);    // 0x31
void HandlePathfind(const uint8_t* message, int32_t length);       // 0x38
void HandleSkills(const uint8_t* message, int32_t length);         // 0x3A
void HandleBuyResult(const uint8_t* message, int32_t length);      // 0x3B
void HandlePersonalLight(const uint8_t* message, int32_t length);  // 0x4E
void HandleErrorCode(const uint8_t* message, int32_t length);      // 0x53
void HandleRegionData(const uint8_t* message, int32_t length);     // 0x57
void HandleTimeOfDay(const uint8_t* message, int32_t length);      // 0x5B
// 0x3E-0x45, 0x92, 0x94: read by their length and dropped; nothing of the data files is
// replaced.
void HandleStaffData(const uint8_t* message, int32_t length);

} // namespace PacketManager
