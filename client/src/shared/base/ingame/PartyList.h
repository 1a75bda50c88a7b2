// The party: ten members, member 0 the leader.
#pragma once
#include <cstdint>

namespace PartyList {

struct Member {
    uint32_t serial;
    char name[32];
};
constexpr int32_t MEMBER_COUNT = 10;
extern Member members[MEMBER_COUNT];

// True when one of the ten entries holds the serial (0 is never a member).
bool IsMember(uint32_t serial);
void Clear();

} // namespace PartyList
