// What a macro's actions do: speech, walking, windows, skills, spells, targets, arming and
// the client's own switches. Installed as the macros' executor at start-up.
#pragma once
#include <cstdint>

#include "ui/Macros.h"

class CGump;

namespace MacroActions {
// Performs action `index` of a macro: 1 done, 0 not possible now (retried next tick).
int32_t Execute(CApp::Macro* macro, int32_t index);
// The weapons put away by Arm/Disarm and the last TargetNext pick are forgotten.
void ForgetArmedWeapons();
// Fills the macros' hook table.
void Install();
} // namespace MacroActions

// The quit question's yes: the desktop is saved, the world reset, and the program quits.
void QuitGameCallback(CGump* gump);
