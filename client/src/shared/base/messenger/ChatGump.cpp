/*
 * Builds and runs the chat window: text, user list, input line, two drop-down menus and a small
 * picture shown while minimized. The constructor creates the child controls, and Layout places
 * them from the window size and the two pane sizes. Picks from the menus and the user list arrive
 * in OnChildPicked, which writes into the input line or opens a dialog; OnDialogAccepted and
 * OnTextEntered turn the results into chat commands. One pointer names the current window, which
 * OpenChatGump reuses. The free functions take a plain CGump and pointers to the click state, so
 * they do not depend on ChatGump's own fields.
 */
#include "messenger/ChatGump.h"

#include <algorithm>

#include "core/AppState.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "messenger/ChatMenu.h"
#include "messenger/ChatMessages.h"
#include "net/CClientSock.h"
#include "net/LanguageTranslationServer.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/BackBuffer.h"
#include "render/SkipDrawHandler.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/ChatTextBox.h"
#include "ui/MouseManager.h"

// Position, size and pane sizes for the next window. An x of -1 means that no placement is known:
// OpenChatGump then uses its default size, and the constructor leaves the pane sizes as they are.
ChatPlacement g_chatPlacement;

namespace {

// The current window, not owned here. The constructor sets it last; Close and the destructor clear
// it, each only if it still names the window that is going away.
ChatGump* g_chatGump = nullptr;

// The command items: (label, command) as chat text numbers.
constexpr int32_t COMMAND_TEXTS[ChatGump::COMMAND_COUNT][2] = {
    {3, 68}, {4, 71}, {5, 84}, {6, 83}, {7, 80}, {9, 72}, {10, 73}, {11, 75}, {12, 76}, {14, 85},
};


// A command ending in "$" is complete and can go straight into the input line. One without it
// still needs text, so OnChildPicked asks for that in a dialog. An empty command counts as
// incomplete.
bool endsInDollar(const std::u16string& s) { return !s.empty() && s.back() == u'$'; }

// The button is made at 0, 0 because Layout gives it its real place. The id is stored only when it
// is 0 or more; the two menu arrows use 0 and 1, the numbers that HandleButtonPress tells apart.
CButtonGump* button(CGump* parent, int32_t normal, int32_t pressed, ButtonCallback callback, int32_t id = -1) {
    auto* b = new CButtonGump(0, 0, CButtonGump::PUSH, 0, callback, normal, pressed, 0);
    if (id >= 0) {
        b->id = id;
        b->storeIdInOwner = 1;
    }
    CGump::Link(b, parent);
    return b;
}

int32_t screenW() { return BackBuffer.width; }
int32_t screenH() { return BackBuffer.height; }


} // namespace

// Null when no window is open, and also once Close has run, even if the object still exists.
ChatGump* ChatGump::Current() { return g_chatGump; }

