// The program's entry, its main loop and frame clock, the main window and its window
// procedure.
#pragma once
#include <cstdint>

#include "platform/Window.h"

// Commands of the accelerator table.
constexpr uint32_t IDM_TOGGLE_FULLSCREEN = 40089; // Alt+Enter
constexpr uint32_t IDM_TOGGLE_FOOTSTEPS = 40143;  // Ctrl+Shift+F
constexpr uint32_t IDM_TOGGLE_MUSIC = 40073;
constexpr uint32_t IDM_TOGGLE_SOUND = 40074;
extern const plat::Accel AccelTable[2];

// The shutdown flag (shutdownSequenceStarted) and the quitting flag (AppState::quitting)
// are kept in core/AppState.h.

// Window state.
extern bool mainWindowStored;     // the first WM_SIZE or CreateMainWindow stored the window
extern int32_t platformKind;      // 1: the Unicode-capable family
extern int32_t clientWidth;       // the game area's size, kept in step with WM_SIZE
extern int32_t clientHeight;
extern int32_t viewOffsetX;       // scroll position of the game area, never negative
extern int32_t viewOffsetY;
extern int32_t savedWindowedWidth; // client size kept while in full screen
extern int32_t savedWindowedHeight;
extern bool systemCursorVisible;
extern bool skipDesktopSave;      // set while a full-screen toggle runs
extern uint32_t cursorTimerId;    // 0 when no cursor timer runs

// The start-up steps WinMain runs from the memory manager to the skill names, in their
// order. WorldView runs only the steps that drawing the world from the data files needs
// (files, graphics, draw lists, map, run-length drawing, versions, hues, tile data, data
// cache, light, data files, patch file), in the same order: the look-at tool starts that way,
// so that it draws what the program would. Each step's stop is handed to `registerStop`
// (WinMain: atExit; null: none).
enum class StartupScope { Program, WorldView };
void RunStartupSteps(StartupScope scope, void (*registerStop)(void (*stop)()));

// The entry point: returns the exit code the quit message carries.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
int64_t MainWndProc(uint32_t message, uint64_t wParam, int64_t lParam);
bool CreateMainWindow(void* instance, const char* commandLine, int showCommand);
// "Kelvarn Online", or "Kelvarn Online - " and the text.
void SetWindowTitle(const char* text);
void ToggleFullScreen();
void SwitchToFullScreen();
void SwitchToWindowed();
void SetFullScreen(bool wanted);
void LeaveFullScreen();
void SetWindowClientSize(int32_t x, int32_t y, int32_t width, int32_t height);
// The same, and the client area, back buffer and text context follow at once, as the window
// system's size message would have them.
void PlaceWindowClientArea(int32_t x, int32_t y, int32_t width, int32_t height);
// The window at the top-left corner, as large as the desktop's work area less 30 pixels of
// height (the client area raised to the game view as ever); nothing while resizing is off.
void SizeWindowToWorkArea();
// The game view takes the size the GamePlayWindowSize setting names ("%dx%d": 640x480 or
// 800x600; any other text is reported and leaves the view as it is).
void SetGameViewSizeFromSetting();
// The same, then the window keeps in step with the view: in a window the client area takes
// the view's size (or stays larger when resizing is allowed), full screen is entered again
// when its buffer no longer holds the view; the back buffer, the edge strips round the play
// area and the circle of transparency follow. Run once a settings file has been read whole.
void ApplyGamePlayWindowSize();
void GetMainWindowPosition(int32_t& left, int32_t& top);
// Feeds the clipboard's text to CApp::HandleCharacter (PasteText does the feeding).
void PasteClipboardText();
void PasteText(const char* text, void (*put)(uint16_t character));
// What the main loop does with each message taken from the queue.
void ProcessMessage(const plat::Msg& msg);
// The cursor timer's step: moves and redraws the software cursor.
void CursorTimerProc();

// One step of the frame clock: below one interval nothing; one to two intervals one
// update(0) and the reference moves on by one interval; two or more an update(1) first when
// frame skipping is on, then update(0), and the reference jumps to now. Tick arithmetic is
// unsigned, so it holds across the 32-bit wrap.
void FrameClockStep(uint32_t now, uint32_t& reference, uint32_t interval, bool frameSkipping,
                    void (*update)(int32_t noDraw));
// How long the main loop may wait for messages before the frame with this reference is due
// (0 when it is due now).
uint32_t MainLoopWaitTime(uint32_t now, uint32_t reference, uint32_t interval);
// The main loop: takes and processes every waiting message, polls the connections and the
// sound, steps the frame clock (calling `update`), then waits for the next message or the
// next frame. Ends at the quit message and returns the code it carries.
int RunMainLoop(uint32_t reference, void (*update)(int32_t noDraw));
// The waits the main loop made so far (one per idle stretch between frames).
extern uint32_t mainLoopWaits;
