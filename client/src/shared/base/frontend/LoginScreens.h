// The screens before the game as the login messages and the login stages use them: the
// account panel, the shard choice (and the older scroll-choice list), the character list,
// the character creation and start-city screens, and the current waiting gump, with the
// creation state the creation screens fill.
//
// The composition root hands these entry points to the network layer's LoginHooks table.
#pragma once
#include <cstdint>

#include "net/ClientMessages.h"
#include "net/LoginHooks.h"

class CGump;
struct UiHooks;

namespace FrontEnd {

// What CApp::CreateCharacter sends (0x00), filled by the creation screens.
extern CharacterCreation creation;

// The screen pointers: each names its screen while it exists, else null. A screen clears
// its pointer when it closes, and only while the pointer still names it.
extern CGump* mainMenuGump;
extern CGump* acctLoginGump;
extern CGump* shardChoiceGump;
extern CGump* characterListGump;
extern CGump* professionGump;
extern CGump* creationGump;
extern CGump* startCityGump;

// The chosen shard's id and the played character's password (its index is
// LoginState::currentCharacterIndex).
extern int32_t currentShardId;
extern char currentCharacterPassword[30];

// A new main menu (with its account panel), stored and linked on top.
void CreateMainMenu();
// Closes the main menu when there is one and makes a new one.
void ReplaceMainMenu();
// The enter-world routine of the login handshake, for the end that waits for the error box
// (nothing when none waits any more, or it belongs to a connection that is no longer the
// current one or to a session that ended).
void FinishLogin();
// With the error handler's message box (CGumpManager::errorBoxGump) open, the login's
// end waits for it: `finish` runs when the box is dismissed (its button, Enter, or its
// closing), and true is returned; false when no such box is open.
bool DeferToErrorBox(void (*finish)(CGump*));
// Runs a waiting `finish` once its box is gone (after every gump update, in the front end
// and in the world).
void CheckDeferredLogin();
// The error box becomes the waiting gump just opened (which stops being the current one).
void HoldErrorBox();
// True while the error box is open.
bool ErrorBoxShown();
// No login end waits any more, and the error box is closed (a new front end, a reset).
void ForgetDeferredLogin();
// The session whose login end waits for the box is over: the box stays up to be read, and
// its close ends no login.
void DropDeferredLogin();

// A screen that answers Enter itself (the shard choice, the character list) takes the
// keyboard back, once per update, while it is shown as the front-most window and no gump
// holds the keyboard: a press on one of its controls brings that control forward, which
// takes the keyboard from the screen. A dialog or box over it, or a hidden screen (under
// the character creation or a question), keeps nothing.
void KeepKeyboardOnScreen(CGump* screen);

// The current waiting gump: a progress box (busy, large, taking every click) or a message
// box (modal), either showing `hidden` again when dismissed.
void OpenProgressBox(CGump* hidden, const char* text, bool hideButton = false);
void OpenMessageBox(CGump* hidden, const char* text);
// The new-character road (the profession choice).
void OpenProfessionChoice();
// The shard list's pick: a shard of the shard choice's list, or of the plain list of the
// older combined message, which then closes.
void PickShard(CGump* list, int32_t id);

bool AccountScreenExists();
void SetAccountScreenVisible(bool visible);

void OpenWaitingGump(LoginScreen owner, const char* text);
// The same in its "Closing..." variant: its button returns to the main menu.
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
// A login error: the pending dialog, the profession, creation, shard-choice and
// start-city screens close.
void CloseFrontEndDialogs();
// The character list's selected character leaves it; the selection moves one up (not
// above the first slot).
void RemoveSelectedCharacter();

// Puts these entry points into the table.
void FillLoginHooks(LoginHooks& hooks);
// The controls' calls into the front end (the shard list's pick and abandon, the return
// to the main menu).
void FillUiHooks(UiHooks& hooks);

} // namespace FrontEnd
