#include "render/BackBuffer.h"

#include <algorithm>

ViewPoint ViewOffset;

namespace BackBuffer {
uint16_t* bits = nullptr;
uint16_t* drawingBase = nullptr;
int32_t width = 0;
int32_t height = 0;
bool use565 = false;
namespace {
std::vector<uint16_t> g_pixels;
}
void Create(int32_t w, int32_t h) {
    g_pixels.assign(size_t(w) * h, 0);
    bits = drawingBase = g_pixels.data();
    width = w;
    height = h;
}
} // namespace BackBuffer

namespace DirtyRectList {
std::vector<ScreenRect> rects;
bool fullRedrawPending = false;
void Clear() {
    rects.clear();
    fullRedrawPending = false;
}
} // namespace DirtyRectList

namespace {
int32_t g_viewW = 640, g_viewH = 480;
}

void DirtyRect(const ScreenRect& r) {
    if (DirtyRectList::fullRedrawPending) return;
    ScreenRect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, g_viewW), std::min(r.bottom, g_viewH)};
    if (c.empty()) return;
    DirtyRectList::rects.push_back(c);
}

void RedrawAll() {
    if (DirtyRectList::fullRedrawPending) return;
    DirtyRectList::rects.clear();
    DirtyRectList::rects.push_back({0, 0, g_viewW, g_viewH});
    DirtyRectList::fullRedrawPending = true;
}

namespace GraphicManager {
int32_t getGameplayWindowPixelWidth() { return g_viewW; }
int32_t getGameplayWindowPixelHeight() { return g_viewH; }
void setGameplayWindowPixelWidthAndHeight(int32_t w, int32_t h) {
    g_viewW = w;
    g_viewH = h;
}
const uint16_t* greyTable() {
    static uint16_t table[32768];
    static bool built = false;
    if (!built) {
        for (int i = 1; i < 32768; ++i) {
            int R = i >> 10, G = (i >> 5) & 31, B = i & 31;
            int g = ((536 * R + 104 * G + 160 * B) / 100) / 8;
            table[i] = uint16_t(g * 1024 + g * 32 + g);
        }
        built = true;
    }
    return table;
}
} // namespace GraphicManager
