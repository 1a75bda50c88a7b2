// PROVISIONAL: run-length art images, the span functions and the hue table as the world
// pass needs them, until the render core provides them.
#pragma once
#include <cstdint>

#include "render/ScreenRect.h"

// A run-length item image (or, for ids below 0x4000, a raw land diamond) as stored.
struct ArtImage {
    const uint8_t* bytes = nullptr;
    int32_t size = 0;
    explicit operator bool() const { return bytes != nullptr; }
    int32_t width() const;
    int32_t height() const;
};

ArtImage GetArtImage(int32_t artId);
uint16_t GetArtPixel(const ArtImage& image, int32_t x, int32_t y);

using SpanFunction = void (*)(uint16_t* dst, const uint8_t* src, int32_t count);
void CopySpan(uint16_t* dst, const uint8_t* src, int32_t count);
void HueSpan(uint16_t* dst, const uint8_t* src, int32_t count);
void PartialHueSpan(uint16_t* dst, const uint8_t* src, int32_t count);
void TranslucentSpan(uint16_t* dst, const uint8_t* src, int32_t count);
void FaintSpan(uint16_t* dst, const uint8_t* src, int32_t count);
void HueTranslucentSpan(uint16_t* dst, const uint8_t* src, int32_t count);
void PartialHueTranslucentSpan(uint16_t* dst, const uint8_t* src, int32_t count);
void BloodCensorSpan(uint16_t* dst, const uint8_t* src, int32_t count);

void SetSkipDrawTarget(uint16_t* base, int32_t pitch);
void SkipDraw(SpanFunction span, const ArtImage& image, int32_t x, int32_t y);
void SkipDrawClipped(SpanFunction span, const ArtImage& image, const ScreenRect& clip, int32_t x, int32_t y);

namespace HueManager {
// The current hue index of the hue span functions.
extern int32_t currentHue;
// Colour i (0..31) of hue entry `index`, clamped into the table.
uint16_t HueColour(int32_t index, int32_t i);
void SetHueColours(int32_t index, const uint16_t colours[32]);
} // namespace HueManager

namespace GraphicManager {
ArtImage getArtOrDefault(int32_t id);
}
