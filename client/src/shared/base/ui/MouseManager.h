// The mouse: the capture gump that receives every mouse event while a button is held, the
// routing of presses and releases, the per-update drag and hover events, the object-help
// hover timer, the choice of the cursor shape (direction arrows over the game view, war and
// peace forms, busy and targeting cursors) and the software cursor, drawn into the back
// buffer at every present and, with MouseThread on, moved on the screen between frames.
//
// Threads: the cursor timer runs SetPosition, UpdateCursorShape and DrawSoftwareCursor; it
// shares only the cursor id, position, size and art and the save-under, each under its
// lock (display, then position, then cursor id, then image).
#pragma once
#include <cstdint>
#include <mutex>

#include "render/ScreenRect.h"
#include "world/MapGeometry.h"

class CGump;
class CObj;
class DrawKey;

namespace MouseManager {

constexpr int32_t CURSOR_COUNT = 46;
constexpr int32_t CURSOR_FIRST_ART = 24659;
constexpr int32_t CURSOR_ART_COUNT = 39;
// Cursor ids named by the framework.
constexpr int32_t CURSOR_DEFAULT = 17;
constexpr int32_t CURSOR_TARGET = 19;
constexpr int32_t CURSOR_BUSY = 20;
constexpr int32_t PEACE_OFFSET = 23;

struct CursorEntry {
    int32_t firstArt = -1;
    int32_t lastArt = -1;
    uint8_t hotX = 0;
    uint8_t hotY = 0;
    int32_t cursorWidth = 0;
    int32_t cursorHeight = 0;
    int32_t loaded = 0;
};
// The cursor table (read-only outside the manager).
const CursorEntry& Entry(int32_t id);

void startup();
void shutdown();
// Reads the cursor arts once the data files are open: hot spots, sizes, the normal and
// alternate images, the war-mode tint.
void LoadCursors();
// Software-cursor drawing on (1) or off.
void EnableCursorDrawing(int32_t flag);
bool IsCursorDrawingEnabled();

// --- the capture ---
void SetCapture(CGump* gump);
CGump* GetCapture();
// Clears the capture when that gump holds it (a closing gump).
void ReleaseCaptureOf(CGump* gump);

// --- cursors ---
// Asks for a cursor id (0 = automatic); outside the world every id becomes 17, and while
// busy the busy cursor wins.
void SetCursor(int32_t id);
int32_t GetCursor();
bool CursorChanged();
void BeginBusy();
void EndBusy();
int32_t BusyCount();
// The cursor-table id shown (-1 before the first choice).
int32_t ShownCursor();
// Chooses the shown cursor for the pointer's place and state.
void UpdateCursorShape();
// 0 to 7 (0 screen-up, clockwise) from the game view's centre to the pointer, or -1 when the
// pointer is outside the game view (unless anyWhere).
int32_t GetCursorDirection(bool anyWhere);
// True inside the walking ellipse around the game view's centre.
bool IsCursorNearCenter();

// --- position ---
// Stores the pointer position (the hot spot; the cursor's top-left is it less the shown
// entry's hot spot).
void SetPosition(int32_t x, int32_t y);
void GetPosition(int32_t& x, int32_t& y);
void GetHotSpotPosition(int32_t& x, int32_t& y);
void GetCursorSize(int32_t& width, int32_t& height);
// The cell of the land under a screen point, in the centre's frame (across the seam beyond
// the map's numbers); false when there is none.
bool GetMapPointAt(int32_t x, int32_t y, FrameCell& cell);

// --- events ---
void OnLButtonDown(int32_t x, int32_t y);
void OnLButtonUp(int32_t x, int32_t y);
void OnRButtonDown(int32_t x, int32_t y);
void OnRButtonUp(int32_t x, int32_t y);
// Per input tick: help hovering, drag, mouse-over and hover ticks.
void Update();
void UpdateHelpHovering();
// The world object at a point of the game view (uiHooks.objectAt). Within Update, the mouse-over
// of the point the help hovering asked about takes that answer, unless a drag or mouse-leave
// handler ran between them.
CObj* ObjectUnderPointer(int32_t x, int32_t y);
// An object is being released: the help hovering and the kept pick let go of it. Its memory
// may be handed to the next object made, so a pointer kept past this would name another
// object; a hover not yet answered starts again on whatever is under the pointer.
void ForgetObject(const CObj* object);
int32_t HelpHoverState();

// --- the software cursor ---
// The cursor timer's drawing step: with MouseThread on it takes the snapshot and marks the
// screen step pending (waking the main loop with WM_CURSOR_STEP); the main thread then runs
// RunScreenStep.
void DrawSoftwareCursor(int32_t takeDisplayLock);
constexpr uint32_t WM_CURSOR_STEP = 0x8000 + 17;
// True while a screen step waits for the main thread.
bool ScreenStepPending();
// The screen step: under the display lock, the pixels saved at the old cursor rectangle go
// back, the screen's pixels at the new one are saved, and the cursor over them is shown by
// replacing that rectangle of the last presented frame.
void RunScreenStep();
// Before and after the present: the cursor into the back buffer and the pixels under it back.
void DrawCursorToBackBuffer();
void RestoreUnderCursor();
// For the frame step's picture key: follows the system pointer as the back-buffer step does
// and adds what that step would draw (whether a cursor is drawn, its place, shape, size and
// art, the image's pixels and whether the greyed one is used).
void AddPresentedCursor(DrawKey& key);

// The software cursor, the present step and the window-mode switches are serialised by
// the display's DisplayLock (render/Display.h).

} // namespace MouseManager

// The cursor after the pointer came over a gump: kinds 1-8 and 31-38 give cursor 0, every
// other kind the normal cursor 17 (controls pass 0).
void SetDefaultCursor(int kind);
