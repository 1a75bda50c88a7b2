/*
 * Builds the start screen and carries out the account login. The menu resets the view to 640 x
 * 480, paints the background and holds the account panel as a child, and its Update passes down to
 * the panel and the panel's own children. The login callback copies the typed text into
 * LoginState, connects if needed, sends the account login and then stores the settings.
 * RememberAcctPW and passwordSavingLocked are shared between the panel's constructor and that
 * callback, so the panel has to exist before a login can run. The remaining callbacks go back,
 * quit, open web pages or replay the intro.
 */
#include "frontend/CMainMenuGump.h"

#include "core/AppState.h"
#include "core/Settings.h"
#include "frontend/FrontEndCallbacks.h"
#include "frontend/FrontEndDraw.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "net/CClientSock.h"
#include "net/LoginState.h"
#include "net/ProtocolConstants.h"
#include "net/ShardConnection.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "ui/CButtonGump.h"
#include "ui/CDumbGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CToggleControlGump.h"
#include "ui/DrawKey.h"
#include "ui/GumpCompose.h"
#include "ui/MouseManager.h"

#include <cstdio>
#include <cstring>
#include <typeinfo>

// The account panel prints this text in its version line, as \"KV Version 2.0.2a.\"
const char* const CLIENT_VERSION_TEXT = "2.0.2a";

namespace {

constexpr int32_t SCREEN_W = 640, SCREEN_H = 480;

void updateChildren(CGump* g) {
    for (CGump* child = g->firstChild; child;) {
        if (!ValidGump(child, __LINE__)) break;
        // The next sibling is read before Update runs, because a child may remove itself there and
        // its link could not be followed afterwards. A child that fails ValidGump ends the walk,
        // since its sibling pointer can't be relied on either.
        CGump* next = child->nextSibling;
        child->Update();
        child = next;
    }
}

// Makes one of the panel's two text fields and links it to the owner before the first redraw. Only
// position, top margin, tooltip, password flag and starting text differ between the two.
CInputFieldGump* addField(CGump* owner, int32_t x, int32_t y, int32_t topMargin, int32_t tooltip, bool password,
                          const char* text) {
    auto* f = new CInputFieldGump(x, y, 210, 30, CInputControlGump::TEXT, 16, 5, 847, 1, 0, 0, text);
    f->hoverHue = 696;
    f->activeHue = 35;
    f->leftMargin = 7;
    f->topMargin = uint8_t(topMargin);
    f->password = password ? 1 : 0;
    f->tooltipId = tooltip;
    CGump::Link(f, owner);
    f->Redraw();
    return f;
}

void openPage(const char* url) {
    // Direct full screen is left first, so that the page isn't opened behind the game's picture.
    if (frontEndHooks.inDirectFullScreen()) frontEndHooks.leaveFullScreen();
    frontEndHooks.openWebPage(url);
}

void saveText(FrontEndSetting which, const char* value) { frontEndHooks.saveSetting(which, value, false); }

} // namespace

// --- the main menu --------------------------------------------------------------------------

CMainMenuGump::CMainMenuGump() {
    label = "MainMenu gump";
    gumpArt = 5500;
    x = y = 0;
    width = SCREEN_W;
    height = SCREEN_H;
    // 1. The view of the front end: 640 x 480, out of the world, nothing scrolled.
    AppState::inWorld = false;
    frontEndHooks.resetViewOffsets();
    BackBuffer.width = SCREEN_W;
    BackBuffer.height = SCREEN_H;
    GraphicManager::setGameplayWindowPixelWidthAndHeight(SCREEN_W, SCREEN_H);
    RedrawAll();
    // Leaving and entering full screen again makes the mode start afresh with the 640 x 480 size
    // set just above.
    if (FullScreen) {
        frontEndHooks.switchToWindowed();
        frontEndHooks.switchToFullScreen();
    }
    CGumpManager::CreateTextDC();
    frontEndHooks.setWindowClientSize(0, 0, SCREEN_W, SCREEN_H);
    RedrawAll();
    AllowWindowResize = 0;
    // 2. The picture.
    FrameBitmap& bitmap = MakeScreenFrame(this, SCREEN_W, SCREEN_H);
    frontEndHooks.clearGameView();
    TileGumpArt(3604, bitmap);
    DrawArtInto(bitmap, 5500, 0, 0);
    DrawArtInto(bitmap, 5536, 0, 4);
    // 3. The account panel with the saved account (and password when it is remembered).
    auto* panel = new CAcctLoginGump();
    FrontEnd::acctLoginGump = panel;
    if (AcctID[0]) {
        panel->accountField->SetText(AcctID);
        panel->accountField->Redraw();
    }
    if (RememberAcctPW) {
        panel->passwordField->SetText(AcctPassword);
        panel->passwordField->Redraw();
    }
    CGump::Link(panel, this);
    // 4. The front-end buttons (no intro button here).
    AddFrontEndButtons(this);
}

