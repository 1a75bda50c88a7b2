// The server's target and world-state messages, built from their formats by the test
// shard: the weather (0x65), a target request (0x6C), a multi to place (0x99), an object
// list to place (0xB4), music (0x6D), a forced step (0x97), the season (0xBC) and the
// map-block check (0xC6); and the client's target answer (0x6C) as the server reads it.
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

// 0x6C: target type, cursor id, cursor flag (the other fields zero).
Bytes targetRequest(uint8_t type, uint32_t cursor, uint8_t flag = 0);
// 0x6D, 0x97, 0xBC, 0xC6.
Bytes playMusic(uint16_t song);
Bytes forcedStep(uint8_t direction);
Bytes season(uint8_t season, uint8_t soundFlag);
Bytes mapBlockCheck();

// The fields of a client's 0x6C; `ok` is false for a message of another id or length.
struct TargetAnswer {
    bool ok = false;
    uint8_t kind = 0, flag = 0;
    uint32_t cursor = 0, serial = 0;
    uint16_t x = 0, y = 0, z = 0, graphic = 0;
};
TargetAnswer readTargetAnswer(const Bytes& message);

} // namespace kvtest::shardmsg
