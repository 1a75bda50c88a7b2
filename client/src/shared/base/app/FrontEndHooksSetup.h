// Fills the front end's hook table with the application's services.
#pragma once

void InstallFrontEndHooks();