// The order matters: the frames must exist before the picture is drawn, the size must be known
// before the pane sizes are limited, and every child must exist before Layout, which uses them
// without null tests.
ChatGump::ChatGump(int32_t gx, int32_t gy, int32_t w, int32_t h, const char16_t* name) {
    label = "ChatGump";
    x = gx;
    y = gy;
    width = std::clamp(w, MIN_WIDTH, MAX_SIZE);
    height = std::clamp(h, MIN_HEIGHT, MAX_SIZE);
    stride = width;
    ownName = name ? name : u"";
    // Frame 1 holds the minimized picture. DrawChatWindowPicture assigns to frames[1] without
    // checking the count, so this must come first.
    SetFrameCount(2);
    minimizedWidth = std::max(GumpArtWidth(PICTURE_ART), 0);
    minimizedHeight = std::max(GumpArtHeight(PICTURE_ART), 0);
    drawPicture(PICTURE_ART);

    // The pane sizes are measured from the right and bottom edges, the divider from the left and
    // top. The divider's largest position therefore gives the smallest pane, and its smallest
    // position the largest.
    if (g_chatPlacement.x != -1) {
        // Pane sizes from the desktop stay within what the divider can reach.
        rightPaneWidth = std::clamp(g_chatPlacement.rightPaneWidth, width - DividerMaxWidth(width), width - DIVIDER_MIN_W);
        bottomPaneHeight =
            std::clamp(g_chatPlacement.bottomPaneHeight, height - DividerMaxHeight(height), height - DIVIDER_MIN_H);
    }

    for (ChatBorder*& b : borders) b = new ChatBorder(this);
    // The fifth argument numbers the boxes. OnTextScrolled recognises 2 as the text box and 4 as
    // the user list, so these numbers must stay in step with it.
    conferenceHeader = new ChatTextBox(this, false, false, 1, 0, ChatColorConferenceMenuBackground);
    commandHeader = new ChatTextBox(this, false, false, 1, 1, ChatColorCommandMenuBackground);
    inputBox = new ChatTextBox(this, true, false, 12, 3, ChatColorInputBackground);
    userList = new ChatTextBox(this, false, true, 3000, 4, ChatColorUserListBackground);
    textBox = new ChatTextBox(this, true, false, 256, 2, ChatColorTextBackground);
    textScrollBar = new ChatScrollBar(this);
    userScrollBar = new ChatScrollBar(this);
    conferenceArrow = button(this, ARROW_ART, ARROW_PRESSED_ART, ButtonPressCallback, 0);
    commandArrow = button(this, ARROW_ART, ARROW_PRESSED_ART, ButtonPressCallback, 1);
    resizeButton = button(this, GRIP_ART, GRIP_ART, StartChatResizeCallback);
    dividerButton = button(this, GRIP_ART, GRIP_ART, StartChatDividerCallback);
    closeButton = button(this, CLOSE_ART, CLOSE_ART + 1, CloseGumpCallback);
    minimizeButton = button(this, MINIMIZE_ART, MINIMIZE_ART + 1, CGump::Minimize);

    // Entry 0 is a fixed item with no command; picking it opens a dialog. AddConference and
    // RemoveConference start at index 1 so that they never match it.
    conferences.push_back({ChatText(0), u""});
    for (const auto& c : COMMAND_TEXTS) commands.push_back({ChatText(c[0]), ChatText(c[1])});
    textBox->AddLine(ChatText(94).c_str(), ChatColorSystemMessage, ChatColorSystemMessage, -1, -1, nullptr);
    inputBox->AddLine(u"", ChatColorInput, ChatColorInput, -1, -1, nullptr);
    conferenceHeader->AddLine(ChatText(1).c_str(), ChatColorMenuOption, ChatColorMenuOption, -1, -1, nullptr);
    commandHeader->AddLine(ChatText(2).c_str(), ChatColorMenuOption, ChatColorMenuOption, -1, -1, nullptr);

    // Needs the finished children: it reads the buttons' widths and sets the rectangle of each
    // box.
    Layout();
    Link(this, nullptr);
    g_chatGump = this;
}

// Covers a window that is destroyed without Close. The comparison keeps a newer window's pointer
// intact.
ChatGump::~ChatGump() {
    if (g_chatGump == this) g_chatGump = nullptr;
}

// A second call returns at once, so the command below is not sent twice.
void ChatGump::Close() {
    if (!IsAlive()) return;
    // Only the window the pointer names gives it up: a newer window keeps it.
    if (g_chatGump == this) g_chatGump = nullptr;
    // TranslateLineAtPointer passes the text box as user data of its requests. It must be
    // forgotten before the children go, or a late answer would reach a box that no longer exists.
    if (textBox) LanguageTranslationServer::forgetUserData(textBox);
    // Sent only in the world and with a socket, as there is nobody to tell otherwise.
    if (AppState::inWorld && g_currentSocket) SendChatCommand(u'X', u"");
    conferences.clear();
    commands.clear();
    CGump::Close();
    // The menus are children of the window and go with it, so these pointers must not be used
    // afterwards.
    conferenceMenu = commandMenu = nullptr;
}

// ---- placement ---------------------------------------------------------------------------

int32_t ChatGump::DividerMaxWidth(int32_t w) { return std::max(w - DIVIDER_GAP_W, DIVIDER_MIN_W); }
// The lower limit matters for a small window: without it the maximum could fall below
// DIVIDER_MIN_H, and the constructor would call std::clamp with its bounds the wrong way round,
// which is undefined.
int32_t ChatGump::DividerMaxHeight(int32_t h) { return std::max(h - DIVIDER_GAP_H, DIVIDER_MIN_H); }

