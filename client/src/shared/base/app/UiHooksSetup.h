// Fills the gump framework's hook table (ui/UiHooks.h) with the application's answers
// (part of AppHooks::install).
#pragma once

void InstallUiHooks();

// Whatever waits for the controls' target cursor (the player picker) stops waiting.
void ForgetControlTarget();
