// The application object: settings, the frame step, characters typed, war mode and macros.
// This is the small core the start-up sequence and the window procedure call.
#pragma once
#include <cstdint>

namespace CApp {

// The frame interval of the main loop in milliseconds: 50, set by startup.
extern uint32_t frameInterval;
// Set while a target cursor is up.
extern bool targeting;
// War mode as the server last confirmed it, and the request on its way (-1 none, 0 peace,
// 1 war).
extern bool warMode;
extern int32_t warModeRequest;

// A macro: its virtual key and modifier flags, in file order.
struct Macro {
    uint32_t key = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    Macro* next = nullptr;
};
extern Macro* macroList;

// Reads kv.cfg, the login-server list and the character data.
void startup();
void shutdown();
// One frame: with noDraw 1 the world is updated without drawing.
void Update(int32_t noDraw);
// A typed or pasted character.
void HandleCharacter(uint16_t character);
// 1 war, 0 peace, -1 the opposite of the current state.
void RequestWarMode(int32_t mode);
// Starts the macro with this index (or a hot-key id).
void StartMacro(int32_t index);

} // namespace CApp
