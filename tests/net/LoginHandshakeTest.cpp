// The login exchange's server messages: each handler is given the message as the
// dispatcher would; what the client answers is read at the test shard, what it asks of the
// screens is recorded by fakes in the login hook table.
#include "app/CharData.h"
#include "app/LoginStages.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "messenger/Messenger.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/LoginHandshake.h"
#include "net/LoginHooks.h"
#include "net/LoginState.h"
#include "net/MessageTable.h"
#include "net/NetHooks.h"
#include "net/PacketManager.h"
#include "net/ProtocolConstants.h"
#include "net/ShardConnection.h"
#include "platform/Net.h"
#include "support/ReportCapture.h"
#include "support/ShardClient.h"
#include "support/ui/TestGumps.h"
#include "support/testshard/LoginShard.h"
#include "support/testshard/ShardMessages.h"
#include "support/testshard/TestShard.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace sm = kvtest::shardmsg;

// The fakes capture nothing and reach the running test's list through this pointer. It is null
// outside a test, and call() then records nothing.
std::vector<std::string>* g_calls = nullptr;
bool g_accountScreen = true;
bool g_characterList = false;
// The computer as the currentProfile fake reports it; g_saved plays the stored profile and counts
// only while g_haveSaved is set.
HardwareProfile g_now;
bool g_haveSaved = false;
HardwareProfile g_saved;
int32_t g_zone = 0;

void call(const std::string& what) {
    if (g_calls) g_calls->push_back(what);
}

// Each fake that acts on a screen writes one line of text, and the tests filter these by their
// beginning, so a changed wording here changes what only() and has() find. Hooks not set here keep
// the entry they had.
void fakeHooks() {
    LoginHooks& h = loginHooks;
    h.accountScreenExists = [] { return g_accountScreen; };
    h.setAccountScreenVisible = [](bool v) { call(v ? "account shown" : "account hidden"); };
    h.openWaitingGump = [](LoginScreen owner, const char* text) {
        call(std::string("waiting ") + (owner == LoginScreen::Account ? "account" : owner == LoginScreen::CharacterList ? "list" : "other") +
             ": " + text);
    };
    h.closeWaitingGump = [] { call("waiting closed"); };
    // A line without a note is plain "shards". The prefix "shard " with its blank therefore picks
    // the addShard lines alone, while "shard" also matches those of the choice itself.
    h.openShardChoice = [](const char* note) { call(std::string("shards") + (note ? std::string(": ") + note : "")); };
    h.addShard = [](int32_t id, const char* text, int32_t flag) {
        std::string line = "shard ";
        line.append(std::to_string(id)).append(" ").append(text);
        // The flag is written only when it is not zero, so an expected "shard 1 One" also states
        // that the flag was 0.
        if (flag) line.append(" ").append(std::to_string(flag));
        call(line);
    };
    h.showShardChoice = [] { call("shards shown"); };
    h.setShardChoiceVisible = [](bool v) { call(v ? "shards visible" : "shards hidden"); };
    h.characterListExists = [] { return g_characterList; };
    h.createCharacterList = [] { call("list made"); };
    h.addCharacter = [](const char* name, const char* password, int32_t slot) {
        call("character " + std::to_string(slot) + " " + name + "/" + password);
    };
    h.removeCharacter = [](int32_t slot) { call("removed " + std::to_string(slot)); };
    h.showCharacterList = [] { call("list shown"); };
    h.deleteCharacterList = [] { call("list deleted"); };
    h.newCharacter = [] { call("new character"); };
    h.closeCreationScreens = [] { call("creation closed"); };
    h.setWindowTitle = [](const char* t) { call(std::string("title ") + t); };
    h.showSystemMessage = [](int32_t hue, int32_t, const char* t) { call("system " + std::to_string(hue) + " " + t); };
    h.saveNextLoginKey = [](uint8_t k) { call("key " + std::to_string(k)); };
    // The comma makes the lambda fill the profile and then return true as its success.
    h.currentProfile = [](HardwareProfile& p) { return p = g_now, true; };
    // With nothing saved this returns false and leaves p as it was, which is how a first start
    // looks to the handler.
    h.savedProfile = [](HardwareProfile& p) { return g_haveSaved && ((p = g_saved), true); };
    h.saveProfile = [](const HardwareProfile& p) {
        g_saved = p;
        g_haveSaved = true;
        call("profile saved");
    };
    h.timeZoneHours = [] { return g_zone; };
    h.userLanguageCode = [] { return "deu"; };
    h.selectConnection = [](int32_t handle) { call("select " + std::to_string(handle)); };
}

// The calls of `all` that start with `prefix`.
std::vector<std::string> only(const std::vector<std::string>& all, const std::string& prefix) {
    // Keeps the order of the calls, so comparing the result with a list also checks the sequence.
    std::vector<std::string> out;
    for (const std::string& s : all)
        if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
    return out;
}

bool has(const std::vector<std::string>& all, const std::string& what) {
    // Wants the whole line to be equal; a test that knows just the beginning uses only().
    for (const std::string& s : all)
        if (s == what) return true;
    return false;
}

// A port on which nothing listens.
uint16_t deadPort() {
    int s = plat::netTcpSocket();
    // Port 0 lets the system pick a free port on 127.0.0.1. Its number is read before the close,
    // and the socket never listens.
    plat::netBind(s, 0x7F000001, 0);
    uint16_t port = plat::netLocalPort(s);
    plat::netClose(s);
    return port;
}

// Each test starts with a main connection to `shard`, an empty login state holding the account
// demo/secret, and the fakes in the hook table. A test either calls a handler through deliver() or
// sends the message from a test shard and polls the client, then reads the client's answer with
// next() and the screen calls from `calls`.
class LoginHandshakeTest : public ::testing::Test {
protected:
    kvtest::TestShard shard;
    CClientSock* sock = nullptr;
    std::vector<std::string> calls;
    // Copied when the fixture is built, before SetUp puts the fakes in; TearDown writes this copy
    // back.
    LoginHooks savedHooks = loginHooks;

