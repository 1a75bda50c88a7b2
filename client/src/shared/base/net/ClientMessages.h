// Builders of every message the client sends. Each writes the message's fields in network
// order through the caller's writer with the codec and keeps no state; the caller queues
// the message at once with CClientSock::SendPacket. A writer too small for the message
// fails (reported) and the message is not sent.
//
// Fixed-width text fields hold at most their width less one characters and a terminating
// zero, padded with zeros. Texts of variable-length messages are cut (reported) to what the
// writer can hold, so that no builder writes past the caller's buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/PacketCodec.h"

// The survey of the computer reported to the login server: the fields of message 0xA4
// (app/HardwareProfile.h fills and stores it).
constexpr int HW_DESCRIPTION_SIZE = 32;

struct HardwareProfile {
    uint8_t processorType = 0;   // 1 = 386, 2 = 486, 3 = 586, 4 = any other
    uint16_t processorClock = 0; // MHz; 0 above 750
    uint8_t nProcessors = 0;
    char szVideoCardDescrip1[HW_DESCRIPTION_SIZE] = {};
    char szVideoCardDescrip2[HW_DESCRIPTION_SIZE] = {};
    char szModemManufacturer[HW_DESCRIPTION_SIZE] = {};
    char szModemDescrip[HW_DESCRIPTION_SIZE] = {};
    uint16_t totalRAMInMB = 0;
    uint16_t largestPartitionInMB = 0;
    int32_t timeZoneBias = 0; // minutes, positive west of Greenwich
};

// --- helpers shared by the builders -----------------------------------------------------
// A fixed-width text field: at most width - 1 characters, a zero, zero padding.
void PacketAddFixedText(MessageWriter& message, const char* text, size_t width);
// How many characters of `text` fit at the writer's position when `reserve` further bytes
// (its terminator among them) must still follow; at most `limit`. A cut is reported with
// the builder's name.
size_t PacketTextRoom(const MessageWriter& message, const char* text, size_t reserve, size_t limit, const char* who);

// --- the login exchange ---------------------------------------------------------------
constexpr size_t LOGIN_TEXT_SIZE = 30; // account name, passwords, character names

// What the character creation screens fill and 0x00 sends. Hues are the picker's value
// plus 1.
struct CharacterCreation {
    char name[LOGIN_TEXT_SIZE] = {};
    char password[LOGIN_TEXT_SIZE] = {};
    uint8_t female = 0;
    uint8_t attributes[3] = {}; // in the order of the creation sliders
    uint8_t skills[3][2] = {};  // skill number, value
    uint16_t skinHue = 0;
    uint16_t hairStyle = 0;
    uint16_t hairHue = 0;
    uint16_t facialHairStyle = 0;
    uint16_t facialHairHue = 0;
    uint8_t shardIndex = 0;
    uint8_t startCity = 255; // 255: none chosen
    uint32_t slot = 0;
    uint16_t shirtHue = 0;
    uint16_t pantsHue = 0;
};

// 0x00 create character (104 bytes). A female character sends facial hair style 0.
void BuildCreateCharacterPacket(MessageWriter& message, const CharacterCreation& c, uint32_t localAddress);
// 0x5D play character (73 bytes): the password field is always 30 zero bytes.
void BuildPlayCharacterPacket(MessageWriter& message, const char* name, uint32_t slot, uint32_t localAddress);
// 0x80 account login (62 bytes).
void BuildAccountLoginPacket(MessageWriter& message, const char* account, const char* password, uint8_t nextLoginKey);
// 0x83 delete character (39 bytes).
void BuildDeleteCharacterPacket(MessageWriter& message, const char* password, uint32_t slot, uint32_t localAddress);
// 0x91 game login (65 bytes).
void BuildGameLoginPacket(MessageWriter& message, uint32_t key, const char* account, const char* password);
// 0xA0 select server (3 bytes).
void BuildSelectServerPacket(MessageWriter& message, uint16_t serverIndex);
// 0xA4 system information (149 bytes): the hardware profile.
constexpr int SYSTEM_INFO_MESSAGE_LENGTH = 149;
void BuildSystemInfoPacket(MessageWriter& message, const HardwareProfile& profile);

// The client's version, sent in 0xBD and 0xBE.
extern const char CLIENT_VERSION[];
// 0xBD version reply: the version and its terminator (10 bytes).
void BuildVersionReplyPacket(MessageWriter& message);
// 0xBE value reply: the value the server sent, then the version and its terminator.
void BuildValueReplyPacket(MessageWriter& message, uint32_t value);
// 0xBF sub-command 5, the game view's size (13 bytes).
void BuildScreenSizePacket(MessageWriter& message, uint32_t width, uint32_t height);
// 0xBF sub-command 11, the three-letter user language code (8 bytes).
void BuildLanguagePacket(MessageWriter& message, const char* code);

