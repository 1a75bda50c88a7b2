// The two passes RenderDirtyAreas runs over each dirty rectangle: the world draw pass
// (every visible cell's draw list, back to front) and the light pass (coloured or plain).
#pragma once
#include "render/ScreenRect.h"

namespace DrawManager {
// Draws the world into the view rectangle through the current drawing base.
void DrawRect(const ScreenRect& rect);
} // namespace DrawManager

namespace thelightthingie {
void LightPass(const ScreenRect& rect);
void LightPassPlain(const ScreenRect& rect);
} // namespace thelightthingie
