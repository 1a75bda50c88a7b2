/*
 * Shows a message box with one button and holds the keyboard focus while it stands. Both
 * constructors cut their text and hand over to build, which notes the former focus, composes the
 * frames and links the button. The button and Enter share WaitingGumpButtonCallback, which brings
 * the hidden gump back and ends the box or leaves for the menu. Close returns the focus and the
 * busy cursor. The box only borrows hiddenGump and previousFocus, so ForgetReference has to hear
 * of a gump that closes.
 */
#include "ui/CWaitingGump.h"

#include "core/AppState.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "ui/WindowSteps.h"

// The position arguments are ignored, since build centres the box itself.
CWaitingGump::CWaitingGump(int32_t, int32_t, const char* boxText, CGump* hidden, int32_t progress, int32_t large,
                           int32_t toMenu)
    : CGump(0, 0, nullptr, nullptr, 2, 0, 0), largeLayout(large), returnToMenu(toMenu), hiddenGump(hidden) {
    text = boxText ? boxText : "";
    if (text.size() > TEXT_BYTES - 1) text.resize(TEXT_BYTES - 1);
    build(progress);
}

CWaitingGump::CWaitingGump(int32_t, int32_t, const char16_t* boxText, CGump* hidden, int32_t progress,
                           int32_t large, int32_t toMenu)
    : CGump(0, 0, nullptr, nullptr, 2, 0, 0), largeLayout(large), returnToMenu(toMenu), hiddenGump(hidden),
      unicode(1) {
    textW = boxText ? boxText : u"";
    // The limit is in bytes and a UTF-16 unit takes two, so half as many units fit, less one for
    // the terminator.
    if (textW.size() > TEXT_BYTES / 2 - 1) textW.resize(TEXT_BYTES / 2 - 1);
    build(progress);
}

void CWaitingGump::build(int32_t progress) {
    label = "waiting gump";
    gumpArt = BACKGROUND_ART;
    // The field that had the keys, also when the window it lies in was hidden just before the
    // box opened over it (the hide took the keys from it).
    previousFocus = CGumpManager::focusGump;
    if (!previousFocus && hiddenGump && ValidGump(hiddenGump, __LINE__) && !hiddenGump->visible)
        previousFocus = hiddenGump->KeyboardGivenUp();
    // Must follow the reading of focusGump above, which would otherwise name this box as its own
    // predecessor.
    CGumpManager::SetFocusGump(this);

    int32_t fw = 0, fh = 0;
    GetGumpArtSize(BACKGROUND_ART, &fw, &fh);
    width = largeLayout ? 2 * fw + 268 : 2 * fw + 115;
    height = largeLayout ? 2 * fh + 124 : 2 * fh + 33;
    stride = width;
    if (AppState::inWorld) {
        x = GraphicManager::getGameplayWindowPixelWidth() / 2 - width / 2;
        y = GraphicManager::getGameplayWindowPixelHeight() / 2 - height / 2;
    } else {
        // Outside the world the box is centred on the point 320, 240: a width of 200 gives x 220.
        x = 320 - width / 2;
        y = 240 - height / 2;
    }

    frames[1] = MakeFrameBitmap(width, height);
    FillNinePieceBackground(BACKGROUND_ART, *frames[1], 0);
    // Frame 1 keeps the bare background; the text goes onto this copy.
    frames[0] = std::make_unique<FrameBitmap>(*frames[1]);
    const Surface face = frames[0]->surface();
    // The boxes match the middle parts added to the size above: from 44, the large one ends at 44
    // + 268 = 312 and 44 + 124 = 168, the small one at 159 and 77.
    const ScreenRect textBox = largeLayout ? ScreenRect{44, 44, 312, 168} : ScreenRect{44, 44, 159, 77};
    const int32_t wrap = largeLayout ? 268 : 115;
    if (unicode) {
        // Font, space width and shade are settings shared with other Unicode text, so they are
        // saved here and put back after drawing.
        const int32_t font = UnicodeGetFont(), space = UnicodeGetSpaceWidth();
        const bool shade = UnicodeGetShade();
        UnicodeSetFont(0);
        UnicodeSetSpaceWidth(6);
        UnicodeSetShade(false);
        UnicodeDrawWrapped(ClippedSurface(face, textBox), wrap, textW.c_str(), 44, 44,
                           HueManager::GetHueColor(TEXT_HUE, 31), false);
        UnicodeSetFont(font);
        UnicodeSetSpaceWidth(space);
        UnicodeSetShade(shade);
    } else {
        FontManager::DrawstringBuf(ClippedSurface(face, textBox), 44, 44, largeLayout ? 2 : 1, TEXT_HUE, text.c_str(),
                                   wrap);
    }

    int32_t bw = 0, bh = 0;
    GetGumpArtSize(1150, &bw, &bh);
    const bool busyForm = progress == 1;
    // Centred, with its top two button heights above the lower edge: a button 20 high leaves 20
    // pixels beneath it.
    auto* button = new CButtonGump((width - bw) / 2, height - 2 * bh, CButtonGump::PUSH, 0, WaitingGumpButtonCallback,
                                   busyForm ? 1150 : 1153, busyForm ? 1152 : 1155, 0);
    button->hoverArt = busyForm ? 1151 : 1154;
    Link(button, this);
    if (busyForm && largeLayout) {
        // Remembers that BeginBusy was called, so that Close calls EndBusy once and only for a box
        // that began it.
        busy = 1;
        MouseManager::BeginBusy();
        MouseManager::SetCursor(MouseManager::CURSOR_BUSY);
    }
}

