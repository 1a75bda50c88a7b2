/*
 * Builds the common window of the messenger as a cached picture with child controls on top.
 * SetSize is the centre: it limits the size, has DrawFrame paint the frame, title, message and
 * header lines into frame 0, and then has LayoutBox place the buttons, fields and list. LayoutBox
 * also paints the caption into that picture, so it must follow DrawFrame. Draw then only copies a
 * picture and draws the window's contents over it. Mouse handling goes largely to the chat window
 * helpers, which work on this window's press and click counters.
 */
#include "messenger/HTMLGump.h"

#include <algorithm>

#include "core/Settings.h"
#include "messenger/ChatGump.h"
#include "messenger/MessageListBox.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerStores.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "render/SkipDrawHandler.h"
#include "render/UnicodeFont.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/HTMLBox.h"
#include "ui/MouseManager.h"

namespace {

constexpr int32_t TITLE_STYLE = 20, MESSAGE_STYLE = 0, HEADER_STYLE = 4;
constexpr uint16_t TEXT_COLOUR = 1;
// Header labels end at this column, and both the header values and the edit fields begin there.
constexpr int32_t HEADER_VALUE_X = 120;

// The table below is indexed by button kind, so its rows must keep the order of HTMLGumpButton:
// HTML_BUTTON_OK is 3 and uses 4023, 4024 and 4025.
struct ButtonArts {
    int32_t normal, hover, pressed;
};
// Normal, hover and pressed arts of each kind (hover 0: none).
constexpr ButtonArts BUTTON_ARTS[HTML_BUTTON_KINDS] = {
    {2703, 0, 2703}, {2710, 0, 2711}, {2708, 0, 2709}, {4023, 4024, 4025}, {4020, 4021, 4022},
    {4014, 4015, 4016}, {4029, 4030, 4031}, {4014, 4015, 4016}, {4017, 4018, 4019}, {4002, 4003, 4004},
    {4005, 4006, 4007}, {4026, 4027, 4028}, {4011, 4012, 4013}, {4008, 4009, 4010}, {211, 0, 210},
};

// One piece of the frame, art 2602, gives the margins for all sides, so the layout follows the
// art's size instead of fixed numbers.
int32_t frameW() { return GumpArtWidth(HTMLGump::FRAME_ART + 2); }
int32_t frameH() { return GumpArtHeight(HTMLGump::FRAME_ART + 2); }

} // namespace

HTMLGump* OpenMessageEditor = nullptr;
HTMLGump* OpenMessageReader = nullptr;
HTMLGump* OpenAddressBook = nullptr;
HTMLGump* OpenAddressPicker = nullptr;

HTMLGump::HTMLGump() {
    label = "HTMLGump";
    // Frame 1 can be drawn at once because its art is fixed; frame 0 waits for SetSize, as the
    // size is still unknown here.
    SetFrameCount(2);
    DrawMinimizedPicture(PICTURE_ART);
}

HTMLGump::~HTMLGump() = default;

void HTMLGump::Close() {
    // A second call does nothing.
    if (!IsAlive()) return;
    for (HTMLGump** open : {&OpenMessageEditor, &OpenMessageReader, &OpenAddressBook, &OpenAddressPicker})
        if (*open == this) *open = nullptr;
    // The window forgets its children before the base closes it, so that a late LayoutBox or OnKey
    // finds null and skips them.
    for (CButtonGump*& b : buttons) b = nullptr;
    addressList = nullptr;
    messageList = nullptr;
    toField = subjectField = bodyBox = nullptr;
    CGump::Close();
}

void HTMLGump::setField(std::u16string& field, const char16_t* text) {
    // Null clears the field.
    field = text ? text : u"";
    if (field.size() > TEXT_UNITS) field.resize(TEXT_UNITS);
}

bool HTMLGump::OnAnswer(int32_t, const char16_t*, int32_t) { return true; }

// ---- buttons -------------------------------------------------------------------------------

