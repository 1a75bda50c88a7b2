// The running-animation list: every mobile playing an action (a swing, a bow, a gesture, a
// death) is listed once; each presented frame advances every listed mobile by its own
// delay, repeats, reverses or ping-pongs its run, and at the end takes it off the list,
// finishes a death and lets the effect sequence that started the action go on.
#pragma once
#include "core/HookTable.h"
#include "platform/Clock.h"
#include <cstdint>

class CMobile;

// What the ticker asks of the effect sequences (built elsewhere); the defaults record
// nothing and have no next event.
struct AnimationHooks {
    // While a sequence is being recorded, an action start is recorded instead of played:
    // true when it was.
    bool (*recordStart)(CMobile* mobile, int32_t action, int32_t frames, int32_t delay, int32_t repeatCount,
                        int32_t backward,
                        int32_t pingPong) = [](CMobile*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
        HookNotWired("AnimationHooks::recordStart");
        return false;
    };
    // The sequence whose event started an action goes on to its next event.
    void (*sequenceNext)(void* sequence) = [](void*) { HookNotWired("AnimationHooks::sequenceNext"); };
    // The tick count taken at the start of the current frame (until filled: the tick count now).
    uint32_t (*frameTick)() = [] {
        HookNotWired("AnimationHooks::frameTick");
        return plat::getTickCount();
    };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("recordStart", &AnimationHooks::recordStart);
        visit("sequenceNext", &AnimationHooks::sequenceNext);
        visit("frameTick", &AnimationHooks::frameTick);
    }
};
static_assert(HookTableListsEveryEntry<AnimationHooks>());
extern AnimationHooks animationHooks;

// Lists the mobile unless it is listed.
void AddToAnimationList(CMobile* mobile);
// Ends the mobile's action; 1 when it finished a death. `keep`: the mobile is being
// destroyed anyway and is not released by the death's end.
int32_t RemoveFromAnimationList(CMobile* mobile, bool keep);
// One frame step of a listed mobile.
void AdvanceAnimation(CMobile* mobile);
// One tick of every listed mobile (once per presented frame).
void TickAnimations();

namespace AnimationList {
int32_t Count();
bool Contains(const CMobile* mobile);
} // namespace AnimationList