    void SetUp() override {
        g_calls = &calls;
        g_accountScreen = true;
        g_characterList = false;
        g_haveSaved = false;
        g_zone = 0;
        g_now = HardwareProfile{};
        g_now.processorType = 3;
        g_now.processorClock = 600;
        fakeHooks();
        CClientSock::SetLocalAddressLookup([](uint32_t& a) { return a = 0x0A000002, true; });
        sock = kvtest::connectClient(shard);
        ASSERT_NE(sock, nullptr);
        // The reset has to come before the two copies, or it would wipe the account name and
        // password that the later 0x91 messages are checked for.
        LoginState::Reset();
        LoginState::CopyText(LoginState::accountName, sizeof LoginState::accountName, "demo");
        LoginState::CopyText(LoginState::password, sizeof LoginState::password, "secret");
        // Starts as true so that a handler which gives up reconnecting can be seen to clear it.
        g_reconnectWanted = true;
    }
    // These globals outlive the fixture, so each is put back here by hand. g_calls is cleared
    // because the list it points to is destroyed with the fixture.
    void TearDown() override {
        kvtest::disconnectClient(shard);
        CClientSock::SetLocalAddressLookup(nullptr);
        loginHooks = savedHooks;
        LoginState::Reset();
        g_reconnectWanted = false;
        g_connectionSeed = 0;
        AppState::inWorld = false;
        g_calls = nullptr;
    }

    // Hands a message to its handler as the dispatcher does for `on` (the main record by default).
    void deliver(const Bytes& message, ShardConnection* on = nullptr) {
        // The handler takes a pointer it may write through, so it works on a copy and the caller's
        // message can be delivered again.
        Bytes m = message;
        if (MessageIsVariable(m[0])) PacketSetHostLength(m.data(), static_cast<uint16_t>(m.size()));
        // The active record tells a handler which connection the message came in on. It is taken
        // away afterwards so that later steps of a test do not run as if still inside a message.
        ShardConnections::SetActive(on ? on : ShardConnections::FindBySocket(sock));
        PacketManager::GetHandler(m[0])(m.data(), static_cast<int32_t>(m.size()));
        ShardConnections::SetActive(nullptr);
    }
    Bytes next(kvtest::TestShard& from) {
        Bytes m;
        EXPECT_TRUE(from.receiveMessage(m));
        return m;
    }
    Bytes next() { return next(shard); }
    // An extra shard connection ("Far Shard") to `server`, its seed read there.
    ShardConnection* extraConnection(kvtest::TestShard& server) {
        CClientSock* extra = ShardConnections::Create();
        // Marked as secondary before it connects and gets its record, so it is never taken for the
        // main connection. A null result means that a step failed, which callers check first.
        extra->SetSecondary(true);
        ShardConnection* record = ShardConnections::Add(extra, "Far Shard");
        if (!extra->Connect(server.address(), server.port()) || !server.accept() || !server.readSeed()) return nullptr;
        return record;
    }
};

