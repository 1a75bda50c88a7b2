#include "frontend/LoginScreens.h"

#include "ui/CGump.h"
#include "ui/CGumpManager.h"

namespace FrontEnd {

CharacterCreation creation;

namespace {
CGump* g_waitingGump = nullptr;
bool g_waitingShown = false;
} // namespace

bool AccountScreenExists() { return false; }
void SetAccountScreenVisible(bool) {}

void OpenWaitingGump(LoginScreen, const char* text) {
    CloseWaitingGump();
    // The owner screens do not exist yet: the gump opens on its own.
    g_waitingGump = CGumpManager::OpenWaitingGump(text, nullptr, 1, 0, 0);
    g_waitingShown = true;
}

void OpenClosingWaitingGump(LoginScreen, const char* text) {
    CloseWaitingGump();
    g_waitingGump = CGumpManager::OpenWaitingGump(text, nullptr, 1, 1, 0);
    g_waitingShown = true;
}

void CloseWaitingGump() {
    delete g_waitingGump;
    g_waitingGump = nullptr;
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
}

} // namespace FrontEnd