// The right pane keeps its width when the window grows, and the left side takes the difference. A
// width of 640 and a right pane of 200 put the divider at 440; a pane too wide for the window
// leaves it at 34.
int32_t ChatGump::SplitX() const { return std::max(width - rightPaneWidth, 34); }
// Works like SplitX from the bottom edge, with 90 as the smallest value.
int32_t ChatGump::SplitY() const { return std::max(height - bottomPaneHeight, 90); }

// Recomputes every child's place from scratch, in coordinates relative to the window, so it can
// run after any change of size. Nothing is moved step by step, and repeated calls do not add up
// errors.
void ChatGump::Layout() {
    // H and V are the thicknesses of the horizontal and vertical frame art; A and B are the width
    // and height of the menu arrow. B is also the height of the header row, and A the column kept
    // free for each scroll bar.
    const int32_t H = GumpArtHeight(FRAME_H_ART), V = GumpArtWidth(FRAME_V_ART), A = GumpArtWidth(ARROW_ART), B = GumpArtHeight(ARROW_ART);
    const int32_t sx = SplitX(), sy = SplitY();
    const int32_t closeW = closeButton->width, minimizeW = minimizeButton->width;
    // Borders 0, 1, 4 and 5 are the outer frame. Border 2 closes the header row, 3 separates the
    // text from the input line, 6 is the vertical divider, and 7 and 8 are the strips beside the
    // headers.
    borders[0]->Resize(false, FRAME_H_ART, 0, 0, width);
    borders[1]->Resize(false, FRAME_H_ART, 0, height - H, width);
    borders[2]->Resize(false, FRAME_H_ART, V, H + B, width - 2 * V);
    borders[3]->Resize(false, FRAME_H_ART, V, sy, sx - V);
    borders[4]->Resize(true, FRAME_V_ART, 0, H, height - 2 * H);
    borders[5]->Resize(true, FRAME_V_ART, width - V, H, height - 2 * H);
    borders[6]->Resize(true, FRAME_V_ART, sx, H, height - 2 * H);
    borders[7]->Resize(true, HEADER_STRIP_ART, V, H, B);
    borders[8]->Resize(true, HEADER_STRIP_ART, sx + V, H, B);
    conferenceArrow->x = V, conferenceArrow->y = H;
    conferenceHeader->SetRect(V + A, H, sx - A - V, B);
    commandArrow->x = sx + V, commandArrow->y = H;
    // The width is what remains up to the minimize button: the start sx + A + V plus this width
    // gives width - V - closeW - minimizeW, which is that button's x.
    commandHeader->SetRect(sx + A + V, H, width - 2 * V - closeW - minimizeW - sx - A, B);
    closeButton->x = width - closeW - V, closeButton->y = H;
    minimizeButton->x = width - minimizeW - closeW - V, minimizeButton->y = H;
    // Content starts at 2 * H + B: the top frame, the header row and the line below it. Taking the
    // same amount off sy makes the bar end exactly at the horizontal divider.
    textScrollBar->SetGeometry(V, 2 * H + B, sy - 2 * H - B);
    textBox->SetRect(V + A, B + 2 * H, sx - A - V, sy - 2 * H - B);
    inputBox->SetRect(V, sy + H, sx - V, height - 2 * H - sy);
    // The right side has no input line, so this runs down to the bottom frame at height - H.
    userScrollBar->SetGeometry(sx + V, 2 * H + B, height - 3 * H - B);
    userList->SetRect(sx + A + V, 2 * H + B, width - 2 * V - sx - A, height - 3 * H - B);
    // Every layout sends the user list back to its top, as an old offset may not fit the new
    // height.
    userList->SetScrollOffset(0);
    resizeButton->x = width - resizeButton->width - V, resizeButton->y = height - resizeButton->height - H;
    // The lower right corner of this grip sits on the crossing of the two dividers.
    dividerButton->x = sx - dividerButton->width, dividerButton->y = sy - dividerButton->height;
    // An open command menu starts at the divider and must follow it. The conference menu stands at
    // x 0 and needs no move.
    if (commandMenu) commandMenu->x = sx;
}

