/*
 * Runs the character selection screen and its two dialogs, one asking for a character's password
 * and one confirming a deletion. The list keeps names in nameFields and the matching character
 * indices in slotCharacter, filled from slot 0 upwards, and selectedSlot picks the pair the
 * callbacks work on. Clicks, keys and buttons lead to the free callbacks, which find the list
 * through FrontEnd::characterListGump. The list is hidden while a dialog is open and comes back
 * when that dialog closes, so the callbacks that go on to play or delete hide it again as their
 * last step.
 */
#include "frontend/CLoginGump.h"

#include "core/KVReport.h"
#include "core/Settings.h"
#include "frontend/CMainMenuGump.h"
#include "frontend/FrontEndCallbacks.h"
#include "frontend/FrontEndDraw.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/LoginHooks.h"
#include "net/LoginState.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"
#include "ui/WindowSteps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t FRAME_ART = 2600;

// Gives the current list, or null when there is none or it is no longer alive. The cast relies on
// characterListGump holding nothing but a CLoginGump.
CLoginGump* list() {
    CGump* g = FrontEnd::characterListGump;
    return g && g->IsAlive() ? static_cast<CLoginGump*>(g) : nullptr;
}

// Plays the list's selected character: the settings, the character's text colours, then
// the play request.
void enterWorld(CLoginGump* l, const char* password) {
    // Slot and character index are different numbers: the slot is the row on screen and is what
    // DefaultChar remembers, while the index is the one given to AddCharacter and goes into the
    // play request. After a removal they can differ, for example row 1 holding index 2.
    const int32_t slot = l->selectedSlot;
    LoginState::CopyText(PlayerName, sizeof PlayerName, l->SelectedName());
    LoginState::currentCharacterIndex = l->SelectedIndex();
    LoginState::CopyText(FrontEnd::currentCharacterPassword, sizeof FrontEnd::currentCharacterPassword, password);
    // The slot lies between 0 and 4, so one digit and the terminator fit easily.
    char slotText[8];
    std::snprintf(slotText, sizeof slotText, "%d", slot);
    DefaultChar = slot;
    for (bool global : {false, true}) {
        frontEndHooks.saveSetting(FrontEndSetting::PlayerName, PlayerName, global);
        frontEndHooks.saveSetting(FrontEndSetting::DefaultChar, slotText, global);
    }
    loginHooks.useCharacterHues(LoginState::currentCharacterIndex);
    frontEndHooks.enterWorld(PlayerName, password, LoginState::currentCharacterIndex);
}

} // namespace

// --- the list ----------------------------------------------------------------------------------

CLoginGump::CLoginGump() {
    label = "Login gump";
    gumpArt = 1100;
    tooltipId = -1;
    x = y = 0;
    width = 640;
    height = 480;
    int32_t g = 0, h = 0;
    GetGumpArtSize(FRAME_ART, &g, &h);
    FrameBitmap& bitmap = MakeScreenFrame(this, 640, 480);
    // The frame is one piece wider on either side than its 320-pixel middle, which begins at 160 +
    // g. The 280-pixel fields start at g + 180, leaving 20 pixels free at both ends.
    DrawNinePieceFrame(160, 70, 2 * g + 320, 2 * h + 255, FRAME_ART, bitmap, 0);

    auto* title = new CInputControlGump(g + 220, h + 60, 320, 30, CInputControlGump::PICK,
                                        CInputControlGump::TEXT_SIZE - 1, 2, 847, 0, 0, 0, "Character Selection");
    title->tooltipId = -1;
    CGump::Link(title, this);
    title->Redraw();
    const int32_t x0 = g + 180;
    for (int32_t i = 0; i < SLOTS; ++i) {
        // Rows start at 150, 190, 230, 270 and 310 and are 30 high, so the last ends at 340, just
        // above the two buttons at 350. More slots or taller rows would run into those buttons.
        auto* f = new CInputFieldGump(x0, 150 + 40 * i, 280, 30, CInputControlGump::TEXT, 30, 5, 902, 0, 1, 0, "");
        f->hoverHue = 696;
        f->activeHue = 35;
        f->leftMargin = uint8_t(i == 3 ? 11 : 22);
        f->topMargin = 0;
        f->readOnly = 1;
        f->tooltipId = 100023;
        CGump::Link(f, this);
        f->Redraw();
        nameFields[i] = f;
    }
    AddScreenButton(this, x0, 350, 5533, 5535, 5534, NewCharacterCallback, 100025);
    AddScreenButton(this, x0 + 218, 350, 5530, 5532, 5531, DeleteCharacterCallback, 100024);
    playButton = AddScreenButton(this, 610, 445, 5540, 5542, 5541, PlayCharacterCallback, 100027);
    backButton = AddScreenButton(this, 586, 445, 5537, 5539, 5538, ReconnectCallback, 100026);
    AddFrontEndButtons(this);

    characterCount = 0;
    // The saved slot; one outside the five slots starts on the first.
    selectedSlot = DefaultChar >= 0 && DefaultChar < SLOTS ? DefaultChar : 0;
    // The selection is marked by hand because SelectSlot returns early when the slot is already
    // the selected one. No names have been added yet, so the selected slot may stay empty and
    // SelectedName may give "".
    nameFields[selectedSlot]->active = 1;
    nameFields[selectedSlot]->Redraw();
}

