/*
 * Builds two windows from the chat widgets: a scrolling drop-down of items, and a framed form with
 * a caption, one or two labelled inputs and two buttons. Both create their children first, take
 * their size from measured text and the border art, place the parts in Layout and then link
 * themselves to the parent. In the menu, the list and the scroll bar keep in step through the
 * menu's callbacks. The dialog gathers its answer in Close, which hands it to the owner or,
 * without one, passes an accepted name to SendOpenChat.
 */
#include "messenger/ChatMenu.h"

#include <algorithm>
#include <unordered_set>

#include "core/AppState.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "messenger/ChatMessages.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/ChatTextBox.h"
#include "ui/GumpArt.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"

// ---- ChatMenu ----------------------------------------------------------------------------

ChatMenu::ChatMenu(CGump* parentGump, const std::vector<ChatItem>& items, int32_t background) {
    label = "ChatMenu";
    topBorder = new ChatBorder(this);
    bottomBorder = new ChatBorder(this);
    leftBorder = new ChatBorder(this);
    rightBorder = new ChatBorder(this);
    list = new ChatTextBox(this, false, true, MAX_ITEMS, 0, background);
    scrollBar = new ChatScrollBar(this);
    size_t count = items.size();
    if (count > size_t(MAX_ITEMS)) {
        KVReport::warning("ChatMenu::ChatMenu: %zu items, the first %d are shown\n", count, MAX_ITEMS);
        count = size_t(MAX_ITEMS);
    }
    // Each item is measured as the list draws it (in the chat font, less the line's 4-pixel
    // margin), not in whichever font was set last, so that the widest item fits the menu.
    int32_t widest = 0;
    for (size_t i = 0; i < count; ++i) {
        list->AddLine(items[i].name.c_str(), ChatColorMenuOption, 0, -1, -1, nullptr);
        widest = std::max(widest, list->LastLineWidth() - 4);
    }
    const int32_t H = GumpArtHeight(ChatGump::FRAME_H_ART), V = GumpArtWidth(ChatGump::FRAME_V_ART);
    const int32_t A = GumpArtWidth(ChatGump::ARROW_ART), B = GumpArtHeight(ChatGump::ARROW_ART), T = GumpArtHeight(254);
    // Starts from the lines shown at once plus the top and bottom borders: 3 items with border art
    // 4 high give three lines + 8.
    height = 2 * H + ChatTextBox::LINE_HEIGHT * int32_t(std::min(count, size_t(VISIBLE_LINES)));
    // However few the items, the column beside the list keeps room for both arrows and art 254.
    height = std::max(height, T + 2 * H + 2 * B);
    // The 4 pixels taken off while measuring are added back. Layout subtracts both side borders
    // and the arrow column, so a widest item of 100 leaves the list 104.
    width = widest + 2 * V + A + 4;
    if (parentGump) {
        // FitToParent applies these same limits when the parent's size changes, so the two places
        // have to agree.
        height = std::max(std::min(height, parentGump->height - H - B), 1);
        width = std::max(std::min(width, parentGump->width), 1);
    }
    stride = width;
    Layout();
    Link(this, parentGump);
}

// Clears the chat window's pointer to this menu before closing, or the window would go on using a
// menu that is gone. The cast relies on IsChatGump being nonzero. The list pointer is nulled last,
// and the scroll callbacks test it, so a late one does nothing.
void ChatMenu::Close() {
    if (!IsAlive()) return;
    if (parent && parent->IsAlive() && parent->IsChatGump()) {
        auto* chat = static_cast<ChatGump*>(parent);
        if (chat->conferenceMenu == this) chat->conferenceMenu = nullptr;
        if (chat->commandMenu == this) chat->commandMenu = nullptr;
    }
    CGump::Close();
    list = nullptr;
    scrollBar = nullptr;
}

// The scroll bar stands at the left, just inside the border, and the list takes the remaining
// width. Needs width and height set beforehand, and puts the list back to its first line on every
// call.
void ChatMenu::Layout() {
    const int32_t H = GumpArtHeight(ChatGump::FRAME_H_ART), V = GumpArtWidth(ChatGump::FRAME_V_ART), A = GumpArtWidth(ChatGump::ARROW_ART);
    topBorder->Resize(false, ChatGump::FRAME_H_ART, 0, 0, width);
    bottomBorder->Resize(false, ChatGump::FRAME_H_ART, 0, height - H, width);
    leftBorder->Resize(true, ChatGump::FRAME_V_ART, 0, H, height - 2 * H);
    rightBorder->Resize(true, ChatGump::FRAME_V_ART, width - V, H, height - 2 * H);
    scrollBar->SetGeometry(V, H, height - 2 * H);
    list->SetRect(V + A, H, width - 2 * V - A, height - 2 * H);
    list->SetScrollOffset(0);
}