// In mode 1, a and b are the divider's new position; in any other mode they are the new window
// size. A divider at 440 in a window 640 wide is stored as a right pane of 200, from which SplitX
// gets 440 again.
void ChatGump::Resize(int32_t a, int32_t b, int32_t mode) {
    if (mode == 1) {
        rightPaneWidth = width - a;
        bottomPaneHeight = height - b;
    } else {
        width = std::clamp(a, MIN_WIDTH, MAX_SIZE);
        height = std::clamp(b, MIN_HEIGHT, MAX_SIZE);
        stride = width;
    }
    Layout();
    // Comes after Layout, so that the menus are fitted to the new size and not to the old one.
    if (conferenceMenu) conferenceMenu->FitToParent();
    if (commandMenu) commandMenu->FitToParent();
}

// ---- contents ----------------------------------------------------------------------------

void ChatGump::AddText(const char16_t* text, int32_t type, int32_t first, int32_t last, const char* tag) {
    int32_t colour = 0, highlight = 0;
    ChatTypeColours(type, &colour, &highlight);
    textBox->AddLine(text, colour, highlight, first, last, tag);
}

// A name already in the list is not added again; only the last character of its command changes.
// With a password it is a space, leaving the line open for typing, and without one it is "$",
// which completes the command.
void ChatGump::AddConference(const char16_t* name, bool hasPassword) {
    const std::u16string wanted = name ? name : u"";
    for (size_t i = 1; i < conferences.size(); ++i) {
        if (conferences[i].name != wanted) continue;
        std::u16string& command = conferences[i].command;
        if (!command.empty()) command.back() = hasPassword ? u' ' : u'$';
        return;
    }
    // Entry 0 does not count towards the limit, so a list of MAX_CONFERENCES + 1 entries is full.
    if (int32_t(conferences.size()) > MAX_CONFERENCES) {
        KVReport::warning("ChatGump::AddConference: the conference list is full, a conference is left out\n");
        return;
    }
    conferences.push_back({wanted, ChatText(65) + u"\"" + wanted + u"\"" + (hasPassword ? u" " : u"$")});
}

void ChatGump::RemoveConference(const char16_t* name) {
    if (conferences.size() < 2) return;
    const std::u16string wanted = name ? name : u"";
    for (size_t i = 1; i < conferences.size(); ++i)
        if (conferences[i].name == wanted) {
            // Names from index 1 on are unique because AddConference checks them, so the first
            // match is the only one.
            conferences.erase(conferences.begin() + ptrdiff_t(i));
            return;
        }
}

void ChatGump::SetHeader(const char16_t* text) {
    conferenceHeader->Clear();
    conferenceHeader->AddLine(text, ChatColorMenuOption, ChatColorMenuOption, -1, -1, nullptr);
}

// Acts once per minimized period: the flag stops the picture from being redrawn for each new line.
// ChatWindowRelease clears the flag and puts the normal picture back when the window is restored.
void ChatGump::FlagNewText() {
    if (!minimized || newTextFlag) return;
    newTextFlag = 1;
    drawPicture(NEW_TEXT_PICTURE_ART);
}

void ChatGump::SetOwnName(const char16_t* name) { ownName = name ? name : u""; }

void ChatGump::drawPicture(int32_t art) { DrawChatWindowPicture(this, art); }

// Replaces frame 1 with a bitmap of the art's size. The window must already have two frames.
void DrawChatWindowPicture(CGump* window, int32_t art) {
    const int32_t w = std::max(GumpArtWidth(art), 0), h = std::max(GumpArtHeight(art), 0);
    // Art without a size still gets a bitmap of one pixel, while the minimized size below stays 0;
    // BlitWindowPicture and HitTestChatWindow then treat the window as having no picture.
    window->frames[1] = std::make_unique<FrameBitmap>(std::max(w, 1), std::max(h, 1), std::max(w, 1));
    if (w > 0 && h > 0) DrawGumpArt(CopySpanTransparent, art, 0, 0, window->frames[1]->surface());
    window->minimizedWidth = w;
    window->minimizedHeight = h;
}

// ---- drawing and hit testing -------------------------------------------------------------

void ChatGump::Draw(const ScreenRect& rect) { DrawChatWindow(this, rect); }
int32_t ChatGump::HitTest(int32_t hx, int32_t hy) { return HitTestChatWindow(this, hx, hy); }
void ChatGump::SaveUnder(const ScreenRect& rect) { SaveUnderChatWindow(this, rect); }

