// Pop-up choice lists: a list of up to MAX_ITEMS texts with a value each that fills a text
// control. The opener builds the list as a top-level gump (OpenChoiceList); the list follows
// the pointer while it holds the mouse capture, lights the row under it and, when the choice
// is made, writes the item into its target and closes itself.
//   CListBoxControlGump: framed by a vertical frame of gump art (top piece, three middle
//     pieces, bottom piece), optionally scrolling by visibleRows rows; chosen by releasing
//     the button that was pressed on the field.
//   CListBoxListGump: a nine-piece background; chosen by the next press.
// The target is held through a GumpRef: when the field closes while the list is open (its
// screen went away), the list only closes.
#pragma once
#include <cstdint>

#include "ui/CGump.h"
#include "world/GumpRef.h"

class CInputControlGump;

class CListBoxControlGump : public CControlGump {
public:
    static constexpr int32_t MAX_ITEMS = 100;
    static constexpr int32_t TEXT_SIZE = 41; // 40 characters and the terminator
    static constexpr int32_t ROW_HEIGHT = 14;
    static constexpr int32_t HIGHLIGHT_MASK = 5109;
    static constexpr int32_t UP_ARROW = 2435, DOWN_ARROW = 2437;

    // Sized by the frame art: its width, and the heights of the top and bottom pieces.
    CListBoxControlGump(int32_t x, int32_t y, int32_t frameArt, int32_t font, int32_t hue, int32_t visibleRows);
    ~CListBoxControlGump() override;

    // Adds an item (texts cut to 40 characters); ignored, logged, when the list is full. The
    // list grows for it, stays on the screen and widens around its middle for a wide text.
    void AddItem(int32_t value, const char* text);
    // Recomposes the face: row -1 everything, else that row only.
    virtual void Redraw(int32_t row);
    // The target field, or null when it has closed.
    CInputControlGump* Target() const;
    void SetTarget(CInputControlGump* field);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t, int32_t) override {}
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t, int32_t) override {}
    void OnRButtonUp(int32_t, int32_t) override {}
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;

    int32_t scrollable = 0;
    int32_t itemCount = 0;
    int32_t highlighted = -1;
    int32_t visibleRows = 0;
    int32_t firstShown = 0;
    int32_t itemValues[MAX_ITEMS] = {};
    char itemTexts[MAX_ITEMS][TEXT_SIZE] = {};
    uint16_t font = 0;
    uint16_t hue = 0;

protected:
    // For the nine-piece list: no frame pieces.
    struct Plain {};
    CListBoxControlGump(Plain, int32_t x, int32_t y, int32_t art, int32_t width, int32_t height, int32_t font,
                        int32_t hue, int32_t visibleRows);
    // The bitmap at the gump's size (made or remade when the size changed).
    FrameBitmap& face();
    // The top and bottom of the rows' area.
    virtual int32_t rowsTop() const;
    virtual int32_t rowsBottom() const;
    // The item under a point of the list, or -1.
    int32_t itemAt(int32_t x, int32_t y) const;
    // Follows the pointer: the highlight moves to `item`, the rows it leaves and enters redrawn.
    void highlight(int32_t item);
    // The target gets the item: value, text, redraw, its owner told.
    void fill(int32_t item);
    void drawArrows(FrameBitmap& bitmap);

private:
    GumpRef m_target;
};

class CListBoxListGump : public CListBoxControlGump {
public:
    static constexpr int32_t HIGHLIGHT_HUE = 33;

    CListBoxListGump(int32_t x, int32_t y, int32_t backgroundArt, int32_t width, int32_t height, int32_t font,
                     int32_t hue, int32_t visibleRows);

    void Redraw(int32_t row) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t, int32_t) override {}

protected:
    int32_t rowsTop() const override { return 0; }
    int32_t rowsBottom() const override { return height; }
};

// The opener's steps: the list is drawn, shown, linked as the topmost gump, given its target
// and the mouse capture, and told where the pointer is.
void OpenChoiceList(CListBoxControlGump* list, CInputControlGump* target);
