// The world objects: CObj, a static of the map or a multi, and CDynamicObj, an object the
// server knows by its serial. Both are draw items; they keep the world, light,
// animated-art, season and multi-component lists, and CDynamicObj the serial registry.
#pragma once
#include <cstdint>

#include "render/DrawManager.h"
#include "render/EffectBlit.h"
#include "render/SkipDrawHandler.h"
#include "world/GumpRef.h"
#include "world/MapGeometry.h"
#include "world/OverheadText.h"
#include "world/TileData.h"

class CGump;
class CMultiCompList;

// The tile flags (TileFlag::) come with the tile data.

// Normalises a hue word from the server: index 0 keeps only bit 15; an index of 3000 or
// more becomes bits 14-15 with index 1.
uint16_t NormalizeHue(uint16_t hue);

// The liveness check of a world object; a failure reports `text` and answers false.
bool ValidateObject(const CDrawItem* p, const char* text);

// Item tile-data flags of a graphic, 0 outside the table.
uint32_t ItemTileFlags(int32_t graphic);

// Items drawn as gump art take the gump art of number graphic - 11369: graphics 13700 to
// 13729 always, every item in a container whose window draws its contents so.
constexpr int32_t GumpArtOfItem(int32_t graphic) { return graphic - 11369; }
constexpr bool IsGumpArtItem(int32_t graphic) { return graphic >= 13700 && graphic <= 13729; }

// The item's name from the tile data in one buffer that the next call overwrites: in the
// singular after its article ("a ", "an ", "the " by flag bits 0xC000), each %plural/singular%
// form replaced by one of its parts. "" for a graphic outside the table.
const char* GetTileName(int32_t graphic, bool plural);

// Fixed graphic sets (tested with graphic plus increment for objects).
bool IsFleshGraphic(int32_t graphic);
bool IsBloodGraphic(int32_t graphic);
bool IsSpellbookDropGraphic(int32_t graphic);
bool IsAmountArtGraphic(int32_t graphic);
bool IsContainerGraphic(int32_t graphic);
bool IsMapItemGraphic(int32_t graphic);

// The highest top of the shown world objects at a cell of the frame, starting from the mean
// land height of its map cell's east and south corners, or from 0 in the show-below-z mode;
// -127 becomes 0.
int32_t GetGroundZ(FrameCell at);

// The direction from screen point 1 to screen point 2 as the pointer arrow reads it:
// 0..255 clockwise from north (north-west 224).
int32_t ArrowAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// RadiansToAngle256 (render/EffectBlit.h) gives radians as 256ths of a turn.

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

    // Speech barks over the object (the newest is overheadTexts).
    // Trims the older texts, then makes a bark; a holder gump (an open container or
    // paperdoll showing the item) places it. Null when no bark could be made.
    COverheadText* AddOverheadText(const char* text, int32_t hue, int32_t font, CGump* holder, int32_t userValue,
                                   BarkJournal journal = BarkJournal::AsSet);
    // Clears the transient texts, then makes a transient bark.
    COverheadText* SetOverheadText(const char* text, int32_t hue, int32_t font, CGump* holder);
    // While three or more barks are over the object, destroys the oldest transient one.
    void TrimOverheadTexts();
    // Destroys every transient bark.
    void ClearOverheadTexts();
    // Destroys every bark, persistent ones too (the object is going).
    void DestroyOverheadTexts();
    int32_t CountOverheadTexts() const;

    // The tile-data name of the displayed graphic, plural for a stack of more than one.
    const char* GetName();
    // The player always; else the object's test position (a mobile's newest queued move, an
    // item's topmost holder) lies within `range` cells of the map centre on both axes.
    bool IsInRange(int32_t range);
    // In range 3 and in clear sight of the player's head.
    bool CanReach();
    // The container is among the object's holders at any depth.
    bool IsInside(const CObj* container);
    // The cell the range and reach tests use for the object (its topmost holder's).
    void GetTestPosition(int32_t& tx, int32_t& ty, int32_t& tz);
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
    COverheadText* overheadTexts = nullptr;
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
    // The player's personal light level; a change while placed re-lights the view.
    void SetPersonalLight(int32_t level);
    bool EnsureMultiComponents(int32_t multi);
    void PlaceMultiComponents(int32_t px, int32_t py, int32_t pz);

    // Registry links and the fields a handed-out object starts with.
    void LinkRegistry();
    void UnlinkRegistry();
    void ClearDynamicFields();

    // A window that shows the object names itself here, in the first free slot of the two:
    // a window that closes, however it closes, is let go of by its slot (the slots are
    // GumpRefs), so no window clears them itself.
    void AttachGump(CGump* gump);
    // The object lets go of its windows without closing them (it goes back to its pool).
    void ForgetGumps();

    uint32_t serial = 0;
    CDynamicObj* parent = nullptr;
    CDynamicObj* registryNext = nullptr;
    CDynamicObj* registryPrev = nullptr;
    // The status bar, book, shop list or paperdoll showing the object, a second one of them,
    // and the amount window of its stack.
    GumpRef attachedGump;
    GumpRef secondAttachedGump;
    GumpRef stackGump;
    CMultiCompList* multiComponents = nullptr;
    uint8_t statusFlags = 0;
    uint8_t layer = 0;
    int32_t personalLight = 0;
    char* shopText = nullptr;
    uint32_t shopPrice = 0;
};

void AddMultiComp(CObj* obj);
void RemoveMultiComp(CObj* obj);

// The item the game view highlights (the movable item under the pointer, dropped when it is
// picked up): drawn in hue index 53. Kept by the game view.
extern CObj* g_pickUpHighlight;

// Whether an object is drawn through the circle of transparency (when it is on): a static
// or multi component whose top rises more than 5 above the player, overlapping the circle.
bool InTransparencyCircle(CObj* obj);

// While the application's quitting flag (AppState::quitting: set when the program ends and
// during bulk deletions) is set, the destructors skip their list maintenance.
