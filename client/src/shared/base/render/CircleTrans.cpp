#include "render/CircleTrans.h"

namespace CircleTrans {
bool Contains(CDrawItem*) { return false; }
void BlitSprite(const Surface& target, SpanFn span, const ArtImage& image, int32_t x, int32_t y, int32_t hueIndex) {
    SkipDraw(target, span, image, x, y, hueIndex);
}
} // namespace CircleTrans