CWaitingGump::~CWaitingGump() {
    // A virtual call in a destructor reaches this class's own Close, so a box deleted while alive
    // still gives back focus and cursor.
    if (IsAlive()) Close();
}

void CWaitingGump::Close() {
    if (!IsAlive()) return;
    if (busy) {
        busy = 0;
        MouseManager::EndBusy();
        MouseManager::SetCursor(0);
    }
    CGumpManager::ForgetRoles(this);
    CGump* back = previousFocus;
    previousFocus = nullptr;
    // Only a field on the screen takes the keys back: one whose window is still hidden does not.
    if (back && !AppState::quitting && ValidGump(back, __LINE__) && back->IsShown()) {
        CGumpManager::GiveFocusBack(back);
    } else if (CGumpManager::focusGump == this) {
        CGumpManager::ReleaseFocusGump();
    }
    CGump::Close();
}

void CWaitingGump::ForgetReference(CGump* closing) {
    if (hiddenGump == closing) hiddenGump = nullptr;
    if (previousFocus == closing) previousFocus = nullptr;
}

int32_t CWaitingGump::HitTest(int32_t hx, int32_t hy) {
    // The large box answers for each point it is asked about, transparent ones included.
    if (largeLayout) return 1;
    return WindowSteps::OpaqueAt(WindowSteps::FirstFrame(*this), hx, hy);
}

void CWaitingGump::OnLButtonDown(int32_t lx, int32_t ly) {
    // A modal box is not raised.
    if (CGumpManager::modalGump != this) BringToFront(this, 0);
    dragging = 1;
    dragX = lx;
    dragY = ly;
}

void CWaitingGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }

void CWaitingGump::OnMouseDrag(int32_t lx, int32_t ly) {
    // The large box stays put, though a press marks it as dragging too.
    if (dragging && !largeLayout) MoveBy(this, lx - dragX, ly - dragY, 1);
}

int32_t CWaitingGump::OnKey(int32_t key) {
    // Enter may destroy the box; the test below compares the key first and so reads no member
    // after that.
    if (key == KEY_ENTER) WaitingGumpButtonCallback(this);
    // Escape on the account panel closes the login connection even while the box of a pending
    // login answer stands over the hidden panel: the box holds the keys, and passes the
    // panel's own back step on (no other hidden screen acts on a key).
    if (key == KEY_ESCAPE && hiddenGump && ValidGump(hiddenGump, __LINE__) && hiddenGump->IsAcctLoginGump()) {
        // Copied to a local because the box, and hiddenGump with it, is given up before the panel
        // is called.
        CGump* const panel = hiddenGump;
        Destroy(1);
        panel->OnChildEscape(panel);
    }
    return 0;
}

void WaitingGumpButtonCallback(CGump* g) {
    if (!ValidGump(g, __LINE__) || !g->IsWaitingGump()) return;
    auto* box = static_cast<CWaitingGump*>(g);
    // Shown before the box is destroyed: Close gives the keys back only to a field that is on the
    // screen, which may lie in this gump.
    if (box->hiddenGump && ValidGump(box->hiddenGump, __LINE__)) box->hiddenGump->SetVisible(true);
    if (CGumpManager::waitingGump == box) CGumpManager::waitingGump = nullptr;
    // On the way to the menu the box is not destroyed here; that is left to the hook.
    if (box->returnToMenu) uiHooks.returnToMainMenu();
    else box->Destroy(1);
}

void ForgetWaitingReference(CGump* waiting, CGump* closing) {
    // Null and gumps of other kinds are accepted and ignored; the type test guards the cast.
    if (waiting && waiting->IsWaitingGump()) static_cast<CWaitingGump*>(waiting)->ForgetReference(closing);
}
