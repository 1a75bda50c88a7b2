#include "net/LoginHandshake.h"

#include "render/CircleTrans.h"

#include "core/AppState.h"
#include "core/ByteReader.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "core/TextUtil.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/LoginHooks.h"
#include "net/LoginState.h"
#include "net/PacketManager.h"
#include "net/ProtocolConstants.h"
#include "net/ShardConnection.h"
#include "platform/Random.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/DrawPass.h"
#include "world/MapManager.h"
#include "world/objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace LoginHandshake {

namespace {

bool defaultConnect(CClientSock& socket, uint32_t address, uint16_t port) { return socket.Connect(address, port); }
Connector g_connector = defaultConnect;

LoginHooks& hooks() { return loginHooks; }

void systemMessage(int32_t hue, const char* format, const char* value) {
    char text[256];
    std::snprintf(text, sizeof text, format, value ? value : "");
    hooks().showSystemMessage(hue, 3, text);
}

// The connection a message came on, or null (a message outside any record never gets here).
ShardConnection* record() { return ShardConnections::Active(); }
CClientSock* askingSocket() {
    ShardConnection* r = record();
    return r && r->socket ? r->socket : g_currentSocket;
}

// The record of the extra shard connection (not the main one) a message came on, while a
// main connection is open or being made beside it, or null. Without one (the logins of the
// server-list queue at the account screen) the extra connection's answer is the login's own,
// and the account screen shows it as it shows any login's.
ShardConnection* extraConnectionAsking() {
    ShardConnection* r = record();
    CClientSock* socket = askingSocket();
    const bool mainStands = g_currentSocket && (g_currentSocket->IsOpen() || g_currentSocket->IsConnecting());
    return r && socket && socket->IsSecondary() && socket != g_currentSocket && mainStands ? r : nullptr;
}

// An extra shard connection that gets no further: the player reads why on a system line,
// and the connection and its record go; the main connection's state is left as it is.
void dropExtraConnection(ShardConnection* rec, CClientSock* socket, const char* line) {
    hooks().showSystemMessage(0x21, 3, line);
    socket->Close();
    ShardConnections::Remove(rec);
    ShardConnections::Free(rec);
    HoldOldConnection(socket);
}

void send(CClientSock* socket, MessageWriter& message) {
    if (socket) socket->SendPacket(message);
}

// "AcctID AcctLastName", and " (shard)" once the game login was sent.
void setAccountTitle() {
    char title[256];
    int n = std::snprintf(title, sizeof title, "%s %s", AcctID, AcctLastName);
    if (LoginState::gameLoginSent && n > 0 && static_cast<size_t>(n) < sizeof title)
        std::snprintf(title + n, sizeof title - static_cast<size_t>(n), " (%s)", LoginState::shardName);
    hooks().setWindowTitle(title);
}

// Sends 0xA4 on `socket` when no profile is saved or the saved one differs, and saves it.
void sendSystemInfoWhenNeeded(CClientSock* socket) {
    HardwareProfile now;
    if (!hooks().currentProfile(now)) return;
    HardwareProfile saved;
    if (hooks().savedProfile(saved) && SameSystemInfo(saved, now)) return;
    uint8_t buffer[SYSTEM_INFO_MESSAGE_LENGTH];
    MessageWriter m(buffer);
    BuildSystemInfoPacket(m, now);
    send(socket, m);
    hooks().saveProfile(now);
}

void storeNextLoginKey(uint8_t key) {
    NextLoginKey = key;
    hooks().saveNextLoginKey(key);
}

// No server is up: the account screen says so, and no reconnect follows. On an extra shard
// connection only that connection ends.
void serversDown(CClientSock* socket) {
    if (ShardConnection* extra = extraConnectionAsking()) {
        char line[256];
        std::snprintf(line, sizeof line, "%s: the Kelvarn Online servers are currently down.",
                      extra->shardName ? extra->shardName : "");
        dropExtraConnection(extra, socket, line);
        return;
    }
    hooks().closeWaitingGump();
    if (hooks().accountScreenExists()) {
        hooks().setAccountScreenVisible(false);
        hooks().openWaitingGump(LoginScreen::Account,
                                "The Kelvarn Online servers are currently down.  Please try again in a few moments.");
    }
    g_reconnectWanted = false;
    if (socket) socket->Close();
}

// Selection sort by distance over the entry order; zone 50 is never chosen, so such
// servers end up behind all others. On equal distances the earlier one is chosen.
void orderByDistance(LoginState::Server* servers, int count) {
    int32_t client = hooks().timeZoneHours();
    for (int i = 0; i < count; ++i)
        servers[i].distance = TimeZoneDistance(servers[i].timeZone, client);
    for (int i = 0; i + 1 < count; ++i) {
        int best = -1;
        for (int j = i; j < count; ++j) {
            if (servers[j].timeZone == LoginState::NO_TIME_ZONE) continue;
            if (best < 0 || servers[j].distance < servers[best].distance) best = j;
        }
        if (best < 0) break;
        // Swapped with the one at its place, as the shard list's own sort does.
        if (best != i) std::swap(servers[i], servers[best]);
    }
}

void listServers(const char* note) {
    hooks().openShardChoice(note);
    for (int i = 0; i < LoginState::serverCount; ++i) {
        const ShardEntry e = ShardEntryOf(LoginState::servers[i]);
        hooks().addShard(e.id, e.text, e.hue);
    }
    hooks().showShardChoice();
}

// Reads the 5 slots of name and password, each cut to 29 characters.
bool readCharacterSlots(ByteReader& r, LoginState::CharacterSlot (&slots)[LoginState::CHARACTER_SLOTS]) {
    for (auto& slot : slots) {
        if (!r.fixedString(slot.name, sizeof slot.name, 30) || !r.fixedString(slot.password, sizeof slot.password, 30))
            return false;
    }
    return true;
}

// Of `announced` entries of `size` bytes, those that lie wholly inside the rest of the
// message (a shortfall is reported).
int wholeEntries(const ByteReader& r, int announced, size_t size, const char* who) {
    int whole = static_cast<int>(r.remaining() / size);
    if (announced <= whole) return announced;
    KVReport::error("%s: %d entries announced, %d in the message\n", who, announced, whole);
    return whole;
}

// Start cities: a count byte, then entries of index, town (31) and area (31); only the
// entries inside the message are read.
void readCities(ByteReader& r, bool atIndex) {
    LoginState::cityCount = 0;
    int count = r.u8();
    if (!r.ok()) return;
    count = wholeEntries(r, count, 63, "LoginHandshake: start cities");
    for (int i = 0; i < count; ++i) {
        uint8_t index = r.u8();
        char town[32], area[32];
        r.fixedString(town, sizeof town, 31);
        r.fixedString(area, sizeof area, 31);
        if (!r.ok()) break;
        if (!town[0]) continue;
        int at = atIndex ? index : LoginState::cityCount;
        if (atIndex && at >= count) continue; // an index at or above the count is ignored
        if (at >= LoginState::MAX_CITIES) continue;
        LoginState::StartCity& c = LoginState::cities[at];
        // Town and area are cut to 30 characters each.
        std::snprintf(c.text, sizeof c.text, "%.30s: %.30s", town, area);
        c.index = index;
        if (at >= LoginState::cityCount) LoginState::cityCount = at + 1;
    }
}

// The character list screen from the stored slots.
void fillCharacterList() {
    for (int i = 0; i < LoginState::CHARACTER_SLOTS; ++i) {
        const LoginState::CharacterSlot& s = LoginState::characters[i];
        if (s.name[0]) hooks().addCharacter(s.name, s.password, i);
    }
}

int filledSlots() {
    int n = 0;
    for (const auto& s : LoginState::characters)
        if (s.name[0]) ++n;
    return n;
}

// The connection a list came on, when it is an extra shard connection's.
ShardConnection* extraRecord() {
    ShardConnection* rec = record();
    CClientSock* socket = askingSocket();
    return socket && socket->IsSecondary() && rec ? rec : nullptr;
}

// The main path of a character list (0xA9, and 0x81 from a game server).
void showCharacters() {
    hooks().createCharacterList();
    fillCharacterList();
}

void afterCharacters() {
    hooks().closeWaitingGump();
    hooks().setAccountScreenVisible(false);
    if (filledSlots() == 0) hooks().newCharacter();
    else hooks().showCharacterList();
}

// An extra shard connection's character list (in its record): play the first character at
// once. It is that connection's character; the one played goes on being played (its name,
// list, slot and hues) until a switch to this connection, or until this connection takes
// the place of a main connection that is gone.
void playOnExtraConnection(ShardConnection* r) {
    int first = -1;
    for (int i = 0; i < LoginState::CHARACTER_SLOTS; ++i)
        if (r->characters[i].name[0]) {
            first = i;
            break;
        }
    if (first < 0) {
        systemMessage(0, "You have no characters on %s!", r->shardName);
        r->closeFlag = 1;
        return;
    }
    r->characterIndex = first;
    r->characterSlot = first;
    LoginState::CopyText(r->characterName, sizeof r->characterName, r->characters[first].name);
    uint8_t buffer[73];
    MessageWriter m(buffer);
    BuildPlayCharacterPacket(m, LoginState::accountName, static_cast<uint32_t>(first),
                             g_currentSocket ? g_currentSocket->LocalAddress() : 0);
    send(r->socket, m);
    if (!g_currentSocket || !g_currentSocket->IsOpen()) g_currentSocket = r->socket;
    // The current connection's character (this one's since it took a closed main connection's
    // place, or since a switch to it before its list came) is the one played.
    if (g_currentSocket == r->socket) UseConnectionCharacter(*r);
    char text[256];
    std::snprintf(text, sizeof text, "Connected to %s with %s", r->shardName ? r->shardName : "", r->characterName);
    hooks().showSystemMessage(0, 3, text);
}

const char* refusalText(uint8_t reason, char* buffer, size_t size) {
    switch (reason) {
    case 0:
        return "Either the Account Name or Password you provided were incorrect.  If this is a new account your account "
               "may not be active yet.  Please try again shortly.";
    case 1: return "Someone is already using this account.";
    case 2:
        std::snprintf(buffer, size,
                      "Your account has been blocked. Please visit %s for information on reactivating your account.",
                      ProtocolConstants::get().accountSiteAddress);
        return buffer;
    case 3: return "Your account credentials are invalid. Check your user ID and password and try again.";
    default: return "There is some problem communicating with Tollmark. Please restart Kelvarn Online and try again.";
    }
}

const char* characterRefusalText(uint8_t reason) {
    switch (reason) {
    case 0: return "That character password is invalid.";
    case 1: return "That character does not exist.";
    case 2: return "That character is being played right now.";
    case 3:
        return "That character is not old enough to delete. The character must be 7 days old before it can be deleted.";
    case 4: return "That character is currently queued for backup and cannot be deleted.";
    default: return "Couldn't carry out your request.";
    }
}

// The width and height of a "WIDTHxHEIGHT" text; 640 x 480 when it cannot be read.
void parseWindowSize(const char* text, uint32_t& width, uint32_t& height) {
    width = 640;
    height = 480;
    if (!text) return;
    char* end = nullptr;
    long w = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) return;
    const char* hText = end + 1;
    long h = std::strtol(hText, &end, 10);
    if (end == hText || w <= 0 || h <= 0 || w > 65535 || h > 65535) return;
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
}

