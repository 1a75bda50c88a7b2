#include "ingame/PartyList.h"

#include <cstring>

namespace PartyList {

Member members[MEMBER_COUNT];

bool IsMember(uint32_t serial) {
    if (serial == 0) return false;
    for (const auto& m : members)
        if (m.serial == serial) return true;
    return false;
}

void Clear() { std::memset(members, 0, sizeof members); }

} // namespace PartyList
