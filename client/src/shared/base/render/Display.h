// The display surfaces: the memory that holds the back buffer, and the present step that
// copies the circular buffer (what of it changed) to the screen in a window or full screen,
// widened from 5-5-5 to 5-6-5 where the surface needs it, under the display lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "render/ScreenRect.h"

namespace plat {
class PresentTarget;
struct LockedSurface;
} // namespace plat

// The back buffer's pixel memory with its format: a top-down 16-bit bitmap with colour
// masks (5-5-5, or 5-6-5 with use565).
struct BackBufferBitmap {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t redMask = 0x7c00;
    uint32_t greenMask = 0x03e0;
    uint32_t blueMask = 0x001f;
    std::unique_ptr<uint16_t[]> pixels;
};

// Serialises the software cursor, the present step and the window-mode switches (the
// cursor timer takes it too).
extern std::recursive_mutex DisplayLock;

namespace Display {

// Where frames go: the main window's target, or a test's memory target. Null: nothing is
// shown.
void SetPresentTarget(plat::PresentTarget* target);
plat::PresentTarget* GetPresentTarget();

// The scroll position of the game area in the window (0 in full screen): buffer screen
// pixel (x, y) is shown at window pixel (x + offset x, y + offset y).
void SetWindowViewOffsets(int32_t x, int32_t y);
bool IsFullScreenActive();
bool IsPageFlipping();
bool IsSurface565();

// Save-under memory of the gump pass: at least buffer width x height x 2 bytes.
uint8_t* GetGumpSaveBuffer();
size_t GetGumpSaveBufferCapacity();

// What changed in the picture since the last present, in buffer screen coordinates. A frame
// of the frame step (the world redrawn in its dirty rectangles, then the gump pass) marks
// every rectangle it writes: the world's, each gump's save-under (the gump drawn over it,
// then the world put back), the cursor's; the present then compares the tiles this frame
// and the one before marked with what the display's surface holds, and copies and hands on
// only those that differ (nothing when none does). Any other present, or a picture changed in
// a way not marked (the ring moved, a new buffer, the death fade, another writer of the
// surface), copies the whole picture.
void MarkTrackedFrame();
void MarkChanged(const ScreenRect& rect);
void MarkAllChanged();

// How many frames PresentFrame presented so far.
uint64_t PresentCount();
// Whether the screen still shows the frame of present number `count` with nothing changed
// since: it was the last present and reached the screen, nothing is marked in the frame
// being drawn (and the frame is tracked), the picture is shown from the same buffer at the
// same place and layout, nobody else wrote the target, and the target was not reset.
bool ShowsPresent(uint64_t count);
// A frame step whose picture is the one on the screen: the target shows it again, only
// where the window system lost it.
void PresentUnchangedFrame();

} // namespace Display

// Replaces the back buffer by one of the current buffer size, keeps the gump save-under
// large enough and starts a full redraw.
void RecreateBackBuffer();
void DeleteBackBufferDIB();
// A new back-buffer bitmap of width x height in the configured format; *pixels receives its
// memory. Null when the size is not positive.
BackBufferBitmap* CreateBackBufferDIB(int32_t width, int32_t height, uint16_t** pixels);
// Copies a width x height part of `source` from (sx, sy) to (x, y) of `destination`,
// clipped to both (the software cursor's save and restore).
void BlitBitmapToDC(const plat::LockedSurface& destination, int32_t x, int32_t y, int32_t width, int32_t height,
                    const BackBufferBitmap* source, int32_t sx, int32_t sy);
void DeleteGdiObject(BackBufferBitmap* bitmap);

void CreatePrimarySurface();
void ReleaseDirectDraw();

// Copies count back-buffer pixels from buffer index firstBuffer to the surface pixels of
// screen indices firstScreen .. firstScreen + count - 1 (screen index i is row i / buffer
// width, column i % buffer width), in pieces that never cross a screen row's end.
void CopyToSurface(uint16_t* surface, const uint16_t* back, int32_t firstScreen, int32_t firstBuffer, int32_t pitch,
                   int32_t count);
// The same, widening each 5-5-5 pixel to 5-6-5.
void CopyToSurface565(uint16_t* surface, const uint16_t* back, int32_t firstScreen, int32_t firstBuffer, int32_t pitch,
                      int32_t count);
// Widens count pixels (two at a time in 32-bit words).
void WidenPixels565(uint16_t* dst, const uint16_t* src, int32_t count);

// Copies the buffer to the display: what changed of it (see MarkTrackedFrame), or all of it.
void PresentFrame();
