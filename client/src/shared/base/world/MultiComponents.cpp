#include "world/MultiComponents.h"

namespace MzodoDanager {
CMultiCompList* LoadMulti(int32_t) { return nullptr; }
void PlaceAll(CMultiCompList*, int32_t, int32_t, int32_t) {}
void FreeList(CMultiCompList*) {}
} // namespace MzodoDanager

void ParentReleasesContent(CDynamicObj*, CDynamicObj*) {}