CButtonGump* HTMLGump::AddButton(int32_t kind, int32_t placement) {
    // Gives null for a kind out of range and for a kind the window already has, so callers must
    // check before using the result.
    if (kind < 0 || kind >= HTML_BUTTON_KINDS || buttons[kind]) return nullptr;
    const ButtonArts& arts = BUTTON_ARTS[kind];
    ButtonCallback callback = ButtonPressCallback;
    if (kind == HTML_BUTTON_RESIZE) callback = StartHTMLGumpResizeCallback;
    else if (kind == HTML_BUTTON_MINIMIZE) callback = CGump::Minimize;
    else if (kind == HTML_BUTTON_CLOSE) callback = CloseGumpCallback;
    const int32_t buttonKind = kind == HTML_BUTTON_INCLUDE ? CButtonGump::TOGGLE : CButtonGump::PUSH;
    auto* b = new CButtonGump(0, 0, buttonKind, 0, callback, arts.normal, arts.pressed, 0);
    b->hoverArt = arts.hover;
    // Only the action buttons get an id, which tells the shared press callback which one was
    // pressed. The title buttons and the grip have callbacks of their own.
    if (kind > HTML_BUTTON_CLOSE) {
        b->id = kind;
        b->storeIdInOwner = 1;
    }
    Link(b, this);
    buttons[kind] = b;
    buttonPlaces[kind] = placement;
    return b;
}

int32_t HTMLGump::ButtonX(int32_t placement, int32_t b) const {
    const int32_t W = width, F = frameW();
    // r is the space left by four buttons and s that left by six, after the margins and 5 pixels
    // at each end. Placements 1, 3, 4, 5 share r in three gaps; 1, 6, 7, 8, 9, 5 share s in five.
    // With W 320, F 20 and b 30, r is 150 and the four stand at 25, 105, 185 and 265, each 50
    // apart; s is 90 and the six stand at 25, 73, 121, 169, 217 and 265, each 18 apart.
    const int32_t r = W - 2 * F - 4 * b - 10, s = W - 2 * F - 6 * b - 10;
    int32_t x = (W - b) / 2;
    switch (placement) {
    case 1: x = F + 5; break;
    case 3: x = F + b + r / 3 + 5; break;
    case 4: x = W - F - 2 * b - r / 3 - 5; break;
    case 5: x = W - F - b - 5; break;
    case 6: x = F + b + s / 5 + 5; break;
    case 7: x = F + 2 * b + 2 * s / 5 + 5; break;
    case 8: x = F + 3 * b + 3 * s / 5 + 5; break;
    case 9: x = F + 4 * b + 4 * s / 5 + 5; break;
    default: break; // 2 and any other placement: centred
    }
    return std::max(x, 0);
}

// ---- size, picture and layout --------------------------------------------------------------

void HTMLGump::SetSize(int32_t w, int32_t h) {
    if (w > 0) width = w;
    if (h > 0) height = h;
    // A saved rectangle or a resize outline may ask for anything: keep it drawable.
    width = std::clamp(width, std::min(minWidth, MAX_SIZE), MAX_SIZE);
    // The inner min keeps the lower bound from passing the upper one if a derived window asks for
    // a minimum above 2048, since std::clamp requires ordered bounds. With the default minimum,
    // height 0 becomes 160 and 5000 becomes 2048.
    height = std::clamp(height, std::min(minHeight, MAX_SIZE), MAX_SIZE);
    stride = width;
    // The order matters: DrawFrame wipes the picture, and LayoutBox then adds the caption to it.
    DrawFrame();
    LayoutBox();
}

void HTMLGump::Resize(int32_t w, int32_t h, int32_t) { SetSize(w, h); }

