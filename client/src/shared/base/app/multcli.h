// The program's entry WinMain (app/multcli.cpp), and the headers of the main window, the main
// loop, the start-up table, the clipboard and the full-screen switch it brings together.
#pragma once

#include "app/Clipboard.h"
#include "app/FullScreen.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/StartupSteps.h"

// The shutdown flag (shutdownSequenceStarted) and the quitting flag (AppState::quitting)
// are kept in core/AppState.h.

// The entry point: returns the exit code the quit message carries.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
