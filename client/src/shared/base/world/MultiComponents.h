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
// Keeps the multi object and its components where the server says; without components
// the object is simply moved.
void UpdateMultiObject(CDynamicObj* obj, int32_t x, int32_t y, int32_t z, int32_t multi);
// The largest distance of a component from the multi's own cell (0 without a list).
int32_t LargestComponentDistance(const CMultiCompList* list);
// When set, clearing the list keeps the component objects alive.
void SetNoDelete(CMultiCompList* list, bool noDelete);
} // namespace MzodoDanager
