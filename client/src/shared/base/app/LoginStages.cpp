#include "app/LoginStages.h"

#include "app/CApp.h"
#include "app/CharData.h"
#include "app/ConnectionMenu.h"
#include "app/HardwareProfile.h"
#include "app/LanguageManager.h"
#include "app/config.h"
#include "app/multcli.h"
#include "core/AppState.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "frontend/LoginScreens.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/LoginHandshake.h"
#include "net/LoginHooks.h"
#include "net/LoginState.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/PlayerView.h"
#include "world/Season.h"
#include "world/Walking.h"
#include "world/objects.h"
#include "ingame/Speech.h"
#include "net/NetHooks.h"
#include "net/ShardConnection.h"
#include "render/BackBuffer.h"
#include "render/UnicodeFont.h"
#include "world/DrawPass.h"
#include "app/StartGumps.h"
#include "ingame/CMapGump.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/Desktop.h"
#include "ui/Macros.h"
#include "ui/SkillNames.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace CApp {

namespace {

uint32_t g_chosenAddress = 0;
uint16_t g_chosenPort = 0;

ConnectionChooser g_chooser = ShowConnectionMenu;

// The menu being shown and what its pick is for.
struct PendingChoice {
    std::vector<ConnectionMenuItem> items;
    void (*then)(int32_t handle) = nullptr;
};
PendingChoice g_pending;

// The menu's answer: a pick of one of its items that is not greyed goes on; a dismissal
// ends there.
void answered(int32_t id) {
    PendingChoice p = std::move(g_pending);
    g_pending = PendingChoice{};
    if (!p.then || id == 0) return;
    for (const ConnectionMenuItem& item : p.items)
        if (item.id == id && !item.greyed) {
            p.then(id - 1);
            return;
        }
}

LoginHooks& hooks() { return loginHooks; }

void replaceWaitingGump(LoginScreen owner, const char* text) {
    hooks().closeWaitingGump();
    hooks().openWaitingGump(owner, text);
}

uint32_t mainLocalAddress() { return g_currentSocket ? g_currentSocket->LocalAddress() : 0; }

bool tryConnect(CClientSock& socket) {
    if (!ChooseServer(0)) return false;
    return LoginHandshake::Connect(socket, g_chosenAddress, g_chosenPort);
}

} // namespace

uint32_t ChosenAddress() { return g_chosenAddress; }
uint16_t ChosenPort() { return g_chosenPort; }

int ChooseServer(int) {
    KVReport::verbose("File:%s, Function:ChooseServer: begin.\n", "client\\src\\shared\\base\\multcli");
    AppState::inWorld = false;
    if (g_currentSocket) {
        g_currentSocket->SetGamePhase(false);
        g_currentSocket->SetLoginKeystreamSuppressed(false);
    }
    if (LoginServerCount <= 0 || LoginServerIndex < 0) {
        KVReport::verbose("File:%s: no login server is configured. Does login.cfg exist, and does it hold a "
                          "LoginServer line?\n",
                          "client\\src\\shared\\base\\multcli");
        // The quitting flag stays clear: no quit follows, and with it set the client would
        // stay up with a dead cursor and unpolled sockets behind its "Couldn't connect" box.
        return 0;
    }
    int index = LoginServerIndex < LoginServerCount ? LoginServerIndex : 0;
    const ServerAddress& entry = LoginServer[index];
    if (entry.address != 0) {
        g_chosenAddress = entry.address;
        g_chosenPort = static_cast<uint16_t>(entry.port);
        return 1;
    }
    uint8_t octets[4];
    int32_t port = 0;
    char text[300];
    std::snprintf(text, sizeof text, "%s,%d", entry.host, entry.port);
    // A host that is not found gives no address: the attempt fails rather than going to the
    // address chosen before, which is another server's (or, before any, 0.0.0.0: this machine).
    if (!ResolveServerAddress(text, octets, &port)) return 0;
    g_chosenAddress = (uint32_t(octets[0]) << 24) | (uint32_t(octets[1]) << 16) | (uint32_t(octets[2]) << 8) | octets[3];
    g_chosenPort = static_cast<uint16_t>(entry.port);
    return 1;
}

