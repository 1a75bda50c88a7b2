// The world objects: CObj, a static of the map or a multi, and CDynamicObj, an object the
// server knows by its serial. Both are draw items; they keep the world, light,
// animated-art, season and multi-component lists, and CDynamicObj the serial registry.
#pragma once
#include <cstdint>

#include "render/DrawManager.h"
#include "render/SkipDrawHandler.h"
#include "world/TileData.h"

class CGump;
class CBarkGump;
class CMultiCompList;

// The tile flags (TileFlag::) come with the tile data.

// Normalises a hue word from the server: index 0 keeps only bit 15; an index of 3000 or
// more becomes bits 14-15 with index 1.
uint16_t NormalizeHue(uint16_t hue);

// Item tile-data flags of a graphic, 0 outside the table.
uint32_t ItemTileFlags(int32_t graphic);

class CObj : public CDrawItem {
public:
    CObj();
    ~CObj() override;

    // Draw-item operations.
    void Release() override;
    void Draw(const Surface& target, int32_t originX, int32_t originY) override;
    void UpdateBounds() override;
    void AddToDrawList() override;
    bool IsObj() override { return true; }
    bool IsDynamic() override { return false; }
    bool IsHidden() override;
    uint32_t GetTileFlags() override;
    int32_t GetTopZ() override;
    void RemoveFromWorld() override;

    // World-object operations, in slot order.
    virtual void PlaceAt(int32_t px, int32_t py, int32_t pz);
    virtual void MoveTo(int32_t px, int32_t py, int32_t pz);
    virtual bool IsCorpse() { return false; }
    virtual bool IsEquipped() { return false; }
    virtual bool IsMovable() { return false; }
    virtual bool IsMapItem() { return false; }
    virtual bool IsAmountOrderedContainer() { return false; }
    virtual bool IsMultiComponent() { return (multiComponentFlag & 1) != 0; }
    virtual void SetMultiComponent() { multiComponentFlag |= 1; }
    virtual int32_t GetHeight();
    virtual int32_t GetTileValue();
    virtual ArtImage GetArt();
    virtual bool IsDrawnAsStack();
    virtual bool HasAmountArt();

    // Graphic plus increment: the graphic of art and tile-data lookups.
    int32_t DisplayedGraphic() const { return graphic + graphicIncrement; }
    bool IsLightSource();
    bool IsCensoredFlesh();
    bool IsCensoredBlood();
    // Draws the object three-quarters opaque (tile flag 0x8 forced for this one draw).
    void DrawSeeThrough(const Surface& target, int32_t originX, int32_t originY);

    uint16_t graphic = 0;
    int8_t graphicIncrement = 0;
    uint16_t amount = 0;
    uint16_t hue = 0;
    CObj* worldNext = nullptr;
    CObj* worldPrev = nullptr;
    CObj* lightNext = nullptr;
    CObj* lightPrev = nullptr;
    CObj* animatedNext = nullptr;
    CObj* animatedPrev = nullptr;
    CObj* seasonNext = nullptr;
    CObj* seasonPrev = nullptr;
    CObj* multiCompNext = nullptr;
    CObj* multiCompPrev = nullptr;
    CBarkGump* overheadTexts = nullptr;
    uint8_t notInWorld = 1;
    uint8_t inLightList = 0;
    uint8_t direction = 0;
    uint8_t shown = 1;
    uint32_t cachedHidden = 0;
    uint8_t multiComponentFlag = 0;

    // The fields of a freshly taken static (graphic 0, out of the world, no links).
    void ResetStaticDefaults();

protected:
    // Takes the object out of the animated-art, light and season lists.
    void LeaveObjectLists();
    void UnlinkWorld();
};

class CDynamicObj : public CObj {
public:
    CDynamicObj();
    ~CDynamicObj() override;

    void Release() override;
    void RemoveFromWorld() override;
    bool IsDynamic() override { return true; }
    bool IsEquipped() override;
    bool IsMovable() override;
    // Screen point of the object: the centre of its screen rectangle.
    virtual void GetAnchor(int32_t& ax, int32_t& ay);

    static void SetStatusFlags(CDynamicObj* obj, uint8_t flags);
    bool EnsureMultiComponents(int32_t multi);
    void PlaceMultiComponents(int32_t px, int32_t py, int32_t pz);

    // Registry links and the fields a handed-out object starts with.
    void LinkRegistry();
    void UnlinkRegistry();
    void ClearDynamicFields();

    uint32_t serial = 0;
    CDynamicObj* parent = nullptr;
    CDynamicObj* registryNext = nullptr;
    CDynamicObj* registryPrev = nullptr;
    CGump* attachedGump = nullptr;
    CGump* secondAttachedGump = nullptr;
    CGump* stackGump = nullptr;
    CMultiCompList* multiComponents = nullptr;
    uint8_t statusFlags = 0;
    uint8_t layer = 0;
    int32_t personalLight = 0;
    char* shopText = nullptr;
    uint32_t shopPrice = 0;
};

void AddMultiComp(CObj* obj);
void RemoveMultiComp(CObj* obj);

// Set while the program ends (and during bulk gump deletions): destructors skip their list
// maintenance.
extern bool g_quitting;