CGump* ChatGump::GetGumpAt(int32_t gx, int32_t gy, CGump* exclude) {
    if (!HitTest(gx, gy)) return nullptr;
    // While minimized the children are not shown, so none of them may receive the click.
    if (minimized) return this;
    return CGump::GetGumpAt(gx, gy, exclude);
}

void DrawChatWindow(CGump* window, const ScreenRect& rect) {
    if (!window->visible) return;
    if (!window->minimized) {
        // Goes from the last child back to the first, so the first child is drawn last and lies on
        // top.
        for (CGump* child = window->lastChild; child; child = child->prevSibling) {
            // The walk stops here because the sibling link of an invalid child cannot be followed.
            if (!ValidGump(child, __LINE__)) break;
            if (child->IsButton() && child->MinimizedState() != window->minimized) continue;
            child->Draw(rect);
        }
        return;
    }
    BlitWindowPicture(window, window->frames.size() > 1 ? window->frames[1].get() : nullptr, window->minimizedWidth,
                      window->minimizedHeight, rect);
}

void BlitWindowPicture(CGump* window, const FrameBitmap* picture, int32_t mw, int32_t mh, const ScreenRect& rect) {
    if (!picture || mw <= 0 || mh <= 0) return;
    // Keeps the copy inside the bitmap when the window's minimized size is larger.
    mw = std::min(mw, picture->width), mh = std::min(mh, picture->height);
    int32_t sx = 0, sy = 0;
    CGump::GumpToScreenCoords(window, &sx, &sy);
    const ScreenRect r{sx, sy, sx + mw, sy + mh};
    if (!RectsOverlap(r, rect)) return;
    ScreenRect clip;
    ClipRect(r, rect, &clip);
    const CGumpManager::GumpPiece& piece = CGumpManager::CurrentPiece();
    // Clipping is done in screen coordinates, but the target is the current piece of the screen
    // with its own origin. With a piece starting at x 64, a picture at screen x 100 is drawn at
    // 36.
    clip = ScreenRect{clip.left - piece.x, clip.top - piece.y, clip.right - piece.x, clip.bottom - piece.y};
    BlitBuffer16Clipped(CopySpanTransparent, picture->pixels.data(), clip, mw, mh, r.left - piece.x, r.top - piece.y,
                        piece.back, picture->pitch);
}

// A minimized window is hit by the pixel: zero pixels let the click through. Both sizes are tested
// before at() so that it is not read outside the bitmap. At full size, the children decide.
int32_t HitTestChatWindow(CGump* window, int32_t hx, int32_t hy) {
    if (window->minimized) {
        const FrameBitmap* picture = window->frames.size() > 1 ? window->frames[1].get() : nullptr;
        return picture && hx >= 0 && hy >= 0 && hx < window->minimizedWidth && hy < window->minimizedHeight &&
               hx < picture->width && hy < picture->height && picture->at(hx, hy) != 0;
    }
    return AnyChildHits(window, hx, hy);
}

void SaveUnderChatWindow(CGump* window, const ScreenRect& rect) {
    if (!window->visible) return;
    int32_t sx = 0, sy = 0;
    CGump::GumpToScreenCoords(window, &sx, &sy);
    const bool small = window->minimized;
    ScreenRect r{sx, sy, sx + (small ? window->minimizedWidth : window->width),
                 sy + (small ? window->minimizedHeight : window->height)};
    if (!small) {
        // Children such as menus and dialogs may reach beyond the window, so the saved area is
        // widened to include them.
        for (CGump* child = window->firstChild; child; child = child->nextSibling) {
            if (!ValidGump(child, __LINE__)) break;
            int32_t cx = 0, cy = 0;
            CGump::GumpToScreenCoords(child, &cx, &cy);
            r.left = std::min(r.left, cx), r.top = std::min(r.top, cy);
            r.right = std::max(r.right, cx + child->width), r.bottom = std::max(r.bottom, cy + child->height);
        }
    }
    const ScreenRect screen{0, 0, screenW(), screenH()};
    if (!RectsOverlap(r, screen)) return;
    ClipRect(r, screen, &r);
    if (!RectsOverlap(r, rect)) return;
    ClipRect(r, rect, &r);
    // Set only once something is left after clipping to the screen and to the given rectangle.
    window->savedUnder = 1;
    CGumpManager::SaveRect(r);
}

