// What a session leaves behind. A session is played against the scripted shard through the
// client's own wiring: the login confirmation, the night and the player's own light, the
// facet and the season, an effect, a replaying sequence and a recording left open, a target
// request and a text prompt, the weather, a trade, the party and its invitation, a status
// report, a follow, a step, queued speech and a war-mode request. Then the world is reset or
// the connection is lost, and every piece of world and session state is compared with what
// the program starts with. Each piece is a named field of the snapshot, so a part the reset
// forgets shows by its name in the failure.
#include "app/CApp.h"
#include "app/LoginStages.h"
#include "app/WorldStateMessages.h"
#include "app/ServerMessages.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "frontend/FrontEndCallbacks.h"
#include "frontend/LoginScreens.h"
#include "ingame/CBBGump.h"
#include "ingame/CBarkGump.h"
#include "ingame/CPointerGump.h"
#include "ingame/CDragGump.h"
#include "ingame/CMapGump.h"
#include "ingame/CStatusGump.h"
#include "ingame/CTargetGump.h"
#include "ingame/ItemMenus.h"
#include "ingame/PartyList.h"
#include "ingame/WeatherManager.h"
#include "media/SoundManager.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/LoginState.h"
#include "net/ShardConnection.h"
#include "platform/Clock.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "support/ShardClient.h"
#include "support/Wiring.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"
#include "support/ui/BookWindowData.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/PlayerWorld.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/CSequence.h"
#include "ui/Desktop.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/GumpRef.h"
#include "world/Movement.h"
#include "world/PlayerView.h"
#include "world/MultiPreview.h"
#include "world/PathManager.h"
#include "world/Season.h"
#include "world/TileData.h"
#include "world/Walking.h"
#include "world/thelightthingie.h"
#include "support/datagen/TileDataWriter.h"
#include "ingame/CTipsGump.h"
#include "ingame/PartyGump.h"
#include "ingame/PlayerStatus.h"
#include "ingame/PlayerWindows.h"
#include "messenger/ChatGump.h"
#include "messenger/ChatMenu.h"
#include "messenger/GMQueue.h"
#include "support/testshard/ChatMessages.h"
#include "ui/CHueGump.h"
#include "ingame/CSkillGump.h"
#include "platform/Window.h"
#include "ui/Macros.h"
#include "ui/SkillNames.h"
#include "frontend/CYesNoGump.h"
#include "messenger/Messenger.h"
#include "support/FakeMessengerServer.h"
#include "support/ui/TestGumps.h"
#include "ui/CInputControlGump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;
namespace PW = kvtest::PW;

constexpr uint32_t PLAYER = 1, PARTNER = 0x200;
constexpr uint32_t THEIR_BOX = 0x40000500, OWN_BOX = 0x40000600, LOOSE = 0x40000700, CORPSE = 0x40000800,
                   DYE_TUB = 0x40000900, BOARD = 0x40000A00, BOARD_MESSAGE = 0x40000A10;

using Snapshot = std::map<std::string, int64_t>;

// The player windows' arts, with the skills window's, the dye picker's, the game view's
// yes/no question's (its buttons 2071 to 2076), the boards', the pointer arrow's and the
// target bar's.
void addSessionWindowArts(kvtest::GumpArtWriter& w) {
    kvtest::addSkillWindowArts(w);
    w.addReadable(CHueGump::ART, 230, 170);
    for (int32_t id : {2311, 2312, 2313}) w.addReadable(id, 20, 14);
    w.addReadable(CYesNoGump::ART, 180, 110);
    for (int32_t id = 2071; id <= 2076; ++id) w.addReadable(id, 50, 24);
    kvtest::addBoardArts(w);
    for (int32_t id = CPointerGump::BASE_ART; id <= CPointerGump::BASE_ART + 7; ++id) w.addReadable(id, 24, 24);
    w.addReadable(CTargetGump::FRAME_ART, 40, 8);
    w.addReadable(CTargetGump::FILL_ART, 34, 4);
}

// Whether a window shows the player or something the player holds (its status bar, its
// paperdoll, its own speech): those stay with the player.
bool showsThePlayersOwn(CGump* g) {
    CObj* shown = g->IsBark() ? static_cast<CBarkGump*>(g)->speaker() : g->owner;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    for (CObj* o = shown; o && player; o = o->IsDynamic() ? static_cast<CDynamicObj*>(o)->parent : nullptr)
        if (o == player) return true;
    return false;
}

// A top-level window that the end of a session or of a world leaves behind, by what it
// declares it belongs to: every one but the program's own (the game view, the speech line,
// the main menu, the system lines) and those of what the player keeps.
bool transientWindow(CGump* g) {
    switch (g->Life()) {
    case GumpLife::Program: return false;
    case GumpLife::Object: return !showsThePlayersOwn(g);
    default: return true;
    }
}

// The top-level windows that declare a life.
int64_t windowsOf(GumpLife life) {
    int64_t n = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->Life() == life) ++n;
    return n;
}

// The world the player stood in.
Snapshot worldSnapshot() {
    Snapshot s;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    s["light.global"] = thelightthingie::GetGlobalLightLevel();
    s["light.personal"] = thelightthingie::GetPersonalLightLevel();
    s["player.personalLight"] = player ? player->personalLight : 0;
    s["facet"] = CurrentFacet;
    s["season"] = Season;
    s["backBuffer.ringStart"] = BackBuffer.start;
    int64_t objects = 0;
    for (CDynamicObj* o = CObjectManager::registry.head; o; o = o->registryNext)
        if (o != player && !(o->parent && o->parent == player)) ++objects;
    s["objects.besidesThePlayersOwn"] = objects;
    int64_t mobiles = 0;
    for (CMobile* m = CObjectManager::mobileList.head; m; m = m->mobileNext)
        if (m != player) ++mobiles;
    s["mobiles.besidesThePlayer"] = mobiles;
    int64_t effects = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsMissileGump()) ++effects;
    s["effects"] = effects;
    s["sequences.alive"] = CSequence::LiveCount();
    s["sequence.recording"] = CSequence::Recording();
    const WalkState& walk = GetWalkState();
    s["walk.queuedSteps"] = walk.length;
    s["walk.unconfirmedSteps"] = walk.unconfirmed;
    s["walk.nextSequence"] = walk.nextSequence;
    s["walk.followMode"] = walk.followMode;
    s["path.walking"] = pathfinding.active;
    s["player.following"] = player ? player->followFlag : 0;
    s["weather.kind"] = WeatherManager::Kind();
    s["weather.particles"] = WeatherManager::LiveCount();
    s["sound.ambient"] = SoundManager::Ambient().id;
    s["lastTarget.set"] = LastTarget::set;
    s["board.messagePending"] = BBMessagePending;
    s["overheadTexts.saved"] = CObjectManager::SavedTextCount();
    s["pointer.dragging"] = CurrentDragGump() != nullptr;
    s["pickUp.holding"] = CObjectManager::holding;
    s["pickUp.remembered"] = CObjectManager::pickup.serial != 0;
    // world/: the player's stance and opponent, the last object used, the deaths played.
    s["player.warMode"] = player ? player->warMode : 0;
    s["combat.opponent"] = CObjectManager::opponentSerial;
    s["lastObject.serial"] = CObjectManager::lastUsedSerial;
    s["deaths.playing"] = DeathTable::Count();
    // render/: the death fade.
    s["deathFade.counter"] = GraphicManager::getDeathFadeCounter();
    // ingame: the mobile attacked, and the game view's questions before an attack or a
    // criminal target pick.
    s["attack.target"] = AttackTargetSerial;
    int64_t questions = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (dynamic_cast<CYesNoGump*>(g)) ++questions;
    s["gameView.questionsOpen"] = questions;
    // Every window that says it belongs to the world (the effects and questions above among
    // them, the pointer arrow, the target bars, a board's message).
    s["windows.ofTheWorld"] = windowsOf(GumpLife::World);
    return s;
}

