// The server's messages of the login exchange, built from their formats by the test shard
// itself: the shard lists, the relay, the character lists, the refusals and the login
// confirmation, and the world messages a login ends with.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/testshard/TestShard.h"

namespace kvtest::shardmsg {

struct Server {
    uint16_t index = 0;
    std::string name;
    uint8_t percentFull = 0;
    int8_t timeZone = 0;
    uint32_t address = 0;
};
struct Character {
    std::string name;
    std::string password;
};
struct City {
    uint8_t index = 0;
    std::string town;
    std::string area;
};
struct Placement {
    uint32_t serial = 0;
    uint16_t body = 0x190;
    int16_t x = 0, y = 0, z = 0;
    uint8_t direction = 0;
    uint8_t area = 0;
    uint16_t areaX = 0, areaY = 0, areaWidth = 6144, areaHeight = 4096;
};

// Big-endian fields.
void put16(Bytes& out, uint32_t v);
void put32(Bytes& out, uint32_t v);

// A fixed-width text field: the text cut to `width` bytes, zero-padded.
void putText(Bytes& out, const std::string& text, size_t width);
// Big-endian 16- and 32-bit fields (the low bits of v).
void put16(Bytes& out, uint32_t v);
void put32(Bytes& out, uint32_t v);

// 0x82 / 0x85 with a reason.
Bytes loginRefused(uint8_t reason);
Bytes characterRefused(uint8_t reason);
// 0xA8. `countField` replaces the 16-bit count (default: the number of servers).
Bytes serverList(uint8_t nextKey, const std::vector<Server>& servers, int countField = -1);
// 0x8C.
Bytes relay(uint32_t address, uint16_t port, uint32_t key);
// 0xA9: up to five characters, the rest empty; the start cities.
Bytes characterList(const std::vector<Character>& characters, const std::vector<City>& cities);
// 0x81: character count, next key, five slots, servers (index byte, 16-byte name), cities.
Bytes combinedList(uint8_t nextKey, const std::vector<Character>& characters, const std::vector<Server>& servers,
                   const std::vector<City>& cities);
// 0x86.
Bytes characterUpdate(const std::vector<Character>& characters);
// 0x1B.
Bytes loginConfirm(const Placement& p);
// 0x55, 0x4F global light, 0x5B time of day.
Bytes loginComplete();
Bytes globalLight(uint8_t level);
Bytes timeOfDay(uint8_t hour, uint8_t minute, uint8_t second);

// The answers to the player's walking: 0x20 the player's position, 0x21 a refused step
// with the true position, 0x22 a confirmed step with the player's notoriety.
struct PlayerUpdate {
    uint32_t serial = 0;
    uint16_t body = 0x190;
    uint16_t hue = 0;
    uint8_t status = 0;
    uint16_t x = 0, y = 0;
    uint16_t area = 0;
    uint8_t direction = 0;
    int8_t z = 0;
};
Bytes playerUpdate(const PlayerUpdate& p);
Bytes walkRefused(uint8_t sequence, uint16_t x, uint16_t y, uint8_t direction, int8_t z);
Bytes walkAccepted(uint8_t sequence, int8_t notoriety);

// A walk request (0x02) as the shard reads it.
struct WalkRequest {
    uint8_t direction = 0; // without the running bit
    bool running = false;
    uint8_t sequence = 0;
    uint32_t key = 0;
};
// Reads client messages until a walk request or a resynchronisation request (0x22); the
// messages read on the way are appended to `others` when given. None on time-out.
enum class WalkRead { Step, Resync, None };
WalkRead readWalk(TestShard& shard, WalkRequest& out, int timeoutMs = 3000, std::vector<Bytes>* others = nullptr);
// The effect messages. 0x70 and 0xC0 share their first 28 bytes.
struct Effect {
    uint8_t type = 0; // 0 moving, 1 lightning, 2 fixed at the source point, 3 fixed on the source
    uint32_t source = 0, target = 0;
    uint16_t graphic = 0;
    int16_t fromX = 0, fromY = 0;
    int8_t fromZ = 0;
    int16_t toX = 0, toY = 0;
    int8_t toZ = 0;
    uint8_t speed = 0, duration = 0, reverse = 0, pingPong = 0, fixedDirection = 0, explode = 0;
    int32_t hue = 0, renderMode = 0; // 0xC0 only
};
Bytes graphicEffect(const Effect& e);
Bytes huedEffect(const Effect& e);
// 0x6E: a mobile's action.
Bytes mobileAnimation(uint32_t serial, uint16_t action, uint16_t frames, uint16_t repeat, uint8_t backward,
                      uint8_t pingPong, uint8_t delay);
// 0x7B: 0 starts recording a sequence, 1..255 plays it that many times.
Bytes effectSequence(uint8_t count);
// 0x54: a sound at a map point (mode 0: the looping ambient sound).
Bytes playSound(uint8_t mode, uint16_t sound, int16_t x, int16_t y, int16_t z);

} // namespace kvtest::shardmsg