void sendPostLogin(uint32_t serial) {
    CClientSock* main = g_currentSocket;
    uint8_t buffer[32];
    if (ShowTips) {
        MessageWriter m(buffer);
        BuildTipRequestPacket(m, static_cast<uint16_t>(LastTip), 1);
        send(main, m);
    }
    if (EnableMessenger) {
        MessageWriter m(buffer);
        BuildMessageBBPacket(m, serial);
        send(main, m);
    }
    {
        MessageWriter m(buffer);
        BuildMobileQueryPacket(m, 5, serial);
        send(main, m);
    }
    hooks().clearSkillGumpFlag();
    {
        MessageWriter m(buffer);
        BuildVersionReplyPacket(m);
        send(main, m);
    }
    {
        uint32_t width, height;
        parseWindowSize(GamePlayWindowSize, width, height);
        MessageWriter m(buffer);
        BuildScreenSizePacket(m, width, height);
        send(main, m);
    }
    {
        MessageWriter m(buffer);
        BuildLanguagePacket(m, hooks().userLanguageCode());
        send(main, m);
    }
}

} // namespace

void SetConnector(Connector connector) { g_connector = connector ? connector : defaultConnect; }
bool Connect(CClientSock& socket, uint32_t address, uint16_t port) { return g_connector(socket, address, port); }

