// Connects the amount window, the fighting-style window, the target bars and the pointer
// arrow to the tables of the layers below them: the stack pick-up, the object's end, the
// hit-point, delete, attack-target and pointer messages, and the war-mode settings.
#pragma once

void InstallWindowHooks();
