/*
 * Runs the bulletin board windows: a board with a scrolling list of message headers, and a window
 * that shows one message or edits a new one. PacketManager::HandleBulletinBoard takes the server's
 * messages and opens a board, adds a header line to it or opens a reader. In the other direction a
 * double click on a line requests its message, and readers and editors send removals and posts.
 * Boards and message windows find each other by serial among the top-level gumps, while a line
 * holds a plain pointer to its board that must be cleared when either goes. BBMessagePending,
 * BBReplyParent and g_pendingSince carry a single message request from the click to its answer.
 */
#include "ingame/CBBGump.h"

#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "ingame/LineEditSteps.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/PacketManager.h"
#include "net/SendOnCurrent.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/BackBuffer.h"
#include "render/FontManager.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CResizeGump.h"
#include "ui/CThumbGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"
#include "world/CContainerObj.h"
#include "world/CObjectManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

bool BBMessagePending = false;
// The thread that the requested message replies to, kept here because the server's answer with the
// body does not name it.
uint32_t BBReplyParent = 0;

namespace {

uint32_t g_pendingSince = 0;

constexpr int32_t LINE_FONT = 9, NAME_FONT = 2, LABEL_FONT = 6;
constexpr int32_t TEXT_HUE = 902, LABEL_HUE = 0, CURSOR_HUE = 8;
// Room for the largest post. It grows with MAX_LINES, the limit that the editor puts on the body,
// so a longer body needs no change here.
constexpr size_t MAX_POST = 12 + 256 + 1 + CBBMsgGump::MAX_LINES * 82;


std::string cut(const std::string& s, size_t limit) { return s.size() > limit ? s.substr(0, limit) : s; }

FrameBitmap& newFrame(CGump* g, int32_t index, int32_t w, int32_t h) {
    // The pitch is the width rounded up to a multiple of 8: 246 becomes 248, 226 becomes 232.
    // Sizes of zero, as from art that is not there, become 1 so that a bitmap always exists. The
    // old frame is freed, so references to it must not be used afterwards.
    g->frames[size_t(index)] = std::make_unique<FrameBitmap>(std::max(w, 1), std::max(h, 1), (std::max(w, 1) + 7) & ~7);
    return *g->frames[size_t(index)];
}


// The short form of the board packet, used to ask for a message (action 3) and to ask for its
// removal (action 6).
void sendBoardRequest(uint8_t action, uint32_t board, uint32_t message) {
    SendOnCurrentSocket<Msg{0x71}, 12>([&](MessageWriter& m) { BuildBulletinBoardPacket(m, action, board, message); });
}

CButtonGump* button(CGump* owner, int32_t x, int32_t y, int32_t art, ButtonCallback callback) {
    auto* b = new CButtonGump(x, y, CButtonGump::PUSH, 0, callback, art, art, 0);
    b->pixelHitTest = 0; // the whole rectangle answers
    CGump::Link(b, owner);
    return b;
}

// Searches the top-level windows only and skips those already being destroyed, so the caller may
// use the result at once.
CBBMsgGump* openReaderOf(uint32_t message) {
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsAlive() && g->IsBBMsgGump() && static_cast<CBBMsgGump*>(g)->messageSerial == message)
            return static_cast<CBBMsgGump*>(g);
    return nullptr;
}

} // namespace

// Resets the reply parent as well, so a caller that still needs it must copy it first.
void ClearBBMessagePending() {
    BBMessagePending = false;
    BBReplyParent = 0;
}

bool BBRequestAllowed() {
    // A lost answer would otherwise block every later double click. The wait is judged only when
    // the next request is tried; no timer runs.
    if (BBMessagePending && plat::getTickCount() - g_pendingSince >= BB_REQUEST_TIMEOUT_MS) {
        KVReport::warning("CBBLineGump: the requested message did not arrive; asking again is allowed\n");
        ClearBBMessagePending();
    }
    return !BBMessagePending;
}

// The link between the network handlers, the message windows and the board: they keep the serial
// and look the window up each time, so a closed board is simply not found.
CBBGump* FindBBGump(uint32_t board) {
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsAlive() && g->IsBBGump() && static_cast<CBBGump*>(g)->boardSerial == board)
            return static_cast<CBBGump*>(g);
    return nullptr;
}

// --- the board ---

CBBGump::CBBGump(CObj* board, const char* name) : CGump(0, 0, nullptr, nullptr, 1, 0, 0) {
    label = "bulletinboard gump";
    gumpArt = ART;
    if (board && board->IsDynamic()) {
        boardSerial = static_cast<CDynamicObj*>(board)->serial;
        // The container code asks for the summary of every message that enters the board.
        if (board->IsContainer()) {
            auto* container = static_cast<CContainerObj*>(board);
            // The container keeps a window it already has; the board registers itself only when
            // there is none.
            if (!container->containerGump) container->containerGump.set(this);
        }
    }
    int32_t w = 0, h = 0;
    GetGumpArtSize(ART, &w, &h);
    FrameBitmap& b = newFrame(this, 0, w, h);
    width = std::max(w, 1);
    height = std::max(h, 1);
    stride = b.pitch;
    x = (BackBuffer.width - width) / 2;
    y = (BackBuffer.height - height) / 2;
    DrawGumpArt(CopySpanTransparent, ART, 0, 0, b.surface());
    const char* text = name ? name : "";
    const FontLineInfo info = FontManager::CalcInfo(NAME_FONT, text);
    // The title is centred on x = 240: a name 100 pixels wide starts at 190.
    FontManager::DrawString(b.surface(), 240 - info.width / 2, info.baseline - info.height / 2 + 47, NAME_FONT, TEXT_HUE,
                            text);
    thumb = new CThumbGump(356, 162, 1, 316, 2088);
    CGump::Link(thumb, this);
    // An empty list: position 0 of a range of 1, since Layout also never passes a range of zero.
    CThumbGump::SetPosition(thumb, 0, 1);
    CGump::Link(new CButtonGump(21, 171, 92, 250, CButtonGump::PUSH, 0, BBNewPostCallback, 0), this);
    CGump::Link(new CButtonGump(356, 144, 374, 156, CButtonGump::PUSH, 0, BBListUpCallback, 0), this);
    CGump::Link(new CButtonGump(356, 320, 374, 334, CButtonGump::PUSH, 0, BBListDownCallback, 0), this);
}

