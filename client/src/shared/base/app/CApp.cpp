#include "app/CApp.h"
#include "ingame/CBBGump.h"

#include "core/AppState.h"
#include "core/CMMF.h"
#include "app/CharData.h"
#include "core/CUnicodeString.h"
#include "core/FileManager.h"
#include "core/GrowString.h"
#include "app/InstallKey.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "app/config.h"
#include "ingame/CMapGump.h"
#include "ingame/CPaperdollGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/Speech.h"
#include "ingame/WeatherManager.h"
#include "media/MusicManager.h"
#include "media/SoundManager.h"
#include "messenger/WebPageHistory.h"
#include "net/LoginState.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/Desktop.h"
#include "ui/Macros.h"
#include "ui/MouseManager.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/AnimationList.h"
#include "world/MapManager.h"
#include "world/MobileDraw.h"
#include "world/Movement.h"
#include "world/Season.h"
#include "world/Walking.h"
#include "world/objects.h"
#include "world/MultiPreview.h"
#include "world/PathManager.h"
#include "world/thelightthingie.h"
#include "ui/CSequence.h"
#include "ui/Desktop.h"
#include "ingame/CTargetGump.h"
#include "ingame/PartyList.h"
#include "ingame/PlayerStatus.h"
#include "messenger/GMQueue.h"
#include "ui/CInputControlGump.h"
#include "ui/SkillNames.h"
#include "app/MacroActions.h"
#include "app/UiHooksSetup.h"
#include "frontend/LoginScreens.h"

#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/System.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>

namespace {

bool g_started = false;
std::string g_dataPath;
std::string g_cdDataPath;

// One line held back by the speech throttle.
struct QueuedSpeech {
    uint8_t wide = 0;
    CUnicodeString wideText;
    GrowString narrowText;
    int value = 0;
    int mode = 0;
    int32_t cost() const { return wide ? wideText.GetLength() : narrowText.GetLength(); }
};
std::list<QueuedSpeech> g_speechQueue;

void newHandler() { CApp::OutOfMemory(); }

// The limit of the speech throttle; it divides, so it is at least 1.
int32_t spamLimit() { return SpamLimit < 1 ? 1 : SpamLimit; }

// The settings that have start values of their own before kv.cfg is read.
void setStartValues() {
    std::snprintf(PlayerName, sizeof PlayerName, "%s", "KV Player");
    Password[0] = CdRomDataPath[0] = FilterPassword[0] = AcctID[0] = AcctLastName[0] = AcctPassword[0] = '\0';
    CacheSize = 0;
    HdUsage = MaxHD;
    LoginServerFile[0] = '\0';
    NextLoginKey = 0;
    DefaultChar = 0;
    CApp::frameInterval = 50;
}

bool inGamePhase() { return g_currentSocket && g_currentSocket->IsGamePhase(); }

// Messages of the application go out on the current connection; without one nothing is sent.
void send(MessageWriter& message) {
    if (g_currentSocket) g_currentSocket->SendPacket(message);
}

void sendKeepAlive() {
    uint8_t buffer[2];
    MessageWriter message(buffer);
    BuildKeepAlivePacket(message, 0);
    send(message);
}
} // namespace

