/*
 * Shows the journal as a scrolling window and supplies helpers for other windows of the same
 * shape. The scroll position is a pair: firstShown, an entry index that is -1 with no entries, and
 * firstShownOffset, the pixels of that entry hidden above the text area. Input changes the pair,
 * then PlaceThumb and Redraw bring the thumb and frame 0 into line with it. Scrolling by hand sets
 * the pin toggle; while it is off, new lines and resizes jump to the end. Heights depend on the
 * text width, so the text area must be set before anything scrolls or draws.
 */
#include "ingame/CTextGump.h"

#include <algorithm>

#include "core/Settings.h"
#include "ingame/PlayerWindows.h"
#include "ui/WindowSteps.h"
#include "platform/Clock.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CResizeGump.h"
#include "ui/CThumbGump.h"
#include "ui/MouseManager.h"

JournalView journalView;

namespace {

constexpr int32_t FONT = 9;
// This step is in pixels, while TRACK_STEP counts whole entries.
constexpr int32_t LINE_STEP = 6;
constexpr int32_t TRACK_STEP = 10;

// A negative count is taken as an empty journal, so that loops and n - 1 stay in range once zero
// has been ruled out.
int32_t entryCount() { return std::max(journalView.count(), int32_t(0)); }

// The cast rests on IsTextGump, and a dead or foreign owner gives null, which the button callbacks
// treat as nothing to do.
CTextGump* asJournal(CGump* g) { return g && g->IsAlive() && g->IsTextGump() ? static_cast<CTextGump*>(g) : nullptr; }

} // namespace

CTextGump::CTextGump(int32_t gx, int32_t gy) : CGump(gx, gy, nullptr, nullptr, 2, 0, OPEN_HEIGHT) {
    label = "text gump";
    gumpArt = ART;
    int32_t artW = 0, artH = 0;
    GetGumpArtSize(ART, &artW, &artH);
    // The width is rounded up to a multiple of 8, so 250 becomes 256; the minimum of 8 keeps the
    // frame from being empty when the art has no size.
    width = std::max((artW + 7) & ~7, 8);
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    MakeMinimizedForm(this, 2096);
    firstShown = entryCount() > 0 ? 0 : -1;
    // ScrollToEnd measures entries at the text width and fills the text height, so the area comes
    // first. Neither it nor Redraw needs the child gumps, which are made below.
    setTextArea();
    ScrollToEnd();
    Redraw();
    const int32_t h2094 = GumpArtHeight(2094);
    AddMinimizeAndResize(this, h2094);
    pinToggle = new CButtonGump(233, height - h2094 - 52, CButtonGump::TOGGLE, 0, JournalPinCallback, 0, 2092, 0);
    CGump::Link(pinToggle, this);
    CGump::Link(new CButtonGump(249, 56, CButtonGump::REPEAT, 0, JournalLineUpCallback, 2084, 2084, 0), this);
    CGump::Link(new CButtonGump(249, height - h2094 - 52, CButtonGump::REPEAT, 0, JournalLineDownCallback, 2085, 2085, 0),
                this);
    thumb = new CThumbGump(256, 72, 1, height - h2094 - 56, 31);
    CGump::Link(thumb, this);
    // The earlier ScrollToEnd ran before the thumb existed, so the thumb gets its place here.
    PlaceThumb();
}

// Frame 1 must already have a slot in the window. The bitmap is at least 1 by 1 even when the art
// has no size, while the window's minimised size keeps the values measured.
void MakeMinimizedForm(CGump* window, int32_t art) {
    GetGumpArtSize(art, &window->minimizedWidth, &window->minimizedHeight);
    window->frames[1] =
        std::make_unique<FrameBitmap>(std::max(window->minimizedWidth, 1), std::max(window->minimizedHeight, 1));
    DrawGumpArt(CopySpanTransparent, art, 0, 0, window->frames[1]->surface());
}

// The resize button is placed from the window's current height, so that height must be final
// before the call.
void AddMinimizeAndResize(CGump* window, int32_t bottomArtHeight) {
    CGump::Link(new CButtonGump(137, 0, CButtonGump::PUSH, 0, CGump::Minimize, 2093, 2093, 0), window);
    auto* resize = new CButtonGump(137, window->height - bottomArtHeight - 3, CButtonGump::PUSH, 0, StartResizeCallback,
                                   2094, 2094, 0);
    resize->hoverArt = 2095;
    CGump::Link(resize, window);
}

