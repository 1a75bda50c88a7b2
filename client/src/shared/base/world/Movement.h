// The world tick of the objects: multi components in and out of the world by distance,
// objects that left the 18-cell range dropped, the mobiles' queued moves played cell by cell
// with a pixel offset that shrinks frame by frame, idle fidgets, the player turned toward
// its opponent, the animated art advanced.
#pragma once
#include <cstdint>

class CObj;
class CMobile;

// What the movement needs of the player's walking, the mobile actions and the windows. The
// composition root and the walking code fill what exists; the defaults stand alone.
struct MovementHooks {
    // The serial belongs to a member of the player's party (kept, hidden, when far away).
    bool (*isPartyMember)(uint32_t serial) = [](uint32_t) { return false; };
    // Steps of the player wait for the server's answer.
    bool (*walkStepsPending)() = [] { return false; };
    // The seconds clock at the last walk request of the player (0: none yet).
    uint32_t (*lastWalkRequestSecond)() = [] { return uint32_t(0); };
    // A walk request of the player in a direction 0..7 (turns the player).
    void (*sendWalkRequest)(int32_t direction) = [](int32_t) {};
    // The drawn height of a mobile while it steps (the player's also places the view).
    void (*updateStepPosition)(CMobile* mobile);
    // Ends the running action of a mobile; 1 when that ended a death action (the mobile is
    // then released unless `keep`).
    int32_t (*removeFromAnimationList)(CMobile* mobile, bool keep);
    // The barks over a speaker that stepped follow it; the newest arranges the stack.
    void (*followSpeaker)(CObj* speaker) = [](CObj*) {};
    // Advances the animated art by one tick.
    void (*advanceAnimatedArt)() = [] {};

    MovementHooks();
};

extern MovementHooks movementHooks;

namespace CObjectManager {

// The serial of the current opponent (the combatant message), read by FaceTarget.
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
