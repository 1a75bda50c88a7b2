// The multi-placement preview as the frame sees it: while a multi is being placed, the
// composition root's frame hooks (app/AppHooks.cpp) put its ghost components into the draw
// lists at the map point under the pointer before the world is drawn and take them out
// after.
#pragma once
#include <cstdint>

namespace MultiPreview {

// True while the preview holds a component list (a multi is being placed).
bool HasComponentList();
// Puts the ghost components into the draw lists at map cell (x, y).
void Place(int32_t x, int32_t y);
// Takes the ghost components out of the draw lists again.
void RemoveGhosts();

} // namespace MultiPreview
