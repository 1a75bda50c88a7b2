// Pixel-exact hit test of a corpse's or mobile's animation frames at world-screen point
// (px, py). The animation drawers are not built yet: nothing is hit.
#pragma once
#include <cstdint>

class CDrawItem;

bool AnimHitTest(CDrawItem* item, int32_t px, int32_t py);