// What belonged to the game connection.
Snapshot sessionSnapshot() {
    Snapshot s;
    s["sequence.recording"] = CSequence::Recording();
    s["target.cursorUp"] = CApp::targeting;
    s["target.callbackSet"] = CApp::targetCallback != nullptr;
    s["target.serverType"] = TargetType;
    s["target.serverCursorId"] = TargetCursorId;
    s["prompt.type"] = CApp::promptType;
    s["prompt.number"] = CApp::promptNumber;
    s["inputLine.serverPromptPending"] = inputWindow && inputWindow->promptPending;
    int64_t questions = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsGenericGump() || dynamic_cast<CObjPickerGump*>(g) || dynamic_cast<CStringPickerGump*>(g) ||
            dynamic_cast<CStringQueryGump*>(g))
            ++questions;
    s["server.questionsOpen"] = questions;
    s["placement.components"] = MultiPreview::ComponentCount();
    s["placement.placing"] = MultiPreview::IsPlacing();
    s["speech.queued"] = CApp::QueuedSpeechCount();
    s["warMode.request"] = CApp::warModeRequest;
    s["desktop.requestsQueued"] = int64_t(Desktop::state.queue.size()) + (Desktop::state.queueEmpty ? 0 : 1);
    int64_t members = 0;
    for (const auto& m : PartyList::members)
        if (m.serial) ++members;
    s["party.members"] = members;
    s["party.invitationPending"] = PartyList::invitationPending;
    s["party.invitingLeader"] = PartyList::invitingLeader;
    CPlayerMobile* player = CObjectManager::GetPlayer();
    s["player.rememberedStrength"] = player ? player->statusWords[0] : -1;
    // world/: the fast-walk keys the server handed out.
    int64_t keys = 0;
    for (int32_t i = 0; player && i < CPlayerMobile::WALK_KEYS; ++i) keys += player->walkKeys[i] != 0;
    s["player.walkKeys"] = keys;
    // ui
    auto countWindows = [](bool (*pick)(CGump*)) {
        int64_t n = 0;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (pick(g)) ++n;
        return n;
    };
    s["dye.pickersAnswering"] = countWindows([](CGump* g) {
        auto* picker = dynamic_cast<CHueGump*>(g);
        return picker && picker->replyFlag != 0;
    });
    int64_t skillsKnown = 0;
    for (int32_t i = 0; i < SKILL_COUNT; ++i)
        if (Skills::values[i] || Skills::baseValues[i] || Skills::lockStates[i]) ++skillsKnown;
    s["skills.known"] = skillsKnown;
    s["skills.openOnNextList"] = GetSkillGumpFlag();
    s["macro.running"] = CApp::macroRun.isRunning;
    s["picker.nameRequested"] = NameRequestPicker() != nullptr;
    // ingame
    s["profiles.open"] = countWindows([](CGump* g) { return g->IsProfileGump() != 0; });
    s["skills.windowsOpen"] = countWindows([](CGump* g) { return g->IsSkillGump() != 0; });
    s["party.windowsOpen"] =
        countWindows([](CGump* g) { return g->IsPartyGump() != 0 || dynamic_cast<PartyChatGump*>(g) != nullptr; });
    s["tips.open"] = countWindows([](CGump* g) { return dynamic_cast<CTipsGump*>(g) != nullptr; });
    // messenger
    s["chat.windowOpen"] = ChatGump::Current() != nullptr;
    s["chat.windows"] = countWindows([](CGump* g) { return g->IsChatGump() != 0; });
    s["helpQueue.boxOpen"] = GMQueueBox::Current() != nullptr;
    s["helpQueue.customer"] = CurrentGMQueueEntry.customerSerial;
    s["helpQueue.highlighted"] = GMHighlightedSerial;
    // Every window that says it answers the connection (those above among them).
    s["windows.ofTheConnection"] = windowsOf(GumpLife::Connection);
    return s;
}

// What belonged to the messenger connection, which only the return to the main menu
// replaces.
Snapshot messengerSnapshot() {
    Snapshot s;
    s["gmChat.session"] = GMChatSessionId;
    s["gmChat.nameLength"] = int64_t(GMChatName.size());
    return s;
}

Snapshot everything() {
    Snapshot s = worldSnapshot();
    for (const auto& [name, value] : sessionSnapshot()) s[name] = value;
    int64_t windows = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (transientWindow(g)) ++windows;
    s["windows.transient"] = windows;
    int64_t bars = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsStatusGump() && g->owner != CObjectManager::GetPlayer()) ++bars;
    s["statusBars.ofOthers"] = bars;
    s["reconnect.wanted"] = g_reconnectWanted;
    s["reconnect.countdown"] = g_reconnectCountdown;
    return s;
}

// The program's state before its first login.
const Snapshot& freshStart() {
    static const Snapshot fresh = {
        {"light.global", 0}, {"light.personal", 0}, {"player.personalLight", 0}, {"facet", 0}, {"season", 1},
        {"backBuffer.ringStart", 0}, {"objects.besidesThePlayersOwn", 0}, {"mobiles.besidesThePlayer", 0},
        {"effects", 0}, {"sequences.alive", 0}, {"sequence.recording", 0}, {"walk.queuedSteps", 0},
        {"walk.unconfirmedSteps", 0}, {"walk.nextSequence", 0}, {"walk.followMode", 0}, {"path.walking", 0},
        {"player.following", 0}, {"weather.kind", WeatherManager::KIND_NONE}, {"weather.particles", 0}, {"sound.ambient", 0},
        {"lastTarget.set", 0}, {"board.messagePending", 0}, {"overheadTexts.saved", 0},
        {"pointer.dragging", 0}, {"pickUp.holding", 0}, {"pickUp.remembered", 0},
        {"target.cursorUp", 0}, {"target.callbackSet", 0}, {"target.serverType", 0}, {"target.serverCursorId", 0},
        {"prompt.type", 0}, {"prompt.number", 0}, {"inputLine.serverPromptPending", 0}, {"server.questionsOpen", 0},
        {"placement.components", 0}, {"placement.placing", 0}, {"speech.queued", 0}, {"warMode.request", -1},
        {"desktop.requestsQueued", 0}, {"party.members", 0}, {"party.invitationPending", 0}, {"party.invitingLeader", 0},
        {"player.rememberedStrength", -1}, {"windows.transient", 0}, {"statusBars.ofOthers", 0}, {"reconnect.wanted", 0},
        {"reconnect.countdown", 0},
        // world/
        {"player.warMode", 0}, {"combat.opponent", 0}, {"lastObject.serial", 0}, {"deaths.playing", 0},
        // render/
        {"deathFade.counter", 0}, {"player.walkKeys", 0},
        // ui
        {"dye.pickersAnswering", 0}, {"skills.known", 0}, {"skills.openOnNextList", 0}, {"macro.running", 0},
        {"picker.nameRequested", 0},
        // ingame
        {"attack.target", 0}, {"gameView.questionsOpen", 0}, {"profiles.open", 0}, {"skills.windowsOpen", 0}, {"party.windowsOpen", 0},
        {"tips.open", 0},
        // messenger
        {"chat.windowOpen", 0}, {"chat.windows", 0}, {"helpQueue.boxOpen", 0}, {"helpQueue.customer", 0},
        {"helpQueue.highlighted", -1},
        {"gmChat.session", 0}, {"gmChat.nameLength", 0},
        // the windows by what they belong to
        {"windows.ofTheWorld", 0}, {"windows.ofTheConnection", 0},
    };
    return fresh;
}

