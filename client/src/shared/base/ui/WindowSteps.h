// The steps of the windows the left button moves and the right button closes, written once.
// A window type W has the fields its steps name (dragging; mouseDown, clickState and
// firstClickTime for the counted presses) next to CGump's own.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "ui/CGump.h"
#include "ui/CInputControlGump.h"
#include "ui/MouseManager.h"

namespace WindowSteps {

// Hit anywhere inside the window's size, the minimised size while it is minimised.
inline int32_t HitInSize(const CGump& w, int32_t x, int32_t y) {
    const int32_t width = w.minimized ? w.minimizedWidth : w.width, height = w.minimized ? w.minimizedHeight : w.height;
    return x >= 0 && y >= 0 && x < width && y < height ? 1 : 0;
}

// The windows any left press drags: the press starts the drag at (x, y) with the window
// brought to the front (keeping the keyboard focus where it is when asked), a move follows
// the pointer, the release ends the drag.
template <class W>
void StartDrag(W& w, int32_t x, int32_t y, int32_t keepFocus = 0) {
    CGump::BringToFront(&w, keepFocus);
    w.dragging = 1;
    w.dragX = x;
    w.dragY = y;
}

template <class W>
void FollowDrag(W& w, int32_t x, int32_t y) {
    if (w.dragging) CGump::MoveBy(&w, x - w.dragX, y - w.dragY, 1);
}

template <class W>
void EndDrag(W& w) {
    w.dragging = 0;
    MouseManager::ReleaseCaptureOf(&w);
}

// The windows with counted presses. The left press: the window comes to the front, the button is down at (x, y) and the
// press is counted.
template <class W>
void Press(W& w, int32_t x, int32_t y) {
    CGump::BringToFront(&w, 0);
    w.mouseDown = 1;
    w.dragX = x;
    w.dragY = y;
    CountPress(&w.clickState, &w.firstClickTime);
}

// Whether a counted click has moved more than 4 pixels from its press (then it is a move).
template <class W>
bool PastPressSlop(const W& w, int32_t x, int32_t y) {
    return (w.clickState == 1 || w.clickState == 2) && (std::abs(x - w.dragX) > 4 || std::abs(y - w.dragY) > 4);
}

// A move with the button down: more than 4 pixels from the press a counted click becomes
// a drag, and a dragging window follows the pointer.
template <class W>
void Drag(W& w, int32_t x, int32_t y) {
    if (!w.mouseDown) return;
    if (PastPressSlop(w, x, y)) {
        w.dragging = 1;
        w.clickState = 0;
    }
    if (w.dragging) CGump::MoveBy(&w, x - w.dragX, y - w.dragY, 1);
}

// A hover tick: a first click held past the double-click time becomes a drag.
template <class W>
void ExpirePress(W& w) {
    int32_t longPress = 0;
    ExpireFirstClick(&w.clickState, w.firstClickTime, w.mouseDown, &longPress);
    if (longPress) w.dragging = 1;
}

// The left release: a drag ends with its count, a double click restores a minimised
// window. True when the release was neither, a plain click.
template <class W>
bool Release(W& w) {
    w.mouseDown = 0;
    if (w.dragging) {
        w.dragging = 0;
        w.clickState = 0;
        return false;
    }
    if (w.clickState == 2) {
        w.clickState = 0;
        if (w.minimized) CGump::Restore(&w);
        return false;
    }
    return true;
}

// The windows a held press always moves (fields leftHeld, clickMoved and clickState): more
// than 4 pixels from the press a counted click becomes a move, so a shaky double click still
// counts; the window follows the pointer.
template <class W>
void HeldMove(W& w, int32_t x, int32_t y) {
    if (!w.leftHeld) return;
    if (PastPressSlop(w, x, y)) {
        w.clickMoved = 1;
        w.clickState = 0;
    }
    CGump::MoveBy(&w, x - w.dragX, y - w.dragY, 1);
}

// Their left release: after a move only the count ends; a double click restores a
// minimised window.
template <class W>
void HeldRelease(W& w) {
    w.leftHeld = 0;
    if (w.clickMoved) {
        w.clickMoved = 0;
        w.clickState = 0;
    } else if (w.clickState == 2) {
        w.clickState = 0;
        if (w.minimized) CGump::Restore(&w);
    }
}

// Whether a point of a bitmap is drawn: inside it and not transparent (nothing for none).
inline bool OpaqueAt(const FrameBitmap* b, int32_t x, int32_t y) {
    return b && x >= 0 && y >= 0 && x < b->width && y < b->height && b->at(x, y) != 0;
}

// Whether a point lies inside the visible gump's current frame (transparent pixels included).
inline bool InsideFrame(CGump& g, int32_t x, int32_t y) {
    const FrameBitmap* b = g.CurrentBitmap();
    return g.visible && b && x >= 0 && y >= 0 && x < b->width && y < b->height;
}

// The first frame of a gump, or null when it has none.
inline const FrameBitmap* FirstFrame(const CGump& g) { return g.frames.empty() ? nullptr : g.frames[0].get(); }

// The right release closes the window.
inline void CloseOnRightRelease(CGump& w) {
    MouseManager::ReleaseCaptureOf(&w);
    w.Destroy(1);
}

} // namespace WindowSteps
