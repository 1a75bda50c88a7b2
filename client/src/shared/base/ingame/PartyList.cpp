/*
 * Keeps the party in one fixed table where serial 0 marks a free slot, so emptying it is plain
 * zeroing and Reset builds on Clear.
 */
#include "ingame/PartyList.h"

#include <cstring>

#include "ingame/PartyGump.h"

namespace PartyList {

Member members[MEMBER_COUNT];
uint32_t invitingLeader = 0;
uint8_t invitationPending = 0;
uint8_t mayLootMe = 1;
uint8_t playerIsLeader = 1;

bool IsMember(uint32_t serial) { return FindMember(serial) >= 0; }

int32_t FindMember(uint32_t serial) {
    // Without this test a search for 0 would match the first free slot.
    if (serial == 0) return -1;
    for (int32_t i = 0; i < MEMBER_COUNT; ++i)
        if (members[i].serial == serial) return i;
    return -1;
}

void Clear() {
    std::memset(members, 0, sizeof members);
    if (PartyGump* window = PartyGump::Current(); window && window->IsAlive()) window->BlankLootLine();
}

void Reset() {
    Clear();
    invitingLeader = 0;
    invitationPending = 0;
    mayLootMe = 1;
    playerIsLeader = 1;
}

} // namespace PartyList
