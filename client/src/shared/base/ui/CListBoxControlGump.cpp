/*
 * Builds, draws and closes the pop-up choice lists. AddItem stores the texts and grows the gump
 * without drawing, so the items go in before OpenChoiceList composes the face, shows the list and
 * takes the mouse capture. From then on pointer moves pass through itemAt to highlight, which
 * repaints the rows concerned, and a button event passes the highlighted item to fill and destroys
 * the list. The nine-piece variant shares this state but replaces the row area, the drawing and
 * the button handling.
 */
#include "ui/CListBoxControlGump.h"

#include <algorithm>
#include <cstdio>

#include "core/KVReport.h"
#include "render/FontManager.h"
#include "render/SkipDrawHandler.h"
#include "ui/CInputControlGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"

namespace {

// The screen the lists keep to; a scrolling list leaves room below it for its arrow.
constexpr int32_t SCREEN_BOTTOM = 480, SCROLLING_BOTTOM = 460;

} // namespace

// The height starts as the top and bottom pieces alone; AddItem adds the rows. The row count is
// cut to 8 bits, and 0 means a list that does not scroll. The list stays hidden until
// OpenChoiceList.
CListBoxControlGump::CListBoxControlGump(int32_t lx, int32_t ly, int32_t frameArt, int32_t textFont, int32_t textHue,
                                         int32_t rows)
    : CControlGump(lx, ly, nullptr, nullptr, 1, 0, 0), font(uint16_t(textFont)), hue(uint16_t(textHue)) {
    label = "ListBoxControl gump";
    gumpArt = frameArt;
    width = GumpArtWidth(frameArt);
    height = GumpArtHeight(frameArt) + GumpArtHeight(frameArt + 4);
    stride = width;
    visibleRows = uint8_t(rows);
    scrollable = visibleRows != 0;
    SetVisible(false);
}

// Negative sizes become 0 before the base class gets them, and stride follows the width the base
// has stored.
CListBoxControlGump::CListBoxControlGump(Plain, int32_t lx, int32_t ly, int32_t art, int32_t w, int32_t h,
                                         int32_t textFont, int32_t textHue, int32_t rows)
    : CControlGump(lx, ly, nullptr, nullptr, 1, std::max(w, 0), std::max(h, 0)), font(uint16_t(textFont)),
      hue(uint16_t(textHue)) {
    label = "ListBoxControl gump";
    gumpArt = art;
    stride = width;
    visibleRows = uint8_t(rows);
    scrollable = visibleRows != 0;
    SetVisible(false);
}

CListBoxControlGump::~CListBoxControlGump() {
    if (IsAlive()) Close();
}

CInputControlGump* CListBoxControlGump::Target() const {
    return static_cast<CInputControlGump*>(m_target.get());
}

void CListBoxControlGump::SetTarget(CInputControlGump* field) { m_target.set(field); }

// A remade bitmap does not keep the old picture, so a change of size calls for Redraw(-1) and not
// for a single row.
FrameBitmap& CListBoxControlGump::face() {
    if (frames.empty()) SetFrameCount(1);
    std::unique_ptr<FrameBitmap>& f = frames[0];
    if (!f || f->width != width || f->height != height) f = std::make_unique<FrameBitmap>(width, height, width);
    return *f;
}

int32_t CListBoxControlGump::rowsTop() const { return GumpArtHeight(gumpArt); }
int32_t CListBoxControlGump::rowsBottom() const { return height - GumpArtHeight(gumpArt + 4); }

void CListBoxControlGump::AddItem(int32_t value, const char* text) {
    if (itemCount > MAX_ITEMS - 1) {
        KVReport::error("CListBoxControlGump::AddItem: the list holds %d items; item %d dropped\n", MAX_ITEMS, value);
        return;
    }
    itemValues[itemCount] = value;
    // snprintf cuts the text to the buffer and terminates it; a null text is stored as an empty
    // one.
    std::snprintf(itemTexts[itemCount], TEXT_SIZE, "%s", text ? text : "");
    ++itemCount;
    // A scrolling list stops growing once its visible rows are filled: with 5 visible rows the
    // sixth item leaves the height alone.
    if (!scrollable || visibleRows >= itemCount) height += ROW_HEIGHT;
    const int32_t bottom = scrollable ? SCROLLING_BOTTOM : SCREEN_BOTTOM;
    // Moves the list up when it would pass the bottom limit. A list taller than the screen then
    // starts at 0 and runs over the bottom.
    if (int64_t(y) + height > bottom) y = bottom - height;
    if (y < 0) y = 0;
    const int32_t textWidth = FontManager::CalcInfo(font, itemTexts[itemCount - 1]).width;
    // The text needs 12 pixels beside it. With width 100 and a text of 95, x moves by 7 / -2 = -3
    // and the width becomes 107.
    if (textWidth > width - 12) {
        // Wider on both sides alike (the half rounded toward zero).
        x += (textWidth - width + 12) / -2;
        width = textWidth + 12;
        stride = width;
    }
}

