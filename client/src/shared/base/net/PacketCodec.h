// Building client messages into a caller's buffer and reading fields of received ones.
//
// Builders write through a MessageWriter, which knows the buffer's capacity: PacketInit,
// then the adds, then CClientSock::SendPacket at once. The write position is the writer's
// own (one per message, so several messages can be built side by side). A write or a
// position past the capacity, or past the 65,535 bytes a length field can carry, is
// refused and reported; the writer then counts as failed, writes nothing more, and
// CClientSock::SendPacket does not send the message. Values go out big-endian. A
// variable-length message keeps its write position in its length field (offsets 1-2), in
// host order until it is queued.
//
// Readers count offsets from the first byte behind the header (1 byte for a fixed-length
// id, 3 for a variable-length one) and advance them. They read only inside the message:
// its length is the table length of its id or, for a variable-length id, its length field,
// which the framing has already put into host order. A read past the end yields 0, reports
// the error and returns false; the handler then drops the message.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/ByteReader.h"

// The most a message can hold: its length field is 16 bits.
constexpr size_t MAX_MESSAGE_LENGTH = 0xFFFF;

class MessageWriter {
public:
    MessageWriter(uint8_t* buffer, size_t capacity) : m_data(buffer), m_capacity(capacity) {}
    template <size_t N>
    explicit MessageWriter(uint8_t (&buffer)[N]) : MessageWriter(buffer, N) {}

    uint8_t* data() const { return m_data; }
    size_t capacity() const { return m_capacity; }
    // The write position, which is the message's length once it is built.
    size_t length() const { return m_position; }
    uint8_t id() const { return m_position > 0 ? m_data[0] : 0; }
    // False once a write or a position was refused: the message must not be sent.
    bool ok() const { return !m_failed; }

    // Starts the message anew with `id` (PacketInit).
    void start(uint8_t id);
    // Takes `count` bytes at the write position and moves past them; null (reported, the
    // writer failed) when they do not fit. `who` names the caller in the report.
    uint8_t* claim(size_t count, const char* who);
    // Moves the write position; false (reported, the writer failed) past the capacity.
    bool seek(size_t position, const char* who);

private:
    bool fits(size_t end, const char* who);
    void moveTo(size_t position);

    uint8_t* m_data;
    size_t m_capacity;
    size_t m_position = 0;
    bool m_failed = false;
    bool m_variable = false;
};

void PacketInit(MessageWriter& message, uint8_t id);
void PacketAddByte(MessageWriter& message, uint8_t value);
void PacketAddShort(MessageWriter& message, uint16_t value);
void PacketAddLong(MessageWriter& message, uint32_t value);
void PacketAddBytes(MessageWriter& message, const void* bytes, size_t count);
uint16_t PacketGetLength(const MessageWriter& message);
// Builders write fields directly and then move the position (past a fixed-width field).
bool PacketSetLength(MessageWriter& message, size_t position);

// The host-order length field of a variable-length message.
uint16_t PacketHostLength(const uint8_t* message);
void PacketSetHostLength(uint8_t* message, uint16_t length);

// Length of a received message: the table length, or its (host-order) length field.
// 0 for an id without a table entry.
int32_t PacketMessageLength(const uint8_t* message);

bool PacketGetByte(const uint8_t* message, int32_t& offset, uint8_t& value);
bool PacketGetShort(const uint8_t* message, int32_t& offset, uint16_t& value);
bool PacketGetLong(const uint8_t* message, int32_t& offset, uint32_t& value);
// A pointer to `count` bytes of the message, without copying (null when they run past it).
bool PacketGetData(const uint8_t* message, int32_t& offset, const uint8_t*& data, int32_t count);

// A bounds-checked reader over the body of one received message (behind its header).
ByteReader PacketBodyReader(const uint8_t* message);