// The shared pointer is cleared only while it still refers to this list, so closing an old list
// can't wipe out the pointer to a newer one.
void CLoginGump::Close() {
    if (FrontEnd::characterListGump == this) FrontEnd::characterListGump = nullptr;
    CGump::Close();
}

void CLoginGump::setSlotText(int32_t slot, const char* name) {
    CInputFieldGump* f = nameFields[slot];
    f->SetText(name);
    // The tooltip follows the content: 100022 for a slot with a name, 100023 for an empty one, the
    // same id the constructor starts with.
    f->tooltipId = name[0] ? 100022 : 100023;
    f->Redraw();
}

void CLoginGump::AddCharacter(const char* name, const char*, int32_t index) {
    if (!name || !name[0]) return;
    if (characterCount >= SLOTS) {
        KVReport::error("CLoginGump::AddCharacter: the list is full; %.30s is not shown\n", name);
        return;
    }
    // Filled slots have no gaps, so the count is also the first free slot: with 2 characters in
    // slots 0 and 1, the next goes into slot 2. RemoveCharacter keeps this true by closing the gap
    // it makes.
    const int32_t slot = characterCount;
    setSlotText(slot, name);
    if (CGumpManager::focusGump == nameFields[slot]) nameFields[slot]->OnKey(CInputControlGump::KEY_END);
    slotCharacter[slot] = index;
    ++characterCount;
}

void CLoginGump::RemoveCharacter(int32_t index) {
    int32_t at = -1;
    for (int32_t s = 0; s < characterCount; ++s)
        if (slotCharacter[s] == index) {
            at = s;
            break;
        }
    if (at < 0) return;
    // Names and indices move together, from the gap upwards, so that each source is read before it
    // is overwritten. With 4 characters and the match in slot 1, slot 2 goes to 1 and 3 to 2, then
    // slot 3 is emptied and the count becomes 3. selectedSlot stays on its row, which may now show
    // another name or none.
    for (int32_t s = at; s + 1 < characterCount; ++s) {
        setSlotText(s, nameFields[s + 1]->text);
        slotCharacter[s] = slotCharacter[s + 1];
    }
    const int32_t last = characterCount - 1;
    setSlotText(last, "");
    nameFields[last]->readOnly = 1;
    slotCharacter[last] = -1;
    --characterCount;
}

const char* CLoginGump::SelectedName() const { return nameFields[selectedSlot]->text; }
int32_t CLoginGump::SelectedIndex() const { return slotCharacter[selectedSlot]; }

// Gives -1 for a child that is not a name field. SelectSlot ignores that value, so OnChildClicked
// can pass the result straight on.
int32_t CLoginGump::slotOf(CGump* child) const {
    for (int32_t s = 0; s < SLOTS; ++s)
        if (nameFields[s] == child) return s;
    return -1;
}

void CLoginGump::SelectSlot(int32_t slot) {
    if (slot < 0 || slot >= SLOTS || slot == selectedSlot) return;
    // The old field is switched off and redrawn before selectedSlot changes, since afterwards its
    // number would be lost and two rows would look selected.
    nameFields[selectedSlot]->active = 0;
    nameFields[selectedSlot]->Redraw();
    selectedSlot = slot;
    nameFields[slot]->active = 1;
    nameFields[slot]->Redraw();
}