// The fields of `actual` that differ from the fresh start's, one per line.
std::string differences(const Snapshot& actual, std::initializer_list<const char*> except = {}) {
    std::ostringstream out;
    for (const auto& [name, value] : actual) {
        bool skipped = false;
        for (const char* e : except) skipped = skipped || name == e;
        if (skipped) continue;
        auto fresh = freshStart().find(name);
        if (fresh == freshStart().end()) out << name << ": no start value\n";
        else if (fresh->second != value) out << name << " is " << value << ", at the start " << fresh->second << "\n";
    }
    return out.str();
}

class SessionEnd : public ::testing::Test {
protected:
    kvtest::InputDriver input{800, 600};
    kvtest::ControlData data{addSessionWindowArts, kvtest::addPlayerWindowItems};
    kvtest::PlayerWorld world;
    kvtest::TestShard shard;
    CInputWindow line;

    void SetUp() override {
        kvtest::TileDataWriter tiles;
        kvtest::addPlayerWindowTiles(tiles);
        const Bytes b = tiles.bytes();
        TileData::LoadFromBytes(b.data(), b.size());
        inputWindow = &line;
        ASSERT_NE(kvtest::connectGameClient(shard), nullptr);
        ServerMessages::Install();
    }
    void TearDown() override {
        CApp::EndSession();
        CApp::ResetWorld();
        CApp::ReplaceMacros(nullptr);
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        FrontEnd::mainMenuGump = nullptr;
        inputWindow = nullptr;
        PlayerName[0] = '\0';
        ViewOffset = {};
        AppState::inWorld = false;
        g_reconnectWanted = false;
        LoginState::Reset();
        kvtest::disconnectClient(shard);
    }

    void send(const Bytes& m) { ASSERT_TRUE(shard.sendMessage(m)); }
    // Lets the client take everything sent so far.
    void settle() { shard.quietFor(80); }

