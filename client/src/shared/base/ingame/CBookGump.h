// The book window: an open book of two pages with a title page, whose pages the server
// sends (0x66) after its header (0x93). A book the client holds whole can be edited when
// the server allows it (title, author and the text line by line) and sends its changes
// back; any other book keeps only the pair it shows and asks the server for the pages it
// turns to.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/CGump.h"

class CInputControlGump;

struct BookPage {
    std::vector<std::string> lines; // at most MAX_LINES, each at most MAX_CHARS
    int32_t dirty = 0;              // edited and not yet sent
};

class CBookGump : public CGump {
public:
    GumpLife Life() override { return GumpLife::Object; }
    static constexpr int32_t BASE_ART = 510;
    static constexpr int32_t MAX_LINES = 20;
    static constexpr size_t MAX_CHARS = 79;
    static constexpr size_t TITLE_CHARS = 59;
    static constexpr size_t AUTHOR_CHARS = 29;
    static constexpr int32_t FONT = 4;
    static constexpr int32_t PAGE_SOUND = 85;
    static constexpr int32_t LINE_WIDTH = 156;  // pixels of font 4
    static constexpr int32_t PAGE_HEIGHT = 178; // pixels of lines a page holds
    static constexpr int32_t LEFT_X = 38, RIGHT_X = 224, TEXT_TOP = 32, TEXT_BOTTOM = 210;

    CBookGump(int32_t x, int32_t y, int32_t art, CObj* book, const char* title, const char* author,
              uint16_t pageCount, int32_t wholeBook, int32_t editable);

    // The book's own operations.
    virtual void DrawPages();
    virtual void NextPages();
    virtual void PrevPages();
    virtual void OnCornerClick(int32_t right);
    virtual void OnCornerDoubleClick(int32_t right);

    // A second header: new title and author.
    void SetHeader(const char* newTitle, const char* newAuthor);
    // The server's text of page n (0x66): cut to MAX_LINES lines of MAX_CHARS; dropped when
    // the book does not keep that page now.
    void SetPageText(uint16_t n, const std::vector<std::string>& text);
    // The stored page of page number n, or null when the book does not keep it now; `make`
    // creates a whole book's page when it was never filled.
    BookPage* StoredPage(uint16_t n, bool make = false);
    // Sends the title, author and every edited page of a whole book and clears the marks.
    void SendChanges();
    // Asks the server for page n (0x66 with no lines).
    void RequestPage(uint16_t n);
    // The number of lines a page holds in font 4 (at most MAX_LINES).
    int32_t PageLineLimit() const;

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    int32_t OnKey(int32_t key) override;
    void OnChildChanged(CGump* child) override;
    int32_t IsBookGump() override { return 1; }

    uint32_t bookSerial = 0;
    int32_t wholeBook = 0;
    int32_t titleChanged = 0;
    int32_t editable = 0;
    uint16_t currentPage = 0;
    uint16_t pageCount = 0;
    std::string title, author;
    CInputControlGump* titleField = nullptr;
    CInputControlGump* authorField = nullptr;
    int32_t cursorOnLeft = 1;
    int32_t cursorLine = 0, cursorColumn = 0;
    int32_t mouseDown = 0, clickState = 0, moved = 0, closing = 0;
    uint32_t clickTime = 0;
    int32_t pressX = 0, pressY = 0;
    int32_t pressCorner = -1; // 0 left, 1 right, -1 none

protected:
    // The plain base of a derived book: place, art and book object only (no title fields,
    // no page requests, no sound).
    struct PlainBase {};
    CBookGump(PlainBase, int32_t x, int32_t y, int32_t art, CObj* book);
    void Close() override;

private:
    // Whole books: pages made when first filled (a header may claim 65535 pages). Other
    // books: the shown pair, left and right.
    std::map<uint16_t, BookPage> m_pages;
    BookPage m_pair[2];
    int32_t m_lineHeight = 0, m_baseline = 0;

    int32_t cornerAt(int32_t x, int32_t y) const;
    void showPair();
    void playPageSound();
    uint16_t cursorPage() const { return uint16_t(cursorOnLeft ? currentPage : currentPage + 1); }
    bool pageShown(uint16_t n) const { return n > 0 && n <= pageCount && (n == currentPage || n == currentPage + 1); }
    void placeCursor(int32_t x, int32_t y);
    // The pages and cursor as the editing steps (ingame/LineEditSteps.h) see them.
    struct TextBody;
    // Re-flows from a line on: too wide or long lines hand their rest to the next line,
    // page after page; what falls off the last page is dropped.
    void ReflowLine(uint16_t page, int32_t line);
};

namespace PacketManager {
void HandleBookPages(const uint8_t* message, int32_t length);  // 0x66
void HandleBookHeader(const uint8_t* message, int32_t length); // 0x93
} // namespace PacketManager
