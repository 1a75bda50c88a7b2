// The player's macros: the key-name file and the character's macro file, started by keys
// and hot keys and stepped by the application's update.
#pragma once
#include <cstdint>

namespace CApp {

// A macro: its virtual key and modifier flags, in file order.
struct Macro {
    uint32_t key = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    Macro* next = nullptr;
};
extern Macro* macroList;

// Reads keynames.txt and the character's macros.txt.
void LoadMacros();
// Frees the macro lists and the key-name table (at exit).
void FreeMacros();
// Starts the macro with that index (or ends the running macro's wait).
void StartMacro(int32_t index);
// One macro step, every world tick.
void UpdateMacros();

// World ticks the running macro still waits; the update counts it down while above zero.
extern int32_t macroDelay;

} // namespace CApp
