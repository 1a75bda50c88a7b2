/*
 * Turns mouse input on the profession screens' controls into calls on the owning screen or a
 * listener, each listener being told only a code. A released button or skill field and a picked
 * list row report directly. A slider drag goes further: the knob moves and tells its bar, the bar
 * turns the position into a value and tells its set, and the set shifts the other two bars to hold
 * the sum before it tells the listener. Values and positions are therefore settled by the time a
 * listener reads them.
 */
#include "frontend/ProfessionControls.h"

#include "frontend/FrontEndDraw.h"
#include "frontend/ProfessionGump.h"
#include "render/SkipDrawHandler.h"
#include "ui/CButtonGump.h"
#include "ui/CThumbGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether a point of the gump's frame 0 is drawn (not transparent).
bool opaqueAt(CGump* g, int32_t x, int32_t y) {
    // Visibility is tested first, so a hidden gump is never hit and its frame is not looked at.
    return g->visible && WindowSteps::OpaqueAt(WindowSteps::FirstFrame(*g), x, y);
}

// Null when the gump has no frames, or when the first slot holds no bitmap; the callers test for
// it before drawing.
FrameBitmap* bitmapOf(CGump* g) { return g->frames.empty() ? nullptr : g->frames[0].get(); }

} // namespace

// ---- ProfessionButton ----

ProfessionButton::ProfessionButton(ProfessionGump* owner, ProfessionRecord* shown) : screen(owner), record(shown) {
    label = "profession button";
    GetGumpArtSize(FACE_ART, &width, &height);
    MakeScreenFrame(this, width, height);
    Repaint();
}

// Rebuilds the whole picture from the current state, so it has to run after each change of
// `pressed`. Clearing first keeps the former icon from showing through the transparent pixels of
// the new one.
void ProfessionButton::Repaint() {
    FrameBitmap* b = bitmapOf(this);
    if (!b) return;
    std::fill(b->pixels.begin(), b->pixels.end(), uint16_t(0));
    const Surface s = b->surface();
    DrawGumpArt(CopySpan, FACE_ART, 0, 0, s);
    // A record's pressed picture is the art that follows its normal one: picture 500 shows 500 at
    // rest and 501 while held. Without a record the two custom arts are used instead.
    int32_t icon = record ? record->picture + (pressed ? 1 : 0) : pressed ? CUSTOM_PRESSED_ART : CUSTOM_ART;
    // The picture is clipped to the face; a number no art has draws nothing.
    DrawGumpArt(CopySpanTransparent, icon, ICON_X, ICON_Y, s);
}

void ProfessionButton::Draw(const ScreenRect& rect) { DrawControlFrame(this, rect); }

int32_t ProfessionButton::HitTest(int32_t hx, int32_t hy) {
    return visible && hx >= 0 && hy >= 0 && hx < width && hy < height ? 1 : 0;
}

void ProfessionButton::OnLButtonDown(int32_t, int32_t) {
    pressed = 1;
    Repaint();
}

// The release point is not looked at: a release delivered here counts as a pick. The screen is
// called last, after the capture is given up and the face restored, and nothing of the button is
// used after that call.
void ProfessionButton::OnLButtonUp(int32_t, int32_t) {
    pressed = 0;
    MouseManager::ReleaseCaptureOf(this);
    Repaint();
    if (screen) screen->SelectProfession(this);
}

// ---- SimpleButton ----

SimpleButton::SimpleButton() {
    label = "Simple button";
    SetFrameCount(1);
}

SimpleButton::SimpleButton(int32_t normal, int32_t hover, int32_t press, ProfessionListener* tell, int32_t reportCode)
    : listener(tell), code(reportCode), pressedArt(press), hoverArt(hover), normalArt(normal) {
    label = "Simple button";
    // The normal art alone sets the size for all three faces, and the bitmap needs that size
    // before Redraw can paint into it.
    GetGumpArtSize(normalArt, &width, &height);
    MakeScreenFrame(this, width, height);
    Redraw();
}

// Pressed wins over hovering, so a held button keeps its pressed face while the pointer is on it.
int32_t SimpleButton::CurrentFace() const { return pressed ? pressedArt : hovering ? hoverArt : normalArt; }

