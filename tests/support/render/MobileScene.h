// The demo's mobiles scene, for a person to look at: around a cell, a row of dressed
// humans in every facing, then a mounted one, a hidden one, a ghost, humans seated on a
// chair and on the bench 4634, the tall creature before a wall, and a dressed corpse.
// Needs the demo install folder's animation files and tile data.
#pragma once
#include <cstdint>

namespace kvtest {

// Places the scene's objects in the world around (x, y, z); they stay until the world is
// cleared (CObjectManager::RemoveAllButPlayer).
void placeDemoMobiles(int32_t x, int32_t y, int32_t z);

} // namespace kvtest
