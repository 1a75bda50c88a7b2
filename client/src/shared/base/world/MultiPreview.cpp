#include "world/MultiPreview.h"

// No multi is ever being placed until the placement preview is built: no component list,
// nothing to place or remove.
namespace MultiPreview {

bool HasComponentList() { return false; }
void Place(int32_t, int32_t) {}
void RemoveGhosts() {}

} // namespace MultiPreview
