// Builders of the client messages that the application object sends. Each writes the
// message's fields in network order through the caller's writer with the codec; the
// caller queues it at once with CClientSock::SendPacket. A writer too small for the
// message fails (reported) and the message is not sent.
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

// 0x12 text command: the type byte and the zero-terminated text. A text too long for the
// writer's buffer is cut. Returns the message length.
constexpr size_t MAX_TEXT_COMMAND_MESSAGE = 512;
int BuildTextCommandPacket(MessageWriter& message, uint8_t type, const char* text);
// 0x06 double click (5 bytes).
void BuildDoubleClickPacket(MessageWriter& message, uint32_t serial);
// 0x07 pick up (7 bytes).
void BuildPickUpPacket(MessageWriter& message, uint32_t serial, uint16_t amount);
// 0x2C death choice (2 bytes).
void BuildDeathChoicePacket(MessageWriter& message, uint8_t choice);
// 0x6F secure trade (17 bytes).
void BuildSecureTradePacket(MessageWriter& message, uint8_t action, uint32_t container, uint32_t first,
                            uint32_t second);
// 0x71 bulletin board request (12 bytes).
void BuildBulletinBoardPacket(MessageWriter& message, uint8_t action, uint32_t board, uint32_t messageSerial);
// 0x72 war mode (5 bytes): the flag and the three fighting-style bytes.
void BuildWarModePacket(MessageWriter& message, uint8_t war, const uint8_t style[3]);
// 0x73 keep-alive (2 bytes).
void BuildKeepAlivePacket(MessageWriter& message, uint8_t value);
// 0x6C target reply (19 bytes).
void BuildTargetReplyPacket(MessageWriter& message, uint8_t kind, uint32_t cursorId, uint8_t cursorFlag, uint32_t serial,
                            uint16_t x, uint16_t y, uint16_t z, uint16_t graphic);
// The target cursor the server asked for (message 0x6C): its id and flag, answered by the
// target reply or the cancel.
extern uint32_t TargetCursorId;
extern uint8_t TargetCursorFlag;
// Answers the target request that the player cancelled: 0x6C with kind 0, serial 0, x and
// y 0xFFFF, z 0 and graphic 0; then the target cursor ends and its flag is cleared.
void SendTargetCancel();
// 0x9A prompt reply: the prompt's serial and id, the response code and the zero-terminated
// 8-bit text, cut to what the writer holds. Returns the message length.
constexpr size_t MAX_PROMPT_REPLY_MESSAGE = 15 + 256;
int BuildPromptReplyPacket(MessageWriter& message, uint32_t serial, uint32_t id, uint32_t code, const char* text);
// 0xC2 Unicode prompt reply: the prompt's serial and id, the response code, the user
// language code (4 bytes) and the text as UTF-16 units, low byte first, without a
// terminator; at most MAX_PROMPT_REPLY_UNITS units are taken. Returns the message length.
constexpr size_t MAX_PROMPT_REPLY_UNITS = 255;
constexpr size_t MAX_UNICODE_PROMPT_REPLY_MESSAGE = 19 + 2 * MAX_PROMPT_REPLY_UNITS;
int BuildUnicodePromptReplyPacket(MessageWriter& message, uint32_t serial, uint32_t id, uint32_t code,
                                  const char language[4], const char16_t* text, size_t units);
// 0xA4 system information (149 bytes): the hardware profile.
constexpr int SYSTEM_INFO_MESSAGE_LENGTH = 149;
void BuildSystemInfoPacket(MessageWriter& message, const HardwareProfile& profile);
