// What the object drawer asks of the circle of transparency: entry points that the circle
// fills in (no object is drawn through it until then).
#pragma once
#include "render/SkipDrawHandler.h"

class CObj;

namespace CircleTrans {
bool Contains(CObj* obj);
void BlitSprite(const Surface& target, SpanFn span, const ArtImage& image, int32_t x, int32_t y, int32_t hueIndex);
} // namespace CircleTrans
