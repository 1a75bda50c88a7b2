#include "net/PacketCodec.h"

#include "core/KVReport.h"
#include "net/MessageTable.h"
#include "net/PacketManager.h"

#include <cstring>

uint16_t PacketWriteCursor = 0;

uint16_t PacketHostLength(const uint8_t* message) {
    uint16_t v;
    std::memcpy(&v, message + 1, 2);
    return v;
}

void PacketSetHostLength(uint8_t* message, uint16_t length) { std::memcpy(message + 1, &length, 2); }

void PacketInit(uint8_t* message, uint8_t id) {
    message[0] = id;
    if (MessageIsVariable(id))
        PacketSetHostLength(message, 3);
    else
        PacketWriteCursor = 1;
}

uint16_t PacketGetLength(const uint8_t* message) {
    return MessageIsVariable(message[0]) ? PacketHostLength(message) : PacketWriteCursor;
}

void PacketSetLength(uint8_t* message, uint16_t position) {
    if (MessageIsVariable(message[0]))
        PacketSetHostLength(message, position);
    else
        PacketWriteCursor = position;
}

void PacketAddByte(uint8_t* message, uint8_t value) {
    uint16_t pos = PacketGetLength(message);
    message[pos] = value;
    PacketSetLength(message, static_cast<uint16_t>(pos + 1));
}

void PacketAddShort(uint8_t* message, uint16_t value) {
    uint16_t pos = PacketGetLength(message);
    bytes::put16be(message + pos, value);
    PacketSetLength(message, static_cast<uint16_t>(pos + 2));
}

void PacketAddLong(uint8_t* message, uint32_t value) {
    uint16_t pos = PacketGetLength(message);
    bytes::put32be(message + pos, value);
    PacketSetLength(message, static_cast<uint16_t>(pos + 4));
}

void PacketAddBytes(uint8_t* message, const void* data, int count) {
    if (count <= 0) return;
    uint16_t pos = PacketGetLength(message);
    std::memcpy(message + pos, data, static_cast<size_t>(count));
    PacketSetLength(message, static_cast<uint16_t>(pos + count));
}

int32_t PacketMessageLength(const uint8_t* message) {
    int id = message[0];
    if (!MessageIdKnown(id)) return 0;
    if (MessageIsVariable(id)) return PacketHostLength(message);
    return MessageTable[id].length;
}

namespace {

// The position of `count` bytes at reader offset `offset`, or null when they run past the
// message (reported).
const uint8_t* fieldAt(const uint8_t* message, int32_t offset, int32_t count, const char* who) {
    int32_t header = PacketManager::MessageHeaderSize(message[0]);
    int32_t length = PacketMessageLength(message);
    if (offset < 0 || count < 0 || header + static_cast<int64_t>(offset) + count > length) {
        KVReport::error("%s: field at %d (%d bytes) runs past message 0x%02x of %d bytes\n", who, offset, count,
                        message[0], length);
        return nullptr;
    }
    return message + header + offset;
}

} // namespace

bool PacketGetByte(const uint8_t* message, int32_t& offset, uint8_t& value) {
    const uint8_t* p = fieldAt(message, offset, 1, "PacketGetByte");
    value = p ? p[0] : 0;
    if (!p) return false;
    offset += 1;
    return true;
}

bool PacketGetShort(const uint8_t* message, int32_t& offset, uint16_t& value) {
    const uint8_t* p = fieldAt(message, offset, 2, "PacketGetShort");
    value = p ? bytes::get16be(p) : 0;
    if (!p) return false;
    offset += 2;
    return true;
}

bool PacketGetLong(const uint8_t* message, int32_t& offset, uint32_t& value) {
    const uint8_t* p = fieldAt(message, offset, 4, "PacketGetLong");
    value = p ? bytes::get32be(p) : 0;
    if (!p) return false;
    offset += 4;
    return true;
}

bool PacketGetData(const uint8_t* message, int32_t& offset, const uint8_t*& data, int32_t count) {
    const uint8_t* p = fieldAt(message, offset, count, "PacketGetData");
    data = p;
    if (!p) return false;
    offset += count;
    return true;
}

ByteReader PacketBodyReader(const uint8_t* message) {
    int32_t header = PacketManager::MessageHeaderSize(message[0]);
    int32_t length = PacketMessageLength(message);
    if (length < header) return ByteReader(message + header, 0);
    return ByteReader(message + header, static_cast<size_t>(length - header));
}
