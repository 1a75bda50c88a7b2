/*
 * Lays out the login and world messages the shard sends, and picks walk requests out of what the
 * client sends. The builders append big-endian numbers and fixed-width texts to a body, which
 * fixedMessage or variableMessage then frames with the id. Character slots, cities and effect
 * fields have shared helpers, so a change there reaches each message that uses them.
 */
#include "support/testshard/ShardMessages.h"

namespace kvtest::shardmsg {

// Takes 32 bits but sends the low 16, high byte first, so callers can pass wider values without a
// cast.
void put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
// 0x12345678 becomes 0x1234 and then 0x5678, that is the bytes 12 34 56 78.
void put32(Bytes& out, uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

namespace {
void putSlots(Bytes& out, const std::vector<Character>& characters) {
    // Five slots of 60 bytes are written whatever the list holds: missing characters become zeros
    // and those past the fifth are left out. The callers' count byte still gives the list's full
    // size, so 7 characters send a count of 7 with five slots.
    for (size_t i = 0; i < 5; ++i) {
        const Character none;
        const Character& c = i < characters.size() ? characters[i] : none;
        putText(out, c.name, 30);
        putText(out, c.password, 30);
    }
}
void putCities(Bytes& out, const std::vector<City>& cities) {
    // The count is one byte while every city is written, so the two agree up to 255 cities.
    out.push_back(static_cast<uint8_t>(cities.size()));
    for (const City& c : cities) {
        out.push_back(c.index);
        putText(out, c.town, 31);
        putText(out, c.area, 31);
    }
}
} // namespace

void putText(Bytes& out, const std::string& text, size_t width) {
    // A text of width bytes or more fills the field and leaves no closing zero.
    for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

Bytes loginRefused(uint8_t reason) { return fixedMessage(0x82, {reason}); }
Bytes characterRefused(uint8_t reason) { return fixedMessage(0x85, {reason}); }

Bytes serverList(uint8_t nextKey, const std::vector<Server>& servers, int countField) {
    Bytes body;
    body.push_back(nextKey);
    // Zero is a valid replacement, and only a negative countField selects the real number. The
    // servers are written in full either way.
    put16(body, countField >= 0 ? static_cast<uint32_t>(countField) : static_cast<uint32_t>(servers.size()));
    for (const Server& s : servers) {
        put16(body, s.index);
        putText(body, s.name, 32);
        body.push_back(s.percentFull);
        body.push_back(static_cast<uint8_t>(s.timeZone));
        put32(body, s.address);
    }
    return variableMessage(0xA8, body);
}

Bytes relay(uint32_t address, uint16_t port, uint32_t key) {
    Bytes body;
    put32(body, address);
    put16(body, port);
    put32(body, key);
    return fixedMessage(0x8C, body);
}

Bytes characterList(const std::vector<Character>& characters, const std::vector<City>& cities) {
    Bytes body;
    body.push_back(static_cast<uint8_t>(characters.size()));
    putSlots(body, characters);
    putCities(body, cities);
    return variableMessage(0xA9, body);
}

Bytes combinedList(uint8_t nextKey, const std::vector<Character>& characters, const std::vector<Server>& servers,
                   const std::vector<City>& cities) {
    Bytes body;
    body.push_back(static_cast<uint8_t>(characters.size()));
    body.push_back(nextKey);
    putSlots(body, characters);
    body.push_back(static_cast<uint8_t>(servers.size()));
    for (const Server& s : servers) {
        // This message carries just the low byte of the index and 16 bytes of the name, where
        // serverList sends 16 bits and 32 bytes.
        body.push_back(static_cast<uint8_t>(s.index));
        putText(body, s.name, 16);
    }
    putCities(body, cities);
    return variableMessage(0x81, body);
}

Bytes characterUpdate(const std::vector<Character>& characters) {
    Bytes body;
    body.push_back(static_cast<uint8_t>(characters.size()));
    putSlots(body, characters);
    return variableMessage(0x86, body);
}

Bytes loginConfirm(const Placement& p) {
    Bytes body;
    put32(body, p.serial);
    put32(body, 0);
    put16(body, p.body);
    put16(body, static_cast<uint16_t>(p.x));
    put16(body, static_cast<uint16_t>(p.y));
    put16(body, static_cast<uint16_t>(p.z));
    body.push_back(p.direction);
    body.push_back(p.area);
    put32(body, 0);
    put16(body, p.areaX);
    put16(body, p.areaY);
    put16(body, p.areaWidth);
    put16(body, p.areaHeight);
    return fixedMessage(0x1B, body);
}

Bytes loginComplete() { return fixedMessage(0x55); }
Bytes globalLight(uint8_t level) { return fixedMessage(0x4F, {level}); }
Bytes timeOfDay(uint8_t hour, uint8_t minute, uint8_t second) { return fixedMessage(0x5B, {hour, minute, second}); }

Bytes playerUpdate(const PlayerUpdate& p) {
    Bytes body;
    put32(body, p.serial);
    put16(body, p.body);
    body.push_back(0);
    put16(body, p.hue);
    body.push_back(p.status);
    put16(body, p.x);
    put16(body, p.y);
    put16(body, p.area);
    body.push_back(p.direction);
    body.push_back(uint8_t(p.z));
    return fixedMessage(0x20, body);
}

Bytes walkRefused(uint8_t sequence, uint16_t x, uint16_t y, uint8_t direction, int8_t z) {
    Bytes body{sequence};
    put16(body, x);
    put16(body, y);
    body.push_back(direction);
    body.push_back(uint8_t(z));
    return fixedMessage(0x21, body);
}

Bytes walkAccepted(uint8_t sequence, int8_t notoriety) { return fixedMessage(0x22, {sequence, uint8_t(notoriety)}); }

WalkRead readWalk(TestShard& shard, WalkRequest& out, int timeoutMs, std::vector<Bytes>* others) {
    Bytes m;
    // Each receive gets the full timeoutMs, so the whole wait can be longer when other messages
    // keep arriving. out is written only when the result is Step.
    while (shard.receiveMessage(m, timeoutMs)) {
        if (m.size() == 7 && m[0] == 0x02) {
            // The top bit of the direction byte means running: 0x83 gives direction 3 with running
            // true.
            out.direction = uint8_t(m[1] & 0x7f);
            out.running = (m[1] & 0x80) != 0;
            out.sequence = m[2];
            out.key = uint32_t(m[3]) << 24 | uint32_t(m[4]) << 16 | uint32_t(m[5]) << 8 | m[6];
            return WalkRead::Step;
        }
        // The size tells the client's 3-byte request apart; it is not added to others.
        if (m.size() == 3 && m[0] == 0x22) return WalkRead::Resync;
        if (others) others->push_back(m);
    }
    return WalkRead::None;
}
namespace {
// Writes 27 bytes, which with the id make the 28 that both effect messages share. huedEffect
// appends its two 32-bit fields behind them, so new fields must not be added here for one message
// alone.
Bytes effectBody(const Effect& e) {
    Bytes b{e.type};
    put32(b, e.source);
    put32(b, e.target);
    put16(b, e.graphic);
    put16(b, uint16_t(e.fromX));
    put16(b, uint16_t(e.fromY));
    b.push_back(uint8_t(e.fromZ));
    put16(b, uint16_t(e.toX));
    put16(b, uint16_t(e.toY));
    b.push_back(uint8_t(e.toZ));
    b.insert(b.end(), {e.speed, e.duration, e.reverse, e.pingPong, e.fixedDirection, e.explode});
    return b;
}
} // namespace

Bytes graphicEffect(const Effect& e) { return fixedMessage(0x70, effectBody(e)); }

Bytes huedEffect(const Effect& e) {
    Bytes b = effectBody(e);
    put32(b, uint32_t(e.hue));
    put32(b, uint32_t(e.renderMode));
    return fixedMessage(0xC0, b);
}

Bytes mobileAnimation(uint32_t serial, uint16_t action, uint16_t frames, uint16_t repeat, uint8_t backward,
                      uint8_t pingPong, uint8_t delay) {
    Bytes b;
    put32(b, serial);
    put16(b, action);
    put16(b, frames);
    put16(b, repeat);
    b.insert(b.end(), {backward, pingPong, delay});
    return fixedMessage(0x6E, b);
}

Bytes effectSequence(uint8_t count) { return fixedMessage(0x7B, Bytes{count}); }

Bytes playSound(uint8_t mode, uint16_t sound, int16_t x, int16_t y, int16_t z) {
    Bytes b{mode};
    put16(b, sound);
    // A fixed zero field stands between the sound and the position and has no parameter.
    put16(b, 0);
    put16(b, uint16_t(x));
    put16(b, uint16_t(y));
    put16(b, uint16_t(z));
    return fixedMessage(0x54, b);
}

} // namespace kvtest::shardmsg
