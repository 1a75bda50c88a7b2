#include "world/MultiComponents.h"

#include "world/objects.h"

namespace MzodoDanager {
CMultiCompList* LoadMulti(int32_t) { return nullptr; }
void PlaceAll(CMultiCompList*, int32_t, int32_t, int32_t) {}
void FreeList(CMultiCompList*) {}

void UpdateMultiObject(CDynamicObj* obj, int32_t x, int32_t y, int32_t z, int32_t multi) {
    if (!obj) return;
    if (!obj->EnsureMultiComponents(multi)) {
        obj->MoveTo(x, y, z);
        return;
    }
    obj->MoveTo(x, y, z);
    obj->PlaceMultiComponents(x, y, z);
}

int32_t LargestComponentDistance(const CMultiCompList*) { return 0; }
void SetNoDelete(CMultiCompList*, bool) {}
} // namespace MzodoDanager