CBBLineGump* CBBGump::FindLine(uint32_t message) const {
    for (CBBLineGump* l : lines)
        if (l->messageSerial == message) return l;
    return nullptr;
}

// The lines that are not folded away, in the order of `lines`. A reply shows only while its
// parent's threadState is 1; a thread, or a line whose parent is not listed, always shows.
std::vector<CBBLineGump*> CBBGump::ShownLines() const {
    std::vector<CBBLineGump*> shown;
    for (CBBLineGump* l : lines) {
        const CBBLineGump* parent = l->parentSerial ? FindLine(l->parentSerial) : nullptr;
        if (!parent || parent->threadState == 1) shown.push_back(l);
    }
    return shown;
}

int32_t CBBGump::firstShownIndex() const {
    const std::vector<CBBLineGump*> shown = ShownLines();
    auto it = std::find(shown.begin(), shown.end(), firstShown);
    // A null or folded firstShown counts as row 0, so callers get a usable index even for an empty
    // list.
    return it == shown.end() ? 0 : int32_t(it - shown.begin());
}

// Places every line again from `lines`, firstShown and the thread states. It must follow any
// change to one of these, as nothing else sets a line's y or visibility.
void CBBGump::Layout() {
    const std::vector<CBBLineGump*> shown = ShownLines();
    // Folding a thread or removing lines can take the top row out of the shown ones; the list then
    // returns to its start.
    if (std::find(shown.begin(), shown.end(), firstShown) == shown.end())
        firstShown = shown.empty() ? nullptr : shown.front();
    const int32_t first = firstShownIndex();
    // Folded replies are not visited by the loop below, so all lines are hidden first.
    for (CBBLineGump* l : lines) l->SetVisible(false);
    for (size_t i = 0; i < shown.size(); ++i) {
        CBBLineGump* l = shown[i];
        l->y = LIST_TOP + (int32_t(i) - first) * BB_LINE_HEIGHT;
        l->SetVisible(l->y >= LIST_TOP && l->y + BB_LINE_HEIGHT <= LIST_BOTTOM);
    }
    // The range is the last index: five shown lines give 0 to 4. One line or none would give 0 or
    // less, so it is raised to 1.
    if (thumb) CThumbGump::SetPosition(thumb, first, std::max(int32_t(shown.size()) - 1, 1));
}

// Adds the header of one message, or refreshes the texts of a line that is already there. A known
// line keeps its place, its parent and its thread state.
void CBBGump::AddLine(uint32_t message, uint32_t parent, const char* poster, const char* subject, const char* time) {
    if (CBBLineGump* known = FindLine(message)) {
        known->SetText(poster, subject, time);
        return;
    }
    CBBLineGump* parentLine = parent ? FindLine(parent) : nullptr;
    if (parent && !parentLine)
        KVReport::warning("CBBGump::AddLine: message %08X replies to %08X, which has no line; shown as a thread\n",
                          message, parent);
    // Replies are narrower and start further right than threads. A reply without a listed parent
    // gets parentSerial 0 and is treated as a thread from then on.
    CBBLineGump* line = parentLine ? new CBBLineGump(this, message, parent, 129, 226)
                                   : new CBBLineGump(this, message, 0, LIST_LEFT, 246);
    line->SetText(poster, subject, time);
    CGump::Link(line, this);
    if (!parentLine) {
        lines.push_back(line);
    } else {
        // threadState is -1 without replies, 0 for a closed thread and 1 for an open one. The
        // first reply turns -1 into 0, so the thread starts closed and the new reply stays hidden
        // until it is opened.
        if (parentLine->threadState < 0) {
            parentLine->threadState = 0;
            parentLine->Render();
            // A message with replies may not be removed, so a reader that is already open on the
            // parent loses its button now.
            if (CBBMsgGump* reader = openReaderOf(parent)) reader->DropRemoveButton();
        }
        // After the parent's last reply.
        auto at = std::find(lines.begin(), lines.end(), parentLine) + 1;
        while (at != lines.end() && (*at)->parentSerial == parent) ++at;
        // Replies sit directly behind their parent, oldest arrival first: with A, A1, B listed, a
        // second reply to A goes in before B. The display order is this vector's order, so the
        // insertion place matters.
        lines.insert(at, line);
    }
    if (!firstShown) firstShown = line;
    Layout();
}