void SimpleButton::Redraw() {
    FrameBitmap* b = bitmapOf(this);
    if (!b) return;
    std::fill(b->pixels.begin(), b->pixels.end(), uint16_t(0));
    // The face stands inset in a bitmap of its own size: what passes the edge is cut.
    DrawGumpArt(CopySpanTransparent, CurrentFace(), FACE_X, FACE_Y, b->surface());
}

void SimpleButton::Draw(const ScreenRect& rect) {
    if (!visible) return;
    int32_t sx = 0, sy = 0;
    GumpToScreenCoords(this, &sx, &sy);
    if (!RectsOverlap(ScreenRect{sx, sy, sx + width, sy + height}, rect)) return;
    // The face is drawn from the art itself rather than from frame 0, so a change of `hovering`
    // shows at the next draw without a Redraw.
    DrawArt(CurrentFace(), rect);
}

// The comparisons are strict at both ends: with a width of 20, columns 1 to 19 hit and column 0
// does not.
int32_t SimpleButton::HitTest(int32_t hx, int32_t hy) { return hx > 0 && hx < width && hy > 0 && hy < height ? 1 : 0; }

void SimpleButton::OnLButtonDown(int32_t, int32_t) {
    pressed = 1;
    Redraw();
}

void SimpleButton::OnLButtonUp(int32_t, int32_t) {
    pressed = 0;
    MouseManager::ReleaseCaptureOf(this);
    Redraw();
    if (listener) listener->Notify(code);
}

void SimpleButton::OnMouseOver(int32_t, int32_t) { hovering = 1; }
void SimpleButton::OnMouseLeave() { hovering = 0; }

// ---- SliderGroupGump and its knob ----

SliderGroupGump::SliderGroupGump(int32_t gx, int32_t gy, int32_t barCode, SliderSet* owningSet, int32_t least,
                                 int32_t most, int32_t start)
    : code(barCode), set(owningSet), minimum(least), maximum(most), value(start) {
    label = "slidergump";
    x = gx;
    y = gy;
    const int32_t left = GumpArtWidth(213), middle = GumpArtWidth(214), right = GumpArtWidth(215);
    // The bar is a left cap, three middle tiles and a right cap. With widths 10, 30 and 10 it is
    // 110 wide: tiles at 10, 40 and 70, right cap at 100.
    width = left + 3 * middle + right;
    height = GumpArtHeight(214);
    FrameBitmap& b = MakeScreenFrame(this, width, height);
    const Surface s = b.surface();
    DrawGumpArt(CopySpan, 213, 0, 0, s);
    for (int32_t i = 0; i < 3; ++i) DrawGumpArt(CopySpan, 214, left + i * middle, 0, s);
    DrawGumpArt(CopySpan, 215, left + 3 * middle, 0, s);
    knob = new SliderGump(this);
    Link(knob, this);
    // Needs the knob made above and the starting value, which is taken as given and not clamped
    // here.
    PlaceKnob();
}

// The product is taken in 64 bits so that a large value cannot overflow before the division.
void SliderGroupGump::PlaceKnob() {
    if (!knob) return;
    // A bar without range keeps its knob at the left end.
    knob->x = maximum > 0 ? int32_t(int64_t(value) * TRACK / maximum) : 0;
}

// Maps the knob position linearly onto the range, rounding down: from 10 to 60, a knob at half of
// TRACK gives 10 + 25 = 35. A position past TRACK is cut to the maximum.
void SliderGroupGump::Notify(int32_t knobX) {
    value = minimum + int32_t(int64_t(knobX) * (maximum - minimum) / TRACK);
    // The upper bound is raised to the minimum when the range is reversed, because std::clamp
    // requires its low bound not to exceed its high one.
    value = std::clamp(value, minimum, std::max(minimum, maximum));
    if (set) set->Notify(code);
}

void SliderGroupGump::Draw(const ScreenRect& rect) {
    if (visible) DrawControlFrameAndChildren(this, rect);
}

