// Building client messages into a caller's buffer and reading fields of received ones.
//
// Builders: PacketInit, then the adds, then CClientSock::SendPacket at once. A fixed-length
// message keeps its write position in the one global PacketWriteCursor, a variable-length
// one in its own length field (offsets 1-2, host order until it is queued). Values go out
// big-endian.
//
// Readers count offsets from the first byte behind the header (1 byte for a fixed-length
// id, 3 for a variable-length one) and advance them. They read only inside the message:
// its length is the table length of its id or, for a variable-length id, its length field,
// which the framing has already put into host order. A read past the end yields 0, reports
// the error and returns false; the handler then drops the message.
#pragma once
#include <cstdint>

#include "core/ByteReader.h"

extern uint16_t PacketWriteCursor;

void PacketInit(uint8_t* message, uint8_t id);
void PacketAddByte(uint8_t* message, uint8_t value);
void PacketAddShort(uint8_t* message, uint16_t value);
void PacketAddLong(uint8_t* message, uint32_t value);
void PacketAddBytes(uint8_t* message, const void* bytes, int count);
uint16_t PacketGetLength(const uint8_t* message);
void PacketSetLength(uint8_t* message, uint16_t position);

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