// ---- mouse and keys ----------------------------------------------------------------------

void ChatWindowPress(CGump* window, int32_t px, int32_t py, int32_t keepFocus, int32_t* pressed, int32_t* clickCount,
                     uint32_t* firstClickTick) {
    CGump::BringToFront(window, keepFocus);
    // The anchor of a drag: OnMouseDrag moves the window by the pointer's distance from this
    // point. Pressed at 10, 10 with the pointer now at 15, 12, it moves by 5 and 2.
    window->dragX = px;
    window->dragY = py;
    *pressed = 1;
    // Only a minimized window counts a second click, since the double click is what restores it.
    // Any other press starts a new first click and its time, which OnHoverTick uses.
    if (window->minimized && *clickCount == 1) {
        *clickCount = 2;
    } else {
        *clickCount = 1;
        *firstClickTick = plat::getTickCount();
    }
}

void ChatGump::OnLButtonDown(int32_t px, int32_t py) {
    ChatWindowPress(this, px, py, CGumpManager::focusGump == this, &pressed, &clickCount, &firstClickTick);
}

// A first click held past the double-click time becomes a drag.
void ChatGump::OnHoverTick() { ExpireFirstClick(&clickCount, firstClickTick, pressed, &dragging); }

void ChatGump::OnMouseDrag(int32_t px, int32_t py) {
    if (pressed) MoveBy(this, px - dragX, py - dragY, 1);
}

// The old holder lets go of the focus before this window takes it. The window itself becomes the
// focus gump and hands keys on to the input box through OnKey.
void ChatGump::focusInput() {
    CGumpManager::ReleaseFocusGump();
    CGumpManager::SetFocusGump(this);
    inputBox->BeginEdit();
}

// Returns true when the window is at full size afterwards, telling the caller to treat the release
// as a click on its contents. False means that the release is fully handled, capture included.
bool ChatWindowRelease(CGump* window, int32_t* pressed, int32_t* dragging, int32_t* clickCount, int32_t* newTextFlag,
                       int32_t pictureArt) {
    *pressed = 0;
    // Clearing the click count keeps the press that began a drag from counting as the first half
    // of a double click.
    if (*dragging) {
        *dragging = 0;
        *clickCount = 0;
    } else if (*clickCount == 2) {
        *clickCount = 0;
        if (window->minimized) {
            CGump::Restore(window);
            *newTextFlag = 0;
            DrawChatWindowPicture(window, pictureArt);
        }
    }
    if (window->minimized) {
        MouseManager::ReleaseCaptureOf(window);
        return false;
    }
    return true;
}

void TranslateLineAtPointer(ChatTextBox* box) {
    // With automatic translation on, a click has nothing to ask for.
    if (TranslationServerAutomatic || !box) return;
    int32_t top = 0;
    if (const ChatLine* line = box->LineAtPointer(&top))
        if (LanguageTranslationServer::needsTranslation(line->languageTag)) {
            // A copy, because the line belongs to the box and may change when the callback adds
            // text to it.
            const std::u16string text = line->text;
            LanguageTranslationServer::requestTranslation(
                nullptr, text.c_str(),
                [](void* b, int32_t, const char16_t* prefix, const char16_t* t) {
                    // The box comes back as the callback's first argument, which is why Close has
                    // to withdraw it.
                    FormatChatLine(static_cast<ChatTextBox*>(b), nullptr, prefix, t);
                },
                box, 0);
        }
}

void ChatGump::OnLButtonUp(int32_t px, int32_t py) {
    if (!ChatWindowRelease(this, &pressed, &dragging, &clickCount, &newTextFlag, PICTURE_ART)) return;
    auto inside = [px, py](const CGump* g) {
        return px >= g->x && py >= g->y && px < g->x + g->width && py < g->y + g->height;
    };
    // A click on a header text does the same as its arrow button; a click anywhere else goes to
    // the input line.
    if (inside(conferenceHeader)) HandleButtonPress(0);
    else if (inside(commandHeader)) HandleButtonPress(1);
    else focusInput();
    // The steps above may close the window, and its text box must not be used after that.
    if (!IsAlive()) return;
    TranslateLineAtPointer(textBox);
    MouseManager::ReleaseCaptureOf(this);
}