int32_t SliderGroupGump::HitTest(int32_t hx, int32_t hy) { return opaqueAt(this, hx, hy) ? 1 : 0; }
// A press on the bar beside the knob gives up the capture and changes no value; only dragging the
// knob does.
void SliderGroupGump::OnLButtonDown(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void SliderGroupGump::OnLButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

SliderGump::SliderGump(SliderGroupGump* owningBar) : bar(owningBar) {
    label = "slidergump";
    GetGumpArtSize(ART, &width, &height);
    FrameBitmap& b = MakeScreenFrame(this, width, height);
    DrawGumpArt(CopySpan, ART, 0, 0, b.surface());
}

void SliderGump::Draw(const ScreenRect& rect) {
    if (visible) DrawControlFrame(this, rect);
}

int32_t SliderGump::HitTest(int32_t hx, int32_t hy) { return opaqueAt(this, hx, hy) ? 1 : 0; }

void SliderGump::OnLButtonDown(int32_t px, int32_t) {
    dragging = 1;
    // Remembers where on the knob it was grabbed, so that this spot stays under the pointer during
    // the drag.
    grabX = px;
    MouseManager::SetCapture(this);
}

void SliderGump::OnLButtonUp(int32_t, int32_t) {
    dragging = 0;
    MouseManager::ReleaseCaptureOf(this);
    if (FrameBitmap* b = bitmapOf(this)) DrawGumpArt(CopySpan, ART, 0, 0, b->surface());
}

void SliderGump::OnMouseDrag(int32_t px, int32_t) {
    if (!dragging || !bar) return;
    // The point is relative to the knob, so the distance from the grab point is the movement: a
    // knob at 20 grabbed at 4, with the pointer now at 10, goes to 26. Movement that leaves the
    // position unchanged is not reported.
    const int32_t farthest = std::max(bar->width - 5, 0);
    const int32_t to = std::clamp(x + px - grabX, 0, farthest);
    if (to == x) return;
    x = to;
    // Comes after `x` is set, because balancing may place this knob again from the rounded value.
    bar->Notify(to);
}

// ---- SliderSet ----

SliderSet::SliderSet(int32_t sum, int32_t setCode, ProfessionListener* tell)
    : total(sum), target(sum), code(setCode), listener(tell) {}

// The listener is told even when no bar has the code; when several share it, the first is
// balanced.
void SliderSet::Notify(int32_t barCode) {
    // Only a bar of this set is balanced against the others.
    for (SliderGroupGump* bar : sliders)
        if (bar && bar->code == barCode) {
            Balance(bar);
            break;
        }
    // During this call `lastCode` still holds the bar of the previous change.
    if (listener) listener->Notify(code);
    lastCode = barCode;
}

// Keeps the moved bar's value and makes the other two absorb the difference from `total`. It works
// only for a set of exactly three bars; any other set is left unbalanced.
void SliderSet::Balance(SliderGroupGump* changed) {
    if (!changed || sliders.size() != 3) return;
    SliderGroupGump* others[2] = {};
    int32_t n = 0;
    for (SliderGroupGump* bar : sliders)
        if (bar != changed && n < 2) others[n++] = bar;
    if (n != 2 || !others[0] || !others[1]) return;
    SliderGroupGump& o0 = *others[0];
    SliderGroupGump& o1 = *others[1];
    const int32_t least = changed->minimum, most = changed->maximum;
    auto sum = [&] {
        int32_t s = 0;
        for (SliderGroupGump* bar : sliders) s += bar->value;
        return s;
    };
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t excess = sum() - total;
        if (excess == 0) continue;
        // The odd unit goes to the second bar: an excess of 5 splits into 2 and 3. A negative
        // excess raises the bars in the same way.
        int32_t d0 = excess / 2, d1 = excess - d0;
        if (o0.value - d0 < least) {
            const int32_t t = least - o0.value + d0;
            d0 -= t;
            d1 += t;
        }
        // What one bar cannot give, the other takes over. With total 100, least 10 and values 60,
        // 50 and 20, the excess 30 splits 15 and 15; the last bar can give only 10, so the shares
        // become 20 and 10 and the values 60, 30 and 10.
        if (o1.value - d1 < least) {
            const int32_t t = least - o1.value + d1;
            d1 -= t;
            d0 += t;
        }
        if (o0.value - d0 > most) {
            const int32_t t = o0.value - d0 - most;
            d0 += t;
            d1 -= t;
        }
        if (o1.value - d1 > most) {
            const int32_t t = o1.value - d1 - most;
            d1 += t;
            d0 -= t;
        }
        // The shares above were fitted to the moved bar's limits; here each bar is held to its
        // own, which can leave a remainder for the second pass.
        o0.value = std::clamp(o0.value - d0, o0.minimum, std::max(o0.minimum, o0.maximum));
        o1.value = std::clamp(o1.value - d1, o1.minimum, std::max(o1.minimum, o1.maximum));
        o0.PlaceKnob();
        o1.PlaceKnob();
    }
    // A shortfall against `target` is not split: the first of the two bars with room for all of it
    // takes it. With 5 missing and room for 3 and 9, the second bar gets the 5; if neither has the
    // room, the sum stays short.
    int32_t deficit = target - sum();
    if (deficit > 0)
        for (SliderGroupGump* bar : others)
            if (deficit > 0 && bar->maximum - bar->value >= deficit) {
                bar->value = std::clamp(bar->value + deficit, bar->minimum, std::max(bar->minimum, bar->maximum));
                deficit = 0;
            }
    // Includes the moved bar, whose knob settles on the position of its rounded value.
    for (SliderGroupGump* bar : sliders) bar->PlaceKnob();
}