void HTMLGump::DrawFrame() {
    if (frames.empty()) SetFrameCount(2);
    // A window that has no size yet still gets a bitmap of at least 1 x 1.
    const int32_t w = std::max(width, 1), h = std::max(height, 1);
    // The bitmap is replaced only when the size changed; otherwise it is cleared, so that old text
    // does not show through the new.
    if (!frames[0] || frames[0]->width != w || frames[0]->height != h) frames[0] = std::make_unique<FrameBitmap>(w, h, w);
    else frames[0]->clear();
    FrameBitmap& bitmap = *frames[0];
    int32_t arts[9];
    for (int32_t i = 0; i < 9; ++i) arts[i] = FRAME_ART + i;
    DrawNinePieceFrame(bitmap, arts, width, height);

    const Surface s = bitmap.surface();
    const int32_t W = width, F = frameW(), G = frameH();
    if (!title.empty()) {
        // Each style set in this function is restored before the next is set, so text drawn
        // elsewhere keeps its own style.
        UnicodeSetStyle(TITLE_STYLE);
        const int32_t tx = titleCentred ? (W - UnicodeStringWidth(title.c_str())) / 2 : F + 2;
        // Clipped to the space between the corners, so a long title cannot run over them.
        UnicodeDrawString(ClippedSurface(s, ScreenRect{F, 0, W - F, G}), title.c_str(), tx, 16, TEXT_COLOUR);
        UnicodeRestoreStyle();
    }
    if (!message.empty()) {
        UnicodeSetStyle(MESSAGE_STYLE);
        // Starting half a margin in and wrapping at W - F leaves the other half free on the right.
        UnicodeDrawWrapped(s, W - F, message.c_str(), F / 2, G + 2, TEXT_COLOUR, false);
        UnicodeRestoreStyle();
    }
    UnicodeSetStyle(HEADER_STYLE);
    // Rows are 23 apart and hidden ones take no space: with TO, DATE and SUBJECT shown they lie at
    // G + 5, G + 28 and G + 51. LayoutBox repeats this arithmetic to put the fields beside their
    // labels, so a change here must be made there too.
    int32_t y = G + 5;
    const auto header = [&](const char16_t* label, const std::u16string& value) {
        // Subtracting the label's width aligns labels of different lengths at their right ends.
        UnicodeDrawString(s, label, HEADER_VALUE_X - UnicodeStringWidth(label), y, TEXT_COLOUR);
        UnicodeDrawString(s, value.c_str(), HEADER_VALUE_X, y, TEXT_COLOUR);
    };
    if (showTo) {
        header(u"TO: ", toText);
        y = G + 28;
    }
    if (showFrom) {
        header(u"FROM: ", fromText);
        y += 23;
    }
    if (showDate) {
        header(u"DATE: ", dateText);
        y += 23;
    }
    if (showSubject) header(u"SUBJECT: ", subjectText);
    UnicodeRestoreStyle();
}

void HTMLGump::LayoutBox() {
    const int32_t W = width, H = height, F = frameW(), G = frameH(), E = GumpArtHeight(EDIT_HEIGHT_ART);
    const int32_t rowY = H - G;
    for (int32_t kind = 0; kind < HTML_BUTTON_KINDS; ++kind) {
        CButtonGump* b = buttons[kind];
        if (!b) continue;
        int32_t bx = 0, by = rowY;
        if (kind == HTML_BUTTON_CLOSE) {
            bx = W - b->width - F, by = 12;
        } else if (kind == HTML_BUTTON_MINIMIZE) {
            // Sits directly left of the close button, or takes its place at the edge when the
            // window has none.
            bx = W - b->width - F - (buttons[HTML_BUTTON_CLOSE] ? buttons[HTML_BUTTON_CLOSE]->width : 0), by = 12;
        } else if (kind == HTML_BUTTON_RESIZE) {
            bx = W - b->width, by = H - b->height;
        } else {
            bx = ButtonX(buttonPlaces[kind], b->width);
        }
        // In a window too small for its buttons they stay at the left or top edge instead of
        // getting negative positions.
        b->x = std::max(bx, 0);
        b->y = std::max(by, 0);
    }
    const int32_t fieldW = W - F / 2 - HEADER_VALUE_X, fieldH = 2 * E + 18;
    if (toField) toField->Resize(HEADER_VALUE_X, G + 5, fieldW, fieldH);
    int32_t y = showTo ? G + 28 : G + 5;
    if (showFrom) y += 23;
    if (showDate) y += 23;
    // Placed before y moves past the subject row, so that the field lines up with the SUBJECT
    // label.
    if (subjectField) subjectField->Resize(HEADER_VALUE_X, y, fieldW, fieldH);
    if (showSubject) y += 23;

    const int32_t left = F / 2, right = W - F / 2, bottom = H - G - 5;
    // Without room for it, a list keeps its previous rectangle instead of getting an empty or
    // negative one.
    const bool room = right - left > 0 && bottom - y > 0;
    // Only one of the three fills the space under the headers; an address list goes before a
    // message list, and that before the body box.
    if (addressList) {
        if (room) addressList->SetRect(left, y, right - left, bottom - y);
    } else if (messageList) {
        if (room) messageList->SetRect(left, y, right - left, bottom - y, -1, -1, -1);
    } else if (bodyBox) {
        // With an edit row the body is a single field 31 below the headers; otherwise it starts 4
        // below them and fills the rest. It has its own height test because it starts lower than
        // y: with 3 pixels left, room is true but bh is -1, and the box is left alone.
        const int32_t top = y + (hasEditRow ? 31 : 4);
        const int32_t bh = hasEditRow ? fieldH : bottom - top;
        if (right - left > 0 && bh > 0) bodyBox->Resize(left, top, right - left, bh);
    }
    // The caption belongs beside the include button, whose position is known only now, so it is
    // painted here and not in DrawFrame.
    if (!caption.empty() && buttons[HTML_BUTTON_INCLUDE] && !frames.empty() && frames[0]) {
        const CButtonGump* box = buttons[HTML_BUTTON_INCLUDE];
        UnicodeSetStyle(HEADER_STYLE);
        UnicodeDrawString(frames[0]->surface(), caption.c_str(), box->x + box->width + 5, box->y,
                          uint16_t(ChatColorInput));
        UnicodeRestoreStyle();
    }
}

