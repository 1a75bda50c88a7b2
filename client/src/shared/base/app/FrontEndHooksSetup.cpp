/*
 * Connects the login and character screens to the rest of the client by filling the frontEndHooks
 * table with functions, so the screens call through the table without naming the application code.
 * Entries whose signatures match are assigned directly; small lambdas adapt the others by fixing
 * an argument, translating a setting or running several steps. InstallFrontEndHooks must run
 * before a screen uses a hook, and it ends by letting the front end fill the user interface's own
 * table.
 */
#include "app/FrontEndHooksSetup.h"

#include "app/AppServices.h"
#include "app/CApp.h"
#include "app/CharData.h"
#include "app/CreditsPlayer.h"
#include "app/WordLists.h"
#include "app/LoginStages.h"
#include "app/WebBrowser.h"
#include "app/config.h"
#include "app/multcli.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "ingame/Speech.h"
#include "media/IntroMovie.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerStores.h"
#include "platform/System.h"
#include "render/Display.h"
#include "ui/UiHooks.h"

namespace {

// Translates the front end's setting names into the option ids of the configuration, so the
// screens need not know those ids. A new FrontEndSetting needs a case here; without one it yields
// -1, which saveSetting passes on unchecked.
int configId(FrontEndSetting which) {
    switch (which) {
    case FrontEndSetting::AcctID: return CFG_AcctID;
    case FrontEndSetting::AcctPassword: return CFG_AcctPassword;
    case FrontEndSetting::RememberAcctPW: return CFG_RememberAcctPW;
    case FrontEndSetting::NumPassTries: return CFG_NumPassTries;
    case FrontEndSetting::GlobalQueue: return CFG_GlobalQueue;
    case FrontEndSetting::LastServerID: return CFG_LastServerID;
    case FrontEndSetting::PlayerName: return CFG_PlayerName;
    case FrontEndSetting::DefaultChar: return CFG_DefaultChar;
    }
    return -1;
}

} // namespace

void InstallFrontEndHooks() {
    FrontEndHooks& h = frontEndHooks;
    h.connectToLoginServer = CApp::ConnectToLoginServer;
    h.verifyAccount = CApp::VerifyAccount;
    h.enterWorld = CApp::EnterWorld;
    h.chooseServer = [] { return CApp::ChooseServer(0); };
    h.openShardConnection = CApp::OpenShardConnection;
    // The global flag chooses where the value goes: the global configuration or the ordinary one.
    // The id is worked out the same way for both.
    h.saveSetting = [](FrontEndSetting which, const char* value, bool global) {
        const int id = configId(which);
        if (global) saveGlobalConfigDirective(id, value);
        else saveConfigDirective(id, value);
    };
    h.encodeSavedText = CApp::EncodeSavedText;
    h.dataPath = CApp::GetDataPath;
    h.setWindowTitle = SetWindowTitle;
    h.switchToWindowed = SwitchToWindowed;
    h.switchToFullScreen = SwitchToFullScreen;
    h.leaveFullScreen = LeaveFullScreen;
    h.inDirectFullScreen = Display::IsFullScreenActive;
    h.setWindowClientSize = SetWindowClientSize;
    h.clearGameView = CApp::ClearGameView;
    h.resetViewOffsets = [] { viewOffsetX = viewOffsetY = 0; };
    h.clearBackBuffer = CApp::ClearBackBuffer;
    h.resetWorld = CApp::ResetWorld;
    h.quitProgram = [](int32_t code) { plat::exitProcess(code); };
    h.playIntroMovie = PlayIntroMovie;
    h.showCredits = ShowCredits;
    h.openWebPage = OpenWebPage;
    h.endSession = CApp::EndSession;
    // The stores are emptied before the refresh, so messenger windows still open are brought up to
    // date with the cleared contents.
    h.clearMessengerStores = [] {
        ClearMessages();
        ClearAddressBook();
        ForgetGMChatSession();
        RefreshMessengerGumps();
    };
    // The leading colons name the global function.
    h.showSystemMessage = [](int32_t hue, int32_t font, const char* text) { ::ShowSystemMessage(hue, font, text); };
    h.createCharacter = [](int32_t index) {
        // A new character speaks and emotes in the first colours, saved and current alike.
        constexpr uint16_t NEW_SPEECH_HUE = 90, NEW_EMOTE_HUE = 549;
        // The tables have one entry per character slot, so an index outside them changes no saved
        // colour. The current colours are still set and the creation still goes ahead.
        if (index >= 0 && index < CHARACTER_SLOTS) {
            SpeechHue[index] = NEW_SPEECH_HUE;
            EmoteHue[index] = NEW_EMOTE_HUE;
        }
        CApp::speechHue = NEW_SPEECH_HUE;
        CApp::emoteHue = NEW_EMOTE_HUE;
        // Comes last, so both colours are already in place when the creation starts.
        CApp::CreateCharacter();
    };
    // The third argument is fixed to false, as the front end's hook has no counterpart for it.
    h.showErrorBox = [](const char* text, const char* caption) { ShowErrorBox(text, caption, false); };
    h.isInvalidName = CApp::IsInvalidName;
    FrontEnd::FillUiHooks(uiHooks);
}
