// Run-length item art and the span functions through which it is written. Each row of an
// image is a list of runs (a gap of transparent pixels, then a stretch of pixels); the
// run walker hands every visible stretch to a span function, which decides how it is
// written: copied, hued, mixed with what is below, or recoloured.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/ScreenRect.h"
#include "render/Surface.h"

// An art record as the data files hold it: a byte span. Item art (id 0x4000 and above) is
// run-length coded: 4-byte header, 16-bit width and height, a row table of 16-bit word
// offsets counted from the end of the table, then the rows of runs (skip, count, pixels;
// a count of 0 ends the row). Land art (ids below 0x4000) is a raw 44 x 44 diamond.
// Nothing is ever read outside the span.
struct ArtImage {
    const uint8_t* data = nullptr;
    size_t size = 0;

    explicit operator bool() const { return data != nullptr && size > 0; }
    // Header fields of a run-length image (0 when the span is too short to hold them).
    int32_t width() const;
    int32_t height() const;
};

// Span function: writes count destination pixels from count source pixels. `hue` is the 32
// colours of the hue the image is drawn in (dark to light); spans that do not hue ignore it.
using SpanFn = void (*)(uint16_t* dst, const uint16_t* src, int32_t count, const uint16_t* hue);

namespace SkipDrawHandler {

void startup();
void shutdown();

} // namespace SkipDrawHandler

// The art record of an id (callers add 0x4000 to an item graphic); an empty image when
// the id has none.
ArtImage GetArtImage(int32_t artId);

// Pixel of a run-length image at (x, y); 0 in a gap, past the last run, outside the image,
// for a malformed record, or for an empty image.
uint16_t GetArtPixel(const ArtImage& image, int32_t x, int32_t y);

// Draws the image with its top-left at (x, y) of the target, clipped to the target's clip
// (and runs to the image's own width), in hue table entry `hueIndex` for the hue spans (an
// index outside the table reads entry 0). The clip is always applied: the image drawn may
// be larger than the rectangle its owner was listed with.
void SkipDraw(const Surface& target, SpanFn span, const ArtImage& image, int32_t x, int32_t y, int32_t hueIndex = 0);

bool IsPlainBlend(int32_t mode);
void SelectBlendTable(int32_t mode);
// The table the last SelectBlendTable chose (mode 1's before any).
namespace BlendTables { struct Table; }
const BlendTables::Table& CurrentBlendTable();

// The span functions.
void CopySpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void CopySpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void HueSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void HueSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void HueGreenSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void PartialHueSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void PartialHueSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void TranslucentSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void TranslucentSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void FaintSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void BlendSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void HueTranslucentSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void HueTranslucentSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void PartialHueTranslucentSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void PartialHueTranslucentSpanTransparent(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void BlendTableSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void HueBlendTableSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
void BloodCensorSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue);
// Grey source pixels take colour s >> 10 of `hue` (an argument, not the current hue);
// other non-zero pixels are copied; 0 is skipped. Used by the 8-bit fonts.
void HueGreySpan(uint16_t* d, const uint16_t* s, int32_t n, int32_t hue);
