// The server's placement-target and weather messages, built from their formats by the test
// shard: the weather (0x65), a multi to place (0x99) and an object list to place (0xB4).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "support/testshard/ShardMessages.h"

namespace kvtest::shardmsg {

// 0x65: type, count, temperature.
Bytes weather(uint8_t type, uint8_t count, int8_t temperature);
// 0x99: target type, cursor id, 12 unused bytes, multi id, x, y, z offsets.
Bytes multiPlacement(uint32_t cursor, uint16_t multi, int16_t x, int16_t y, int16_t z, uint8_t targetType = 1);
// 0xB4: target type, cursor id, x, y, z offsets, the count `declared` and the components
// given (five 16-bit values each: art, second value, x, y, z), whatever the count says.
using ObjListComponent = std::array<uint16_t, 5>;
Bytes objectListTarget(uint32_t cursor, int16_t x, int16_t y, int16_t z, uint16_t declared,
                       const std::vector<ObjListComponent>& components, uint8_t targetType = 0);

} // namespace kvtest::shardmsg
