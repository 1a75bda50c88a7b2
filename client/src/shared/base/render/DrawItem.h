// Everything drawn in the world view is a CDrawItem: land tiles, world objects, mobiles,
// parts of large mobiles, placement ghosts and moving effects. Within a map cell the items
// form one doubly linked list sorted by a draw key derived from height, so that drawing the
// list from head to tail paints back to front.
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"
#include "render/Surface.h"

class CDrawItem {
public:
    static constexpr uint32_t LIVE_TAG = 0xfeedbeefu;

    CDrawItem();
    // 0
    virtual ~CDrawItem();
    // 1: destroys the item and frees its memory; pooled classes return to their pools.
    virtual void Release();
    // 2: draws the item into `target`, within its clip; target pixel (0, 0) shows
    // world-screen point (originX, originY).
    virtual void Draw(const Surface& target, int32_t originX, int32_t originY) = 0;
    // 3: sets screenRect (world-screen pixels).
    virtual void UpdateBounds() = 0;
    // 4: lists the item in its cell by draw key (first removing it when listed).
    virtual void AddToDrawList();
    // 5: unlinks the item from its cell list.
    virtual void RemoveFromDrawList();
    // 6 .. 14: kind queries.
    virtual bool IsObj() { return false; }
    virtual bool IsLand() { return false; }
    virtual bool IsStretchedLand() { return false; }
    virtual bool IsMobile() { return false; }
    virtual bool IsPlayer() { return false; }
    virtual bool IsDynamic() { return true; }
    virtual bool IsContainer() { return false; }
    virtual bool IsMissile() { return false; }
    virtual bool IsBigMobComponent() { return false; }
    // 15: true exactly when the item is not listed.
    virtual bool IsHidden() { return inList == 0; }
    // 16 .. 19
    virtual uint32_t GetTileFlags() { return 0; }
    virtual int32_t GetTopZ() { return z; }
    virtual int32_t GetMinZ() { return z; }
    virtual int32_t GetZAt(int32_t /*edgePoint*/) { return z; }
    // 20
    virtual void RemoveFromWorld() {}

    // DirtyRect of the item's rectangle in view coordinates, while it is listed.
    void Invalidate();
    // x, y, z from a packed 6-byte position {x, y, z: 16-bit little-endian}.
    void SetPosition(const uint8_t* packed);

    uint32_t liveTag;
    ScreenRect screenRect;
    CDrawItem* nextDraw;
    CDrawItem* prevDraw;
    int32_t inList;
    int16_t x, y, z;
    int32_t isoX;
    int32_t isoY;
    int32_t drawKey;

    // Warnings when a head item's cell does not point at it on removal.
    static constexpr const char* kBaseRemoveWarning =
        "CDrawItem::RemoveFromDrawList(): code would have asserted because 'DrawMapThingie::table[locY][locX] == this' "
        "evaluates to 0\n";
    static constexpr const char* kMobileRemoveWarning =
        "CMobile::RemoveFromDrawList(): code would have asserted because 'DrawMapThingie::table[locY][locX] == this' "
        "evaluates to 0\n";
    static constexpr const char* kCorpseRemoveWarning =
        "CCorpse::RemoveFromDrawList: code would have asserted because 'DrawMapThingie::table[locY][locX] == this' "
        "evaluates to 0\n";

    // The later-drawn of the two cells of a step being shown, as an offset from x, y: a
    // mobile's x, y already hold the step's end, the player's still its start.
    static void MobileStepCellOffset(int32_t direction, int32_t& dx, int32_t& dy);
    static void PlayerStepCellOffset(int32_t direction, int32_t& dx, int32_t& dy);

protected:
    // Insertion steps shared by the AddToDrawList bodies, after the item was removed and
    // (for the CObj family) found shown: sets the key and iso coordinates, files the item in
    // cell (x + shift, y - shift) (shift 0 unless IsContainer), lists it, computes its
    // bounds and dirties it. Land tiles go before the non-land items of their own key.
    void ListWithKey(int32_t key, int32_t containerShift = 0);
    // Corpses, mobiles and the player: lists the item, computes its bounds (which sets the
    // cell shift), then files it in cell (x + stepDx + shift, y + stepDy - shift) after every
    // item of smaller or equal key, and dirties it. The key and iso coordinates are set by
    // the caller.
    void AddToShiftedCell(int32_t stepDx, int32_t stepDy, const int32_t& cellShift);
    // Unlinks the item; when it is its cell's head, cell (cellX, cellY) (both taken AND 63)
    // must point at it, else `warning` is reported and every head equal to it is repaired.
    void UnlinkFromCell(int32_t cellX, int32_t cellY, const char* warning);
    void SetIsoFromPosition();
};
