// The land of a map cell: a flat tile drawn from its land art, or a tile stretched between
// the heights of its four corners and drawn as two textured, shaded triangles. Both come
// from pools (obj_mem.h).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "render/DrawManager.h"
#include "render/LandTileBlitter.h"
#include "world/MapGeometry.h"

class CLandTile : public CDrawItem {
public:
    void SetTile(int32_t graphic, int32_t x, int32_t y, int32_t z);
    void Release() override;
    void Draw(const Surface& target, int32_t originX, int32_t originY) override;
    void UpdateBounds() override;
    void AddToDrawList() override;
    bool IsLand() override { return true; }
    bool IsDynamic() override { return false; }
    bool IsHidden() override;

    int32_t graphic = 0;
};

// A stretched tile as its two triangles drew it, in a box of its own: the runs of pixels
// they wrote, row by row. The triangles' pixels do not depend on where the tile stands or
// on the clip, so a draw copies the runs. Made again when the texture (its record or its
// bytes) or the grey table differs from what it was made with; SetTile drops it.
struct StretchedTileImage {
    struct Run {
        int16_t row, column, count;
        int32_t first; // index of its first pixel
    };
    const uint8_t* texture = nullptr;
    int32_t textureId = 0, sizeCode = 0;
    const uint16_t* grey = nullptr;
    int32_t left = 0, top = 0; // the box's corner relative to the tile's (L, Y) drawing point
    std::vector<Run> runs;
    std::vector<uint16_t> pixels;
};

class CStretchedLandTile : public CDrawItem {
public:
    void SetTile(int32_t graphic, int32_t x, int32_t y, int32_t z, const int8_t corners[4]);
    void Release() override;
    void Draw(const Surface& target, int32_t originX, int32_t originY) override;
    void UpdateBounds() override;
    void AddToDrawList() override;
    bool IsLand() override { return true; }
    bool IsStretchedLand() override { return true; }
    bool IsDynamic() override { return false; }
    bool IsHidden() override;
    int32_t GetTopZ() override;
    int32_t GetMinZ() override;
    int32_t GetZAt(int32_t direction) override;

    int32_t graphic = 0;
    int32_t cornerLight[4] = {};
    int32_t firstTriangle[3] = {};
    int32_t secondTriangle[3] = {};
    int32_t firstTopCorner = 0;
    int32_t secondTopCorner = 0;
    int8_t cornerZ[4] = {};
    int32_t backFacing = 0;
    std::unique_ptr<StretchedTileImage> image;

private:
    // The corners' screen points for the drawing point (L, Y) (the box's left edge, the row of
    // the map cell's top).
    void corners(int32_t L, int32_t Y, TriangleVertex P[4]) const;
    void makeImage(const uint8_t* texture, int32_t textureId, int32_t sizeCode, const uint16_t* grey);
    void drawImage(const Surface& target, int32_t L, int32_t Y) const;
};

// Light level 0..15 of the corners of the land tile of a map cell, from the corner heights of
// the map around it.
void ComputeCornerLight(MapCell cell, int32_t out[4]);

// The land blitters as the tiles call them: the flat tile of an art id at (x, y) of the
// back buffer's drawing base, optionally greyed.
void DrawLandTile(const Surface& target, int32_t artId, int32_t x, int32_t y);
void DrawLandTileGrey(const Surface& target, int32_t artId, int32_t x, int32_t y);
