// The client's extended commands (message 0xBF): the two wrestling moves, the party
// commands, the pointer gump's click and closing a status bar. Each builder writes one
// message through the caller's writer; each sender builds its message and queues it on the
// current connection (nothing without one). Party texts go out as UTF-16 big-endian with
// their terminating zero, cut (reported) to what the 16-bit length can hold.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/PacketCodec.h"

// Party commands the client sends.
enum PartyCommand : uint8_t {
    PARTY_ADD = 1,
    PARTY_REMOVE = 2,
    PARTY_PRIVATE_TEXT = 3,
    PARTY_TEXT = 4,
    PARTY_CAN_LOOT = 6,
    PARTY_ACCEPT = 8,
    PARTY_DECLINE = 9,
};

// The most characters a party text can carry (its message then fills the 16-bit length).
constexpr size_t MAX_PARTY_TEXT = (0xFFFF - 10) / 2 - 1;

// A sub-command with nothing after it (5 bytes).
void BuildExtendedPacket(MessageWriter& message, uint16_t subcommand);
// Party command with a serial (10 bytes): add, remove, accept, decline.
void BuildPartySerialPacket(MessageWriter& message, uint8_t command, uint32_t serial);
// Party command with a byte (7 bytes): may loot me.
void BuildPartyBytePacket(MessageWriter& message, uint8_t command, uint8_t value);
// Party text to the whole party (command 4, 6 + 2 x (n + 1) bytes) or to one member
// (command 3 with the member's serial, 10 + 2 x (n + 1) bytes).
void BuildPartyTextPacket(MessageWriter& message, const char16_t* text);
void BuildPartyPrivateTextPacket(MessageWriter& message, uint32_t serial, const char16_t* text);
// The length of those messages for the text.
size_t PartyTextPacketLength(bool toMember, const char16_t* text);
// Sub 7 with a byte (6 bytes), sub 12 with a serial (9 bytes).
void BuildPointerClickPacket(MessageWriter& message, uint8_t value);
void BuildCloseStatusPacket(MessageWriter& message, uint32_t serial);

void SendWrestleDisarm();
void SendWrestleStun();
void SendPartyAddMember(uint32_t serial);
void SendPartyRemoveMember(uint32_t serial);
void SendPartyMessage(const char16_t* text);
void SendPartyPrivateMessage(uint32_t serial, const char16_t* text);
// The may-loot-me setting; the accept and the decline answer the inviting leader, and the
// accept is followed by the may-loot-me setting.
void SendPartyCanLoot(uint8_t mayLootMe);
void SendPartyAccept(uint32_t leader, uint8_t mayLootMe);
void SendPartyDecline(uint32_t leader);
void SendPointerClick(uint8_t value);
void SendCloseStatus(uint32_t serial);
