// The world draw pass: every visible cell in drawing order inside one dirty rectangle,
// with the hiding rules (the roof cut-off over the player, the show-below-z mode while
// the player is under the land, foliage in front of the player) and the picking of the
// object or land tile under a view point.
#pragma once
#include <cstdint>

#include "render/DrawManager.h"
#include "render/ScreenRect.h"
#include "render/Surface.h"

class CDrawItem;

namespace DrawManager {

// The show-below-z mode (showBelowZ, showBelowZLimit) is kept with the draw lists
// (DrawManager.h): while on, everything above the limit is hidden.
// The roof cut-off and roof level, 127 when no roof is over the player. Taken from the
// player's cell, made again at every placement of the player (login, switch, season, step).
extern int32_t roofCutoff;
extern int32_t roofLevel;
// Set only while UpdateRoofCutoff refreshes the cached hidden state of foliage.
extern bool recomputingFoliage;

void InitCellOrder();
// Draws the world into the target's clip; target pixel (0, 0) is view pixel (x, y).
void DrawRect(const Surface& target, int32_t x, int32_t y);
void UpdateRoofCutoff();
int32_t FloodRoof(int32_t lowest, int32_t x, int32_t y, int32_t referenceZ);
// The front-most item under view point (x, y), or null; land only when !objectsOnly.
CDrawItem* PickObject(int32_t x, int32_t y, bool objectsOnly);
// The land tile holding view point (x, y) whose centre is nearest, or null: a flat tile or a
// stretched one (the two classes have only CDrawItem in common).
CDrawItem* PickLandTile(int32_t x, int32_t y);
// The hiding rule of mobiles (roof cut-off, under the land, covered by a floor).
bool IsMobileHidden(CDrawItem* mobile);

} // namespace DrawManager
