// The light pass: darkens each freshly drawn dirty rectangle by the ambient darkness and
// cuts light into it around every light source of the light list, in blocks of at most
// 64 x 48 pixels; coloured (each source class tints its light) or plain.
#pragma once
#include <cstdint>

#include "render/LightBlocks.h"
#include "render/ScreenRect.h"

class CObj;

namespace thelightthingie {

// Maps lightidx.mul and light.mul of the data path.
void startup();
void shutdown();

// The light levels: the global level (0 no darkness, larger darker) and the player's
// personal level, which is taken from it. Each change refreshes the radar and redraws
// everything.
int32_t GetGlobalLightLevel();
int32_t GetPersonalLightLevel();
void SetGlobalLightLevel(int32_t level);
void AddPersonalLightLevel(int32_t delta);
// Both levels to 0 (world reset, season change), and the player's own light with the
// personal one, with the radar and the picture redrawn.
void ResetLightLevels();
// The ambient darkness the passes start from.
int32_t CurrentAmbientDarkness();

// Shape `index` (0..99) of light.mul; false when there is none or it lies outside the file.
bool GetLightShape(int32_t index, LightBlocks::LightShape& shape);

// The coloured and the plain pass over one piece of a dirty rectangle: the target's clip,
// whose pixel (0, 0) is view pixel (x, y).
void LightPass(const Surface& target, int32_t x, int32_t y);
void LightPassPlain(const Surface& target, int32_t x, int32_t y);

// Where a light-list object's light falls: false when it casts none (no shape, hidden or
// unlisted holder, occluded). `coloured` selects the coloured pass's shape rule.
bool ResolveSource(CObj* obj, bool coloured, LightBlocks::LightSourceBox& out);
// The rectangle (view pixels) and shape of an object's light, whatever hides it.
bool LightGeometry(CObj* obj, bool coloured, ScreenRect& rect, LightBlocks::LightShape& shape);

} // namespace thelightthingie

// Builds the radar shade tables (the shade table itself is fixed).
void InitLightTables();
// Radar shade tables [c][L]: shade[L][c] shifted by 0, the green and the red shift.
extern uint32_t RadarShadeBlue[32][32];
extern uint32_t RadarShadeGreen[32][32];
extern uint32_t RadarShadeRed[32][32];

// Dirties the screen rectangle of the object's light shape.
void InvalidateLightArea(CObj* obj);