    // The server's death screen, and a few frames of its fade.
    void startDeathFade() {
        // The frame as the client draws it, on the current connection (the input driver
        // draws without one).
        kvtest::restoreProductionWiring(renderHooks);
        send(sm::deathScreen(0));
        settle();
        for (int i = 0; i < 4; ++i) GraphicManager::drawFrame();
        ASSERT_GT(GraphicManager::getDeathFadeCounter(), 0);
    }
    // The frames the rest of a fade would take, counting the death texts shown and the
    // death replies the shard receives.
    void drawTheRestOfAFade(kvtest::TestShard& receiving, int& texts, int& replies) {
        for (int i = 0; i < 40; ++i) GraphicManager::drawFrame();
        ShardConnections::PollAll();
        texts = 0;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsBark() && static_cast<CBarkGump*>(g)->WideText() == u"You are dead.") ++texts;
        replies = 0;
        Bytes m;
        while (receiving.receiveMessage(m, 50)) replies += m[0] == 0x2C;
    }

    // A second shard connected beside the main one, logged in with the same player, the main
    // connection still the current one; both shards are polled while either waits.
    ShardConnection* connectOtherShard(kvtest::TestShard& other, CClientSock*& otherSock) {
        CClientSock* mainSock = g_currentSocket;
        otherSock = kvtest::connectGameClient(other);
        if (!otherSock) return nullptr;
        g_currentSocket = mainSock;
        ShardConnection* record = ShardConnections::FindBySocket(otherSock);
        if (!record) return nullptr;
        otherSock->SetLoggedIn(true);
        record->playerSerial = PLAYER;
        // The place its login confirmation would have kept: a switch puts the player there.
        record->x = 100;
        record->y = 100;
        shard.setPump([] { ShardConnections::PollAll(); });
        return record;
    }

    void confirmLogin() {
        sm::Placement p;
        p.serial = PLAYER;
        p.x = 100;
        p.y = 100;
        send(sm::loginConfirm(p));
        // The confirmation loads the land around the player, which takes a sanitized client
        // on a loaded machine longer than the other messages.
        shard.quietFor(300);
        AppState::inWorld = true;
    }

    // A session that touches every part of the snapshot; each part is checked to have
    // changed, so that the comparison after the end proves something.
    void playSession() {
        confirmLogin();
        // The season first: its change puts the light levels back.
        send(sm::facet(2));
        send(sm::season(3, 0));
        send(sm::globalLight(20));
        send(sm::personalLight(PLAYER, 5));
        // An effect that stays, a sequence that replays it, and a recording left open.
        sm::Effect e;
        e.type = 2;
        e.graphic = 0x36B0;
        e.fromX = 101;
        e.fromY = 100;
        e.duration = 200;
        send(sm::graphicEffect(e));
        send(sm::effectSequence(0));
        send(sm::graphicEffect(e));
        send(sm::effectSequence(3));
        send(sm::effectSequence(0));
        // The server asks for a target and a text; it sends the weather.
        send(sm::targetRequest(0, 0x55));
        send(sm::asciiPrompt(PLAYER, 7));
        send(sm::weather(0, 20, 10));
        send(sm::playSound(0, 0x10, 0, 0, 0));
        // Its questions in windows: a gump, a menu of items, one of texts and a text query.
        send(sm::genericGump(PLAYER, 0x99, 30, 40, "{text 0 0 1 0}", {u"zero"}));
        send(sm::itemMenu(PLAYER, 0x21, "Which?", {{0x0EED, 0, "gold"}}));
        send(sm::itemMenu(PLAYER, 0x22, "Which?", {{0, 0, "first"}, {0, 0, "second"}}));
        send(sm::textEntry(PLAYER, 3, "Name?", 1, 1, 20, "up to 20"));
        // A trade with a partner who is in the party and invites the player again.
        sm::WorldItem box;
        box.serial = THEIR_BOX;
        box.graphic = PW::CHEST;
        box.x = 101;
        box.y = 100;
        send(sm::worldItem(box));
        sm::Mobile partner;
        partner.serial = PARTNER;
        partner.x = 101;
        partner.y = 101;
        send(sm::incomingMobile(partner, {}));
        send(sm::equipItem(THEIR_BOX, PW::CHEST, 0, 28, PARTNER, 0));
        send(sm::equipItem(OWN_BOX, PW::CHEST, 0, 28, PLAYER, 0));
        send(sm::secureTrade(0, PARTNER, OWN_BOX, THEIR_BOX, "Partner", true));
        send(sm::partyRoster({PLAYER, PARTNER}));
        send(sm::partyInvitation(PARTNER));
        sm::StatusFields status;
        status.serial = PLAYER;
        status.name = "me";
        status.extended = true;
        status.strength = 50;
        send(sm::mobileStatus(status));
        const uint32_t keys[5] = {11, 12, 13, 14, 15};
        send(sm::walkKeys(keys));
        // The server has the player at war with the partner, and the player dies.
        send(kvtest::fixedMessage(0x72, {1, 0, 0x32, 0}));
        send(sm::combatant(PARTNER));
        send(sm::deathAnimation(PLAYER, CORPSE, 0));
        settle();
        // The player's own: a step, speech the throttle holds back, a war-mode request;
        // then the server has the player follow (a step of the player's own ends it).
        RequestKeyStep(3, 0);
        CApp::QueueSpeech("held back", 0, 0);
        CApp::RequestWarMode(1);
        // An item picked up from the ground, held by the pointer when the session ends.
        sm::WorldItem loose;
        loose.serial = LOOSE;
        loose.graphic = PW::CHEST;
        loose.x = 100;
        loose.y = 101;
        send(sm::worldItem(loose));
        settle();
        CObjectManager::GetObject(CObjectManager::FindObject(LOOSE), 1);
        // The party member's status bar, pulled off its mobile.
        if (CObj* member = CObjectManager::FindObject(PARTNER); member && member->IsMobile())
            CGump::Link(new CStatusGump(static_cast<CMobile*>(member), true), nullptr);
        send(sm::follow(PLAYER, PARTNER));
        settle();
        // The player uses the partner's box.
        CObjectManager::UseObject(CObjectManager::FindObject(THEIR_BOX));
        playUpperLayerSession();
        // The server points at a tile, and a board's message is read.
        send(sm::pointer(1, 102, 101));
        send(sm::boardBody(BOARD, BOARD_MESSAGE, "Mira", "News", "today", {"a line"}));
        settle();
        // The game view asks before the innocent partner is attacked (the question is modal:
        // nothing is clicked after it).
        CMapGump::AskAttackInnocent(PARTNER);

        const Snapshot played = everything();
        for (const char* changed :
             {"light.global", "light.personal", "player.personalLight", "facet", "season", "objects.besidesThePlayersOwn",
              "mobiles.besidesThePlayer", "effects", "sequences.alive", "sequence.recording", "walk.queuedSteps",
              "walk.followMode", "player.following", "pointer.dragging", "pickUp.holding", "pickUp.remembered", "weather.kind", "sound.ambient", "target.cursorUp", "target.serverCursorId",
              "inputLine.serverPromptPending", "server.questionsOpen", "speech.queued", "warMode.request", "party.members",
              "party.invitationPending", "party.invitingLeader", "player.rememberedStrength", "windows.transient", "statusBars.ofOthers",
              "player.warMode", "combat.opponent", "lastObject.serial", "deaths.playing", "player.walkKeys",
              // ui
              "dye.pickersAnswering", "skills.known", "macro.running",
              // ingame
              "attack.target", "gameView.questionsOpen", "profiles.open", "skills.windowsOpen", "party.windowsOpen", "tips.open",
              // messenger
              "chat.windowOpen", "chat.windows", "helpQueue.boxOpen", "helpQueue.customer", "helpQueue.highlighted",
              // the windows by what they belong to
              "windows.ofTheWorld", "windows.ofTheConnection"}) {
            EXPECT_NE(played.at(changed), freshStart().at(changed)) << "the session did not change " << changed;
        }
    }

    // The windows of the upper layers that answer the shard, opened by its messages: a dye
    // picker, the player's own profile, the chat window with a conference, the skills window
    // (asked for), the party windows, a tip and a help-queue entry for the partner; the
    // partner attacked; and a macro waiting in a delay.
    void playUpperLayerSession() {
        send(sm::dyeRequest(DYE_TUB, 7, 0x0FAB));
        send(sm::profileReply(PLAYER, "me", u"", u"abc"));
        send(sm::chatEvent(1005, "enu", u"Brenna", u""));
        send(sm::chatEvent(1000, "enu", u"Tavern", u"0"));
        SetSkillGumpFlag(true);
        sm::SkillEntry skill;
        skill.number = 1;
        skill.value = 500;
        skill.base = 500;
        skill.lock = 2;
        send(sm::skillList(0, {skill}));
        send(sm::tip(0, 5, "a tip"));
        sm::HelpEntry help;
        help.serial = PARTNER;
        send(sm::helpQueueEntry(help));
        send(sm::attackGranted(PARTNER));
        settle();
        playerWindowHooks.openParty();
        OpenPartyChatGump();
        startDelayMacro();
    }

    // A macro of a long delay and a speech after it, running.
    void startDelayMacro() {
        auto* macro = new CApp::Macro;
        macro->actionCount = 2;
        macro->actions[0].code = CApp::MACRO_DELAY;
        macro->actions[0].text = "1000";
        macro->actions[1].code = CApp::MACRO_SAY;
        macro->actions[1].text = "after the delay";
        CApp::ReplaceMacros(macro);
        CApp::StartMacro(0);
        CApp::UpdateMacros();
    }

    // The open signs and the pictures the shard opened (plain gumps of the base class).
    static int signsAndPictures() {
        int n = 0;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            n += g->IsAlive() && (g->IsSignGump() || std::string(g->label) == "normal gump");
        return n;
    }

    // Screen points of the world's windows, taken while they are open: the editor's Post, the
    // reader's Remove and the pointer arrow.
    struct WorldWindowPoints {
        int32_t post[2] = {}, remove[2] = {}, arrow[2] = {};
    };
    // The windows that name things of the world by serial or place, opened by the shard and the
    // player: a board's message read (the player's own, so it offers Remove) and a new post
    // written on the board, the pointer arrow, and the partner's last-target and attack-target
    // bars. The confirmation of the login comes first.
    WorldWindowPoints openTheWorldsWindows() {
        WorldWindowPoints at;
        std::snprintf(PlayerName, sizeof PlayerName, "%s", "Mira");
        sm::Mobile partner;
        partner.serial = PARTNER;
        partner.x = 101;
        partner.y = 101;
        send(sm::incomingMobile(partner, {}));
        sm::WorldItem board;
        board.serial = BOARD;
        board.graphic = PW::CHEST;
        board.x = 102;
        board.y = 100;
        send(sm::worldItem(board));
        send(sm::boardOpen(BOARD, "Town board"));
        send(sm::boardBody(BOARD, BOARD_MESSAGE, "Mira", "News", "today", {"a line"}));
        // A sign of the world's, and a picture the shard opens (under the arrow).
        send(sm::sign(BOARD, CYesNoGump::ART, "", "For sale"));
        send(sm::openContainer(0xFFFFFFFF, CYesNoGump::ART));
        send(sm::pointer(1, 102, 101));
        send(sm::attackTarget(PARTNER));
        send(sm::targetRequest(0, 0x66));
        settle();
        PickedTarget pick;
        pick.kind = PickedTarget::OBJECT;
        pick.isWorldObject = true;
        pick.serial = PARTNER;
        WorldStateMessages::SendTargetReply(&pick);
        EXPECT_EQ(TargetGumpCount(), 2);
        EXPECT_EQ(signsAndPictures(), 2);
        // The view on the player, as the login's end puts it; the arrow and the bars take
        // their places.
        ViewOffset = PlayerViewOffset(100, 100, 0);
        CGumpManager::Update();
        CGump* arrow = CGumpManager::pointerGump;
        EXPECT_NE(arrow, nullptr);
        if (!arrow) return at;
        at.arrow[0] = arrow->x + arrow->width / 2;
        at.arrow[1] = arrow->y + arrow->height / 2;
        // A new post from the board's post area; the reader and the editor side by side, away
        // from the arrow.
        CBBGump* boardWindow = FindBBGump(BOARD);
        EXPECT_NE(boardWindow, nullptr);
        if (!boardWindow) return at;
        CGump::BringToFront(boardWindow, 0);
        input.click(boardWindow->x + 50, boardWindow->y + 200);
        CBBMsgGump *reader = nullptr, *editor = nullptr;
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (g->IsBBMsgGump()) {
                auto* window = static_cast<CBBMsgGump*>(g);
                (window->editable ? editor : reader) = window;
            }
        EXPECT_NE(reader, nullptr);
        EXPECT_NE(editor, nullptr);
        if (!reader || !editor) return at;
        EXPECT_NE(reader->removeButton, nullptr);
        const int32_t left = arrow->x < 300 ? 300 : 0;
        reader->x = left, reader->y = 0;
        editor->x = left, editor->y = 300;
        boardWindow->Destroy(1);
        // The Post and Remove buttons sit 24 pixels above the resize handle, at 37 and 235.
        const int32_t buttonY = CBBMsgGump::HEIGHT - GumpArtHeight(2094) - 24 + 10;
        at.post[0] = editor->x + 37 + 25, at.post[1] = editor->y + buttonY;
        at.remove[0] = reader->x + 235 + 25, at.remove[1] = reader->y + buttonY;
        EXPECT_EQ(CGumpManager::GetGumpAt(at.arrow[0], at.arrow[1], nullptr, 1), arrow);
        EXPECT_EQ(CGumpManager::GetGumpAt(at.remove[0], at.remove[1], nullptr, 1), reader->removeButton);
        CGump* post = CGumpManager::GetGumpAt(at.post[0], at.post[1], nullptr, 1);
        EXPECT_TRUE(post && post->parent == editor && post->IsButton());
        return at;
    }

    // After the world's end: the partner (of the same serial) is where it was, an update runs,
    // and the player presses where the windows were. True when none of the windows is left
    // and nothing of theirs reached `next`: no post or removal (0x71), no pointer click
    // (0xBF 7), no closing of a status (0xBF 12).
    void expectTheWorldsWindowsGone(kvtest::TestShard& next, const WorldWindowPoints& at) {
        sm::Mobile partner;
        partner.serial = PARTNER;
        partner.x = 101;
        partner.y = 101;
        ASSERT_TRUE(next.sendMessage(sm::incomingMobile(partner, {})));
        next.quietFor(80);
        CGumpManager::Update();
        EXPECT_EQ(TargetGumpCount(), 0) << "a target bar of the last world shows a mobile of the next";
        EXPECT_EQ(CGumpManager::pointerGump, nullptr);
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) EXPECT_FALSE(g->IsBBMsgGump());
        EXPECT_EQ(signsAndPictures(), 0) << "a sign or picture of the last world stands over the next";
        // (An arrow left over points from where the next world's view puts it.)
        int32_t arrow[2] = {at.arrow[0], at.arrow[1]};
        if (CGump* left = CGumpManager::pointerGump) {
            arrow[0] = left->x + left->width / 2;
            arrow[1] = left->y + left->height / 2;
        }
        for (const int32_t* p : {at.post, at.remove, static_cast<const int32_t*>(arrow)}) {
            input.click(p[0], p[1]);
            input.run(50);
        }
        ShardConnections::PollAll();
        Bytes m;
        int boardWords = 0, pointerClicks = 0, statusCloses = 0;
        while (next.receiveMessage(m, 150)) {
            boardWords += m[0] == 0x71;
            const int sub = m.size() >= 5 && m[0] == 0xBF ? (m[3] << 8 | m[4]) : -1;
            pointerClicks += sub == 7;
            statusCloses += sub == 12;
        }
        EXPECT_EQ(boardWords, 0) << "a board's message window posted or removed on the next shard";
        EXPECT_EQ(pointerClicks, 0) << "the pointer arrow of the last world told the next shard of a press";
        EXPECT_EQ(statusCloses, 0) << "a target bar of the last world closed its mobile's status on the next shard";
    }
};

