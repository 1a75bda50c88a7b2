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

// What a parent does when an object leaves it: a mobile clears the layer slot of an equipped
// object, a container moves its first-content pointer on when the object was its first.
// Neither class exists yet, so no object has a layer table or a content list and there is
// nothing to release: this does nothing until the issue that builds the containers and the
// mobiles fills it in.
void ParentReleasesContent(CDynamicObj* parent, CDynamicObj* obj);