void ChatGump::OnRButtonUp(int32_t px, int32_t py) {
    MouseManager::ReleaseCaptureOf(this);
    // A right click reaches the window as a whole: an open menu or dialog under the point
    // closes, the window stays.
    CGump* g = GetGumpAt(px, py, nullptr);
    while (g && g != this && g->parent != this) g = g->parent;
    if (!g || g == this) return;
    if (g == conferenceMenu || g == commandMenu || ChatDialog::IsDialog(g)) {
        // The point is relative to this window, while the child expects its own coordinates, so it
        // is converted by way of the screen.
        int32_t lx = px, ly = py;
        GumpToScreenCoords(this, &lx, &ly);
        ScreenToGumpCoords(g, &lx, &ly);
        g->OnRButtonUp(lx, ly);
    }
}

int32_t ChatGump::OnKey(int32_t key) { return inputBox ? inputBox->OnKey(key) : 0; }

void ChatGump::OnFocusLost() {
    if (inputBox) inputBox->OnFocusLost();
}

// ---- menus, picks and dialogs ------------------------------------------------------------

void ChatGump::closeMenu(ChatMenu*& menu) {
    // The member is cleared before the menu is destroyed, so anything called during the
    // destruction already sees the menu as closed.
    ChatMenu* m = menu;
    menu = nullptr;
    if (m) m->Destroy(1);
}

// The same press opens and closes: with a menu open it only closes it. The new menu's top edge
// lies just under the arrow row.
void ChatGump::toggleMenu(ChatMenu*& menu, const std::vector<ChatItem>& items, int32_t mx, int32_t background) {
    if (menu) {
        closeMenu(menu);
        return;
    }
    menu = new ChatMenu(this, items, background);
    menu->x = mx;
    menu->y = GumpArtHeight(FRAME_H_ART) + GumpArtHeight(ARROW_ART);
}

void ChatGump::HandleButtonPress(int32_t id) {
    if (id == 0) toggleMenu(conferenceMenu, conferences, 0, ChatColorConferenceMenuBackground);
    else if (id == 1) toggleMenu(commandMenu, commands, SplitX(), ChatColorCommandMenuBackground);
}

void ChatGump::OnChildPicked(const char16_t* value, CGump* child) {
    // Copied first, because the value may point into the menu that closeMenu destroys below.
    const std::u16string picked = value ? value : u"";
    if (child && child == conferenceMenu) {
        closeMenu(conferenceMenu);
        for (size_t i = 0; i < conferences.size(); ++i) {
            if (conferences[i].name != picked) continue;
            if (i == 0) {
                new ChatDialog(this, -1, ChatText(18).c_str(), ChatText(19).c_str(), ChatText(20).c_str());
                return;
            }
            // The copy stays valid even if handling the line changes the list.
            const std::u16string command = conferences[i].command;
            inputBox->SetLastLine(command.c_str());
            focusInput();
            return;
        }
        focusInput();
        return;
    }
    if (child && child == commandMenu) {
        closeMenu(commandMenu);
        // Counts the commands before the picked one that need text, because their dialog titles
        // are consecutive chat texts from 96 on. If no earlier command ends in "$", the third one
        // has k 2 and text 98.
        int32_t k = 0;
        for (size_t i = 0; i < commands.size(); ++i) {
            if (commands[i].name != picked) {
                if (!endsInDollar(commands[i].command)) ++k;
                continue;
            }
            if (!endsInDollar(commands[i].command)) {
                // The dialog index 2 * i + 1 carries the command's position: entry 2 becomes 5,
                // and OnDialogAccepted gets 2 back from (5 - 1) / 2. It is positive, so it cannot
                // collide with the -1 of the fixed conference item.
                new ChatDialog(this, int32_t(2 * i + 1), ChatText(96 + k).c_str(), u"", nullptr);
                return;
            }
            const std::u16string command = commands[i].command;
            inputBox->SetLastLine(command.c_str());
            focusInput();
            return;
        }
        focusInput();
        return;
    }
    if (child && child == userList) {
        const std::u16string line = inputBox->LastLineText();
        // On an empty line the pick starts a new command with text 68, the same one the first
        // command item uses. Otherwise the name is added to what is already typed.
        inputBox->SetLastLine((line.empty() ? ChatText(68) + picked + u" " : line + picked).c_str());
        focusInput();
    }
}