TEST_F(SessionEnd, TheReturnToTheMainMenuLeavesTheStateOfAFreshStart) {
    playSession();
    ASSERT_FALSE(HasFailure());
    // A game master asked for a chat session on the messenger connection.
    HandleMessengerText(u"/i\r\n7 Ann");
    for (const auto& [name, value] : messengerSnapshot())
        EXPECT_NE(value, freshStart().at(name)) << "the session did not change " << name;
    // A reconnect half-way through its countdown, as after a connection lost out of the world.
    g_reconnectWanted = true;
    g_reconnectCountdown = 7;
    ReturnToMainMenu(nullptr);
    EXPECT_EQ(differences(everything()), "");
    EXPECT_EQ(differences(messengerSnapshot()), "");
    ASSERT_NE(FrontEnd::mainMenuGump, nullptr);
}

// A second login confirmation resets the world the first one placed the player in: what the
// confirmation sets anew (the map, the facet) aside, the world is as at the start, and the
// night and the player's own light of the next world are the server's, not added to the last.
TEST_F(SessionEnd, ASecondLoginConfirmationStartsTheWorldAfresh) {
    playSession();
    ASSERT_FALSE(HasFailure());
    confirmLogin();
    EXPECT_EQ(differences(worldSnapshot()), "");
    send(sm::globalLight(20));
    send(sm::personalLight(PLAYER, 5));
    settle();
    EXPECT_EQ(thelightthingie::GetGlobalLightLevel(), 20);
    EXPECT_EQ(thelightthingie::GetPersonalLightLevel(), 5);
    EXPECT_EQ(CObjectManager::GetPlayer()->personalLight, 5);
}

// The main connection is lost in the world: what it started or asked for ends with it (the
// world stays shown behind the box until the player leaves it). The next session's effects
// play instead of being recorded.
TEST_F(SessionEnd, ALostConnectionEndsWhatItStarted) {
    playSession();
    ASSERT_FALSE(HasFailure());
    shard.close();
    for (int i = 0; i < 20 && ShardConnections::Count() > 0; ++i) ShardConnections::PollAll();
    ASSERT_EQ(ShardConnections::Count(), 0) << "the loss was not noticed";
    EXPECT_EQ(differences(sessionSnapshot()), "");

    // The next session, on a new connection.
    kvtest::disconnectClient(shard);
    ASSERT_NE(kvtest::connectGameClient(shard), nullptr);
    ServerMessages::Install();
    confirmLogin();
    sm::Effect e;
    e.type = 2;
    e.graphic = 0x36B0;
    e.fromX = 101;
    e.fromY = 100;
    e.duration = 200;
    send(sm::graphicEffect(e));
    settle();
    EXPECT_EQ(worldSnapshot().at("effects"), 1) << "the effect was swallowed by the last session's recording";
}

