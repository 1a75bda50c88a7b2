// The steps of the windows the left button moves and the right button closes, written once.
// A window type W has the fields its steps name (dragging; mouseDown, clickState and
// firstClickTime for the counted presses) next to CGump's own.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Pointer.h"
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

// The windows items are picked up from (container windows, the paperdoll; fields leftHeld,
// clickMoved, clickState, clickDownTick and the press point dragX, dragY). A press on an item
// becomes a pick-up once it moves past the press slop or is held past the double-click time;
// the pick-up hands the mouse to the drag gump, so this window never sees that release and
// the press ends here: nothing of it may count towards the next click.
template <class W>
void EndPressAtPickUp(W& w) {
    w.leftHeld = 0;
    w.clickMoved = 0;
    w.clickState = 0;
    MouseManager::ReleaseCaptureOf(&w);
}

// A move with the button down: past the press slop a counted click becomes a move. True
// while the press has moved.
template <class W>
bool PressMoved(W& w, int32_t x, int32_t y) {
    if (PastPressSlop(w, x, y)) {
        w.clickMoved = 1;
        w.clickState = 0;
    }
    return w.clickMoved != 0;
}

// A hover tick: a first click expiring after the double-click time.
enum class PressExpiry {
    None,      // nothing expired, or the expired press had moved
    LongPress, // still held: the press counts as a move (a pick-up when it is on an item)
    Click,     // released: the single click at the press point
};

template <class W>
PressExpiry ExpirePickUpPress(W& w) {
    if (w.clickState != 1 || plat::getTickCount() - w.clickDownTick <= plat::doubleClickTime()) return PressExpiry::None;
    w.clickState = 0;
    if (w.leftHeld) {
        w.clickMoved = 1;
        return PressExpiry::LongPress;
    }
    return w.clickMoved ? PressExpiry::None : PressExpiry::Click;
}

// The left release: after a move only the count ends; the second release of a double click;
// a release with nothing counted (the first click already expired); or a first click still
// waiting for its second.
enum class PressRelease { Moved, DoubleClick, Uncounted, FirstClick };

template <class W>
PressRelease ReleasePickUpPress(W& w) {
    w.leftHeld = 0;
    if (w.clickMoved) {
        w.clickMoved = 0;
        w.clickState = 0;
        return PressRelease::Moved;
    }
    if (w.clickState == 2) {
        w.clickState = 0;
        return PressRelease::DoubleClick;
    }
    return w.clickState == 0 ? PressRelease::Uncounted : PressRelease::FirstClick;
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
