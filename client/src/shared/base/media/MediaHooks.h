// What sound and music ask of the layers above them: the application's timer gate, held
// around the audio calls so that the software cursor's timer does not run meanwhile. The
// composition root (app) fills the table at start-up; until then the gate is a no-op.
#pragma once
#include "core/HookTable.h"

struct MediaHooks {
    void (*takeTimerGate)() = [] { HookNotWired("MediaHooks::takeTimerGate"); };
    void (*releaseTimerGate)() = [] { HookNotWired("MediaHooks::releaseTimerGate"); };
    // Every entry by name (core/HookTable.h).
    template <class Visit>
    static constexpr void entries(Visit&& visit) {
        visit("takeTimerGate", &MediaHooks::takeTimerGate);
        visit("releaseTimerGate", &MediaHooks::releaseTimerGate);
    }
};
static_assert(HookTableListsEveryEntry<MediaHooks>());

// The table in force.
extern MediaHooks mediaHooks;

// The timer gate, held for the life of the object.
struct TimerGateHold {
    TimerGateHold() { mediaHooks.takeTimerGate(); }
    ~TimerGateHold() { mediaHooks.releaseTimerGate(); }
    TimerGateHold(const TimerGateHold&) = delete;
    TimerGateHold& operator=(const TimerGateHold&) = delete;
};
