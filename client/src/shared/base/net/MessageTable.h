// The length of every message id the client and its servers exchange, in both directions.
// A fixed-length message is its id and its body; a variable-length one carries its total
// length (header included) as a big-endian 16-bit number behind its id.
#pragma once
#include <cstdint>

struct MessageTableEntry {
    int32_t id;
    int16_t length; // total length of a fixed-length message, or MESSAGE_VARIABLE
    uint16_t unused;
};

constexpr int MESSAGE_TABLE_SIZE = 199; // ids 0x00 to 0xC6
constexpr int16_t MESSAGE_VARIABLE = static_cast<int16_t>(0x8000);

extern const MessageTableEntry MessageTable[MESSAGE_TABLE_SIZE];

// True for an id that has a table entry.
inline bool MessageIdKnown(int id) { return id >= 0 && id < MESSAGE_TABLE_SIZE; }
// Variable-length is told by the top bit of the length. Unknown ids count as fixed.
inline bool MessageIsVariable(int id) {
    return MessageIdKnown(id) && (static_cast<uint16_t>(MessageTable[id].length) & 0x8000u) != 0;
}
// The fixed length of an id, 0 for a variable-length or unknown id.
inline int MessageFixedLength(int id) {
    return MessageIdKnown(id) && !MessageIsVariable(id) ? MessageTable[id].length : 0;
}