// All four edges are inclusive. A window of 256 by 300 gets columns 38 to 207, which is 170
// columns, and rows 68 to 222. Widths that are multiples of 8 already give an odd right edge; the
// decrement serves other widths.
void SetScrollingTextArea(int32_t width, int32_t height, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    *left = 38;
    *top = 68;
    *right = width - 49;
    // The text width right - left + 1 is even.
    if ((*right & 1) == 0) --*right;
    *bottom = height - 78;
}

void CTextGump::setTextArea() { SetScrollingTextArea(width, height, &textLeft, &textTop, &textRight, &textBottom); }

// The toggle's current frame is the pin state itself, with no separate flag. Without a live
// toggle, as during construction, the view counts as unpinned.
bool CTextGump::Pinned() const { return pinToggle && pinToggle->IsAlive() && pinToggle->currentFrame == 1; }

void CTextGump::Pin() {
    if (pinToggle && pinToggle->IsAlive()) pinToggle->currentFrame = 1;
}

// The entry is wrapped again at each call, so a new text width takes effect at once. UTF-16 text
// wins over 8-bit text, and an index without an entry has height 0.
int32_t CTextGump::EntryHeight(int32_t index) const {
    const char* text = nullptr;
    const char16_t* text16 = nullptr;
    int32_t hue = 0;
    if (index < 0 || !journalView.entry(index, &text, &text16, &hue)) return 0;
    if (text16) {
        int32_t w = 0, h = 0, third = 0;
        UnicodeCalcWrapInfo(text16, textWidth(), &w, &h, &third);
        return std::max(h, 0);
    }
    return text ? std::max(FontManager::CalcInfoWrap(FONT, text, textWidth()).height, 0) : 0;
}

// Walks back from the newest entry, using up the room until an entry no longer fits whole. In a
// window 300 high the room is 222 - 68 - 4 = 150; with entries of 18 pixels, eight use 144 and
// leave 6, so the ninth from the end becomes firstShown with offset 17 - 6 = 11.
void CTextGump::ScrollToEnd() {
    const int32_t n = entryCount();
    if (n == 0) {
        firstShown = -1;
        firstShownOffset = 0;
        return;
    }
    firstShown = n - 1;
    int32_t offset = std::max(EntryHeight(firstShown) - 1, 0);
    int32_t room = textBottom - textTop - 4;
    for (;;) {
        if (room >= offset + 1) {
            // Even the oldest entry fits, so the view starts at its top and nothing is hidden.
            if (firstShown == 0) {
                offset = 0;
                break;
            }
            room -= offset + 1;
            --firstShown;
            offset = std::max(EntryHeight(firstShown) - 1, 0);
        } else if (room < offset) {
            offset -= room;
            break;
        } else {
            offset = 0;
            break;
        }
    }
    firstShownOffset = offset;
}

// Turns the entry and offset into pixels of the whole journal. With heights 18, 36 and 18, entry 1
// at offset 6 gives 18 above, offset 6 and total 72. Every entry is wrapped for this, so the cost
// grows with the journal.
void CTextGump::PlaceThumb() {
    if (!thumb || !thumb->IsAlive()) return;
    const int32_t n = entryCount();
    int64_t above = 0, total = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t h = EntryHeight(i);
        if (i < firstShown) above += h;
        total += h;
    }
    CThumbGump::SetPositionFromScroll(thumb, above, firstShown >= 0 ? firstShownOffset : 0, total);
}

void CTextGump::drawBackground(const Surface& s) const {
    // Art 2080 as a vertical three-piece frame over the whole height.
    int32_t artW = 0, artH = 0;
    GetGumpArtSize(ART, &artW, &artH);
    const int32_t h2093 = GumpArtHeight(2093), h2094 = GumpArtHeight(2094);
    // The second clamp uses what the top piece left, so the two end pieces never overlap within
    // the art.
    const int32_t topH = std::clamp(h2093 - 1, 0, artH), bottomH = std::clamp(h2094, 0, artH - topH);
    const int32_t middleH = artH - topH - bottomH;
    DrawGumpArtClipped(CopySpanTransparent, ART, ScreenRect{0, 0, width, std::min(topH, height)}, 0, 0, s);
    // The middle piece repeats down the window, each copy shifted so that art row topH lands on
    // yy. Without this test a middle of no height would make the loop step by zero and never end.
    if (middleH > 0)
        for (int32_t yy = topH; yy < height - bottomH; yy += middleH)
            DrawGumpArtClipped(CopySpanTransparent, ART, ScreenRect{0, yy, width, std::min(yy + middleH, height - bottomH)},
                               0, yy - topH, s);
    // The art is shifted so that its last row falls on the window's last row.
    DrawGumpArtClipped(CopySpanTransparent, ART, ScreenRect{0, std::max(height - bottomH, 0), width, height}, 0,
                       height - artH, s);
    DrawGumpArt(CopySpanTransparent, 2090, 111, h2093 + 10, s);
    DrawGumpArt(CopySpanTransparent, 2091, 30, h2093 + 34, s);
    DrawGumpArt(CopySpanTransparent, 2091, 31, height - h2094 - 48, s);
}

