// The object lists of the world model (heads and tails), the player, and the lookups of
// the map that read them.
#pragma once
#include <cstdint>

class CObj;
class CDynamicObj;

namespace CObjectManager {

// A doubly linked list's ends.
template <class T> struct ListEnds {
    T* head = nullptr;
    T* tail = nullptr;
};

extern ListEnds<CObj> worldList;        // every placed object, oldest first
extern ListEnds<CDynamicObj> registry;  // dynamic objects by serial, newest first
extern ListEnds<CObj> lightList;        // light sources
extern ListEnds<CObj> animatedList;     // animated art
extern ListEnds<CObj> seasonList;       // foliage
extern ListEnds<CObj> multiCompList;    // components of loaded multis

// The player's own mobile, or null.
CDynamicObj* GetPlayer();
void SetPlayer(CDynamicObj* player);
// The player is a ghost: its body is 402 or 403.
bool PlayerIsGhost();
// The player object is placed in the world.
bool PlayerInWorld();

// The newest object of the world list at (x, y) whose height span holds z, or null.
CObj* GetObjectAt(int32_t x, int32_t y, int32_t z);

// Empties every list (the objects themselves are not touched).
void ClearLists();

} // namespace CObjectManager
