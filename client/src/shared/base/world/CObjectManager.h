// The manager of the world objects: the object lists (heads and tails), the player, the
// registry by serial, creation and update from server data, the overhead texts kept for
// deleted objects, and the player's use, naming and pick-up of objects.
#pragma once
#include <cstdint>

#include "world/MapGeometry.h"

class CObj;
class CDynamicObj;
class CMobile;
class CPlayerMobile;
class CMultiCompObj;

namespace CObjectManager {

// Objects are kept within this many cells of the map centre.
constexpr int32_t KEEP_RANGE = 18;

// A doubly linked list's ends.
template <class T> struct ListEnds {
    T* head = nullptr;
    T* tail = nullptr;
};

extern ListEnds<CObj> worldList;           // every placed object, oldest first
extern ListEnds<CDynamicObj> registry;     // dynamic objects by serial, newest first
extern ListEnds<CObj> lightList;           // light sources
extern ListEnds<CObj> animatedList;        // animated art
extern ListEnds<CObj> seasonList;          // foliage
extern ListEnds<CObj> multiCompList;       // components of loaded multis
extern ListEnds<CMobile> mobileList;       // every mobile, newest first
extern ListEnds<CMultiCompObj> ghostList;  // ghosts of a multi being placed

// Logs the start, empties every list, loads the tile data, clears the holding flag.
void startup();
// Frees what is left of the saved texts and the tile tables.
void shutdown();

// The player's own mobile, or null; its serial is the stored player serial.
CPlayerMobile* GetPlayer();
void SetPlayer(CPlayerMobile* player);
// The player's serial (also given to the player object when there is one).
uint32_t PlayerSerial();
void SetPlayerSerial(uint32_t serial);
// The player is a ghost: its body is 402 or 403.
bool PlayerIsGhost();
// The player object is placed in the world.
bool PlayerInWorld();

// The player for its serial, else the newest registered object with the serial, or null.
CDynamicObj* FindObject(uint32_t serial);
// Told whenever an object joins or leaves the registry or a registered object's serial is
// set: what FindObject remembers of earlier look-ups is forgotten.
void RegistryChanged();

// Creates or updates an object in the world from an object or move message (never the
// player), at the map cell the server names; it is placed at that cell's place in the
// centre's frame. A mobile's move is queued (at most four; a fifth makes it jump). An object
// that is not within 18 cells of the map centre, and is no multi component, is released at once.
void HandleMove(uint32_t serial, int32_t graphic, int32_t increment, int32_t amount, MapCell at, int32_t z,
                uint8_t direction, uint16_t hue, uint8_t status);
// An item arriving in a container (or on the player) at (x, y). Nothing happens when the
// container does not exist or is none; a message whose item would release the player, the
// container or one of its holders is dropped (logged).
void AddItemToContainer(uint32_t serial, int32_t graphic, int32_t increment, int32_t amount, int32_t x, int32_t y,
                        uint32_t containerSerial, uint16_t hue);
// A fresh object of the class its serial and tile flags call for (not placed anywhere).
CDynamicObj* MakeObject(uint32_t serial, int32_t graphic, int32_t increment);

// The speech of a deleted object, kept for about four seconds so that the object sent
// again at once gets it back.
void SaveOverheadTexts(CObj* obj);
void RestoreOverheadTexts(CObj* obj);
// Once a second: a saved text aged past 4 is dropped.
void AgeSavedOverheadTexts();
int32_t SavedTextCount();
void ClearSavedTexts();

// Releases everything but the player and what it wears in layers 26 to 29, the registered
// objects out of the world included (every world reset).
void RemoveAllButPlayer();
// Releases what the player wears in layers 26 to 29 (the bank box, the trade box and what
// they hold): where the next world is another's (the session's end, another character).
void ReleaseKeptLayers();

// The newest object of the world list at (x, y) whose height span holds z, or null.
CObj* GetObjectAt(int32_t x, int32_t y, int32_t z);

// The double click: use requests, prompts of scrolls and books, the open map gump.
void UseObject(CObj* obj);
// The single click on a static: its tile-data name over it (hue 995, font 3).
void ShowObjectName(CObj* obj);
// The pick-up: a stack without an amount opens the amount gump, else the item is
// remembered, released and asked for (0x07) and the drag starts. `amount` 0: none given.
void GetObject(CObj* obj, int32_t amount);

// What a refused pick-up needs to put the item back. The holder is kept by serial, never by
// pointer: it can be released before the answer comes.
struct PickupMemory {
    int32_t x = 0, y = 0, z = 0;
    uint16_t graphic = 0;
    int8_t increment = 0;
    uint32_t serial = 0;
    uint16_t hue = 0;
    uint16_t amount = 0;
    uint8_t status = 0;
    uint32_t tileFlags = 0;
    uint32_t containerSerial = 0; // the container it was in, or 0
    uint32_t wearerSerial = 0;    // the mobile it was worn on, or 0
    int32_t layer = 0;            // 1..29 when worn
};
extern PickupMemory pickup;
// Set from a pick-up request until the server answers or the drag ends.
extern bool holding;
// The object last used (double-clicked), for the LastObject macro. Of the world:
// CApp::ResetWorld forgets it, as it does the last target.
extern uint32_t lastUsedSerial;
extern uint16_t lastUsedGraphic;

// Empties every list (the objects themselves are not touched).
void ClearLists();

// The world object that the view's pick (land left out) finds at view point (x, y), or null.
CObj* GetObjAtScreenLoc(int32_t x, int32_t y);

} // namespace CObjectManager