void CMainMenuGump::Close() {
    // As with the character list, the pointer is left alone if it already refers to a newer menu.
    if (FrontEnd::mainMenuGump == this) FrontEnd::mainMenuGump = nullptr;
    CGump::Close();
}

void CMainMenuGump::Draw(const ScreenRect& rect) { DrawBitmapGump(this, rect); }
// The picture is painted once, when the menu is made (and a new menu is a new window).
bool CMainMenuGump::AddDrawState(DrawKey&) { return typeid(*this) == typeid(CMainMenuGump); }
int32_t CMainMenuGump::HitTest(int32_t px, int32_t py) { return InsideScreenFrame(this, px, py); }
void CMainMenuGump::OnLButtonDown(int32_t, int32_t) { CGump::BringToFront(this, 1); }
void CMainMenuGump::OnLButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CMainMenuGump::OnRButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CMainMenuGump::OnMouseOver(int32_t, int32_t) { MouseManager::SetCursor(17); }
// The menu drives its children, and the panel's Update in turn drives its fields and buttons.
// Without this call the login arrow would not be refreshed from here.
void CMainMenuGump::Update() { updateChildren(this); }

// --- the account panel ------------------------------------------------------------------------

CAcctLoginGump::CAcctLoginGump() {
    label = "AcctLogin gump";
    x = y = 0;
    width = SCREEN_W;
    height = SCREEN_H;
    tooltipId = -1;
    // 1. The frame and the picture.
    FrameBitmap& bitmap = MakeScreenFrame(this, SCREEN_W, SCREEN_H);
    DrawNinePieceFrame(128, 288, 451, 157, 5054, bitmap, 0);
    DrawArtInto(bitmap, 1418, 286, 45);
    // 3. Password saving: locked while the setting is off.
    const bool remember = RememberAcctPW != 0;
    // With the setting off, the stored password is emptied and the stored flag reset as soon as
    // the panel is made, not first at login. The lock then makes AcctLoginCallback treat the
    // toggle as off.
    if (!remember) {
        passwordSavingLocked = 1;
        frontEndHooks.saveSetting(FrontEndSetting::RememberAcctPW, "no", true);
        frontEndHooks.saveSetting(FrontEndSetting::AcctPassword, "", true);
        frontEndHooks.saveSetting(FrontEndSetting::NumPassTries, "-1", true);
    } else {
        passwordSavingLocked = 0;
    }
    // 2. The children; each new one lies on top of those before.
    AddScreenLabel(this, 250, 303, 320, 2, 847, "Log in to Kelvarn Online");
    char version[64];
    std::snprintf(version, sizeof version, "KV Version %s.", CLIENT_VERSION_TEXT);
    AddScreenLabel(this, 283, 453, 360, 9, 846, version);
    AddScreenLabel(this, 180, 343, 160, 2, 847, "Account Name");
    accountField = addField(this, 328, 343, 0, 100009, false, "");
    AddScreenLabel(this, 180, 383, 140, 2, 847, "Password");
    passwordField = addField(this, 328, 383, 2, 100010, true, "");
    CGumpManager::ReleaseFocusGump();
    // The keyboard starts in the password field, and Tab moves it to the account name.
    CGumpManager::SetFocusGump(passwordField);
    AddScreenLabel(this, 348, 419, 320, 9, remember ? 902 : 995, "Save Password");
    savePasswordToggle = new CToggleControlGump(328, 417, 210, 211, 1, 902, "", remember ? 1 : 0, 210, 211);
    // The toggle starts on and usable when the setting is on, and off and disabled when it isn't,
    // in step with passwordSavingLocked.
    savePasswordToggle->disabled = remember ? 0 : 1;
    savePasswordToggle->tooltipId = 1053;
    CGump::Link(savePasswordToggle, this);
    loginButton = AddScreenButton(this, 610, 445, 5540, 5542, 5541, AcctLoginCallback, 100008);
    // These two values set just the rhythm. Whether there is something to flash is decided in
    // Update, which sets flashArt to 5541 or back to 0, so emptying a field stops the flashing.
    loginButton->flashPeriod = 12;
    loginButton->flashLength = 6;
    // 4. The front-end buttons, the intro button among them.
    AddFrontEndButtons(this);
}

