/*
 * Builds each extended command in a buffer sized for it and queues it on the current connection.
 * The senders with a fixed length go through sendBuilt and a stack array; the two text senders
 * first measure the text and allocate that many bytes. Every builder starts with the same five
 * bytes (id, length, sub-command), the party ones add a command byte, and the payload follows in
 * call order. The only shared state is g_currentSocket, read at the moment of sending.
 */
#include "net/ExtendedSenders.h"

#include "core/KVReport.h"
#include "net/CClientSock.h"

#include <string>
#include <vector>

namespace {

constexpr uint8_t EXTENDED = 0xBF;
constexpr uint16_t SUB_PARTY = 6;
constexpr uint16_t SUB_POINTER = 7;
constexpr uint16_t SUB_DISARM = 9;
constexpr uint16_t SUB_STUN = 10;
constexpr uint16_t SUB_CLOSE_STATUS = 12;

void startParty(MessageWriter& m, uint8_t command) {
    PacketInit(m, EXTENDED);
    PacketAddShort(m, SUB_PARTY);
    PacketAddByte(m, command);
}

// Null counts as an empty text. Measuring and writing both call this, so they agree on the cut,
// and an overlong text is reported twice. 40000 characters become 32761, which makes a private
// message of 10 + 2 x 32762 = 65534 bytes.
size_t partyTextUnits(const char16_t* text) {
    size_t n = text ? std::char_traits<char16_t>::length(text) : 0;
    if (n > MAX_PARTY_TEXT) {
        KVReport::error("SendPartyMessage: text of %zu characters cut to %zu\n", n, MAX_PARTY_TEXT);
        n = MAX_PARTY_TEXT;
    }
    return n;
}

// A message whose writer has failed is dropped here, so a truncated one never reaches the socket.
void send(MessageWriter& m) {
    if (g_currentSocket && m.ok()) g_currentSocket->SendPacket(m);
}

// N must cover the whole message the builder writes: with a smaller N the writer fails and nothing
// is sent.
template <size_t N, class Build> void sendBuilt(Build build) {
    uint8_t buffer[N];
    MessageWriter m(buffer);
    build(m);
    send(m);
}

} // namespace

void BuildExtendedPacket(MessageWriter& m, uint16_t subcommand) {
    PacketInit(m, EXTENDED);
    PacketAddShort(m, subcommand);
}

void BuildPartySerialPacket(MessageWriter& m, uint8_t command, uint32_t serial) {
    startParty(m, command);
    PacketAddLong(m, serial);
}

void BuildPartyBytePacket(MessageWriter& m, uint8_t command, uint8_t value) {
    startParty(m, command);
    PacketAddByte(m, value);
}

// The 1 added is the zero unit: "hi" takes 6 + 2 x 3 = 12 bytes to the party and 16 to a member.
size_t PartyTextPacketLength(bool toMember, const char16_t* text) {
    return (toMember ? 10 : 6) + 2 * (partyTextUnits(text) + 1);
}

namespace {
void addPartyText(MessageWriter& m, const char16_t* text) {
    const size_t n = partyTextUnits(text);
    for (size_t i = 0; i < n; ++i) PacketAddShort(m, static_cast<uint16_t>(text[i]));
    PacketAddShort(m, 0);
}
} // namespace

void BuildPartyTextPacket(MessageWriter& m, const char16_t* text) {
    startParty(m, PARTY_TEXT);
    addPartyText(m, text);
}

void BuildPartyPrivateTextPacket(MessageWriter& m, uint32_t serial, const char16_t* text) {
    startParty(m, PARTY_PRIVATE_TEXT);
    PacketAddLong(m, serial);
    addPartyText(m, text);
}

void BuildPointerClickPacket(MessageWriter& m, uint8_t value) {
    BuildExtendedPacket(m, SUB_POINTER);
    PacketAddByte(m, value);
}

void BuildCloseStatusPacket(MessageWriter& m, uint32_t serial) {
    BuildExtendedPacket(m, SUB_CLOSE_STATUS);
    PacketAddLong(m, serial);
}

void SendWrestleDisarm() {
    sendBuilt<5>([](MessageWriter& m) { BuildExtendedPacket(m, SUB_DISARM); });
}
void SendWrestleStun() {
    sendBuilt<5>([](MessageWriter& m) { BuildExtendedPacket(m, SUB_STUN); });
}
void SendPartyAddMember(uint32_t serial) {
    sendBuilt<10>([&](MessageWriter& m) { BuildPartySerialPacket(m, PARTY_ADD, serial); });
}
void SendPartyRemoveMember(uint32_t serial) {
    sendBuilt<10>([&](MessageWriter& m) { BuildPartySerialPacket(m, PARTY_REMOVE, serial); });
}

void SendPartyMessage(const char16_t* text) {
    std::vector<uint8_t> buffer(PartyTextPacketLength(false, text));
    MessageWriter m(buffer.data(), buffer.size());
    BuildPartyTextPacket(m, text);
    send(m);
}
void SendPartyPrivateMessage(uint32_t serial, const char16_t* text) {
    // The flag must match the builder: false would leave out the serial's 4 bytes and the writer
    // would fail.
    std::vector<uint8_t> buffer(PartyTextPacketLength(true, text));
    MessageWriter m(buffer.data(), buffer.size());
    BuildPartyPrivateTextPacket(m, serial, text);
    send(m);
}
void SendPartyCanLoot(uint8_t mayLootMe) {
    sendBuilt<7>([&](MessageWriter& m) { BuildPartyBytePacket(m, PARTY_CAN_LOOT, mayLootMe); });
}
void SendPartyAccept(uint32_t leader, uint8_t mayLootMe) {
    sendBuilt<10>([&](MessageWriter& m) { BuildPartySerialPacket(m, PARTY_ACCEPT, leader); });
    // Queued as a second message, after the accept.
    SendPartyCanLoot(mayLootMe);
}
void SendPartyDecline(uint32_t leader) {
    sendBuilt<10>([&](MessageWriter& m) { BuildPartySerialPacket(m, PARTY_DECLINE, leader); });
}
void SendPointerClick(uint8_t value) {
    sendBuilt<6>([&](MessageWriter& m) { BuildPointerClickPacket(m, value); });
}
void SendCloseStatus(uint32_t serial) {
    sendBuilt<9>([&](MessageWriter& m) { BuildCloseStatusPacket(m, serial); });
}