int32_t TimeZoneDistance(int32_t zone, int32_t client) {
    int32_t direct = std::abs(zone - client);
    int32_t around = zone <= 0 ? zone - client + 24 : client - zone + 24;
    return around < direct ? around : direct;
}

ShardEntry ShardEntryOf(const LoginState::Server& server) {
    ShardEntry e;
    e.id = server.index;
    if (server.index & 0x80) {
        e.id = 256 - (server.index & 0xFF);
        e.hue = 995;
    }
    e.text = server.name[0] ? server.name : "Unknown Server";
    return e;
}

bool SameSystemInfo(const HardwareProfile& a, const HardwareProfile& b) {
    if (a.processorType != b.processorType) return false;
    int32_t ca = a.processorClock / 256, cb = b.processorClock / 256;
    int32_t smaller = ca < cb ? ca : cb;
    if (std::abs(ca - cb) > smaller / 4) return false;
    if (a.totalRAMInMB != b.totalRAMInMB || a.largestPartitionInMB != b.largestPartitionInMB ||
        a.timeZoneBias != b.timeZoneBias)
        return false;
    auto same = [](const char* x, const char* y) { return std::strncmp(x, y, HW_DESCRIPTION_SIZE) == 0; };
    return same(a.szVideoCardDescrip1, b.szVideoCardDescrip1) && same(a.szVideoCardDescrip2, b.szVideoCardDescrip2) &&
           same(a.szModemManufacturer, b.szModemManufacturer) && same(a.szModemDescrip, b.szModemDescrip);
}

