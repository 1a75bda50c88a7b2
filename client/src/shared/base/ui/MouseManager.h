// The mouse pointer and the software cursor, as the present step and the frame render use
// them.
#pragma once
#include <cstdint>
#include <mutex>

namespace MouseManager {

// Serialises the software cursor, the present step and the window-mode switches.
extern std::recursive_mutex DisplayLock;

// Draws the software cursor into the back buffer before a present, saving what is under it.
void DrawCursorToBackBuffer();
// Puts the saved pixels back after the present.
void RestoreUnderCursor();
// Where the cursor was last drawn plus its hot spot.
void GetHotSpotPosition(int32_t& x, int32_t& y);
// The map cell of the object or land under a screen point; -1, -1 when none.
void GetMapPointAt(int32_t x, int32_t y, int32_t& mapX, int32_t& mapY);

} // namespace MouseManager