namespace CApp {

uint32_t frameInterval = 50;

void SendDeathChoice(uint8_t choice) {
    uint8_t buffer[2];
    MessageWriter message(buffer);
    BuildDeathChoicePacket(message, choice);
    send(message);
}

uint32_t currentTick = 0;
uint32_t currentTime = 0;
uint32_t inputReference = 0;
uint32_t secondReference = 0;
uint32_t worldReference = 0;
uint32_t keepAliveReference = 0;
// Kept for the program: the server's time of day as last told, running free until the next
// server tells its own (0x5B); nothing of a world depends on it.
GameClock gameClock;

// Kept for the program: the throttle measures the player's own typing, whatever shard it
// goes to.
int32_t spamCounter = 0;
uint32_t lastDrainTick = 0;

bool targeting = false;
std::string promptName;
int promptType = 0;
int promptNumber = 0;
TargetCallback targetCallback = nullptr;

// Of the connection: EndSession forgets a request waiting for its answer.
int warModeRequest = -1;
// Kept for the program: the fighting style is shown again by the next fighting window, and
// each server's war-mode message sets it anew.
uint8_t warModeBytes[3] = {4, 0, 0};

bool IsPlayerAtWar() {
    const CPlayerMobile* player = CObjectManager::GetPlayer();
    return player && player->warMode;
}

bool IsPlayerDead() {
    CPlayerMobile* player = CObjectManager::GetPlayer();
    return player && player->HasBody402or403();
}

// --- life cycle -------------------------------------------------------------------------

void startup() {
    KVReport::message("CApp::startup: begin.\n");
    if (g_started) return;
    // Failed allocations, and mapped files the system has no memory for, end here.
    std::set_new_handler(newHandler);
    SetOutOfMemoryHandler(OutOfMemory);

    setStartValues();
    gameClock = GameClock{};

    // Without the install path the program is not installed. The path itself is FileManager's,
    // which opens every data and settings file through it (and GetDataPath builds on it).
    std::string exePath;
    if (!plat::regGetString(kGameInstallKey, "ExePath", exePath)) {
        plat::messageBox("Kelvarn Online does not appear to be installed correctly on your system.\n\nPlease re-install KV by "
                         "running the setup.exe program located on your KV CD-ROM",
                         "ERROR", plat::MB_OK_ERROR);
        return;
    }

    readConfig("kv.cfg", 1);
    readConfig(LoginServerFile[0] ? LoginServerFile : "login.cfg", 0);
    LoadCharData();
    LoadMacros();

    warModeBytes[0] = 4;
    warModeBytes[1] = 0;
    warModeBytes[2] = 0;
    warModeRequest = -1;
    LoginState::ClearLists();
    spamCounter = 0;
    lastDrainTick = TickCount();
    g_started = true;
}

void shutdown() {
    KVReport::message("CApp::shutdown: begin.\n");
    if (!g_started) return;
    // (The timer gate's lock is not freed: it lives to the process end, so that a late
    // cursor tick never takes a lock that is gone.)
    LoginState::ClearLists();
    g_started = false;
    FreeWebPageHistory();
    FreeMacros();
}

bool isStarted() { return g_started; }

void OutOfMemory() {
    // The box must be seen: leave full screen first.
    if (Display::IsFullScreenActive()) ReleaseDirectDraw();
    plat::messageBox("There is not enough memory to continue execution.  If you do not have virtual memory enabled, this could "
                     "be the problem. Otherwise, you may be low on disk space, or may need to increase the amount of space "
                     "allocated for virtual memory.",
                     "Out of memory", plat::MB_OK_ERROR);
    plat::exitProcess(1);
}

const char* GetDataPath(const char* name) {
    g_dataPath = FileManager::hdFilePath(name);
    return g_dataPath.c_str();
}

const char* get_CDpath(const char* name) {
    g_cdDataPath = FileManager::cdFilePath(name);
    if (g_cdDataPath.empty()) KVReport::fatal("CApp::get_CDpath: currently no code support for this hardware version of the client.\n");
    return g_cdDataPath.c_str();
}

// --- clocks -----------------------------------------------------------------------------

uint32_t TickCount() { return plat::getTickCount(); }
uint32_t SecondsNow() { return plat::secondsNow(); }

void SetGameClock(int hour, int minute, int second) {
    gameClock.hour = hour;
    gameClock.minute = minute;
    gameClock.second = second;
}

namespace {
void advanceGameClock() {
    if (++gameClock.second < 20) return;
    gameClock.second = 0;
    if (++gameClock.minute < 60) return;
    gameClock.minute = 0;
    if (++gameClock.hour >= 24) gameClock.hour = 0;
}

void drainSpamCounter() {
    uint32_t t = TickCount();
    uint64_t drained = static_cast<uint64_t>(static_cast<uint32_t>(t - lastDrainTick)) * static_cast<uint64_t>(spamLimit()) / 1000u;
    int64_t left = static_cast<int64_t>(spamCounter) - static_cast<int64_t>(drained);
    spamCounter = left < 0 ? 0 : static_cast<int32_t>(left);
    lastDrainTick = t;
}

} // namespace

void Update(int noDraw) {
    uint32_t now = TickCount();
    currentTick = now;
    currentTime = SecondsNow();

    // Input step: the pointer, the gumps and once a second the game clock.
    if (static_cast<uint32_t>(now - inputReference) >= INPUT_TICK_MS) {
        inputReference = now;
        bool secondPassed = false;
        if (static_cast<uint32_t>(now - secondReference) >= 1000u) {
            secondReference = now;
            advanceGameClock();
            secondPassed = true;
        }
        MouseManager::Update();
        CGumpManager::Update();
        if (secondPassed) CObjectManager::AgeSavedOverheadTexts();
    }

    // World step: speech, walking toward the pointer, music and sound, macros, the frame and
    // the keep-alive.
    if (static_cast<uint32_t>(now - worldReference) >= WORLD_TICK_MS) {
        worldReference = now;
        drainSpamCounter();
        FlushSpeechQueue();
        CMapGump::WalkTowardCursor();
        MusicManager::Update();
        SoundManager::Service();
        UpdateWalking();
        CObjectManager::UpdateMovement();
        WeatherManager::Update();
        UpdateMacros();
        if (!noDraw) GraphicManager::drawFrame();
        if (!AppState::inWorld && !inGamePhase()) {
            keepAliveReference = currentTime;
        } else if (static_cast<uint32_t>(currentTime - keepAliveReference) > KEEP_ALIVE_SECONDS) {
            keepAliveReference = currentTime;
            sendKeepAlive();
        }
        if (!Desktop::state.queueEmpty) SendNextGumpRequest();
    }
}


// --- speech throttle --------------------------------------------------------------------


bool SpeechAllowed() { return spamCounter < spamLimit(); }

void AddSpeechCost(int32_t cost) {
    int64_t sum = static_cast<int64_t>(spamCounter) + cost;
    spamCounter = sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum));
}