// ---- ProfessionChoiceGump ----

ProfessionChoiceGump::ProfessionChoiceGump(CGump* listOpener, int32_t art, int32_t w, int32_t h,
                                           ProfessionListener* tell, int32_t reportCode)
    : listener(tell), code(reportCode) {
    opener = listOpener;
    hasSortRow = 0;
    itemCount = 0;
    ClearItems();
    highlighted = -1;
    markerId[0] = markerId[1] = markerId[2] = -1;
    title[0] = '\0';
    goBack = 1;
    gumpArt = art;
    // At least 40 each way keeps the list area below from turning inside out: at 40 by 40 it runs
    // from 20 to 20 across and from 10 to 15 down.
    width = std::max(w, 40);
    height = std::max(h, 40);
    stride = width;
    SetFrameCount(1);
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    listLeft = 20, listTop = 10, listRight = width - 20, listBottom = height - 25;
    trackX = width - 19;
    trackTop = 0;
    trackBottom = height - 21;
    thumb = new CThumbGump(width - 20, 21, 1, trackBottom, 254);
    Link(thumb, this);
    auto* up = new CButtonGump(width - 20, 0, CButtonGump::REPEAT, 0, ScrollChoiceUpCallback, 250, 251, 0);
    up->hoverArt = 250;
    Link(up, this);
    auto* down = new CButtonGump(width - 20, height - 21, CButtonGump::REPEAT, 0, ScrollChoiceDownCallback, 252, 253, 0);
    down->hoverArt = 252;
    Link(down, this);
    Refresh();
}

void ProfessionChoiceGump::Draw(const ScreenRect& rect) {
    if (visible) DrawControlFrameAndChildren(this, rect);
}

void ProfessionChoiceGump::PickAt(int32_t px, int32_t py) {
    if (px < listLeft || px > listRight || py < listTop || py > listBottom) return;
    // RowHeight counts a missing font as one pixel, so the division always has a divisor.
    const int64_t row = (py - listTop) / RowHeight() + int64_t(firstShown);
    // A click below the last item picks nothing and leaves the list open. With rows 20 high, the
    // top at 10 and 3 rows scrolled off, a click at 55 gives 45 / 20 + 3 = row 5.
    if (row < 0 || row >= itemCount) return;
    SetVisible(false);
    if (listener) {
        // Stored before the call, since the listener receives only the code and has to read the
        // row from here.
        pickedRow = int32_t(row);
        listener->Notify(code);
    }
}

// ---- ProfessionSkillField ----

ProfessionSkillField::ProfessionSkillField(ProfessionListener* tell, int32_t reportCode, const char* text)
    : CInputFieldGump(0, 0, 105, 25, CInputControlGump::TEXT, 30, 1, 902, 1, 0, 0, text), listener(tell),
      code(reportCode) {
    readOnly = 1;
    activeHue = 35;
    hoverHue = 696;
    // Follows the hue and read-only settings so that the picture is made with them.
    Redraw();
}

// A click reports the field's code, leaving the reaction to the listener; the text itself is not
// changed here.
void ProfessionSkillField::OnLButtonUp(int32_t, int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    if (listener) listener->Notify(code);
}