// --- the login server's answers --------------------------------------------------------

void HandleLoginRefused(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    uint8_t reason = r.u8();
    if (!r.ok()) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleLoginRefused", length);
        return;
    }
    // An extra shard connection's refusal is its own: it goes, and the main connection's
    // reconnect and screens stay as they are.
    if (ShardConnection* extra = extraConnectionAsking()) {
        if (reason == 254) return; // the shard choice shown is the main connection's
        char buffer[300], line[400];
        std::snprintf(line, sizeof line, "The login to %s was refused: %s", extra->shardName ? extra->shardName : "",
                      refusalText(reason, buffer, sizeof buffer));
        dropExtraConnection(extra, askingSocket(), line);
        return;
    }
    if (reason == 254) {
        // The shard choice is put away, the account is not refused: a connection lost after
        // it is tried again, and the new login brings the list back.
        hooks().setShardChoiceVisible(false);
        return;
    }
    char buffer[300];
    const char* text = refusalText(reason, buffer, sizeof buffer);
    hooks().closeWaitingGump();
    hooks().setAccountScreenVisible(true);
    hooks().openWaitingGump(LoginScreen::Account, text);
    // The account was refused: when the server closes the connection now, as servers do
    // after a wrong password, no reconnect sends the same account and password again (and
    // puts its box over this one). The player's next account login wants it again.
    g_reconnectWanted = false;
}

PingServers::ServerList& PingList() {
    struct List : PingServers::ServerList {
        int32_t count() const override { return LoginState::serverCount; }
        uint32_t address(int32_t i) const override {
            return i >= 0 && i < LoginState::serverCount ? LoginState::servers[i].address : 0;
        }
        void setPingSum(int32_t i, uint16_t sum) override {
            if (i >= 0 && i < LoginState::serverCount) LoginState::servers[i].pingSum = sum;
        }
    };
    static List list;
    return list;
}

void HandleServerList(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    uint8_t key = r.u8();
    r.skip(1);
    int8_t count = r.s8(); // only the low byte of the count counts, signed
    if (!r.ok()) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleServerList", length);
        return;
    }
    ShardConnection* rec = record();
    CClientSock* socket = askingSocket();

    sendSystemInfoWhenNeeded(socket);
    setAccountTitle();
    storeNextLoginKey(key);
    if (count <= 0) {
        if (count < 0) KVReport::error("LoginHandshake::HandleServerList: negative server count %d\n", count);
        serversDown(socket);
        return;
    }

    int n = wholeEntries(r, count, 40, "LoginHandshake::HandleServerList");
    PingServers::cancel(); // a measurement of the old list would write into the new one
    LoginState::serverCount = 0;
    for (int i = 0; i < n; ++i) {
        LoginState::Server& s = LoginState::servers[LoginState::serverCount];
        s = LoginState::Server{};
        s.index = r.u16be();
        r.fixedString(s.name, sizeof s.name, 32);
        s.percentFull = r.u8();
        s.timeZone = r.s8();
        s.address = r.u32be();
        if (!r.ok()) break;
        ++LoginState::serverCount;
    }

    if (socket && socket->IsSecondary() && rec) {
        for (int i = 0; i < LoginState::serverCount; ++i) {
            if (rec->shardName && StrICmp(LoginState::servers[i].name, rec->shardName) == 0) {
                // The connection goes by the shard's own name from here on, whatever the case
                // it was typed in: the character's files are in the shard's folder, which a
                // name spelt otherwise would not find (file names are case-sensitive here).
                ShardConnections::SetName(rec, LoginState::servers[i].name);
                uint8_t buffer[3];
                MessageWriter m(buffer);
                BuildSelectServerPacket(m, LoginState::servers[i].index);
                send(socket, m);
                return;
            }
        }
        char line[256];
        std::snprintf(line, sizeof line, "%s is not in the server list!", rec->shardName ? rec->shardName : "");
        dropExtraConnection(rec, socket, line);
        return;
    }

    hooks().closeWaitingGump();
    hooks().deleteCharacterList();
    hooks().setAccountScreenVisible(false);
    orderByDistance(LoginState::servers, LoginState::serverCount);
    listServers(nullptr);
}

