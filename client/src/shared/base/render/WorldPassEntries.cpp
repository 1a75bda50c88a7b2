#include "render/WorldPassEntries.h"

#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/SkipDrawHandler.h"

#include <algorithm>

// Until the full world pass (visible cell order, hiding, see-through foliage) and the
// light passes take their place, the world is drawn by walking the whole window back to
// front along its diagonals, and no light is applied.
namespace DrawManager {

void DrawRect(const ScreenRect& rect) {
    SetSkipDrawTarget(BackBuffer.bits, BackBuffer.width, BackBuffer.drawingOrigin);
    const ScreenRect R{rect.left + ViewOffset.x, rect.top + ViewOffset.y, rect.right + ViewOffset.x,
                       rect.bottom + ViewOffset.y};
    for (int32_t d = 0; d < 2 * DrawMapThingie::SIZE - 1; ++d) {
        for (int32_t c = std::max(0, d - 63); c <= std::min(d, 63); ++c) {
            const int32_t r = d - c;
            CDrawItem* item = DrawMapThingie::table[(DrawMapThingie::startRow + r) & 63][(DrawMapThingie::startColumn + c) & 63];
            for (; item; item = item->nextDraw) {
                const ScreenRect& s = item->screenRect;
                if (R.bottom < s.top || R.top > s.bottom || R.right < s.left || R.left > s.right) continue;
                if (!item->IsHidden()) item->Draw(rect);
            }
        }
    }
}

} // namespace DrawManager

namespace thelightthingie {
void LightPass(const ScreenRect&) {}
void LightPassPlain(const ScreenRect&) {}
} // namespace thelightthingie
