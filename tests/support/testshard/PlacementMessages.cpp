/*
 * Turns target and world-state values into server messages, and reads the client's target answer
 * back into a struct. The builders lay out big-endian fields and leave the framing to fixedMessage
 * or variableMessage; signed offsets travel as their 16-bit two's complement, so -2 is sent as
 * 0xFFFE.
 */
#include "support/testshard/PlacementMessages.h"

#include "support/testshard/TestShard.h"

namespace kvtest::shardmsg {

Bytes weather(uint8_t type, uint8_t count, int8_t temperature) {
    return fixedMessage(0x65, {type, count, uint8_t(temperature)});
}

Bytes multiPlacement(uint32_t cursor, uint16_t multi, int16_t x, int16_t y, int16_t z, uint8_t targetType) {
    Bytes b{targetType};
    put32(b, cursor);
    // The 12 unused bytes are appended as zeros and take the body from 5 to 17 bytes, which puts
    // multi right behind them.
    b.resize(b.size() + 12);
    put16(b, multi);
    put16(b, uint16_t(x));
    put16(b, uint16_t(y));
    put16(b, uint16_t(z));
    return fixedMessage(0x99, b);
}

Bytes objectListTarget(uint32_t cursor, int16_t x, int16_t y, int16_t z, uint16_t declared,
                       const std::vector<ObjListComponent>& components, uint8_t targetType) {
    Bytes b{targetType};
    put32(b, cursor);
    put16(b, uint16_t(x));
    put16(b, uint16_t(y));
    put16(b, uint16_t(z));
    // The count is sent as given and never compared with components: 3 with one component still
    // sends just 10 bytes of them.
    put16(b, declared);
    for (const ObjListComponent& c : components)
        for (uint16_t v : c) put16(b, v);
    return variableMessage(0xB4, b);
}

Bytes targetRequest(uint8_t type, uint32_t cursor, uint8_t flag) {
    Bytes b{type};
    put32(b, cursor);
    b.push_back(flag);
    return fixedMessage(0x6C, b);
}

Bytes playMusic(uint16_t song) {
    Bytes b;
    put16(b, song);
    return fixedMessage(0x6D, b);
}

Bytes forcedStep(uint8_t direction) { return fixedMessage(0x97, {direction}); }
Bytes season(uint8_t value, uint8_t soundFlag) { return fixedMessage(0xBC, {value, soundFlag}); }
Bytes mapBlockCheck() { return fixedMessage(0xC6); }

TargetAnswer readTargetAnswer(const Bytes& m) {
    TargetAnswer a;
    // The exact size is what makes the unchecked reads below valid, the last of which takes bytes
    // 17 and 18.
    if (m.size() != 19 || m[0] != 0x6C) return a;
    auto u16 = [&](size_t at) { return uint16_t(m[at] << 8 | m[at + 1]); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) << 16 | u16(at + 2); };
    a.ok = true;
    a.kind = m[1];
    a.cursor = u32(2);
    a.flag = m[6];
    a.serial = u32(7);
    a.x = u16(11);
    a.y = u16(13);
    a.z = u16(15);
    a.graphic = u16(17);
    return a;
}

} // namespace kvtest::shardmsg