void CAcctLoginGump::Close() {
    if (FrontEnd::acctLoginGump == this) FrontEnd::acctLoginGump = nullptr;
    CGump::Close();
}

void CAcctLoginGump::Draw(const ScreenRect& rect) { DrawBitmapGump(this, rect); }
// Like the menu's, the panel's picture is painted once, when it is made.
bool CAcctLoginGump::AddDrawState(DrawKey&) { return typeid(*this) == typeid(CAcctLoginGump); }
// The whole panel answers, transparent pixels included.
int32_t CAcctLoginGump::HitTest(int32_t px, int32_t py) { return InsideScreenFrame(this, px, py); }
void CAcctLoginGump::OnLButtonDown(int32_t, int32_t) { CGump::BringToFront(this, 1); }
void CAcctLoginGump::OnLButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }
void CAcctLoginGump::OnRButtonUp(int32_t, int32_t) { MouseManager::ReleaseCaptureOf(this); }

void CAcctLoginGump::Update() {
    // The arrow flashes once both fields hold text.
    if (loginButton) loginButton->flashArt = accountField->text[0] && passwordField->text[0] ? 5541 : 0;
    updateChildren(this);
}

void CAcctLoginGump::OnChildTab(CGump*) {
    CGump::BringToFront(this, 1);
    // The focused gump is remembered before the release, because afterwards focusGump may no
    // longer name it. If it was neither of the two fields, from is null and no field receives the
    // focus here.
    CGump* was = CGumpManager::focusGump;
    CGumpManager::ReleaseFocusGump();
    CInputFieldGump* from = was == accountField ? accountField : was == passwordField ? passwordField : nullptr;
    if (from) {
        // With two fields, Tab simply swaps them: account to password, and password back to
        // account. The field left behind is redrawn here, the new one by the check on focusGump
        // below.
        CInputFieldGump* to = from == accountField ? passwordField : accountField;
        from->active = 0;
        from->Redraw();
        to->active = 1;
        CGumpManager::SetFocusGump(to);
    }
    if (CGumpManager::focusGump && CGumpManager::focusGump->IsInputControl())
        static_cast<CInputControlGump*>(CGumpManager::focusGump)->Redraw();
}

void CAcctLoginGump::OnChildClicked(CGump* child) {
    // A click in the field that is already active changes nothing, so the redraws are skipped.
    if (child && child->IsInputControl() && static_cast<CInputControlGump*>(child)->active) return;
    // Whatever is not the account field counts as the password field, so exactly one of the two is
    // active afterwards.
    const bool account = child == accountField;
    accountField->active = account ? 1 : 0;
    passwordField->active = account ? 0 : 1;
    accountField->Redraw();
    passwordField->Redraw();
}

