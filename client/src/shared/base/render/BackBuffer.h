// The circular 16-bit back buffer and the dirty-rectangle list. Screen pixel (x, y) of
// the game view is stored at buffer index (y * width + x + start) modulo width * height,
// so that a walking step moves the start offset instead of the pixels. Every change of the
// picture is announced with DirtyRect; once per frame RenderDirtyAreas redraws the world
// inside the announced rectangles, each of which lies wholly on one side of the wrap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/RingView.h"
#include "render/ScreenRect.h"

struct BackBufferState {
    uint16_t* bits = nullptr; // first pixel of the buffer, null before the first recreate
    int32_t width = 640;
    int32_t height = 480;
    int32_t start = 0; // 0 <= start < width * height
    int32_t startColumn = 0;
    int32_t startRow = 0;

    int32_t pixelCount() const { return width * height; }
};
extern BackBufferState BackBuffer;

// The back buffer through its ring view (its start offset): the one way to reach the pixels
// of a view rectangle.
inline RingView BackBufferRing() { return RingView{BackBuffer.bits, BackBuffer.width, BackBuffer.height, BackBuffer.start}; }

// The world-screen pixel shown at the top-left of the game view (set by the player's walking).
struct ViewOffsetXY {
    int32_t x = 0;
    int32_t y = 0;
};
extern ViewOffsetXY ViewOffset;

constexpr int32_t DIRTY_LIST_CAPACITY = 1024;
constexpr int32_t DIRTY_LIST_LIMIT = 256;

struct DirtyRectListState {
    ScreenRect rects[DIRTY_LIST_CAPACITY];
    int32_t count = 0;
};
extern DirtyRectListState DirtyRectList;

// Clears a view rectangle of the back buffer (every piece of it in the ring) to 0.
void ClearViewRect(const ScreenRect& rect);

// Announces that a view rectangle must be redrawn; a null rectangle is reported.
void DirtyRect(const ScreenRect* rect);
inline void DirtyRect(const ScreenRect& rect) { DirtyRect(&rect); }
// Adds one rectangle that does not cross the wrap, keeping the list free of overlaps.
void DirtyRect_Internal(const ScreenRect& rect);
void RedrawAll();
void ForceRedrawAll();
// The picture moves by dx, dy (positive: right and down).
void ScrollScreen(int32_t dx, int32_t dy);
void ScrollBackBuffer(int32_t dx, int32_t dy);
void RenderDirtyAreas();
// While RenderDirtyAreas runs the world passes over its rectangles: a number of that run
// (never 0), so that the world pass may take the draw lists it found for one rectangle of
// the run as they stand for the next (nothing changes them in between). 0 otherwise.
uint32_t WorldPassSerial();
// World entry and the season message put the ring back to its start.
void ResetBackBufferStart();

bool IsFullRedrawPending();
void SetFullRedrawPending(bool pending);
bool IsGhostRemovalActive();