void HTMLGump::DrawMinimizedPicture(int32_t art) { DrawChatWindowPicture(this, art); }

// ---- drawing and hit testing ---------------------------------------------------------------

void HTMLGump::Draw(const ScreenRect& rect) {
    if (!visible) return;
    // Runs before the minimised case as well, so the button states are current when the window is
    // restored.
    UpdateButtons();
    if (minimized) {
        // The picture is chosen anew at each draw, so a change in unread mail shows at the next
        // redraw without any notice to this window.
        DrawMinimizedPicture(CountUnreadMessages() > 0 ? UNREAD_PICTURE_ART : PICTURE_ART);
        BlitWindowPicture(this, frames[1].get(), minimizedWidth, minimizedHeight, rect);
        return;
    }
    BlitWindowPicture(this, frames.empty() ? nullptr : frames[0].get(), width, height, rect);
    DrawChatWindow(this, rect);
}

int32_t HTMLGump::HitTest(int32_t hx, int32_t hy) {
    if (minimized) return HitTestChatWindow(this, hx, hy);
    // Children are asked first, so that one reaching over a see-through part of the frame can
    // still be hit.
    if (AnyChildHits(this, hx, hy)) return 1;
    const FrameBitmap* picture = frames.empty() ? nullptr : frames[0].get();
    // Pixels of value 0 count as outside, which lets clicks pass around the frame's corners. The
    // bounds are tested before the pixel is read.
    return picture && hx >= 0 && hy >= 0 && hx < picture->width && hy < picture->height && picture->at(hx, hy) != 0;
}

void HTMLGump::SaveUnder(const ScreenRect& rect) { SaveUnderChatWindow(this, rect); }

CGump* HTMLGump::GetGumpAt(int32_t gx, int32_t gy, CGump* exclude) {
    if (!HitTest(gx, gy)) return nullptr;
    // The children keep their positions while the window is minimised, so without this a click on
    // the small picture could land on a button that is not shown.
    if (minimized) return this;
    return CGump::GetGumpAt(gx, gy, exclude);
}

// ---- mouse and keys ------------------------------------------------------------------------

void HTMLGump::OnLButtonDown(int32_t px, int32_t py) {
    // The press state set here is shared with the hover tick, the drag and the release, so the
    // handlers must go on using the same fields.
    ChatWindowPress(this, px, py, CGumpManager::focusGump == this, &pressed, &clickCount, &firstClickTick);
}

void HTMLGump::OnHoverTick() { ExpireFirstClick(&clickCount, firstClickTick, pressed, &dragging); }

void HTMLGump::OnMouseDrag(int32_t px, int32_t py) {
    // Only a window that can be resized can be moved: dialogs stay where their owner put them.
    if (pressed && buttons[HTML_BUTTON_RESIZE]) MoveBy(this, px - dragX, py - dragY, 1);
}

void HTMLGump::OnLButtonUp(int32_t, int32_t) {
    // Taken before ChatWindowRelease, which may restore the window; comparing afterwards plays the
    // sound only when this release restored it.
    const bool wasMinimized = minimized;
    const bool open = ChatWindowRelease(this, &pressed, &dragging, &clickCount, &newTextFlag, PICTURE_ART);
    if (wasMinimized && !minimized) messengerHooks.playSound(RESTORE_SOUND);
    if (open) MouseManager::ReleaseCaptureOf(this);
}

void HTMLGump::OnRButtonUp(int32_t, int32_t) {
    // The capture is given up before the window goes, so that the mouse manager does not keep
    // sending input to a destroyed one.
    MouseManager::ReleaseCaptureOf(this);
    Destroy(1);
}

// Keys that reach the window itself go on to the body box; 0 is returned when there is none.
int32_t HTMLGump::OnKey(int32_t key) { return bodyBox ? bodyBox->OnKey(key) : 0; }

void StartHTMLGumpResizeCallback(CGump* window) { StartChatResizeCallback(window); }