// Only ever shrinks the menu: when the parent grows again, the menu keeps its reduced size. The
// list's scroll position survives unless a dimension really changed, because only then is Layout
// run.
void ChatMenu::FitToParent() {
    if (!parent || !ValidGump(parent, __LINE__)) return;
    const int32_t H = GumpArtHeight(ChatGump::FRAME_H_ART), B = GumpArtHeight(ChatGump::ARROW_ART);
    bool changed = false;
    if (height > parent->height - B - H) {
        height = std::max(parent->height - B - H, 1);
        changed = true;
    }
    if (width > parent->width) {
        width = std::max(parent->width, 1);
        stride = width;
        changed = true;
    }
    if (changed) Layout();
}

void ChatMenu::Draw(const ScreenRect& rect) {
    if (visible) DrawChildren(rect);
}

int32_t ChatMenu::HitTest(int32_t hx, int32_t hy) { return AnyChildHits(this, hx, hy); }

void ChatMenu::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

// The list reports its position here and the bar follows; OnThumbMoved and OnScrollArrow carry
// movement the other way. Negative values count as 0.
void ChatMenu::OnTextScrolled(int32_t offset, int32_t maxOffset, int32_t) {
    SetScrollBarPosition(scrollBar, std::max(offset, 0), std::max(maxOffset, 0));
}

void ChatMenu::OnThumbMoved(int32_t position, int32_t range, CGump*) {
    if (list) list->ScrollToFraction(position, range);
}

void ChatMenu::OnScrollArrow(int32_t direction, CGump*) {
    if (list) list->ScrollStep(direction == 1);
}

// ---- ChatDialog --------------------------------------------------------------------------

namespace {

// Addresses of the dialogs constructed and not yet destroyed. IsDialog looks a pointer up here
// before calling anything on it, so it can be asked about a pointer whose gump may already be
// deleted; the IsAlive test then rules out closed dialogs still awaiting destruction.
std::unordered_set<const CGump*> g_dialogs;

// Null text becomes an empty line, so the box has a last line for Layout to measure and Close to
// read.
ChatTextBox* dialogBox(CGump* dialog, const char16_t* text, int32_t colour) {
    auto* box = new ChatTextBox(dialog, true, false, 1, 0, ChatColorDialogBackground);
    box->AddLine(text ? text : u"", colour, colour, -1, -1, nullptr);
    return box;
}

CButtonGump* dialogButton(CGump* dialog, int32_t art, int32_t id) {
    auto* b = new CButtonGump(0, 0, CButtonGump::PUSH, 0, ButtonPressCallback, art, art + 1, 0);
    b->id = id;
    b->storeIdInOwner = 1;
    CGump::Link(b, dialog);
    return b;
}

} // namespace

ChatDialog::ChatDialog(CGump* owner, int32_t index, const char16_t* caption, const char16_t* firstLabel,
                       const char16_t* secondLabel)
    : dialogIndex(index), m_life(owner ? GumpLife::Part : GumpLife::Connection) {
    label = "ChatDialog";
    g_dialogs.insert(this);
    width = stride = WIDTH;
    const int32_t H = GumpArtHeight(ChatGump::FRAME_H_ART), V = GumpArtWidth(ChatGump::FRAME_V_ART);
    // The seventh border separates the second field from the buttons; Layout skips it when it was
    // not created.
    const int32_t bordersUsed = secondLabel ? 7 : 6;
    for (int32_t i = 0; i < bordersUsed; ++i) borders[i] = new ChatBorder(this);
    cancelButton = dialogButton(this, CANCEL_ART, 0);
    okButton = dialogButton(this, OK_ART, 1);
    captionBox = dialogBox(this, caption, CAPTION_COLOUR);
    // Measured once in the wrapped width.
    captionBox->SetRect(V, H, WIDTH - 2 * V, 480);
    // The caption's wrapped height has to be known before the dialog's height is computed, and
    // Layout reuses it to place everything below.
    captionHeight = captionBox->LastLineHeight();
    label1 = dialogBox(this, firstLabel, LABEL_COLOUR);
    input1 = dialogBox(this, u"", INPUT_COLOUR);
    if (secondLabel) {
        label2 = dialogBox(this, secondLabel, LABEL_COLOUR);
        input2 = dialogBox(this, u"", INPUT_COLOUR);
    }
    // From top to bottom: border, caption, border, field, border, buttons, border, hence four
    // border heights. A second field adds one line and one more border.
    height = captionHeight + okButton->height + 4 * H + ChatTextBox::LINE_HEIGHT;
    if (secondLabel) height += H + ChatTextBox::LINE_HEIGHT;
    SetFrameCount(1);
    frames[0] = std::make_unique<FrameBitmap>(WIDTH, std::max(height, 1), WIDTH);
    Layout();
    if (owner) {
        x = owner->width / 2 - WIDTH / 2;
        y = owner->height / 2 - height / 2;
    } else {
        // Without an owner the dialog is centred on a 640 x 480 area: a height of 200 gives y =
        // 140.
        x = 320 - WIDTH / 2;
        y = 240 - height / 2;
    }
    Link(this, owner);
    CGumpManager::ReleaseFocusGump();
    // Keys go straight to the first input until the dialog is clicked; focusedInput is set only in
    // OnLButtonUp.
    CGumpManager::SetFocusGump(input1);
    input1->BeginEdit();
}