// Takes a message's line off the board and repairs what referred to it: the top row, its replies
// and its parent's marker. An unknown serial changes nothing.
void CBBGump::RemoveLine(uint32_t message) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](CBBLineGump* l) { return l->messageSerial == message; });
    if (it == lines.end()) return;
    CBBLineGump* line = *it;
    if (firstShown == line) {
        // The neighbours must be looked up while the line is still listed. The next shown line
        // takes over the top row, or the previous one if this was the last, or none if it was
        // alone.
        const std::vector<CBBLineGump*> shown = ShownLines();
        auto s = std::find(shown.begin(), shown.end(), line);
        firstShown = s != shown.end() && s + 1 != shown.end() ? *(s + 1)
                     : s != shown.end() && s != shown.begin() ? *(s - 1)
                                                              : nullptr;
    }
    lines.erase(it);
    for (CBBLineGump* l : lines)
        if (l->parentSerial == message) l->parentSerial = 0;
    if (line->parentSerial)
        if (CBBLineGump* parent = FindLine(line->parentSerial)) {
            // Counted after the erase, so the removed line itself is not found. Without other
            // replies the parent goes back to -1 and loses its marker.
            const bool more = std::any_of(lines.begin(), lines.end(),
                                          [&](CBBLineGump* l) { return l->parentSerial == parent->messageSerial; });
            if (!more) {
                parent->threadState = -1;
                parent->Render();
            }
        }
    // The line outlives this call's bookkeeping until it is destroyed; without a board its mouse
    // handlers do nothing to the list.
    line->board = nullptr;
    line->Destroy(1);
    Layout();
}

void CBBGump::ScrollBy(int32_t step) {
    const std::vector<CBBLineGump*> shown = ShownLines();
    const int32_t next = firstShownIndex() + step;
    // A step past either end is ignored rather than clamped. The last shown line can be scrolled
    // up to the top row.
    if (next < 0 || next >= int32_t(shown.size())) return;
    firstShown = shown[size_t(next)];
    Layout();
}

void CBBGump::OnScrollThumbMoved(int32_t position, int32_t trackLength, CGump*) {
    const std::vector<CBBLineGump*> shown = ShownLines();
    if (shown.empty() || trackLength <= 0) return;
    const int32_t index = std::clamp(int32_t(int64_t(position) * int64_t(shown.size()) / trackLength), 0,
                                     int32_t(shown.size()) - 1);
    firstShown = shown[size_t(index)];
    Layout();
}

void CBBGump::ComposePost(uint32_t replyTo, const char* subject) {
    // Serial 0 marks a message that does not exist on the server yet; replyTo is 0 for a new
    // thread. The last argument makes the window an editor.
    auto* editor = new CBBMsgGump(0, boardSerial, replyTo, PlayerName, subject, "Date/Time", {}, 1);
    CGump::Link(editor, nullptr);
}

void CBBGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    DrawFrame(rect);
    DrawChildren(rect);
}

// Pixels of value 0 are see-through in the frame and do not catch the mouse, so clicks beside the
// board's outline reach what lies behind it.
int32_t CBBGump::HitTest(int32_t hx, int32_t hy) { return WindowSteps::InsideFrame(*this, hx, hy) && frames[0]->at(hx, hy) != 0; }

void CBBGump::OnLButtonDown(int32_t px, int32_t py) { WindowSteps::StartDrag(*this, px, py); }

void CBBGump::OnMouseDrag(int32_t px, int32_t py) { WindowSteps::FollowDrag(*this, px, py); }

void CBBGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }

void CBBGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

void CBBGump::Close() {
    // The clean-up below runs once, even if closing is asked for again, including from within
    // DeleteContents. The base class is called each time.
    if (!closing) {
        closing = 1;
        // The lines forget the board before anything can ask it to remove them.
        for (CBBLineGump* l : lines) l->board = nullptr;
        lines.clear();
        // These pointers go before the contents are deleted, so a RemoveLine or Layout that
        // follows from the deletion finds an empty list and no thumb.
        firstShown = nullptr;
        thumb = nullptr;
        ClearBBMessagePending();
        CDynamicObj* obj = CObjectManager::FindObject(boardSerial);
        // The board's messages are fetched again when it opens next time.
        if (obj && obj->IsContainer()) CContainerObj::DeleteContents(static_cast<CContainerObj*>(obj));
    }
    CGump::Close();
}

// The button passes its owner as a plain CGump; the tests for life and type make the cast below
// valid. The other callbacks follow the same pattern.
void BBNewPostCallback(CGump* owner) {
    if (owner && owner->IsAlive() && owner->IsBBGump()) static_cast<CBBGump*>(owner)->ComposePost(0, "");
}

void BBListUpCallback(CGump* owner) {
    if (owner && owner->IsAlive() && owner->IsBBGump()) static_cast<CBBGump*>(owner)->ScrollBy(-1);
}

void BBListDownCallback(CGump* owner) {
    if (owner && owner->IsAlive() && owner->IsBBGump()) static_cast<CBBGump*>(owner)->ScrollBy(1);
}

// --- a header line ---

CBBLineGump::CBBLineGump(CBBGump* owner, uint32_t message, uint32_t parent, int32_t lx, int32_t w)
    : CGump(lx, 0, nullptr, nullptr, 1, w, BB_LINE_HEIGHT), board(owner), messageSerial(message),
      parentSerial(parent) {
    label = "bbline gump";
    // The line starts at y = 0; the board's Layout gives it its row.
    newFrame(this, 0, w, BB_LINE_HEIGHT);
    stride = frames[0]->pitch;
}

