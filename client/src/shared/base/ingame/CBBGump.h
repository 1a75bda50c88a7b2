// Bulletin boards: the board window (CBBGump) with its scrolling list of message headers
// (CBBLineGump), threads with their replies indented under them; the message window
// (CBBMsgGump) that reads a message or, as an editor, writes a new post or a reply. All
// traffic is message 0x71 with a sub-command. Windows keep serials, never object pointers,
// so that an object released while a window is open is only looked up and not found.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/CGump.h"

class CButtonGump;
class CInputControlGump;
class CThumbGump;

constexpr int32_t BB_LINE_HEIGHT = 18;
constexpr uint32_t BB_REQUEST_TIMEOUT_MS = 10000;

// A message was requested and its body has not arrived (cleared by the body, by a board's
// close, by a world reset and after BB_REQUEST_TIMEOUT_MS), and the parent of the message
// requested last (0 for a thread start).
extern bool BBMessagePending;
extern uint32_t BBReplyParent;
void ClearBBMessagePending();
// Whether a new request may go out now (a pending one that timed out is forgotten).
bool BBRequestAllowed();

class CBBLineGump;

class CBBGump : public CGump {
public:
    GumpLife Life() override { return GumpLife::Object; }
    static constexpr int32_t ART = 2170;
    static constexpr int32_t LIST_LEFT = 109, LIST_TOP = 159, LIST_RIGHT = 354, LIST_BOTTOM = 324;

    CBBGump(CObj* board, const char* name);

    // A header line: a thread start (parent 0) or a reply under its thread; a second
    // summary of the same message updates its line.
    void AddLine(uint32_t message, uint32_t parent, const char* poster, const char* subject, const char* time);
    // The message left the board.
    void RemoveLine(uint32_t message);
    CBBLineGump* FindLine(uint32_t message) const;
    // An editor for a new post or a reply on this board.
    void ComposePost(uint32_t replyTo, const char* subject);
    // Places every line from the first shown one; lines outside the list are hidden.
    void Layout();
    void ScrollBy(int32_t step);
    // The lines a thread's state lets show, in order.
    std::vector<CBBLineGump*> ShownLines() const;
    int32_t firstShownIndex() const;

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnScrollThumbMoved(int32_t position, int32_t trackLength, CGump* thumb) override;
    int32_t IsBBGump() override { return 1; }

    uint32_t boardSerial = 0;
    int32_t dragging = 0;
    std::vector<CBBLineGump*> lines; // in list order
    CBBLineGump* firstShown = nullptr;
    CThumbGump* thumb = nullptr;
    int32_t closing = 0;

protected:
    void Close() override;
};

class CBBLineGump : public CGump {
public:
    GumpLife Life() override { return GumpLife::Part; }
    CBBLineGump(CBBGump* board, uint32_t message, uint32_t parent, int32_t x, int32_t width);

    void SetText(const char* poster, const char* subject, const char* time);
    void Render();
    void ToggleThread();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    void OnHoverTick() override;
    int32_t IsBBLineGump() override { return 1; }

    CBBGump* board = nullptr; // cleared when the board closes
    uint32_t messageSerial = 0;
    uint32_t parentSerial = 0;
    int32_t threadState = -1; // -1 no replies, 0 closed, 1 open
    std::string poster, subject, time;
    int32_t mouseDown = 0, clickState = 0, moved = 0, longPress = 0;
    uint32_t clickTime = 0;
    int32_t pressX = 0, pressY = 0;
};

class CBBMsgGump : public CGump {
public:
    // Names its board and message by serial: its Post or Remove would name them to the next world.
    GumpLife Life() override { return GumpLife::World; }
    static constexpr int32_t FRAME_ART = 2080;
    static constexpr int32_t HEIGHT = 300;
    // The height the resize outline allows (the top of it also by the screen).
    static constexpr int32_t MIN_HEIGHT = 260, MAX_HEIGHT = 2048;
    static constexpr size_t POSTER_CHARS = 29, SUBJECT_CHARS = 79, LINE_CHARS = 79;
    static constexpr size_t MAX_LINES = 80;
    static constexpr int32_t BODY_LEFT = 30, BODY_TOP = 120, BODY_RIGHT = 245;

    // A reader of a message (editable 0) or an editor of a post on a board (editable 1).
    CBBMsgGump(uint32_t message, uint32_t board, uint32_t replyTo, const char* poster, const char* subject,
               const char* time, const std::vector<std::string>& body, int32_t editable);

    // Frame 1 (background and labels) to frame 0 with the body.
    void RenderBody();
    // From the resize outline: only the height changes; the frames are rebuilt and the
    // parts of the lower half move with the bottom.
    void Resize(int32_t width, int32_t height, int32_t flag) override;
    // Messages with replies cannot be removed.
    void DropRemoveButton();
    void Scroll(int32_t step);
    void Reply();
    void Remove();
    void Post();

    void Draw(const ScreenRect& rect) override;
    int32_t HitTest(int32_t x, int32_t y) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnRButtonUp(int32_t x, int32_t y) override;
    void OnMouseDrag(int32_t x, int32_t y) override;
    int32_t OnKey(int32_t key) override;
    int32_t IsBBMsgGump() override { return 1; }

    uint32_t messageSerial = 0; // 0 for an editor
    uint32_t boardSerial = 0;
    uint32_t replyTo = 0;
    int32_t editable = 0;
    std::string poster, subject, time;
    CInputControlGump* subjectField = nullptr;
    CThumbGump* thumb = nullptr;
    std::vector<std::string> body;
    int32_t firstLine = 0, cursorLine = 0, cursorColumn = 0;
    int32_t bodyBottom = 0, lineHeight = 1;
    CButtonGump* removeButton = nullptr;
    CButtonGump* replyButton = nullptr;
    CButtonGump* downArrow = nullptr;
    CButtonGump* resizeHandle = nullptr;
    int32_t dragging = 0;

protected:
    void Close() override;

private:
    // Frames 0 and 1 at the window's height; frame 1 gets the background and the labels.
    void drawBackground();
    // The body and cursor as the editing steps (ingame/LineEditSteps.h) see them.
    struct TextBody;
    // A line too wide hands its rest to the next line, and so on; past the last line the
    // rest is dropped.
    void WrapBodyLine(int32_t line);
};

// The open board window of a board, or null.
CBBGump* FindBBGump(uint32_t board);

void BBNewPostCallback(CGump* owner);
void BBListUpCallback(CGump* owner);
void BBListDownCallback(CGump* owner);
void BBMsgResizeCallback(CGump* owner);
void BBMsgUpCallback(CGump* owner);
void BBMsgDownCallback(CGump* owner);
void BBReplyCallback(CGump* owner);
void BBRemoveCallback(CGump* owner);
void BBPostCallback(CGump* owner);

namespace PacketManager {
// 0x71: open a board (0), a message summary (1), a message body (2).
void HandleBulletinBoard(const uint8_t* message, int32_t length);
} // namespace PacketManager
