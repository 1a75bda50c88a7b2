#include "app/AppHooks.h"
#include <algorithm>
#include <vector>

#include "app/CharData.h"
#include "app/SkillGroupFile.h"

#include "app/CApp.h"
#include "app/FrontEndHooksSetup.h"
#include "app/GumpHooksSetup.h"
#include "app/LanguageManager.h"
#include "app/LoginStages.h"
#include "app/DesktopStore.h"
#include "app/MacroActions.h"
#include "app/ServerMessages.h"
#include "app/StartGumps.h"
#include "app/TimerGate.h"
#include "app/UiHooksSetup.h"
#include "app/WorldStateMessages.h"
#include "app/OptionsGump.h"
#include "app/PaperdollMail.h"
#include "app/WordLists.h"
#include "app/multcli.h"
#include "ui/UiHooks.h"
#include "world/CContainerObj.h"
#include "world/CObjectManager.h"
#include "media/MediaHooks.h"
#include "core/AppState.h"
#include "app/AppServices.h"
#include "frontend/CYesNoGump.h"
#include "ingame/ServerWindows.h"
#include "ingame/CBBGump.h"
#include "ingame/CBarkGump.h"
#include "ingame/CContainerGump.h"
#include "ingame/CMapGump.h"
#include "ingame/CDragGump.h"
#include "ingame/CPaperdollGump.h"
#include "ingame/CShopGump.h"
#include "ingame/CTradeGump.h"
#include "ingame/PartyGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/CTextGump.h"
#include "ingame/OpenGump.h"
#include "ingame/PlayerWindows.h"
#include "ingame/CInputGump.h"
#include "ingame/IngameHooks.h"
#include "ingame/IngameWiring.h"
#include "ingame/PartyList.h"
#include "ingame/Speech.h"
#include "ingame/StatusMessages.h"
#include "ingame/TextManager.h"
#include "media/IntroMovie.h"
#include "media/MusicManager.h"
#include "media/SoundManager.h"
#include "messenger/ChatMessages.h"
#include "messenger/MessageEditGump.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerDialogs.h"
#include "messenger/MessengerWindows.h"
#include "messenger/MessengerWiring.h"
#include "messenger/ReadMessageGump.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/LanguageTranslationServer.h"
#include "net/NetHooks.h"
#include "net/ObjectMessageHooks.h"
#include "net/ObjectMessages.h"
#include "net/SendOnCurrent.h"
#include "net/PacketManager.h"
#include "net/ShardConnection.h"
#include "net/PingServers.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CMissileGump.h"
#include "ui/CScrollChoiceGump.h"
#include "ui/CSequence.h"
#include "ui/EffectMessages.h"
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
    CBarkGump* bark = CBarkGump::Make(nullptr, "You are dead.", 0, 3, nullptr, 0);
    if (!bark) return;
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
    h.forgetPlayerPick = ForgetControlTarget;
}

// The messenger's lines reach the journal, the player's speech and the connection list.
void fillMessengerHooks() {
    MessengerHooks& h = messengerHooks;
    h.showSystemMessage = [](int32_t hue, int32_t font, const char* text) { ::ShowSystemMessage(hue, font, text); };
    h.showUnicodeSystemMessage = [](int32_t hue, int32_t font, const char16_t* text) {
        ShowUnicodeSystemMessage(hue, font, text, nullptr);
    };
    h.sendSpeech = [](const char* text) { SendSpeech(text, 0); };
    h.saveConnectionState = CApp::SaveConnectionState;
    h.randomBelow = [](int32_t n) { return int32_t(RandomBelow(n)); };
    h.playSound = [](int32_t id) { SoundManager::PlaySound(id, 0, 0, 0, 0, 0); };
    playerWindowHooks.openMessenger = OpenMessengerGump;
}

// Effects end with the mobiles they are on or fly at, and with a new map centre; recorded
// sounds play at their map point.
void fillEffectHooks() {
    worldHooks.deleteAllEffects = CMissileGump::DeleteAll;
    PacketManager::InstallDragEffect();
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
    h.noteToSelf = [](const char* text) { CBarkGump::Make(nullptr, text, 0, 3, nullptr, 0); };
    h.connectToShard = [](const char* name) { CApp::OpenShardConnection(name); };
    h.closeChosenConnection = CApp::CloseChosenConnection;
    h.selectConnection = [] { CApp::SelectConnection(-1); };
}

void fillTranslationHooks() {
    translationHooks.languageId = LanguageManager::getLanguageId;
    translationHooks.dataPath = CApp::GetDataPath;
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
    // The help mail of the extended command goes to the messenger's composer: sent at once
    // (nothing for the player to change), from the character, as the messenger user.
    serverWindows.composeMail = [](const char16_t* address, const char16_t* name, const char16_t* subject,
                                   const char16_t* body, const char16_t* heading, const char16_t*) {
        ComposeMessengerMail(false, address, name, false, false, subject, false, body, heading, -1);
    };
    serverWindows.startPathfinding = StartPathfinding;
}

// A client message of the world on the current connection.
template <Msg Id, size_t Most = 0, class Build> void sendWorldMessage(Build build) { SendOnCurrentSocket<Id, Most>(build); }

COverheadText* makeBark(CObj* speaker, const char* text, int32_t hue, int32_t font, CGump* holder, int32_t userValue,
                        BarkJournal journal) {
    return CBarkGump::Make(speaker, text, hue, font, holder, userValue, journal);
}

CBarkGump* barkOf(CGump* g) { return g && g->IsBark() ? static_cast<CBarkGump*>(g) : nullptr; }