// --- the world and its windows ----------------------------------------------------------
// 0x01 logout (5 bytes).
void BuildLogoutPacket(MessageWriter& message);
// 0x02 walk request (7 bytes); running adds 0x80 to the direction.
void BuildWalkRequestPacket(MessageWriter& message, uint8_t direction, bool running, uint8_t sequence, uint32_t key);
// 0x03 speech: mode 2 (emote) takes the emote hue and font, every other mode the speech
// hue and font.
struct SpeechStyle {
    uint16_t speechHue = 0;
    uint16_t speechFont = 0;
    uint16_t emoteHue = 0;
    uint16_t emoteFont = 0;
};
int BuildAsciiSpeechPacket(MessageWriter& message, uint8_t mode, const SpeechStyle& style, const char* text);
// 0xAD Unicode speech: mode, hue and font as 0x03, the language code (4 bytes) and `units`
// UTF-16 units big-endian with a zero unit, cut to what the writer and the length field
// hold. Returns the message length.
int BuildUnicodeSpeechPacket(MessageWriter& message, uint8_t mode, const SpeechStyle& style, const char language[4],
                             const char16_t* text, size_t units);
// 0x05 attack, 0x06 double click, 0x09 single click (5 bytes each).
void BuildAttackRequestPacket(MessageWriter& message, uint32_t serial);
void BuildDoubleClickPacket(MessageWriter& message, uint32_t serial);
void BuildSingleClickPacket(MessageWriter& message, uint32_t serial);
// 0x07 pick up (7 bytes).
void BuildPickUpPacket(MessageWriter& message, uint32_t serial, uint16_t amount);
// 0x08 drop (14 bytes); the container serial as the caller gives it.
void BuildDropItemPacket(MessageWriter& message, uint32_t serial, uint16_t x, uint16_t y, uint8_t z, uint32_t container);
// 0x12 text command: the type byte and the zero-terminated text, cut to the writer's
// buffer. Returns the message length.
constexpr size_t MAX_TEXT_COMMAND_MESSAGE = 512;
int BuildTextCommandPacket(MessageWriter& message, uint8_t type, const char* text);
// 0x13 equip (10 bytes).
void BuildEquipItemPacket(MessageWriter& message, uint32_t item, uint8_t layer, uint32_t mobile);
// 0x22 walk resynchronisation (3 bytes).
void BuildWalkResyncPacket(MessageWriter& message);
// 0x2C death choice (2 bytes).
void BuildDeathChoicePacket(MessageWriter& message, uint8_t choice);
// 0x34 mobile query (10 bytes): 4 status, 5 skills.
void BuildMobileQueryPacket(MessageWriter& message, uint8_t type, uint32_t serial);
// 0x3A skill lock (6 bytes).
void BuildSkillLockPacket(MessageWriter& message, uint16_t skill, uint8_t lock);
// 0x3B buy: per item layer, serial, amount. Items that do not fit are left out (reported).
struct BuyItem {
    uint8_t layer = 0;
    uint32_t serial = 0;
    uint16_t amount = 0;
};
void BuildBuyItemsPacket(MessageWriter& message, uint32_t vendor, uint8_t flag, const BuyItem* items, size_t count);
// 0x56 map pin (11 bytes) from gump coordinates (the message carries them less 24 and 31).
void BuildMapPinPacket(MessageWriter& message, uint32_t map, uint8_t action, uint8_t pin, int32_t gumpX, int32_t gumpY);
// 0x66 book page request (13 bytes) and page text (lines cut to the writer's buffer).
void BuildBookPagePacket(MessageWriter& message, uint32_t book, uint16_t page);
void BuildBookPageTextPacket(MessageWriter& message, uint32_t book, uint16_t page, const char* const* lines,
                             uint16_t count);
// 0x6C target reply (19 bytes).
void BuildTargetReplyPacket(MessageWriter& message, uint8_t kind, uint32_t cursorId, uint8_t cursorFlag, uint32_t serial,
                            uint16_t x, uint16_t y, uint16_t z, uint16_t graphic);
// 0x6F secure trade (17 bytes).
void BuildSecureTradePacket(MessageWriter& message, uint8_t action, uint32_t container, uint32_t first,
                            uint32_t second);
// 0x71 bulletin board request (12 bytes) and post (texts cut at 254 characters, so that
// their "length plus 1" byte holds).
void BuildBulletinBoardPacket(MessageWriter& message, uint8_t action, uint32_t board, uint32_t messageSerial);
void BuildBulletinPostPacket(MessageWriter& message, uint8_t action, uint32_t board, uint32_t repliedTo,
                             const char* subject, const char* const* lines, uint8_t count);
// 0x72 war mode (5 bytes): the flag and the three fighting-style bytes.
void BuildWarModePacket(MessageWriter& message, uint8_t war, const uint8_t style[3]);
// 0x73 keep-alive (2 bytes).
void BuildKeepAlivePacket(MessageWriter& message, uint8_t value);
// 0x75 rename (35 bytes).
void BuildRenamePacket(MessageWriter& message, uint32_t serial, const char* name);
// 0x7D menu choice (13 bytes); entry counted from 1, 0 when closed without a choice.
void BuildMenuChoicePacket(MessageWriter& message, uint32_t menu, uint16_t menuId, uint16_t entry, uint16_t graphic,
                           uint16_t hue = 0);
