// The server-described gump: a window whose whole layout comes from the server (message
// 0xB0) in a small command language of braced commands ("{page 1}{button 10 10 ...}"),
// with a list of UTF-16 texts the layout refers to by index. The layout becomes a tree of
// elements (pictures, item images, frames, texts, buttons, check boxes, radios, text
// entries, HTML boxes, grouped and paged); the gump's one frame is rebuilt from the visible
// elements whenever something changes. The player's answer goes back as 0xB1: the button
// pressed, every ticked switch and the text of every entry.
//
// The layout is outside input: it is read only within its field, commands are cut at
// GENERIC_MAX_COMMAND characters, coordinates and sizes are clamped, the number of elements
// and the depth of nested groups are bounded (every walk over the tree recurses only as
// deep as the groups nest), a text index outside the list reads as an empty text, and the
// reply is sized from what it carries, never past the 16-bit message length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/CGump.h"

class GenericGump;
class MessageWriter;

// Element kinds, by layout command.
enum GenericElementType : int32_t {
    GENERIC_GROUP = 0,
    GENERIC_GUMPPIC = 1,
    GENERIC_TILEPIC = 2,
    GENERIC_RESIZEPIC = 3,
    GENERIC_TEXT = 4,
    GENERIC_BUTTON = 5,
    GENERIC_CHECKBOX = 6,
    GENERIC_RADIO = 7,
    GENERIC_TEXTENTRY = 8,
    GENERIC_CROPPEDTEXT = 9,
    GENERIC_HTML = 10,
};

// Button flags.
constexpr int32_t GENERIC_BUTTON_REPLY = 1; // press replies with the id and closes
constexpr int32_t GENERIC_BUTTON_PAGE = 2;  // press shows the target page

// A text entry holds at most this many characters, and the reply carries at most that many.
constexpr int32_t GENERIC_MAX_ENTRY_TEXT = 239;
// Longest command taken between braces; the rest up to the closing brace is skipped.
constexpr int32_t GENERIC_MAX_COMMAND = 1023;
// Longest numbered message shown by an xmfhtmlgump.
constexpr int32_t GENERIC_MAX_MESSAGE_TEXT = 1023;
// Bounds of a layout: elements kept, groups nested, coordinates and sizes (0 .. this), and
// the largest frame bitmap (each side).
constexpr int32_t GENERIC_MAX_ELEMENTS = 4096;
constexpr int32_t GENERIC_MAX_GROUP_DEPTH = 64;
constexpr int32_t GENERIC_MAX_COORD = 2048;
constexpr int32_t GENERIC_MAX_BITMAP = 2048;
// HTML boxes of one gump: at most this many, and at most this many pixels in all (each box
// holds a bitmap of its size).
constexpr int32_t GENERIC_MAX_HTML_BOXES = 64;
constexpr int64_t GENERIC_MAX_HTML_AREA = int64_t(4) * GENERIC_MAX_BITMAP * GENERIC_MAX_BITMAP;

// One element of the layout. Elements are owned by their gump; the links between them
// (parent, first child, next sibling) do not own.
class GenericGumpElement {
public:
    virtual ~GenericGumpElement() = default;
    // Draws the element (and a group's visible children) into the gump's frame.
    virtual void Draw(GenericGump& gump);
    // The element under a point: among a group's visible children the last one in list
    // order that finds a hit, otherwise the element itself when it is not a group and the
    // point lies in its rectangle; null for none.
    virtual GenericGumpElement* HitTest(int32_t px, int32_t py);
    virtual void OnMouseOver(int32_t, int32_t) {}
    virtual void OnPress(GenericGump& gump);
    // The release after a press on this element, at (px, py).
    virtual void OnClick(GenericGump& gump, int32_t px, int32_t py);
    // A key for the text entry being edited; 1 when used.
    int32_t OnTextKey(GenericGump& gump, int32_t key);

    // True when a child of this group shows: page 0 or the group's own page.
    bool ShowsChild(const GenericGumpElement& child) const { return child.page == 0 || child.page == ownPage; }
    bool Contains(int32_t px, int32_t py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }

    // The switches ticked and the entries' ids and texts, each element after its children.
    int32_t CountSwitches() const;
    int32_t CountTextEntries() const;
    void WriteSwitches(std::vector<uint32_t>& out) const;
    void WriteTextEntries(std::vector<std::pair<uint16_t, std::u16string>>& out) const;

    GenericGumpElement* parent = nullptr;
    int32_t page = 0;
    int32_t ownPage = 1;
    int32_t group = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t art = 0;
    int32_t secondArt = 0;
    GenericGumpElement* firstChild = nullptr;
    GenericGumpElement* next = nullptr;
    int32_t type = GENERIC_GROUP;
    std::u16string text;
    int32_t buttonFlags = 0;
    int32_t id = 0;
    int32_t parameter = 0;
    int32_t state = 0;
    // How deep the element sits among groups (0 at the top level).
    int32_t depth = 0;
};

