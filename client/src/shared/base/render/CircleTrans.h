// The circle of transparency: statics that rise above the player and overlap a circle about
// the player's place on screen are drawn see-through inside it, each pixel mixed with the
// picture behind it, fully see-through at the centre and opaque at the rim. One circle
// exists; the `UseCircleTrans`, `CircleTransRadius` and `CircleTransPos` settings drive it.
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"
#include "render/SkipDrawHandler.h"

namespace CircleTrans {

struct State {
    ScreenRect box;            // centre +- (radius + 1), view pixels
    int32_t radius = 64;       // 2 .. 256
    int32_t radiusSquared = 64 * 64;
    int32_t shift = 12;        // log2 of radiusSquared when that is a power of two, else 0
    int32_t centreX = 320, centreY = 240;
    int32_t viewWidth = 640, viewHeight = 480;
};
const State& Get();

// Radius 64 at the middle of a view of the given size.
void Init(int32_t viewWidth, int32_t viewHeight);
// Below 2 gives 2, above 256 gives 256.
void SetRadius(int32_t r);
// Clamped into the view.
void SetCenter(int32_t x, int32_t y);
void Recompute();

// Mixes sprite pixel a over background b at squared distance d (0 .. radiusSquared) from
// the centre: b at the centre, a at the rim.
uint16_t Blend(uint16_t a, uint16_t b, int32_t d);

// Whether an object goes through the circle: not a dynamic object, its graphic outside
// 6038 .. 6066, its top (z plus tile height) above playerZ + 5, and its world-screen
// rectangle (less the ViewOffset) overlapping the box.
bool Contains(bool dynamic, int32_t graphic, int32_t topZ, int32_t playerZ, const ScreenRect& worldRect);

// Draws a run-length image with its top-left at (x, y) of the target, clipped to the
// target's clip, every span going through the circle; target pixel (0, 0) is view pixel
// (viewX, viewY), from which each span's place in the circle is found.
void BlitSprite(const Surface& target, int32_t viewX, int32_t viewY, SpanFn span, const ArtImage& image, int32_t x,
                int32_t y, int32_t hueIndex);

} // namespace CircleTrans
