// The multi-placement preview as the frame render sees it: while a multi is being placed
// its ghost components are put into the draw lists before the world is drawn and taken
// out after.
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
