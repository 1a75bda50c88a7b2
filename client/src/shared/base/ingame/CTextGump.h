// The journal window: the journal's entries (oldest first) on gump art 2080, wrapped at the
// text area's width, with a scroll thumb, two repeat buttons that scroll by 6 pixels, a pin
// toggle that stops the view from following new lines, a minimise button, a resize button
// (the height only) and a minimised form. One is open at a time (gump kind 7).
#pragma once
#include <memory>
#include <cstdint>

#include "ui/CGump.h"

class CButtonGump;
class CThumbGump;

// The journal as the window reads it: entries by index, 0 the oldest. An entry is 8-bit
// text (font 9, its hue) or UTF-16 text (the current Unicode font, colour 30 of its hue).
// The composition root fills this table from the journal; unfilled, the journal is empty.
struct JournalView {
    int32_t (*count)() = [] { return int32_t(0); };
    bool (*entry)(int32_t index, const char** text, const char16_t** text16, int32_t* hue) =
        [](int32_t, const char**, const char16_t**, int32_t*) { return false; };
};
extern JournalView journalView;

class CTextGump : public CGump {
public:
    // The journal, which keeps the lines of every session.
    GumpLife Life() override { return GumpLife::Program; }
    static constexpr int32_t ART = 2080;
    static constexpr int32_t OPEN_HEIGHT = 300;

    CTextGump(int32_t x, int32_t y);

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    void OnScrollThumbMoved(int32_t position, int32_t range, CGump* thumb) override;
    void Resize(int32_t width, int32_t height, int32_t flag) override;
    int32_t IsTextGump() override { return 1; }

    void ScrollToEnd();
    void Redraw();
    // The thumb placed from the scroll position.
    void PlaceThumb();
    bool Pinned() const;
    void Pin();
    // The height of an entry wrapped at the text width (0 for none).
    int32_t EntryHeight(int32_t index) const;
    // The journal added a line, or dropped its oldest entry.
    void LineAdded();
    void OldestDropped();
    // One track click at a point of the window.
    void TrackClick(int32_t x, int32_t y);

    int32_t clickMoved = 0;
    int32_t leftHeld = 0;
    uint32_t clickDownTick = 0;
    int32_t clickState = 0;
    int32_t textLeft = 38, textTop = 68, textRight = 0, textBottom = 0;
    CThumbGump* thumb = nullptr;
    CButtonGump* pinToggle = nullptr;
    int32_t firstShown = -1;
    int32_t firstShownOffset = 0;
    int32_t holdTicks = 0;

protected:
    void Close() override;

private:
    void setTextArea();
    void drawBackground(const Surface& s) const;
    // The frame's background (art and decorations) as last drawn, copied under the entries
    // at each redraw; drawn again when the window's or the frame's size or the pixel format
    // changes.
    std::unique_ptr<FrameBitmap> background;
    int32_t backgroundWidth = 0, backgroundHeight = 0;
    bool background565 = false;
    // The frame store that holds the whole background outside the text area (null when the
    // background or the frame is new).
    const uint16_t* backgroundShown = nullptr;
    int32_t textWidth() const { return textRight - textLeft + 1; }
};

// The minimised form of a window (frame 1): the picture of that art, its size the window's
// minimised size.
void MakeMinimizedForm(CGump* window, int32_t art);
// The minimise button at the top and the resize button at the bottom (of a window
// `bottomArtHeight` above its bottom edge's art) of the scrolling windows on art 2080.
void AddMinimizeAndResize(CGump* window, int32_t bottomArtHeight);

// The text area of the scrolling windows on art 2080 (journal, tips) for a window of that
// size: from (38, 68) to 49 pixels off the right edge (moved in to an odd column, so that
// the text has an even number of columns) and 78 off the bottom.
void SetScrollingTextArea(int32_t width, int32_t height, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

// The hit of a window with a minimised form (frame 1): a non-zero pixel of the current frame
// or, open, any child that is hit.
int32_t MinimizableWindowHit(CGump* window, int32_t x, int32_t y);
// The children of a window that changes size by (dw, dh), before its own size changes: the
// thumb moves with the right edge and its track end with the bottom, `pinned` (or none)
// with both edges, every other child in the right or lower half with those edges.
void MoveChildrenForResize(CGump* window, CThumbGump* thumb, CGump* pinned, int32_t dw, int32_t dh);

void JournalLineUpCallback(CGump* owner);
void JournalLineDownCallback(CGump* owner);
void JournalPinCallback(CGump* owner);