void QueueSpeech(const char* text, int value, int mode) {
    QueuedSpeech q;
    q.narrowText.Set(text ? text : "");
    q.value = value;
    q.mode = mode;
    g_speechQueue.push_back(std::move(q));
}

void QueueSpeech(const char16_t* text, int value, int mode) {
    QueuedSpeech q;
    q.wide = 1;
    q.wideText.SetText(text ? text : u"");
    q.value = value;
    q.mode = mode;
    g_speechQueue.push_back(std::move(q));
}

void FlushSpeechQueue() {
    while (!g_speechQueue.empty() && spamCounter < spamLimit()) {
        // Taken off the queue first: a sender that finds speech throttled queues it again.
        QueuedSpeech q = std::move(g_speechQueue.front());
        g_speechQueue.pop_front();
        if (q.wide) SayUnicode(q.wideText.GetText(), q.value, q.mode);
        else SendSpeechAuto(q.narrowText.GetText() ? q.narrowText.GetText() : "", q.value, q.mode);
    }
}

void ReportSpeechQueued() {
    int64_t sum = 0;
    for (const QueuedSpeech& q : g_speechQueue) sum += q.cost();
    int64_t seconds = (static_cast<int64_t>(spamCounter) - spamLimit() + sum) / spamLimit();
    char text[96];
    std::snprintf(text, sizeof text, "[Spam detected, speech queued for %lld seconds]", static_cast<long long>(seconds));
    ShowSystemMessage(0, 3, text);
}

int QueuedSpeechCount() { return static_cast<int>(g_speechQueue.size()); }

void ClearSpeechQueue() { g_speechQueue.clear(); }

// --- text commands, prompts and targeting -------------------------------------------------

