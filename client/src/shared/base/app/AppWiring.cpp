#include "app/AppWiring.h"

#include <algorithm>

#include "app/AppServices.h"
#include "app/CApp.h"
#include "app/CharData.h"
#include "app/LoginStages.h"
#include "app/WordLists.h"
#include "app/LanguageManager.h"
#include "app/StartGumps.h"
#include "app/TimerGate.h"
#include "app/UiHooksSetup.h"
#include "app/multcli.h"
#include "core/AppState.h"
#include "frontend/CYesNoGump.h"
#include "ingame/CBarkGump.h"
#include "ingame/IngameHooks.h"
#include "ingame/PlayerWindows.h"
#include "ingame/ServerWindows.h"
#include "ingame/Speech.h"
#include "ingame/TextManager.h"
#include "media/IntroMovie.h"
#include "media/MediaHooks.h"
#include "media/SoundManager.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerWindows.h"
#include "net/LanguageTranslationServer.h"
#include "net/NetHooks.h"
#include "net/ObjectMessageHooks.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/MouseManager.h"
#include "world/MapManager.h"
#include "world/MultiPreview.h"
#include "world/objects.h"
#include "world/PathManager.h"
#include "world/WorldHooks.h"

namespace {

// While a multi is being placed, its ghost components stand at the map point under the
// pointer when the pointer is over the game view.
void placeMultiPreview() {
    if (!MultiPreview::HasComponentList()) return;
    CGump* gameView = StartGumps::gameView();
    int32_t hx = 0, hy = 0;
    MouseManager::GetHotSpotPosition(hx, hy);
    if (gameView && CGumpManager::GetGumpAt(hx, hy, nullptr, 0) == gameView) {
        // No cell under the pointer: no ghosts this frame.
        FrameCell cell;
        if (MouseManager::GetMapPointAt(hx, hy, cell)) MultiPreview::Place(cell);
    }
}

void removeMultiPreviewGhosts() {
    if (MultiPreview::HasComponentList()) MultiPreview::RemoveGhosts();
}

void playSound(int32_t id) { SoundManager::PlaySound(id, 0, 0, 0, 0, 0); }

void playSoundAt(int32_t id, int32_t x, int32_t y, int32_t) {
    SoundManager::PlaySoundAt(id, MapPoint{x, y}, 1.0f, 0, 0, 0);
}

// The frame: the death choice, the typed line, the multi placement's ghosts.
void installFrame() {
    RenderHooks& h = renderHooks;
    h.sendDeathChoice = CApp::SendDeathChoice;
    h.redrawInputLine = CApp::RedrawInputLine;
    h.isInWorld = [] { return AppState::inWorld; };
    h.beforeWorldPasses = placeMultiPreview;
    h.afterWorldPasses = removeMultiPreviewGhosts;
}

// The server-switch, waiting-gump, login-server and account entries are the login
// stages' (CApp::LinkLoginServices).
void installConnection() {
    NetHooks& h = netHooks;
    h.drawFrame = GraphicManager::drawFrame;
    h.endSession = CApp::EndSession;
    h.clearTargetCursor = CApp::ClearTargetCursor;
    h.forgetPlayerPick = ForgetControlTarget;
    objectMessageHooks.requestPeace = [] { CApp::RequestWarMode(0); };
    translationHooks.languageId = LanguageManager::getLanguageId;
    translationHooks.dataPath = CApp::GetDataPath;
}

// The world's prompts and speech style.
void installWorld() {
    worldHooks.startPrompt = [](const char* name, int32_t type, int32_t number) { CApp::StartPrompt(name, type, number); };
    worldHooks.speechStyle = [](int32_t& hue, int32_t& font) {
        hue = CApp::speechHue;
        font = 3;
    };
}

// The typed line: the player's language and styles, the staff's connection commands.
void installInputWindow() {
    InputWindowHooks& h = inputWindowHooks;
    h.userLanguageCode = LanguageManager::getUserLanguageCodeString;
    h.speechStyle = [](int32_t* hue, int32_t* font) {
        *hue = CApp::speechHue;
        *font = CApp::speechFont;
    };
    h.emoteStyle = [](int32_t* hue, int32_t* font) {
        *hue = CApp::emoteHue;
        *font = CApp::emoteFont;
    };
    h.connectToShard = CApp::ConnectToShard;
    h.closeChosenConnection = CApp::CloseChosenConnection;
    h.selectConnection = [] { CApp::SelectConnection(-1); };
}

// The in-game layer's speech throttle, clock, languages and word lists; its sounds; the
// help mail it hands to the messenger.
void installIngame() {
    IngameHooks& h = ingameHooks;
    h.speechAllowed = CApp::SpeechAllowed;
    h.addSpeechCost = CApp::AddSpeechCost;
    h.reportSpeechQueued = CApp::ReportSpeechQueued;
    h.queueSpeech = [](const char* text, int value, int mode) { CApp::QueueSpeech(text, value, mode); };
    h.queueSpeech16 = [](const char16_t* text, int value, int mode) { CApp::QueueSpeech(text, value, mode); };
    h.playSound = playSound;
    h.playSoundAt = playSoundAt;
    h.isIgnored = CApp::IsIgnored;
    h.setGameClock = CApp::SetGameClock;
    h.numberedMessage = [](int32_t number, const char16_t* arguments) {
        CUnicodeString text = LanguageManager::getMessage(number);
        if (arguments && arguments[0]) LanguageManager::formatMessage(text, arguments, number);
        return text;
    };
    h.userLanguageCode = LanguageManager::getUserLanguageCodeString;
    h.speechStyle = [] { return SpeechStyle{CApp::speechHue, CApp::speechFont, CApp::emoteHue, CApp::emoteFont}; };
    h.obsceneWords = [](int32_t* count, int32_t* stride) -> const char16_t* {
        CApp::WordLists& lists = CApp::GetWordLists();
        *count = std::clamp<int32_t>(lists.obsceneCount, 0, CApp::MAX_OBSCENE_WORDS);
        *stride = CApp::OBSCENE_WORD_LENGTH;
        return &lists.obscene[0][0];
    };
    // The help mail of the extended command asks the player to write to the staff: the
    // editor opens under its heading with the server's recipient fixed and the subject and
    // body for the player to fill in (a mail sent at once would carry no heading to show and
    // nothing of the player's), from the character, as the messenger user.
    serverWindows.composeMail = [](const char16_t* address, const char16_t* name, const char16_t* subject,
                                   const char16_t* body, const char16_t* heading, const char16_t*) {
        ComposeMessengerMail(false, address, name, false, true, subject, true, body, heading, -1);
    };
    serverWindows.startPathfinding = StartPathfinding;
    barkHooks.windowSize = [](int32_t* w, int32_t* h) {
        *w = clientWidth;
        *h = clientHeight;
    };
}

bool targetObject(CObj* obj) {
    if (!CApp::targeting || !CApp::targetCallback || !obj) return false;
    PickedTarget t;
    t.isWorldObject = obj->IsDynamic();
    t.serial = obj->IsDynamic() ? static_cast<CDynamicObj*>(obj)->serial & 0x7fffffffu : 0;
    t.x = obj->x;
    t.y = obj->y;
    t.z = obj->z;
    CApp::targetCallback(&t);
    return true;
}

// The player's windows: targeting, war mode, text commands, sounds, the messenger, the
// paperdoll's help and log-out buttons.
void installPlayerWindows() {
    PlayerWindowHooks& p = playerWindowHooks;
    p.targetObject = targetObject;
    p.toggleWarMode = [] { CApp::RequestWarMode(-1); };
    p.sendTextCommand = [](int32_t type, const char* text) { CApp::SendTextCommand(type, text); };
    p.clearTargetCursor = CApp::ClearTargetCursor;
    p.targetCursorUp = [] { return CApp::targeting; };
    p.playSound = playSound;
    p.isInvalidName = CApp::IsInvalidName;
    p.fatalBox = [](const char* text, const char* caption) { ShowErrorBox(text, caption, true); };
    p.openMessenger = OpenMessengerGump;
    // The help request, and the desktop saved before the question whose yes goes back to the
    // main menu.
    p.sendHelpRequest = SendHelpRequest;
    p.askQuit = [] {
        CGumpManager::SaveDesktop();
        OpenQuitQuestion();
    };
}

// The messenger's lines reach the journal, the player's speech and the connection list.
void installMessenger() {
    MessengerHooks& h = messengerHooks;
    h.showSystemMessage = [](int32_t hue, int32_t font, const char* text) { ShowSystemMessage(hue, font, text); };
    h.showUnicodeSystemMessage = [](int32_t hue, int32_t font, const char16_t* text) {
        ShowUnicodeSystemMessage(hue, font, text, nullptr);
    };
    h.sendSpeech = [](const char* text) { SendSpeech(text, 0); };
    h.saveConnectionState = CApp::SaveConnectionState;
    h.randomBelow = [](int32_t n) { return int32_t(RandomBelow(n)); };
    h.playSound = playSound;
}

// Sound and music hold the timer gate around their audio calls; the intro's subtitles come
// from the user's language.
void installMedia() {
    mediaHooks.takeTimerGate = TakeTimerGate;
    mediaHooks.releaseTimerGate = ReleaseTimerGate;
    introMovieHooks.introSection = [] {
        return LanguageManager::loadSection("intro", LanguageManager::getUserLanguageCode(), "intro");
    };
}

} // namespace

void InstallAppWiring() {
    installFrame();
    installConnection();
    installWorld();
    installInputWindow();
    installIngame();
    installPlayerWindows();
    installMessenger();
    installMedia();
}
