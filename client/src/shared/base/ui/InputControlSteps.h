// The steps the 8-bit and the UTF-16 text controls share, written once for both: the
// navigation and editing keys, a number field's digits, inserting and removing a character,
// the press, the release, the hover and the choice of how the face shows its text. A
// control type F has the fields of the text controls (parent, mode, caret, firstShown,
// value, maxLength, editable, readOnly, password, centered, wrapped, text, clickState,
// longPress, mouseDown, dragX, dragY, firstClickTime, hovering) and Redraw and TextLength;
// its text holds at most F::TEXT_SIZE - 1 characters.
#pragma once
#include <algorithm>
#include <cstdint>

#include "render/SkipDrawHandler.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"

namespace InputControlSteps {

// The characters an alphanumeric-only field takes.
inline bool IsAlphanumeric(int32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The view goes back by eight characters when the caret moved in front of it.
template <class F>
void ScrollBack(F& f) {
    if (f.caret < f.firstShown) f.firstShown = std::max(f.firstShown - 8, 0);
}

// The owner hears of an edit.
template <class F>
void NotifyChanged(F& f) {
    if (f.parent && ValidGump(f.parent, __LINE__)) f.parent->OnChildChanged(&f);
}

// Removes the character before the caret (Backspace) or after it (Delete).
template <class F>
void RemoveChar(F& f, bool before) {
    const int32_t length = f.TextLength();
    const int32_t at = before ? f.caret - 1 : f.caret;
    if (length == 0 || at < 0 || at >= length) return;
    std::copy(f.text + at + 1, f.text + length + 1, f.text + at);
    if (before) --f.caret;
}

// A typed character goes in at the caret while the text has room (within the maximum),
// the caret after it. A text that then no longer fits its box with room for the caret
// (`overflows(textWithCaret)`) loses the character again and the owner is not told.
// `keep()` keeps the caret in view.
template <class F, class Char, class Keep, class Overflows>
int32_t InsertChar(F& f, Char c, Keep keep, Overflows overflows) {
    const int32_t length = f.TextLength();
    if (length >= f.maxLength || length >= F::TEXT_SIZE - 1) return 1;
    f.caret = std::clamp(f.caret, 0, length);
    std::copy_backward(f.text + f.caret, f.text + length + 1, f.text + length + 2);
    f.text[f.caret] = c;
    ++f.caret;
    keep();
    Char withCaret[F::TEXT_SIZE + 1];
    std::copy(f.text, f.text + length + 1, withCaret);
    withCaret[length + 1] = Char('_');
    withCaret[length + 2] = 0;
    if (overflows(static_cast<const Char*>(withCaret))) {
        RemoveChar(f, true);
        ScrollBack(f);
        f.Redraw();
        return 1;
    }
    f.Redraw();
    NotifyChanged(f);
    return 1;
}

// How the face shows the text (or a number field's digits), chosen from the control's
// state: from the first shown character (as stars for a password), wrapped in the box,
// centred in the box (a choice field, cut with an ellipsis when it does not fit), or as a
// number at a place of its own.
enum class TextLook { FROM_FIRST_SHOWN, STARS, WRAPPED, CENTRED_CHOICE, NUMBER_CENTRED, NUMBER_AT_MARGIN };

template <class F>
TextLook ChooseTextLook(const F& f, bool focused) {
    using K = CInputControlGump;
    if (f.mode != K::TEXT && f.mode != K::PICK) {
        if (focused) return TextLook::FROM_FIRST_SHOWN;
        return f.centered ? TextLook::NUMBER_CENTRED : TextLook::NUMBER_AT_MARGIN;
    }
    if (f.password) return TextLook::STARS;
    if (!focused && f.centered) return TextLook::CENTRED_CHOICE;
    if (f.wrapped) return TextLook::WRAPPED;
    return TextLook::FROM_FIRST_SHOWN;
}

// Whether the caret is placed by the wrapped layout of the text (else along one line).
template <class F>
bool CaretFollowsWrap(const F& f) {
    return f.wrapped && f.mode != CInputControlGump::NUMBER && !f.password;
}

// Tab, Enter, Escape, Home, End, Left, Right, Up, Down, Backspace and Delete; -1 for any
// other key. `shownLength` is the length of what the control shows (the digits of a number
// field); `keep()` keeps the caret in view.
template <class F, class Keep>
int32_t NavigationKey(F& f, int32_t key, int32_t shownLength, Keep keep) {
    using K = CInputControlGump;
    CGump* owner = f.parent;
    const bool textMode = f.mode == K::TEXT || f.mode == K::PICK;
    switch (key) {
    case K::KEY_TAB:
        if (owner) owner->OnChildTab(&f);
        return 1;
    case K::KEY_ENTER:
        if (owner) owner->OnChildEnter(&f);
        return 1;
    case K::KEY_ESCAPE:
        if (owner) owner->OnChildEscape(&f);
        return 1;
    case K::KEY_HOME:
        if (f.mode == K::TEXT && f.caret > 0) {
            f.caret = f.firstShown = 0;
            f.Redraw();
        }
        return 1;
    case K::KEY_END:
        if (f.caret < shownLength) f.caret = shownLength;
        keep();
        f.Redraw();
        return 1;
    case K::KEY_LEFT:
        if (f.mode == K::TEXT && f.caret > 0) {
            --f.caret;
            ScrollBack(f);
            f.Redraw();
        }
        return 1;
    case K::KEY_RIGHT:
        if (f.mode == K::TEXT && f.caret < f.TextLength()) {
            ++f.caret;
            keep();
            f.Redraw();
        }
        return 1;
    case K::KEY_UP:
    case K::KEY_DOWN:
        return 1;
    case K::KEY_BACKSPACE:
    case K::KEY_DELETE:
        if (textMode) {
            RemoveChar(f, key == K::KEY_BACKSPACE);
        } else if (f.value != 0) {
            f.value /= 10;
            if (f.caret > 1) --f.caret;
        }
        ScrollBack(f);
        f.Redraw();
        NotifyChanged(f);
        return 1;
    default:
        return -1;
    }
}

// A digit typed into a number field: appended to the value while it stays within the
// maximum (a larger one is swallowed), the caret after it. 0 for a key that is no digit;
// -1 outside a number field.
template <class F, class Keep>
int32_t NumberDigit(F& f, int32_t key, Keep keep) {
    if (f.mode != CInputControlGump::NUMBER) return -1;
    if (key < '0' || key > '9') return 0;
    const int64_t next = int64_t(f.value) * 10 + (key - '0');
    if (next > f.maxLength) return 1;
    f.value = int32_t(next);
    ++f.caret;
    keep();
    f.Redraw();
    NotifyChanged(f);
    return 1;
}

// The start of a press: the owner comes to the front and hears of the click. False when
// that closed the control.
template <class F>
bool PressStarts(F& f) {
    if (CGump* owner = f.parent) {
        CGump::BringToFront(owner, 0);
        owner->OnChildClicked(&f);
    }
    return f.IsAlive();
}

// The end of a press: the button is down, the click counted, the point kept.
template <class F>
void PressEnds(F& f, int32_t x, int32_t y) {
    f.mouseDown = 1;
    CountPress(&f.clickState, &f.firstClickTime);
    f.dragX = x;
    f.dragY = y;
}

// A left press: an editable field takes the focus and the caret goes where `caretAt(x, y)`
// says; a pick field tells its owner (which may close it).
template <class F, class CaretAt>
void Press(F& f, int32_t x, int32_t y, CaretAt caretAt) {
    CGump* owner = f.parent;
    if (!PressStarts(f)) return;
    if (f.editable && !f.readOnly) {
        CGumpManager::ReleaseFocusGump();
        CGumpManager::SetFocusGump(&f);
        f.caret = caretAt(x, y);
        f.Redraw();
    } else if (f.mode == CInputControlGump::PICK && !f.readOnly && owner) {
        owner->OnChildPick(&f);
        if (!f.IsAlive()) return;
    }
    PressEnds(f, x, y);
}

// The left release: a long press ends; the second click of a double click runs
// `onDouble()` and tells the owner. The capture goes.
template <class F, class OnDouble>
void Release(F& f, OnDouble onDouble) {
    f.mouseDown = 0;
    if (f.longPress) {
        f.longPress = 0;
        f.clickState = 0;
    } else if (f.clickState == 2) {
        f.clickState = 0;
        onDouble();
        if (f.parent) f.parent->OnChildDoubleClicked(&f);
    }
    MouseManager::SetCapture(nullptr);
}

// The right release goes to the owner.
template <class F>
void RightRelease(F& f, int32_t x, int32_t y) {
    MouseManager::SetCapture(nullptr);
    if (f.parent) f.parent->OnRButtonUp(x, y);
}

// The pointer comes over the control (the plain cursor) or leaves it; the face is redrawn
// when hovering changes it.
template <class F>
void MouseOver(F& f, bool hoverChangesFace) {
    MouseManager::SetCursor(MouseManager::CURSOR_DEFAULT);
    if (f.hovering) return;
    f.hovering = 1;
    if (hoverChangesFace) f.Redraw();
}

template <class F>
void MouseLeave(F& f, bool hoverChangesFace) {
    if (!f.hovering) return;
    f.hovering = 0;
    if (hoverChangesFace) f.Redraw();
}

// The background of the face: the active, hover or empty art when the state has one, the
// read-only art, else the normal art; cleared first, then nothing (plain), a three-piece
// bar or the art.
template <class F>
void DrawFaceBackground(F& f, FrameBitmap& face) {
    int32_t art = f.gumpArt;
    if (f.active && f.activeArt) art = f.activeArt;
    else if (f.hovering && f.hoverArt) art = f.hoverArt;
    else if (f.text[0] == 0 && f.emptyArt) art = f.emptyArt;
    else if (f.readOnly) art = f.readOnlyArt;
    ClearSurface(face.surface());
    if (f.plainBackground) return;
    if (f.barBackground) DrawThreePieceBar(art, face);
    else DrawGumpArt(CopySpanTransparent, art, 0, 0, face.surface());
}

// The drop-down arrow of a centred choice field, placed for its background art.
template <class F>
void DrawDropDownArrow(F& f, FrameBitmap& face) {
    const int32_t lm = f.leftMargin, tm = f.topMargin;
    const Surface all = face.surface();
    if (f.gumpArt == 2445) DrawGumpArt(CopySpanTransparent, 2437, f.width - lm - 11, tm + 2, all);
    else if (f.gumpArt == 2446) DrawGumpArt(CopySpanTransparent, 2437, f.width - lm - 15, tm + 2, all);
    else DrawGumpArt(CopySpanTransparent, 5009, f.width - lm - 9, 1, all);
}

} // namespace InputControlSteps
