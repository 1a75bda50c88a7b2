/*
 * Shows a scrolling column of text rows over a lined background and keeps its owner informed of
 * changes. The base class holds the rows, the two arrow buttons, the selection and the background
 * drag; the 8-bit and UTF-16 lists supply row creation and access to a row's text and hue. Rows
 * report back through OnChildChanged, OnChildTab and OnChildClicked, which add a trailing row,
 * remove an emptied one, move the focus or mark a selection. Scrolling shifts the y of every row
 * by one step and hides those outside the view, so firstShown and the row positions have to change
 * together.
 */
#include "ui/CEditListGump.h"

#include <algorithm>
#include <cstdlib>

#include "core/KVReport.h"
#include "core/UnicodeStr.h"
#include "render/SkipDrawHandler.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CUnicodeInputControlGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"

namespace {

constexpr int32_t UP_ART = 2435, UP_HOVER = 2436, DOWN_ART = 2437, DOWN_HOVER = 2438;
constexpr int32_t ROW_FONT = 1;

// The cast checks no type, so the scroll callbacks may only be used on buttons whose owner is an
// EditListBase.
EditListBase* asList(CGump* g) { return ValidGump(g, __LINE__) ? static_cast<EditListBase*>(g) : nullptr; }

void show(CGump* g, bool on) {
    if (g) g->SetVisible(on);
}

} // namespace

EditListBase::EditListBase(int32_t lx, int32_t ly, int32_t backgroundArt, int32_t most, const Layout& layout,
                           void (*scrollUp)(CGump*), void (*scrollDown)(CGump*))
    : CControlGump(lx, ly, nullptr, nullptr, 1, 0, 0), maxRows(most), m_layout(layout) {
    gumpArt = backgroundArt;
    GetGumpArtSize(backgroundArt, &width, &height);
    stride = width;
    frames[0] = std::make_unique<FrameBitmap>(width, height, width);
    Redraw();
    // Both arrows are repeat buttons, so holding one keeps scrolling; they start hidden because an
    // empty list has nowhere to scroll.
    upButton = new CButtonGump(width - 14, 8, CButtonGump::REPEAT, 0, scrollUp, UP_ART, UP_HOVER, 0);
    upButton->hoverArt = UP_HOVER;
    upButton->SetVisible(false);
    Link(upButton, this);
    downButton = new CButtonGump(width - 14, height - 20, CButtonGump::REPEAT, 0, scrollDown, DOWN_ART, DOWN_HOVER, 0);
    downButton->hoverArt = DOWN_HOVER;
    downButton->SetVisible(false);
    Link(downButton, this);
}

EditListBase::~EditListBase() {
    if (IsAlive()) Close();
}

CGump* EditListBase::Row(int32_t index) const {
    return index >= 0 && index < RowCount() ? rows[size_t(index)] : nullptr;
}

// Compares pointers without following them, so it can test a remembered row that may already be
// destroyed.
int32_t EditListBase::IndexOf(const CGump* row) const {
    if (!row) return -1;
    const auto it = std::find(rows.begin(), rows.end(), row);
    return it == rows.end() ? -1 : int32_t(it - rows.begin());
}

void EditListBase::Redraw() {
    if (frames.empty() || !frames[0]) return;
    FrameBitmap& f = *frames[0];
    const Surface s = f.surface();
    ClearSurface(s);
    DrawGumpArt(CopySpanTransparent, gumpArt, 0, 0, s);
    if (rows.empty()) return;
    // Lines are drawn only as far as the rows reach: five rows with firstShown 2 leave three row
    // heights plus overlayMore, limited to the height of the list.
    const int64_t lined = int64_t(RowCount() - firstShown) * m_layout.rowHeight + m_layout.overlayMore;
    const ScreenRect clip{0, 0, width, int32_t(std::clamp<int64_t>(lined, 0, height))};
    DrawGumpArtClipped(CopySpanTransparent, gumpArt + m_layout.overlayArt, clip, 0, 0, s);
}

bool EditListBase::appendRow(CGump* row) {
    if (!row) return false;
    rows.push_back(row);
    // One row below the first shown is enough for the down arrow, even if both fit in the view.
    if (firstShown + 1 < RowCount()) show(downButton, true);
    // Hidden when outside the view.
    row->SetVisible(row->y >= m_layout.top && int64_t(row->y) + m_layout.rowHeight <= height);
    Link(row, this);
    return true;
}

