// The main loop and its frame clock (app/MainLoop.cpp).
#pragma once
#include <cstdint>

#include "platform/Window.h"

// What the main loop does with each message taken from the queue.
void ProcessMessage(const plat::Msg& msg);

// One step of the frame clock: below one interval nothing; one to two intervals one
// update(0) and the reference moves on by one interval; two or more an update(1) first when
// frame skipping is on, then update(0), and the reference jumps to now. Tick arithmetic is
// unsigned, so it holds across the 32-bit wrap.
void FrameClockStep(uint32_t now, uint32_t& reference, uint32_t interval, bool frameSkipping,
                    void (*update)(int32_t noDraw));
// How long the main loop may wait for messages before the frame with this reference is due
// (0 when it is due now).
uint32_t MainLoopWaitTime(uint32_t now, uint32_t reference, uint32_t interval);
// The main loop: takes and processes every waiting message, polls the connections and the
// sound, steps the frame clock (calling `update`), then waits for the next message or the
// next frame. Ends at the quit message and returns the code it carries.
int RunMainLoop(uint32_t reference, void (*update)(int32_t noDraw));
// The waits the main loop made so far (one per idle stretch between frames).
extern uint32_t mainLoopWaits;
