// What sound and music ask of the layers above them: the application's timer gate (held
// around the audio calls, so that the software cursor's timer does not run meanwhile) and
// the player's war mode. The composition root (app) fills the table at start-up; until then
// the gate is a no-op and the player is never at war.
#pragma once

struct MediaHooks {
    void (*takeTimerGate)() = [] {};
    void (*releaseTimerGate)() = [] {};
    bool (*playerAtWar)() = [] { return false; };
};

// The table in force.
extern MediaHooks mediaHooks;

// The timer gate, held for the life of the object.
struct TimerGateHold {
    TimerGateHold() { mediaHooks.takeTimerGate(); }
    ~TimerGateHold() { mediaHooks.releaseTimerGate(); }
    TimerGateHold(const TimerGateHold&) = delete;
    TimerGateHold& operator=(const TimerGateHold&) = delete;
};