// 0x93 book header (99 bytes).
void BuildBookHeaderPacket(MessageWriter& message, uint32_t book, const char* title, const char* author);
// 0x95 dye reply (9 bytes).
void BuildDyeReplyPacket(MessageWriter& message, uint32_t tub, uint16_t value, uint16_t hue);
// 0x98 name request (7 bytes).
void BuildNameRequestPacket(MessageWriter& message, uint32_t serial);
// 0x9A prompt reply: the prompt's serial and id, the response code and the zero-terminated
// 8-bit text, cut to what the writer holds. Returns the message length.
constexpr size_t MAX_PROMPT_REPLY_MESSAGE = 15 + 256;
int BuildPromptReplyPacket(MessageWriter& message, uint32_t serial, uint32_t id, uint32_t code, const char* text);
// 0x9B help request (258 bytes).
void BuildHelpRequestPacket(MessageWriter& message, uint8_t type, const char* text);
// 0x9F sell: per item serial and amount. Items that do not fit are left out (reported).
struct SellItem {
    uint32_t serial = 0;
    uint16_t amount = 0;
};
void BuildSellItemsPacket(MessageWriter& message, uint32_t vendor, const SellItem* items, uint16_t count);
// 0xB8 profile request: byte 0 and the character's serial.
void BuildProfileRequestPacket(MessageWriter& message, uint32_t serial);
// 0xB8 profile update: byte 1, the serial, 1, the character count and the characters
// (UTF-16 big-endian, no terminator).
void BuildProfileUpdatePacket(MessageWriter& message, uint32_t serial, const char16_t* text, size_t count);
// 0xA7 tip request (4 bytes).
void BuildTipRequestPacket(MessageWriter& message, uint16_t tip, uint8_t flag);
// 0xAC text entry reply: flag 0 = cancelled; the text and its terminator, cut to the buffer.
void BuildTextEntryReplyPacket(MessageWriter& message, uint32_t serial, uint16_t gumpId, uint8_t flag,
                               const char* text);
// 0xB1 server gump reply: the gump's serial and id, the button (0 = closed), the switch ids
// and the text entries (id, character count, UTF-16 big-endian units). The counts are those
// written: switches and then entries that do not fit the writer (at most the 16-bit
// message length) are left out and reported. Returns the message length.
struct GumpReplyEntry {
    uint16_t id = 0;
    const char16_t* text = nullptr;
    size_t units = 0;
};
int BuildGumpReplyPacket(MessageWriter& message, uint32_t serial, uint32_t gumpId, uint32_t button,
                         const uint32_t* switches, size_t switchCount, const GumpReplyEntry* entries,
                         size_t entryCount);
// 0xB6 object help request (9 bytes).
void BuildObjectHelpRequestPacket(MessageWriter& message, uint32_t serial, uint8_t languageFlag, const char* code);
// 0xBB (9 bytes): the serial twice.
void BuildMessageBBPacket(MessageWriter& message, uint32_t serial);
// 0xC2 Unicode prompt reply: the prompt's serial and id, the response code, the user
// language code (4 bytes) and the text as UTF-16 units, low byte first, without a
// terminator; at most MAX_PROMPT_REPLY_UNITS units are taken, and no more than the writer
// holds. Returns the message length.
constexpr size_t MAX_PROMPT_REPLY_UNITS = 255;
constexpr size_t MAX_UNICODE_PROMPT_REPLY_MESSAGE = 19 + 2 * MAX_PROMPT_REPLY_UNITS;
int BuildUnicodePromptReplyPacket(MessageWriter& message, uint32_t serial, uint32_t id, uint32_t code,
                                  const char language[4], const char16_t* text, size_t units);
// 0xC5 map block report (203 bytes): a 196-byte block record.
constexpr size_t MAP_BLOCK_RECORD_SIZE = 196;
void BuildMapBlockReportPacket(MessageWriter& message, uint32_t value, uint16_t value16, const uint8_t* block);

// The target cursor the server asked for (message 0x6C): its id and flag, answered by the
// target reply or the cancel.
extern uint32_t TargetCursorId;
extern uint8_t TargetCursorFlag;
// The target type of that request (0 object, 1 ground; 3 cancels a request).
extern uint8_t TargetType;
// Answers the target request that the player cancelled: 0x6C with kind 0, serial 0, x and
// y 0xFFFF, z 0 and graphic 0; then the target cursor ends, its flag is cleared and an
// input field waiting for a player pick is forgotten.
void SendTargetCancel();
// The server's target request is forgotten unanswered (its connection has ended).
void ForgetTargetRequest();

// The double-click request 0x06 on the current connection (nothing without one), the
// serial as given: with bit 31 set it asks for the mobile's paperdoll.
void SendDoubleClick(uint32_t serial);