void ChooseShard(uint16_t serverIndex, const char* shardName) {
    LoginState::CopyText(LoginState::shardName, sizeof LoginState::shardName, shardName);
    if (ShardConnection* login = ShardConnections::FindBySocket(g_currentSocket))
        ShardConnections::SetName(login, LoginState::shardName);
    uint8_t buffer[3];
    MessageWriter m(buffer);
    BuildSelectServerPacket(m, serverIndex);
    send(g_currentSocket, m);
}

void HandleRelay(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    uint32_t address = r.u32be();
    uint16_t port = r.u16be();
    uint32_t key = r.u32be();
    if (!r.ok()) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleRelay", length);
        return;
    }
    ShardConnection* rec = record();
    CClientSock* socket = askingSocket();

    if (key == 0) KVReport::warning("LoginHandshake::HandleRelay: the relay carries no key; the connection seeds itself\n");
    g_connectionSeed = key;
    const char* name = rec && rec->shardName ? rec->shardName : LoginState::shardName;
    if (address == 0) {
        systemMessage(0, "%s is full.", name);
        if (socket) socket->Close();
        return;
    }

    if (socket && socket->IsSecondary() && rec) {
        socket->Close();
        HoldOldConnection(socket);
        CClientSock* fresh = ShardConnections::Create();
        rec->socket = fresh;
        fresh->SetSecondary(true);
        Connect(*fresh, address, port);
        fresh->SetLoginKeystreamSuppressed(true);
        fresh->SetGamePhase(true);
        uint8_t buffer[65];
        MessageWriter m(buffer);
        BuildGameLoginPacket(m, fresh->Seed(), LoginState::accountName, LoginState::password);
        send(fresh, m);
        systemMessage(0, "Logging into %s.", name);
        return;
    }

    hooks().setWindowTitle("Connecting...");
    CClientSock* main = g_currentSocket;
    if (!main || address != main->LocalAddress()) {
        CClientSock* fresh = ShardConnections::Create();
        bool connected = false;
        for (int attempt = 0; attempt < 3 && !connected; ++attempt) connected = Connect(*fresh, address, port);
        if (!connected) {
            hooks().closeWaitingGump();
            hooks().openWaitingGump(LoginScreen::Account,
                                    "The client could not attach to the game server. It must have been taken down, "
                                    "please wait a few minutes and try again.");
            // The main connection may be the one dispatching: it is closed and kept, its
            // record freed, and an unconnected one takes its place.
            if (main) {
                main->Close();
                if (ShardConnection* mainRecord = ShardConnections::FindBySocket(main)) {
                    ShardConnections::Remove(mainRecord);
                    ShardConnections::Free(mainRecord);
                }
                HoldOldConnection(main);
            }
            g_currentSocket = ShardConnections::Create();
            ShardConnections::Drop(fresh);
            g_reconnectWanted = false;
            LoginState::gameLoginSent = false;
            return;
        }
        if (main) {
            main->Close();
            HoldOldConnection(main);
        }
        if (ShardConnection* mainRecord = main ? ShardConnections::FindBySocket(main) : nullptr)
            mainRecord->socket = fresh;
        else
            ShardConnections::Add(fresh, LoginState::shardName);
        g_currentSocket = fresh;
        main = fresh;
    }
    main->SetLoginKeystreamSuppressed(true);
    uint8_t buffer[65];
    MessageWriter m(buffer);
    BuildGameLoginPacket(m, key ? key : main->Seed(), LoginState::accountName, LoginState::password);
    main->SetGamePhase(true);
    send(main, m);
    LoginState::gameLoginSent = true;
}

// --- the game server's answers ---------------------------------------------------------

