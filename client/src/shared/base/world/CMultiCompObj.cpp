/*
 * Ties a placement ghost's life to the ghost list: construction links it in and sets it on the
 * ground, and destruction takes it out of the world and then unlinks it.
 */
#include "world/CMultiCompObj.h"

#include "world/CObjectManager.h"
#include "world/ObjectLists.h"

CMultiCompObj::CMultiCompObj(int32_t g, int32_t px, int32_t py) {
    ObjectLists::pushHead(CObjectManager::ghostList, this, &CMultiCompObj::ghostNext, &CMultiCompObj::ghostPrev);
    // Keeps the low 14 bits, so 0x4005 becomes 5.
    graphic = uint16_t(g & 0x3fff);
    graphicIncrement = 0;
    PlaceAt(px, py, GetGroundZ(FrameCell(px, py)));
}

CMultiCompObj::~CMultiCompObj() {
    if (!notInWorld) CObj::RemoveFromWorld();
    ObjectLists::unlink(CObjectManager::ghostList, this, &CMultiCompObj::ghostNext, &CMultiCompObj::ghostPrev);
}

void CMultiCompObj::Release() { delete this; }

// A ghost is always drawn see-through.
void CMultiCompObj::Draw(const Surface& target, int32_t originX, int32_t originY) {
    DrawSeeThrough(target, originX, originY);
}
