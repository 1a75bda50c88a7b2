#include "world/MultiComponents.h"

namespace MzodoDanager {
CMultiCompList* LoadMulti(int32_t) { return nullptr; }
void PlaceAll(CMultiCompList*, int32_t, int32_t, int32_t) {}
void FreeList(CMultiCompList*) {}
} // namespace MzodoDanager

// Empty on purpose until containers and mobiles exist (see the header).
void ParentReleasesContent(CDynamicObj*, CDynamicObj*) {}
