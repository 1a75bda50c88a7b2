/*
 * Runs the GM chat window, which carries one session over the messenger connection and borrows the
 * player chat window's art, size limits and mouse helpers. The constructor builds the child gumps,
 * places them with Layout, links the window, enters it in CGumpManager::gmChatGump and reports the
 * session as open; Close clears that entry and reports the session as closed. Typed lines leave
 * through OnTextEntered, and lines to show come in through GMChatAddLine, which finds the window
 * by the same entry. Each command sent starts with the session text, so the session id and name
 * must stay as they were set.
 */
#include "messenger/GMChatGump.h"

#include <algorithm>

#include "core/Settings.h"
#include "messenger/ChatMessages.h"
#include "messenger/Messenger.h"
#include "net/CGMSSock.h"
#include "net/LanguageTranslationServer.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/MouseManager.h"

// OpenGMChatGump reads this when it builds a window; an x of -1 stands for no stored place and
// gives a 640 x 480 window at 0, 0.
ChatPlacement g_gmChatPlacement;

namespace {

// Made at 0, 0 and linked to the parent at once; Layout gives the real position later.
CButtonGump* button(CGump* parent, int32_t normal, int32_t pressed, ButtonCallback callback) {
    auto* b = new CButtonGump(0, 0, CButtonGump::PUSH, 0, callback, normal, pressed, 0);
    CGump::Link(b, parent);
    return b;
}

std::u16string decimal(int32_t value) {
    const std::string text = std::to_string(value);
    // Copying char by char is enough, as to_string of an integer yields plain ASCII digits and
    // perhaps a minus.
    return std::u16string(text.begin(), text.end());
}

} // namespace

GMChatTextBox::GMChatTextBox(CGump* parent, bool wrap, int32_t lineLimit, int32_t boxId, int32_t background)
    : ChatTextBox(parent, wrap, false, lineLimit, boxId, background) {
    fixedSpaceWidth = SPACE_WIDTH;
}

GMChatGump* GMChatGump::Current() {
    return CGumpManager::gmChatGump && CGumpManager::gmChatGump->IsGMChatGump() ? static_cast<GMChatGump*>(CGumpManager::gmChatGump) : nullptr;
}

GMChatGump::GMChatGump(int32_t gx, int32_t gy, int32_t w, int32_t h, int32_t session, const char16_t* name) {
    label = "GMChatGump";
    x = gx;
    y = gy;
    // The size may come from a stored placement, so it is brought into the chat window's limits
    // here, as Resize does for later changes. The stride has to follow the width in both places.
    width = std::clamp(w, ChatGump::MIN_WIDTH, ChatGump::MAX_SIZE);
    height = std::clamp(h, ChatGump::MIN_HEIGHT, ChatGump::MAX_SIZE);
    stride = width;
    sessionId = session;
    gmName = name ? name : u"";
    SetFrameCount(2);
    DrawChatWindowPicture(this, ChatGump::PICTURE_ART);

    for (GMChatBorder*& b : borders) b = new GMChatBorder(this);
    // The boxes are told apart by their ids: 0 for the title, 2 for the input, 1 for the text.
    // OnTextScrolled relies on 1 being the text box.
    titleBox = new GMChatTextBox(this, false, 1, 0, ChatColorConferenceMenuBackground);
    inputBox = new GMChatTextBox(this, true, 12, 2, ChatColorInputBackground);
    textBox = new GMChatTextBox(this, true, 256, 1, ChatColorTextBackground);
    textScrollBar = new GMChatScrollBar(this);
    // The grip puts up the chat window's resize outline.
    resizeButton = button(this, ChatGump::GRIP_ART, ChatGump::GRIP_ART, StartGMChatResizeCallback);
    closeButton = button(this, ChatGump::CLOSE_ART, ChatGump::CLOSE_ART + 1, CloseGumpCallback);
    minimizeButton = button(this, ChatGump::MINIMIZE_ART, ChatGump::MINIMIZE_ART + 1, CGump::Minimize);

    titleBox->AddLine(u"KELVARN ONLINE GM CHAT", ChatColorSystemMessage, ChatColorSystemMessage, -1, -1, nullptr);
    textBox->AddLine(u"Welcome to Kelvarn Online GM chat!", ChatColorSystemMessage, ChatColorSystemMessage, -1, -1,
                     nullptr);
    // Gives the input box an empty line from the start, so that OnChildPicked has a last line to
    // append to.
    inputBox->AddLine(u"", ChatColorInput, ChatColorInput, -1, -1, nullptr);

    // Has to follow the creation of all children, as Layout uses the borders, buttons, boxes and
    // scroll bar without null checks.
    Layout();
    Link(this, nullptr);
    CGumpManager::gmChatGump = this;
    SendMessengerCommand(MSG_CMD_CHAT_OPEN, sessionText().c_str());
}