void CListBoxControlGump::drawArrows(FrameBitmap& bitmap) {
    if (!scrollable) return;
    const Surface s = bitmap.surface();
    if (firstShown > 0) DrawGumpArt(CopySpanTransparent, UP_ARROW, width - 12 - GumpArtWidth(UP_ARROW), rowsTop(), s);
    // With 12 items and 5 visible rows the down arrow shows up to firstShown 6; at 7 the last row
    // is in view. The 64-bit sum cannot overflow.
    if (int64_t(firstShown) + visibleRows < itemCount)
        DrawGumpArt(CopySpanTransparent, DOWN_ARROW, width - 12 - GumpArtWidth(DOWN_ARROW),
                    rowsBottom() - GumpArtHeight(DOWN_ARROW), s);
}

void CListBoxControlGump::Redraw(int32_t row) {
    FrameBitmap& f = face();
    const int32_t top = rowsTop(), bottom = rowsBottom();
    const int32_t middleWidth = GumpArtWidth(gumpArt + 1);
    // Centres the middle piece: a piece 80 wide in a list 100 wide starts at 10, so the text
    // starts at 16.
    const int32_t px = middleWidth < width ? (width - middleWidth) / 2 : 0;
    const int32_t textLeft = px + 6;
    const ScreenRect rowsArea{textLeft, top, width - 6, bottom};
    const int32_t shownRows = scrollable ? visibleRows : itemCount;
    const int32_t baseline = FontManager::CalcInfo(font, "Aq").baseline;
    // Keeps the scroll position on an existing item, or at 0 for an empty list, before rows are
    // counted from it.
    firstShown = std::clamp(firstShown, 0, std::max(itemCount - 1, 0));

    auto drawRow = [&](int32_t item) {
        const int32_t shownAt = item - (scrollable ? firstShown : 0);
        const int32_t rowTop = top + shownAt * ROW_HEIGHT;
        if (item == highlighted)
            HighlightThroughMask(textLeft, rowTop, width - 2 * textLeft, HIGHLIGHT_MASK, f);
        // Clipped to the row area, so that text cannot run over the top and bottom pieces.
        const Surface area = ClippedSurface(f.surface(), rowsArea);
        FontManager::DrawStringBufEllips(area, textLeft, rowTop + baseline + 1, font, hue, itemTexts[item]);
    };
    // Guards the item index as well as the position in the window, since the drawing reads
    // itemTexts without a check of its own.
    auto isShown = [&](int32_t item) {
        const int32_t shownAt = item - (scrollable ? firstShown : 0);
        return item >= 0 && item < itemCount && shownAt >= 0 && shownAt < shownRows;
    };

    if (row < 0) {
        ClearSurface(f.surface());
        DrawVerticalFrame(gumpArt, 3, f, 0, 0);
        for (int32_t item = scrollable ? firstShown : 0; isShown(item); ++item) drawRow(item);
    } else {
        // Rows not shown have nothing to redraw.
        if (!isShown(row)) return;
        const int32_t rowTop = top + (row - (scrollable ? firstShown : 0)) * ROW_HEIGHT;
        // The band is cleared and its frame redrawn before the text, which is what removes an old
        // highlight. It reaches one pixel past the row but not past the row area.
        ScreenRect band{textLeft, rowTop, width - 6, std::min(rowTop + ROW_HEIGHT + 1, bottom)};
        band.top = std::max(band.top, top);
        ClearSurface(ClippedSurface(f.surface(), band));
        // From h0, where the full redraw put the pieces, so that the band meets the rows around it.
        DrawVerticalFrame(gumpArt, 3, f, 0, 0, band);
        drawRow(row);
    }
    // Drawn last, because the arrows lie over the rows and a row's repaint may have wiped part of
    // one.
    drawArrows(f);
}

void CListBoxControlGump::Draw(const ScreenRect& rect) { DrawControlFrame(this, rect); }

// Tests against the composed bitmap, so a list that has not been drawn yet is never hit.
int32_t CListBoxControlGump::HitTest(int32_t hx, int32_t hy) {
    if (frames.empty() || !frames[0]) return 0;
    return hx >= 0 && hy >= 0 && hx < frames[0]->width && hy < frames[0]->height;
}

int32_t CListBoxControlGump::itemAt(int32_t px, int32_t py) const {
    if (itemCount <= 0 || px < 0 || px >= width || py < rowsTop() || py >= rowsBottom()) return -1;
    // With the rows starting at 10 and firstShown 2, a point at y 40 gives 2 + 30 / 14 = item 4.
    // Space below the last item counts as that item.
    const int64_t item = int64_t(firstShown) + (py - rowsTop()) / ROW_HEIGHT;
    return int32_t(std::min<int64_t>(item, itemCount - 1));
}

