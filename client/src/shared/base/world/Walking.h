// The player's walking: each step is asked of the server with a sequence number and shown
// at once; up to four steps wait for the server's confirmation (0x22) or refusal (0x21) in
// a queue, and each world tick moves the player's mobile along the queued steps while the
// view scrolls with it.
#pragma once
#include <cstdint>

// One queued step.
struct WalkStep {
    uint8_t direction = 0;      // the facing after the step
    uint8_t previousFacing = 0; // the facing before it: equal to direction for a move
    uint8_t sequence = 0;
    int32_t acknowledged = 0;
    uint8_t running = 0;
    uint8_t highDrop = 0; // a move whose new z lies 11 or more below the player's z
    uint32_t timeSent = 0;
    int8_t newZ = 0;
    bool IsMove() const { return direction == previousFacing; }
};

struct WalkState {
    static constexpr int32_t MAX_STEPS = 4;
    WalkStep steps[MAX_STEPS];
    int32_t length = 0;   // queued steps
    int32_t position = 0; // first step not yet walked on screen
    uint8_t nextSequence = 0;
    bool blocked = false;
    bool resyncSent = false;
    bool followMode = false;
    int32_t unconfirmed = 0;
    // The player's own last request; kept by ResetWalkState: it only holds FaceTarget back
    // for 3 seconds.
    uint32_t lastRequestSecond = 0;
    // The step being shown.
    int32_t stepTicks = 0;  // ticks spent in it
    int32_t stepLength = 0; // ticks it takes
    uint8_t lastRunning = 0;
    int32_t frameCounter = 0;
    bool falling = false;
    int32_t fallStartZ = 0, fallTargetZ = 0;
    int32_t pixelX = 0, pixelY = 0;
};

// The one walk state (read by the heights, the path search and the tests).
const WalkState& GetWalkState();

// Login, world reset, server switch and season change: an empty queue, sequence 0.
void ResetWalkState();
// A step from the game view: direction + 1, running (1, 0, or -1: decided by the pointer).
// Nothing while blocked or while a queued step waits to be walked on screen.
void RequestStep(int32_t directionPlusOne, int32_t running);
// A key flag of the keyboard's step requests: the key is held down (a repeat).
constexpr uint32_t KEY_REPEAT = 0x40000000u;
// A step from the keyboard: direction + 1 and the key flags (running while Ctrl is held).
void RequestKeyStep(int32_t directionPlusOne, uint32_t keyFlags);
// Sends and queues one step (direction + 1, taken modulo 8). With `test` 0 it only answers
// whether the step would turn the player. True when a request was sent.
bool SendWalkRequest(int32_t directionPlusOne, int32_t running, int32_t test);
// Once per world tick: walks the queued steps on screen.
void UpdateWalking();
// The server confirmed a step (0x22).
void HandleWalkAck(uint8_t sequence);
// The server refused a step (0x21: sequence, true position) or placed the player (0x20:
// sequence -1, the centre kept).
void HandleWalkDeny(int32_t sequence, int32_t x, int32_t y, int32_t z);
// The server moves the player one step (0x97): walked and confirmed, nothing sent.
void HandleMovePlayer(uint8_t direction);
void ForceStep(int32_t direction);
// The server has the player follow a mobile (set) or stop (clear).
void SetWalkFollowMode(bool on);
// The player's update (0x20) arrived: a later desynchronisation may ask again.
void ClearWalkResyncSent();
// Set after a desynchronisation; a refusal or the player's update clears it.
void ClearWalkBlocked();

// The step the queue would send next for direction d (0..7): possibly another direction
// (a blocked diagonal), and the new z. With `test` 0 only whether d turns the player.
bool ResolveStep(int32_t& direction, int32_t& newZ, int32_t test);
// Where the player will stand after the queued moves the server has not confirmed: the map
// centre moved by their offsets, at the last one's z.
void WalkTargetPosition(int32_t& x, int32_t& y, int32_t& z);