void CTextGump::Redraw() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& frame = *frames[0];
    // The cached background depends on the frame's layout, the window's size and the 16-bit pixel
    // format; a change in one of them makes its pixels useless.
    if (!background || background->width != frame.width || background->height != frame.height ||
        background->pitch != frame.pitch || background->pixels.size() != frame.pixels.size() ||
        backgroundWidth != width || backgroundHeight != height || background565 != (use565 != 0)) {
        background = std::make_unique<FrameBitmap>(frame.width, frame.height, frame.pitch);
        background->pixels.assign(frame.pixels.size(), 0);
        drawBackground(background->surface());
        backgroundWidth = width;
        backgroundHeight = height;
        background565 = use565 != 0;
        backgroundShown = nullptr;
    }
    // Entries are drawn only inside the text area, so once the whole background is in this
    // frame only that area needs it again.
    const ScreenRect textArea{textLeft, textTop, textRight + 1, textBottom + 1};
    const ScreenRect whole{0, 0, frame.width, frame.height};
    // The address of the pixel store tells whether this frame already holds the background. If so,
    // only the text area is restored, which wipes the old entries.
    if (backgroundShown == frame.pixels.data()) {
        if (!RectsOverlap(textArea, whole)) return;
        ScreenRect again{};
        ClipRect(textArea, whole, &again);
        const size_t pitch = size_t(frame.pitch), first = size_t(again.left), count = size_t(again.right - again.left);
        for (int32_t row = again.top; row < again.bottom; ++row)
            std::copy_n(background->pixels.begin() + ptrdiff_t(size_t(row) * pitch + first), count,
                        frame.pixels.begin() + ptrdiff_t(size_t(row) * pitch + first));
    } else {
        std::copy(background->pixels.begin(), background->pixels.end(), frame.pixels.begin());
        backgroundShown = frame.pixels.data();
    }
    const Surface s = frame.surface();
    // The entries, clipped to the text area.
    const int32_t n = entryCount();
    if (firstShown < 0 || firstShown >= n) return;
    const Surface area = ClippedSurface(s, textArea);
    // The first entry starts above the text area by its hidden pixels, and the clipped surface
    // cuts them off.
    int32_t y = textTop - firstShownOffset;
    for (int32_t i = firstShown; i < n; ++i) {
        const char* text = nullptr;
        const char16_t* text16 = nullptr;
        int32_t hue = 0;
        if (!journalView.entry(i, &text, &text16, &hue)) break;
        if (text16) UnicodeDrawWrapped(area, textWidth(), text16, textLeft, y, UnicodeTextColour(hue), false);
        else if (text) FontManager::DrawstringBuf(area, textLeft, y, FONT, hue, text, textWidth());
        // The step is the height measured at the same width as the drawing, so drawing and
        // scrolling agree on where entries begin.
        y += EntryHeight(i);
        if (y > textBottom) break;
    }
}

// The halves are judged by the old size: when a window 300 high grows by 60, a button at y 240
// moves to 300 and one at y 56 stays. The thumb and the pinned child move whichever half they are
// in. The thumb's y is left for the caller to set.
void MoveChildrenForResize(CGump* window, CThumbGump* thumb, CGump* pinned, int32_t dw, int32_t dh) {
    const int32_t oldW = window->width, oldH = window->height;
    for (CGump* child = window->firstChild; child; child = child->nextSibling) {
        if (!ValidGump(child, __LINE__)) break;
        if (thumb && child == thumb) {
            thumb->x += dw;
            thumb->minX += dw;
            thumb->maxX += dw;
            thumb->maxY += dh;
        } else if (pinned && child == pinned) {
            child->x += dw;
            child->y += dh;
        } else {
            if (child->x > oldW / 2) child->x += dw;
            if (child->y > oldH / 2) child->y += dh;
        }
    }
}