// An HTML box of the layout: the box is a child gump of the generic gump, placed at the
// element's rectangle. Its mouse events reach the box directly (it is the deepest gump
// under the pointer); the element only shows and hides it with its page.
class GenericGumpHTMLElement : public GenericGumpElement {
public:
    void Draw(GenericGump& gump) override;
    GenericGumpElement* HitTest(int32_t px, int32_t py) override;
    void OnPress(GenericGump&) override {}
    void OnClick(GenericGump&, int32_t, int32_t) override {}
    // The box (an HTMLBox), closed with the gump as its child.
    CGump* box = nullptr;
};

// HTML box flags the layout asks for.
constexpr uint32_t GENERIC_HTML_FRAMED = 0x2002;     // frame arts 3000-3008, read-only
constexpr uint32_t GENERIC_HTML_BORDERLESS = 0x2082; // no frame, read-only
constexpr uint32_t GENERIC_HTML_NO_SCROLLBAR = 0x0004;

class GenericGump : public CGump {
public:
    // The server's question: an answer would go to the next connection.
    GumpLife Life() override { return GumpLife::Connection; }
    // Parses the layout (its first `layoutLength` bytes, up to a zero byte) with the texts,
    // draws the frame and links the gump at the top of the gump list at (x, y).
    GenericGump(int32_t x, int32_t y, const char* layout, size_t layoutLength, const std::vector<std::u16string>& texts,
                uint32_t serial, uint32_t gumpId);
    ~GenericGump() override;

    // The server closes the gump by id: replies with the button and closes when it matches.
    void CloseByServer(uint32_t id, int32_t button);
    // The keyboard focus went elsewhere: the entry being edited stops.
    void EndTextEntry();
    // Sends 0xB1 with the button (0 = closed) when the gump has a serial and a game
    // connection exists.
    void SendReply(int32_t button);
    // Builds the 0xB1 message into `out` (whatever the connection); false when the gump has
    // no serial.
    bool BuildReply(int32_t button, std::vector<uint8_t>& out) const;
    // Rebuilds the frame from the visible elements.
    void Redraw();
    // Grows the frame bitmap to at least w x h (clamped to GENERIC_MAX_BITMAP), keeping
    // its pixels.
    void GrowBitmap(int32_t w, int32_t h);
    FrameBitmap& Bitmap();

    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseOver(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    int32_t OnKey(int32_t key) override;
    int32_t IsGenericGump() override { return 1; }
    int32_t IsColorKeyed() override { return 1; }
    int32_t IsClosable() override { return disposable; }

    // The top-level element shows: page 0 or the current page.
    bool ShowsTopLevel(const GenericGumpElement& e) const { return e.page == 0 || e.page == currentPage; }
    // The first top-level element.
    GenericGumpElement* Elements() const { return m_first; }
    // Every element, in layout order.
    const std::vector<std::unique_ptr<GenericGumpElement>>& AllElements() const { return m_all; }
    const std::u16string& Text(int32_t index) const;
    // Asks the release in progress to reply with the button and close the gump once the
    // walk over the elements is over.
    void RequestReplyAndClose(int32_t button);

    int32_t currentPage = 1;
    int32_t mouseDown = 0;
    int32_t pressX = 0, pressY = 0;
    int32_t movable = 1;
    int32_t disposable = 1;
    int32_t closable = 1;
    uint32_t serial = 0;
    uint32_t gumpId = 0;
    GenericGumpElement* pressedElement = nullptr;
    GenericGumpElement* focusedEntry = nullptr;

protected:
    void Close() override;

private:
    bool WriteReply(int32_t button, MessageWriter& m) const;
    void Parse(const std::string& layout);
    void ParseCommand(const char* command);
    GenericGumpElement* FindGroup(int32_t groupId) const;
    // Takes a new element into the tree by the current page and group; false (and the
    // element dropped) when its group does not exist or a bound is reached.
    bool Attach(std::unique_ptr<GenericGumpElement> element);
    void AddHtml(int32_t x, int32_t y, int32_t w, int32_t h, const std::u16string& text, int32_t background,
                 int32_t scrollbar);

    std::vector<std::u16string> m_texts;
    std::vector<std::unique_ptr<GenericGumpElement>> m_all;
    GenericGumpElement* m_first = nullptr;
    GenericGumpElement* m_last = nullptr;
    int32_t m_parsePage = 0;
    int32_t m_parseGroup = 0;
    bool m_elementsDropped = false;
    int32_t m_htmlBoxes = 0;
    int64_t m_htmlArea = 0;
    // The release's deferred reply: -1 none, else the button to reply with.
    int32_t m_pendingReply = -1;
};

// The layout's word reader is the input line's NextLowerWord (ui/CInputWindow.h).