void CAcctLoginGump::OnChildEnter(CGump*) { AcctLoginCallback(this); }
void CAcctLoginGump::OnChildEscape(CGump*) { AcctLoginBackCallback(this); }

// --- the front-end buttons ----------------------------------------------------------------------

void AddAccountToolLinkButton(CGump* g) {
    // The button is linked like the others but disabled straight away through the pointer
    // AddScreenButton returns.
    AddScreenButton(g, 14, 268, 5516, 5518, 5517, OpenAccountToolPageCallback, 100003)->disabled = 1;
}
void AddAccountSiteLinkButton(CGump* g) { AddScreenButton(g, 14, 146, 5519, 5521, 5520, OpenAccountSitePageCallback, 100000); }
void AddQuitButton(CGump* g) { AddScreenButton(g, 555, 4, 5513, 5515, 5514, QuitProgramCallback, 100011); }
void AddRegistrationLinkButton(CGump* g) {
    AddScreenButton(g, 14, 205, 5522, 5524, 5523, OpenRegistrationPageCallback, 100001);
}
void AddSupportLinkButton(CGump* g) { AddScreenButton(g, 14, 434, 5525, 5527, 5526, OpenSupportPageCallback, 100002); }
void AddIntroButton(CGump* g) { AddScreenButton(g, 14, 386, 5510, 5512, 5511, ReplayIntroCallback, 100005); }
void AddCreditsButton(CGump* g) { AddScreenButton(g, 14, 410, 5507, 5509, 5508, ShowCreditsCallback, 100006); }

// The menu and the panel both call this, so the same buttons sit at the same places on each. When
// a login hides the panel, the menu's own set is still there, without the intro button.
void AddFrontEndButtons(CGump* g) {
    if (!g) return;
    AddAccountToolLinkButton(g);
    AddAccountSiteLinkButton(g);
    AddQuitButton(g);
    AddRegistrationLinkButton(g);
    AddSupportLinkButton(g);
    if (g->IsAcctLoginGump()) AddIntroButton(g);
    AddCreditsButton(g);
}

// --- callbacks ----------------------------------------------------------------------------------

void AcctLoginCallback(CGump* owner) {
    auto* panel = owner && owner->IsAlive() && owner->IsAcctLoginGump() ? static_cast<CAcctLoginGump*>(owner)
                                                                          : nullptr;
    if (!panel) return;
    // 1. The account as typed.
    AcctLastName[0] = '\0';
    // The typed text goes into LoginState first, and AcctID is then taken from that copy.
    // Reconnect later uses the same LoginState values to repeat the login.
    LoginState::CopyText(LoginState::accountName, sizeof LoginState::accountName, panel->accountField->text);
    LoginState::CopyText(LoginState::password, sizeof LoginState::password, panel->passwordField->text);
    LoginState::CopyText(AcctID, sizeof AcctID, LoginState::accountName);
    // 2. Whether the password is remembered.
    RememberAcctPW = passwordSavingLocked ? 0 : panel->savePasswordToggle->isOn;
    passwordSavingLocked = RememberAcctPW ? 0 : 1;
    // 3. The server-list queue is one login's: switched on, this login asks the server-list
    // service (or servers.txt) for the shards and opens a connection to each, every one
    // sending the account login; it is switched off again at once.
    const bool fetchList = GlobalQueue != 0;
    saveText(FrontEndSetting::GlobalQueue, "off");
    GlobalQueue = 0;
    // A fetch that opened no connection goes the login server's way, so the login never
    // stops without an answer.
    if (!fetchList || FetchServerList(panel) == 0) {
        // 4. A connection first when there is none.
        if (!g_currentSocket || !g_currentSocket->IsOpen()) {
            panel->SetVisible(false);
            FrontEnd::OpenProgressBox(FrontEnd::mainMenuGump, "Connecting... ");
            CGumpManager::DrawAllGumps(ScreenRect{0, 0, SCREEN_W, SCREEN_H}, 1);
            const int connected = frontEndHooks.connectToLoginServer();
            FrontEnd::CloseWaitingGump();
            // A failed connection ends the login before the account and password settings are
            // written. The queue setting has already been saved as off by then.
            if (!connected) {
                FrontEnd::OpenMessageBox(panel,
                                         "Couldn't connect to Kelvarn Online.  Please try again in a few moments.");
                return;
            }
        }
        // 5. The account login.
        frontEndHooks.verifyAccount(LoginState::accountName, LoginState::password, uint8_t(NextLoginKey));
    }
    // 6, 7. The account and, when it is remembered, the password.
    saveText(FrontEndSetting::AcctID, LoginState::accountName);
    LoginState::forgetSavedPassword = passwordSavingLocked || !RememberAcctPW;
    if (LoginState::forgetSavedPassword) {
        RememberAcctPW = 0;
        saveText(FrontEndSetting::RememberAcctPW, "no");
        saveText(FrontEndSetting::AcctPassword, "");
    } else {
        char saved[sizeof LoginState::password];
        // The encoding changes the buffer in place, so it works on a copy. LoginState::password
        // must stay as typed, because Reconnect sends it again.
        LoginState::CopyText(saved, sizeof saved, LoginState::password);
        frontEndHooks.encodeSavedText(saved);
        saveText(FrontEndSetting::RememberAcctPW, "yes");
        saveText(FrontEndSetting::AcctPassword, saved);
        std::memset(saved, 0, sizeof saved);
    }
    // 8.
    RememberAcctPW = panel->savePasswordToggle->isOn ? 1 : 0;
    if (passwordSavingLocked) RememberAcctPW = 0;
    // The panel is hidden on both successful routes, through the login server and through a
    // fetched list.
    panel->SetVisible(false);
}