int32_t MinimizableWindowHit(CGump* window, int32_t hx, int32_t hy) {
    // The frame is chosen before the pixel test because CurrentBitmap depends on it; a hit test
    // therefore also updates currentFrame.
    window->currentFrame = window->minimized ? 1 : 0;
    if (WindowSteps::OpaqueAt(window->CurrentBitmap(), hx, hy)) return 1;
    if (window->minimized) return 0;
    for (CGump* child = window->firstChild; child; child = child->nextSibling) {
        if (!ValidGump(child, __LINE__)) break;
        if (child->HitTest(hx - child->x, hy - child->y)) return 1;
    }
    return 0;
}

void CTextGump::Draw(const ScreenRect& rect) { DrawMinimizable(rect); }

int32_t CTextGump::HitTest(int32_t hx, int32_t hy) { return MinimizableWindowHit(this, hx, hy); }

void CTextGump::OnLButtonDown(int32_t px, int32_t py) {
    dragX = px;
    dragY = py;
    leftHeld = 1;
    // This arms the track click for the next hover tick, which uses the point stored above.
    holdTicks = 1;
    CGump::BringToFront(this, 0);
    CountPress(&clickState, &clickDownTick);
}

void CTextGump::OnMouseDrag(int32_t px, int32_t py) {
    MouseManager::SetCursor(0);
    WindowSteps::HeldMove(*this, px, py);
}

void CTextGump::OnHoverTick() {
    if (leftHeld) {
        // The track click acts on the first tick after the press, then on every second one.
        if (holdTicks == 1) TrackClick(dragX, dragY);
        // The counter runs 1, 2, 1, 2 over successive ticks, and only a 1 acts.
        if (++holdTicks > 2) holdTicks = 1;
    }
    int32_t longPress = 0;
    ExpireFirstClick(&clickState, clickDownTick, leftHeld, &longPress);
    if (longPress) clickMoved = 1;
}

void CTextGump::OnLButtonUp(int32_t, int32_t) {
    WindowSteps::HeldRelease(*this);
    MouseManager::ReleaseCaptureOf(this);
}

void CTextGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

// Moves ten entries towards a press on the track, a strip from width - 48 to width - 25; a window
// 288 wide has it at x 240 to 263. Presses elsewhere do nothing and do not pin the view.
void CTextGump::TrackClick(int32_t px, int32_t py) {
    const int32_t n = entryCount();
    if (minimized || n == 0 || !thumb || !thumb->IsAlive()) return;
    if (px < width - 48 || px > width - 25 || py < textTop || py > textBottom) return;
    Pin();
    const int32_t yy = py - 8;
    const bool up = yy < thumb->y;
    if (firstShown < 0) firstShown = 0;
    if (up) {
        firstShown = std::max(firstShown - TRACK_STEP, 0);
        if (firstShown == 0) firstShownOffset = 0;
    } else {
        firstShown = std::min(firstShown + TRACK_STEP, n - 1);
        // At the newest entry only its last pixel row stays in view, the same end position that
        // the thumb gives.
        if (firstShown == n - 1) firstShownOffset = std::max(EntryHeight(firstShown) - 1, 0);
    }
    PlaceThumb();
    // The thumb never passes the pressed point.
    if ((up && (thumb->y < yy || thumb->y < thumb->minY)) || (!up && thumb->y > yy)) {
        thumb->y = std::max(yy, thumb->minY);
        // The scroll position is worked out again from the corrected thumb, so that both agree.
        // That call redraws, hence the return.
        OnScrollThumbMoved(thumb->y - thumb->minY, thumb->maxY - thumb->minY, thumb);
        return;
    }
    Redraw();
}