GMChatGump::~GMChatGump() {
    // Covers a window destroyed without Close. The comparison keeps an entry that already belongs
    // to another window.
    if (CGumpManager::gmChatGump == this) CGumpManager::gmChatGump = nullptr;
}

void StartGMChatResizeCallback(CGump* window) { StartChatResizeCallback(window); }

void GMChatGump::Close() {
    // A window that is no longer alive stops here, so the close command is not sent for it again.
    if (!IsAlive()) return;
    if (CGumpManager::gmChatGump == this) CGumpManager::gmChatGump = nullptr;
    // A translation still under way must not reach the box once it is gone.
    if (textBox) LanguageTranslationServer::forgetUserData(textBox);
    SendMessengerCommand(MSG_CMD_CHAT_CLOSE, sessionText().c_str());
    CGump::Close();
}

// For session 12 and the name "Ann" this gives "12 Ann", the opening of every command this window
// sends.
std::u16string GMChatGump::sessionText() const { return decimal(sessionId) + u" " + gmName; }

// ---- placement ---------------------------------------------------------------------------

int32_t GMChatGump::SplitY() const { return std::max(height - BOTTOM_PANE_HEIGHT, MIN_SPLIT_Y); }

void GMChatGump::Layout() {
    // H and V are the thicknesses of the horizontal and vertical frame art, A and B the width and
    // height of the scroll arrow. B also serves as the height of the title row.
    const int32_t H = GumpArtHeight(ChatGump::FRAME_H_ART), V = GumpArtWidth(ChatGump::FRAME_V_ART);
    const int32_t A = GumpArtWidth(ChatGump::ARROW_ART), B = GumpArtHeight(ChatGump::ARROW_ART);
    // The split is worked out from the height on each call and not stored, so a resize moves it
    // along.
    const int32_t sy = SplitY();
    const int32_t closeW = closeButton->width, minimizeW = minimizeButton->width;
    borders[0]->Resize(false, ChatGump::FRAME_H_ART, 0, 0, width);
    borders[1]->Resize(false, ChatGump::FRAME_H_ART, 0, height - H, width);
    borders[2]->Resize(false, ChatGump::FRAME_H_ART, V, H + B, width - 2 * V);
    borders[3]->Resize(false, ChatGump::FRAME_H_ART, V, sy, width - 2 * V);
    borders[4]->Resize(true, ChatGump::FRAME_V_ART, 0, H, height - 2 * H);
    borders[5]->Resize(true, ChatGump::FRAME_V_ART, width - V, H, height - 2 * H);
    borders[6]->Resize(true, ChatGump::HEADER_STRIP_ART, V, H, B);
    closeButton->x = width - closeW - V, closeButton->y = H;
    minimizeButton->x = width - closeW - minimizeW - V, minimizeButton->y = H;
    resizeButton->x = width - resizeButton->width - V, resizeButton->y = height - resizeButton->height - H;
    titleBox->SetRect(V, H, width - 2 * V - closeW - minimizeW, B);
    textScrollBar->SetGeometry(V, 2 * H + B, sy - 2 * H - B);
    // The text box ends where the split border begins: with H 4, B 16 and a split at 300 it starts
    // at 24 and is 276 high. On the left it leaves room for the scroll bar and a gap of 2.
    textBox->SetRect(A + V + 2, B + 2 * H, width - 2 * V - A - 2, sy - 2 * H - B);
    inputBox->SetRect(V, sy + H, width - 2 * V, height - 2 * H - sy);
}

void GMChatGump::Resize(int32_t w, int32_t h, int32_t) {
    width = std::clamp(w, ChatGump::MIN_WIDTH, ChatGump::MAX_SIZE);
    height = std::clamp(h, ChatGump::MIN_HEIGHT, ChatGump::MAX_SIZE);
    stride = width;
    Layout();
}

// ---- contents ----------------------------------------------------------------------------

void GMChatGump::AddLine(const char16_t* text, int32_t type, int32_t first, int32_t last, const char* tag) {
    int32_t colour = 0, highlight = 0;
    ChatTypeColours(type, &colour, &highlight);
    textBox->AddLine(text, colour, highlight, first, last, tag);
}

// ---- drawing and hit testing -------------------------------------------------------------

void GMChatGump::Draw(const ScreenRect& rect) { DrawChatWindow(this, rect); }
int32_t GMChatGump::HitTest(int32_t hx, int32_t hy) { return HitTestChatWindow(this, hx, hy); }
void GMChatGump::SaveUnder(const ScreenRect& rect) { SaveUnderChatWindow(this, rect); }

CGump* GMChatGump::GetGumpAt(int32_t gx, int32_t gy, CGump* exclude) {
    if (!HitTest(gx, gy)) return nullptr;
    // A minimized window answers for itself, because its children keep their full-size places and
    // could otherwise be hit.
    if (minimized) return this;
    return CGump::GetGumpAt(gx, gy, exclude);
}