// The owner is destroyed before the menu is replaced, and a null or dead owner is skipped. The
// wish to reconnect is cleared before the socket closes, so none is left over from the login being
// given up.
void AcctLoginBackCallback(CGump* owner) {
    if (owner && owner->IsAlive()) owner->Destroy(1);
    FrontEnd::ReplaceMainMenu();
    g_reconnectWanted = false;
    if (g_currentSocket) g_currentSocket->Close();
    frontEndHooks.setWindowTitle("");
}

void QuitProgramCallback(CGump*) { frontEndHooks.quitProgram(0); }
void ShowCreditsCallback(CGump*) { frontEndHooks.showCredits(); }

void ReplayIntroCallback(CGump*) {
    if (g_currentSocket) {
        // The logout goes out while the connection still exists. Drop is used only for a socket
        // that ShardConnections owns, and Collect runs after it.
        SendLogoutAndFlush(g_currentSocket);
        if (ShardConnections::Owns(g_currentSocket)) ShardConnections::Drop(g_currentSocket);
        ShardConnections::Collect();
    }
    AppState::inWorld = false;
    g_reconnectWanted = false;
    LoginState::gameLoginSent = false;
    // A fresh connection object replaces the old pointer whether or not there was one before, so
    // g_currentSocket no longer refers to the dropped socket.
    g_currentSocket = ShardConnections::Create();
    if (FrontEnd::mainMenuGump) FrontEnd::mainMenuGump->Destroy(1);
    // Both pointers are cleared before the movie, so nothing run during it can reach the destroyed
    // menu or its panel. The new menu made afterwards sets the window and view up again.
    FrontEnd::mainMenuGump = nullptr;
    FrontEnd::acctLoginGump = nullptr;
    frontEndHooks.playIntroMovie();
    FrontEnd::CreateMainMenu();
}

// The four page callbacks differ only in the address, which they look up in ProtocolConstants at
// the moment of the click.
void OpenAccountToolPageCallback(CGump*) { openPage(ProtocolConstants::get().accountToolPage); }
void OpenAccountSitePageCallback(CGump*) { openPage(ProtocolConstants::get().accountSitePage); }
void OpenRegistrationPageCallback(CGump*) { openPage(ProtocolConstants::get().registrationPage); }
void OpenSupportPageCallback(CGump*) { openPage(ProtocolConstants::get().supportPage); }