// The reverse of PlaceThumb, leaving the thumb where it is. With heights 18, 36 and 18 and range
// 144, position 60 is pixel 60 * 72 / 144 = 30; taking off the first 18 leaves entry 1 at offset
// 12.
void CTextGump::OnScrollThumbMoved(int32_t position, int32_t range, CGump*) {
    Pin();
    const int32_t n = entryCount();
    if (n == 0) return;
    if (position <= 1) {
        firstShown = 0;
        firstShownOffset = 0;
    } else if (position >= range) {
        firstShown = n - 1;
        firstShownOffset = std::max(EntryHeight(firstShown) - 1, 0);
    } else {
        int64_t total = 0;
        for (int32_t i = 0; i < n; ++i) total += EntryHeight(i);
        int64_t d = range > 0 ? int64_t(position) * total / range : 0;
        int32_t i = 0;
        // Entries of no height are passed over; the walk stops at the newest entry.
        while (i < n - 1 && d >= EntryHeight(i)) {
            d -= EntryHeight(i);
            ++i;
        }
        firstShown = i;
        firstShownOffset = int32_t(std::clamp<int64_t>(d, 0, std::max(EntryHeight(i) - 1, 0)));
    }
    Redraw();
}

void CTextGump::Resize(int32_t newWidth, int32_t newHeight, int32_t) {
    const int32_t w = std::max((newWidth + 7) & ~7, 8), h = std::max(newHeight, 1);
    // The children move first, because the helper reads the window's old size.
    MoveChildrenForResize(this, thumb, pinToggle, w - width, h - height);
    width = stride = w;
    height = h;
    frames[0] = std::make_unique<FrameBitmap>(width, height);
    // The new frame has no background yet, so the next Redraw must copy all of it.
    backgroundShown = nullptr;
    setTextArea();
    // A pinned view keeps its entry and offset; otherwise the end is found again with the new
    // wrapping and height.
    if (!Pinned()) ScrollToEnd();
    PlaceThumb();
    Redraw();
}

void CTextGump::LineAdded() {
    // The first line of an empty journal must be shown even when the view is pinned, since Redraw
    // draws no entries while firstShown is -1.
    if (firstShown < 0 && entryCount() > 0) firstShown = 0;
    if (!Pinned()) ScrollToEnd();
    PlaceThumb();
    Redraw();
}

// Every index falls by one, so firstShown follows to keep the same entry on top. If that entry was
// the one dropped, the view starts at the top of the next. Nothing is redrawn here.
void CTextGump::OldestDropped() {
    if (firstShown > 0) --firstShown;
    else if (firstShown == 0) firstShownOffset = 0;
    if (entryCount() == 0) firstShown = -1;
}

void CTextGump::Close() {
    // With these pointers null, Pin, Pinned and PlaceThumb do nothing from here on.
    thumb = nullptr;
    pinToggle = nullptr;
    CGump::Close();
}

void JournalLineUpCallback(CGump* owner) {
    CTextGump* j = asJournal(owner);
    if (!j) return;
    j->Pin();
    if (j->firstShown >= 0) {
        j->firstShownOffset -= LINE_STEP;
        if (j->firstShownOffset < 0) {
            if (j->firstShown > 0) {
                --j->firstShown;
                // The overshoot carries into the entry above: offset 4 less 6 is -2, and with a
                // height of 18 that becomes 16. An entry shorter than the overshoot is shown from
                // its top.
                j->firstShownOffset += j->EntryHeight(j->firstShown);
                j->firstShownOffset = std::max(j->firstShownOffset, 0);
            } else {
                j->firstShownOffset = 0;
            }
        }
    }
    j->PlaceThumb();
    j->Redraw();
}

void JournalLineDownCallback(CGump* owner) {
    CTextGump* j = asJournal(owner);
    if (!j) return;
    j->Pin();
    const int32_t n = entryCount();
    if (j->firstShown >= 0 && j->firstShown < n) {
        j->firstShownOffset += LINE_STEP;
        const int32_t h = j->EntryHeight(j->firstShown);
        // Offset 14 plus 6 is 20; past a height of 18, the next entry starts at offset 2. The
        // newest entry stops at its last pixel row instead.
        if (j->firstShownOffset >= h) {
            if (j->firstShown < n - 1) {
                j->firstShownOffset -= h;
                ++j->firstShown;
            } else {
                j->firstShownOffset = std::max(h - 1, 0);
            }
        }
    }
    j->PlaceThumb();
    j->Redraw();
}

// Setting the pin leaves the view alone; releasing it catches up with the lines added meanwhile.
void JournalPinCallback(CGump* owner) {
    CTextGump* j = asJournal(owner);
    if (!j || j->Pinned()) return;
    j->ScrollToEnd();
    j->PlaceThumb();
    j->Redraw();
}
