// Fills the gump framework's hook table (ui/UiHooks.h) with the application's answers.
#pragma once

void InstallUiHooks();