void SendTextCommand(int type, const char* text) {
    uint8_t buffer[MAX_TEXT_COMMAND_MESSAGE];
    MessageWriter message(buffer);
    BuildTextCommandPacket(message, static_cast<uint8_t>(type), text);
    send(message);
}

void SetTargetCursor() {
    targeting = true;
    MouseManager::SetCursor(CURSOR_TARGET);
}

void ClearTargetCursor() {
    targeting = false;
    MouseManager::SetCursor(CURSOR_NORMAL);
}

void StartPrompt(const char* name, int type, int number) {
    promptName = name ? name : "";
    promptType = type;
    promptNumber = number;
    if (type == 0) {
        FinishPrompt(nullptr);
    } else if (type == 1 || type == 2) {
        SetTargetCursor();
        targetCallback = FinishPrompt;
    }
}

void FinishPrompt(const PickedTarget* target) {
    targetCallback = nullptr;
    char text[512];
    int type = -1;
    const char* name = promptName.c_str();
    switch (promptType) {
    case 0:
        if (promptNumber) {
            std::snprintf(text, sizeof text, "%d", promptNumber);
            type = 0x2F;
        } else {
            std::snprintf(text, sizeof text, "%s", name);
            type = 0x27;
        }
        break;
    case 1:
        if (!target) break;
        if (promptNumber) {
            std::snprintf(text, sizeof text, "%d %d %d %d", promptNumber, target->x, target->y, target->z);
            type = 0x2F;
        } else {
            std::snprintf(text, sizeof text, "%s %d %d %d", name, target->x, target->y, target->z);
            type = 0x27;
        }
        break;
    case 2:
        if (!target || !target->isWorldObject) break;
        // A serial is sent as the signed 32-bit number it is.
        if (promptNumber) {
            std::snprintf(text, sizeof text, "%d %d", promptNumber, static_cast<int32_t>(target->serial));
            type = 0x2F;
        } else {
            std::snprintf(text, sizeof text, "%s %d", name, static_cast<int32_t>(target->serial));
            type = 0x27;
        }
        break;
    default:
        break;
    }
    if (type >= 0) SendTextCommand(type, text);
    ClearTargetCursor();
}

// --- war mode ---------------------------------------------------------------------------

void RequestWarMode(int state) {
    uint8_t buffer[5];
    MessageWriter message(buffer);
    if (IsPlayerDead()) SendDeathChoice(0);
    if (state == -1) state = IsPlayerAtWar() ? 0 : 1;
    warModeRequest = state;
    BuildWarModePacket(message, static_cast<uint8_t>(state), warModeBytes);
    send(message);
    // The mobile under the pointer loses its war-mode highlight.
    if (mapGump) mapGump->ClearHighlightedMobile();
}

namespace {

// The player in the stance of `war`, and its status bar and paperdoll button with it.
void showWarMode(bool war) {
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) {
        // Listed anew, the player is drawn in the new stance.
        const bool listed = player->inList != 0;
        if (listed) player->RemoveFromDrawList();
        player->warMode = war ? 1 : 0;
        if (listed) player->AddToDrawList();
    }
    uint16_t art[3];
    WarModeButtonArt(war, art);
    CPlayerMobile* player = CObjectManager::GetPlayer();
    for (CGump* g = CGumpManager::topGump; g && player; g = g->nextSibling) {
        if (g->owner != player) continue;
        if (g->IsStatusGump()) static_cast<CStatusGump*>(g)->Update();
        else if (g->IsPaperdoll()) static_cast<CPaperdollGump*>(g)->SetWarButtonArt(art);
    }
}

} // namespace

void SetWarMode(int state) {
    if (state == warModeRequest) warModeRequest = -1;
    showWarMode(state != 0);
}

void WarModeButtonArt(bool war, uint16_t art[3]) { CPaperdollGump::WarButtonArt(war, art); }

// --- typed characters -------------------------------------------------------------------

int KeyStepDirection(int code) {
    static const int kDirections[8] = {7, 0, 1, 6, 2, 5, 4, 3};
    if (code > -1 || code < -8) return -1;
    return kDirections[-code - 1];
}

