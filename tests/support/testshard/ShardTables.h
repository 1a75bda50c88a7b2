// What the test shard knows of the protocol, written out on its own rather than taken
// from the client, so that a test between the two catches a mistake on either side: the
// compression code it sends with and the length of every message id.
#pragma once
#include <cstdint>

namespace kvtest::shard {

constexpr int SYMBOLS = 257; // the byte values, then the end of a message
constexpr int END = 256;
constexpr int MESSAGE_IDS = 0xC7;

// A symbol's code: its bit count and value, sent from the most significant bit down.
struct Code {
    uint8_t bits = 0;
    uint16_t value = 0;
};
const Code& codeOf(int symbol);

bool messageKnown(int id);
bool messageVariable(int id);
// The total length of a fixed-length id; 0 for a variable-length or unknown one.
int messageLength(int id);

} // namespace kvtest::shard
