/*
 * Decodes the extended command and the party commands nested in it. HandleExtendedCommand checks
 * the length a sub-command needs before reading its fields and hands number 6 on whole to
 * HandlePartyCommand. Roster and removal rewrite PartyList::members and then query each remaining
 * member, while party text only looks its sender up there. Walk keys and the facet depend on the
 * connection the message came on: the game connection changes the live player or CurrentFacet,
 * another one only its own record.
 */
#include "ingame/PartyMessages.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/PartyList.h"
#include "ingame/ServerWindows.h"
#include "ingame/WireText.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "ui/CGumpManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/Season.h"

#include <cstdio>
#include <string>

namespace PacketManager {

namespace {

constexpr int32_t TEXT_FIELD = 32; // each text of the help mail

// The lengths count from the first byte of the message, so 5 covers everything up to the
// sub-command and 25 leaves 20 bytes, room for five keys of four bytes.
bool holds(int32_t length, int32_t need, const char* what) {
    if (length >= need) return true;
    KVReport::error("PacketManager::HandleExtendedCommand: %s of %d bytes is shorter than its %d, dropped\n", what,
                    length, need);
    return false;
}

// The connection the message came on, and whether it is the one the game is played on.
ShardConnection* arrivedOn() { return ShardConnections::Active(); }
// With no active connection record the message counts as coming on the game connection, so callers
// must still test arrivedOn() before they use the record.
bool onGameConnection() {
    ShardConnection* r = arrivedOn();
    return !r || r->socket == g_currentSocket;
}

// Replaces the whole set of keys. On the game connection the keys are dropped when there is no
// player yet; on another connection they wait in its record.
void walkKeys(ByteReader& r) {
    uint32_t keys[CPlayerMobile::WALK_KEYS];
    for (int32_t i = 0; i < CPlayerMobile::WALK_KEYS; ++i) keys[i] = r.u32be();
    if (onGameConnection()) {
        if (CPlayerMobile* player = CObjectManager::GetPlayer())
            for (int32_t i = 0; i < CPlayerMobile::WALK_KEYS; ++i) player->SetWalkKey(keys[i], i);
        return;
    }
    if (ShardConnection* r = arrivedOn())
        for (int32_t i = 0; i < CPlayerMobile::WALK_KEYS; ++i) r->walkKeys[i] = keys[i];
}

// Adds one key to those already held. While the player does not exist the key takes the first slot
// of the connection record that holds 0, and with no such slot it is dropped.
void addWalkKey(uint32_t key) {
    if (!onGameConnection()) return;
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) {
        player->AddWalkKey(key);
        return;
    }
    if (ShardConnection* r = arrivedOn())
        for (uint32_t& slot : r->walkKeys)
            if (slot == 0) {
                slot = key;
                return;
            }
}

// A 32-byte text of the help mail, each byte widened as unsigned.
std::u16string mailText(ByteReader& r) {
    std::u16string out;
    const uint8_t* field = r.current();
    // The whole field is skipped even when its text ends early, so the next read starts at the
    // next field.
    if (!r.skip(TEXT_FIELD)) return out;
    for (int32_t i = 0; i < TEXT_FIELD && field[i]; ++i) out.push_back(static_cast<char16_t>(field[i]));
    return out;
}

void helpMail(ByteReader& r) {
    // Separate declarators are initialised from left to right, which keeps the reads in wire
    // order; as arguments of one call their order would be unspecified.
    const std::u16string address = mailText(r), name = mailText(r), subject = mailText(r), body = mailText(r);
    serverWindows.composeMail(address.c_str(), name.c_str(), subject.c_str(), body.c_str(), u"Help Email",
                              address.c_str());
}

void setFacet(uint8_t facet) {
    if (onGameConnection())
        CurrentFacet = facet;
    else if (ShardConnection* r = arrivedOn())
        r->facet = facet;
}

} // namespace