// ---- mouse and keys ----------------------------------------------------------------------

void GMChatGump::OnLButtonDown(int32_t px, int32_t py) {
    // The press state lives in this window's fields and is passed by address; OnHoverTick and
    // OnLButtonUp work on the same fields.
    ChatWindowPress(this, px, py, CGumpManager::focusGump == this, &pressed, &clickCount, &firstClickTick);
}

// A first click held past the double-click time becomes a drag.
void GMChatGump::OnHoverTick() { ExpireFirstClick(&clickCount, firstClickTick, pressed, &dragging); }

void GMChatGump::OnMouseDrag(int32_t px, int32_t py) {
    if (pressed) MoveBy(this, px - dragX, py - dragY, 1);
}

// The old focus is released before this window takes it. The window, not the input box, becomes
// the focus gump, which is why OnKey and OnFocusLost pass their calls on to the box.
void GMChatGump::focusInput() {
    CGumpManager::ReleaseFocusGump();
    CGumpManager::SetFocusGump(this);
    inputBox->BeginEdit();
}

void GMChatGump::OnLButtonUp(int32_t px, int32_t py) {
    if (!ChatWindowRelease(this, &pressed, &dragging, &clickCount, &newTextFlag, ChatGump::PICTURE_ART)) return;
    // Pointer and box positions are both relative to the window. The right and bottom edges lie
    // outside: a title box at x 4 with width 100 covers 4 to 103.
    const bool inTitle = px >= titleBox->x && py >= titleBox->y && px < titleBox->x + titleBox->width &&
                         py < titleBox->y + titleBox->height;
    // A click in the title ends in the empty HandleButtonPress and leaves the focus alone; a click
    // elsewhere moves it to the input.
    if (inTitle) HandleButtonPress(0);
    else focusInput();
    // The calls above may have closed the window, and then its text box must not be used.
    if (!IsAlive()) return;
    TranslateLineAtPointer(textBox);
    MouseManager::ReleaseCaptureOf(this);
}

int32_t GMChatGump::OnKey(int32_t key) { return inputBox ? inputBox->OnKey(key) : 0; }

void GMChatGump::HandleButtonPress(int32_t) {}

void GMChatGump::OnFocusLost() {
    if (inputBox) inputBox->OnFocusLost();
}

void GMChatGump::OnChildPicked(const char16_t* value, CGump* child) {
    (void)child;
    // The picked value is added to what is already typed and not sent, so the user can go on
    // editing. A null value adds nothing.
    inputBox->AppendToLastLine(value ? value : u"");
    focusInput();
}

int32_t GMChatGump::OnTextEntered(const char16_t* text, CGump*) {
    // Typing "hello" in session "12 Ann" sends "12 Ann hello". The line is not added to the text
    // box here.
    SendMessengerCommand(MSG_CMD_CHAT_LINE, (sessionText() + u" " + (text ? text : u"")).c_str());
    return 1;
}

// The scroll bar follows and moves the text as the chat window's does.
void GMChatGump::OnTextScrolled(int32_t offset, int32_t maxOffset, int32_t boxId) {
    // Reports from the title and input boxes are ignored, as the bar belongs to the text box.
    // Negative values are raised to 0.
    if (boxId == 1) SetScrollBarPosition(textScrollBar, std::max(offset, 0), std::max(maxOffset, 0));
}

void GMChatGump::OnThumbMoved(int32_t position, int32_t range, CGump* bar) {
    if (bar == textScrollBar) textBox->ScrollToFraction(position, range);
}

void GMChatGump::OnScrollArrow(int32_t direction, CGump* bar) {
    if (bar == textScrollBar) textBox->ScrollStep(direction == 1);
}

// ---- opening -----------------------------------------------------------------------------

GMChatGump* OpenGMChatGump() {
    // There is one window at a time: an open one comes to the front and keeps its own session,
    // even if GMChatSessionId has changed since.
    if (GMChatGump* open = GMChatGump::Current()) {
        CGump::BringToFront(open, 0);
        return open;
    }
    // Without an open messenger connection no window is made, so callers must expect null.
    if (!g_messengerSocket || !g_messengerSocket->IsOpen()) return nullptr;
    const ChatPlacement& p = g_gmChatPlacement;
    if (p.x == -1) return new GMChatGump(0, 0, 640, 480, GMChatSessionId, GMChatName.c_str());
    auto* w = new GMChatGump(p.x, p.y, p.width, p.height, GMChatSessionId, GMChatName.c_str());
    // Minimizing comes after construction, so the window is first laid out at its stored full
    // size.
    if (p.minimized) CGump::Minimize(w);
    return w;
}

void GMChatAddLine(const char16_t* text, int32_t type) {
    // A line that arrives while no window is open is dropped, not kept for later.
    if (GMChatGump* w = GMChatGump::Current()) w->AddLine(text, type, -1, -1, nullptr);
}