void HandleCharacterList(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    setAccountTitle();
    uint8_t count = r.u8();
    if (!r.ok()) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleCharacterList", length);
        return;
    }
    LoginState::CharacterSlot slots[LoginState::CHARACTER_SLOTS];
    if (!readCharacterSlots(r, slots)) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleCharacterList", length);
        return;
    }
    if (ShardConnection* extra = extraRecord()) {
        // The extra connection's list stays its own: the one shown and played is the main's.
        std::copy(std::begin(slots), std::end(slots), extra->characters);
        playOnExtraConnection(extra);
        return;
    }
    LoginState::characterCount = count;
    std::copy(std::begin(slots), std::end(slots), LoginState::characters);
    showCharacters();
    readCities(r, false);
    afterCharacters();
}

namespace {

// Start cities with the same town form a group; the groups are put in a random order,
// entries keeping their order inside a group.
void shuffleCityGroups() {
    int n = LoginState::cityCount;
    if (n <= 1) return;
    auto townOf = [](const LoginState::StartCity& c, char* town, size_t size) {
        const char* colon = std::strstr(c.text, ": ");
        size_t len = colon ? static_cast<size_t>(colon - c.text) : std::strlen(c.text);
        if (len >= size) len = size - 1;
        std::memcpy(town, c.text, len);
        town[len] = '\0';
    };
    int groupStart[LoginState::MAX_CITIES], groupLength[LoginState::MAX_CITIES];
    int groups = 0;
    char previous[LoginState::CITY_TEXT_SIZE] = {}, town[LoginState::CITY_TEXT_SIZE];
    for (int i = 0; i < n; ++i) {
        townOf(LoginState::cities[i], town, sizeof town);
        if (groups == 0 || std::strcmp(town, previous) != 0) {
            groupStart[groups] = i;
            groupLength[groups] = 0;
            ++groups;
            std::memcpy(previous, town, sizeof previous);
        }
        ++groupLength[groups - 1];
    }
    LoginState::StartCity copy[LoginState::MAX_CITIES];
    std::memcpy(copy, LoginState::cities, sizeof(LoginState::StartCity) * static_cast<size_t>(n));
    int out = 0;
    int left = groups;
    while (left > 0) {
        int pick = static_cast<int>(plat::randomNumber() % static_cast<uint32_t>(left));
        for (int k = 0; k < groupLength[pick]; ++k) LoginState::cities[out++] = copy[groupStart[pick] + k];
        for (int g = pick; g + 1 < left; ++g) {
            groupStart[g] = groupStart[g + 1];
            groupLength[g] = groupLength[g + 1];
        }
        --left;
    }
}

// A server name "Name 5": the name loses its last word, which becomes its time zone. A
// name without a blank keeps its name and is listed last.
void splitTimeZone(LoginState::Server& s) {
    char* blank = std::strrchr(s.name, ' ');
    if (!blank) {
        s.timeZone = LoginState::NO_TIME_ZONE;
        return;
    }
    s.timeZone = static_cast<int8_t>(std::atoi(blank + 1));
    *blank = '\0';
}

} // namespace

void HandleCombinedLoginList(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    setAccountTitle();
    uint8_t count = r.u8();
    uint8_t key = r.u8();
    if (!r.ok()) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleCombinedLoginList", length);
        return;
    }
    if (extraRecord()) {
        // An extra connection logs in through the shard list and character list of its own
        // kind (0xA8, 0xA9): an older-form list there would be taken for the main
        // connection's shard or character list, in play.
        KVReport::warning("LoginHandshake::HandleCombinedLoginList: a list on an extra shard connection is dropped\n");
        return;
    }
    LoginState::CharacterSlot slots[LoginState::CHARACTER_SLOTS];
    if (!readCharacterSlots(r, slots)) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleCombinedLoginList", length);
        return;
    }
    LoginState::characterCount = count;
    std::copy(std::begin(slots), std::end(slots), LoginState::characters);
    if (LoginState::gameLoginSent) {
        // From a game server: the character list's main path, with the start cities that
        // follow the server table.
        showCharacters();
        const int servers = r.u8();
        r.skip(17 * static_cast<size_t>(servers));
        if (r.ok()) readCities(r, false);
        else LoginState::cityCount = 0;
        afterCharacters();
        return;
    }

    CClientSock* socket = askingSocket();
    sendSystemInfoWhenNeeded(socket);
    storeNextLoginKey(key);
    int servers = r.u8();
    if (!r.ok()) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleCombinedLoginList", length);
        return;
    }
    if (servers == 0) {
        serversDown(socket);
        return;
    }
    servers = wholeEntries(r, servers, 17, "LoginHandshake::HandleCombinedLoginList");
    LoginState::serverCount = 0;
    for (int i = 0; i < servers; ++i) {
        LoginState::Server& s = LoginState::servers[LoginState::serverCount];
        s = LoginState::Server{};
        s.index = r.u8();
        r.fixedString(s.name, sizeof s.name, 16);
        if (!r.ok()) break;
        ++LoginState::serverCount;
    }
    readCities(r, true);
    shuffleCityGroups();

    const char* first = LoginState::serverCount > 0 ? LoginState::servers[0].name : "";
    size_t firstLength = std::strlen(first);
    if (firstLength > 0 && first[firstLength - 1] >= '0' && first[firstLength - 1] <= '9') {
        for (int i = 0; i < LoginState::serverCount; ++i) splitTimeZone(LoginState::servers[i]);
        orderByDistance(LoginState::servers, LoginState::serverCount);
    }
    hooks().closeWaitingGump();
    hooks().deleteCharacterList();
    hooks().setAccountScreenVisible(false);
    listServers("Sorted by time zone.  Best service likely with first selection.");
}

