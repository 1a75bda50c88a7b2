// Edit lists: a short scrolling list of one-line text rows drawn over a lined gump art, with
// a trailing row that grows the list whenever it gets used and rows that remove themselves
// when emptied. CEditListGump holds 8-bit rows (CInputControlGump); in picker mode every row
// is a player picker, the trailing row reads "(new)", a click selects a row (hue 88) and
// Delete removes the selected row. CUnicodeEditListGump holds UTF-16 rows
// (CUnicodeInputControlGump). Dragging a list's background drags the window that owns it.
//
// The rows are kept in order in the list; `firstShown` is the index of the row at the top
// of the view, and a row is always found by searching the list, so a row that is gone (or
// a selection that was removed) is never followed.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/CGump.h"

class CButtonGump;

class EditListBase : public CControlGump {
public:
    static constexpr int32_t ROW_HUE = 902, SELECTED_HUE = 88;

    ~EditListBase() override;

    int32_t RowCount() const { return int32_t(rows.size()); }
    // The row control at an index, or null.
    CGump* Row(int32_t index) const;
    // The index of a row control, or -1.
    int32_t IndexOf(const CGump* row) const;
    // Removes a row (nothing for a row that is not in the list); the rows below close up.
    void RemoveRow(CGump* row);
    // The selected row gets its hue back; nothing is selected any more.
    void EndSelection();
    // Redraws the background (the lined part as far as the rows go).
    void Redraw();
    void ScrollUp();
    void ScrollDown();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    int32_t OnKey(int32_t key) override;
    void OnChildChanged(CGump* child) override;
    void OnChildTab(CGump* child) override;
    void OnChildClicked(CGump* child) override;

    CButtonGump* upButton = nullptr;
    CButtonGump* downButton = nullptr;
    int32_t dragging = 0;
    int32_t mouseDown = 0;
    uint32_t firstClickTime = 0;
    int32_t clickState = 0;
    int32_t pickerRows = 0;
    CGump* selectedRow = nullptr;
    int32_t savedHue = 0;
    int16_t rowX = 10;
    int32_t maxRows = 0;
    int32_t firstShown = 0;
    int32_t rowMaxLength = 0;

protected:
    // The geometry of a kind of list.
    struct Layout {
        int32_t rowHeight;   // height of a row control and its pitch when placed
        int32_t top;         // the first row's y; rows above it are hidden
        int32_t overlayArt;  // added to the background art for the lined part
        int32_t overlayMore; // pixels of the lined part below the last row
    };
    EditListBase(int32_t x, int32_t y, int32_t backgroundArt, int32_t maxRows, const Layout& layout,
                 void (*scrollUp)(CGump*), void (*scrollDown)(CGump*));
    // The step rows move by when the list scrolls or closes up.
    virtual int32_t step() const { return m_layout.rowHeight; }
    // The y of a new row `shown` rows below the top of the view.
    virtual int32_t placeY(int32_t shown) const { return shown * m_layout.rowHeight + m_layout.top; }
    // Appends a row control made by the derived list (at y, already linked); bounds checked.
    bool appendRow(CGump* row);
    // The row control's parts that the list handles.
    virtual bool rowEmpty(CGump* row) const = 0;
    virtual int32_t rowHue(CGump* row) const = 0;
    virtual void setRowHue(CGump* row, int32_t hue) = 0;
    virtual void redrawRow(CGump* row) = 0;
    // Adds the trailing row after the last one was used.
    virtual void addTrailingRow() = 0;

    std::vector<CGump*> rows;

private:
    void placeRow(CGump* row);
    void restoreSelectedHue();
    Layout m_layout;
};

class CEditListGump : public EditListBase {
public:
    static constexpr int32_t ROW_WIDTH = 136, ROW_HEIGHT = 17;
    static constexpr int32_t STEP_ART = 5031;

    CEditListGump(int32_t x, int32_t y, int32_t backgroundArt, int32_t maxRows);

    // Appends a row (ignored at maxRows).
    void AddRow(const char* text, int32_t value);
    int32_t IsEditList() override { return 1; }

protected:
    int32_t step() const override;
    int32_t placeY(int32_t shown) const override;
    bool rowEmpty(CGump* row) const override;
    int32_t rowHue(CGump* row) const override;
    void setRowHue(CGump* row, int32_t hue) override;
    void redrawRow(CGump* row) override;
    void addTrailingRow() override;
};

class CUnicodeEditListGump : public EditListBase {
public:
    static constexpr int32_t ROW_WIDTH = 136, ROW_HEIGHT = 29;

    CUnicodeEditListGump(int32_t x, int32_t y, int32_t backgroundArt, int32_t maxRows, int32_t rowMaxLength);

    // Appends a row (ignored at maxRows); the 8-bit form widens each byte as a signed value.
    void AddLine(const char16_t* text, int32_t value);
    void AddLineAscii(const char* text, int32_t value);
    void RemoveLine(CGump* row) { RemoveRow(row); }
    int32_t IsUnicodeEditList() override { return 1; }

protected:
    bool rowEmpty(CGump* row) const override;
    int32_t rowHue(CGump* row) const override;
    void setRowHue(CGump* row, int32_t hue) override;
    void redrawRow(CGump* row) override;
    void addTrailingRow() override;
};

// The arrows (called with the list).
void EditListScrollUpCallback(CGump* list);
void EditListScrollDownCallback(CGump* list);
void UnicodeEditListScrollUpCallback(CGump* list);
void UnicodeEditListScrollDownCallback(CGump* list);

// The background of a list drags the window that owns it (the edit lists, the macro list):
// a press counts toward a click and brings the list to the front, a move of more than 4
// pixels while held is a drag, and the release ends both.
struct ListBackgroundMouse {
    int32_t& dragging;
    int32_t& mouseDown;
    uint32_t& firstClickTime;
    int32_t& clickState;
};
void ListBackgroundDown(CGump* list, ListBackgroundMouse m, int32_t x, int32_t y);
void ListBackgroundDrag(CGump* list, ListBackgroundMouse m, int32_t x, int32_t y);
void ListBackgroundUp(ListBackgroundMouse m);
