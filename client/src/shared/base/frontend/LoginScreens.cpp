#include "frontend/LoginScreens.h"

#include "core/KVReport.h"
#include "frontend/CLoginGump.h"
#include "frontend/CMainMenuGump.h"
#include "frontend/CShardChoiceGump.h"
#include "frontend/FrontEndCallbacks.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/ProfessionGump.h"
#include "ui/CButtonGump.h"
#include "net/CClientSock.h"
#include "net/LoginHooks.h"
#include "net/LoginHandshake.h"
#include "ui/CDumbGump.h"
#include "ui/CWaitingGump.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CScrollChoiceGump.h"
#include "ui/UiHooks.h"
#include "world/GumpRef.h"

#include <cstring>

namespace FrontEnd {

CharacterCreation creation;

CGump* mainMenuGump = nullptr;
CGump* acctLoginGump = nullptr;
CGump* shardChoiceGump = nullptr;
CGump* characterListGump = nullptr;
CGump* professionGump = nullptr;
CGump* creationGump = nullptr;
CGump* startCityGump = nullptr;
int32_t currentShardId = 0;
char currentCharacterPassword[30] = {};

namespace {

// The plain shard list of the older combined message, while it is open (it closes with the
// other windows on the way back to the main menu too).
GumpRef g_plainList;

bool alive(CGump* g) { return g && g->IsAlive(); }
bool linked(CGump* g) { return g->parent || CGumpManager::topGump == g || g->prevSibling || g->nextSibling; }

CGump* screenOf(LoginScreen owner) {
    switch (owner) {
    case LoginScreen::Account: return alive(acctLoginGump) ? acctLoginGump : nullptr;
    case LoginScreen::CharacterList: return alive(characterListGump) ? characterListGump : nullptr;
    case LoginScreen::StartCity: return alive(startCityGump) ? startCityGump : nullptr;
    case LoginScreen::None: break;
    }
    return nullptr;
}

// Progress texts ("Connecting... ", "Verifying Account... ") end in an ellipsis.
bool isProgressText(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    return n >= 3 && std::strncmp(text + n - 3, "...", 3) == 0;
}

CLoginGump* characterList() { return alive(characterListGump) ? static_cast<CLoginGump*>(characterListGump) : nullptr; }
CShardChoiceGump* shardChoice() {
    return alive(shardChoiceGump) ? static_cast<CShardChoiceGump*>(shardChoiceGump) : nullptr;
}
CScrollChoiceGump* plainList() {
    return alive(g_plainList.get()) ? static_cast<CScrollChoiceGump*>(g_plainList.get()) : nullptr;
}

void closeScreen(CGump*& screen) {
    if (alive(screen)) screen->Destroy(1);
    screen = nullptr;
}

} // namespace

void CreateMainMenu() {
    // A new main menu starts the front end afresh: a login end that waited for the box of
    // an earlier session goes with it.
    ForgetDeferredLogin();
    auto* menu = new CMainMenuGump();
    mainMenuGump = menu;
    CGump::Link(menu, nullptr);
}

void ReplaceMainMenu() {
    closeScreen(mainMenuGump);
    CreateMainMenu();
}

namespace {
// The end of a login that waits for the error box, and the connection whose login it ends.
struct DeferredLogin {
    void (*finish)(CGump*) = nullptr;
    const CClientSock* connection = nullptr;
    // Set when that connection's session ended: a new connection can be given the freed
    // one's address, so the comparison alone would not see it.
    bool sessionEnded = false;
};
DeferredLogin g_deferred;

// A waiting end belongs to the connection that completed the login: once another one is the
// current connection (a switch, a lost shard), it is dropped and the box only closes.
bool deferredEndIsStale() {
    return g_deferred.finish && (g_deferred.sessionEnded || g_deferred.connection != g_currentSocket);
}
} // namespace

bool DeferToErrorBox(void (*finish)(CGump*)) {
    if (!alive(CGumpManager::errorBoxGump) || !CGumpManager::errorBoxGump->IsWaitingGump()) return false;
    // A "Closing..." box ends the session when dismissed: the login does not finish after it.
    if (static_cast<CWaitingGump*>(CGumpManager::errorBoxGump)->returnToMenu) return true;
    for (CGump* child = CGumpManager::errorBoxGump->firstChild; child; child = child->nextSibling)
        if (child->IsButton()) static_cast<CButtonGump*>(child)->callback = finish;
    // Enter, and any other way the box closes, finishes as well (CheckDeferredLogin).
    g_deferred = {finish, g_currentSocket};
    return true;
}

void CheckDeferredLogin() {
    if (!g_deferred.finish) return;
    if (deferredEndIsStale()) {
        g_deferred = {};
        return;
    }
    if (alive(CGumpManager::errorBoxGump)) return;
    void (*finish)(CGump*) = g_deferred.finish;
    finish(nullptr);
    g_deferred = {};
}

void ForgetDeferredLogin() {
    g_deferred = {};
    if (alive(CGumpManager::errorBoxGump)) CGumpManager::errorBoxGump->Destroy(1);
    CGumpManager::errorBoxGump = nullptr;
}

void DropDeferredLogin() {
    if (g_deferred.finish) g_deferred.sessionEnded = true;
}

void HoldErrorBox() {
    CGump* box = CGumpManager::waitingGump;
    if (!alive(box)) return;
    CGumpManager::errorBoxGump = box;
    CGumpManager::waitingGump = nullptr;
}

bool ErrorBoxShown() { return alive(CGumpManager::errorBoxGump); }

void FinishLogin() {
    // The box's button keeps this step after a stale end was dropped (at the next update):
    // only an end that still waits, for the current connection, enters the world.
    const bool waiting = g_deferred.finish && !deferredEndIsStale();
    g_deferred = {};
    if (waiting) LoginHandshake::FinishLogin();
}

void KeepKeyboardOnScreen(CGump* screen) {
    if (!alive(screen) || !screen->visible || CGumpManager::focusGump || CGumpManager::modalGump) return;
    // Overhead texts and tooltips lie over every window without taking the keys.
    for (CGump* g = CGumpManager::topGump; g != screen; g = g->nextSibling)
        if (!g || (g->visible && !g->IsBark() && !g->IsToolTipGump())) return;
    CGumpManager::SetFocusGump(screen);
}

void OpenProgressBox(CGump* hidden, const char* text, bool hideButton) {
    CloseWaitingGump();
    auto* box = new CWaitingGump(-1, -1, text, hidden, 1, 1, 0);
    if (hideButton && box->firstChild) box->firstChild->SetVisible(false);
    CGump::Link(box, nullptr);
    CGumpManager::waitingGump = box;
}

void OpenMessageBox(CGump* hidden, const char* text) {
    CloseWaitingGump();
    CGumpManager::waitingGump = CGumpManager::OpenWaitingGump(text, hidden, std::strlen(text) > 40 ? 1 : 0, 0);
}

void OpenProfessionChoice() {
    // A new attempt starts from fresh screens.
    CloseCreationScreens();
    auto* screen = new ProfessionGump();
    professionGump = screen;
    CGump::Link(screen, nullptr);
}

bool AccountScreenExists() { return alive(acctLoginGump); }
void SetAccountScreenVisible(bool visible) {
    if (alive(acctLoginGump)) acctLoginGump->SetVisible(visible);
}

void OpenWaitingGump(LoginScreen owner, const char* text) {
    if (!text) text = "";
    if (isProgressText(text)) OpenProgressBox(screenOf(owner), text);
    else OpenMessageBox(screenOf(owner), text);
}

void OpenClosingWaitingGump(LoginScreen, const char* text) {
    CloseWaitingGump();
    // The "Closing..." variant: its button returns to the main menu.
    CGumpManager::waitingGump = CGumpManager::OpenWaitingGump(text, nullptr, 0, 1);
}

void CloseWaitingGump() {
    if (CGump* box = CGumpManager::waitingGump) box->Destroy(1);
    CGumpManager::waitingGump = nullptr;
}

bool WaitingGumpShown() { return alive(CGumpManager::waitingGump); }

void OpenShardChoice(const char* note) {
    if (!note) {
        // A list replaced by a new one (a reconnect) ends quietly: neither the connection
        // the new list came on is closed nor a "Connecting... " box opened.
        if (CShardChoiceGump* old = shardChoice())
            if (CScrollChoiceGump* l = old->GetList(); l && l->IsAlive()) l->hasSortRow = 0;
        closeScreen(shardChoiceGump);
        shardChoiceGump = new CShardChoiceGump();
        return;
    }
    if (CScrollChoiceGump* old = plainList()) old->Destroy(1);
    g_plainList.set(new CScrollChoiceGump(mainMenuGump, 3500, 100, 100, 440, 300, nullptr, 0, 0, note));
}

void AddShard(int32_t id, const char* text, int32_t flag) {
    CScrollChoiceGump* list = shardChoice() ? shardChoice()->GetList() : plainList();
    if (list) list->AddItem(id, text, flag);
}

void ShowShardChoice() {
    if (CShardChoiceGump* g = shardChoice()) {
        if (g->GetList()) g->GetList()->Refresh();
        CGump::Link(g, nullptr);
        AddFrontEndButtons(g);
        return;
    }
    if (CScrollChoiceGump* list = plainList()) {
        list->Refresh();
        CGump::Link(list, nullptr);
        CGumpManager::modalGump = list;
    }
}

void SetShardChoiceVisible(bool visible) {
    if (CShardChoiceGump* g = shardChoice()) g->SetVisible(visible);
}

void PickShard(CGump* list, int32_t id) {
    CShardChoiceGump* g = shardChoice();
    if (g && list == g->GetList()) {
        CShardChoiceGump::ChooseShard(g, id);
        return;
    }
    // The plain list of the combined message closes itself after its pick, so that a held
    // button picks once.
    CScrollChoiceGump* plain = plainList();
    if (!plain || list != plain) return;
    CShardChoiceGump::ChooseShard(nullptr, id);
    plain->Destroy(1);
    g_plainList.set(nullptr);
}

bool CharacterListExists() { return characterList() != nullptr; }

void CreateCharacterList() {
    closeScreen(characterListGump);
    characterListGump = new CLoginGump();
}

void AddCharacter(const char* name, const char* password, int32_t slot) {
    if (CLoginGump* l = characterList()) l->AddCharacter(name, password, slot);
}

void RemoveCharacter(int32_t slot) {
    if (CLoginGump* l = characterList()) l->RemoveCharacter(slot);
}

void ShowCharacterList() {
    CLoginGump* l = characterList();
    if (!l) return;
    if (!linked(l)) CGump::Link(l, nullptr);
    l->SetVisible(true);
    CGumpManager::SetFocusGump(l);
}

void DeleteCharacterList() { closeScreen(characterListGump); }

void NewCharacter() {
    // A list without characters is still the screen under the creation road: it lies hidden
    // in the tree, so that a box owned by it (a refused creation) brings it back on screen.
    CLoginGump* l = characterList();
    if (l && !linked(l)) CGump::Link(l, nullptr);
    NewCharacterCallback(l);
}

void CloseCreationScreens() {
    closeScreen(professionGump);
    closeScreen(creationGump);
    closeScreen(startCityGump);
}

void CloseFrontEndDialogs() {
    if (alive(CGumpManager::errorBoxGump)) CGumpManager::errorBoxGump->Destroy(1);
    CGumpManager::errorBoxGump = nullptr;
    CloseCreationScreens();
    closeScreen(shardChoiceGump);
    if (CScrollChoiceGump* l = plainList()) l->Destroy(1);
    g_plainList.set(nullptr);
}

void RemoveSelectedCharacter() {
    CLoginGump* l = characterList();
    if (!l) return;
    const int32_t slot = l->selectedSlot;
    l->RemoveCharacter(l->SelectedIndex());
    l->SelectSlot(slot > 0 ? slot - 1 : 0);
}

void FillLoginHooks(LoginHooks& h) {
    h.accountScreenExists = AccountScreenExists;
    h.setAccountScreenVisible = SetAccountScreenVisible;
    h.openWaitingGump = OpenWaitingGump;
    h.closeWaitingGump = CloseWaitingGump;
    h.openClosingWaitingGump = OpenClosingWaitingGump;
    h.openShardChoice = OpenShardChoice;
    h.addShard = AddShard;
    h.showShardChoice = ShowShardChoice;
    h.setShardChoiceVisible = SetShardChoiceVisible;
    h.characterListExists = CharacterListExists;
    h.createCharacterList = CreateCharacterList;
    h.addCharacter = AddCharacter;
    h.removeCharacter = RemoveCharacter;
    h.showCharacterList = ShowCharacterList;
    h.deleteCharacterList = DeleteCharacterList;
    h.newCharacter = NewCharacter;
    h.closeCreationScreens = CloseCreationScreens;
    h.closeFrontEndDialogs = CloseFrontEndDialogs;
    h.removeSelectedCharacter = RemoveSelectedCharacter;
    h.holdErrorBox = HoldErrorBox;
    h.deferLoginComplete = [] { return DeferToErrorBox(FinishLoginCallback); };
}

void FillUiHooks(UiHooks& h) {
    h.returnToMainMenu = [] { ReturnToMainMenu(nullptr); };
    h.chooseShard = [](CGump* list, int32_t id, const char*) { PickShard(list, id); };
    h.frontEndUpdate = CheckDeferredLogin;
    h.shardListAbandoned = [] {
        if (!alive(mainMenuGump)) CreateMainMenu();
        if (g_currentSocket) g_currentSocket->Close();
        g_reconnectWanted = false;
        frontEndHooks.setWindowTitle("");
    };
}

} // namespace FrontEnd
