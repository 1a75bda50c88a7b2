// The server's answers to the player's walking: the player's own position (0x20), a refused
// step (0x21) and a confirmed one (0x22).
#pragma once
#include <cstdint>

namespace PacketManager {

void HandlePlayerUpdate(const uint8_t* message, int32_t length); // 0x20
void HandleWalkRefused(const uint8_t* message, int32_t length);  // 0x21
void HandleWalkAccepted(const uint8_t* message, int32_t length); // 0x22

} // namespace PacketManager