// At war in the next world, the player turns toward the opponent the server names there, not
// toward a mobile that has the serial of the last world's opponent.
TEST_F(SessionEnd, AtTheNextLoginThePlayerTurnsTowardNoOpponentOfTheLastWorld) {
    constexpr uint32_t OPPONENT = 0x300;
    confirmLogin();
    send(kvtest::fixedMessage(0x72, {1, 0, 0x32, 0}));
    send(sm::combatant(OPPONENT));
    settle();
    ReturnToMainMenu(nullptr);
    EXPECT_FALSE(CApp::IsPlayerAtWar());

    kvtest::disconnectClient(shard);
    ASSERT_NE(kvtest::connectGameClient(shard), nullptr);
    ServerMessages::Install();
    confirmLogin();
    send(kvtest::fixedMessage(0x72, {1, 0, 0x32, 0}));
    sm::Mobile stranger;
    stranger.serial = OPPONENT;
    stranger.x = 101;
    stranger.y = 100;
    send(sm::incomingMobile(stranger, {}));
    settle();
    ASSERT_TRUE(CApp::IsPlayerAtWar());
    // Counts the turns (walk requests) that reach the shard.
    auto turns = [&] {
        ShardConnections::PollAll();
        int n = 0;
        Bytes m;
        while (shard.receiveMessage(m, 100)) n += m[0] == 0x02;
        return n;
    };
    turns();
    // The player turns only more than 3 seconds after its last step (of an earlier test).
    struct LaterClock {
        LaterClock() { plat::setFakeSeconds(true, plat::secondsNow() + 10); }
        ~LaterClock() { plat::setFakeSeconds(false); }
    } later;
    CObjectManager::FaceTarget();
    EXPECT_EQ(turns(), 0) << "the player turned toward the last world's opponent";
    // Named by this world's server, the same mobile is faced.
    send(sm::combatant(OPPONENT));
    settle();
    CObjectManager::FaceTarget();
    EXPECT_EQ(turns(), 1);
}

// The death fade belongs to the world it darkens: a return to the main menu within it ends
// it there, and no "You are dead." is shown over the main menu.
TEST_F(SessionEnd, TheReturnToTheMainMenuEndsADeathFade) {
    confirmLogin();
    startDeathFade();
    if (HasFatalFailure()) return;
    ReturnToMainMenu(nullptr);
    EXPECT_EQ(GraphicManager::getDeathFadeCounter(), 0);
    int texts = 0, replies = 0;
    drawTheRestOfAFade(shard, texts, replies);
    EXPECT_EQ(texts, 0);
    EXPECT_EQ(replies, 0);
}

// A switch to another shard during a death fade: the fade ends with the world left, and the
// next shard gets neither the text over its world nor the death reply.
TEST_F(SessionEnd, ASwitchEndsADeathFadeAndTheOtherShardGetsNoDeathReply) {
    kvtest::TestShard farShard;
    CClientSock* farSock = nullptr;
    ASSERT_NE(connectOtherShard(farShard, farSock), nullptr);
    confirmLogin();
    startDeathFade();
    if (HasFatalFailure()) return;
    CApp::SelectConnection(farSock->Handle());
    ASSERT_EQ(g_currentSocket, farSock);
    EXPECT_EQ(GraphicManager::getDeathFadeCounter(), 0);
    int texts = 0, replies = 0;
    drawTheRestOfAFade(farShard, texts, replies);
    EXPECT_EQ(texts, 0);
    EXPECT_EQ(replies, 0);
}

// A switch to another shard's connection: the world and what the shard left started or
// asked for go as at any world's end; the facet and the season are the next shard's (saved
// in its record), and the shard left stays connected.
TEST_F(SessionEnd, ASwitchToAnotherShardStartsItsWorldAfresh) {
    kvtest::TestShard farShard;
    CClientSock* farSock = nullptr;
    ShardConnection* far = connectOtherShard(farShard, farSock);
    ASSERT_NE(far, nullptr);
    ShardConnections::SetName(far, "Far Shard");
    far->facet = 0;
    far->season = 1;
    playSession();
    ASSERT_FALSE(HasFailure());
    CApp::SelectConnection(farSock->Handle());
    ASSERT_EQ(g_currentSocket, farSock);
    EXPECT_EQ(ShardConnections::Count(), 2);
    // The player stays, with its own status bar; the system lines tell of the switch (the
    // windows of both are no transient ones).
    EXPECT_EQ(differences(everything()), "");
    // The menu's cancel went to the shard that asked, before the switch.
    bool cancelled = false;
    Bytes m;
    while (!cancelled && shard.receiveMessage(m, 200)) cancelled = m[0] == 0x7D;
    EXPECT_TRUE(cancelled);
}

} // namespace

// The ids of what the client sent the shard until it has been quiet for a while.
std::vector<uint8_t> sentIds(kvtest::TestShard& shard, std::vector<Bytes>* messages = nullptr) {
    std::vector<uint8_t> ids;
    Bytes m;
    while (shard.receiveMessage(m, 150)) {
        if (m.empty()) continue;
        ids.push_back(m[0]);
        if (messages) messages->push_back(m);
    }
    return ids;
}