int ConnectToLoginServer() {
    g_reconnectWanted = true;
    if (g_currentSocket && g_currentSocket->IsOpen()) return 1;
    // A connect under way (the reconnect's) is the main connection's own: the account login
    // goes on it once it is made. A second connection made here would stay listed beside it,
    // and a game connection lost later would switch to that login connection.
    if (g_currentSocket && g_currentSocket->IsConnecting()) {
        g_currentSocket->SetAccountLoginWhenConnected(true);
        return 1;
    }
    if (LoginServerCount <= 0 || LoginServerIndex < 0) {
        // No attempt: the chosen address is unset (0.0.0.0 reaches this machine) or left from
        // before, so a connect could only reach the wrong server.
        ChooseServer(0); // logs the hint
        return 0;
    }
    plat::seedRandom(plat::getTickCount());
    LoginServerIndex = static_cast<int32_t>(plat::randomNumber() % static_cast<uint32_t>(LoginServerCount));

    CClientSock* socket = ShardConnections::Create();
    bool connected = tryConnect(*socket);
    for (int attempts = 1; !connected; ++attempts) {
        if (attempts >= LoginServerCount + 1) {
            ShardConnections::Drop(socket);
            return 0;
        }
        LoginServerIndex = (LoginServerIndex + 1) % LoginServerCount;
        connected = tryConnect(*socket);
    }
    socket->SetSecondary(false);
    socket->SetLoggedIn(false);
    socket->SetGamePhase(false);
    ShardConnection* record = ShardConnections::Add(socket, nullptr);
    ShardConnections::SetActive(record);
    CClientSock* replaced = g_currentSocket;
    g_currentSocket = socket;
    if (replaced && replaced != socket) LoginHandshake::HoldOldConnection(replaced);
    return 1;
}

void VerifyAccount(const char* account, const char* password, uint8_t nextLoginKey) {
    // An account login starts: a connection lost on the way is tried again (a refusal or
    // the servers-down answer ends that). A login retried on the connection that refused
    // the last one wants it as much as one on a new connection.
    g_reconnectWanted = true;
    if (account != LoginState::accountName) LoginState::CopyText(LoginState::accountName, sizeof LoginState::accountName, account);
    if (password != LoginState::password) LoginState::CopyText(LoginState::password, sizeof LoginState::password, password);
    replaceWaitingGump(LoginScreen::Account, "Verifying Account... ");
    uint8_t buffer[62];
    MessageWriter m(buffer);
    BuildAccountLoginPacket(m, LoginState::accountName, LoginState::password, nextLoginKey);
    if (g_currentSocket) g_currentSocket->SendPacket(m);
}

void EnterWorld(const char* name, const char*, int32_t slot) {
    replaceWaitingGump(LoginScreen::CharacterList, "Entering Caldreth...");
    uint8_t buffer[73];
    MessageWriter m(buffer);
    BuildPlayCharacterPacket(m, name, static_cast<uint32_t>(slot), mainLocalAddress());
    if (g_currentSocket) g_currentSocket->SendPacket(m);
    AllowWindowResize = 1;
}

void CreateCharacter() {
    replaceWaitingGump(LoginScreen::StartCity, "Creating character... ");
    hooks().resetTextStyle();
    uint8_t buffer[104];
    MessageWriter m(buffer);
    BuildCreateCharacterPacket(m, FrontEnd::creation, mainLocalAddress());
    if (g_currentSocket) g_currentSocket->SendPacket(m);
}