void CLoginGump::Draw(const ScreenRect& rect) { DrawBitmapGump(this, rect); }
int32_t CLoginGump::HitTest(int32_t px, int32_t py) { return InsideScreenFrame(this, px, py); }

void CLoginGump::OnMouseOver(int32_t, int32_t) {
    for (CInputFieldGump* f : nameFields) f->Redraw();
    SetDefaultCursor(0);
}

int32_t CLoginGump::OnKey(int32_t key) {
    // Both handlers ignore their child argument, so null is fine here, and the keys take the same
    // route as Enter or Escape reported by a child.
    if (key == KEY_ENTER) OnChildEnter(nullptr);
    else if (key == KEY_ESCAPE) OnChildEscape(nullptr);
    return 0;
}

void CLoginGump::Update() { FrontEnd::KeepKeyboardOnScreen(this); }

void CLoginGump::OnChildEnter(CGump*) { PlayCharacterCallback(this); }
void CLoginGump::OnChildEscape(CGump*) { CharListBackCallback(this); }
void CLoginGump::OnChildClicked(CGump* child) { SelectSlot(slotOf(child)); }

// A double click selects the row first, because the callbacks read the list's selection. A row
// with a name then starts play, and an empty one starts making a character.
void CLoginGump::OnChildDoubleClicked(CGump* child) {
    const int32_t slot = slotOf(child);
    if (slot < 0) return;
    SelectSlot(slot);
    if (nameFields[slot]->text[0]) PlayCharacterCallback(this);
    else NewCharacterCallback(this);
}

// --- the play question -------------------------------------------------------------------------

CPlayCharGump::CPlayCharGump(const char* name) {
    label = "PlayChar gump";
    gumpArt = 1140;
    x = 121;
    y = 102;
    int32_t w = 0, h = 0;
    GetGumpArtSize(1140, &w, &h);
    width = w;
    height = h;
    FrameBitmap& bitmap = MakeScreenFrame(this, w, h);
    DrawArtInto(bitmap, 1140, 0, 0);
    Surface target = bitmap.surface();
    FontManager::DrawString(target, 60, 125, 2, 902, "Password");
    char question[96];
    // The precision limits the name to 30 characters, so the longest question is 8 + 30 + 1
    // characters plus the terminator, well within 96.
    std::snprintf(question, sizeof question, "Play as %.30s?", name ? name : "");
    // A missing art must not make the wrap width 0 or less.
    FontManager::DrawstringBuf(target, 60, 50, 2, 902, question, std::max(1, width - 120));
    // The background, heading and question are painted into the bitmap once, whereas the password
    // field is a linked child with its own drawing. PlayCharOkCallback later reads the typed text
    // through this pointer.
    passwordField = new CInputControlGump(CInputControlGump::FromArt{}, 60, 130, 1141, 1141, CInputControlGump::TEXT,
                                          30, 1, 902, 1, 0, 0, "");
    passwordField->hoverArt = 1142;
    passwordField->activeArt = 1143;
    passwordField->leftMargin = 12;
    passwordField->topMargin = 5;
    passwordField->password = 1;
    passwordField->active = 1;
    CGump::Link(passwordField, this);
    CGumpManager::ReleaseFocusGump();
    CGumpManager::SetFocusGump(passwordField);
    passwordField->Redraw();
    AddScreenButton(this, 117, 190, 1147, 1148, 1149, PlayCharOkCallback, -1);
    AddScreenButton(this, 204, 190, 1144, 1145, 1146, CloseGumpCallback, -1);
}

// The list comes back (with the keyboard), when there still is one.
static void showListAgain() {
    CLoginGump* l = list();
    if (!l) return;
    l->SetVisible(true);
    CGumpManager::SetFocusGump(l);
}

// However the dialog is closed, the list is shown again if the dialog is still alive at this point
// and a list exists. Code that destroys the dialog in order to go on must therefore hide the list
// afterwards.
void CPlayCharGump::Close() {
    if (IsAlive()) showListAgain();
    CGump::Close();
}

