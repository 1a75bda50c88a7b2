#include "render/CircleTrans.h"

namespace CircleTrans {
bool Contains(CDrawItem*) { return false; }
void BlitSprite(SpanFn span, const ArtImage& image, const ScreenRect& clip, int32_t x, int32_t y) {
    SkipDrawClipped(span, image, clip, x, y);
}
} // namespace CircleTrans
