// PROVISIONAL: draw items and the per-cell draw lists as the world pass needs them, until
// the render core provides them.
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"

class CDrawItem {
public:
    CDrawItem();
    virtual ~CDrawItem();
    virtual void Release();
    virtual void Draw(const ScreenRect& clip) = 0;
    virtual void UpdateBounds() = 0;
    virtual void AddToDrawList();
    virtual void RemoveFromDrawList();
    virtual bool IsObj() { return false; }
    virtual bool IsLand() { return false; }
    virtual bool IsStretchedLand() { return false; }
    virtual bool IsMobile() { return false; }
    virtual bool IsPlayer() { return false; }
    virtual bool IsDynamic() { return true; }
    virtual bool IsContainer() { return false; }
    virtual bool IsMissile() { return false; }
    virtual bool IsBigMobComponent() { return false; }
    virtual bool IsHidden() { return inList == 0; }
    virtual uint32_t GetTileFlags() { return 0; }
    virtual int32_t GetTopZ() { return z; }
    virtual int32_t GetMinZ() { return z; }
    virtual int32_t GetZAt(int32_t) { return z; }
    virtual void RemoveFromWorld() {}

    void Invalidate();
    void SetPosition(int32_t px, int32_t py, int32_t pz) {
        x = int16_t(px);
        y = int16_t(py);
        z = int16_t(pz);
    }

    uint32_t liveTag;
    ScreenRect screenRect;
    CDrawItem* nextDraw = nullptr;
    CDrawItem* prevDraw = nullptr;
    int32_t inList = 0;
    int16_t x = 0, y = 0, z = 0;
    int32_t isoX = 0;
    int32_t isoY = 0;
    int32_t drawKey = 0;

protected:
    // Links the item into its cell by draw key (land before non-land of equal key), lists
    // it, updates its bounds and dirties it.
    void InsertByKey(int32_t key);
};

namespace DrawMapThingie {
extern CDrawItem* table[64][64];
extern int32_t baseX, baseY;
extern int32_t startColumn, startRow;
} // namespace DrawMapThingie

namespace DrawManager {
void ClearTable();
void ClearCell(int32_t column, int32_t row);
void ClearAllCells();
// Moves the window to the given map centre.
void ScrollCells(int32_t centreX, int32_t centreY);
CDrawItem* GetCellBottom(int32_t x, int32_t y);
} // namespace DrawManager