// Null texts count as empty, and long ones are cut to the limits that the message window uses as
// well.
void CBBLineGump::SetText(const char* p, const char* s, const char* t) {
    poster = cut(p ? p : "", CBBMsgGump::POSTER_CHARS);
    subject = cut(s ? s : "", CBBMsgGump::SUBJECT_CHARS);
    time = cut(t ? t : "", CBBMsgGump::POSTER_CHARS);
    Render();
}

void CBBLineGump::Render() {
    FrameBitmap& b = *frames[0];
    // Clears the old text and marker to the see-through value, since the drawing below only adds
    // pixels.
    std::fill(b.pixels.begin(), b.pixels.end(), uint16_t(0));
    DrawGumpArt(CopySpanTransparent, 5411, 18, 0, b.surface());
    char text[256];
    // Overlong text is cut by the buffer at 255 characters, and what is wider than the line is
    // shortened when drawn.
    std::snprintf(text, sizeof text, "%s - %s [%s]", poster.c_str(), subject.c_str(), time.c_str());
    const FontLineInfo info = FontManager::CalcInfo(LINE_FONT, text);
    FontManager::DrawStringBufEllips(b.surface(), GumpArtWidth(5411) + 24, (BB_LINE_HEIGHT - info.height) / 2 + info.baseline,
                                     LINE_FONT, TEXT_HUE, text);
    // The marker shows only on lines with replies: art 55 for a closed thread, 56 for an open one.
    if (threadState >= 0) DrawGumpArt(CopySpanTransparent, threadState ? 56 : 55, 0, 0, b.surface());
}

void CBBLineGump::ToggleThread() {
    // A line without replies has nothing to open, and a line without a board has no list to lay
    // out.
    if (threadState < 0 || !board) return;
    threadState = threadState ? 0 : 1;
    Render();
    board->Layout();
}

void CBBLineGump::Draw(const ScreenRect& rect) {
    if (visible) DrawFrame(rect);
}

int32_t CBBLineGump::HitTest(int32_t hx, int32_t hy) { return WindowSteps::InsideFrame(*this, hx, hy); }

void CBBLineGump::OnLButtonDown(int32_t px, int32_t py) {
    // The press also counts as a press on the board, which comes to the front as a whole.
    if (board) CGump::BringToFront(board, 0);
    mouseDown = 1;
    moved = 0;
    pressX = px;
    pressY = py;
    CountPress(&clickState, &clickTime);
}