void HandleCharacterRefused(const uint8_t* message, int32_t length) {
    if (!hooks().characterListExists()) return;
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    uint8_t reason = r.u8();
    if (!r.ok()) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleCharacterRefused", length);
        return;
    }
    hooks().closeWaitingGump();
    hooks().openWaitingGump(LoginScreen::CharacterList, characterRefusalText(reason));
}

void HandleCharacterListUpdate(const uint8_t* message, int32_t length) {
    if (!hooks().characterListExists()) return;
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    uint8_t count = r.u8();
    LoginState::CharacterSlot slots[LoginState::CHARACTER_SLOTS];
    for (auto& s : slots) {
        r.fixedString(s.name, sizeof s.name, 30);
        r.fixedString(s.password, sizeof s.password, 30);
    }
    if (!r.ok()) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleCharacterListUpdate", length);
        return;
    }
    for (int i = LoginState::CHARACTER_SLOTS - 1; i >= 0; --i) hooks().removeCharacter(i);
    LoginState::characterCount = count;
    for (int i = 0; i < LoginState::CHARACTER_SLOTS; ++i) LoginState::characters[i] = slots[i];
    fillCharacterList();
    hooks().closeWaitingGump();
    hooks().showCharacterList();
}

void HandleLoginConfirm(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 1);
    uint32_t serial = r.u32be();
    r.skip(4);
    uint16_t body = r.u16be();
    int16_t x = r.s16be(), y = r.s16be(), z = r.s16be();
    uint8_t direction = r.u8();
    uint8_t area = r.u8();
    r.skip(4);
    uint16_t areaX = r.u16be(), areaY = r.u16be(), areaWidth = r.u16be(), areaHeight = r.u16be();
    if (!r.ok()) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleLoginConfirm", length);
        return;
    }
    // No world is entered at a cell that is not on the map.
    if (!PacketManager::CellOnMap("LoginHandshake", "HandleLoginConfirm", x, y)) return;

    DropOldConnection();
    char title[256];
    std::snprintf(title, sizeof title, "%s (%s)", PlayerName, LoginState::shardName);
    hooks().setWindowTitle(title);
    ShardConnection* rec = record();
    const char* name = rec && rec->shardName ? rec->shardName : LoginState::shardName;
    systemMessage(0x37, "Login confirm on %s", name);

    if (rec) {
        rec->playerSerial = static_cast<int32_t>(serial);
        rec->x = x;
        rec->y = y;
        rec->z = z;
        rec->direction = direction;
        rec->facet = area;
        // The main connection's character is the one chosen on the character list.
        if (!rec->characterName[0]) LoginState::CopyText(rec->characterName, sizeof rec->characterName, PlayerName);
        if (rec->socket) rec->socket->SetLoggedIn(true);
        if (rec->markedForSelection && rec->socket) {
            rec->markedForSelection = false;
            hooks().selectConnection(rec->socket->Handle());
        }
    }
    CClientSock* socket = askingSocket();
    if (socket != g_currentSocket) return;
    // The character played here is this connection's: a switch away and back plays it again,
    // under this shard's name (the record has it from the shard's choice).
    if (rec) {
        if (!rec->shardName && LoginState::shardName[0]) ShardConnections::SetName(rec, LoginState::shardName);
        std::copy(std::begin(LoginState::characters), std::end(LoginState::characters), rec->characters);
        rec->characterIndex = LoginState::currentCharacterIndex;
        rec->characterSlot = DefaultChar;
    }

    // Another character's login confirmation on this connection is another's world: the bank
    // box and trade box of the one before go (the reset keeps them for a second confirmation
    // of the same character).
    if (serial != CObjectManager::PlayerSerial()) CObjectManager::ReleaseKeptLayers();
    // The player is the new character before the old world goes: the reset keeps it.
    MapManager::SetAreaBounds(areaX, areaY, areaWidth, areaHeight);
    CObjectManager::SetPlayerSerial(serial);
    CDynamicObj* player = CObjectManager::GetPlayer();
    if (player) player->graphic = static_cast<uint16_t>(body & 0x3FFF);
    hooks().resetWorld();
    // The new centre's own cell is the same in its frame.
    if (player) {
        player->direction = direction;
        player->PlaceAt(x, y, z);
    }
    MapManager::SetCenter(MapCell(x, y), z, area);

    hooks().closeWaitingGump();
    hooks().deleteCharacterList();
    hooks().closeCreationScreens();
    hooks().showSystemMessage(0, 3, "Welcome to Kelvarn Online!");
    // No pixel of the front end's screens stays behind the world.
    hooks().clearBackBuffer();
    AppState::inWorld = true;
    DrawManager::UpdateRoofCutoff();
    sendPostLogin(serial);
}

