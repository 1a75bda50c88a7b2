// Gump art: the run-length 16-bit pictures of the windows, and the routines every gump
// measures, hit-tests and draws them with. A record (gumpidx.mul/gumpart.mul through the
// data cache) is an array of 32-bit words: one a row with the word offset of the row's
// first run, then the runs (colour in the low 16 bits, 5-5-5 with 0 transparent, length in
// the high 16 bits); the index record's extra word gives width << 16 | height.
//
// Records are outside input: every row offset and run is read through the bounded reader;
// runs past the width, the 1,024-pixel row buffer or the record's end are cut, and what
// no run covers is transparent. Every blit hands its rows to a span function and is
// clipped to the target surface (and to a rectangle, for the clipped forms).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/ScreenRect.h"
#include "render/SkipDrawHandler.h"
#include "render/Surface.h"

// The widest row the blits expand: art is at most this wide.
constexpr int32_t GUMP_ART_MAX_ROW = 1024;

// A record and its size as the index gives them.
struct GumpArtRecord {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t id = -1;
    explicit operator bool() const { return data != nullptr && width > 0 && height > 0; }
};

// The record of an art id (empty when it has none or is out of range).
GumpArtRecord GetGumpArtRecord(int32_t artId);
// The pixel query and the clipped blit of a record already at hand.
uint16_t GetGumpArtRecordPixel(const GumpArtRecord& art, int32_t x, int32_t y);
void DrawGumpArtRecord(SpanFn span, const GumpArtRecord& art, const ScreenRect& clip, int32_t x, int32_t y,
                       const Surface& target, int32_t hueIndex = 0);
// Expands row y of a record into out[0 .. min(width, maxPixels)) and returns that count
// (0 for a row outside the record). Pixels that no run covers are 0.
int32_t ExpandGumpArtRow(const GumpArtRecord& art, int32_t y, uint16_t* out, int32_t maxPixels);

// A 16-bit picture owned by a gump or built by one: width x height pixels in rows of
// `pitch` pixels (the frames of gumps, composed faces of controls).
struct FrameBitmap {
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    std::vector<uint16_t> pixels;

    FrameBitmap() = default;
    FrameBitmap(int32_t w, int32_t h, int32_t rowPitch = 0);
    FrameBitmap(const FrameBitmap&) = default;
    FrameBitmap(FrameBitmap&&) = default;
    FrameBitmap& operator=(const FrameBitmap&) = default;
    FrameBitmap& operator=(FrameBitmap&&) = default;
    // A large pixel store is kept for the next bitmap made (windows open and close often).
    ~FrameBitmap();
    uint16_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(pitch) + size_t(x)]; }
    // Every pixel 0, in one call (a frame is cleared at every redraw).
    void clear();
    Surface surface() { return WholeSurface(pixels.data(), pitch, width, height); }
};

// Width and height of an art (0, 0 when it has no record).
void GetGumpArtSize(int32_t artId, int32_t* width, int32_t* height);
// One of the two (0 when the art has no record).
int32_t GumpArtWidth(int32_t artId);
int32_t GumpArtHeight(int32_t artId);
// The colour at (x, y), 5-6-5 in that mode; 0 outside the art, in a gap, or without a record.
uint16_t GetGumpArtPixel(int32_t artId, int32_t x, int32_t y);

// Draws the art with its top-left at (x, y) of the target, clipped to the target's clip.
void DrawGumpArt(SpanFn span, int32_t artId, int32_t x, int32_t y, const Surface& target, int32_t hueIndex = 0);
// The same, clipped to `clip` (target coordinates) as well.
void DrawGumpArtClipped(SpanFn span, int32_t artId, const ScreenRect& clip, int32_t x, int32_t y,
                        const Surface& target, int32_t hueIndex = 0);
// Copies a raw picture of srcWidth x srcHeight pixels (rows of srcPitch pixels; 0 means
// srcWidth) to (x, y) of the target, clipped to the target's clip.
void BlitBuffer16(SpanFn span, const uint16_t* src, int32_t srcWidth, int32_t srcHeight, int32_t x, int32_t y,
                  const Surface& target, int32_t srcPitch = 0);
// The same, clipped to `clip` as well.
void BlitBuffer16Clipped(SpanFn span, const uint16_t* src, const ScreenRect& clip, int32_t srcWidth,
                         int32_t srcHeight, int32_t x, int32_t y, const Surface& target, int32_t srcPitch = 0);
// Tiles the art along row y of a bitmap from x up to the rectangle's right edge with the
// transparent copy; the copy that reaches the edge is clipped to the rectangle.
void DrawGumpArtRow(int32_t x, int32_t y, int32_t artId, FrameBitmap& bitmap, const ScreenRect& clip);
// Copies `rows` rows of `width` pixels with the transparent copy.
void BlitRows16(int32_t rows, int32_t width, uint16_t* dst, const uint16_t* src, int32_t dstPitch, int32_t srcPitch);

// 5-5-5 to 5-6-5 as the gump-art blits widen pixels in that mode.
inline uint16_t Widen565(uint16_t v) { return uint16_t(((v >> 5) << 6) | (v & 0x1f)); }