void OpenShardConnection(const char* shardName) {
    if (!shardName) return;
    for (ShardConnection* c : ShardConnections::List()) {
        if (c->shardName && StrICmp(c->shardName, shardName) == 0) {
            hooks().showSystemMessage(0, 3, "You are already connected to that shard!");
            return;
        }
    }
    CClientSock* socket = ShardConnections::Create();
    socket->SetSecondary(true);
    socket->SetLoggedIn(false);
    socket->SetGamePhase(false);
    ShardConnection* record = ShardConnections::Add(socket, shardName);
    if (!record) return;
    // A connect that fails leaves the socket closed, and the next poll's disconnect handling
    // removes the record ("Disconnected from %s!"). Were it kept listed as " (connecting)",
    // it could be neither chosen nor closed, and the name could never be connected again
    // ("You are already connected to that shard!").
    LoginHandshake::Connect(*socket, g_chosenAddress, g_chosenPort);
    uint8_t buffer[62];
    MessageWriter m(buffer);
    BuildAccountLoginPacket(m, LoginState::accountName, LoginState::password, static_cast<uint8_t>(NextLoginKey));
    socket->SendPacket(m);
}

void SetConnectionChooser(ConnectionChooser chooser) { g_chooser = chooser ? chooser : ShowConnectionMenu; }

void ChooseConnection(int greyCurrent, void (*then)(int32_t handle)) {
    std::vector<ConnectionMenuItem> items;
    for (ShardConnection* c : ShardConnections::List()) {
        if (!c->socket) continue;
        ConnectionMenuItem item{};
        item.id = c->socket->Handle() + 1;
        std::snprintf(item.text, sizeof item.text, "%s", c->shardName ? c->shardName : "");
        if (c->socket == g_currentSocket) {
            SaveConnectionState();
            item.greyed = greyCurrent == 1;
        }
        if (!c->socket->IsLoggedIn()) {
            size_t n = std::strlen(item.text);
            std::snprintf(item.text + n, sizeof item.text - n, " (connecting)");
            item.greyed = true;
        }
        items.push_back(item);
    }
    // A menu still open is dismissed first (its answer ends its own choice).
    if (ConnectionMenuGump* open = ConnectionMenuGump::Current()) open->Destroy(1);
    g_pending.items = items;
    g_pending.then = then;
    g_chooser(items.data(), static_cast<int32_t>(items.size()), answered);
}

void SelectConnection(int32_t handle) {
    if (handle == -1) {
        ChooseConnection(1, SelectConnection);
        return;
    }
    if (handle < 0) return;
    for (ShardConnection* c : ShardConnections::List()) {
        if (c->socket && c->socket->Handle() == handle) {
            if (c->socket == g_currentSocket) return;
            SwitchConnection(c);
            return;
        }
    }
}

void SwitchConnection(ShardConnection* c) {
    if (!c) return;
    // The character left: its place on the shard left, for the way back, and its files
    // (desktop, macros, skill groups, settings) under its own shard and name, while its
    // windows are still open.
    SaveConnectionState();
    CGumpManager::SaveDesktop();
    // What the shard left started or asked for would be answered to the next one.
    EndSession();
    ClearWorldForSwitch();
    SwitchServer(c);
    // The player stands where it was on that shard (its login confirmation, or the last switch
    // away, saved the place) until the shard's answer to the speech moves it: out of the world,
    // its files would not be saved at the next switch nor at the quit.
    // The saved place is a map cell; the world was cleared, so it is the same in the new frame.
    const MapCell saved(c->x, c->y);
    if (CPlayerMobile* player = CObjectManager::GetPlayer();
        player && c->socket && c->socket->IsLoggedIn() && MapGeometry::InMap(saved)) {
        player->direction = c->direction;
        player->PlaceAt(saved.x, saved.y, c->z);
        MapManager::SetCenter(saved, c->z, c->facet);
    }
    // The next character's files, from its own shard's folder: at once when it has entered
    // the world there; otherwise its login complete, which now comes on the current
    // connection, reads them.
    if (c->loginComplete) LoginHandshake::FinishLogin();
}