void HandleCharacter(int code) {
    CGump* focus = CGumpManager::KeyboardGump();
    if (code == 27) {
        if (inputWindow && inputWindow->promptPending) {
            inputWindow->SendPromptReply(0, "");
            return;
        }
        if (targeting) {
            SendTargetCancel();
            return;
        }
        code = 27; // otherwise as Tab
    }
    if (code == 27 || code == 9) {
        if (focus) focus->OnKey(code);
        return;
    }
    int direction = KeyStepDirection(code);
    if (direction >= 0) {
        RequestKeyStep(direction + 1, 0);
        return;
    }
    if (focus) focus->OnKey(code);
    else if (inputWindow) inputWindow->OnChar(static_cast<uint16_t>(code));
}

// --- the picture --------------------------------------------------------------------------

void ClearBackBuffer() {
    Display::MarkAllChanged();
    if (BackBuffer.bits) std::memset(BackBuffer.bits, 0, sizeof(uint16_t) * static_cast<size_t>(BackBuffer.pixelCount()));
}

void ClearGameView() {
    ClearViewRect({0, 0, GraphicManager::getGameplayWindowPixelWidth(), GraphicManager::getGameplayWindowPixelHeight()});
}

// What belongs to the world the player stood in, and goes with it: at a login confirmation
// (a second one too), on the way back to the main menu and when the game quits. Each line
// is the reset of the module that keeps that part of the world.
void ResetWorld() {
    // Nothing recorded or replaying in the old world plays on, and its effects go before
    // the mobiles they fly between (an effect's end would otherwise start the next event).
    CSequence::EndAll();
    // The windows that belong to this world (its effects, target bars, pointer arrow, board
    // messages, the item held, the game view's questions...: each window says so itself), while
    // its connection is still the current one. Those that show one of its objects go with the
    // objects, below.
    CGumpManager::CloseGumpsOfLife(GumpLife::World);
    // The picture's ring starts over; facet and season as at the start.
    ResetBackBufferStart();
    CurrentFacet = 0;
    Season = 1;
    // A death fade of the old world ends with it: its text would show over the next world
    // or the main menu, and its reply would go to the next shard.
    GraphicManager::EndDeathFade();
    // Both light levels go to 0, and the player's personal light with them; it is added
    // again when the server sends it for the new world.
    thelightthingie::ResetLightLevels();
    // The objects but the player, the map, the walk and the paths through it.
    CObjectManager::RemoveAllButPlayer();
    CObjectManager::ClearSavedTexts();
    // The deaths still listed name corpses and mobiles of the old world (the player's own
    // death stays listed, as only a released mobile ends its entries): a corpse of the same
    // serial in the next world would not be drawn.
    DeathTable::Clear();
    MapManager::Reset();
    ResetWalkState();
    ClearWalkResyncSent();
    CMapGump::DropPath();
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) {
        player->followFlag = 0;
        player->followSerial = 0;
    }
    // The player enters the next world at peace, facing no one: the server tells its war
    // mode and its opponent there. War mode would keep the combat songs over the main menu,
    // and the opponent's serial would turn the player toward a mobile of another world.
    showWarMode(false);
    CObjectManager::opponentSerial = 0;
    // The weather and the place's looping ambient sound (it fades out), and what names
    // objects or places of the old world.
    WeatherManager::Clear();
    SoundManager::SetAmbient(0);
    LastTarget::Forget();
    // The last object used (the LastObject macro) goes as the last target does: its serial
    // names an object of the world left, and another shard's object of that number would be
    // used.
    CObjectManager::lastUsedSerial = 0;
    CObjectManager::lastUsedGraphic = 0;
    MacroActions::ForgetArmedWeapons();
    // A message body asked for in the old world will not come.
    ClearBBMessagePending();
    // The memory of the item held (its drag went with the world's windows): it would rebuild
    // the item at a refusal by the next server.
    CObjectManager::pickup = {};
    CObjectManager::holding = false;
    // ingame: the mobile marked as the one the player attacks, and the game view's question
    // before an attack or a criminal target pick (its window went with the world's, closed
    // unanswered: its Yes would have the next server attack or target whatever mobile has the
    // old serial there).
    AttackTargetSerial = 0;
    CMapGump::CloseQuestion();
}

