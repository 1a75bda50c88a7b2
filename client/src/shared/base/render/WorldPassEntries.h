// The two passes RenderDirtyAreas runs over each dirty rectangle: the world draw pass
// (every visible cell's draw list, back to front) and the light pass (coloured or plain).
// Both take a piece of the view: the surface's pixel (0, 0) is view pixel (x, y), and
// everything is drawn within its clip.
#pragma once
#include <cstdint>

#include "render/Surface.h"

namespace DrawManager {
void DrawRect(const Surface& target, int32_t x, int32_t y);
} // namespace DrawManager

namespace thelightthingie {
void LightPass(const Surface& target, int32_t x, int32_t y);
void LightPassPlain(const Surface& target, int32_t x, int32_t y);
} // namespace thelightthingie