void EditListBase::placeRow(CGump* row) {
    row->SetVisible(row->y >= m_layout.top && int64_t(row->y) + step() <= height);
}

void EditListBase::restoreSelectedHue() {
    // The selection is cleared first, and the hue is put back only if the row is still in the
    // list.
    CGump* row = selectedRow;
    selectedRow = nullptr;
    if (IndexOf(row) < 0) return;
    setRowHue(row, savedHue);
    redrawRow(row);
}

void EditListBase::EndSelection() { restoreSelectedHue(); }

void EditListBase::RemoveRow(CGump* row) {
    const int32_t index = IndexOf(row);
    if (index < 0) return;
    if (selectedRow == row) selectedRow = nullptr;
    // Taken out of rows before it is destroyed, so no later walk over the list meets a dead row.
    rows.erase(rows.begin() + index);
    row->Destroy(1);
    // The rows below close the gap; those that come into the view are shown.
    for (size_t i = size_t(index); i < rows.size(); ++i) {
        rows[i]->y -= step();
        placeRow(rows[i]);
    }
    // With firstShown 1 and two rows left, 1 + 1 >= 2 hides the arrow: the last row is already the
    // first shown.
    if (firstShown + 1 >= RowCount()) show(downButton, false);
    Redraw();
    if (parent && ValidGump(parent, __LINE__)) parent->OnChildChanged(this);
}

void EditListBase::ScrollUp() {
    if (firstShown <= 0) return;
    --firstShown;
    // Hidden rows move too; otherwise they would be in the wrong place when they come into view.
    for (CGump* r : rows) {
        r->y += step();
        placeRow(r);
    }
    show(upButton, firstShown > 0);
    show(downButton, true);
    Redraw();
}

void EditListBase::ScrollDown() {
    // Scrolling stops only when the last row is the first shown, so four rows allow firstShown 0
    // to 3.
    if (firstShown + 1 >= RowCount()) return;
    ++firstShown;
    for (CGump* r : rows) {
        r->y -= step();
        placeRow(r);
    }
    show(downButton, firstShown < RowCount() - 1);
    show(upButton, true);
    Redraw();
}

void EditListBase::Draw(const ScreenRect& rect) { DrawControlFrameAndChildren(this, rect); }

int32_t EditListBase::HitTest(int32_t hx, int32_t hy) {
    if (frames.empty() || !frames[0]) return 0;
    return hx >= 0 && hy >= 0 && hx < frames[0]->width && hy < frames[0]->height;
}

// --- the rows' notifications ---

void EditListBase::OnChildChanged(CGump* row) {
    const int32_t index = IndexOf(row);
    if (index < 0) return;
    // Both answers are taken before addTrailingRow, which can change the row count.
    const bool last = index == RowCount() - 1;
    const bool empty = rowEmpty(row);
    // Once the last row holds text a new one is added under it, unless maxRows is reached.
    if (last && !empty) addTrailingRow();
    if (!empty || last) {
        if (rowHue(row) != ROW_HUE) {
            setRowHue(row, ROW_HUE);
            redrawRow(row);
        }
    } else {
        // An emptied row in the middle: the focus moves to its neighbour, then it goes.
        CGump* other = Row(index > 0 ? index - 1 : index + 1);
        if (other) {
            // The focus has to leave before RemoveRow destroys the row. Row 0 hands it to row 1,
            // any other row to the one above.
            CGumpManager::ReleaseFocusGump();
            CGumpManager::SetFocusGump(other);
            other->OnKey(CInputControlGump::KEY_END);
            redrawRow(other);
            // A neighbour at y 7 or less lies at the top edge or above it, so the list scrolls
            // back one row.
            if (other->y <= 7) ScrollUp();
        }
        RemoveRow(row);
    }
    // RemoveRow has already told the owner, whose handler could close this list, so the list
    // checks itself before it reports again.
    if (IsAlive() && parent && ValidGump(parent, __LINE__)) parent->OnChildChanged(this);
}

void EditListBase::OnChildTab(CGump* row) {
    // The last row and an unknown row both give null here, and the tab does nothing.
    CGump* next = Row(IndexOf(row) < 0 ? -1 : IndexOf(row) + 1);
    if (!next) return;
    CGumpManager::ReleaseFocusGump();
    CGumpManager::SetFocusGump(next);
    redrawRow(next);
    if (int64_t(next->y) + step() > height) ScrollDown();
}