// What belongs to the game connection and ends with it: when the main connection is lost
// (before the switch to another one or the reconnect) and on the way back to the main
// menu. What the server started or asked for there, and what waits to go out to it.
void EndSession() {
    // A recording's closing message would come on this connection.
    CSequence::ResetRecording();
    // The server's target request and prompts, the player's own target picks.
    ClearTargetCursor();
    targetCallback = nullptr;
    promptName.clear();
    promptType = 0;
    promptNumber = 0;
    ForgetTargetRequest();
    ForgetControlTarget();
    // ui: a player picker waiting for the name of the mobile it picked (0x98): the next
    // connection's reply would name a mobile of another world.
    ForgetNameRequest();
    MultiPreview::Clear();
    MultiPreview::SetPlacing(0);
    if (inputWindow) inputWindow->ForgetServerPrompt();
    // The windows that answer this connection or show what it told (each window says so
    // itself), while it is still the current one: a menu's close sends its cancel, a
    // profile's edit and the chat window's leave go out to it; a dye picker and the chat-name
    // box close unanswered.
    CGumpManager::CloseGumpsOfLife(GumpLife::Connection);
    // Requests waiting to go out to the server, and the answer awaited for one.
    ClearSpeechQueue();
    warModeRequest = -1;
    ClearGumpRequestQueue();
    ResetPathfindingRequests();
    // The party, and what the server told of the character.
    PartyList::Reset();
    ResetSkillReports();
    // ui: a running macro stops (its next steps would go to the next shard).
    StopMacro();
    // ui: the character's skill values and lock states, and the wish to see the next list.
    Skills::ClearValues();
    SetSkillGumpFlag(false);
    // messenger: the help-queue entry and its highlighted customer (its box went with the
    // connection's windows).
    ResetGMQueue();
    // frontend: a login end that waits for the error box ends this connection's login; the
    // box stays up to be read.
    FrontEnd::DropDeferredLogin();
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) {
        // The remembered strength, dexterity and intelligence belong to the character that
        // left: the next one's first status report tells no change.
        for (int32_t& word : player->statusWords) word = -1;
        // The fast-walk keys the server handed out are this connection's: a walk request to
        // the next would carry them (a switch puts back the keys saved for the shard it goes to).
        for (int32_t i = 0; i < CPlayerMobile::WALK_KEYS; ++i) player->SetWalkKey(0, i);
    }
    // world/: the bank box and the trade box the player wears. The next world (another
    // shard's, this one's after a new login, or another character's) is another's: the world
    // reset would keep them, and an object of it with a box's serial would be found with the
    // old world's items in it.
    CObjectManager::ReleaseKeptLayers();
}

void LoadPlayerFile() {
    CPlayerMobile* player = new CPlayerMobile(CObjectManager::PlayerSerial(), 0, 0);
    CObjectManager::SetPlayer(player);
    ValidateObject(player, "CApp::LoadPlayerFile: either pointer 'pPlayerObject' is not valid, or the data it points "
                           "to is not valid. the program may crash!\n");
}

void RedrawInputLine() {
    // (The line shows nothing before the world: UpdatePrompt makes none there.)
    if (FrameCounter && inputWindow) inputWindow->UpdatePrompt();
}

void InstallWorldHooks() {
    mobileDrawHooks.targetCursorUp = [] { return targeting; };
    mobileDrawHooks.playerInWarMode = IsPlayerAtWar;
    animationHooks.frameTick = [] { return currentTick; };
}

} // namespace CApp

int RandomBelow(int n) {
    if (n < 1) return 0;
    return int(plat::randomNumber() % uint32_t(n));
}
