// The party: ten members, member 0 the leader, the invitation the player was given and the
// player's own party settings.
#pragma once
#include <cstdint>

namespace PartyList {

struct Member {
    uint32_t serial;
    char name[32];
};
constexpr int32_t MEMBER_COUNT = 10;
extern Member members[MEMBER_COUNT];
// The leader who invited the player, and whether that invitation waits for an answer.
extern uint32_t invitingLeader;
extern uint8_t invitationPending;
// Whether the other members may loot the player's corpse (yes at start).
extern uint8_t mayLootMe;
// Whether the player leads the party (yes at start: a party the player makes is theirs).
extern uint8_t playerIsLeader;

// True when one of the ten entries holds the serial (0 is never a member).
bool IsMember(uint32_t serial);
// The member slot that holds the serial, or -1.
int32_t FindMember(uint32_t serial);
// Empties the ten members (the invitation and the flags stay) and blanks the party
// window's loot line.
void Clear();
// The party as at the start: no members, no invitation, the flags at their start values
// (the game connection that made the party has ended).
void Reset();

} // namespace PartyList
