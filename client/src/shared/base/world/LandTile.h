// The land of a map cell: a flat tile drawn from its land art, or a tile stretched between
// the heights of its four corners and drawn as two textured, shaded triangles. Both come
// from pools (obj_mem.h).
#pragma once
#include <cstdint>

#include "render/DrawManager.h"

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
};

// Light level 0..15 of the corners of the tile at (x, y) with the map's corner heights.
void ComputeCornerLight(int32_t x, int32_t y, int32_t out[4]);

// The land blitters as the tiles call them: the flat tile of an art id at (x, y) of the
// back buffer's drawing base, optionally greyed.
void DrawLandTile(const Surface& target, int32_t artId, int32_t x, int32_t y);
void DrawLandTileGrey(const Surface& target, int32_t artId, int32_t x, int32_t y);
