// The screens before the game as the login messages and the login stages use them: the
// account panel, the shard choice (and the older scroll-choice list), the character list,
// the character creation and start-city screens, and the current waiting gump, with the
// creation state the creation screens fill.
//
// The screens themselves are not built yet: until they are, each entry point does nothing
// (and answers false), except the waiting gump, which the gump manager opens. The
// composition root hands these entry points to the network layer's LoginHooks table, so
// the screens can take their place one by one.
#pragma once
#include <cstdint>

#include "net/ClientMessages.h"
#include "net/LoginHooks.h"

namespace FrontEnd {

// What CApp::CreateCharacter sends (0x00), filled by the creation screens.
extern CharacterCreation creation;

bool AccountScreenExists();
void SetAccountScreenVisible(bool visible);

void OpenWaitingGump(LoginScreen owner, const char* text);
// The same with the gump's closing flag set: closing it ends the program.
void OpenClosingWaitingGump(LoginScreen owner, const char* text);
void CloseWaitingGump();
bool WaitingGumpShown();

void OpenShardChoice(const char* note);
void AddShard(int32_t id, const char* text, int32_t flag);
void ShowShardChoice();
void SetShardChoiceVisible(bool visible);

bool CharacterListExists();
void CreateCharacterList();
void AddCharacter(const char* name, const char* password, int32_t slot);
void RemoveCharacter(int32_t slot);
void ShowCharacterList();
void DeleteCharacterList();
void NewCharacter();
void CloseCreationScreens();

// Puts these entry points into the table.
void FillLoginHooks(LoginHooks& hooks);

} // namespace FrontEnd
