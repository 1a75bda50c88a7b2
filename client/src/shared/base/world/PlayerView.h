// Where the game view sits for the player: the view that follows the player's walking.
#pragma once
#include <cstdint>

#include "render/BackBuffer.h"

// The `ViewOffset` for the player at cell (x, y) drawn at `drawnHeight`, moved by the
// step's pixel offset: the top corner of the player's cell (22 × (x − y + 6144),
// 22 × (x + y) − 4 × height) is shown at view pixel (half width − 1, half height − 23) of
// the game view.
ViewOffsetXY PlayerViewOffset(int32_t x, int32_t y, int32_t drawnHeight, int32_t stepX = 0, int32_t stepY = 0);
