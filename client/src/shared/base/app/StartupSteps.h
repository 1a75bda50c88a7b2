// The start-up table WinMain runs (app/StartupSteps.cpp).
#pragma once
// The start-up steps WinMain runs from the memory manager to the skill names, in their
// order. WorldView runs only the steps that drawing the world from the data files needs
// (files, graphics, draw lists, map, run-length drawing, versions, hues, tile data, data
// cache, light, data files, patch file), in the same order: the look-at tool starts that way,
// so that it draws what the program would. Each step's stop is handed to `registerStop`
// (WinMain: atExit; null: none).
enum class StartupScope { Program, WorldView };
void RunStartupSteps(StartupScope scope, void (*registerStop)(void (*stop)()));

// The one line a second copy leaves on the terminal (and in its log) before its box.
void sayAnotherCopyRuns();
