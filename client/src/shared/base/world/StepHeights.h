// Heights while stepping: the drawn height of a mobile between two cells follows sloped
// land, stairs and falls; for the player the same height places the game view.
#pragma once
#include <cstdint>

// The height of land with the given corners (split along 0-2 when `split02`) at step
// fraction `offset` (0 the cell's centre, 2 its edge) toward direction 0..7.
int32_t GetZVal(const int8_t corners[4], bool split02, int32_t offset, int32_t direction);
// The height on a stairs piece at base z of tile-data height v with the given tile flags
// (their top two bits orient it), for facing f at step fraction o.
int32_t StairsZ(int32_t z, int32_t v, uint32_t tileFlags, int32_t facing, int32_t o);
// Height of a fall from startZ to targetZ after t of n ticks (level for the first two).
int32_t FallZ(int32_t startZ, int32_t targetZ, int32_t t, int32_t n);