void HandleLoginComplete(const uint8_t*, int32_t) {
    if (ShardConnection* rec = record()) rec->loginComplete = true;
    // The world entered is the main connection's: an extra connection's login complete would
    // close every window and load the desktop again in the middle of play (a switch to it
    // reads its character's files then).
    if (askingSocket() != g_currentSocket) {
        KVReport::message("LoginHandshake::HandleLoginComplete: login complete on an extra shard connection\n");
        return;
    }
    if (hooks().deferLoginComplete()) return;
    FinishLogin();
}

void UseConnectionCharacter(const ShardConnection& c) {
    // The shard and the character name the character's files by (its folder under the
    // shard's): the connection's own (a connection whose shard has no name yet keeps the
    // current one's), the character's empty while it is not known yet, so that nothing of
    // the character left is read or written under the next shard's name.
    if (c.shardName) {
        LoginState::CopyText(ServerName, sizeof ServerName, c.shardName);
        LoginState::CopyText(LoginState::shardName, sizeof LoginState::shardName, c.shardName);
    }
    LoginState::CopyText(PlayerName, sizeof PlayerName, c.characterName);
    if (c.characterIndex < 0) return;
    std::copy(std::begin(c.characters), std::end(c.characters), LoginState::characters);
    LoginState::currentCharacterIndex = c.characterIndex;
    DefaultChar = c.characterSlot;
    hooks().useCharacterHues(c.characterSlot);
}

void FinishLogin() {
    hooks().loadCharacterSettings();
    hooks().showGameView();
    LoginState::inGame = true;
    hooks().restoreDesktop();
    // The player stands in the middle of the game view: the circle of transparency goes
    // there, 5 pixels above the centre.
    const CircleTrans::State& circle = CircleTrans::Get();
    CircleTrans::SetCenter(circle.viewWidth / 2, circle.viewHeight / 2 - 5);
    hooks().restoreWindow();
}

void HandleVersionRequest(const uint8_t*, int32_t) {
    uint8_t buffer[16];
    MessageWriter m(buffer);
    BuildVersionReplyPacket(m);
    send(askingSocket(), m);
}

void HandleValueRequest(const uint8_t* message, int32_t length) {
    ByteReader r = PacketManager::MessageFields(message, length, 3);
    uint32_t value = r.u32be();
    if (!r.ok()) {
        PacketManager::DropShortMessage("LoginHandshake", "HandleValueRequest", length);
        return;
    }
    uint8_t buffer[16];
    MessageWriter m(buffer);
    BuildValueReplyPacket(m, value);
    send(askingSocket(), m);
}

namespace {
// Still in use: the current connection, a listed one, or one whose input is being processed.
bool inUse(const CClientSock* socket) {
    return socket == g_currentSocket || ShardConnections::FindBySocket(socket) || socket->IsProcessing();
}
} // namespace

void HoldOldConnection(CClientSock* socket) {
    if (g_oldConnection && g_oldConnection != socket && !inUse(g_oldConnection)) ShardConnections::Drop(g_oldConnection);
    g_oldConnection = socket;
}

void DropOldConnection() {
    if (!g_oldConnection || inUse(g_oldConnection)) return;
    ShardConnections::Drop(g_oldConnection);
    g_oldConnection = nullptr;
}

} // namespace LoginHandshake
