// Time: a 32-bit millisecond tick count that wraps after about 49.7 days, as the game code
// expects (all its tick arithmetic is unsigned), the wall clock in seconds, sleeping, and
// periodic timers on their own threads. Tests drive the tick count, the wall clock and
// sleeping through their fakes.
#pragma once
#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary start, truncated to 32 bits. KV_TICK_START (a decimal
// number) sets the tick the process starts at, so that a run can cross the wrap.
uint32_t getTickCount();

// Test clock: while on, getTickCount returns the set value instead of the real time.
void setFakeClock(bool on, uint32_t now = 0);
void advanceFakeClock(uint32_t ms);
bool fakeClockOn();

// A periodic timer calling fn every periodMs on a thread of its own. Returns its id (never
// 0), or 0 when it could not be started. Killing it sets its stop flag under its lock and
// joins the thread outside the lock, so a callback that takes other locks never deadlocks
// with the caller.
// Wall-clock seconds since 1970-01-01 UTC, truncated to 32 bits.
uint32_t secondsNow();
// Test wall clock: while on, secondsNow returns the set value instead of the real time.
void setFakeSeconds(bool on, uint32_t now = 0);

// Suspends the calling thread for about ms milliseconds. While fake sleeping is on it only
// yields the processor, adds ms to the fake tick clock when that is on, and adds ms to the
// total fakeSleptMs reports, so a test sees what was waited for without waiting.
void sleepMs(uint32_t ms);
// A single-threaded caller (a fuzz target stepping the movie player) can leave out the
// yield: there is nobody to let run, and a yield on a busy machine gives the processor away.
void setFakeSleep(bool on, bool yield = true);
uint64_t fakeSleptMs();

using TimerFn = void (*)();
uint32_t startPeriodicTimer(uint32_t periodMs, TimerFn fn);
// Sets the stop flag only: no callback starts after it. Safe under any lock the callback
// takes, since it never waits for the thread.
void requestTimerStop(uint32_t id);
// Sets the stop flag and joins the thread; never call it holding a lock the callback takes.
void killTimer(uint32_t id);

} // namespace plat