void CBBLineGump::OnMouseDrag(int32_t px, int32_t py) {
    if (!mouseDown || !board) return;
    // A shift of up to 4 pixels still counts as a click; at 5 it becomes a drag, and the click
    // counted so far is dropped.
    if (!moved && (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
        moved = 1;
        clickState = 0;
    }
    // The drag moves the board and the line with it. The press point is therefore kept unchanged
    // as the spot that stays under the pointer.
    if (moved) CGump::MoveBy(board, px - pressX, py - pressY, 1);
}

void CBBLineGump::OnHoverTick() {
    // A single click takes effect only once the time for a second one has run out, so a double
    // click on the marker requests the message without also toggling the thread.
    if (!ExpireFirstClick(&clickState, clickTime, mouseDown, &longPress) || mouseDown) return;
    // A single click on the marker opens or closes the thread.
    if (pressX < 22 || (pressX < GumpArtWidth(5401) && pressY < GumpArtHeight(5401))) ToggleThread();
}

void CBBLineGump::OnLButtonUp(int32_t, int32_t) {
    // A moved line counts as a long press: neither is a click.
    longPress = longPress || moved;
    moved = 0;
    const bool doubleClick = ReleaseCountedPress(&mouseDown, &longPress, &clickState);
    MouseManager::ReleaseCaptureOf(this);
    if (!doubleClick) return;
    // One request at a time: while an answer is awaited, further double clicks are ignored until
    // it comes or BB_REQUEST_TIMEOUT_MS has passed.
    if (!board || !BBRequestAllowed()) return;
    sendBoardRequest(3, board->boardSerial, messageSerial);
    BBMessagePending = true;
    // Set after sending and read when the body arrives; the reader needs it to answer into the
    // right thread.
    BBReplyParent = parentSerial;
    g_pendingSince = plat::getTickCount();
}

void CBBLineGump::OnRButtonUp(int32_t lx, int32_t ly) {
    MouseManager::ReleaseCaptureOf(this);
    // The line frees the mouse it captured and lets the board handle the release, so a right click
    // on a line acts on the whole board.
    if (board) board->OnRButtonUp(lx, ly);
}

// --- the reader and editor ---

CBBMsgGump::CBBMsgGump(uint32_t message, uint32_t board, uint32_t reply, const char* p, const char* s, const char* t,
                       const std::vector<std::string>& text, int32_t mayEdit)
    : CGump(100, 100, nullptr, nullptr, 2, 0, 0), messageSerial(message), boardSerial(board), replyTo(reply),
      editable(mayEdit) {
    label = "bbmsg gump";
    poster = cut(p ? p : "", POSTER_CHARS);
    subject = cut(s ? s : "", SUBJECT_CHARS);
    time = cut(t ? t : "", POSTER_CHARS);
    for (const std::string& line : text) {
        // Lines beyond MAX_LINES are left out, so the body keeps the limit that the editor and
        // Post rely on.
        if (body.size() >= MAX_LINES) break;
        body.push_back(cut(line, LINE_CHARS));
    }
    width = std::max(GumpArtWidth(FRAME_ART), 1);
    height = HEIGHT;
    lineHeight = std::max(FontManager::CalcInfo(LINE_FONT, "Aq").height, 1);
    // Needs the texts, the width and the height set above, and sets bodyBottom, from which the
    // thumb and the arrows below are placed.
    drawBackground();
    const int32_t h2094 = GumpArtHeight(2094);
    if (editable) {
        // The field starts 4 pixels after its label: a label 50 pixels wide puts it at 84, and it
        // ends at BODY_RIGHT.
        const int32_t vx = 30 + FontManager::CalcInfo(LABEL_FONT, "Subject:").width + 4;
        subjectField = new CInputControlGump(vx, 76, BODY_RIGHT - vx, 16, CInputControlGump::TEXT, 60, LINE_FONT,
                                             TEXT_HUE, 1, 0, 0, subject.c_str());
        subjectField->caret = subjectField->TextLength();
        CGump::Link(subjectField, this);
        // Typing starts in the subject; the body takes keys only after a click into it.
        CGumpManager::SetFocusGump(subjectField);
    }
    thumb = new CThumbGump(254, 120, 1, bodyBottom, 2088);
    CGump::Link(thumb, this);
    CThumbGump::SetPosition(thumb, 0, 1);
    CGump::Link(new CButtonGump(246, 106, CButtonGump::REPEAT, 0, BBMsgUpCallback, 2084, 2084, 0), this);
    downArrow = new CButtonGump(246, bodyBottom - 2, CButtonGump::REPEAT, 0, BBMsgDownCallback, 2085, 2085, 0);
    CGump::Link(downArrow, this);
    resizeHandle = new CButtonGump(139, height - h2094 - 3, CButtonGump::PUSH, 0, BBMsgResizeCallback, 2094, 2094, 0);
    resizeHandle->hoverArt = 2095;
    CGump::Link(resizeHandle, this);
    const int32_t buttonY = height - h2094 - 24;
    if (editable) {
        button(this, 37, buttonY, 2182, BBPostCallback);
    } else {
        replyButton = button(this, 37, buttonY, 2180, BBReplyCallback);
        // Only the player's own message without replies can be removed.
        const CBBGump* boardGump = FindBBGump(boardSerial);
        const bool replied =
            boardGump && std::any_of(boardGump->lines.begin(), boardGump->lines.end(),
                                     [&](const CBBLineGump* l) { return l->parentSerial == messageSerial; });
        // Ownership is judged by comparing the poster's name with the player's. If the board
        // window is not open, no replies are known and the name alone decides.
        if (poster == PlayerName && !replied) removeButton = button(this, 235, buttonY, 2181, BBRemoveCallback);
    }
    RenderBody();
}

// Builds both frames for the current height: frame 1 keeps the empty window with its header, frame
// 0 is what is shown. Frame 0 is blank afterwards, so RenderBody must follow.
void CBBMsgGump::drawBackground() {
    FrameBitmap& back = newFrame(this, 1, width, height);
    newFrame(this, 0, width, height);
    stride = back.pitch;
    const int32_t h2094 = GumpArtHeight(2094);
    // The body ends above the lower rule and the buttons: a height of 400 with the handle art 20
    // pixels tall gives 330.
    bodyBottom = height - h2094 - 50;
    DrawVerticalFrame(FRAME_ART, 1, back, 0, 0);
    if (editable) DrawGumpArt(CopySpanTransparent, 2179, 97, 12, back.surface());
    DrawGumpArt(CopySpanTransparent, 2091, 30, 34, back.surface());
    DrawGumpArt(CopySpanTransparent, 2091, 30, height - h2094 - 48, back.surface());
    // Clipping at BODY_RIGHT keeps long names and the last tile of the rule inside the frame.
    const Surface labels = ClippedSurface(back.surface(), ScreenRect{0, 0, BODY_RIGHT, height - 1});
    const int32_t lb = FontManager::CalcInfo(LABEL_FONT, "Aq").baseline;
    const int32_t vb = FontManager::CalcInfo(LINE_FONT, "Aq").baseline;
    const struct {
        const char* name;
        int32_t y;
        const std::string* value;
    } rows[] = {{"Author:", 40, &poster}, {"Time:", 56, &time}, {"Subject:", 72, &subject}};
    for (const auto& row : rows) {
        FontManager::DrawString(labels, 30, lb + row.y, LABEL_FONT, LABEL_HUE, row.name);
        const int32_t vx = 30 + FontManager::CalcInfo(LABEL_FONT, row.name).width + 4;
        // An editor's subject is its input field, not a drawn value.
        if (!(editable && row.value == &subject))
            FontManager::DrawStringBufEllips(labels, vx, vb + row.y + 6, LINE_FONT, TEXT_HUE, row.value->c_str());
    }
    // The width test ends the loop when art 2101 has no width; dx would otherwise never advance.
    for (int32_t dx = 30; dx < BODY_RIGHT && GumpArtWidth(2101) > 0; dx += GumpArtWidth(2101))
        DrawGumpArt(CopySpanTransparent, 2101, dx, 110, labels);
}

// Changes the height only; the other two sizes are ignored. Clamps it, moves the lower controls,
// redraws the frames and keeps the cursor's line in view.
void CBBMsgGump::Resize(int32_t, int32_t newHeight, int32_t) {
    const int32_t h = std::clamp(newHeight, MIN_HEIGHT, MAX_HEIGHT);
    const int32_t dh = h - height, oldH = height;
    if (dh == 0) return;
    // The thumb's track end, the down arrow, the buttons and the handle follow the bottom;
    // the header, the subject field and the up arrow stay.
    for (CGump* child = firstChild; child; child = child->nextSibling) {
        if (!ValidGump(child, __LINE__)) break;
        // Growing from 400 to 450 moves a button at y = 350 to 400 and leaves the subject field at
        // 76. The thumb is left out because its y shows the scroll position; only the end of its
        // track changes.
        if (child != thumb && child->y > oldH / 2) child->y += dh;
    }
    height = h;
    drawBackground();
    if (thumb) thumb->maxY = std::max(bodyBottom - thumb->height, thumb->minY);
    const int32_t rows = std::max((bodyBottom - BODY_TOP) / lineHeight, 1);
    firstLine = std::clamp(firstLine, 0, std::max(int32_t(body.size()) - 1, 0));
    if (editable && cursorLine >= firstLine + rows) firstLine = cursorLine - rows + 1;
    RenderBody();
}

void CBBMsgGump::RenderBody() {
    FrameBitmap& front = *frames[0];
    // Copying the prepared background wipes the old text and cursor in one step; both frames have
    // the same size.
    front.pixels = frames[1]->pixels;
    const Surface area = ClippedSurface(front.surface(), ScreenRect{BODY_LEFT, BODY_TOP, BODY_RIGHT, bodyBottom});
    const int32_t b = FontManager::CalcInfo(LINE_FONT, "Aq").baseline;
    for (int32_t i = firstLine; i < int32_t(body.size()); ++i) {
        const int32_t top = BODY_TOP + (i - firstLine) * lineHeight;
        // A line that would be cut at the bottom edge is not drawn at all.
        if (top + lineHeight > bodyBottom) break;
        FontManager::DrawStringBufEllips(area, BODY_LEFT, top + b, LINE_FONT, TEXT_HUE, body[size_t(i)].c_str());
    }
    // The cursor belongs to the body and shows only while the window itself has the focus, not its
    // subject field.
    if (editable && CGumpManager::focusGump == this && cursorLine >= firstLine) {
        const int32_t top = BODY_TOP + (cursorLine - firstLine) * lineHeight;
        // The cursor may stand one line past the last one, where typing adds a line; that line
        // counts as empty.
        const char* line = size_t(cursorLine) < body.size() ? body[size_t(cursorLine)].c_str() : "";
        FontManager::DrawString(area, BODY_LEFT + FontManager::GetWidthN(LINE_FONT, cursorColumn, line), top + b,
                                LINE_FONT, CURSOR_HUE, "_");
    }
    if (thumb) CThumbGump::SetPosition(thumb, firstLine, std::max(int32_t(body.size()), 1));
}

void CBBMsgGump::DropRemoveButton() {
    // The pointer is cleared either way, so a second reply arriving later finds nothing to
    // destroy.
    if (removeButton && removeButton->IsAlive()) removeButton->Destroy(1);
    removeButton = nullptr;
}

void CBBMsgGump::Scroll(int32_t step) {
    const int32_t next = firstLine + step;
    // The last line may become the first shown, and an empty body stays at 0.
    if (next < 0 || next >= std::max(int32_t(body.size()), 1)) return;
    firstLine = next;
    RenderBody();
}

void CBBMsgGump::Reply() {
    CBBGump* board = FindBBGump(boardSerial);
    if (!board || !messageSerial) return;
    char text[CBBMsgGump::SUBJECT_CHARS + 1];
    std::snprintf(text, sizeof text, "RE: %s", subject.c_str());
    // Answers go to the thread and not to the reply being read, so threads stay one level deep:
    // answering B, itself a reply to A, posts a reply to A. The buffer cuts the subject with its
    // prefix to SUBJECT_CHARS.
    board->ComposePost(replyTo ? replyTo : messageSerial, text);
}

void CBBMsgGump::Remove() {
    if (!boardSerial || !messageSerial) return;
    // Only asks the server; the line and this window stay as they are here.
    sendBoardRequest(6, boardSerial, messageSerial);
}

void CBBMsgGump::Post() {
    // The field holds what the player typed; `subject` is the text the editor was opened with and
    // serves when there is no field.
    const std::string text = subjectField && subjectField->IsAlive() ? subjectField->text : subject;
    std::vector<const char*> lines;
    for (const std::string& l : body) lines.push_back(l.c_str());
    SendOnCurrentSocket<Msg{0x71}, MAX_POST>([&](MessageWriter& m) {
        // The pointers in `lines` borrow from `body`, which must not change before the packet is
        // built. The count goes out as one byte, so MAX_LINES must not exceed 255.
        BuildBulletinPostPacket(m, 5, boardSerial, replyTo, text.c_str(), lines.data(), uint8_t(lines.size()));
    });
    Destroy(1);
}

void CBBMsgGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    // Frame 1 is the stored background and not a second picture to show.
    currentFrame = 0;
    DrawFrame(rect);
    DrawChildren(rect);
}