bool contains(const std::vector<uint8_t>& ids, uint8_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// A switch to another shard: what the windows of the shard left owe it goes to it (the edit
// of the player's own profile, the leave of its chat), the dye picker closes unanswered, and
// nothing of the shard left goes to the next one: no dye answer, profile edit, chat command,
// skill lock nor a target answered with the old help-queue customer's serial.
TEST_F(SessionEnd, TheWindowsOfTheShardLeftAnswerItAndNotTheNext) {
    kvtest::TestShard farShard;
    CClientSock* farSock = nullptr;
    ShardConnection* far = connectOtherShard(farShard, farSock);
    ASSERT_NE(far, nullptr);
    ShardConnections::SetName(far, "Far Shard");
    farShard.setPump([] { ShardConnections::PollAll(); });
    confirmLogin();
    sm::Mobile partner;
    partner.serial = PARTNER;
    partner.x = 101;
    partner.y = 101;
    send(sm::incomingMobile(partner, {}));
    playUpperLayerSession();
    // The shard asks for a chat name (its own box, owned by no chat window).
    send(sm::chatEvent(1003, "enu", u"", u""));
    settle();
    auto chatNameBox = [] {
        for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
            if (ChatDialog::IsDialog(g)) return g;
        return static_cast<CGump*>(nullptr);
    };
    ASSERT_NE(chatNameBox(), nullptr);
    ASSERT_FALSE(HasFailure());

    // The player edits the own profile: a click into it, a letter typed.
    CGump* profile = nullptr;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsProfileGump()) profile = g;
    ASSERT_NE(profile, nullptr);
    CGump::BringToFront(profile, 0);
    input.click(profile->x + 100, profile->y + 150);
    input.text("z");
    sentIds(shard);

    CApp::SelectConnection(farSock->Handle());
    ASSERT_EQ(g_currentSocket, farSock);

    std::vector<Bytes> toLeft;
    const std::vector<uint8_t> left = sentIds(shard, &toLeft);
    // A window of the shard left that is still open is used as a player would: the dye
    // picker's OK, a skill's lock button, a line typed into the chat, the profile closed.
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (dynamic_cast<CHueGump*>(g)) {
            CGump::BringToFront(g, 0);
            input.click(g->x + 211, g->y + 141);
            break;
        }
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsSkillGump()) {
            // (Its first group unfolded, as a click on the header does.)
            auto* skills = static_cast<CSkillGump*>(g);
            skills->groupOpen[0] = 1;
            skills->Rebuild(-1);
            for (CGump* c = g->firstChild; c; c = c->nextSibling)
                if (dynamic_cast<SkillStateButton*>(c)) {
                    CGump::BringToFront(g, 0);
                    int32_t cx = 2, cy = 2;
                    CGump::GumpToScreenCoords(c, &cx, &cy);
                    input.click(cx, cy);
                    break;
                }
            break;
        }
    if (ChatGump* chat = ChatGump::Current()) {
        CGump::BringToFront(chat, 0);
        input.click(chat->x + 60, chat->y + chat->height - 30);
        input.text("hello");
        input.key(plat::VK_RETURN);
    }
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (g->IsProfileGump()) {
            CGump::BringToFront(g, 0);
            input.click(g->x + 100, g->y + 150, true);
            break;
        }
    // A name typed into the chat-name box, and Enter.
    if (CGump* box = chatNameBox()) {
        CGump::BringToFront(box, 0);
        input.click(box->x + 100, box->y + 5);
        input.text("Brenna");
        input.key(plat::VK_RETURN);
    }
    EXPECT_FALSE(contains(left, 0x95)) << "the dye picker answered though the player chose no colour";
    EXPECT_FALSE(contains(left, 0xB5)) << "the chat-name box answered though the player gave no name";
    bool profileEdit = false, chatLeave = false;
    for (const Bytes& m : toLeft) {
        if (m[0] == 0xB8 && m.size() > 3 && m[3] == 1) profileEdit = true;
        if (m[0] == 0xB3 && sm::readChatCommand(m).letter == u'X') chatLeave = true;
    }
    EXPECT_TRUE(profileEdit) << "the profile's edit did not reach the shard it was made on";
    EXPECT_TRUE(chatLeave) << "the chat window did not leave the shard's chat";

    // On the next shard a mobile has the old customer's serial, and the shard asks for a
    // target; a press on a text box of its gump answers nothing by itself.
    sm::Mobile other = partner;
    ASSERT_TRUE(farShard.sendMessage(sm::incomingMobile(other, {})));
    ASSERT_TRUE(farShard.sendMessage(sm::genericGump(PLAYER, 0x77, 30, 40, "{htmlgump 0 0 200 100 0 1 0}", {u"text"})));
    ASSERT_TRUE(farShard.sendMessage(sm::targetRequest(0, 0x66)));
    // (What the client answers is kept for the reading below.)
    for (int i = 0; i < 20 && !farShard.quietFor(80); ++i) {
    }
    ASSERT_TRUE(CApp::targeting);
    input.click(30 + 50, 40 + 50);
    const std::vector<uint8_t> next = sentIds(farShard);
    for (uint8_t id : {uint8_t(0x95), uint8_t(0xB8), uint8_t(0xB3), uint8_t(0xB5), uint8_t(0x3A), uint8_t(0x6C)})
        EXPECT_FALSE(contains(next, id)) << "message 0x" << std::hex << int(id) << " went to the next shard";
}

namespace {

// The main connection is lost in the world and the client logs in on a new one, to the world
// of the next shard (the same test shard, on the new connection).
void loseTheConnectionAndLogInAgain(kvtest::TestShard& shard) {
    shard.close();
    for (int i = 0; i < 20 && ShardConnections::Count() > 0; ++i) ShardConnections::PollAll();
    ASSERT_EQ(ShardConnections::Count(), 0) << "the loss was not noticed";
    kvtest::disconnectClient(shard);
    ASSERT_NE(kvtest::connectGameClient(shard), nullptr);
    ServerMessages::Install();
}

// A press on a button, at its middle.
void press(kvtest::InputDriver& input, CGump* button) {
    int32_t x = button->width / 2, y = button->height / 2;
    CGump::GumpToScreenCoords(button, &x, &y);
    input.click(x, y);
}

CYesNoGump* openQuestion() {
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
        if (auto* q = dynamic_cast<CYesNoGump*>(g); q && q->IsAlive()) return q;
    return nullptr;
}

} // namespace

// A player picker asked the shard for the name of the mobile it picked, and the connection is
// lost before the reply: the request goes with it, and the next shard's name reply (of its own
// mobile of that serial) leaves the picker as it was.
TEST_F(SessionEnd, APickersNameRequestEndsWithItsConnection) {
    confirmLogin();
    sm::Mobile partner;
    partner.serial = PARTNER;
    partner.x = 101;
    partner.y = 101;
    send(sm::incomingMobile(partner, {}));
    settle();
    auto* owner = kvtest::linked<kvtest::ControlOwner>(nullptr, 0, 0, 300, 60);
    auto* picker = new CInputControlGump(10, 10, 200, 20, CInputControlGump::TEXT, 40, 1, 0, 0, 0, 0, "");
    picker->playerPicker = 1;
    CGump::Link(picker, owner);
    // A double click asks for a target; the partner is picked.
    input.click(20, 15);
    input.run(100);
    input.click(20, 15);
    ASSERT_TRUE(CApp::targeting);
    ASSERT_NE(CApp::targetCallback, nullptr);
    PickedTarget pick;
    pick.kind = PickedTarget::OBJECT;
    pick.isWorldObject = true;
    pick.serial = PARTNER;
    CApp::targetCallback(&pick);
    ASSERT_STREQ(picker->text, "(mobile)");
    ShardConnections::PollAll();
    ASSERT_TRUE(contains(sentIds(shard), 0x98)) << "the picker asked no name";
    EXPECT_EQ(sessionSnapshot().at("picker.nameRequested"), 1);

    loseTheConnectionAndLogInAgain(shard);
    if (HasFatalFailure()) return;
    EXPECT_EQ(differences(sessionSnapshot()), "");
    confirmLogin();
    send(sm::nameReply(PARTNER, "Stranger"));
    settle();
    EXPECT_STREQ(picker->text, "(mobile)") << "the next shard's reply named the last world's mobile";
}

