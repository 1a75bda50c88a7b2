// The two land blitters: a flat 44 x 44 diamond copied from its land art image, and the
// textured, shaded triangles of a tile stretched between its corner heights. Both write
// 5-5-5 pixels into a surface, within its clip.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/ScreenRect.h"
#include "render/Surface.h"

namespace LandTileBlit {

constexpr int32_t TILE_SIZE = 44;
// Pixels of a land art image: rows of 2, 4, ..., 44, then 44, 42, ..., 2 pixels.
constexpr int32_t TILE_IMAGE_PIXELS = 1012;
constexpr int32_t TILE_IMAGE_BYTES = TILE_IMAGE_PIXELS * 2;

// Where each of the 44 rows of the diamond is drawn and where its pixels are stored.
// The lower half is drawn one pixel narrower at each end than it is stored, and the
// last row not at all.
struct RowTable {
    int32_t start[TILE_SIZE];  // first column of the row in the 44-pixel box
    int32_t width[TILE_SIZE];  // pixels drawn
    int32_t offset[TILE_SIZE]; // first drawn pixel's index in the image
};
const RowTable& Rows();

} // namespace LandTileBlit

// Draws a flat land tile from its raw image (TILE_IMAGE_BYTES little-endian pixels) with
// the 44 x 44 box at (x, y). With `grey` (a 32768-entry table) every pixel is passed
// through it.
void DrawLandTileImage(const Surface& target, const uint8_t* image, int32_t x, int32_t y,
                       const uint16_t* grey = nullptr);

// One vertex of a textured triangle: its screen point and the tile corner (1 top, 2 right,
// 3 bottom, 4 left) whose texture coordinate it carries.
struct TriangleVertex {
    int32_t x = 0;
    int32_t y = 0;
    int8_t corner = 1;
};

// Texture side for a texture record's size code: 64, or 128 for code 1.
inline int32_t TextureSide(int32_t sizeCode) { return sizeCode == 1 ? 128 : 64; }

// Draws one triangle of a stretched land tile. `texture` holds side x side little-endian
// pixels (TextureSide(sizeCode)); la, lb, lc are the vertices' darkness levels (0 keeps a
// colour, 31 is black). With `grey` each texel is first replaced by its grey.
void DrawTexturedTriangle(const Surface& target, const uint8_t* texture, int32_t sizeCode,
                          const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c, int32_t la,
                          int32_t lb, int32_t lc, const uint16_t* grey = nullptr);

// True when the tile is split along its top-bottom diagonal: |z0 - z2| <= |z1 - z3|
// (z0 top, z1 right, z2 bottom, z3 left).
bool LandTileSplitDiagonal(int8_t z0, int8_t z1, int8_t z2, int8_t z3);
