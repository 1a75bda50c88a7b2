// The world tick of the objects: multi components in and out of the world by distance,
// objects that left the 18-cell range dropped, the mobiles' queued moves played cell by cell
// with a pixel offset that shrinks frame by frame, idle fidgets, the player turned toward
// its opponent, the animated art advanced.
#pragma once
#include "core/HookTable.h"
#include <cstdint>

class CObj;
class CMobile;

// What the movement needs of the player's walking, the mobile actions and the windows. The
// composition root and the walking code fill what exists; the defaults stand alone.
struct MovementHooks {
    // The serial belongs to a member of the player's party (kept, hidden, when far away).
    bool (*isPartyMember)(uint32_t serial) = [](uint32_t) {
        HookNotWired("MovementHooks::isPartyMember");
        return false;
    };
    // Steps of the player wait for the server's answer.
    bool (*walkStepsPending)() = [] {
        HookNotWired("MovementHooks::walkStepsPending");
        return false;
    };
    // The seconds clock at the last walk request of the player (0: none yet).
    uint32_t (*lastWalkRequestSecond)() = [] {
        HookNotWired("MovementHooks::lastWalkRequestSecond");
        return uint32_t(0);
    };
    // A walk request of the player in a direction 0..7 (turns the player).
    void (*sendWalkRequest)(int32_t direction) = [](int32_t) { HookNotWired("MovementHooks::sendWalkRequest"); };
    // The drawn height of a mobile while it steps (the player's also places the view).
    void (*updateStepPosition)(CMobile* mobile) = [](CMobile*) { HookNotWired("MovementHooks::updateStepPosition"); };
    // Ends the running action of a mobile; 1 when that ended a death action (the mobile is
    // then released unless `keep`).
    int32_t (*removeFromAnimationList)(CMobile* mobile, bool keep) = [](CMobile*, bool) {
        HookNotWired("MovementHooks::removeFromAnimationList");
        return int32_t(0);
    };
    // The barks over a speaker that stepped follow it; the newest arranges the stack.
    void (*followSpeaker)(CObj* speaker) = [](CObj*) { HookNotWired("MovementHooks::followSpeaker"); };
    // Advances the animated art by one tick.
    void (*advanceAnimatedArt)() = [] { HookNotWired("MovementHooks::advanceAnimatedArt"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("isPartyMember", &MovementHooks::isPartyMember);
        visit("walkStepsPending", &MovementHooks::walkStepsPending);
        visit("lastWalkRequestSecond", &MovementHooks::lastWalkRequestSecond);
        visit("sendWalkRequest", &MovementHooks::sendWalkRequest);
        visit("updateStepPosition", &MovementHooks::updateStepPosition);
        visit("removeFromAnimationList", &MovementHooks::removeFromAnimationList);
        visit("followSpeaker", &MovementHooks::followSpeaker);
        visit("advanceAnimatedArt", &MovementHooks::advanceAnimatedArt);
    }
};
static_assert(HookTableListsEveryEntry<MovementHooks>());

extern MovementHooks movementHooks;
// The movement's own answers: a stepping mobile is drawn at the heights of its step (the
// player's also places the view), and a running action ends on the running-animation list.
void InstallMovementSteps();

namespace CObjectManager {

// The serial of the current opponent (the combatant message), read by FaceTarget. Of the
// world: CApp::ResetWorld forgets it.
extern uint32_t opponentSerial;

// Once per world tick.
void UpdateMovement();
// May start an idle action of a standing mobile.
void RandomIdleAction(CMobile* mobile);
// In war mode: turns the player toward its opponent with a walk request.
void FaceTarget();

} // namespace CObjectManager

// The pixel offset of a mobile facing `direction` (only its low three bits count) with
// `framesLeft` frames left of a step taking `framesPerCell` frames.
void MobileStepOffsets(int32_t direction, int32_t framesLeft, int32_t framesPerCell, int32_t& ox, int32_t& oy);
