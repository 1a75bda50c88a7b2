// Drawing effect art: item art turned by an angle of flight, tinted by a hue and mixed with
// the picture under it by a render mode. Angles are 256ths of a full turn; the sine and
// cosine tables are in 16.16 fixed point. Unturned effect art goes through the run-length
// drawer and its span functions; turned art through the four rotated blitters here, which
// sample the source image for every destination pixel of the clipped area.
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"
#include "render/SkipDrawHandler.h"
#include "render/Surface.h"

namespace EffectBlit {

// cos and sin of angle i (i * 2 pi / 256) times 65536, truncated toward zero.
int32_t Cos(uint8_t angle);
int32_t Sin(uint8_t angle);
// The effect grey level of a 5-5-5 pixel, 0..25: (green + four bits from bit 11 + blue) / 3.
// Not the object grey table: it indexes a hue when a hued effect is turned.
uint8_t EffectGreyLevel(uint16_t pixel);

} // namespace EffectBlit

// x * 128 / 3.14152 (the stored factor 0.31831724770174946), computed in extended precision
// and truncated toward zero; callers take its low 8 bits as an angle.
int32_t RadiansToAngle256(float radians);

// Replaces `rect` by the bounding box of its four corners turned by `angle` about its centre.
void RotateBounds(uint8_t angle, ScreenRect& rect);

// The rotated blitters. `frame` is a rectangle in the image's own coordinates (the unturned
// image covers 0..width-1 x 0..height-1); (x, y) is where the frame's top-left lands on the
// target. Only the target's clip is written; transparent source pixels are skipped.
void BlitRotated(const Surface& target, const ArtImage& image, const ScreenRect& frame, int32_t x, int32_t y,
                 uint8_t angle);
// Mixes through the current blend table (SelectBlendTable).
void BlitRotatedBlend(const Surface& target, const ArtImage& image, const ScreenRect& frame, int32_t x, int32_t y,
                      uint8_t angle);
// Writes the hue's colour of the source's effect grey level.
void BlitRotatedHue(const Surface& target, const ArtImage& image, const ScreenRect& frame, int32_t x, int32_t y,
                    uint8_t angle, int32_t hueIndex);
// Mixes the hue's colour of the source's green channel through the current blend table.
void BlitRotatedHueBlend(const Surface& target, const ArtImage& image, const ScreenRect& frame, int32_t x, int32_t y,
                         uint8_t angle, int32_t hueIndex);

// Which drawer the effect rule picks for an angle, a hue index and a render mode.
enum class EffectPath { Copy, BlendSpan, HueGreenSpan, HueBlendSpan, Rotated, RotatedBlend, RotatedHue, RotatedHueBlend };
EffectPath ChooseEffectPath(uint8_t angle, int32_t hueIndex, int32_t renderMode);

// Draws effect art by that rule: `image` with the frame's top-left at (x, y) of the target,
// turned by `angle`, in hue table entry `hueIndex` (0: unhued; the index is the table's own,
// not a hue number) and mixed by `renderMode` (its low four bits).
void DrawEffectArt(const Surface& target, const ArtImage& image, const ScreenRect& frame, int32_t x, int32_t y,
                   uint8_t angle, int32_t hueIndex, int32_t renderMode);

// Draws item art `artId` (0x4000 is added) unturned with its top-left at the top-left of
// `worldRect` (world-screen pixels); target pixel (0, 0) shows world-screen point (originX,
// originY). Nothing without an image.
void DrawArtCentered(const Surface& target, int32_t originX, int32_t originY, int32_t artId,
                     const ScreenRect& worldRect, int32_t hueIndex, int32_t renderMode);