void HandleExtendedCommand(const uint8_t* message, int32_t length) {
    if (!message || !holds(length, 5, "extended command")) return;
    ByteReader r = MessageFields(message, length, 3);
    const uint16_t sub = r.u16be();
    switch (sub) {
    case 1:
        if (holds(length, 25, "walk keys")) walkKeys(r);
        return;
    case 2:
        if (holds(length, 9, "walk key")) addWalkKey(r.u32be());
        return;
    case 3:
        // 5 + 4 * 32 = 133 bytes, four full text fields after the sub-command.
        if (holds(length, 5 + 4 * TEXT_FIELD, "help mail")) helpMail(r);
        return;
    case 4:
        if (holds(length, 13, "gump close")) {
            const int32_t gumpId = r.s32be();
            const int32_t button = r.s32be();
            CGumpManager::CloseGenericGumps(gumpId, button);
        }
        return;
    case 6:
        // Passes the message from its start, because the party offsets count from there and not
        // from the sub-command.
        HandlePartyCommand(message, length);
        return;
    case 8:
        if (holds(length, 6, "facet")) setFacet(r.u8());
        return;
    default:
        return; // 5, 7 and every other number are not the client's
    }
}

namespace {

constexpr char NOT_ONLINE[] = "<Not Online>";

// Serials of a member list: `count` announced from `at`, at most ten and only those inside
// the message.
int32_t listedMembers(int32_t length, int32_t at, uint8_t count, const char* what) {
    // The division drops a serial that is cut off. A roster of 19 bytes with its list at 7 holds
    // (19 - 7) / 4 = 3 members, so an announced 5 becomes 3 and is logged.
    const int32_t inMessage = length > at ? (length - at) / 4 : 0;
    int32_t n = count;
    if (n > inMessage) n = inMessage;
    if (n > PartyList::MEMBER_COUNT) n = PartyList::MEMBER_COUNT;
    if (n != count) KVReport::error("PacketManager::HandlePartyCommand: %s of %u members, %d taken\n", what, count, n);
    return n;
}

void queryMember(uint32_t serial) {
    if (!g_currentSocket) return;
    uint8_t buffer[10];
    MessageWriter m(buffer);
    BuildMobileQueryPacket(m, 4, serial);
    g_currentSocket->SendPacket(m);
}

void queryMembers() {
    for (const PartyList::Member& m : PartyList::members)
        if (m.serial) queryMember(m.serial);
}

// The test for 0 keeps an empty first slot from matching a player serial of 0.
bool playerLeads() { return PartyList::members[0].serial != 0 && PartyList::members[0].serial == CObjectManager::PlayerSerial(); }

// Members 0 to 4 stand in a column at the left, 5 to 9 in a second one a bar's width right.
void showMemberBar(int32_t i, CObj* mobile) {
    // A bar that is already open stays where it is and only gains the party buttons.
    if (CGump* bar = serverWindows.findStatusBar(mobile)) {
        serverWindows.addPartyButtons(bar);
        return;
    }
    int32_t width = 0, height = 0;
    serverWindows.partyStatusBarSize(&width, &height);
    // Member 7 gets column 1 and row 7 - 5 = 2, so its bar opens at (width, 2 * height).
    const int32_t column = i < 5 ? 0 : 1;
    serverWindows.openPartyStatusBar(mobile, width * column, height * (i - 5 * column));
}

// The count stands at offset 6 and the serials follow from 7. Every roster replaces the whole
// party, so the old entries are cleared before the first new one is written.
void roster(const uint8_t* message, int32_t length) {
    if (length < 7) {
        KVReport::error("PacketManager::HandlePartyCommand: roster without its count, dropped\n");
        return;
    }
    ByteReader r = MessageFields(message, length, 6);
    const int32_t n = listedMembers(length, 7, r.u8(), "roster");
    PartyList::Clear();
    for (int32_t i = 0; i < n; ++i) {
        PartyList::Member& member = PartyList::members[i];
        member.serial = r.u32be();
        // Clear has zeroed the names, so a member whose object is known keeps an empty name here
        // and only the others get the placeholder.
        if (CDynamicObj* mobile = CObjectManager::FindObject(member.serial))
            showMemberBar(i, mobile);
        else
            std::snprintf(member.name, sizeof member.name, "%s", NOT_ONLINE);
    }
    queryMembers();
    PartyList::playerIsLeader = playerLeads();
    serverWindows.partyLeaderButtons(PartyList::playerIsLeader != 0);
}

// The count stands at offset 6, the removed serial at 7 and the list of members from 11.
void removal(const uint8_t* message, int32_t length) {
    if (length < 11) {
        KVReport::error("PacketManager::HandlePartyCommand: removal shorter than its fields, dropped\n");
        return;
    }
    ByteReader r = MessageFields(message, length, 6);
    const uint8_t count = r.u8();
    const uint32_t removed = r.u32be();
    const int32_t n = listedMembers(length, 11, count, "removal");
    // Must be worked out before Clear, which zeroes the leader's slot. The party ends for this
    // player when either the leader or the player is the one removed.
    const bool dissolved = removed == PartyList::members[0].serial || removed == CObjectManager::PlayerSerial();
    PartyList::Clear();
    if (dissolved) {
        // Here the list only names the bars to close; nobody is put back into the table.
        for (int32_t i = 0; i < n; ++i) serverWindows.closeStatusBar(r.u32be());
        PartyList::playerIsLeader = 1;
        serverWindows.partyLeaderButtons(true);
        return;
    }
    serverWindows.closeStatusBar(removed);
    for (int32_t i = 0; i < n; ++i) PartyList::members[i].serial = r.u32be();
    queryMembers();
    PartyList::playerIsLeader = playerLeads();
}

// "[member]: text" from a member; an empty line from anyone else.
void partyText(const uint8_t* message, int32_t length) {
    // Ten bytes cover the command and the sender's serial, so a message of exactly ten has an
    // empty text and is still shown.
    if (length < 10) {
        KVReport::error("PacketManager::HandlePartyCommand: party text shorter than its fields, dropped\n");
        return;
    }
    ByteReader r = MessageFields(message, length, 6);
    const uint32_t sender = r.u32be();
    const std::u16string text = WireText::WideBigEndian(r.current(), r.remaining(), MAX_PARTY_TEXT_IN);
    std::u16string line;
    const int32_t member = PartyList::FindMember(sender);
    if (member >= 0) {
        line.push_back(u'[');
        // The step through uint8_t stops sign extension where char is signed: byte 0xE9 becomes
        // U+00E9 and not U+FFE9.
        for (const char* c = PartyList::members[member].name; *c; ++c)
            line.push_back(static_cast<char16_t>(static_cast<uint8_t>(*c)));
        line += u"]: ";
        line += text;
    }
    serverWindows.partyChatLine(line.c_str());
    serverWindows.unicodeBark(nullptr, line.c_str(), PartyMessageColor, 3, "ENU", 0);
}

} // namespace

// Needs six bytes because the command stands at offset 5. Each command checks its own longer
// minimum afterwards.
void HandlePartyCommand(const uint8_t* message, int32_t length) {
    if (!message || length < 6) {
        KVReport::error("PacketManager::HandlePartyCommand: party message without its command, dropped\n");
        return;
    }
    switch (MessageFields(message, length, 5).u8()) {
    case 1: roster(message, length); return;
    case 2: removal(message, length); return;
    // The three commands share one layout, sender then text, and are shown alike.
    case 3: case 4: case 5: partyText(message, length); return;
    case 7:
        if (length < 10) {
            KVReport::error("PacketManager::HandlePartyCommand: invitation without its leader, dropped\n");
            return;
        }
        // Only records the invitation, nothing is answered here. A second invitation overwrites
        // the leader of the first.
        PartyList::invitingLeader = MessageFields(message, length, 6).u32be();
        PartyList::invitationPending = 1;
        return;
    default:
        return;
    }
}

} // namespace PacketManager