void EditListBase::OnChildClicked(CGump* row) {
    // Must come before savedHue is read: clicking the selected row again would otherwise save
    // SELECTED_HUE as its own hue.
    restoreSelectedHue();
    if (IndexOf(row) < 0) return;
    selectedRow = row;
    savedHue = rowHue(row);
    setRowHue(row, SELECTED_HUE);
    redrawRow(row);
    // The list takes the focus so that the Delete key reaches its OnKey.
    CGumpManager::SetFocusGump(this);
}

int32_t EditListBase::OnKey(int32_t key) {
    if (!pickerRows || key != CInputControlGump::KEY_DELETE) return 0;
    // Nothing without a selection; the trailing row stays.
    const int32_t index = IndexOf(selectedRow);
    if (index >= 0 && index < RowCount() - 1) RemoveRow(selectedRow);
    return 1;
}

// --- the background: dragging the owner ---

void ListBackgroundDown(CGump* list, ListBackgroundMouse m, int32_t px, int32_t py) {
    list->dragX = px;
    list->dragY = py;
    m.mouseDown = 1;
    CGump::BringToFront(list, 0);
    CountPress(&m.clickState, &m.firstClickTime);
}

void ListBackgroundDrag(CGump* list, ListBackgroundMouse m, int32_t px, int32_t py) {
    // A move of 5 pixels on either axis ends the click; 4 do not.
    if (m.clickState == 1 && (std::abs(px - list->dragX) > 4 || std::abs(py - list->dragY) > 4)) {
        m.dragging = 1;
        m.clickState = 0;
    }
    // Not tied to the threshold above: the owner follows any movement away from the press point,
    // which stays unchanged here.
    if (m.mouseDown && list->parent && (px != list->dragX || py != list->dragY))
        CGump::MoveBy(list->parent, px - list->dragX, py - list->dragY, 1);
}

void ListBackgroundUp(ListBackgroundMouse m) {
    m.mouseDown = 0;
    m.dragging = 0;
    m.clickState = 0;
    MouseManager::SetCapture(nullptr);
}

void EditListBase::OnLButtonDown(int32_t px, int32_t py) {
    ListBackgroundDown(this, {dragging, mouseDown, firstClickTime, clickState}, px, py);
}

void EditListBase::OnMouseDrag(int32_t px, int32_t py) {
    ListBackgroundDrag(this, {dragging, mouseDown, firstClickTime, clickState}, px, py);
}

void EditListBase::OnHoverTick() { ExpireFirstClick(&clickState, firstClickTime, mouseDown, &dragging); }

void EditListBase::OnLButtonUp(int32_t, int32_t) { ListBackgroundUp({dragging, mouseDown, firstClickTime, clickState}); }

void EditListBase::OnRButtonUp(int32_t, int32_t) {
    if (parent && ValidGump(parent, __LINE__)) parent->OnRButtonUp(0, 0);
}

// --- 8-bit rows ---

namespace {
// The casts are unchecked: each list creates only its own row class, and the row accessors below
// rely on that.
CInputControlGump* textRow(CGump* g) { return static_cast<CInputControlGump*>(g); }
CUnicodeInputControlGump* wideRow(CGump* g) { return static_cast<CUnicodeInputControlGump*>(g); }
} // namespace

CEditListGump::CEditListGump(int32_t lx, int32_t ly, int32_t backgroundArt, int32_t most)
    : EditListBase(lx, ly, backgroundArt, most, Layout{ROW_HEIGHT, 3, 1, 9}, EditListScrollUpCallback,
                   EditListScrollDownCallback) {
    label = "edit list gump";
    pickerRows = 1;
    rowX = 10;
    rowMaxLength = 29;
}

// At least 1, so a scroll moves the rows even when the art reports no height.
int32_t CEditListGump::step() const { return std::max(GumpArtHeight(STEP_ART) + 1, 1); }

// The cases test finished positions, so a change to ROW_HEIGHT or the offset 3 makes them miss.
// With a height of 17, position 2 gives 37 and is placed at 38.
int32_t CEditListGump::placeY(int32_t shown) const {
    const int32_t y = shown * ROW_HEIGHT + 3;
    // Three rows are nudged down to meet the lines of the art.
    switch (y) {
    case 37: return 38;
    case 54: return 55;
    case 71: return 73;
    default: return y;
    }
}

