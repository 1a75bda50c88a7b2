// PROVISIONAL: the back buffer, dirty rectangles and view offset as the world pass needs
// them, until the render core provides them.
#pragma once
#include <cstdint>
#include <vector>

#include "render/ScreenRect.h"

struct ViewPoint {
    int32_t x = 0;
    int32_t y = 0;
};
// World-screen pixel at the game view's top-left corner.
extern ViewPoint ViewOffset;

namespace BackBuffer {
extern uint16_t* bits;
extern uint16_t* drawingBase;
extern int32_t width;
extern int32_t height;
extern bool use565;
void Create(int32_t w, int32_t h);
} // namespace BackBuffer

void DirtyRect(const ScreenRect& r);
void RedrawAll();

namespace DirtyRectList {
extern std::vector<ScreenRect> rects;
extern bool fullRedrawPending;
void Clear();
} // namespace DirtyRectList

namespace GraphicManager {
int32_t getGameplayWindowPixelWidth();
int32_t getGameplayWindowPixelHeight();
void setGameplayWindowPixelWidthAndHeight(int32_t w, int32_t h);
const uint16_t* greyTable();
} // namespace GraphicManager
