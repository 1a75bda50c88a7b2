#include "support/testshard/ObjectWindowMessages.h"

#include "support/testshard/TestShard.h"

namespace kvtest::shardmsg {

namespace {
void putText(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
} // namespace

Bytes mapPin(uint32_t map, uint8_t action, uint8_t pin, uint16_t x, uint16_t y) {
    Bytes b;
    put32(b, map);
    b.push_back(action);
    b.push_back(pin);
    put16(b, x);
    put16(b, y);
    return fixedMessage(0x56, b);
}

Bytes secureTrade(uint8_t action, uint32_t serial, uint32_t first, uint32_t second, const std::string& name,
                  bool nameFlag) {
    Bytes b{action};
    put32(b, serial);
    put32(b, first);
    put32(b, second);
    b.push_back(nameFlag ? 1 : 0);
    if (nameFlag) {
        putText(b, name);
        b.push_back(0);
    }
    return variableMessage(0x6F, b);
}

Bytes buyList(uint32_t container, const std::vector<BuyEntry>& entries, int declared) {
    Bytes b;
    put32(b, container);
    b.push_back(uint8_t(declared < 0 ? entries.size() : size_t(declared)));
    for (const BuyEntry& e : entries) {
        put32(b, e.price);
        const size_t n = e.lengthField < 0 ? e.name.size() + 1 : size_t(e.lengthField);
        b.push_back(uint8_t(n));
        std::string field = e.name + '\0';
        field.resize(n, '\0');
        putText(b, field);
    }
    return variableMessage(0x74, b);
}

Bytes sign(uint32_t serial, uint16_t art, const std::string& first, const std::string& second, int firstLength,
           int secondLength) {
    Bytes b;
    put32(b, serial);
    put16(b, art);
    put16(b, uint16_t(firstLength < 0 ? first.size() : size_t(firstLength)));
    putText(b, first);
    put16(b, uint16_t(secondLength < 0 ? second.size() : size_t(secondLength)));
    putText(b, second);
    return variableMessage(0x8B, b);
}

Bytes dyeRequest(uint32_t tub, uint16_t value, uint16_t graphic) {
    Bytes b;
    put32(b, tub);
    put16(b, value);
    put16(b, graphic);
    return fixedMessage(0x95, b);
}

Bytes sellList(uint32_t vendor, const std::vector<SellEntry>& entries, int declared) {
    Bytes b;
    put32(b, vendor);
    put16(b, uint16_t(declared < 0 ? entries.size() : size_t(declared)));
    for (const SellEntry& e : entries) {
        put32(b, e.serial);
        put16(b, e.graphic);
        put16(b, e.hue);
        put16(b, e.amount);
        put16(b, e.price);
        put16(b, uint16_t(e.lengthField < 0 ? e.name.size() : size_t(e.lengthField)));
        putText(b, e.name);
    }
    return variableMessage(0x9E, b);
}

} // namespace kvtest::shardmsg