int32_t CBBMsgGump::HitTest(int32_t hx, int32_t hy) { return WindowSteps::InsideFrame(*this, hx, hy) && frames[0]->at(hx, hy) != 0; }

void CBBMsgGump::OnLButtonDown(int32_t px, int32_t py) {
    CGump::BringToFront(this, 1);
    // In an editor, a press inside the body sets the cursor; any other press starts a drag of the
    // window.
    if (editable && px >= BODY_LEFT && px <= BODY_RIGHT && py >= BODY_TOP && py <= bodyBottom) {
        CGumpManager::ReleaseFocusGump();
        CGumpManager::SetFocusGump(this);
        cursorLine = std::min(firstLine + (py - BODY_TOP) / lineHeight, int32_t(body.size()));
        // In a full body there is no line after the last, so the cursor stays on the last one.
        cursorLine = std::min(cursorLine, int32_t(MAX_LINES) - 1);
        const char* line = size_t(cursorLine) < body.size() ? body[size_t(cursorLine)].c_str() : "";
        cursorColumn = FontManager::CharsInWidth(LINE_FONT, line, px - BODY_LEFT);
        RenderBody();
        return;
    }
    dragging = 1;
    dragX = px;
    dragY = py;
}

void CBBMsgGump::OnMouseDrag(int32_t px, int32_t py) { WindowSteps::FollowDrag(*this, px, py); }

void CBBMsgGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }

void CBBMsgGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

// The body as the shared editing steps see them: one page of at most MAX_LINES lines.
struct CBBMsgGump::TextBody {
    // Borrowed for the length of one call: each use builds a fresh TextBody around the window,
    // which holds all the state.
    CBBMsgGump& editor;

    // The shared steps work with pages; page 0 is the only one here, and null stands for the rest.
    std::vector<std::string>* Lines(uint16_t page, bool) { return page == 0 ? &editor.body : nullptr; }
    int32_t PageLimit() const { return int32_t(MAX_LINES); }
    bool Fits(const std::string& line) const {
        // A line must keep to the character limit as well as the pixel width, with 2 pixels to
        // spare. Narrow letters reach the first limit, wide ones the second.
        return line.size() <= LINE_CHARS &&
               FontManager::CalcInfo(LINE_FONT, line.c_str()).width <= BODY_RIGHT - BODY_LEFT - 2;
    }
    bool PageShown(uint16_t page) const { return page == 0; }
    void ShowPage(uint16_t) {}
    void Edited(uint16_t) {}
    bool MayAddLine() const { return editor.body.size() < MAX_LINES; }
    void PageKeyAgain(bool) {}
    uint16_t CursorPage() const { return 0; }
    void PutCursor(uint16_t, int32_t line, int32_t column) {
        editor.cursorLine = line;
        editor.cursorColumn = column;
    }
    // Given out as references, so the editing steps move the window's cursor directly.
    int32_t& Line() { return editor.cursorLine; }
    int32_t& Column() { return editor.cursorColumn; }
};

// Refits the text from the given line by the rules in TextBody. It does not redraw; the caller
// does that.
void CBBMsgGump::WrapBodyLine(int32_t line) {
    TextBody text{*this};
    LineEditSteps::Reflow(text, 0, line);
}

int32_t CBBMsgGump::OnKey(int32_t key) {
    // Returns 0 for a key it did not use. Readers and an editor whose subject field has the focus
    // take none.
    if (!editable || CGumpManager::focusGump != this) return 0;
    TextBody text{*this};
    if (!LineEditSteps::OnKey(text, key, LINE_FONT)) return 0;
    // The first shown line follows the cursor.
    const int32_t rows = std::max((bodyBottom - BODY_TOP) / lineHeight, 1);
    if (cursorLine < firstLine) firstLine = cursorLine;
    if (cursorLine >= firstLine + rows) firstLine = cursorLine - rows + 1;
    RenderBody();
    return 1;
}

void CBBMsgGump::Close() {
    // The pointers to the controls go before the base class closes the window. Methods such as
    // Resize, Post and DropRemoveButton test them for null and so do not touch a control that is
    // going away.
    subjectField = nullptr;
    thumb = nullptr;
    removeButton = replyButton = nullptr;
    downArrow = resizeHandle = nullptr;
    CGump::Close();
}

void BBMsgResizeCallback(CGump* owner) {
    if (!owner || !owner->IsAlive() || !owner->IsBBMsgGump()) return;
    // Only the height changes: from the minimum down to 20 pixels above the screen's bottom.
    const int32_t room = std::min(BackBuffer.height - owner->y - 20, CBBMsgGump::MAX_HEIGHT);
    // The outline's least and greatest width are both the present one. With a screen 600 high and
    // the window at y = 100, the height may reach 480, or MAX_HEIGHT if that is less; Resize
    // clamps once more.
    auto* outline = new CResizeGump(owner->x, owner->y, owner->width, owner->height, owner->width,
                                    CBBMsgGump::MIN_HEIGHT, owner->width, room, owner, 0);
    CGump::Link(outline, nullptr);
}

void BBMsgUpCallback(CGump* owner) {
    if (owner && owner->IsAlive() && owner->IsBBMsgGump()) static_cast<CBBMsgGump*>(owner)->Scroll(-1);
}

void BBMsgDownCallback(CGump* owner) {
    if (owner && owner->IsAlive() && owner->IsBBMsgGump()) static_cast<CBBMsgGump*>(owner)->Scroll(1);
}

