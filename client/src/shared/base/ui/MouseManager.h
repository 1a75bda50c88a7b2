// The mouse pointer and the software cursor, as the present step and the frame render use
// them.
#pragma once
#include <cstdint>
#include <mutex>

namespace MouseManager {
// Cursor state and its locks; the shutdown frees the cursor images.
void startup();
void shutdown();
// Loads the cursor art once the data cache is open (no cursor art is drawn yet).
void LoadCursors();
// Software-cursor drawing on (1) or off.
void EnableCursorDrawing(int32_t flag);
bool IsCursorDrawingEnabled();
// Draws the software cursor into the window under the DisplayLock (the cursor timer's step).
void DrawSoftwareCursor(int32_t flag);
void SetCursor(int32_t id);
int32_t GetCursor();
// Button events in client coordinates.
void OnLButtonDown(int32_t x, int32_t y);
void OnLButtonUp(int32_t x, int32_t y);
void OnRButtonDown(int32_t x, int32_t y);
void OnRButtonUp(int32_t x, int32_t y);

// The software cursor, the present step and the window-mode switches are serialised by
// the display's DisplayLock (render/Display.h).

// Draws the software cursor into the back buffer before a present, saving what is under it.
void DrawCursorToBackBuffer();
// Puts the saved pixels back after the present.
void RestoreUnderCursor();
// Where the cursor was last drawn plus its hot spot.
void GetHotSpotPosition(int32_t& x, int32_t& y);
// The map cell of the object or land under a screen point; -1, -1 when none.
void GetMapPointAt(int32_t x, int32_t y, int32_t& mapX, int32_t& mapY);

// Per input tick: hover, drag and capture.
void Update();
// Sets the current cursor id (0, 17 normal, 19 target, ...).
void SetCursor(int32_t id);
int32_t GetCursor();
// Chooses the cursor image for the pointer's place and state.
void UpdateCursorShape();
// True when the chosen cursor shape changed since it was last drawn.
bool CursorChanged();
// Stores the pointer position (less the hot spot).
void SetPosition(int32_t x, int32_t y);
void GetPosition(int32_t& x, int32_t& y);
// Draws the software cursor into the window under the DisplayLock.
void DrawSoftwareCursor(int32_t flag);

} // namespace MouseManager
