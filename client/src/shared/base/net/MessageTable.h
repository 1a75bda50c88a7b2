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

// Known at compile time, so that a fixed-length message's buffer takes its size from here.
#define V MESSAGE_VARIABLE
inline constexpr MessageTableEntry MessageTable[MESSAGE_TABLE_SIZE] = {
    {0x00, 104, 0}, {0x01, 5, 0}, {0x02, 7, 0}, {0x03, V, 0}, {0x04, 2, 0}, {0x05, 5, 0}, {0x06, 5, 0}, {0x07, 7, 0},
    {0x08, 14, 0}, {0x09, 5, 0}, {0x0A, 11, 0}, {0x0B, 266, 0}, {0x0C, V, 0}, {0x0D, 3, 0}, {0x0E, V, 0}, {0x0F, 61, 0},
    {0x10, 215, 0}, {0x11, V, 0}, {0x12, V, 0}, {0x13, 10, 0}, {0x14, 6, 0}, {0x15, 9, 0}, {0x16, 1, 0}, {0x17, V, 0},
    {0x18, V, 0}, {0x19, V, 0}, {0x1A, V, 0}, {0x1B, 37, 0}, {0x1C, V, 0}, {0x1D, 5, 0}, {0x1E, 4, 0}, {0x1F, 8, 0},
    {0x20, 19, 0}, {0x21, 8, 0}, {0x22, 3, 0}, {0x23, 26, 0}, {0x24, 7, 0}, {0x25, 20, 0}, {0x26, 5, 0}, {0x27, 2, 0},
    {0x28, 5, 0}, {0x29, 1, 0}, {0x2A, 5, 0}, {0x2B, 2, 0}, {0x2C, 2, 0}, {0x2D, 17, 0}, {0x2E, 15, 0}, {0x2F, 10, 0},
    {0x30, 5, 0}, {0x31, 1, 0}, {0x32, 2, 0}, {0x33, 2, 0}, {0x34, 10, 0}, {0x35, 653, 0}, {0x36, V, 0}, {0x37, 8, 0},
    {0x38, 7, 0}, {0x39, 9, 0}, {0x3A, V, 0}, {0x3B, V, 0}, {0x3C, V, 0}, {0x3D, 2, 0}, {0x3E, 37, 0}, {0x3F, V, 0},
    {0x40, 201, 0}, {0x41, V, 0}, {0x42, V, 0}, {0x43, 553, 0}, {0x44, 713, 0}, {0x45, 5, 0}, {0x46, V, 0}, {0x47, 11, 0},
    {0x48, 73, 0}, {0x49, 93, 0}, {0x4A, 5, 0}, {0x4B, 9, 0}, {0x4C, V, 0}, {0x4D, V, 0}, {0x4E, 6, 0}, {0x4F, 2, 0},
    {0x50, V, 0}, {0x51, V, 0}, {0x52, V, 0}, {0x53, 2, 0}, {0x54, 12, 0}, {0x55, 1, 0}, {0x56, 11, 0}, {0x57, 110, 0},
    {0x58, 106, 0}, {0x59, V, 0}, {0x5A, V, 0}, {0x5B, 4, 0}, {0x5C, 2, 0}, {0x5D, 73, 0}, {0x5E, V, 0}, {0x5F, 49, 0},
    {0x60, 5, 0}, {0x61, 9, 0}, {0x62, 15, 0}, {0x63, 13, 0}, {0x64, 1, 0}, {0x65, 4, 0}, {0x66, V, 0}, {0x67, 21, 0},
    {0x68, V, 0}, {0x69, V, 0}, {0x6A, 3, 0}, {0x6B, 9, 0}, {0x6C, 19, 0}, {0x6D, 3, 0}, {0x6E, 14, 0}, {0x6F, V, 0},
    {0x70, 28, 0}, {0x71, V, 0}, {0x72, 5, 0}, {0x73, 2, 0}, {0x74, V, 0}, {0x75, 35, 0}, {0x76, 16, 0}, {0x77, 17, 0},
    {0x78, V, 0}, {0x79, 9, 0}, {0x7A, V, 0}, {0x7B, 2, 0}, {0x7C, V, 0}, {0x7D, 13, 0}, {0x7E, 2, 0}, {0x7F, V, 0},
    {0x80, 62, 0}, {0x81, V, 0}, {0x82, 2, 0}, {0x83, 39, 0}, {0x84, 69, 0}, {0x85, 2, 0}, {0x86, V, 0}, {0x87, V, 0},
    {0x88, 66, 0}, {0x89, V, 0}, {0x8A, V, 0}, {0x8B, V, 0}, {0x8C, 11, 0}, {0x8D, V, 0}, {0x8E, V, 0}, {0x8F, V, 0},
    {0x90, 19, 0}, {0x91, 65, 0}, {0x92, V, 0}, {0x93, 99, 0}, {0x94, V, 0}, {0x95, 9, 0}, {0x96, V, 0}, {0x97, 2, 0},
    {0x98, V, 0}, {0x99, 26, 0}, {0x9A, V, 0}, {0x9B, 258, 0}, {0x9C, 309, 0}, {0x9D, 51, 0}, {0x9E, V, 0}, {0x9F, V, 0},
    {0xA0, 3, 0}, {0xA1, 9, 0}, {0xA2, 9, 0}, {0xA3, 9, 0}, {0xA4, 149, 0}, {0xA5, V, 0}, {0xA6, V, 0}, {0xA7, 4, 0},
    {0xA8, V, 0}, {0xA9, V, 0}, {0xAA, 5, 0}, {0xAB, V, 0}, {0xAC, V, 0}, {0xAD, V, 0}, {0xAE, V, 0}, {0xAF, 13, 0},
    {0xB0, V, 0}, {0xB1, V, 0}, {0xB2, V, 0}, {0xB3, V, 0}, {0xB4, V, 0}, {0xB5, 64, 0}, {0xB6, 9, 0}, {0xB7, V, 0},
    {0xB8, V, 0}, {0xB9, 3, 0}, {0xBA, 6, 0}, {0xBB, 9, 0}, {0xBC, 3, 0}, {0xBD, V, 0}, {0xBE, V, 0}, {0xBF, V, 0},
    {0xC0, 36, 0}, {0xC1, V, 0}, {0xC2, V, 0}, {0xC3, V, 0}, {0xC4, 6, 0}, {0xC5, 203, 0}, {0xC6, 1, 0},
};

#undef V

// True for an id that has a table entry.
constexpr bool MessageIdKnown(int id) { return id >= 0 && id < MESSAGE_TABLE_SIZE; }
// Variable-length is told by the top bit of the length. Unknown ids count as fixed.
constexpr bool MessageIsVariable(int id) {
    return MessageIdKnown(id) && (static_cast<uint16_t>(MessageTable[id].length) & 0x8000u) != 0;
}
// The fixed length of an id, 0 for a variable-length or unknown id.
constexpr int MessageFixedLength(int id) {
    return MessageIdKnown(id) && !MessageIsVariable(id) ? MessageTable[id].length : 0;
}