void BBReplyCallback(CGump* owner) {
    if (owner && owner->IsAlive() && owner->IsBBMsgGump()) static_cast<CBBMsgGump*>(owner)->Reply();
}

void BBRemoveCallback(CGump* owner) {
    if (owner && owner->IsAlive() && owner->IsBBMsgGump()) static_cast<CBBMsgGump*>(owner)->Remove();
}

void BBPostCallback(CGump* owner) {
    if (owner && owner->IsAlive() && owner->IsBBMsgGump()) static_cast<CBBMsgGump*>(owner)->Post();
}

// --- the board message ---

namespace {

// A length byte (counting the terminator) and that many bytes, read as a text that ends at
// its first zero; false when they run past the message.
bool countedText(ByteReader& r, std::string& out) {
    const uint8_t n = r.u8();
    // The length is checked before any byte is looked at. A length of 0 is valid and gives an
    // empty text.
    if (!r.ok() || !r.has(n)) return false;
    const char* start = reinterpret_cast<const char*>(r.current());
    size_t len = 0;
    while (len < n && start[len]) ++len;
    out.assign(start, len);
    // Skips the counted length and not the text's own, so the next field is found even when the
    // zero comes early: 6 followed by "Bob", a zero and two more bytes gives "Bob" and moves on by
    // all six.
    r.skip(n);
    return true;
}

// Returns nothing, so the handler can report and leave in one statement.
void dropped(const char* what, int32_t length) {
    KVReport::error("PacketManager::HandleBulletinBoard: the %s runs past the message of %d bytes; dropped\n", what,
                    length);
}

} // namespace

namespace PacketManager {

void HandleBulletinBoard(const uint8_t* message, int32_t length) {
    // The fields start at offset 3; the action byte and the board's serial come first in every
    // form of this message.
    ByteReader r = MessageFields(message, length, 3);
    const uint8_t action = r.u8();
    const uint32_t board = r.u32be();
    if (!r.ok()) return dropped("header", length);
    switch (action) {
    // Action 0 opens a board, or brings it forward if it is open already, so there is one window
    // for each serial.
    case 0: {
        // The name ends at its zero or at the message's end, at most 30 bytes.
        const size_t n = std::min<size_t>(r.remaining(), 30);
        std::string name(reinterpret_cast<const char*>(r.current()), n);
        name = name.substr(0, name.find('\0'));
        name = cut(name, CBBMsgGump::POSTER_CHARS);
        CDynamicObj* obj = CObjectManager::FindObject(board);
        if (!obj) return;
        // A board holds its messages and closes with them: an object that holds nothing would
        // leave it open over the next world, posting under that object's serial there.
        if (!obj->IsContainer()) {
            KVReport::error("PacketManager::HandleBulletinBoard: %08X is no container, no board opened\n", board);
            return;
        }
        if (CBBGump* open = FindBBGump(board)) {
            CGump::BringToFront(open, 0);
            CGump::ClampToScreen(open);
            return;
        }
        CGump::Link(new CBBGump(obj, name.c_str()), nullptr);
        return;
    }
    // Action 1 brings the header of one message. All fields are read before anything is changed,
    // so a short message leaves the board as it was.
    case 1: {
        const uint32_t serial = r.u32be();
        const uint32_t parent = r.u32be();
        std::string poster, subject, time;
        if (!r.ok() || !countedText(r, poster) || !countedText(r, subject) || !countedText(r, time))
            return dropped("summary", length);
        CDynamicObj* obj = CObjectManager::FindObject(board);
        CBBGump* gump = FindBBGump(board);
        // A line needs an open board and an object for the message; a summary that comes after the
        // board was closed is dropped quietly.
        if (!obj || !obj->IsContainer() || !gump || !CObjectManager::FindObject(serial)) return;
        gump->AddLine(serial, parent, poster.c_str(), subject.c_str(), time.c_str());
        return;
    }
    // Action 2 brings a whole message and opens a reader for it, ending the wait that the double
    // click began.
    case 2: {
        const uint32_t serial = r.u32be();
        std::string poster, subject, time;
        if (!r.ok() || !countedText(r, poster) || !countedText(r, subject) || !countedText(r, time))
            return dropped("body", length);
        r.skip(4); // the poster's body graphic and hue: not shown
        const uint8_t worn = r.u8();
        // Entries of 4 bytes each, not shown; they are skipped to reach the line count. The check
        // after it covers all the skips since the header texts.
        r.skip(size_t(worn) * 4);
        const uint8_t count = r.u8();
        if (!r.ok()) return dropped("body", length);
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < count; ++i) {
            std::string line;
            if (!countedText(r, line)) return dropped("body text", length);
            // Lines past MAX_LINES are still read and checked but not kept.
            if (lines.size() < CBBMsgGump::MAX_LINES) lines.push_back(std::move(line));
        }
        // Must be copied before the next call, which sets it to zero.
        const uint32_t replyParent = BBReplyParent;
        ClearBBMessagePending();
        // The reader belongs to the board that holds the message.
        CDynamicObj* item = CObjectManager::FindObject(serial);
        // The object that contains the message names the board. If the message or its parent is
        // unknown, the serial from the packet is used.
        const uint32_t holder = item && item->parent ? item->parent->serial : board;
        CGump::Link(new CBBMsgGump(serial, holder, replyParent, poster.c_str(), subject.c_str(), time.c_str(), lines, 0),
                    nullptr);
        return;
    }
    default:
        return;
    }
}

} // namespace PacketManager