void CListBoxControlGump::highlight(int32_t item) {
    if (item == highlighted) return;
    const int32_t old = highlighted;
    // Set before the two redraws, because drawing a row compares it with this field: the old row
    // must already see itself as unlit.
    highlighted = item;
    if (old >= 0) Redraw(old);
    if (item >= 0) Redraw(item);
}

// Outside the rows itemAt gives -1, which puts the highlight out, so a release there chooses
// nothing.
void CListBoxControlGump::OnMouseDrag(int32_t px, int32_t py) { highlight(itemAt(px, py)); }

void CListBoxControlGump::OnHoverTick() {
    if (!scrollable) return;
    int32_t hx = 0, hy = 0;
    MouseManager::GetHotSpotPosition(hx, hy);
    ScreenToGumpCoords(this, &hx, &hy);
    const int32_t before = firstShown;
    // One row per tick while the pointer is above or below the list. Scrolling stops at the first
    // item and when the last one is in view.
    if (hy < 0 && firstShown > 0) --firstShown;
    else if (hy > height && int64_t(firstShown) + visibleRows < itemCount) ++firstShown;
    // Scrolling moves the shown rows, so a single-row repaint would not do.
    if (firstShown != before) Redraw(-1);
}

void CListBoxControlGump::fill(int32_t item) {
    CInputControlGump* field = Target();
    if (!field || item < 0 || item >= itemCount) return;
    // Value and text are both in place before the field is redrawn and its parent told, so the
    // parent's handler finds the new choice.
    field->value = itemValues[item];
    field->SetText(itemTexts[item]);
    field->Redraw();
    if (field->parent && ValidGump(field->parent, __LINE__)) field->parent->OnChildChanged(field);
}

void CListBoxControlGump::OnLButtonUp(int32_t, int32_t) {
    // The capture is given up before the owner's handler runs through fill. That handler may close
    // this list, hence the check before Destroy.
    MouseManager::SetCapture(nullptr);
    if (highlighted >= 0) fill(highlighted);
    if (IsAlive()) Destroy(1);
}

// --- the nine-piece list ---

CListBoxListGump::CListBoxListGump(int32_t lx, int32_t ly, int32_t backgroundArt, int32_t w, int32_t h,
                                   int32_t textFont, int32_t textHue, int32_t rows)
    : CListBoxControlGump(Plain{}, lx, ly, backgroundArt, w, h, textFont, textHue, rows) {}

void CListBoxListGump::Redraw(int32_t row) {
    FrameBitmap& f = face();
    const Surface s = f.surface();
    const int32_t baseline = FontManager::CalcInfo(font, "Aq").baseline;
    firstShown = std::clamp(firstShown, 0, std::max(itemCount - 1, 0));
    // The chosen row differs by its text hue alone, so repainting the text is enough to light or
    // unlight it.
    auto drawRow = [&](int32_t item) {
        const int32_t top = (item - firstShown) * ROW_HEIGHT;
        FontManager::DrawStringBufEllips(s, 0, top + baseline + 1, font, item == highlighted ? HIGHLIGHT_HUE : hue,
                                         itemTexts[item]);
    };
    if (row >= 0) {
        // Only the row's text again, over what is there.
        if (row >= firstShown && row < itemCount) drawRow(row);
        return;
    }
    ClearSurface(s);
    FillNinePieceBackground(gumpArt, f, 0);
    // Draws on to the last item without regard to visibleRows; what falls below the bitmap is left
    // to the clipping of its surface.
    for (int32_t item = firstShown; item < itemCount; ++item) drawRow(item);
}

void CListBoxListGump::OnLButtonDown(int32_t, int32_t) {
    MouseManager::SetCapture(nullptr);
    CInputControlGump* field = Target();
    // Choosing the value the field already has closes the list without telling the field's owner
    // of a change.
    if (highlighted >= 0 && field && itemValues[highlighted] != field->value) fill(highlighted);
    if (IsAlive()) Destroy(1);
}

void OpenChoiceList(CListBoxControlGump* list, CInputControlGump* target) {
    if (!list) return;
    // Drawn before it is shown and linked, since HitTest needs the bitmap.
    list->Redraw(-1);
    list->SetVisible(true);
    CGump::Link(list, nullptr);
    list->SetTarget(target);
    MouseManager::SetCapture(list);
    int32_t px = 0, py = 0;
    MouseManager::GetHotSpotPosition(px, py);
    CGump::ScreenToGumpCoords(list, &px, &py);
    // Lights the row already under the pointer, without waiting for the first mouse move.
    list->OnMouseDrag(px, py);
}
