// The circle of transparency as the object drawer and the picking use it: whether an item
// stands inside the circle, and the sprite blit through it. The circle itself is not built
// yet: no item is inside it, and its blit is the plain clipped one.
#pragma once
#include "render/SkipDrawHandler.h"

class CDrawItem;

namespace CircleTrans {
bool Contains(CDrawItem* item);
void BlitSprite(const Surface& target, SpanFn span, const ArtImage& image, int32_t x, int32_t y, int32_t hueIndex);
} // namespace CircleTrans
