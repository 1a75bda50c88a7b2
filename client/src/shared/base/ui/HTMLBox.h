// The HTML text box of the chat family: a rectangle with an optional nine-piece frame and an
// optional scroll bar, holding one 16-bit bitmap into which its HTMLDocument is painted. It
// scrolls by 18-pixel lines, follows links (internal ones over the messenger connection,
// others in the user's web browser, only for well-formed http/https addresses), and, unless
// read-only, edits its text (the document's first run) with a caret, a selection and a
// process-wide box clipboard. Its owner may let the player move or resize it by dragging.
//
// Use: `auto* box = new HTMLBox(parent, id, flags, 0, true); box->Resize(x, y, w, h);
// box->SetText(u"<b>Hello</b>", 0x7FFF);` — the box is then a child of `parent` and is
// destroyed with it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "render/ScreenRect.h"
#include "ui/ChatWidget.h"
#include "ui/HTMLDocument.h"

class ChatScrollBar;

// The text of the last cut (Shift+Delete) of any box; Shift+Insert pastes it.
namespace HTMLBoxClipboard {
const std::u16string& Text();
void Set(const std::u16string& text);
void Clear();
} // namespace HTMLBoxClipboard

// The size of the last box resized by dragging and the place of the last one moved by
// dragging (the game masters' help-queue entry window opens with them).
struct HTMLBoxGeometry {
    int32_t width = 300, height = 170;
    int32_t x = 10, y = 10;
};
extern HTMLBoxGeometry HTMLBoxLastGeometry;

// A nine-piece frame of the arts (top-left, top, top-right, left, centre, right,
// bottom-left, bottom, bottom-right) over drawWidth x height of the bitmap, each piece
// clipped to its band, plain copy. The middle rows step by the lowest middle piece; a piece
// of no width or height ends its tiling.
void DrawNinePieceFrame(FrameBitmap& bitmap, const int32_t arts[9], int32_t drawWidth, int32_t height);

class HTMLBox : public ChatWidget {
public:
    GumpLife Life() override { return GumpLife::Part; }
    // Sizes and places are kept within these (the server describes boxes with numbers of
    // its own choosing).
    static constexpr int32_t MAX_COORD = 2048;
    static constexpr int32_t MAX_SIZE = 2048;
    // A drag never makes a box smaller than this.
    static constexpr int32_t MIN_DRAG_SIZE = 30;
    // Editing limits of the first run.
    static constexpr int32_t MAX_SINGLE_LINE = 100;
    static constexpr int32_t MAX_TEXT = 30000;
    static constexpr int32_t SCROLL_STEP = 18;
    static constexpr int32_t SCROLLBAR_ART = 252;

    // A 1 x 1 box with the flags (HTMLFlags), a scroll bar child unless NO_SCROLLBAR, linked
    // as the first child of the parent when `link`. Size and place come from Resize.
    HTMLBox(CGump* parent, int32_t id, uint32_t flags, int32_t tabToParent, bool link);
    ~HTMLBox() override;

    using CGump::Resize;
    // Places the box at (x, y) of its parent with a new bitmap of width x height (each
    // clamped; a size below 1 becomes 1), lays out the text rectangle and the scroll bar,
    // and repaints.
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height);
    // A new document of the text (null = empty), scrolled to the top; caret and selection
    // are kept within the new text.
    void SetText(const char16_t* text, int32_t textColour);
    // Repaints the whole bitmap: frame, document, scroll state.
    void Render();
    void InvertRect(const ScreenRect& rect);
    // Empties the placeholder text if it is still shown, puts the caret at 0 and takes the
    // keyboard focus.
    void BeginEdit();

    // Editing operations of the keys (each keeps caret and selection within the text);
    // ScrollCaretIntoView scrolls the selection end's line into the text rectangle (after
    // the box was painted) and paints again when the view moved.
    void InsertText(const char16_t* text);
    void DeleteSelection(bool copy);
    void DeleteCharAtCaret();
    void ScrollCaretIntoView();

    // The edited text: the document's first run (empty without one).
    std::u16string Text() const;
    int32_t TextLength() const;
    HTMLDocument* Document() { return document.get(); }
    ChatScrollBar* ScrollBar() { return scrollBar; }

    void Draw(const ScreenRect& rect) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    int32_t OnKey(int32_t key) override;
    void OnThumbMoved(int32_t position, int32_t range, CGump* bar) override;
    void OnScrollArrow(int32_t direction, CGump* bar) override;
    int32_t IsClosable() override { return 1; }

    int32_t id = 0;
    int32_t tabToParent = 0;
    uint8_t inverted = 0;
    uint8_t placeholder = 1;
    uint8_t movable = 0;
    uint8_t resizable = 0;
    uint8_t resizing = 0;
    uint8_t moving = 0;
    uint8_t helpQueueEntry = 0;
    int32_t pressX = 0, pressY = 0;
    int32_t scrollMax = 100;
    int32_t scrollOffset = 0;
    int32_t caret = -1;
    int32_t selectionEnd = -1;
    int32_t frameArts[9] = {};
    uint32_t flags = 0;
    ScreenRect textRect;
    std::unique_ptr<HTMLDocument> document;
    ChatScrollBar* scrollBar = nullptr;

protected:
    void Close() override;

private:
    bool readOnly() const { return flags & HTMLFlags::READ_ONLY; }
    bool insideText(int32_t x, int32_t y) const;
    void clearPlaceholder();
    void clampCaret();
    void caretMoved();
    void placeThumb();
    void drawFrame(FrameBitmap& bitmap, int32_t drawWidth);
    void followLink(int32_t x, int32_t y);
};