// The game view's questions before an attack on an innocent and before a target pick that may
// flag the player criminal name a mobile of their world. The connection is lost under the
// modal question and the player logs in again: the question has closed unanswered with the
// world, and nothing of it reaches the next shard, though a mobile there has the old serial and
// the shard asks for a target.
TEST_F(SessionEnd, TheGameViewsQuestionsCloseWithTheirWorld) {
    const struct {
        const char* what;
        bool attack;
        uint8_t answer;
    } cases[] = {
        {"the attack question's Yes", true, 0x05},
        {"the criminal target question's No", false, 0x6C},
    };
    sm::Mobile innocent;
    innocent.serial = PARTNER;
    innocent.x = 101;
    innocent.y = 101;
    innocent.notoriety = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        confirmLogin();
        send(sm::incomingMobile(innocent, {}));
        if (c.attack) send(kvtest::fixedMessage(0x72, {1, 0, 0x32, 0}));
        else send(sm::targetRequest(0, 0x55, 1));
        settle();
        auto* mobile = dynamic_cast<CMobile*>(CObjectManager::FindObject(PARTNER));
        ASSERT_NE(mobile, nullptr);
        if (c.attack) CMapGump::HandleDoubleClick(mobile);
        else ASSERT_TRUE(CMapGump::AskBeforeTargeting(mobile));
        ASSERT_NE(openQuestion(), nullptr);
        EXPECT_EQ(worldSnapshot().at("gameView.questionsOpen"), 1);

        loseTheConnectionAndLogInAgain(shard);
        if (HasFatalFailure()) return;
        confirmLogin();
        send(sm::incomingMobile(innocent, {}));
        send(sm::targetRequest(0, 0x66, 0));
        settle();
        sentIds(shard);
        EXPECT_EQ(worldSnapshot().at("gameView.questionsOpen"), 0);
        if (CYesNoGump* q = openQuestion()) press(input, c.attack ? q->yesButton : q->noButton);
        ShardConnections::PollAll();
        EXPECT_FALSE(contains(sentIds(shard), c.answer)) << "the old world's question answered the next shard";
        // The next case starts at peace, with no target asked for.
        CApp::EndSession();
        CApp::ResetWorld();
    }
}

// A switch to another shard with a board's message read and a post being written, the pointer
// arrow up and the partner's target bars open: each goes with the world it names, the bars
// telling the shard left that none of them shows the partner any more, and nothing of them
// reaches the next shard: not the post, the removal, a press on the arrow nor the bars' end.
TEST_F(SessionEnd, ASwitchTakesTheWorldsWindowsAlong) {
    kvtest::TestShard farShard;
    CClientSock* farSock = nullptr;
    ShardConnection* far = connectOtherShard(farShard, farSock);
    ASSERT_NE(far, nullptr);
    farShard.setPump([] { ShardConnections::PollAll(); });
    confirmLogin();
    const WorldWindowPoints at = openTheWorldsWindows();
    ASSERT_FALSE(HasFailure());
    sentIds(shard);

    CApp::SelectConnection(farSock->Handle());
    ASSERT_EQ(g_currentSocket, farSock);
    std::vector<Bytes> toLeft;
    sentIds(shard, &toLeft);
    const int statusCloses = int(std::count_if(toLeft.begin(), toLeft.end(), [](const Bytes& m) {
        return m.size() >= 5 && m[0] == 0xBF && (m[3] << 8 | m[4]) == 12;
    }));
    EXPECT_EQ(statusCloses, 1) << "the bars' end did not reach the shard of their mobile";
    expectTheWorldsWindowsGone(farShard, at);
}

// A second login confirmation on the same connection starts another world: the windows of the
// first go with it, and a mobile of the same serial in the second keeps no bar of the first.
TEST_F(SessionEnd, ASecondLoginConfirmationTakesTheWorldsWindowsAlong) {
    confirmLogin();
    const WorldWindowPoints at = openTheWorldsWindows();
    ASSERT_FALSE(HasFailure());
    confirmLogin();
    sentIds(shard);
    expectTheWorldsWindowsGone(shard, at);
}

// The status bars of the party's members, one in view and one out of it (hidden, as the
// server's delete of a member leaves it), are those of the world they were opened in: a
// second login confirmation or a switch takes them along, and no bar without its mobile is
// left on the screen to take no click and show nothing. The member seen again in the next
// world gets one bar of its own.
TEST_F(SessionEnd, APartyMembersBarGoesWithItsWorld) {
    // (The switch last: it leaves the other shard's connection current.)
    kvtest::TestShard farShard;
    for (const bool toOtherShard : {false, true}) {
        SCOPED_TRACE(toOtherShard ? "a switch" : "a second login confirmation");
        CClientSock* farSock = nullptr;
        if (toOtherShard) {
            ASSERT_NE(connectOtherShard(farShard, farSock), nullptr);
        }
        confirmLogin();
        constexpr uint32_t OUT_OF_VIEW = 0x201;
        for (const uint32_t serial : {PARTNER, OUT_OF_VIEW}) {
            sm::Mobile member;
            member.serial = serial;
            member.x = 101;
            member.y = 101;
            send(sm::incomingMobile(member, {}));
        }
        send(sm::partyRoster({PLAYER, PARTNER, OUT_OF_VIEW}));
        send(sm::deleteObject(OUT_OF_VIEW));
        settle();
        ASSERT_NE(FindStatusBar(CObjectManager::FindObject(PARTNER)), nullptr);
        ASSERT_NE(FindStatusBar(CObjectManager::FindObject(OUT_OF_VIEW)), nullptr);
        auto othersBars = [] {
            int n = 0;
            for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling)
                n += g->IsAlive() && g->IsStatusGump() && g->owner != CObjectManager::GetPlayer();
            return n;
        };

        kvtest::TestShard& next = toOtherShard ? farShard : shard;
        if (toOtherShard) {
            farShard.setPump([] { ShardConnections::PollAll(); });
            CApp::SelectConnection(farSock->Handle());
            ASSERT_EQ(g_currentSocket, farSock);
        } else {
            confirmLogin();
        }
        EXPECT_EQ(othersBars(), 0) << "a party member's bar of the last world is left open";

        sm::Mobile member;
        member.serial = PARTNER;
        member.x = 101;
        member.y = 101;
        ASSERT_TRUE(next.sendMessage(sm::incomingMobile(member, {})));
        ASSERT_TRUE(next.sendMessage(sm::partyRoster({PLAYER, PARTNER})));
        next.quietFor(80);
        EXPECT_EQ(othersBars(), 1);
        EXPECT_NE(FindStatusBar(CObjectManager::FindObject(PARTNER)), nullptr);

        if (toOtherShard) break;
        CApp::ResetWorld();
        PartyList::Reset();
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
    }
}

// A window the ends know nothing of is closed by what it says it belongs to: the end of the
// session closes the connection's, the reset of the world the world's; the program's, an
// object's and a part's are left to their own steps.
TEST_F(SessionEnd, EachEndClosesTheWindowsThatSayTheyBelongToIt) {
    const struct {
        GumpLife life;
        bool closedBySessionEnd, closedByWorldReset;
    } cases[] = {
        {GumpLife::Program, false, false}, {GumpLife::Connection, true, false}, {GumpLife::World, false, true},
        {GumpLife::Object, false, false},  {GumpLife::Part, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.life));
        for (const bool sessionEnd : {true, false}) {
            auto* window = kvtest::linked<kvtest::TestGump>(nullptr, 10, 10, 20, 20, uint16_t(0x7FFF));
            window->life = c.life;
            // (Named by a reference its close clears: a closed window is freed at once.)
            GumpRef open(window);
            if (sessionEnd) CApp::EndSession();
            else CApp::ResetWorld();
            EXPECT_EQ(!open, sessionEnd ? c.closedBySessionEnd : c.closedByWorldReset);
            if (CGump* left = open.get()) left->Destroy(1);
            CGumpManager::FreeClosedGumps();
        }
    }
}
