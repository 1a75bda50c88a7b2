/*
 * Holds walk keys in fixed slots, with 0 marking a free one; adding and taking both scan from the
 * first slot, so keys leave in slot order.
 */
#include "world/CMobile.h"

void CPlayerMobile::SetWalkKey(uint32_t key, int32_t index) {
    if (index >= 0 && index < WALK_KEY_SLOTS) walkKeys[index] = key;
}

bool CPlayerMobile::AddWalkKey(uint32_t key) {
    for (uint32_t& slot : walkKeys)
        if (slot == 0) {
            slot = key;
            return true;
        }
    return false;
}

uint32_t CPlayerMobile::TakeWalkKey() {
    for (uint32_t& slot : walkKeys)
        if (slot != 0) {
            const uint32_t key = slot;
            slot = 0;
            return key;
        }
    return 0;
}
