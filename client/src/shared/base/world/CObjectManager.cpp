#include "world/CObjectManager.h"

#include "world/objects.h"

namespace CObjectManager {

ListEnds<CObj> worldList;
ListEnds<CDynamicObj> registry;
ListEnds<CObj> lightList;
ListEnds<CObj> animatedList;
ListEnds<CObj> seasonList;
ListEnds<CObj> multiCompList;

namespace {
CDynamicObj* g_player = nullptr;
}

CDynamicObj* GetPlayer() { return g_player; }
void SetPlayer(CDynamicObj* player) { g_player = player; }

bool PlayerIsGhost() { return g_player && (g_player->graphic == 402 || g_player->graphic == 403); }
bool PlayerInWorld() { return g_player && !g_player->notInWorld; }

CObj* GetObjectAt(int32_t x, int32_t y, int32_t z) {
    for (CObj* o = worldList.tail; o; o = o->worldPrev)
        if (o->x == x && o->y == y && z >= o->z && z < o->z + o->GetHeight()) return o;
    return nullptr;
}

void ClearLists() {
    worldList = {};
    registry = {};
    lightList = {};
    animatedList = {};
    seasonList = {};
    multiCompList = {};
}

} // namespace CObjectManager
