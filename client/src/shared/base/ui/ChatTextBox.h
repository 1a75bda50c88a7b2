// The text box of the chat family: coloured UTF-16 lines drawn newest at the bottom,
// scrolled in 18-pixel steps, serving as a scrolling log, as a pick list (the line under the
// pointer is inverted and a click reports its text to the parent) or as an input line (the
// newest line is edited with a caret; Enter hands it to the parent and opens a fresh line).
// It reports its scroll state to the parent (OnTextScrolled), which moves a ChatScrollBar.
//
// Invariant: maxOffset = the sum of the line heights - the box height (negative while the
// lines do not fill the box); scrollOffset pixels of the content lie above the box, and
// scrollOffset == maxOffset while the newest line sits at the bottom.
#pragma once
#include <cstdint>
#include <string>

#include "ui/ChatWidget.h"

struct ChatLine {
    std::u16string text;
    int32_t colour = 0;          // 15-bit
    int32_t highlightColour = 0; // 15-bit, of the highlighted characters
    int32_t highlightFirst = -1; // first highlighted index, -1 none
    int32_t highlightLast = -1;  // last highlighted index (inclusive), -1 none
    int32_t height = 18;         // measured, at least 18
    ChatLine* next = nullptr;    // the next newer line
    ChatLine* prev = nullptr;    // the next older line
    char languageTag[4] = {};    // 3-letter language code, empty when none
};

class ChatTextBox : public ChatWidget {
public:
    GumpLife Life() override { return GumpLife::Part; }
    static constexpr int32_t LINE_HEIGHT = 18;
    // An edited line holds at most this many characters.
    static constexpr int32_t MAX_EDIT = 1023;
    // Set around the object help popup's calls into its text box: its font replaces the
    // chat font settings.
    static bool popupHelpTextMode;

    // An empty 1 x 1 box at (0, 0) linked under the parent; `background` 0 or more is a
    // 15-bit colour, below 0 minus a gump-art id tiled over the box.
    ChatTextBox(CGump* parent, bool wrap, bool pickMode, int32_t lineLimit, int32_t boxId, int32_t background);
    ~ChatTextBox() override;

    // Moves the box, gives it a cleared bitmap of width x height (a size below 1 becomes 1),
    // measures every line again and redraws.
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void AddLine(const char16_t* text, int32_t colour, int32_t highlightColour, int32_t first, int32_t last,
                 const char* languageTag);
    // The first line with this text takes the colours, range and tag; else the text is added.
    void SetOrAddLine(const char16_t* text, int32_t colour, int32_t highlightColour, int32_t first, int32_t last,
                      const char* languageTag);
    void RemoveLine(const char16_t* text);
    void Clear();
    void SetScrollOffset(int32_t offset);
    void ScrollToFraction(int32_t position, int32_t range);
    void ScrollStep(bool down);
    void RemeasureAll();
    void RemeasureLast();
    void BeginEdit();
    // The newest line's text replaced by / followed by the text; a text ending in "$" is
    // sent at once (as if Enter were pressed) without the "$". Nothing without a line.
    void SetLastLine(const char16_t* text);
    void AppendToLastLine(const char16_t* text);
    // The newest line's text (empty without one), height (0 without one) and pixel width in
    // the chat font plus 4 (0 for an empty text).
    const char16_t* LastLineText() const;
    int32_t LastLineHeight() const;
    int32_t LastLineWidth();
    // The line under the mouse pointer (its top in `top`), or null.
    ChatLine* LineAtPointer(int32_t* top);
    void Render();

    // True while the box is alive (for callbacks that arrive later with a kept pointer).
    static bool IsLiveBox(const ChatTextBox* box);

    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    int32_t OnKey(int32_t key) override;
    void OnFocusLost() override;

    int32_t boxId = 0;
    int32_t wrap = 0;
    int32_t pickMode = 0;
    int32_t maxLines = 0;
    int32_t lineCount = 0;
    int32_t maxOffset = 0;
    int32_t scrollOffset = 0;
    int32_t caret = -1;
    int32_t background = 0;
    // 0 or more: the box measures and draws with this blank width and without shading
    // instead of the chat font settings.
    int32_t fixedSpaceWidth = -1;
    ChatLine* newestLine = nullptr;
    ChatLine* oldestLine = nullptr;

protected:
    void Close() override;

private:
    int32_t measure(const char16_t* text) const;
    void tellParent();
    void clampCaret();
    void freeLines();
};

// The translation link's callback: "name: text" (or the text alone without a name) added to
// the box in the chat text colour, tagged with the user's language code. Nothing for a box
// that is null or no longer alive, or for an empty result.
void FormatChatLine(ChatTextBox* box, void* ignored, const char16_t* name, const char16_t* text);
