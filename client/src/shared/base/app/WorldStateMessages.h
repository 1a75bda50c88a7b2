// The server messages that start the placement target (a multi at 0x99, an object list at
// 0xB4), change the weather (0x65) and confirm war mode (0x72). Installed by the composition root.
#pragma once
#include <cstdint>

namespace WorldStateMessages {

// 0x65 (4 bytes): type, count, temperature (signed), handed to the weather.
void HandleWeather(const uint8_t* message, int32_t length);
// 0x99 (26 bytes): target type, cursor id, 12 unused bytes, multi id, x, y, z offsets.
void HandleMultiPlacement(const uint8_t* message, int32_t length);
// 0xB4 (variable): target type, cursor id, x, y, z offsets, a count and that many
// components of five 16-bit values.
void HandleObjListTarget(const uint8_t* message, int32_t length);

// 0x72 (5 bytes): the war flag the server confirms and the three fighting-style bytes,
// which are kept.
void HandleWarMode(const uint8_t* message, int32_t length);

// Installs the handlers.
void Install();

} // namespace WorldStateMessages