ChatDialog::~ChatDialog() { g_dialogs.erase(this); }

bool ChatDialog::IsDialog(const CGump* gump) { return gump && g_dialogs.count(gump) && gump->IsAlive(); }

void ChatDialog::Layout() {
    const int32_t H = GumpArtHeight(ChatGump::FRAME_H_ART), V = GumpArtWidth(ChatGump::FRAME_V_ART);
    const int32_t lineH = ChatTextBox::LINE_HEIGHT, okH = okButton->height;
    borders[0]->Resize(false, ChatGump::FRAME_H_ART, 0, 0, WIDTH);
    borders[1]->Resize(false, ChatGump::FRAME_H_ART, 0, height - H, WIDTH);
    borders[2]->Resize(true, ChatGump::FRAME_V_ART, 0, H, height - 2 * H);
    borders[3]->Resize(true, ChatGump::FRAME_V_ART, WIDTH - V, H, height - 2 * H);
    borders[4]->Resize(false, ChatGump::FRAME_H_ART, 0, captionHeight + H, WIDTH);
    borders[5]->Resize(false, ChatGump::FRAME_H_ART, 0, captionHeight + 2 * H + lineH, WIDTH);
    if (borders[6]) borders[6]->Resize(false, ChatGump::FRAME_H_ART, 0, height - 2 * H - okH, WIDTH);
    captionBox->SetRect(V, H, WIDTH - 2 * V, captionHeight);
    captionBox->SetScrollOffset(0);
    // The label is as wide as its text and the input fills the rest up to the right border. With a
    // border 4 wide and a label of 50, the input starts at x = 54.
    auto field = [&](ChatTextBox* labelBox, ChatTextBox* input, int32_t fy) {
        const int32_t labelW = labelBox->LastLineWidth();
        labelBox->SetRect(V, fy, labelW, lineH);
        input->SetRect(V + labelW, fy, WIDTH - V - (V + labelW), lineH);
    };
    field(label1, input1, captionHeight + 2 * H);
    // The second field is placed upwards from the bottom, which puts it directly below border 5,
    // given the height computed in the constructor.
    if (label2) field(label2, input2, height - 2 * H - okH - lineH);
    cancelButton->x = WIDTH - cancelButton->width - V;
    cancelButton->y = height - cancelButton->height - H;
    okButton->x = cancelButton->x - okButton->width;
    okButton->y = cancelButton->y;
}

void ChatDialog::Close() {
    // A repeated call stops here, so the answer is not reported twice.
    if (!IsAlive()) return;
    // The texts are copied while the input boxes still exist, as the owner is called with them
    // before CGump::Close.
    const std::u16string first = input1 ? input1->LastLineText() : u"";
    const std::u16string second = input2 ? input2->LastLineText() : u"";
    // Nothing is reported while the gump tree is being torn down (the owner closing with
    // its dialog among its children, or the program quitting).
    if (!AppState::quitting) {
        CGump* owner = parent;
        if (owner) {
            if (ValidGump(owner, __LINE__)) {
                if (cancelled) owner->OnDialogCancelled(this);
                else owner->OnDialogAccepted(this, first.c_str(), input2 ? second.c_str() : nullptr);
            }
        } else if (!cancelled) {
            SendOpenChat(first.c_str(), false);
        }
    }
    focusedInput = nullptr;
    CGump::Close();
}

void ChatDialog::OnLButtonDown(int32_t px, int32_t py) {
    ChatWindowPress(this, px, py, 1, &pressed, &clickCount, &firstClickTick);
}

void ChatDialog::OnLButtonUp(int32_t, int32_t py) {
    pressed = 0;
    if (clickCount == 2) clickCount = 0;
    CGumpManager::ReleaseFocusGump();
    CGumpManager::SetFocusGump(this);
    // Chosen after the focus calls, because OnFocusLost sets focusedInput to null. A release at or
    // below the first input's bottom edge picks the second: with y 60 and height 16, that is from
    // 76 on. The dialog itself holds the focus from now on and OnKey forwards to this input.
    focusedInput = input2 && py >= input1->y + input1->height ? input2 : input1;
    focusedInput->BeginEdit();
    MouseManager::ReleaseCaptureOf(this);
}

void ChatDialog::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }

int32_t ChatDialog::OnKey(int32_t key) { return focusedInput ? focusedInput->OnKey(key) : 0; }

void ChatDialog::HandleButtonPress(int32_t id) {
    // Has to be cleared before Destroy, since Close reads it to choose between accepting and
    // cancelling. Any other id closes the dialog with the flag unchanged.
    if (id == 1) cancelled = 0;
    Destroy(1);
}

// Text entered in either input accepts the whole dialog, just as button 1 does; the argument is
// ignored because Close reads both boxes itself.
int32_t ChatDialog::OnTextEntered(const char16_t*, CGump*) {
    cancelled = 0;
    Destroy(1);
    return 0;
}

// The input is told first and then forgotten, so OnKey returns 0 until another click chooses a
// field.
void ChatDialog::OnFocusLost() {
    if (focusedInput) focusedInput->OnFocusLost();
    focusedInput = nullptr;
}
