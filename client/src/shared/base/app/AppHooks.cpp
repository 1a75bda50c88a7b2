#include "app/AppHooks.h"
#include "app/CharData.h"

#include "app/CApp.h"
#include "app/FrontEndHooksSetup.h"
#include "app/GumpHooksSetup.h"
#include "app/LanguageManager.h"
#include "app/LoginStages.h"
#include "app/StartGumps.h"
#include "app/TimerGate.h"
#include "app/UiHooksSetup.h"
#include "app/WorldStateMessages.h"
#include "app/WindowHooksSetup.h"
#include "app/WordLists.h"
#include "media/MediaHooks.h"
#include "core/AppState.h"
#include "ingame/CBarkGump.h"
#include "ingame/CInputGump.h"
#include "ingame/IngameHooks.h"
#include "ingame/PartyList.h"
#include "ingame/ServerWindows.h"
#include "ingame/Speech.h"
#include "ingame/StatusMessages.h"
#include "media/IntroMovie.h"
#include "media/MusicManager.h"
#include "media/SoundManager.h"
#include "messenger/ChatMessages.h"
#include "messenger/Messenger.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/LanguageTranslationServer.h"
#include "net/NetHooks.h"
#include "net/ObjectMessageHooks.h"
#include "net/SendOnCurrent.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "net/PingServers.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CMissileGump.h"
#include "ui/CSequence.h"
#include "ui/EffectMessages.h"
#include "ui/UiHooks.h"
#include "ui/CInputWindow.h"
#include "ui/MouseManager.h"
#include "world/CDHDCache.h"
#include "world/CMobile.h"
#include "world/DrawPass.h"
#include "world/MapManager.h"
#include "world/Movement.h"
#include "world/MultiPreview.h"
#include "world/PathManager.h"
#include "world/Walking.h"
#include "world/Season.h"
#include "world/WorldHooks.h"
#include "world/AnimationList.h"
#include "world/animedit.h"
#include "world/CMobile.h"
#include "world/objects.h"
#include "world/thelightthingie.h"

