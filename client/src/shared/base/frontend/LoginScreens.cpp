#include "frontend/LoginScreens.h"

#include "frontend/CMainMenuGump.h"
#include "frontend/FrontEndCallbacks.h"
#include "net/LoginHandshake.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"

namespace FrontEnd {

CharacterCreation creation;

CGump* mainMenuGump = nullptr;
CGump* acctLoginGump = nullptr;
CGump* shardChoiceGump = nullptr;
CGump* characterListGump = nullptr;
CGump* professionGump = nullptr;
CGump* creationGump = nullptr;
CGump* startCityGump = nullptr;
CGump* errorBoxGump = nullptr;

void CreateMainMenu() {
    auto* menu = new CMainMenuGump();
    mainMenuGump = menu;
    CGump::Link(menu, nullptr);
}

void ReplaceMainMenu() {
    if (mainMenuGump) mainMenuGump->Destroy(1);
    mainMenuGump = nullptr;
    CreateMainMenu();
}

void FinishLogin() { LoginHandshake::FinishLogin(); }

bool DeferToErrorBox(void (*)(CGump*)) { return errorBoxGump && errorBoxGump->IsAlive(); }

namespace {
bool g_waitingShown = false;
} // namespace

bool AccountScreenExists() { return false; }
void SetAccountScreenVisible(bool) {}

void OpenWaitingGump(LoginScreen, const char* text) {
    CloseWaitingGump();
    // The owner screens do not exist yet: the gump opens on its own.
    // The manager's waiting-gump role is cleared when the box closes, however it closes.
    CGumpManager::waitingGump = CGumpManager::OpenWaitingGump(text, nullptr, 0, 0);
    g_waitingShown = true;
}

void OpenClosingWaitingGump(LoginScreen, const char* text) {
    CloseWaitingGump();
    // The "Closing..." variant: its button returns to the main menu.
    CGumpManager::waitingGump = CGumpManager::OpenWaitingGump(text, nullptr, 0, 1);
    g_waitingShown = true;
}

void CloseWaitingGump() {
    if (CGump* box = CGumpManager::waitingGump) box->Destroy(1);
    CGumpManager::waitingGump = nullptr;
    g_waitingShown = false;
}

bool WaitingGumpShown() { return g_waitingShown; }

void OpenShardChoice(const char*) {}
void AddShard(int32_t, const char*, int32_t) {}
void ShowShardChoice() {}
void SetShardChoiceVisible(bool) {}

bool CharacterListExists() { return false; }
void CreateCharacterList() {}
void AddCharacter(const char*, const char*, int32_t) {}
void RemoveCharacter(int32_t) {}
void ShowCharacterList() {}
void DeleteCharacterList() {}
void NewCharacter() {}
void CloseCreationScreens() {}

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
    h.deferLoginComplete = [] { return DeferToErrorBox(FinishLoginCallback); };
}

} // namespace FrontEnd
