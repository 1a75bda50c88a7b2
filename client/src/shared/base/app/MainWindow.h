// The main window: its state, creation, title and sizes, the window procedure, the cursor
// timer and the accelerator table (app/MainWindow.cpp).
#pragma once
#include <cstdint>

#include "platform/Window.h"

// Commands of the accelerator table.
constexpr uint32_t IDM_TOGGLE_FULLSCREEN = 40089; // Alt+Enter
constexpr uint32_t IDM_TOGGLE_FOOTSTEPS = 40143;  // Ctrl+Shift+F
extern const plat::Accel AccelTable[2];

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

int64_t MainWndProc(uint32_t message, uint64_t wParam, int64_t lParam);
bool CreateMainWindow(void* instance, const char* commandLine, int showCommand);
// "Kelvarn Online", or "Kelvarn Online - " and the text.
void SetWindowTitle(const char* text);
void SetWindowClientSize(int32_t x, int32_t y, int32_t width, int32_t height);
// The same after the sizing rules (the size raised to the game view and to multiples of 4,
// or the game view's while resizing is off); the client area, back buffer and text context
// follow at once, as the window system's size message would have them.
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
// The cursor timer's step: moves and redraws the software cursor.
void CursorTimerProc();

// The main window's class name and title.
inline constexpr char kMainWindowClass[] = "Kelvarn Online";

// The system cursor shown or hidden (it is hidden over the play area while the window has
// the focus).
void SetSystemCursorVisible(bool visible);

// Stops the cursor timer: the stop is flagged under the display lock, so that no cursor is
// drawn after it, and the timer thread is joined outside the lock.
void KillCursorTimer();

// Lets the display's present target go (at exit, after the display has forgotten it).
void ReleasePresentTarget();
