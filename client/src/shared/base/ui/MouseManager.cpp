#include "ui/MouseManager.h"

// The software cursor is not drawn yet: nothing is put into or taken out of the buffer,
// and the pointer points at nothing in the world.
namespace MouseManager {

std::recursive_mutex DisplayLock;

void DrawCursorToBackBuffer() {}
void RestoreUnderCursor() {}
void GetHotSpotPosition(int32_t& x, int32_t& y) {
    x = 0;
    y = 0;
}
void GetMapPointAt(int32_t, int32_t, int32_t& mapX, int32_t& mapY) {
    mapX = -1;
    mapY = -1;
}

} // namespace MouseManager