void ConnectToShard(const char* shardName) {
    if (!shardName) return;
    for (ShardConnection* c : ShardConnections::List()) {
        if (!c->shardName || !c->socket || StrICmp(c->shardName, shardName) != 0) continue;
        if (c->socket == g_currentSocket) hooks().showSystemMessage(0, 3, "You are already connected to that shard!");
        else if (c->socket->IsLoggedIn()) SwitchConnection(c);
        // Still logging in: the game goes there at its login confirmation.
        else c->markedForSelection = true;
        return;
    }
    OpenShardConnection(shardName);
}

void CloseChosenConnection() {
    ChooseConnection(0, [](int32_t handle) {
        for (ShardConnection* c : ShardConnections::List())
            if (c->socket && c->socket->Handle() == handle) c->closeFlag = 1;
    });
}

void SaveConnectionState() {
    ShardConnection* c = ShardConnections::FindBySocket(g_currentSocket);
    if (!c) return;
    if (CPlayerMobile* player = CObjectManager::GetPlayer()) {
        // The place the shard is asked for on the way back is the map's cell (across the seam
        // the player's cell of the frame lies beyond the map's numbers).
        const MapCell cell = MapManager::ToMapCell(FrameCell(player->x, player->y));
        c->x = static_cast<int16_t>(cell.x);
        c->y = static_cast<int16_t>(cell.y);
        c->z = static_cast<int16_t>(player->z);
        c->direction = player->direction;
        for (int32_t i = 0; i < CPlayerMobile::WALK_KEYS; ++i) c->walkKeys[i] = player->walkKeys[i];
    }
    c->facet = static_cast<uint16_t>(CurrentFacet);
    c->season = Season;
}

void ClearWorldForSwitch() {
    // The shard left takes its world along as any world's end does: its objects but the
    // player, its map and walk, its sequences and the windows of its world, its light and
    // weather. The facet, the season and the walk keys of the next shard are put back by
    // SwitchServer.
    ResetWorld();
}

void SwitchServer(ShardConnection* c) {
    if (!c) return;
    hooks().showSystemMessage(0, 3, "Switching server!");
    KVReport::message("Switching Server!\n");
    g_currentSocket = c->socket;
    CObjectManager::SetPlayerSerial(static_cast<uint32_t>(c->playerSerial));
    if (CPlayerMobile* player = CObjectManager::GetPlayer())
        for (int32_t i = 0; i < CPlayerMobile::WALK_KEYS; ++i) player->SetWalkKey(c->walkKeys[i], i);
    Season = c->season;
    CurrentFacet = c->facet;
    // Ordinary speech, which makes the shard move the player to the saved place.
    char speech[64];
    std::snprintf(speech, sizeof speech, "=tp (%d %d %d)", c->x, c->y, c->z);
    uint8_t buffer[96];
    MessageWriter m(buffer);
    SpeechStyle style;
    style.speechHue = speechHue;
    style.speechFont = speechFont;
    style.emoteHue = emoteHue;
    style.emoteFont = emoteFont;
    BuildAsciiSpeechPacket(m, 0, style, speech);
    if (g_currentSocket) g_currentSocket->SendPacket(m);
    // The character files, titles, hues and mail signature are those of the character played
    // on that shard.
    LoginHandshake::UseConnectionCharacter(*c);
    char title[64];
    std::snprintf(title, sizeof title, "%s (%s)", LoginState::accountName, c->shardName ? c->shardName : "");
    hooks().setWindowTitle(title);
}