// The speaker's stack follows it and is fitted into the view again.
void followSpeaker(CObj* speaker) {
    if (!speaker) return;
    for (COverheadText* t = speaker->overheadTexts; t; t = t->older())
        CBarkGump::FollowSpeaker(CBarkGump::FromText(t));
    CBarkGump::ArrangeStack(CBarkGump::FromText(speaker->overheadTexts));
}

// The speech barks: what the gump framework, the walking and the movement ask of them.
void fillBarkHooks() {
    barkHooks.windowSize = [](int32_t* w, int32_t* h) {
        *w = clientWidth;
        *h = clientHeight;
    };
    uiHooks.barkAttachedGump = [](CGump* g) -> CGump* {
        CBarkGump* b = barkOf(g);
        return b ? b->HolderGump() : nullptr;
    };
    uiHooks.barkSpeaker = [](CGump* g) -> CObj* {
        CBarkGump* b = barkOf(g);
        return b ? b->speaker() : nullptr;
    };
    uiHooks.barkExpired = [](CGump* g, uint32_t now) {
        CBarkGump* b = barkOf(g);
        return b && b->Expired(now);
    };
    uiHooks.barkFollowSpeaker = [](CGump* g) {
        CBarkGump* b = barkOf(g);
        CBarkGump::FollowSpeaker(b);
        CBarkGump::ArrangeStack(b);
    };
    movementHooks.followSpeaker = followSpeaker;
    worldHooks.placeOverheadTexts = CGumpManager::UpdateBarkPositions;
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
        sendWorldMessage<Msg{0x06}>([&](MessageWriter& m) { BuildDoubleClickPacket(m, serial); });
    };
    h.sendPickUp = [](uint32_t serial, uint16_t amount) {
        sendWorldMessage<Msg{0x07}>([&](MessageWriter& m) { BuildPickUpPacket(m, serial, amount); });
    };
    h.sendTradeClose = [](uint32_t container) {
        sendWorldMessage<Msg{0x6F}, 17>([&](MessageWriter& m) { BuildSecureTradePacket(m, 1, container, 0, 0); });
    };
    h.sendBoardRequest = [](uint8_t subcommand, uint32_t board, uint32_t item) {
        sendWorldMessage<Msg{0x71}, 12>([&](MessageWriter& m) { BuildBulletinBoardPacket(m, subcommand, board, item); });
    };
    h.hasConnection = [] { return g_currentSocket != nullptr; };
    h.sendWalkRequest = [](uint8_t direction, uint8_t sequence, uint32_t key) {
        sendWorldMessage<Msg{0x02}>([&](MessageWriter& m) {
            BuildWalkRequestPacket(m, uint8_t(direction & 0x7f), (direction & 0x80) != 0, sequence, key);
        });
    };
    h.sendWalkResync = [] { sendWorldMessage<Msg{0x22}>([](MessageWriter& m) { BuildWalkResyncPacket(m); }); };
    // A map block that does not match its digest: its number, 0 and the block as read.
    h.sendBlockReport = [](int32_t block, const uint8_t* data) {
        sendWorldMessage<Msg{0xC5}>(
            [&](MessageWriter& m) { BuildMapBlockReportPacket(m, static_cast<uint32_t>(block), 0, data); });
    };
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
    h.hasStatusBar = [](CDynamicObj* mobile) { return FindStatusBar(mobile) != nullptr; };
    h.playSong = [](int32_t song) { MusicManager::PlaySong(song, 1, 1); };
    h.requestPeace = [] { CApp::RequestWarMode(0); };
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

void fillPlayerWindowHooks() {
    PlayerWindowHooks& p = playerWindowHooks;
    p.targetObject = targetObject;
    p.toggleWarMode = [] { CApp::RequestWarMode(-1); };
    p.sendTextCommand = [](int32_t type, const char* text) { CApp::SendTextCommand(type, text); };
    p.clearTargetCursor = CApp::ClearTargetCursor;
    p.targetCursorUp = [] { return CApp::targeting; };
    p.playSound = [](int32_t id) { SoundManager::PlaySound(id, 0, 0, 0, 0, 0); };
    p.isInvalidName = CApp::IsInvalidName;
    p.fatalBox = [](const char* text, const char* caption) { ShowErrorBox(text, caption, true); };
    // The paperdoll's help and log-out buttons: the help request, and the desktop saved
    // before the question whose yes goes back to the main menu.
    p.sendHelpRequest = SendHelpRequest;
    p.askQuit = [] {
        CGumpManager::SaveDesktop();
        OpenQuitQuestion();
    };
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
    InstallObjectMessageSenders();
    PacketManager::InstallObjectMarks();
    InstallServerWindowSpeech();
    InstallMapGumpPick();
    InstallMovementSteps();
    InstallIntroMovieMedia();
    InstallUiHooks();
    fillRenderHooks();
    fillNetHooks();
    fillMessengerHooks();
    InstallMessengerWiring();
    InstallPaperdollMail();
    CApp::LinkLoginServices();
    CApp::InstallWorldHooks();
    InstallFrontEndHooks();
    fillInputWindowHooks();
    fillIngameHooks();
    fillTranslationHooks();
    InstallServerPing();
    fillMediaHooks();
    fillIntroMovieHooks();
    fillWorldHooks();
    fillBarkHooks();
    fillObjectMessageHooks();
    fillPlayerWindowHooks();
    InstallSkillGroupHooks();
    fillEffectHooks();
    InstallGumpHooks();
    InstallIngameWiring();
    InstallOptionsHooks();
    ServerMessages::Install();
    MacroActions::Install();
    DesktopStore::Install();
}

} // namespace AppHooks
