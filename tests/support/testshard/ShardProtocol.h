// The protocol constants of the test shard (login keystream, Blowfish keys and vectors,
// re-key schedule, stream-cipher key mask and starting table), with its own reader of the
// protocol settings file's "Key=value" form. The shard starts from its own statement of
// the constants, not from the client's, so that a test between the two catches a wrong
// value or a misread key on either side.
#pragma once
#include <cstdint>
#include <string>

namespace kvtest::shard {

constexpr int KEYS = 25;

struct Protocol {
    uint32_t loginSeedMask1 = 0;
    uint32_t loginSeedMask2 = 0;
    uint32_t loginStep1 = 0;
    uint32_t loginStep2 = 0;
    uint32_t loginStep3 = 0;
    uint8_t blowfishKeys[KEYS][6] = {};
    uint8_t vectors1[KEYS][16] = {}; // the vector of a key taken first on a connection
    uint8_t vectors0[KEYS][16] = {}; // the vector of a key taken at a re-key
    uint32_t initialKeyIndex = 0;
    uint32_t rekeyInterval = 1;
    uint32_t keyIndexStep = 0;
    uint32_t keyIndexModulus = 1;
    uint8_t streamKeyMask[16] = {};
    uint8_t streamStartTable[256] = {};
};

// The constants the shard speaks unless a test gives others.
const Protocol& defaultProtocol();
// Applies the lines of a settings text ("Key=value"; '#' or ';' starts a comment line)
// over `p`. False, with `p` unchanged and the offending line in `error`, at the first line
// not understood, or when the re-key interval or the key-index modulus would be 0.
bool readProtocol(const std::string& text, Protocol& p, std::string* error = nullptr);
bool readProtocolFile(const std::string& path, Protocol& p, std::string* error = nullptr);
// Every constant of `p` as settings text, one key a line.
std::string protocolText(const Protocol& p);

} // namespace kvtest::shard