namespace {

void saveNextLoginKey(uint8_t key) {
    char text[8];
    std::snprintf(text, sizeof text, "%u", key);
    saveConfigDirective(CFG_NextLoginKey, text);
}

void useCharacterHues(int32_t slot) {
    if (slot < 0 || slot >= CHARACTER_SLOTS) return;
    speechHue = SpeechHue[slot];
    emoteHue = EmoteHue[slot];
}

// (The macros come with the desktop, which the login's next step loads.)
// The character's settings, then the game view at the size they name.
void loadCharacterSettings() {
    readConfig("kv.cfg", 1);
    ApplyGamePlayWindowSize();
}

void showGameView() {
    if (CGump* view = StartGumps::gameView()) view->SetVisible(true);
    if (inputWindow) inputWindow->UpdatePrompt();
}

// The character's windows come back; the edge strips, which exist whenever the window may be
// resized, are made anew around the play area the desktop may have moved.
void restoreDesktop() {
    CGumpManager::CloseTransientGumps();
    CGumpManager::LoadDesktop();
    if (AllowWindowResize) GameAreaEdgeGump::RecreateAll();
}

// The view takes the player's place (the walking moves it from there); then the window mode
// and size the desktop left are settled and everything is drawn anew.
void restoreWindow() {
    if (CDynamicObj* player = CObjectManager::GetPlayer()) {
        ViewOffset = PlayerViewOffset(player->x, player->y, player->z);
        DrawManager::UpdateRoofCutoff();
    }
    if (!Display::IsFullScreenActive()) {
        CGumpManager::CreateTextDC();
        // No geometry record placed the window: it takes the game view's size at the corner.
        if (Desktop::state.windowPlacementPending && AllowWindowResize)
            PlaceWindowClientArea(0, 0, GraphicManager::getGameplayWindowPixelWidth(),
                                  GraphicManager::getGameplayWindowPixelHeight());
        RedrawAll();
    } else if (FullScreen) {
        // Full screen is entered anew under the character's own settings.
        SwitchToWindowed();
        readConfig("kv.cfg", 1);
        SwitchToFullScreen();
        RedrawAll();
        GameAreaEdgeGump::RecreateAll();
    }
    // A first login's default desktop: the window takes the desktop's work area, and the
    // radar and status bar it opened go beside the game view, into the room that made.
    if (Desktop::state.defaultDesktop && !FullScreen) {
        SizeWindowToWorkArea();
        if (CGump* radar = Desktop::state.restoredRadar.get()) CGump::PlaceBesideGameView(radar);
        if (CGump* status = Desktop::state.restoredStatus.get()) CGump::PlaceBesideGameView(status);
    }
    RedrawAll();
}

} // namespace

void LinkLoginServices() {
    LoginHooks& h = loginHooks;
    FrontEnd::FillLoginHooks(h);
    h.setWindowTitle = SetWindowTitle;
    h.showSystemMessage = [](int32_t hue, int32_t font, const char* text) { ::ShowSystemMessage(hue, font, text); };
    h.saveNextLoginKey = saveNextLoginKey;
    h.currentProfile = GetHardwareProfile;
    h.savedProfile = LoadHardwareProfile;
    h.saveProfile = [](const HardwareProfile& p) { SaveHardwareProfile(p); };
    h.timeZoneHours = [] { return static_cast<int32_t>(GetTimeZoneHours()); };
    h.userLanguageCode = LanguageManager::getUserLanguageCodeString;
    h.clearSkillGumpFlag = [] { SetSkillGumpFlag(false); };
    h.useCharacterHues = useCharacterHues;
    h.selectConnection = SelectConnection;
    h.resetWorld = ResetWorld;
    h.clearBackBuffer = ClearBackBuffer;
    h.resetTextStyle = [] { UnicodeSetStyle(0); };
    h.loadCharacterSettings = loadCharacterSettings;
    h.showGameView = showGameView;
    h.restoreDesktop = restoreDesktop;
    h.restoreWindow = restoreWindow;

    NetHooks& n = netHooks;
    n.chooseLoginServer = [](uint32_t& address, uint16_t& port) {
        if (!ChooseServer(0)) return false;
        address = g_chosenAddress;
        port = g_chosenPort;
        return true;
    };
    n.verifyAccount = [] {
        VerifyAccount(LoginState::accountName, LoginState::password, static_cast<uint8_t>(NextLoginKey));
    };
    n.switchConnection = SwitchConnection;
    n.waitingGumpShown = FrontEnd::WaitingGumpShown;
    n.errorBoxShown = FrontEnd::ErrorBoxShown;
}

} // namespace CApp