namespace AppHooks {

namespace {

// While a multi is being placed, its ghost components stand at the map point under the
// pointer when the pointer is over the game view.
void placeMultiPreview() {
    if (!MultiPreview::HasComponentList()) return;
    CGump* gameView = StartGumps::gameView();
    int32_t hx = 0, hy = 0;
    MouseManager::GetHotSpotPosition(hx, hy);
    if (gameView && CGumpManager::GetGumpAt(hx, hy, nullptr, 0) == gameView) {
        int32_t mx = -1, my = -1;
        MouseManager::GetMapPointAt(hx, hy, mx, my);
        // No cell under the pointer: no ghosts this frame.
        if (mx >= 0 && my >= 0) MultiPreview::Place(mx, my);
    }
}

void removeMultiPreviewGhosts() {
    if (MultiPreview::HasComponentList()) MultiPreview::RemoveGhosts();
}

// "You are dead." as a bark of the top-level gumps, over the middle of the game view.
void showDeathText(int32_t viewWidth, int32_t viewHeight) {
    auto* bark = new CBarkGump(nullptr, "You are dead.", 0, 3, nullptr, 0);
    bark->x = viewWidth / 2 - bark->width / 2;
    bark->y = viewHeight / 2 - bark->height / 2;
}

// A cleared cell keeps a party member's mobile alive (only server objects carry a serial).
bool keepsMobileAlive(CDrawItem* mobile) {
    return mobile->IsObj() && mobile->IsDynamic() &&
           PartyList::IsMember(static_cast<CDynamicObj*>(mobile)->serial);
}

void fillRenderHooks() {
    RenderHooks& h = renderHooks;
    h.hasClientConnection = [] { return g_currentSocket != nullptr; };
    h.sendDeathChoice = CApp::SendDeathChoice;
    h.showDeathText = showDeathText;
    h.drawGumps = [](const ScreenRect& rect) { CGumpManager::DrawAllGumps(rect, 1); };
    h.redrawInputLine = CApp::RedrawInputLine;
    h.isInWorld = [] { return AppState::inWorld; };
    h.beforeWorldPasses = placeMultiPreview;
    h.afterWorldPasses = removeMultiPreviewGhosts;
    h.drawWorld = DrawManager::DrawRect;
    h.lightPass = [](const Surface& target, int32_t x, int32_t y, bool coloured) {
        if (coloured)
            thelightthingie::LightPass(target, x, y);
        else
            thelightthingie::LightPassPlain(target, x, y);
    };
    h.createTextDC = CGumpManager::CreateTextDC;
    h.drawCursor = MouseManager::DrawCursorToBackBuffer;
    h.restoreUnderCursor = MouseManager::RestoreUnderCursor;
    h.artRecord = CDHDCache::ArtRecord;
    h.keepsMobileAlive = keepsMobileAlive;
}

// The server-switch, waiting-gump, login-server and account entries are the login
// stages' (CApp::LinkLoginServices).
void fillNetHooks() {
    NetHooks& h = netHooks;
    h.showSystemMessage = [](int32_t hue, int32_t font, const char* text) { ::ShowSystemMessage(hue, font, text); };
    h.drawFrame = GraphicManager::drawFrame;
    h.clearTargetCursor = CApp::ClearTargetCursor;
    h.messengerLine = HandleMessengerLine;
    PacketManager::SetHandler(0xB2, HandleChatMessage);
    PacketManager::SetHandler(0xB3, HandleChatText);
    PacketManager::SetHandler(0xB5, HandleOpenChat);
    PacketManager::SetHandler(0xC3, HandleGMQueueEntry);
    WorldStateMessages::Install();
    InstallIngameMessageHandlers();
    PacketManager::InstallEffectHandlers();
}

// Effects end with the mobiles they are on or fly at, and with a new map centre; recorded
// sounds play at their map point.
void fillEffectHooks() {
    // (After whatever else forgets a going mobile: the game view's highlight.)
    static void (*forgetsMobile)(CDynamicObj*) = nullptr;
    forgetsMobile = worldHooks.forgetMobile;
    worldHooks.forgetMobile = [](CDynamicObj* m) {
        if (forgetsMobile) forgetsMobile(m);
        if (m && m->IsMobile()) CMissileGump::ForgetMobile(static_cast<CMobile*>(m));
    };
    worldHooks.deleteAllEffects = CMissileGump::DeleteAll;
    // The view moved by (dx, dy): the effects move by the opposite in the view, keeping their
    // place in the world (after whatever else follows the view).
    static void (*followsView)(int32_t, int32_t) = nullptr;
    followsView = worldHooks.viewMoved;
    worldHooks.viewMoved = [](int32_t dx, int32_t dy) {
        if (followsView) followsView(dx, dy);
        CMissileGump::ScrollAll(-dx, -dy);
    };
    movementHooks.advanceAnimatedArt = animCrap::Update;
    // Actions are recorded into a sequence being recorded, and the end of an action a
    // sequence started lets that sequence go on.
    animationHooks.recordStart = CSequence::RecordAction;
    animationHooks.sequenceNext = [](void* sequence) { CSequence::OwnerEnded(static_cast<CSequence*>(sequence)); };
    uiHooks.playSoundAt = [](int32_t sound, int32_t x, int32_t y, int32_t) {
        SoundManager::PlaySoundAt(sound, MapPoint{x, y}, 1.0f, 0, 0, 0);
    };
    uiHooks.setAmbient = SoundManager::SetAmbient;
}

// The typed line: its gump, the speech senders, the player's styles, the party and the
// staff's connection commands.
void fillInputWindowHooks() {
    InputWindowHooks& h = inputWindowHooks;
    h.userLanguageCode = LanguageManager::getUserLanguageCodeString;
    h.showLine = ShowInputLine;
    h.say = [](const char* text, int32_t hue, int32_t type) { SendSpeechAuto(text, hue, type); };
    h.sayUnicode = [](const char16_t* text, int32_t hue, int32_t type) { SayUnicode(text, hue, type); };
    h.speechStyle = [](int32_t* hue, int32_t* font) {
        *hue = CApp::speechHue;
        *font = CApp::speechFont;
    };
    h.emoteStyle = [](int32_t* hue, int32_t* font) {
        *hue = CApp::emoteHue;
        *font = CApp::emoteFont;
    };
    h.partyMember = [](int32_t index, uint32_t* serial, const char** name) {
        if (index < 0 || index >= PartyList::MEMBER_COUNT || !PartyList::members[index].serial) return false;
        *serial = PartyList::members[index].serial;
        *name = PartyList::members[index].name;
        return true;
    };
    h.partyInvitation = [](uint32_t* leader, uint8_t* mayLootMe) {
        *leader = PartyList::invitingLeader;
        *mayLootMe = PartyList::mayLootMe;
        return PartyList::invitationPending != 0;
    };
    h.clearPartyInvitation = [] { PartyList::invitationPending = 0; };
    h.noteToSelf = [](const char* text) { new CBarkGump(nullptr, text, 0, 3, nullptr, 0); };
    h.connectToShard = [](const char* name) { CApp::OpenShardConnection(name); };
    h.closeChosenConnection = CApp::CloseChosenConnection;
    h.selectConnection = [] { CApp::SelectConnection(-1); };
}

void fillTranslationHooks() {
    translationHooks.languageId = LanguageManager::getLanguageId;
    translationHooks.dataPath = CApp::GetDataPath;
}

void fillPingHooks() {
    PingServers::hooks.notice = [](const char* text) { CGumpManager::OpenWaitingGump(text, nullptr, 0, 0); };
}

void fillIngameHooks() {
    IngameHooks& h = ingameHooks;
    h.speechAllowed = CApp::SpeechAllowed;
    h.addSpeechCost = CApp::AddSpeechCost;
    h.reportSpeechQueued = CApp::ReportSpeechQueued;
    h.queueSpeech = [](const char* text, int value, int mode) { CApp::QueueSpeech(text, value, mode); };
    h.queueSpeech16 = [](const char16_t* text, int value, int mode) { CApp::QueueSpeech(text, value, mode); };
    h.playSound = [](int32_t id) { SoundManager::PlaySound(id, 0, 0, 0, 0, 0); };
    h.playSoundAt = [](int32_t id, int32_t x, int32_t y, int32_t) {
        SoundManager::PlaySoundAt(id, MapPoint{x, y}, 1.0f, 0, 0, 0);
    };
    // Lightning at a point is a moving effect; until those exist the storm is heard only.
    h.isIgnored = CApp::IsIgnored;
    h.setGameClock = CApp::SetGameClock;
    h.numberedMessage = [](int32_t number, const char16_t* arguments) {
        CUnicodeString text = LanguageManager::getMessage(number);
        if (arguments && arguments[0]) LanguageManager::formatMessage(text, arguments, number);
        return text;
    };
    h.userLanguageCode = LanguageManager::getUserLanguageCodeString;
    // The help mail of the extended command goes to the messenger's composer.
    serverWindows.composeMail = ComposeMessengerMail;
    serverWindows.startPathfinding = StartPathfinding;
}

// A client message of the world on the current connection.
template <size_t N, class Build> void sendWorldMessage(Build build) { SendOnCurrentSocket<N>(build); }

// The bark carries no journal kind of its own yet: the journal takes every bark as it is
// set, and the one given back to a re-sent object is made all the same.
COverheadText* makeBark(CObj* speaker, const char* text, int32_t hue, int32_t font, CGump* holder, int32_t userValue,
                        BarkJournal) {
    return new CBarkGump(speaker, text, hue, font, holder, userValue);
}

// The in-game windows the other entries serve do not exist yet: those keep their defaults,
// as does the block report until its message exists.
void fillWorldHooks() {
    WorldHooks& h = worldHooks;
    h.makeBark = makeBark;
    h.playSound = [](const WorldSound& s) {
        if (s.centred) SoundManager::PlaySound(s.id, 0, s.volume, 0, s.pitchVariation, 1);
        else SoundManager::PlaySoundAt(s.id, MapPoint{s.x, s.y}, 1.0f, 0, s.pitchVariation, 1);
    };
    h.startPrompt = [](const char* name, int32_t type, int32_t number) { CApp::StartPrompt(name, type, number); };
    h.sendUse = [](uint32_t serial) {
        sendWorldMessage<5>([&](MessageWriter& m) { BuildDoubleClickPacket(m, serial); });
    };
    h.sendPickUp = [](uint32_t serial, uint16_t amount) {
        sendWorldMessage<7>([&](MessageWriter& m) { BuildPickUpPacket(m, serial, amount); });
    };
    h.sendTradeClose = [](uint32_t container) {
        sendWorldMessage<17>([&](MessageWriter& m) { BuildSecureTradePacket(m, 1, container, 0, 0); });
    };
    h.sendBoardRequest = [](uint8_t subcommand, uint32_t board, uint32_t item) {
        sendWorldMessage<12>([&](MessageWriter& m) { BuildBulletinBoardPacket(m, subcommand, board, item); });
    };
    h.hasConnection = [] { return g_currentSocket != nullptr; };
    h.sendWalkRequest = [](uint8_t direction, uint8_t sequence, uint32_t key) {
        sendWorldMessage<7>([&](MessageWriter& m) {
            BuildWalkRequestPacket(m, uint8_t(direction & 0x7f), (direction & 0x80) != 0, sequence, key);
        });
    };
    h.sendWalkResync = [] { sendWorldMessage<3>([](MessageWriter& m) { BuildWalkResyncPacket(m); }); };
    h.cursorNearCenter = MouseManager::IsCursorNearCenter;
    h.showSystemText = [](int32_t hue, int32_t font, const char* text) { ::ShowSystemMessage(hue, font, text); };
    h.speechStyle = [](int32_t& hue, int32_t& font) {
        hue = CApp::speechHue;
        font = 3;
    };
    // The game connection's facet is the current one (the extended command sets it); a
    // connection's record keeps it only while that connection is not the game's.
    h.mapFacet = [] { return CurrentFacet; };
}

// The world tick's party test; what the object messages need of the windows that exist.
void fillObjectMessageHooks() {
    movementHooks.isPartyMember = PartyList::IsMember;
    movementHooks.walkStepsPending = [] { return GetWalkState().unconfirmed > 0; };
    movementHooks.lastWalkRequestSecond = [] { return GetWalkState().lastRequestSecond; };
    movementHooks.sendWalkRequest = [](int32_t direction) { SendWalkRequest(direction + 1, 0, 1); };
    movementHooks.updateStepPosition = [](CMobile* mobile) { mobile->UpdateStepPosition(); };
    ObjectMessageHooks& h = objectMessageHooks;
    h.closeAllButPartyChat = CGumpManager::CloseAllButPartyChat;
    h.closeModalGump = [] { CloseGumpCallback(CGumpManager::modalGump); };
    h.hasStatusBar = [](CDynamicObj* mobile) { return CGumpManager::FindGumpForObject(mobile, 0, 0, nullptr, 1) != nullptr; };
    h.playSong = [](int32_t song) { MusicManager::PlaySong(song, 1, 1); };
    h.requestPeace = [] { CApp::RequestWarMode(0); };
}

// Sound and music hold the timer gate around their audio calls.
void fillMediaHooks() {
    mediaHooks.takeTimerGate = TakeTimerGate;
    mediaHooks.releaseTimerGate = ReleaseTimerGate;
}

// The intro's subtitles come from the user's language.
void fillIntroMovieHooks() {
    introMovieHooks.introSection = [] {
        return LanguageManager::loadSection("intro", LanguageManager::getUserLanguageCode(), "intro");
    };
}

} // namespace

void install() {
    InstallUiHooks();
    fillRenderHooks();
    fillNetHooks();
    CApp::LinkLoginServices();
    InstallFrontEndHooks();
    fillInputWindowHooks();
    fillIngameHooks();
    fillTranslationHooks();
    fillPingHooks();
    fillMediaHooks();
    fillIntroMovieHooks();
    fillWorldHooks();
    fillObjectMessageHooks();
    fillEffectHooks();
    InstallGumpHooks();
    InstallWindowHooks();
}

} // namespace AppHooks