TEST_F(LoginHandshakeTest, ServerListsAreReadWholeAndOrderedByTimeZone) {
    auto server = [](uint16_t index, const std::string& name, int8_t zone) { return sm::Server{index, name, 0, zone, 0x0A000001}; };
    // An empty `shards` selects the other branch of the loop. With g_zone at 0 the distance is the
    // size of the zone number: 1, -8 and 10 are ordered as 1, 8 and 10. In the swap case zones 2,
    // -2 and 0 become 0, -2, 2, where a stable sort would have given 0, 2, -2.
    const struct {
        const char* what;
        Bytes message;
        std::vector<std::string> shards; // empty: the servers-are-down answer
    } cases[] = {
        {"a count of 0x0100 counts as none", sm::serverList(1, {server(1, "One", 0)}, 0x0100), {}},
        {"a negative count lists none", sm::serverList(1, {server(1, "One", 0)}, 0x0080), {}},
        {"a name of 20 characters shows its first 15", sm::serverList(1, {server(1, "ABCDEFGHIJKLMNOPQRST", 0)}),
         {"shard 1 ABCDEFGHIJKLMNO"}},
        {"by distance from zone 0; zone 50 last",
         sm::serverList(1, {server(1, "Nowhere", 50), server(2, "West", -8), server(3, "Near", 1), server(4, "Far", 10)}),
         {"shard 3 Near", "shard 2 West", "shard 4 Far", "shard 1 Nowhere"}},
        // The nearest is swapped to the front: the two at distance 2 change places.
        {"a selection sort swaps", sm::serverList(1, {server(1, "East", 2), server(2, "West", -2), server(3, "Here", 0)}),
         {"shard 3 Here", "shard 2 West", "shard 1 East"}},
        {"only whole entries inside the message", sm::serverList(1, {server(1, "One", 0), server(2, "Two", 0)}, 3),
         {"shard 1 One", "shard 2 Two"}},
        {"an index with its top bit set, an empty name", sm::serverList(1, {server(0x00F0, "", 0)}), {"shard 16 Unknown Server 995"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        g_reconnectWanted = true;
        // The answer for servers that are down closes the connection, so the case after it needs a
        // new one.
        if (!sock->IsOpen()) {
            kvtest::disconnectClient(shard);
            sock = kvtest::connectClient(shard);
            ASSERT_NE(sock, nullptr);
        }
        deliver(c.message);
        if (c.shards.empty()) {
            EXPECT_TRUE(has(calls, "waiting account: The Kelvarn Online servers are currently down.  Please try again in a few moments."));
            EXPECT_TRUE(has(calls, "account hidden"));
            EXPECT_FALSE(g_reconnectWanted);
            EXPECT_FALSE(sock->IsOpen());
            EXPECT_TRUE(only(calls, "shard ").empty());
        } else {
            // Compares the whole list in order, which covers the sorting, the shortened name and
            // the entries left out in one step.
            EXPECT_EQ(only(calls, "shard "), c.shards);
            EXPECT_TRUE(has(calls, "shards shown"));
            EXPECT_TRUE(g_reconnectWanted);
        }
        // The login key is checked in both branches: it is stored and passed to the save hook even
        // when no server is listed. The 1 is the first argument of each serverList above.
        EXPECT_TRUE(has(calls, "key 1"));
        EXPECT_EQ(NextLoginKey, 1);
    }
}

TEST_F(LoginHandshakeTest, SystemInformationGoesOnceForAnUnchangedComputer) {
    deliver(sm::serverList(1, {sm::Server{1, "One", 0, 0, 1}}));
    // No profile is saved yet, so the first server list draws the system information and then
    // saves the profile it was made from.
    Bytes info = next();
    ASSERT_EQ(info[0], 0xA4);
    uint8_t buffer[SYSTEM_INFO_MESSAGE_LENGTH];
    MessageWriter w(buffer);
    // Builds the expected message from the same g_now, so this checks which profile is sent and
    // that it goes out unaltered, not the layout of the message.
    BuildSystemInfoPacket(w, g_now);
    EXPECT_EQ(info, Bytes(buffer, buffer + sizeof buffer));
    EXPECT_EQ(only(calls, "profile saved").size(), 1u);
    // The profile saved by the first list equals the current one now, so the second list must send
    // nothing.
    deliver(sm::serverList(1, {sm::Server{1, "One", 0, 0, 1}}));
    EXPECT_TRUE(shard.quietFor(100));
    // A clock within a quarter counts as the same computer; another processor type does not.
    g_now.processorClock = 700;
    // From 600 to 700 the clock changes by a sixth, which is inside the quarter allowed.
    deliver(sm::serverList(1, {sm::Server{1, "One", 0, 0, 1}}));
    EXPECT_TRUE(shard.quietFor(100));
    g_now.processorType = 4;
    // The processor type alone decides here, as the clock is still the 700 that was accepted
    // before.
    deliver(sm::serverList(1, {sm::Server{1, "One", 0, 0, 1}}));
    EXPECT_EQ(next()[0], 0xA4);
}

TEST_F(LoginHandshakeTest, ExtraConnectionChoosesItsShardByName) {
    // A saved profile equal to the current one keeps the 0xA4 message away, so the choice of shard
    // is the first thing `other` receives.
    g_haveSaved = true;
    g_saved = g_now;
    kvtest::TestShard other;
    ShardConnection* record = extraConnection(other);
    ASSERT_NE(record, nullptr);
    // Kept apart from the record, because the second list below removes the record while the test
    // still asks about its socket.
    CClientSock* extra = record->socket;
    other.setPump([] { ShardConnections::PollAll(); });

    deliver(sm::serverList(1, {sm::Server{5, "Near", 0, 0, 1}, sm::Server{9, "far shard", 0, 0, 1}}), record);
    // "Far Shard" matches "far shard", so letter case does not count. The choice carries that
    // entry's index 9, high byte first.
    EXPECT_EQ(next(other), (Bytes{0xA0, 0x00, 0x09}));
    EXPECT_TRUE(only(calls, "shard").empty()) << "no shard choice for an extra connection";
    // The connection takes the shard's own spelling, the name of its characters' folder.
    EXPECT_STREQ(record->shardName, "far shard");

    // The same connection gets a list without its name: the notice is shown, the record goes and
    // the socket is closed.
    deliver(sm::serverList(1, {sm::Server{5, "Near", 0, 0, 1}}), record);
    EXPECT_TRUE(has(calls, "system 33 far shard is not in the server list!"));
    EXPECT_EQ(ShardConnections::FindBySocket(extra), nullptr);
    EXPECT_FALSE(extra->IsOpen());
    // The closed socket is held here and not deleted at once, which is also why `extra` could
    // still be asked whether it is open.
    EXPECT_EQ(g_oldConnection, extra);
    other.setPump(nullptr);
}

TEST_F(LoginHandshakeTest, EachConnectionKeepsItsCharacterForTheSwitch) {
    // The main connection's character is kept at its login confirmation.
    LoginState::CopyText(PlayerName, sizeof PlayerName, "Aldric");
    sm::Placement p;
    p.serial = 0x1234, p.x = 64, p.y = 64;
    // Confirming the login copies PlayerName into the main record, and the switch back at the end
    // reads the name from there.
    deliver(sm::loginConfirm(p));
    ShardConnection* main = ShardConnections::FindBySocket(sock);
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->characterName, "Aldric");

    // An extra connection plays its first character, named in its record and in the notice;
    // its slot is chosen when the game switches to it.
    DefaultChar = 0;
    kvtest::TestShard other;
    ShardConnection* record = extraConnection(other);
    ASSERT_NE(record, nullptr);
    other.setPump([] { ShardConnections::PollAll(); });
    // Slot 0 is empty, so the first character is Brenna in slot 1, and 1 is the slot expected at
    // offset 65 of the play message.
    deliver(sm::characterList({{"", ""}, {"Brenna", "rose"}}, {}), record);
    const Bytes play = next(other);
    ASSERT_FALSE(play.empty());
    EXPECT_EQ(play[0], 0x5D);
    EXPECT_EQ(kvtest::fieldText(play, 5, 30), "demo");
    EXPECT_EQ(kvtest::field32(play, 65), 1u);
    EXPECT_STREQ(record->characterName, "Brenna");
    // The global slot and name still belong to the main connection; Brenna's are held in the
    // record until SwitchServer copies them over.
    EXPECT_EQ(DefaultChar, 0);
    EXPECT_STREQ(PlayerName, "Aldric");
    EXPECT_TRUE(has(calls, "system 0 Connected to Far Shard with Brenna"));

    // A switch plays each shard's own character (its per-character files follow the name
    // and the slot).
    CApp::SwitchServer(record);
    // The switch brings both the name and the slot. A name without its slot would pair Brenna with
    // slot 0, which is empty on her shard.
    EXPECT_STREQ(PlayerName, "Brenna");
    EXPECT_EQ(DefaultChar, 1);
    CApp::SwitchServer(main);
    EXPECT_STREQ(PlayerName, "Aldric");
    EXPECT_EQ(DefaultChar, 0);
    g_currentSocket = sock;
    // PlayerName is a global that TearDown leaves alone, so the test empties it for the next one.
    PlayerName[0] = '\0';
    AppState::inWorld = false;
    other.setPump(nullptr);
}

TEST_F(LoginHandshakeTest, AnExtraConnectionKeepsItsCharacterAndItsLoginCompleteToItself) {
    // Aldric is played in the world on the main connection; an extra connection to Far
    // Shard then logs in (a server there sends a login complete as well) and gets its own
    // character list. Aldric goes on being played, and signs his mail, until a switch.
    static int s_desktops;
    // Static so that a lambda without captures can count in it, and set to 0 here because a static
    // keeps its value if the test is run again.
    s_desktops = 0;
    loginHooks.restoreDesktop = [] { ++s_desktops; };
    loginHooks.loadCharacterSettings = [] {};
    loginHooks.showGameView = [] {};
    loginHooks.restoreWindow = [] {};
    loginHooks.deferLoginComplete = [] { return false; };
    LoginState::CopyText(LoginState::shardName, sizeof LoginState::shardName, "Kelvarn Demo");
    // Two different hues for slots 0 and 1 make CApp::speechHue tell whose slot is in use: 0x22
    // for Aldric, 0x55 for Brenna. The old values are put back at the end.
    const uint16_t savedHues[2] = {SpeechHue[0], SpeechHue[1]};
    SpeechHue[0] = 0x22;
    SpeechHue[1] = 0x55;
    const auto poll = [] { ShardConnections::PollAll(); };
    // Moves both ends into the game phase by hand, in place of a relay. Client and test shard have
    // to agree on the phase before the first message, or the bytes could not be read.
    sock->SetGamePhase(true);
    sock->SetLoginKeystreamSuppressed(true);
    shard.setGamePhase(true);
    // From here the messages travel over the connection and are dispatched by polling, unlike in
    // the tests that call deliver().
    ASSERT_TRUE(shard.sendMessage(sm::characterList({{"Aldric", ""}, {"Bran", ""}}, {})));
    ASSERT_TRUE(kvtest::pollUntil([&] { return has(calls, "list shown"); }, poll));
    // The list's Play.
    LoginState::currentCharacterIndex = 0;
    DefaultChar = 0;
    CApp::speechHue = SpeechHue[0];
    LoginState::CopyText(PlayerName, sizeof PlayerName, "Aldric");
    sm::Placement p;
    p.serial = 0x1234, p.x = 64, p.y = 64;
    ASSERT_TRUE(shard.sendMessages({sm::loginConfirm(p), sm::loginComplete()}));
    // The desktop count is the sign that the login complete was handled; the confirmation sent
    // before it has put the client in the world by then.
    ASSERT_TRUE(kvtest::pollUntil([&] { return s_desktops == 1; }, poll));
    ASSERT_TRUE(AppState::inWorld);
    ShardConnection* main = ShardConnections::FindBySocket(sock);
    ASSERT_NE(main, nullptr);

    kvtest::TestShard other;
    ShardConnection* record = extraConnection(other);
    ASSERT_NE(record, nullptr);
    other.setPump(poll);
    // Its login server's older-form list and login complete (the answer to 0xBD behind
    // them shows they were taken) open nothing in play and load no desktop.
    calls.clear();
    ASSERT_TRUE(other.sendMessages({sm::combinedList(3, {{"Cora", ""}}, {{1, "Alpha", 0, 0, 0}}, {}),
                                    sm::loginComplete(), kvtest::variableMessage(0xBD)}));
    // Messages are taken in order, so once this answer is here the list and the login complete
    // have been handled, and the checks that nothing happened mean something.
    EXPECT_EQ(next(other)[0], 0xBD);
    EXPECT_EQ(s_desktops, 1) << "an extra connection's login complete loaded the desktop again";
    EXPECT_TRUE(only(calls, "shard").empty());
    EXPECT_FALSE(has(calls, "list made"));
    // After its relay, its game server's character list.
    record->socket->SetGamePhase(true);
    record->socket->SetLoginKeystreamSuppressed(true);
    other.setGamePhase(true);
    ASSERT_TRUE(other.sendMessage(sm::characterList({{"", ""}, {"Brenna", "rose"}}, {})));
    const Bytes play = next(other);
    ASSERT_FALSE(play.empty());
    EXPECT_EQ(play[0], 0x5D);
    EXPECT_EQ(kvtest::field32(play, 65), 1u);
    EXPECT_STREQ(record->characterName, "Brenna");
    EXPECT_STREQ(LoginState::characters[0].name, "Aldric");
    // The sharpest of these checks: the extra list has Brenna in slot 1, so storing it in the
    // shared array would have replaced Bran.
    EXPECT_STREQ(LoginState::characters[1].name, "Bran");
    EXPECT_EQ(LoginState::currentCharacterIndex, 0);
    EXPECT_EQ(DefaultChar, 0);
    EXPECT_STREQ(PlayerName, "Aldric");
    EXPECT_EQ(CApp::speechHue, 0x22);
    // The sender is made of the character and the shard in play, so it would change if either had
    // been taken from the extra connection.
    EXPECT_EQ(MessengerSenderName(false), u"Aldric of Kelvarn Demo");

    // A switch plays Brenna there, and the switch back Aldric.
    CApp::SwitchServer(record);
    EXPECT_EQ(MessengerSenderName(false), u"Brenna of Far Shard");
    EXPECT_EQ(DefaultChar, 1);
    // Slot 1 brings its own hue along, so speech after the switch uses Brenna's and not Aldric's.
    EXPECT_EQ(CApp::speechHue, 0x55);
    CApp::SwitchServer(main);
    EXPECT_EQ(MessengerSenderName(false), u"Aldric of Kelvarn Demo");
    EXPECT_EQ(DefaultChar, 0);
    EXPECT_EQ(CApp::speechHue, 0x22);
    EXPECT_STREQ(LoginState::characters[1].name, "Bran");
    // Neither switch loads the desktop again; the count is still the one from the main login.
    EXPECT_EQ(s_desktops, 1);

    other.setPump(nullptr);
    SpeechHue[0] = savedHues[0];
    SpeechHue[1] = savedHues[1];
    DefaultChar = 0;
    PlayerName[0] = '\0';
    AppState::inWorld = false;
}

TEST_F(LoginHandshakeTest, RelayToAnotherServerMovesTheMainConnection) {
    kvtest::TestShard game;
    LoginState::CopyText(LoginState::shardName, sizeof LoginState::shardName, "Kelvarn Demo");
    CClientSock* login = sock;
    // The key in the relay serves twice: as the seed of the new connection and, in bytes 1 to 4,
    // in the 0x91 login that follows.
    deliver(sm::relay(game.address(), game.port(), 0x1234ABCD));
    ASSERT_TRUE(game.accept() && game.readSeed());
    EXPECT_EQ(game.seed(), 0x1234ABCDu);
    // The test shard changes phase after reading the seed and before reading the login, because
    // the client already writes 0x91 in the game phase.
    game.setGamePhase(true);
    game.setPump([] { ShardConnections::PollAll(); });
    // Starts from an empty 0x91 and fills in the key, high byte first, then the account at 5 and
    // the password at 35. Bytes behind the texts stay as fixedMessage made them, so leftovers in
    // those fields would fail the comparison.
    Bytes expected = kvtest::fixedMessage(0x91);
    expected[1] = 0x12, expected[2] = 0x34, expected[3] = 0xAB, expected[4] = 0xCD;
    std::memcpy(&expected[5], "demo", 4);
    std::memcpy(&expected[35], "secret", 6);
    EXPECT_EQ(next(game), expected);
    EXPECT_NE(g_currentSocket, login);
    EXPECT_TRUE(g_currentSocket->IsGamePhase());
    // The main record is kept and given the new socket, so code that looks up First() still finds
    // the main connection after the move.
    EXPECT_EQ(ShardConnections::FindBySocket(g_currentSocket), ShardConnections::First());
    // The login socket is closed but held, because the relay arrives on that very connection and
    // its handler is still running.
    EXPECT_EQ(g_oldConnection, login);
    EXPECT_FALSE(login->IsOpen());
    EXPECT_TRUE(LoginState::gameLoginSent);
    EXPECT_TRUE(has(calls, "title Connecting..."));
    game.setPump(nullptr);
}

TEST_F(LoginHandshakeTest, RelayToTheClientsOwnAddressStaysOnTheConnection) {
    const uint32_t own = sock->LocalAddress();
    // The address alone decides: it is the client's own, so no new connection is tried and port 1
    // does not matter.
    deliver(sm::relay(own, 1, 0x00C0FFEE));
    EXPECT_EQ(g_currentSocket, sock);
    EXPECT_TRUE(sock->IsGamePhase());
    // The stream cipher keeps the login seed, the block cipher starts fresh.
    shard.setGamePhase(true);
    Bytes m = next();
    ASSERT_EQ(m[0], 0x91);
    EXPECT_EQ(kvtest::field32(m, 1), 0x00C0FFEEu);
    // Nothing was replaced, so no old connection is waiting to be deleted.
    EXPECT_EQ(g_oldConnection, nullptr);
}

TEST_F(LoginHandshakeTest, RelayWithoutAKeyCarriesTheSeedSent) {
    kvtest::TestShard game;
    kvtest::ReportCapture reports;
    CClientSock::SetLocalAddressLookup([](uint32_t& a) { return a = 0x0A0B0C0D, true; });
    deliver(sm::relay(game.address(), game.port(), 0));
    EXPECT_TRUE(reports.sawPart("the relay carries no key"));
    ASSERT_TRUE(game.accept() && game.readSeed());
    EXPECT_EQ(game.seed(), 0x0A0B0C0Du);
    game.setGamePhase(true);
    game.setPump([] { ShardConnections::PollAll(); });
    // The login repeats the seed in place of the missing key, so the two still match as they do
    // after a relay with a key.
    EXPECT_EQ(kvtest::field32(next(game), 1), 0x0A0B0C0Du);
    game.setPump(nullptr);
}

TEST_F(LoginHandshakeTest, FullServerAndFailedAttach) {
    LoginState::CopyText(LoginState::shardName, sizeof LoginState::shardName, "Kelvarn Demo");
    // A relay to address 0 is the answer of a full server: the notice names the shard and the
    // connection is closed without a new attempt.
    deliver(sm::relay(0, 1, 5));
    EXPECT_TRUE(has(calls, "system 0 Kelvarn Demo is full."));
    EXPECT_FALSE(sock->IsOpen());

    // The full server cost the main connection, so the second half starts with a fresh one.
    kvtest::disconnectClient(shard);
    sock = kvtest::connectClient(shard);
    ASSERT_NE(sock, nullptr);
    calls.clear();
    g_reconnectWanted = true;
    // Set beforehand so that the failed attach can be seen to clear it; otherwise the next 0x81
    // list would be read as a game server's.
    LoginState::gameLoginSent = true;
    deliver(sm::relay(0x7F000001, deadPort(), 5));
    EXPECT_TRUE(has(calls, "waiting account: The client could not attach to the game server. It must have been taken "
                           "down, please wait a few minutes and try again."));
    EXPECT_FALSE(g_reconnectWanted);
    EXPECT_FALSE(LoginState::gameLoginSent);
    EXPECT_EQ(g_oldConnection, sock);
    EXPECT_FALSE(sock->IsOpen());
    // After the failure g_currentSocket points to another, unopened socket, so code that uses it
    // does not meet a null pointer, although no record is left.
    ASSERT_NE(g_currentSocket, nullptr);
    EXPECT_NE(g_currentSocket, sock);
    EXPECT_FALSE(g_currentSocket->IsOpen());
    EXPECT_EQ(ShardConnections::Count(), 0);
    // The attempts' connection is deleted after the poll; the main one is held.
    ShardConnections::PollAll();
    EXPECT_EQ(ShardConnections::DroppedCount(), 0);
    // The poll has cleared the dropped connections, yet the old main socket is still owned, so
    // g_oldConnection remains valid.
    EXPECT_TRUE(ShardConnections::Owns(g_oldConnection));
}

TEST_F(LoginHandshakeTest, RelayOnAnExtraConnectionLogsItIn) {
    kvtest::TestShard login2, game;
    ShardConnection* record = extraConnection(login2);
    ASSERT_NE(record, nullptr);
    CClientSock* extra = record->socket;
    // The record is passed as the active one; the relay then replaces that record's socket and
    // leaves g_currentSocket with the main connection.
    deliver(sm::relay(game.address(), game.port(), 77), record);
    EXPECT_FALSE(extra->IsOpen());
    EXPECT_EQ(g_oldConnection, extra);
    ASSERT_NE(record->socket, extra);
    // The new socket has to be secondary as well, or its later messages would be handled as the
    // main connection's.
    EXPECT_TRUE(record->socket->IsSecondary() && record->socket->IsGamePhase());
    EXPECT_EQ(g_currentSocket, sock);
    EXPECT_TRUE(has(calls, "system 0 Logging into Far Shard."));
    ASSERT_TRUE(game.accept() && game.readSeed());
    game.setGamePhase(true);
    game.setPump([] { ShardConnections::PollAll(); });
    EXPECT_EQ(kvtest::field32(next(game), 1), 77u);
    game.setPump(nullptr);
}

TEST_F(LoginHandshakeTest, AGameConnectionLostAtTheCharacterListLogsInAgainAsALoginServersClient) {
    // The game runs on the login connection (the relay names the client's own address) and
    // the character list is up when the game server drops the connection: the client logs
    // in again at the login server, whose older-form list (0x81) is its shard list, and the
    // titles name no shard.
    LoginState::CopyText(LoginState::shardName, sizeof LoginState::shardName, "Kelvarn Demo");
    // With the client's own address the game login goes out on the login connection, so losing it
    // later is the loss of a game connection that never moved.
    deliver(sm::relay(sock->LocalAddress(), 1, 0x00C0FFEE));
    ASSERT_TRUE(LoginState::gameLoginSent);
    shard.setGamePhase(true);
    ASSERT_EQ(next()[0], 0x91);
    const auto poll = [] { ShardConnections::PollAll(); };
    ASSERT_TRUE(shard.sendMessage(sm::characterList({{"Aldric", ""}}, {})));
    ASSERT_TRUE(kvtest::pollUntil([&] { return has(calls, "list shown"); }, poll));

    kvtest::TestShard login;
    // The only entry of the server table is a second test shard, which is where the client will
    // log in again.
    std::snprintf(LoginServer[0].host, sizeof LoginServer[0].host, "127.0.0.1");
    LoginServer[0].address = login.address();
    LoginServer[0].port = login.port();
    LoginServerCount = 1;
    LoginServerIndex = 0;
    // Its pump goes first, then the reset drops the connection. From here the pump of `login`
    // polls the client, which notices the loss and connects again while accept() waits.
    shard.setPump(nullptr);
    shard.reset();
    login.setPump(poll);
    ASSERT_TRUE(login.accept() && login.readSeed());
    // An account login, not the 0x91 of a game login: the client is back at the first step of the
    // exchange.
    EXPECT_EQ(next(login)[0], 0x80);
    // This flag decides how an 0x81 is read. Were it still set, the list sent next would be taken
    // for characters and make a character list.
    EXPECT_FALSE(LoginState::gameLoginSent);

    calls.clear();
    ASSERT_TRUE(login.sendMessage(sm::combinedList(3, {}, {{1, "Alpha", 0, 0, 0}, {2, "Beta", 0, 0, 0}}, {})));
    ASSERT_TRUE(kvtest::pollUntil([&] { return has(calls, "shards shown"); }, poll));
    EXPECT_EQ(only(calls, "shard "), (std::vector<std::string>{"shard 1 Alpha", "shard 2 Beta"}));
    EXPECT_FALSE(has(calls, "list made"));
    // No count of titles is asked for; of those set since the calls were cleared, none may name
    // the shard that was lost.
    for (const std::string& title : only(calls, "title "))
        EXPECT_EQ(title.find("Kelvarn Demo"), std::string::npos) << title;
    login.setPump(nullptr);
    // The server table is global and TearDown does not restore it, so it is emptied here.
    LoginServerCount = 0;
    LoginServerIndex = -1;
    kvtest::resetGumps(); // the "Connection lost" box of the reconnect
}

TEST_F(LoginHandshakeTest, CharacterListsKeepTwentyNineCharacters) {
    // One character over the limit: 30 letters go in for both the name and the password, and 29 of
    // each must come out.
    const std::string n30(30, 'x'), n29(29, 'x');
    deliver(sm::characterList({{"Aldric", ""}, {n30, n30}}, {{0, "Harrowby", "Inn"}, {3, "", "Skipped"}, {7, "Port", "Docks"}}));
    EXPECT_EQ(only(calls, "character "), (std::vector<std::string>{"character 0 Aldric/", "character 1 " + n29 + "/" + n29}));
    EXPECT_EQ(LoginState::cityCount, 2);
    EXPECT_STREQ(LoginState::cities[0].text, "Harrowby: Inn");
    // The entry without a town is left out and the next one moves up, so position 1 holds the
    // server's index 7. Position and index are different numbers, and the index is kept for that
    // reason.
    EXPECT_STREQ(LoginState::cities[1].text, "Port: Docks");
    EXPECT_EQ(LoginState::cities[1].index, 7);
    EXPECT_TRUE(has(calls, "list shown"));
    EXPECT_FALSE(has(calls, "new character"));

    calls.clear();
    // With no character to list, the client goes straight to making a new one and does not show
    // the list.
    deliver(sm::characterList({}, {}));
    EXPECT_TRUE(has(calls, "new character"));
    EXPECT_FALSE(has(calls, "list shown"));
}

TEST_F(LoginHandshakeTest, CombinedListFromEitherServer) {
    // From the login server: the servers, their zones taken from the names.
    g_haveSaved = true;
    g_saved = g_now;
    // The number at the end of a name is its zone and is cut from the text shown: -1 puts Beta
    // before Alpha at 10, and Gamma without a number goes last.
    deliver(sm::combinedList(3, {}, {{1, "Alpha 10", 0, 0, 0}, {2, "Beta -1", 0, 0, 0}, {3, "Gamma", 0, 0, 0}}, {}));
    EXPECT_TRUE(has(calls, "shards: Sorted by time zone.  Best service likely with first selection."));
    EXPECT_EQ(only(calls, "shard "), (std::vector<std::string>{"shard 2 Beta", "shard 1 Alpha", "shard 3 Gamma"}));
    EXPECT_TRUE(has(calls, "key 3"));
    // From the game server: the characters, and the start cities behind the server table,
    // in their order.
    calls.clear();
    // The same message is now read as the game server's. The flag alone makes the difference, as
    // the connection has not changed.
    LoginState::gameLoginSent = true;
    // The servers must be skipped at their right length to reach the cities behind them. The blank
    // city is dropped, which leaves the indexes 4 and 9.
    deliver(sm::combinedList(3, {{"Brenna", "rose"}}, {{1, "Alpha", 0, 0, 0}, {2, "Beta", 0, 0, 0}},
                             {{4, "Port", "Docks"}, {2, "", ""}, {9, "Harrowby", "Inn"}}));
    EXPECT_EQ(only(calls, "character "), (std::vector<std::string>{"character 0 Brenna/rose"}));
    EXPECT_TRUE(only(calls, "shard").empty());
    ASSERT_EQ(LoginState::cityCount, 2);
    EXPECT_STREQ(LoginState::cities[0].text, "Port: Docks");
    EXPECT_EQ(LoginState::cities[1].index, 9);
}

TEST_F(LoginHandshakeTest, RefusalsAndUpdatesNeedTheCharacterList) {
    deliver(sm::characterRefused(3));
    deliver(sm::characterUpdate({{"Aldric", ""}}));
    // Without a character list on screen both messages pass with no call at all, not even a
    // waiting window.
    EXPECT_TRUE(calls.empty());
    g_characterList = true;
    deliver(sm::characterRefused(3));
    EXPECT_TRUE(has(calls, "waiting list: That character is not old enough to delete. The character must be 7 days old "
                           "before it can be deleted."));
    calls.clear();
    deliver(sm::characterUpdate({{"Aldric", ""}, {"", ""}, {"Cora", "c"}}));
    // The five slots are cleared from the highest down before the new names are added.
    EXPECT_EQ(only(calls, "removed"), (std::vector<std::string>{"removed 4", "removed 3", "removed 2", "removed 1", "removed 0"}));
    // Cora keeps slot 2 although slot 1 is empty; closing the gap would make a later choice name
    // the wrong character to the server.
    EXPECT_EQ(only(calls, "character "), (std::vector<std::string>{"character 0 Aldric/", "character 2 Cora/c"}));
    EXPECT_TRUE(has(calls, "list shown"));
}

TEST_F(LoginHandshakeTest, LoginRefusalTexts) {
    const struct {
        uint8_t reason;
        const char* text;
    } cases[] = {
        {0, "Either the Account Name or Password you provided were incorrect.  If this is a new account your account may not "
            "be active yet.  Please try again shortly."},
        {1, "Someone is already using this account."},
        {2, "Your account has been blocked. Please visit the account web site for information on reactivating your account."},
        {9, "There is some problem communicating with Tollmark. Please restart Kelvarn Online and try again."},
    };
    // Each reason closes with the account screen shown again behind the message, so the player can
    // correct the login.
    for (const auto& c : cases) {
        calls.clear();
        g_reconnectWanted = true;
        deliver(sm::loginRefused(c.reason));
        EXPECT_TRUE(has(calls, std::string("waiting account: ") + c.text)) << int(c.reason);
        EXPECT_TRUE(has(calls, "account shown"));
        // A refused account is not logged in again when the server closes the connection.
        EXPECT_FALSE(g_reconnectWanted) << int(c.reason);
    }
    calls.clear();
    g_reconnectWanted = true;
    deliver(sm::loginRefused(254));
    // Compares the whole list of calls, so reason 254 may open no message and leave the account
    // screen alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"shards hidden"}));
    EXPECT_TRUE(g_reconnectWanted) << "only the shard choice was put away";
    // The player's next account login, on the connection that refused the last one, wants
    // a lost connection tried again.
    g_reconnectWanted = false;
    // The connection is still the one that was refused, which shows that the login itself sets the
    // wish to reconnect and not the making of a connection.
    CApp::VerifyAccount("demo", "secret", 0);
    EXPECT_TRUE(g_reconnectWanted);
    EXPECT_EQ(next()[0], 0x80);
}

TEST_F(LoginHandshakeTest, LoginConfirmationPlacesThePlayerAndAnswers) {
    // The second size has no numbers in it and must fall back to 640 by 480. That case also
    // switches tips and messenger off, so their messages have to be missing.
    const struct {
        const char* size;
        uint32_t width, height;
        bool tips, messenger;
    } cases[] = {{"800x600", 800, 600, true, true}, {"large", 640, 480, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::snprintf(GamePlayWindowSize, sizeof GamePlayWindowSize, "%s", c.size);
        ShowTips = c.tips;
        EnableMessenger = c.messenger;
        LastTip = 5;
        sm::Placement p;
        // The serial has a different value in each byte, so a swapped or shifted byte would show
        // in the answers below.
        p.serial = 0x00ABCDEF, p.body = 0xC190, p.x = 64, p.y = 65, p.z = 2, p.direction = 4, p.area = 0;
        deliver(sm::loginConfirm(p));
        ShardConnection* record = ShardConnections::FindBySocket(sock);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->playerSerial, 0x00ABCDEF);
        EXPECT_EQ(record->x, 64);
        EXPECT_TRUE(sock->IsLoggedIn());
        EXPECT_TRUE(AppState::inWorld);
        EXPECT_EQ(MapManager::GetCenterX(), 64);
        EXPECT_EQ(MapManager::GetCenterY(), 65);
        // next() reads the answers strictly in the order sent. When a case switches one off, the
        // following read must find the next message, so an unwanted one fails there.
        if (c.tips) {
            EXPECT_EQ(next(), (Bytes{0xA7, 0x00, 0x05, 0x01}));
        }
        if (c.messenger) {
            EXPECT_EQ(next(), (Bytes{0xBB, 0x00, 0xAB, 0xCD, 0xEF, 0x00, 0xAB, 0xCD, 0xEF}));
        }
        EXPECT_EQ(next(), (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 0x05, 0x00, 0xAB, 0xCD, 0xEF}));
        // The length 0x0A counts 3 bytes of head, 6 of version text and the closing zero.
        EXPECT_EQ(next(), (Bytes{0xBD, 0x00, 0x0A, '2', '.', '0', '.', '2', 'a', 0}));
        // A width of 800 is 0x0320, so it goes out as 0, 0, 3, 0x20. The 13 bytes are 5 of head
        // and two 4-byte numbers.
        EXPECT_EQ(next(), (Bytes{0xBF, 0x00, 0x0D, 0x00, 0x05, 0, 0, uint8_t(c.width >> 8), uint8_t(c.width), 0, 0,
                                 uint8_t(c.height >> 8), uint8_t(c.height)}));
        // The language goes out as its three letters with no closing zero, which gives the length
        // of 8.
        EXPECT_EQ(next(), (Bytes{0xBF, 0x00, 0x08, 0x00, 0x0B, 'd', 'e', 'u'}));
        // Cleared so that the second case shows its own confirmation entering the world.
        AppState::inWorld = false;
    }
    ShowTips = EnableMessenger = 0;
}

