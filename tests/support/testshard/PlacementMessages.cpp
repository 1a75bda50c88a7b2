#include "support/testshard/PlacementMessages.h"

#include "support/testshard/TestShard.h"

namespace kvtest::shardmsg {

Bytes weather(uint8_t type, uint8_t count, int8_t temperature) {
    return fixedMessage(0x65, {type, count, uint8_t(temperature)});
}

Bytes multiPlacement(uint32_t cursor, uint16_t multi, int16_t x, int16_t y, int16_t z, uint8_t targetType) {
    Bytes b{targetType};
    put32(b, cursor);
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
    put16(b, declared);
    for (const ObjListComponent& c : components)
        for (uint16_t v : c) put16(b, v);
    return variableMessage(0xB4, b);
}

} // namespace kvtest::shardmsg