void CPlayCharGump::Draw(const ScreenRect& rect) { DrawBitmapGump(this, rect); }
int32_t CPlayCharGump::HitTest(int32_t px, int32_t py) { return InsideScreenFrame(this, px, py); }
void CPlayCharGump::OnLButtonDown(int32_t px, int32_t py) { WindowSteps::StartDrag(*this, px, py, 1); }
void CPlayCharGump::OnMouseDrag(int32_t px, int32_t py) { WindowSteps::FollowDrag(*this, px, py); }
void CPlayCharGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }
void CPlayCharGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }
void CPlayCharGump::OnChildEnter(CGump*) { PlayCharOkCallback(this); }
// Escape borrows the right-button release, so both ways of dismissing the dialog share one closing
// path.
void CPlayCharGump::OnChildEscape(CGump*) { OnRButtonUp(0, 0); }

// --- the delete question -----------------------------------------------------------------------

CDeleteCharGump::CDeleteCharGump(const char* name) {
    label = "DeleteChar gump";
    gumpArt = FRAME_ART;
    int32_t g = 0, h = 0, b = 0, c = 0;
    GetGumpArtSize(FRAME_ART, &g, &h);
    GetGumpArtSize(1150, &b, &c);
    width = 2 * g + 268;
    height = 2 * h + 124;
    // Half the window minus half the dialog centres it: in a 640-wide window a dialog 300 wide
    // gets x = 320 - 150 = 170.
    x = GraphicManager::getGameplayWindowPixelHalfWidth() - width / 2;
    y = GraphicManager::getGameplayWindowPixelHalfHeight() - height / 2;
    FrameBitmap& bitmap = MakeScreenFrame(this, width, height);
    FillNinePieceBackground(FRAME_ART, bitmap, 0);
    char question[96];
    std::snprintf(question, sizeof question, "Permanently delete %.30s?", name ? name : "");
    FontManager::DrawstringBuf(bitmap.surface(), 60, 50, 2, 902, question, std::max(1, width - 120));
    // The button row counts as four button widths: confirm, a gap of two, cancel. With width 300
    // and b = 40, m is 70, the buttons start at 70 and 190, and the row ends at 230, leaving 70 on
    // the right as well.
    const int32_t m = (width - 4 * b) / 2;
    AddScreenButton(this, m, height - 2 * c, 1153, 1155, 1154, DeleteCharConfirmCallback, -1);
    AddScreenButton(this, m + 3 * b, height - 2 * c, 1150, 1152, 1151, CloseGumpCallback, -1);
}

void CDeleteCharGump::Close() {
    if (IsAlive()) showListAgain();
    CGump::Close();
}

void CDeleteCharGump::Draw(const ScreenRect& rect) { DrawBitmapGump(this, rect); }
void CDeleteCharGump::OnLButtonDown(int32_t px, int32_t py) { WindowSteps::StartDrag(*this, px, py, 1); }
void CDeleteCharGump::OnMouseDrag(int32_t px, int32_t py) { WindowSteps::FollowDrag(*this, px, py); }
void CDeleteCharGump::OnLButtonUp(int32_t, int32_t) { WindowSteps::EndDrag(*this); }
void CDeleteCharGump::OnRButtonUp(int32_t, int32_t) { WindowSteps::CloseOnRightRelease(*this); }
void CDeleteCharGump::OnChildEnter(CGump*) { DeleteCharConfirmCallback(this); }
void CDeleteCharGump::OnChildEscape(CGump*) { OnRButtonUp(0, 0); }

// --- callbacks ---------------------------------------------------------------------------------

void PlayCharacterCallback(CGump*) {
    CLoginGump* l = list();
    if (!l) return;
    if (!l->SelectedName()[0]) {
        l->SetVisible(false);
        FrontEnd::OpenMessageBox(l, "No character to login with.");
        return;
    }
    const int32_t index = l->SelectedIndex();
    // The password is looked up by character index, not by slot, and the range check keeps an
    // index such as -1 from reading outside the characters array. A character without a password
    // skips the dialog and enters at once.
    const bool hasPassword = index >= 0 && index < LoginState::CHARACTER_SLOTS &&
                             LoginState::characters[index].password[0];
    if (hasPassword) {
        auto* dialog = new CPlayCharGump(l->SelectedName());
        CGump::Link(dialog, nullptr);
        l->SetVisible(false);
        return;
    }
    enterWorld(l, "");
    l->SetVisible(false);
}