// A confirmation that places the player off the map enters no world: it is dropped with a
// report, nothing is reset and the player is not placed.
TEST_F(LoginHandshakeTest, AConfirmationOffTheMapEntersNoWorld) {
    // The limits are tried from both sides: -1 is just below, 6144 and 4096 are the first values
    // past the right and lower edge. In the first four cases the other coordinate is valid, so one
    // alone is enough to refuse.
    const struct {
        int16_t x, y;
    } cases[] = {{-1, 64}, {64, -1}, {6144, 64}, {64, 4096}, {-30000, -30000}};
    // A known centre inside the map, so the checks below can tell an untouched centre from one set
    // by the message.
    MapManager::SetCenter(MapCell(64, 64), 0, 0);
    loginHooks.resetWorld = [] { call("reset"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        calls.clear();
        kvtest::ReportCapture reports;
        sm::Placement p;
        p.serial = 0x00ABCDEF, p.x = c.x, p.y = c.y;
        deliver(sm::loginConfirm(p));
        EXPECT_FALSE(AppState::inWorld);
        EXPECT_TRUE(only(calls, "reset").empty());
        EXPECT_EQ(MapManager::GetCenterX(), 64);
        EXPECT_EQ(MapManager::GetCenterY(), 64);
        EXPECT_TRUE(reports.saw(kvtest::kError, "LoginHandshake::HandleLoginConfirm: position (" + std::to_string(c.x) +
                                                     ", " + std::to_string(c.y) + ") outside the map; message dropped\n"));
        ShardConnection* record = ShardConnections::FindBySocket(sock);
        // Both outcomes are fine, no record or one with another serial; what must not happen is
        // that the refused serial is kept.
        EXPECT_TRUE(!record || record->playerSerial != 0x00ABCDEF);
    }
}

TEST_F(LoginHandshakeTest, TheConfirmationNamesThePlayerBeforeTheResetAndClearsThePicture) {
    // Static because the resetWorld lambda captures nothing; it notes the player's state at the
    // moment of the reset, which later checks could not tell apart.
    static uint32_t serialAtReset;
    static uint16_t bodyAtReset;
    serialAtReset = 0, bodyAtReset = 0;
    CPlayerMobile* player = new CPlayerMobile(0x1234, 400, 0);
    CObjectManager::SetPlayer(player);
    loginHooks.resetWorld = [] {
        serialAtReset = CObjectManager::PlayerSerial();
        bodyAtReset = CObjectManager::GetPlayer()->graphic;
        call("reset");
    };
    loginHooks.clearBackBuffer = [] { call("back buffer cleared"); };
    sm::Placement p;
    p.serial = 0x00ABCDEF, p.body = 0xC191, p.x = 64, p.y = 65;
    deliver(sm::loginConfirm(p));
    // By the time the world is reset the player already has the new serial in place of 0x1234, so
    // the reset can recognise him.
    EXPECT_EQ(serialAtReset, 0x00ABCDEFu);
    // The body arrives as 0xC191 and is stored without its two highest bits, which leaves 0x0191.
    EXPECT_EQ(bodyAtReset, 0x0191);
    EXPECT_EQ(player->x, 64);
    // The front end's screens close, then the picture is cleared for the world.
    std::vector<std::string> steps;
    // Picks out the four steps whose order matters and passes over the other calls, so an
    // additional hook call does not break the comparison.
    for (const std::string& c : calls)
        if (c == "reset" || c == "list deleted" || c == "back buffer cleared" || c == "system 0 Welcome to Kelvarn Online!")
            steps.push_back(c);
    EXPECT_EQ(steps, (std::vector<std::string>{"reset", "list deleted", "system 0 Welcome to Kelvarn Online!",
                                               "back buffer cleared"}));
    EXPECT_TRUE(AppState::inWorld);
    // The manager gives up the player before the object is released, so it keeps no pointer to a
    // deleted one. RemoveFromWorld is called only if the object is still in the world.
    CObjectManager::SetPlayer(nullptr);
    if (!player->notInWorld) player->RemoveFromWorld();
    player->Release();
}

TEST_F(LoginHandshakeTest, ExtraConnectionStopsAfterItIsLoggedIn) {
    kvtest::TestShard other;
    CClientSock* extra = ShardConnections::Create();
    extra->SetSecondary(true);
    ShardConnection* record = ShardConnections::Add(extra, "Far Shard");
    // Built by hand and not with extraConnection() so that the record is marked before it
    // connects. The mark is what makes the confirmation select this connection.
    record->markedForSelection = true;
    ASSERT_TRUE(extra->Connect(other.address(), other.port()));
    ASSERT_TRUE(other.accept() && other.readSeed());
    sm::Placement p;
    p.serial = 0x77, p.x = 10, p.y = 11;
    // Differs from the 10, 11 in the confirmation, so a handler that moved the map for an extra
    // connection would be noticed.
    MapManager::SetCenter(MapCell(64, 64), 0, 0);
    deliver(sm::loginConfirm(p), record);
    EXPECT_TRUE(extra->IsLoggedIn());
    EXPECT_EQ(record->playerSerial, 0x77);
    EXPECT_EQ(record->x, 10);
    EXPECT_FALSE(AppState::inWorld);
    EXPECT_EQ(MapManager::GetCenterX(), 64);
    EXPECT_TRUE(has(calls, "select " + std::to_string(extra->Handle())));
    // Neither server hears anything: the version, window size and language answers of a main login
    // are not sent for an extra one.
    EXPECT_TRUE(shard.quietFor(50));
    EXPECT_TRUE(other.quietFor(50));
}

TEST_F(LoginHandshakeTest, VersionQueriesAreAnsweredOnTheAskingConnection) {
    kvtest::TestShard other;
    ShardConnection* record = extraConnection(other);
    ASSERT_NE(record, nullptr);
    other.setPump([] { ShardConnections::PollAll(); });
    // The four bytes of the query come back ahead of the version, so the length is 14: 3 of head,
    // 4 repeated, 6 of text and the closing zero.
    deliver(kvtest::variableMessage(0xBE, {0xDE, 0xAD, 0xBE, 0xEF}), record);
    EXPECT_EQ(next(other), (Bytes{0xBE, 0x00, 0x0E, 0xDE, 0xAD, 0xBE, 0xEF, '2', '.', '0', '.', '2', 'a', 0}));
    deliver(kvtest::variableMessage(0xBD), record);
    EXPECT_EQ(next(other), (Bytes{0xBD, 0x00, 0x0A, '2', '.', '0', '.', '2', 'a', 0}));
    // An answer sent through the main socket would arrive here, so the silence shows that the
    // active record picked the connection.
    EXPECT_TRUE(shard.quietFor(50));
    other.setPump(nullptr);
}

} // namespace
