// What the world objects ask of the multis: entry points that the multi loader fills in
// (a multi has no components until then).
#pragma once
#include <cstdint>

class CMultiCompList;
class CDynamicObj;

namespace MzodoDanager {
CMultiCompList* LoadMulti(int32_t multi);
void PlaceAll(CMultiCompList* list, int32_t x, int32_t y, int32_t z);
void FreeList(CMultiCompList* list);
} // namespace MzodoDanager

// What the containers and mobiles do when an object leaves them: the parent's
// first-content pointer or layer slot (entry point filled by the container classes).
void ParentReleasesContent(CDynamicObj* parent, CDynamicObj* obj);
