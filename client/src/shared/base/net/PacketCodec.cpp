/*
 * Builds outgoing messages field by field and reads fields back out of received ones. On the
 * writing side the adds reserve their bytes through claim, which checks the end with fits and then
 * moves the position, so bounds, failure state and length field are handled in one place.
 * PacketInit comes first, because it places the id and decides whether a length field is kept. On
 * the reading side the PacketGet functions go through fieldAt, which gives a pointer only when the
 * whole field lies inside the message.
 */
#include "net/PacketCodec.h"

#include "core/KVReport.h"
#include "net/MessageTable.h"
#include "net/PacketManager.h"

#include <cstring>

// Copied bytewise because the field starts at the odd offset 1, where a direct 16-bit load could
// be misaligned.
uint16_t PacketHostLength(const uint8_t* message) {
    uint16_t v;
    std::memcpy(&v, message + 1, 2);
    return v;
}

void PacketSetHostLength(uint8_t* message, uint16_t length) { std::memcpy(message + 1, &length, 2); }

bool MessageWriter::fits(size_t end, const char* who) {
    // The failure is sticky and tested first, so one message gives one report, and a smaller later
    // add cannot slip in behind a refused one.
    if (m_failed) return false;
    size_t limit = m_capacity < MAX_MESSAGE_LENGTH ? m_capacity : MAX_MESSAGE_LENGTH;
    // An end equal to the limit still fits: with 10 bytes of capacity and the position at 8, a
    // short ends at 10 and passes, a long would end at 12 and fails.
    if (end > limit) {
        KVReport::error("%s: message 0x%02x would reach %zu bytes, past the %zu it can hold; it is not sent\n", who,
                        id(), end, limit);
        m_failed = true;
        return false;
    }
    return true;
}

void MessageWriter::moveTo(size_t position) {
    m_position = position;
    // A variable-length message carries its write position in its length field.
    if (m_variable) PacketSetHostLength(m_data, static_cast<uint16_t>(position));
}

bool MessageWriter::seek(size_t position, const char* who) {
    if (!fits(position, who)) return false;
    moveTo(position);
    return true;
}

// The position moves before the caller fills the bytes, so a claimed field must be written at
// once.
uint8_t* MessageWriter::claim(size_t count, const char* who) {
    if (!fits(m_position + count, who)) return nullptr;
    uint8_t* at = m_data + m_position;
    moveTo(m_position + count);
    return at;
}

void MessageWriter::start(uint8_t id) {
    m_failed = false;
    m_variable = false;
    m_position = 0;
    size_t header = static_cast<size_t>(PacketManager::MessageHeaderSize(id));
    // The position is still 0 here, so a report from this check shows id 0x00 instead of the
    // requested one.
    if (!fits(header, "PacketInit")) return;
    m_data[0] = id;
    // Must be set before moveTo, which then stores the starting length of 3 in the field.
    m_variable = header == 3;
    moveTo(header);
}

void PacketInit(MessageWriter& message, uint8_t id) { message.start(id); }

uint16_t PacketGetLength(const MessageWriter& message) { return static_cast<uint16_t>(message.length()); }

bool PacketSetLength(MessageWriter& message, size_t position) { return message.seek(position, "PacketSetLength"); }

void PacketAddByte(MessageWriter& message, uint8_t value) {
    if (uint8_t* p = message.claim(1, "PacketAddByte")) p[0] = value;
}

void PacketAddShort(MessageWriter& message, uint16_t value) {
    if (uint8_t* p = message.claim(2, "PacketAddShort")) bytes::put16be(p, value);
}

void PacketAddLong(MessageWriter& message, uint32_t value) {
    if (uint8_t* p = message.claim(4, "PacketAddLong")) bytes::put32be(p, value);
}

void PacketAddBytes(MessageWriter& message, const void* data, size_t count) {
    // Returns before memcpy, so an empty block may come with a null pointer.
    if (count == 0) return;
    if (uint8_t* p = message.claim(count, "PacketAddBytes")) std::memcpy(p, data, count);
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
    // The sum is made in 64 bits so that a huge offset cannot wrap around. In a fixed message of 5
    // bytes, offset 2 with 2 bytes ends at 1 + 2 + 2 = 5 and passes; with 4 bytes it ends at 7 and
    // is refused. An unknown id has length 0, so every field is refused.
    if (offset < 0 || count < 0 || header + static_cast<int64_t>(offset) + count > length) {
        KVReport::error("%s: field at %d (%d bytes) runs past message 0x%02x of %d bytes\n", who, offset, count,
                        message[0], length);
        return nullptr;
    }
    return message + header + offset;
}

} // namespace

// On failure the offset stays where it was, so only a successful read advances it.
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
    // Points into the message itself, so it is valid only as long as that buffer.
    data = p;
    if (!p) return false;
    offset += count;
    return true;
}

ByteReader PacketBodyReader(const uint8_t* message) {
    int32_t header = PacketManager::MessageHeaderSize(message[0]);
    int32_t length = PacketMessageLength(message);
    // An unknown id or a length field below 3 gives an empty reader; without this the negative
    // difference would become a huge size_t.
    if (length < header) return ByteReader(message + header, 0);
    return ByteReader(message + header, static_cast<size_t>(length - header));
}