void PlayCharOkCallback(CGump* dialog) {
    CLoginGump* l = list();
    auto* d = dialog && dialog->IsAlive() ? static_cast<CPlayCharGump*>(dialog) : nullptr;
    if (!l || !d) return;
    if (!l->SelectedName()[0]) {
        d->SetVisible(false);
        FrontEnd::OpenMessageBox(d, "No character to login with.");
        return;
    }
    char password[LoginState::TEXT_SIZE];
    // The text must be copied before Destroy, because the field belongs to the dialog. Closing the
    // dialog can also show the list again, which is why the list is hidden at the very end.
    LoginState::CopyText(password, sizeof password, d->passwordField->text);
    d->Destroy(1);
    enterWorld(l, password);
    std::memset(password, 0, sizeof password);
    l->SetVisible(false);
}

void NewCharacterCallback(CGump* owner) {
    // The full-list check and the hiding apply only when the caller is the character list itself.
    // From another owner, l is null and the profession choice opens directly.
    CLoginGump* l = owner && owner->IsAlive() && owner == FrontEnd::characterListGump ? list() : nullptr;
    if (l && l->characterCount >= CLoginGump::SLOTS) {
        FrontEnd::OpenMessageBox(nullptr, "You already have 5 characters.");
        return;
    }
    if (l) l->SetVisible(false);
    FrontEnd::OpenProfessionChoice();
}

void DeleteCharacterCallback(CGump*) {
    CLoginGump* l = list();
    if (!l) return;
    // The list is hidden before either branch. The message box gets the list as its owner, while
    // the delete dialog shows it again from its own Close.
    l->SetVisible(false);
    if (!l->SelectedName()[0]) {
        FrontEnd::OpenMessageBox(l, "No character to delete.");
        return;
    }
    CGump::Link(new CDeleteCharGump(l->SelectedName()), nullptr);
}

void DeleteCharConfirmCallback(CGump* dialog) {
    CLoginGump* l = list();
    // The list or its selected name may have gone while the question was open, so both are checked
    // again before a request is built.
    if (!l || !l->SelectedName()[0]) {
        FrontEnd::OpenMessageBox(nullptr, "No character to delete.");
        if (dialog && dialog->IsAlive()) dialog->Destroy(1);
        return;
    }
    FrontEnd::CloseWaitingGump();
    if (dialog && dialog->IsAlive()) dialog->Destroy(1);
    FrontEnd::OpenProgressBox(l, "Deleting character... ", true);
    uint8_t buffer[40];
    MessageWriter m(buffer);
    // This only asks for the deletion; the slots stay as they are until RemoveCharacter is called.
    // Without a socket the address is 0 and nothing is sent.
    BuildDeleteCharacterPacket(m, "", uint32_t(l->SelectedIndex()), g_currentSocket ? g_currentSocket->LocalAddress() : 0);
    if (g_currentSocket) g_currentSocket->SendPacket(m);
    l->SetVisible(false);
}

void CharListBackCallback(CGump*) {
    if (CLoginGump* l = list()) l->Destroy(1);
    // The logout has to go out before the socket is closed further down.
    SendLogoutAndFlush(g_currentSocket);
    FrontEnd::characterListGump = nullptr;
    FrontEnd::ReplaceMainMenu();
    g_reconnectWanted = false;
    LoginState::gameLoginSent = false;
    if (g_currentSocket) g_currentSocket->Close();
    frontEndHooks.setWindowTitle("");
}

void ReconnectCallback(CGump* owner) { Reconnect(owner); }

bool Reconnect(CGump* owner) {
    CLoginGump* l = list();
    if (g_currentSocket) g_currentSocket->Close();
    if (l) l->SetVisible(false);
    FrontEnd::OpenProgressBox(FrontEnd::mainMenuGump, "Connecting... ");
    // The connection attempt returns its result directly, so the screen is drawn by hand first;
    // otherwise the \"Connecting...\" box might not appear before the wait.
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
    const int connected = frontEndHooks.connectToLoginServer();
    FrontEnd::CloseWaitingGump();
    if (!connected) {
        // As the account login does: without a connection nothing more is sent. The box
        // brings back the screen that asked (the caller, else the character list).
        CGump* back = owner && owner->IsAlive() ? owner : l;
        FrontEnd::OpenMessageBox(back, "Couldn't connect to Kelvarn Online.  Please try again in a few moments.");
        return false;
    }
    // The login is repeated with the name and password still held in LoginState, so no screen has
    // to ask again. The cast keeps the low 8 bits of the key: 421 would be sent as 165.
    frontEndHooks.verifyAccount(LoginState::accountName, LoginState::password, uint8_t(NextLoginKey));
    return true;
}
