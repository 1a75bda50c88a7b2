// Composing control faces from families of gump art. Controls do not draw their art every
// frame: they compose their face once into a frame bitmap whenever their state changes and
// copy that bitmap at draw time (DrawControlFrame). The families follow fixed id arithmetic:
//   nine pieces from base a: a, a+1, a+2 top-left corner, top edge, top-right corner;
//     a+3, a+4, a+5 left edge, centre, right edge; a+6, a+7, a+8 the bottom row; ornament
//     pairs a+11/a+12 (top), a+13/a+14 (left), a+15/a+16 (right), a+17/a+18 (bottom);
//   three pieces from base b: left cap, middle (repeated), right cap;
//   a mask pair from base m: the left and right masks of a highlighted strip.
// A piece without art has size 0 and draws nothing; a run of copies of a piece of size 0
// ends at once (it would never advance).
#pragma once
#include <cstdint>
#include <memory>

#include "render/ScreenRect.h"
#include "ui/GumpArt.h"

class CGump;

// Covers the whole bitmap with copies of one art, row by row from the top-left corner.
void TileGumpArt(int32_t art, FrameBitmap& bitmap);
// Fills the whole bitmap with a nine-piece background (with ornaments unless noOrnaments).
void FillNinePieceBackground(int32_t base, FrameBitmap& bitmap, int32_t noOrnaments);
// The same inside the rectangle (x, y, width, height) of the bitmap; pieces reaching past
// the bitmap are cut at its border.
void DrawNinePieceFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t base, FrameBitmap& bitmap,
                        int32_t noOrnaments);
// A horizontal bar across the top of the bitmap: left cap, middles, right cap.
void DrawThreePieceBar(int32_t base, FrameBitmap& bitmap);
// A vertical frame over the whole height of the bitmap: the top piece `art` at (0, top);
// below it the middle pieces art + 1 .. art + middleCount in turn, each centred when
// narrower than the top piece, down to y = height - (height of the bottom piece) -
// bottomReserve, the last one cut there; then the bottom piece art + middleCount + 1 at
// that y (centred when narrower than the top piece). Everything is drawn only inside
// `clip` (bitmap coordinates). A middle piece without height ends the walk.
void DrawVerticalFrame(int32_t art, int32_t middleCount, FrameBitmap& bitmap, int32_t top, int32_t bottomReserve,
                       const ScreenRect& clip);
void DrawVerticalFrame(int32_t art, int32_t middleCount, FrameBitmap& bitmap, int32_t top, int32_t bottomReserve);
// Lightens a strip of the bitmap `width` wide at (x, y), as high as the left mask: the
// masks' opaque pixels at both ends, every pixel between them. Pixels outside the bitmap
// are left alone.
void HighlightThroughMask(int32_t x, int32_t y, int32_t width, int32_t maskBase, FrameBitmap& bitmap);
// One pixel lightened: a half blend with light grey in the display's pixel format.
uint16_t HighlightPixel(uint16_t pixel);

// A frame bitmap of at least 0 x 0 pixels, rows of its own width, cleared.
std::unique_ptr<FrameBitmap> MakeFrameBitmap(int32_t width, int32_t height);

// Copies a bitmap (its own size) to the gump's screen position through `span`, within the
// redraw rectangle.
void BlitBitmapAtGump(CGump* gump, const FrameBitmap& bitmap, const ScreenRect& rect, SpanFn span);
// The draw step of a control that keeps its face in frame 0: the bitmap (its own size,
// pixel 0 transparent) at the control's screen position, within the redraw rectangle.
void DrawControlFrame(CGump* control, const ScreenRect& rect);
// The same through another span.
void DrawControlFrame(CGump* control, const ScreenRect& rect, SpanFn span);
// The same, then the children (bottom-most first).
void DrawControlFrameAndChildren(CGump* control, const ScreenRect& rect);