void ChatGump::OnDialogAccepted(CGump* dialog, const char16_t* first, const char16_t* second) {
    // Anything that is not a chat dialog gets -2, which matches neither branch and merely returns
    // the focus to the input line.
    const int32_t index = ChatDialog::IsDialog(dialog) ? static_cast<ChatDialog*>(dialog)->dialogIndex : -2;
    const std::u16string one = first ? first : u"", two = second ? second : u"";
    if (index == -1) {
        // The second field is added in braces only when it is filled: "Inn" and "key" are sent as
        // Inn{key}, "Inn" alone as Inn.
        SendChatCommand(u'c', (two.empty() ? one : one + u"{" + two + u"}").c_str());
    } else if (index >= 1 && (index - 1) / 2 < int32_t(commands.size())) {
        // The whole line at once, so that a text ending in "$" cannot send it early.
        const std::u16string line = commands[size_t((index - 1) / 2)].command + one + (index == 1 ? u" " : u"$");
        // Index 1 belongs to the first command, whose line ends in a space and waits for more
        // typing. The others end in "$" and are complete.
        inputBox->SetLastLine(line.c_str());
        focusInput();
        return;
    }
    focusInput();
}

int32_t ChatGump::OnTextEntered(const char16_t* text, CGump* child) {
    // Text from any other child is ignored, though the answer is 1 as well.
    if (child != inputBox) return 1;
    char16_t letter = u'a';
    std::u16string argument;
    ChatCommandOf(text ? text : u"", &letter, &argument);
    SendChatCommand(letter, argument.c_str());
    return 1;
}

void ChatGump::OnTextScrolled(int32_t offset, int32_t maxOffset, int32_t boxId) {
    // Box to bar: a scrolled box moves its bar, with negative values raised to 0. OnThumbMoved and
    // OnScrollArrow are the opposite way, from the bar to the box beside it.
    if (boxId == 2) SetScrollBarPosition(textScrollBar, std::max(offset, 0), std::max(maxOffset, 0));
    else if (boxId == 4) SetScrollBarPosition(userScrollBar, std::max(offset, 0), std::max(maxOffset, 0));
}

void ChatGump::OnThumbMoved(int32_t position, int32_t range, CGump* bar) {
    if (bar == textScrollBar) textBox->ScrollToFraction(position, range);
    else if (bar == userScrollBar) userList->ScrollToFraction(position, range);
}

void ChatGump::OnScrollArrow(int32_t direction, CGump* bar) {
    if (bar == textScrollBar) textBox->ScrollStep(direction == 1);
    else if (bar == userScrollBar) userList->ScrollStep(direction == 1);
}

// ---- opening and resizing ----------------------------------------------------------------

void OpenChatWindow() {
    // Looks for a living chat window among the top-level gumps, raises it and brings it back onto
    // the screen.
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) {
        if (!ValidGump(g, __LINE__)) break;
        if (!g->IsAlive() || !g->IsChatGump()) continue;
        CGump::BringToFront(g, 0);
        CGump::ClampToScreen(g);
        return;
    }
    // No window is made here; that is left to OpenChatGump.
    SendOpenChat(u"");
}

ChatGump* OpenChatGump(const char16_t* ownName) {
    // Keeps to a single window: an open one takes the new name and comes to the front, with its
    // text and lists untouched.
    if (ChatGump* open = ChatGump::Current()) {
        open->SetOwnName(ownName);
        CGump::BringToFront(open, 0);
        return open;
    }
    const ChatPlacement& p = g_chatPlacement;
    if (p.x == -1) return new ChatGump(0, 0, 640, 480, ownName);
    auto* w = new ChatGump(p.x, p.y, p.width, p.height, ownName);
    // Minimizing comes after construction, when the children and the picture are ready. The full
    // size is kept for the restore.
    if (p.minimized) CGump::Minimize(w);
    return w;
}