void CEditListGump::AddRow(const char* text, int32_t value) {
    if (RowCount() >= maxRows) return;
    // RowCount is read before the row is added: with five rows and firstShown 2 the new one gets
    // position 3.
    auto* row = new CInputControlGump(rowX, placeY(RowCount() - firstShown), ROW_WIDTH, ROW_HEIGHT,
                                      CInputControlGump::TEXT, rowMaxLength, ROW_FONT, ROW_HUE, 1, 0, 0);
    if (pickerRows) {
        row->editable = 0;
        row->playerPicker = 1;
    }
    appendRow(row);
    row->SetText(text);
    row->value = value;
    row->Redraw();
    Redraw();
}

bool CEditListGump::rowEmpty(CGump* row) const { return textRow(row)->text[0] == 0; }
int32_t CEditListGump::rowHue(CGump* row) const { return textRow(row)->hue; }
void CEditListGump::setRowHue(CGump* row, int32_t hue) { textRow(row)->hue = uint16_t(hue); }
void CEditListGump::redrawRow(CGump* row) { textRow(row)->Redraw(); }
// "(new)" is text, so the trailing row of a picker list does not count as empty.
void CEditListGump::addTrailingRow() { AddRow(pickerRows ? "(new)" : "", 0); }

// --- UTF-16 rows ---

CUnicodeEditListGump::CUnicodeEditListGump(int32_t lx, int32_t ly, int32_t backgroundArt, int32_t most,
                                           int32_t lineMaxLength)
    : EditListBase(lx, ly, backgroundArt, most, Layout{ROW_HEIGHT, 7, -1, 13}, UnicodeEditListScrollUpCallback,
                   UnicodeEditListScrollDownCallback) {
    label = "unicode edit list gump";
    pickerRows = 0;
    rowX = 10;
    rowMaxLength = std::clamp(lineMaxLength, 0, CUnicodeInputControlGump::MAX_LENGTH);
}

void CUnicodeEditListGump::AddLine(const char16_t* text, int32_t value) {
    if (RowCount() >= maxRows) return;
    auto* row = new CUnicodeInputControlGump(rowX, placeY(RowCount() - firstShown), ROW_WIDTH, ROW_HEIGHT,
                                             CUnicodeInputControlGump::TEXT, rowMaxLength, ROW_FONT, ROW_HUE, 1, 0, 0);
    appendRow(row);
    row->SetText(text);
    row->value = value;
    row->Redraw();
    Redraw();
}

void CUnicodeEditListGump::AddLineAscii(const char* text, int32_t value) {
    char16_t wide[CUnicodeInputControlGump::TEXT_SIZE] = {};
    const char* from = text ? text : "";
    int32_t n = 0;
    // Each byte widened as a signed value: 128..255 become 0xFF80..0xFFFF.
    for (; from[n] && n < CUnicodeInputControlGump::MAX_LENGTH; ++n) wide[n] = char16_t(int16_t(int8_t(from[n])));
    // n can reach MAX_LENGTH, so TEXT_SIZE has to be larger for the terminator to fit.
    wide[n] = 0;
    AddLine(wide, value);
}

bool CUnicodeEditListGump::rowEmpty(CGump* row) const { return wideRow(row)->text[0] == 0; }
int32_t CUnicodeEditListGump::rowHue(CGump* row) const { return wideRow(row)->hue; }
void CUnicodeEditListGump::setRowHue(CGump* row, int32_t hue) { wideRow(row)->hue = uint16_t(hue); }
void CUnicodeEditListGump::redrawRow(CGump* row) { wideRow(row)->Redraw(); }
void CUnicodeEditListGump::addTrailingRow() { AddLineAscii(pickerRows ? "(new)" : "", 0); }

void EditListScrollUpCallback(CGump* list) {
    if (EditListBase* l = asList(list)) l->ScrollUp();
}
void EditListScrollDownCallback(CGump* list) {
    if (EditListBase* l = asList(list)) l->ScrollDown();
}
void UnicodeEditListScrollUpCallback(CGump* list) { EditListScrollUpCallback(list); }
void UnicodeEditListScrollDownCallback(CGump* list) { EditListScrollDownCallback(list); }
