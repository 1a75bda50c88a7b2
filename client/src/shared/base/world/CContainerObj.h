// The world items that hold other things or carry more than an item: CContainerObj (an
// item with contents, kept in the order some containers prescribe), CCorpse (the container
// a dead mobile leaves, with the equipment it wore) and CMapItem (an item carrying a list of
// map pins). All are made singly; their Release deletes them.
#pragma once
#include <cstdint>

#include "world/objects.h"

class CBigMobComponent;

class CContainerObj : public CDynamicObj {
public:
    CContainerObj();
    // Stores serial, graphic and increment; an unregistered container (`registered` false)
    // is found by no serial.
    CContainerObj(uint32_t serial, int32_t graphic, int32_t increment, bool registered);
    ~CContainerObj() override;

    void Release() override;
    bool IsContainer() override { return true; }
    bool IsAmountOrderedContainer() override { return graphic == 3834 || graphic == 3643; }

    // Files an item into the container's contents at (x, y, z): graphic 11000 by ascending x,
    // 4006 by descending y, amount-ordered containers by ascending amount (a new item before
    // the equal ones), any other at the head; then the open gump of the container reacts.
    // Refused (logged, false) for any mobile (the player among them), the container itself and
    // an item holding the container, which would make the holder walks endless.
    static bool AddContent(CDynamicObj* item, CContainerObj* container, int32_t px, int32_t py, int32_t pz);
    // Releases every content.
    static void DeleteContents(CContainerObj* container);

    CDynamicObj* firstContent = nullptr;
    // The open window of the container (its container, spellbook or board window).
    GumpRef containerGump;
    // The bands of a tall body drawn in further cells (kept by the large-mobile drawing).
    CBigMobComponent* bigMobComponents = nullptr;
    int32_t drawBaseLine = 0;
    // Whole 44-pixel columns by which the picture reaches right of its cell: the item is
    // listed in cell (x + shift, y - shift).
    int32_t cellShift = 0;

protected:
    // The cell a corpse or mobile was last filed in, so that it is unlinked from the same
    // list whatever changed since.
    int32_t listedCellX = 0;
    int32_t listedCellY = 0;
    void FileInShiftedCell(int32_t stepDx, int32_t stepDy);
    void UnlinkFromListedCell(const char* warning);
};

class CCorpse : public CContainerObj {
public:
    static constexpr int32_t FIRST_LAYER = 1;
    static constexpr int32_t LAST_LAYER = 26;

    CCorpse(uint32_t serial, int32_t graphic);
    ~CCorpse() override;

    void Draw(const Surface& target, int32_t originX, int32_t originY) override;
    void UpdateBounds() override;
    void AddToDrawList() override;
    void RemoveFromDrawList() override;
    uint32_t GetTileFlags() override { return 0; }
    bool IsCorpse() override { return true; }
    int32_t GetHeight() override { return 6; }

    // The serial of what the dead mobile wore in a layer 1..26 (0: nothing). Setting another
    // layer is refused (false).
    bool SetEquipment(int32_t layer, uint32_t serial);
    uint32_t Equipment(int32_t layer) const;
    // The serial worn on draw layer 0..25: the slot that the corpse-equipment message fills
    // for layer byte layer + 1. Every reader goes through this one numbering.
    uint32_t LayerSerial(int32_t drawLayer) const { return Equipment(drawLayer + 1); }

private:
    uint32_t m_equipment[LAST_LAYER] = {};
};

struct MapPin {
    uint16_t x = 0;
    uint16_t y = 0;
    MapPin* next = nullptr;
};

class CMapItem : public CDynamicObj {
public:
    CMapItem(uint32_t serial, int32_t graphic, int32_t increment, bool registered);
    ~CMapItem() override;

    void Release() override;
    bool IsMapItem() override { return true; }

    // 1 appends a pin, 2 inserts one before pin `index` (0..count), 3 moves pin `index`,
    // 4 removes pin `index`, 5 removes all; anything else, and an index outside the list,
    // changes nothing. Returns the pin count afterwards.
    int32_t EditPins(int32_t operation, int32_t index, int32_t px, int32_t py);
    const MapPin* FirstPin() const { return m_firstPin; }
    int32_t PinCount() const { return m_pinCount; }

    // The open map window of the item.
    GumpRef mapGump;

private:
    void FreePins();
    MapPin* m_firstPin = nullptr;
    int32_t m_pinCount = 0;
};

// Pairs a mobile playing its death animation with the corpse the server made for it. Of the
// world: a released mobile ends its entries, and CApp::ResetWorld clears what is left (the
// player's own).
namespace DeathTable {
// Appends {corpse, mobile, direction, flag} unless an entry of that corpse exists.
void AddDeathEntry(uint32_t corpseSerial, uint32_t mobileSerial, uint32_t direction, uint32_t flag);
bool IsInDeathTable(uint32_t corpseSerial, uint32_t mobileSerial);
// The corpse of the mobile's entry, or null.
CObj* FindDeathCorpse(uint32_t mobileSerial);
// Removes every entry of the corpse or the mobile (following each match's serials); each
// existing corpse turns to the entry's direction (bit 7 set when its flag is 0) and is filed
// again. Unless `keepMobile`, the mobile is then released (never the player).
void EndDeathAnimation(uint32_t corpseSerial, uint32_t mobileSerial, bool keepMobile);
int32_t Count();
void Clear();
} // namespace DeathTable

// What a parent does when an object leaves it: a layer slot of a mobile that names the
// object is cleared, else a container's first-content pointer that names it moves on.
void ParentReleasesContent(CDynamicObj* parent, CDynamicObj* obj);
