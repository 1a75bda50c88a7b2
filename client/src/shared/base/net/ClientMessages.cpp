#include "net/ClientMessages.h"

#include "net/NetHooks.h"
#include "core/KVReport.h"
#include "net/CClientSock.h"
#include "net/PacketCodec.h"

#include <cstring>

namespace {
// The length of a zero-terminated text that fits in the writer behind `fixed` bytes of
// other fields (its terminator among them); a longer text is cut, with a warning.
size_t fittingTextLength(const MessageWriter& message, size_t fixed, const char* text, const char* who) {
    size_t capacity = message.capacity() < MAX_MESSAGE_LENGTH ? message.capacity() : MAX_MESSAGE_LENGTH;
    size_t room = capacity > fixed ? capacity - fixed : 0;
    size_t length = std::strlen(text);
    if (length > room) {
        KVReport::warning("%s: text of %zu characters cut to %zu.\n", who, length, room);
        length = room;
    }
    return length;
}
} // namespace

int BuildTextCommandPacket(MessageWriter& message, uint8_t type, const char* text) {
    if (!text) text = "";
    // id, length, type, text, terminator
    const size_t length = fittingTextLength(message, 5, text, "BuildTextCommandPacket");
    PacketInit(message, 0x12);
    PacketAddByte(message, type);
    PacketAddBytes(message, text, length);
    PacketAddByte(message, 0);
    return PacketGetLength(message);
}

int BuildPromptReplyPacket(MessageWriter& message, uint32_t serial, uint32_t id, uint32_t code, const char* text) {
    if (!text) text = "";
    // id, length, serial, id, code, text, terminator
    const size_t length = fittingTextLength(message, 16, text, "BuildPromptReplyPacket");
    PacketInit(message, 0x9A);
    PacketAddLong(message, serial);
    PacketAddLong(message, id);
    PacketAddLong(message, code);
    PacketAddBytes(message, text, length);
    PacketAddByte(message, 0);
    return PacketGetLength(message);
}

int BuildUnicodePromptReplyPacket(MessageWriter& message, uint32_t serial, uint32_t id, uint32_t code,
                                  const char language[4], const char16_t* text, size_t units) {
    if (!text) units = 0;
    if (units > MAX_PROMPT_REPLY_UNITS) units = MAX_PROMPT_REPLY_UNITS;
    PacketInit(message, 0xC2);
    PacketAddLong(message, serial);
    PacketAddLong(message, id);
    PacketAddLong(message, code);
    const char none[4] = {};
    PacketAddBytes(message, language ? language : none, 4);
    for (size_t i = 0; i < units; ++i) {
        PacketAddByte(message, uint8_t(text[i] & 0xFF));
        PacketAddByte(message, uint8_t(text[i] >> 8));
    }
    return PacketGetLength(message);
}

namespace {
void serialMessage(MessageWriter& m, uint8_t id, uint32_t serial) {
    PacketInit(m, id);
    PacketAddLong(m, serial);
}
} // namespace

void BuildDoubleClickPacket(MessageWriter& m, uint32_t serial) { serialMessage(m, 0x06, serial); }

void BuildPickUpPacket(MessageWriter& m, uint32_t serial, uint16_t amount) {
    serialMessage(m, 0x07, serial);
    PacketAddShort(m, amount);
}

void BuildSecureTradePacket(MessageWriter& m, uint8_t action, uint32_t container, uint32_t first, uint32_t second) {
    PacketInit(m, 0x6F);
    PacketAddByte(m, action);
    PacketAddLong(m, container);
    PacketAddLong(m, first);
    PacketAddLong(m, second);
    PacketAddByte(m, 0);
}

void BuildBulletinBoardPacket(MessageWriter& m, uint8_t action, uint32_t board, uint32_t messageSerial) {
    PacketInit(m, 0x71);
    PacketAddByte(m, action);
    PacketAddLong(m, board);
    PacketAddLong(m, messageSerial);
}

void BuildDeathChoicePacket(MessageWriter& message, uint8_t choice) {
    PacketInit(message, 0x2C);
    PacketAddByte(message, choice);
}

void BuildWarModePacket(MessageWriter& message, uint8_t war, const uint8_t style[3]) {
    PacketInit(message, 0x72);
    PacketAddByte(message, war);
    PacketAddBytes(message, style, 3);
}

void BuildKeepAlivePacket(MessageWriter& message, uint8_t value) {
    PacketInit(message, 0x73);
    PacketAddByte(message, value);
}

uint32_t TargetCursorId = 0;
uint8_t TargetCursorFlag = 0;

void BuildTargetReplyPacket(MessageWriter& message, uint8_t kind, uint32_t cursorId, uint8_t cursorFlag, uint32_t serial,
                            uint16_t x, uint16_t y, uint16_t z, uint16_t graphic) {
    PacketInit(message, 0x6C);
    PacketAddByte(message, kind);
    PacketAddLong(message, cursorId);
    PacketAddByte(message, cursorFlag);
    PacketAddLong(message, serial);
    PacketAddShort(message, x);
    PacketAddShort(message, y);
    PacketAddShort(message, z);
    PacketAddShort(message, graphic);
}

void SendTargetCancel() {
    uint8_t buffer[19];
    MessageWriter message(buffer);
    BuildTargetReplyPacket(message, 0, TargetCursorId, TargetCursorFlag, 0, 0xFFFF, 0xFFFF, 0, 0);
    if (g_currentSocket) g_currentSocket->SendPacket(message);
    netHooks.clearTargetCursor();
    TargetCursorFlag = 0;
}

void BuildSystemInfoPacket(MessageWriter& message, const HardwareProfile& p) {
    PacketInit(message, 0xA4);
    PacketAddByte(message, p.processorType);
    PacketAddShort(message, p.processorClock);
    PacketAddByte(message, p.nProcessors);
    PacketAddBytes(message, p.szVideoCardDescrip1, HW_DESCRIPTION_SIZE);
    PacketAddBytes(message, p.szVideoCardDescrip2, HW_DESCRIPTION_SIZE);
    PacketAddBytes(message, p.szModemManufacturer, HW_DESCRIPTION_SIZE);
    PacketAddBytes(message, p.szModemDescrip, HW_DESCRIPTION_SIZE);
    PacketAddShort(message, p.totalRAMInMB);
    PacketAddShort(message, p.largestPartitionInMB);
    PacketAddLong(message, static_cast<uint32_t>(p.timeZoneBias));
    PacketAddLong(message, 0);
    PacketAddLong(message, 0);
}
