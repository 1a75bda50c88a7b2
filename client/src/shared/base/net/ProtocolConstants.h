// The constants of the connection ciphers that the client shares with its servers: the
// login-keystream masks and step constants, the Blowfish keys and initial vectors, the
// re-key schedule, the rule that turns the connection seed into the Twofish key and the
// starting keystream table.
//
// They are settings: every value has a built-in default and can be replaced from the
// settings file "protocol.cfg" (found through the file manager's search paths), so that
// no key lives only in the program. Lines are "Key=value"; numbers are decimal or 0x-hex,
// byte strings are hexadecimal digits; '#' or ';' starts a comment line.
//
//   LoginSeedMask1, LoginSeedMask2          K1 = ~seed ^ LoginSeedMask1, K2 = seed ^ LoginSeedMask2
//   LoginStep1, LoginStep2, LoginStep3       the three constants of the keystream step
//   BlowfishKey00 .. BlowfishKey24           6 bytes each
//   CipherVector1_00 .. CipherVector1_24     16 bytes each, used with direction 1
//   CipherVector0_00 .. CipherVector0_24     16 bytes each, used with direction 0
//   InitialKeyIndex, RekeyInterval, KeyIndexStep, KeyIndexModulus
//   StreamKeyMask                            16 bytes: Twofish key byte i = seed byte (i % 4) ^ mask byte i,
//                                            the seed bytes taken in network order
//   StreamStartTable                         256 bytes
//
// Two settings of the login exchange live here too:
//   ConnectTimeout                           milliseconds a connect may wait (default 5000;
//                                            0 waits as long as the system does)
//   AccountSiteAddress                       the account web site named when an account is
//                                            blocked
// and the addresses of the front end's link buttons and of the server-list service:
//   AccountToolPage, AccountSitePage, RegistrationPage, SupportPage   web addresses
//   ServerListHost, ServerListUser           the service's host and the user part of its path
#pragma once
#include <cstdint>

constexpr int CIPHER_KEY_COUNT = 25;
constexpr int BLOWFISH_KEY_SIZE = 6;
constexpr int CIPHER_VECTOR_SIZE = 16;
constexpr int STREAM_KEY_SIZE = 16;
constexpr int STREAM_TABLE_SIZE = 256;

struct ProtocolSettings {
    uint32_t loginSeedMask1 = 0;
    uint32_t loginSeedMask2 = 0;
    uint32_t loginStep1 = 0;
    uint32_t loginStep2 = 0;
    uint32_t loginStep3 = 0;
    uint8_t blowfishKeys[CIPHER_KEY_COUNT][BLOWFISH_KEY_SIZE] = {};
    uint8_t vectors1[CIPHER_KEY_COUNT][CIPHER_VECTOR_SIZE] = {};
    uint8_t vectors0[CIPHER_KEY_COUNT][CIPHER_VECTOR_SIZE] = {};
    uint32_t initialKeyIndex = 0;
    uint32_t rekeyInterval = 0;   // game-phase bytes between two re-keyings (at least 1)
    uint32_t keyIndexStep = 0;
    uint32_t keyIndexModulus = 0; // at least 1
    uint8_t streamKeyMask[STREAM_KEY_SIZE] = {};
    uint8_t streamStartTable[STREAM_TABLE_SIZE] = {};
    uint32_t connectTimeoutMs = 5000;
    char accountSiteAddress[128] = "the account web site";
    char accountToolPage[128] = "http://accounts.kelvarn.example/tool";
    char accountSitePage[128] = "http://accounts.kelvarn.example/";
    char registrationPage[128] = "http://register.kelvarn.example/";
    char supportPage[128] = "http://support.kelvarn.example/";
    char serverListHost[128] = "serverlist.kelvarn.example";
    char serverListUser[64] = "kvlogin";
};

namespace ProtocolConstants {

// The values in force (the built-in defaults until something replaces them).
const ProtocolSettings& get();
const ProtocolSettings& defaults();
// Replaces the values in force (tests, tools). A zero re-key interval or modulus is
// refused: the defaults' values are kept for those two.
void set(const ProtocolSettings& settings);
void reset();

// Reads a settings file over the values in force. Unknown keys and malformed values are
// reported and skipped. Returns false when the file cannot be read.
bool loadFile(const char* path);
// Applies one "Key=value" line; false (with a report) when it is not understood.
bool applyLine(ProtocolSettings& settings, const char* line);

// Loads "protocol.cfg" from the search paths when there is one.
void startup();
void shutdown();

// The 16-byte Twofish key of a connection from the four seed bytes as sent (network order).
void streamKeyFromSeed(const ProtocolSettings& settings, const uint8_t seed[4], uint8_t key[STREAM_KEY_SIZE]);

} // namespace ProtocolConstants
