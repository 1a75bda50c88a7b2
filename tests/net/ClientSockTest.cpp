// The server connection against the test shard, driven through the main loop's poll.
#include "platform/Clock.h"
#include "core/AppState.h"
#include "net/ShardConnection.h"
#include "net/CClientSock.h"
#include "net/MessageTable.h"
#include "net/NetHooks.h"
#include "support/HookScope.h"
#include "net/PacketCodec.h"
#include "net/PacketManager.h"
#include "net/ProtocolConstants.h"
#include "platform/Net.h"
#include "render/BackBuffer.h"
#include "world/thelightthingie.h"
#include "support/ReportCapture.h"
#include "support/TempDir.h"
#include "support/testshard/TestShard.h"
#include "support/ui/TestGumps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <chrono>
#include <thread>

namespace {

using kvtest::Bytes;
using kvtest::fixedMessage;
using kvtest::variableMessage;

struct Seen {
    std::vector<Bytes> messages;
    std::vector<int> hostLengths; // length field as the handler saw it (variable ids)
    std::vector<std::string> systemMessages;
    int verifyAccount = 0;
    int connectionLostGump = 0;
    int switches = 0;
    ShardConnection* switchedTo = nullptr;
};
Seen* g_seen = nullptr;

void recordHandler(const uint8_t* m, int32_t length) {
    g_seen->messages.emplace_back(m, m + length);
    g_seen->hostLengths.push_back(MessageIsVariable(m[0]) ? PacketHostLength(m) : length);
}

void pollAll() { ShardConnections::PollAll(); }

void recordOn(std::initializer_list<int> ids) {
    for (int id : ids) PacketManager::SetHandler(id, recordHandler);
}

class ClientSockTest : public ::testing::Test {
protected:
    kvtest::TestShard shard;
    CClientSock* sock = nullptr;
    Seen seen;
    kvtest::HookScope<NetHooks> restoreNetHooks{netHooks};

    void SetUp() override {
        g_seen = &seen;
        netHooks.showSystemMessage = [](int32_t hue, int32_t font, const char* text) {
            g_seen->systemMessages.push_back(std::to_string(hue) + "/" + std::to_string(font) + " " + text);
        };
        plat::setFakeSleep(true);
        g_connectionSeed = 0x0A0B0C0D;
        ASSERT_TRUE(shard.listening());
        sock = connectNew(shard, "Test Shard");
        ASSERT_NE(sock, nullptr);
        g_currentSocket = sock;
        shard.setPump(pollAll);
    }

    // A connected socket with its record, its seed read by `server`.
    static CClientSock* connectNew(kvtest::TestShard& server, const char* name) {
        CClientSock* s = ShardConnections::Create();
        ShardConnections::Add(s, name);
        if (!s->Connect(server.address(), server.port())) return nullptr;
        if (!server.accept() || !server.readSeed()) return nullptr;
        return s;
    }

    void TearDown() override {
        shard.setPump(nullptr);
        ShardConnections::DeleteAll();
        EXPECT_EQ(g_currentSocket, nullptr);
        EXPECT_EQ(g_oldConnection, nullptr);
        g_connectionSeed = 0;
        g_reconnectWanted = false;
        g_reconnectCountdown = 0;
        AppState::inWorld = false;
        AppState::quitting = false;
        PacketManager::ResetHandlers();
        ProtocolConstants::reset();
        g_seen = nullptr;
        // The boxes a reconnect opened (and the busy cursor they hold) go with the test.
        kvtest::resetGumps();
    }

    // A new main connection to the shard once the previous one is gone.
    void connectMainAgain() {
        if (sock) return;
        sock = connectNew(shard, "Test Shard");
        ASSERT_NE(sock, nullptr);
        g_currentSocket = sock;
    }

    // The login server that the reconnect step chooses.
    static void reconnectTo(kvtest::TestShard& server) {
        static kvtest::TestShard* s_server;
        s_server = &server;
        netHooks.chooseLoginServer = [](uint32_t& a, uint16_t& p) {
            a = s_server->address();
            p = s_server->port();
            return true;
        };
    }

    // The reconnect step's login server: 127.0.0.1 at `choices.port`; each choice is kept
    // with the value `choices.mark` has then. Its account logins and "Connection lost"
    // boxes are counted, and no box of the front end is up (a test before may have left one).
    struct LoginChoices {
        uint16_t port = 0;
        int mark = 0;
        std::vector<int> at;
    };
    static void reconnectCounted(LoginChoices& choices) {
        static LoginChoices* s_choices;
        s_choices = &choices;
        netHooks.chooseLoginServer = [](uint32_t& a, uint16_t& p) {
            s_choices->at.push_back(s_choices->mark);
            a = 0x7F000001;
            p = s_choices->port;
            return true;
        };
        netHooks.verifyAccount = [] { ++g_seen->verifyAccount; };
        netHooks.openConnectionLostGump = [] { ++g_seen->connectionLostGump; };
        netHooks.waitingGumpShown = [] { return false; };
    }

    // Settings lines that the client (its settings reader) and `server` (its own) both read
    // from one protocol settings file, over the values each has.
    bool useProtocol(kvtest::TestShard& server, const std::string& lines) {
        kvtest::TempDir dir;
        std::string path = dir.write("protocol.cfg", lines);
        kvtest::shard::Protocol p = server.protocol();
        if (!kvtest::shard::readProtocolFile(path, p) || !ProtocolConstants::loadFile(path.c_str())) return false;
        server.setProtocol(p);
        return true;
    }

    void toGamePhase() {
        sock->SetGamePhase(true);
        sock->SetLoginKeystreamSuppressed(true);
        shard.setGamePhase(true);
    }

    bool waitSeen(size_t n, int ms = 3000) {
        return kvtest::pollUntil([&] { return seen.messages.size() >= n; }, pollAll, ms);
    }
    // Polls until the client has taken every byte it received into framing.
    void settle() {
        for (int i = 0; i < 30; ++i) {
            pollAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void send(const Bytes& built) {
        Bytes m(built.size());
        MessageWriter w(m.data(), m.size());
        PacketInit(w, built[0]);
        size_t header = w.length();
        PacketAddBytes(w, built.data() + header, built.size() - header);
        ASSERT_TRUE(sock->SendPacket(w));
    }
};

TEST_F(ClientSockTest, LoginPhaseMessagesLeaveThroughTheKeystreamAndNothingIsLogged) {
    kvtest::ReportCapture capture;
    // An account login carrying a password, built with the codec.
    uint8_t loginBuffer[62] = {};
    MessageWriter login(loginBuffer);
    PacketInit(login, 0x80);
    PacketAddBytes(login, "player", 6);
    PacketSetLength(login, 31);
    PacketAddBytes(login, "secretpw", 8);
    PacketSetLength(login, 62);
    sock->SendPacket(login);
    uint8_t varBuffer[16];
    MessageWriter var(varBuffer);
    PacketInit(var, 0x03);
    PacketAddShort(var, 0xBEEF);
    PacketAddBytes(var, "hi", 3);
    sock->SendPacket(var); // queued with its length field, which goes out big-endian
    EXPECT_EQ(sock->OutputLength(), 62 + 8);

    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m));
    ASSERT_EQ(m.size(), 62u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[31]), 8), "secretpw");
    ASSERT_TRUE(shard.receiveMessage(m));
    EXPECT_EQ(m, (Bytes{0x03, 0x00, 0x08, 0xBE, 0xEF, 'h', 'i', 0}));
    EXPECT_EQ(shard.seed(), 0x0A0B0C0Du);
    for (const std::string& t : capture.texts()) EXPECT_EQ(t.find("secretpw"), std::string::npos) << t;
}

TEST_F(ClientSockTest, GamePhaseTrafficBothWaysThroughThePoll) {
    // Small re-key interval so that the output crosses several re-keyings, also inside one
    // send, with a key-index step that wraps past 25.
    ASSERT_TRUE(useProtocol(shard, "RekeyInterval=100\nKeyIndexStep=9\nKeyIndexModulus=31\n"));
    toGamePhase();
    recordOn({0x1C, 0x20, 0x77, 0xBF});

    Bytes expect;
    for (int i = 0; i < 12; ++i) {
        Bytes body(40 + i * 3);
        for (size_t j = 0; j < body.size(); ++j) body[j] = static_cast<uint8_t>(i * 17 + j);
        Bytes msg = variableMessage(0x03, body);
        send(msg);
        expect.insert(expect.end(), msg.begin(), msg.end());
        if (i % 4 == 3) pollAll(); // several flushes
    }
    Bytes got;
    ASSERT_TRUE(shard.receiveBytes(expect.size(), got));
    EXPECT_EQ(got, expect);
    EXPECT_EQ(sock->EncryptedCount(), static_cast<int>(expect.size() % 100));
    EXPECT_EQ(sock->Cipher().KeyIndex(), shard.decipher().keyIndex());

    // Compressed traffic: two messages merged in one segment, then one split inside a code.
    Bytes a = fixedMessage(0x20, {1, 2, 3});
    Bytes b = variableMessage(0xBF, {0x00, 0x06, 'x'});
    Bytes c = variableMessage(0x1C, Bytes(300, 'q'));
    ASSERT_TRUE(shard.sendMessages({a, b}));
    ASSERT_TRUE(waitSeen(2));
    Bytes wire = shard.encode(c);
    ASSERT_TRUE(shard.sendSplit(wire, {1, wire.size() / 2}));
    ASSERT_TRUE(waitSeen(3));
    ASSERT_EQ(seen.messages.size(), 3u);
    EXPECT_EQ(seen.messages[0], a);
    EXPECT_EQ(seen.messages[1].size(), b.size());
    EXPECT_EQ(seen.hostLengths[1], static_cast<int>(b.size())); // length field in host order
    EXPECT_EQ(seen.hostLengths[2], static_cast<int>(c.size()));
    EXPECT_EQ(sock->RawLength(), 0);
    EXPECT_EQ(sock->DecodedLength(), 0);
}

TEST_F(ClientSockTest, EveryProtocolConstantOfASettingsFileReachesBothSides) {
    // A file that changes every constant from the shard's own: a key the client misreads or
    // ignores garbles the traffic. The re-key interval is short enough for the login
    // keystream, both vector tables and the key-index walk to be used.
    kvtest::shard::Protocol p = kvtest::shard::defaultProtocol();
    auto change = [](uint8_t* bytes, size_t n, uint8_t salt) {
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] ^ (salt + i * 7));
    };
    p.loginSeedMask1 ^= 0x01020304;
    p.loginSeedMask2 ^= 0x50607080;
    p.loginStep1 ^= 0x11111111;
    p.loginStep2 ^= 0x22222222;
    p.loginStep3 ^= 0x44444444;
    change(&p.blowfishKeys[0][0], sizeof p.blowfishKeys, 0x5A);
    change(&p.vectors1[0][0], sizeof p.vectors1, 0x3C);
    change(&p.vectors0[0][0], sizeof p.vectors0, 0xC3);
    p.initialKeyIndex = (p.initialKeyIndex + 11) % 25;
    p.rekeyInterval = 37;
    p.keyIndexStep = p.keyIndexStep + 4;
    p.keyIndexModulus = 29;
    change(p.streamKeyMask, sizeof p.streamKeyMask, 0x99);
    change(p.streamStartTable, sizeof p.streamStartTable, 0x66);
    kvtest::TestShard other;
    ASSERT_TRUE(useProtocol(other, kvtest::shard::protocolText(p)));
    // The new connection starts from the file's constants.
    CClientSock* next = connectNew(other, "Other");
    ASSERT_NE(next, nullptr);
    g_currentSocket = next;
    Bytes login(200), game(400);
    for (size_t i = 0; i < login.size(); ++i) login[i] = static_cast<uint8_t>(i * 13 + 1);
    for (size_t i = 0; i < game.size(); ++i) game[i] = static_cast<uint8_t>(i * 29 + 3);
    next->QueueBytes(login.data(), static_cast<int>(login.size()));
    pollAll();
    Bytes got;
    ASSERT_TRUE(other.receiveBytes(login.size(), got));
    EXPECT_EQ(got, login);
    next->SetGamePhase(true);
    next->SetLoginKeystreamSuppressed(true);
    other.setGamePhase(true);
    next->QueueBytes(game.data(), static_cast<int>(game.size()));
    pollAll();
    ASSERT_TRUE(other.receiveBytes(game.size(), got));
    EXPECT_EQ(got, game);
    EXPECT_EQ(next->Cipher().KeyIndex(), other.decipher().keyIndex());
}

TEST_F(ClientSockTest, TwoSendsEqualOneAndReKeyingWaitsForTheNextByte) {
    ASSERT_TRUE(useProtocol(shard, "RekeyInterval=300\n"));
    const ProtocolSettings& s = ProtocolConstants::get();
    toGamePhase();
    const int initial = sock->Cipher().KeyIndex();
    Bytes first(300), second(300);
    for (int i = 0; i < 300; ++i) {
        first[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        second[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
    }
    sock->QueueBytes(first.data(), 300);
    pollAll();
    // Exactly the interval went out: no re-key yet.
    EXPECT_EQ(sock->EncryptedCount(), 300);
    EXPECT_EQ(sock->Cipher().KeyIndex(), initial);
    Bytes got;
    ASSERT_TRUE(shard.receiveBytes(300, got));
    EXPECT_EQ(got, first);
    sock->QueueBytes(second.data(), 300);
    pollAll();
    ASSERT_TRUE(shard.receiveBytes(300, got));
    // The shard deciphers the 600 bytes as one stream: the feedback and keystream positions
    // carried over, and the re-key came before byte 301.
    EXPECT_EQ(got, second);
    EXPECT_EQ(sock->Cipher().KeyIndex(),
              static_cast<int>((initial + s.keyIndexStep) % s.keyIndexModulus % CIPHER_KEY_COUNT));
    EXPECT_EQ(sock->EncryptedCount(), 300);
}

TEST_F(ClientSockTest, PauseHoldsMessagesUntilTheResumeAndDropsASecondPause) {
    recordOn({0x20, 0x1C, 0x77, 0x33});
    Bytes m1 = fixedMessage(0x20, {1});
    Bytes m2 = variableMessage(0x1C, {'a', 'b'});
    Bytes m3 = fixedMessage(0x77, {3});
    ASSERT_TRUE(shard.sendRaw(kvtest::join({fixedMessage(0x33, {1}), m1, fixedMessage(0x33, {2}), m2, m3})));
    const int held = static_cast<int>(m1.size() + m2.size() + m3.size());
    ASSERT_TRUE(kvtest::pollUntil([&] { return sock->HeldBytes() == held; }, pollAll));
    settle();
    EXPECT_TRUE(seen.messages.empty());
    EXPECT_TRUE(sock->IsPaused());
    EXPECT_EQ(sock->Held().Count(), 3);
    EXPECT_EQ(sock->HeldBytes(), static_cast<int>(m1.size() + m2.size() + m3.size()));
    ASSERT_TRUE(shard.sendRaw(fixedMessage(0x33, {0})));
    ASSERT_TRUE(waitSeen(3));
    ASSERT_EQ(seen.messages.size(), 3u); // the pause messages reach no handler
    EXPECT_EQ(seen.messages[0], m1);
    EXPECT_EQ(seen.messages[1].size(), m2.size());
    EXPECT_EQ(seen.messages[2], m3);
    EXPECT_FALSE(sock->IsPaused());
    EXPECT_EQ(sock->HeldBytes(), 0);
    EXPECT_EQ(sock->RawLength(), 0);
    // A resume while not paused does nothing; later messages flow.
    ASSERT_TRUE(shard.sendRaw(kvtest::join({fixedMessage(0x33, {0}), m1})));
    ASSERT_TRUE(waitSeen(4));
}

TEST_F(ClientSockTest, HeldBytesThatWouldOverflowEndThePause) {
    recordOn({0x1C});
    const size_t body = 30000;
    ASSERT_TRUE(shard.sendRaw(fixedMessage(0x33, {1})));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(shard.sendRaw(variableMessage(0x1C, Bytes(body, static_cast<uint8_t>('a' + i)))));
    ASSERT_TRUE(waitSeen(3));
    EXPECT_FALSE(sock->IsPaused());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(seen.messages[static_cast<size_t>(i)][3], 'a' + i);
}

// Bytes queued in their login form before the connection turns to the game phase on the
// same socket go out as they are; what is queued after is game-encrypted.
TEST_F(ClientSockTest, LoginFormBytesAreNotEncryptedAgainInTheGamePhase) {
    const Bytes before = fixedMessage(0xA0, {0x00, 0x01});
    const Bytes after = fixedMessage(0x91, {0x12, 0x34, 0x56, 0x78});
    send(before);
    toGamePhase();
    shard.setGamePhase(false);
    send(after);
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m));
    EXPECT_EQ(m, before);
    shard.setGamePhase(true);
    ASSERT_TRUE(shard.receiveMessage(m));
    EXPECT_EQ(m, after);
}

TEST_F(ClientSockTest, OneByteMessageIsTakenAsTheLastByteReceived) {
    recordOn({0x16, 0x1C, 0x4F});
    ASSERT_TRUE(shard.sendRaw({0x16}));
    ASSERT_TRUE(waitSeen(1));
    EXPECT_EQ(seen.messages[0], (Bytes{0x16}));
    EXPECT_EQ(sock->RawLength(), 0);
    // A variable-length message still waits for its three header bytes.
    Bytes speech = variableMessage(0x1C, {'h', 'i'});
    ASSERT_TRUE(shard.sendRaw({speech[0], speech[1]}));
    ASSERT_TRUE(kvtest::pollUntil([&] { return sock->RawLength() == 2; }, pollAll));
    settle();
    EXPECT_EQ(seen.messages.size(), 1u);
    ASSERT_TRUE(shard.sendRaw(kvtest::join({Bytes(speech.begin() + 2, speech.end()), {0x4F, 0x07}})));
    ASSERT_TRUE(waitSeen(3));
    EXPECT_EQ(seen.messages[1].size(), speech.size());
    EXPECT_EQ(seen.messages[2], (Bytes{0x4F, 0x07}));
}

TEST_F(ClientSockTest, IdsWithoutAHandlerAreSkippedByTheirLength) {
    recordOn({0x4F});
    PacketManager::SetHandler(0x0B, nullptr);
    Bytes big = fixedMessage(0x0B, Bytes(265, 0x4F)); // 266 bytes full of 0x4F
    ASSERT_TRUE(shard.sendRaw(kvtest::join({big, variableMessage(0x3C, Bytes(20, 0x4F)), {0x4F, 0x01}})));
    ASSERT_TRUE(waitSeen(1));
    settle();
    ASSERT_EQ(seen.messages.size(), 1u);
    EXPECT_EQ(seen.messages[0], (Bytes{0x4F, 0x01}));
}

TEST_F(ClientSockTest, BadFramingClosesTheConnectionWithAnError) {
    const struct {
        const char* what;
        Bytes wire;
        const char* report;
    } cases[] = {
        {"id beyond the table", {0xC7, 0x00, 0x00}, "message id 0xc7 has no table entry"},
        {"zero length", {0x1C, 0x00, 0x00, 0x1C}, "declares a length of 0"},
        {"length 2", {0xBF, 0x00, 0x02, 0x00}, "declares a length of 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(connectMainAgain());
        kvtest::ReportCapture capture;
        seen.systemMessages.clear();
        ASSERT_TRUE(shard.sendRaw(c.wire));
        ASSERT_TRUE(kvtest::pollUntil([] { return ShardConnections::Count() == 0; }, pollAll));
        EXPECT_TRUE(capture.sawPart(c.report));
        ASSERT_EQ(seen.systemMessages.size(), 1u);
        EXPECT_EQ(seen.systemMessages[0], "33/3 Disconnected from Test Shard!");
        EXPECT_EQ(g_oldConnection, sock);
        EXPECT_FALSE(sock->IsOpen());
        EXPECT_TRUE(shard.peerClosed());
        ShardConnections::Drop(sock);
        ShardConnections::Collect();
        EXPECT_FALSE(ShardConnections::Owns(sock));
        EXPECT_EQ(g_currentSocket, nullptr);
        EXPECT_EQ(g_oldConnection, nullptr);
        sock = nullptr;
    }
}

TEST_F(ClientSockTest, AResetAndAnOrderlyCloseAreBothADisconnect) {
    // The server's last message, then its orderly close: the message is handled, then the
    // connection is lost as a reset one is.
    thelightthingie::ResetLightLevels();
    ASSERT_TRUE(shard.sendRaw({0x4F, 0, 0x4F, 7}));
    shard.close();
    ASSERT_TRUE(kvtest::pollUntil([] { return ShardConnections::Count() == 0; }, pollAll));
    EXPECT_EQ(thelightthingie::GetGlobalLightLevel(), 7);
    thelightthingie::ResetLightLevels();
    EXPECT_FALSE(sock->IsOpen());
    EXPECT_EQ(g_oldConnection, sock);
    EXPECT_EQ(seen.systemMessages, std::vector<std::string>{"33/3 Disconnected from Test Shard!"});
    ShardConnections::Drop(sock);
    ShardConnections::Collect();
    sock = nullptr;
    ASSERT_NO_FATAL_FAILURE(connectMainAgain());
    seen.systemMessages.clear();

    // A second connection, dropped by a reset.
    kvtest::TestShard other;
    CClientSock* second = connectNew(other, "Other");
    ASSERT_NE(second, nullptr);
    second->SetSecondary(true);
    other.reset();
    ASSERT_TRUE(kvtest::pollUntil([] { return ShardConnections::Count() == 1; }, pollAll));
    EXPECT_EQ(ShardConnections::First()->socket, sock);
    EXPECT_EQ(seen.systemMessages, std::vector<std::string>{"33/3 Disconnected from Other!"});
    EXPECT_EQ(g_oldConnection, second);
    EXPECT_EQ(seen.switches, 0); // not the main connection: no switch
}

TEST_F(ClientSockTest, SendingToAVanishedPeerIsADisconnectNotASignal) {
    // The peer closes and then resets the connection on the next bytes; the sends after
    // that fail with an error instead of raising SIGPIPE.
    shard.close();
    Bytes data(4000, 0x55);
    for (int i = 0; i < 200 && ShardConnections::Count() == 1; ++i) {
        sock->QueueBytes(data.data(), static_cast<int>(data.size()));
        pollAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(ShardConnections::Count(), 0);
    EXPECT_EQ(seen.systemMessages, std::vector<std::string>{"33/3 Disconnected from Test Shard!"});
}

TEST_F(ClientSockTest, GlobalLightMessageSetsTheLevel) {
    thelightthingie::ResetLightLevels();
    ASSERT_TRUE(shard.sendRaw({0x4F, 0, 0x4F, 9}));
    ASSERT_TRUE(kvtest::pollUntil([] { return thelightthingie::GetGlobalLightLevel() == 9; }, pollAll));
    EXPECT_TRUE(IsFullRedrawPending());
    thelightthingie::ResetLightLevels();
}

TEST_F(ClientSockTest, SecondaryGamePhaseConnectionPassesOnlyTheAllowList) {
    recordOn({0x1C, 0xBF, 0x20});
    kvtest::TestShard other;
    CClientSock* second = connectNew(other, "Other");
    ASSERT_NE(second, nullptr);
    second->SetSecondary(true);
    second->SetGamePhase(true);
    other.setGamePhase(true);
    ASSERT_TRUE(other.sendMessages({variableMessage(0x1C, {'h'}), fixedMessage(0x20), variableMessage(0xBF, {0, 1})}));
    ASSERT_TRUE(waitSeen(1));
    settle();
    ASSERT_EQ(seen.messages.size(), 1u);
    EXPECT_EQ(seen.messages[0][0], 0xBF);
    // The same messages on the main connection all pass.
    ASSERT_TRUE(shard.sendRaw(kvtest::join({variableMessage(0x1C, {'h'}), fixedMessage(0x20)})));
    ASSERT_TRUE(waitSeen(3));
}

TEST_F(ClientSockTest, LostMainConnectionSwitchesToTheNextOne) {
    kvtest::TestShard other;
    CClientSock* second = connectNew(other, "Other");
    ASSERT_NE(second, nullptr);
    netHooks.switchConnection = [](ShardConnection* c) {
        ++g_seen->switches;
        g_seen->switchedTo = c;
        g_currentSocket = c->socket;
    };
    shard.reset();
    ASSERT_TRUE(kvtest::pollUntil([] { return ShardConnections::Count() == 1; }, pollAll));
    EXPECT_EQ(seen.switches, 1);
    ASSERT_NE(seen.switchedTo, nullptr);
    EXPECT_EQ(seen.switchedTo->socket, second);
    EXPECT_EQ(g_currentSocket, second);
    EXPECT_EQ(g_oldConnection, sock);
}

TEST_F(ClientSockTest, ConnectionDroppedInsideItsOwnHandlerIsFreedAfterThePoll) {
    // The handler of 0x20 gets rid of the connection it runs on: directly, or through the
    // reconnect step, which replaces the main connection. Under the address sanitizer any
    // use of the connection after a deletion inside its dispatch is an error.
    reconnectTo(shard);
    const struct {
        const char* what;
        void (*handler)(const uint8_t*, int32_t);
        bool reconnects;
    } cases[] = {
        {"dropped by the handler",
         [](const uint8_t* m, int32_t n) {
             recordHandler(m, n);
             CClientSock* self = g_currentSocket;
             ShardConnections::Drop(self);
             // Still a valid object until the poll ends.
             EXPECT_TRUE(ShardConnections::Owns(self));
             EXPECT_TRUE(self->IsDropped());
             EXPECT_FALSE(self->IsOpen());
         },
         false},
        {"replaced by the reconnect step",
         [](const uint8_t* m, int32_t n) {
             recordHandler(m, n);
             g_currentSocket->Close();
             g_currentSocket->OnDisconnect("test");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(connectMainAgain());
        seen.messages.clear();
        g_reconnectWanted = c.reconnects;
        g_reconnectCountdown = 0;
        PacketManager::SetHandler(0x20, c.handler);
        recordOn({0x4F});
        // The messages behind the dropping one, in the same receive, are not dispatched.
        ASSERT_TRUE(shard.sendRaw(kvtest::join({fixedMessage(0x20), {0x4F, 0x01}, {0x4F, 0x02}})));
        ASSERT_TRUE(kvtest::pollUntil([&] { return !ShardConnections::Owns(sock); }, pollAll));
        EXPECT_EQ(seen.messages.size(), 1u);
        EXPECT_EQ(ShardConnections::FindBySocket(sock), nullptr);
        EXPECT_EQ(ShardConnections::DroppedCount(), 0);
        EXPECT_EQ(g_oldConnection, nullptr);
        if (c.reconnects) {
            // The new main connection is listed and polled.
            ASSERT_NE(g_currentSocket, nullptr);
            EXPECT_TRUE(ShardConnections::Owns(g_currentSocket));
            EXPECT_NE(ShardConnections::FindBySocket(g_currentSocket), nullptr);
            ASSERT_TRUE(shard.accept());
            ASSERT_TRUE(shard.readSeed());
            ShardConnections::DeleteAll();
        } else {
            EXPECT_EQ(g_currentSocket, nullptr);
        }
        sock = nullptr;
    }
}

TEST_F(ClientSockTest, SendQueueDropsWhatDoesNotFitAndNeedsAMainConnection) {
    Bytes filler(CClientSock::BUFFER_SIZE - 10, 0x00);
    sock->QueueBytes(filler.data(), static_cast<int>(filler.size()));
    uint8_t light[2] = {0x4F, 1};
    MessageWriter lightWriter(light);
    PacketInit(lightWriter, 0x4F);
    PacketAddByte(lightWriter, 1);
    EXPECT_TRUE(sock->SendPacket(lightWriter));
    EXPECT_EQ(sock->OutputLength(), CClientSock::BUFFER_SIZE - 8);
    Bytes login = fixedMessage(0x80);
    MessageWriter loginWriter(login.data(), login.size());
    PacketInit(loginWriter, 0x80);
    PacketSetLength(loginWriter, 62);
    EXPECT_FALSE(sock->SendPacket(loginWriter)); // would pass 65,536: dropped whole
    EXPECT_EQ(sock->OutputLength(), CClientSock::BUFFER_SIZE - 8);
    {
        // A message that overflowed its own buffer is refused whole, not sent cut short.
        kvtest::ReportCapture capture;
        uint8_t small[4];
        MessageWriter cut(small);
        PacketInit(cut, 0x03);
        PacketAddBytes(cut, "toolong", 7);
        EXPECT_FALSE(sock->SendPacket(cut));
        EXPECT_TRUE(capture.sawPart("did not fit its buffer and is not sent"));
        EXPECT_EQ(sock->OutputLength(), CClientSock::BUFFER_SIZE - 8);
    }

    CClientSock loose;
    g_currentSocket = nullptr;
    loose.QueueBytes(light, 2);
    EXPECT_EQ(loose.OutputLength(), 0);
    g_currentSocket = sock;
}

TEST_F(ClientSockTest, ReconnectTriesAtOnceThenEvery13thCall) {
    // No record is active: the disconnect handling goes straight to the reconnect steps.
    ShardConnections::DeleteAll();
    shard.setPump(nullptr);
    g_currentSocket = ShardConnections::Create();
    g_reconnectWanted = true;
    reconnectTo(shard);
    netHooks.verifyAccount = [] { ++g_seen->verifyAccount; };
    netHooks.openConnectionLostGump = [] { ++g_seen->connectionLostGump; };
    // No box of the front end is up (a test before may have left one).
    netHooks.waitingGumpShown = [] { return false; };

    std::vector<int> reconnectsAfter;
    for (int call = 1; call <= 27; ++call) {
        ASSERT_EQ(ShardConnections::Active(), nullptr); // outside a poll no record is active
        CClientSock* s = g_currentSocket;
        int before = seen.verifyAccount;
        s->OnDisconnect("test");
        if (g_currentSocket != s) {
            // A new main connection: its connect is stepped by the polls, and the account
            // login goes once it is made.
            reconnectsAfter.push_back(call);
            EXPECT_EQ(seen.verifyAccount, before);
            EXPECT_EQ(ShardConnections::FindBySocket(g_currentSocket) != nullptr, true);
            // The replaced one waits for deletion, its record gone.
            EXPECT_TRUE(s->IsDropped());
            EXPECT_EQ(ShardConnections::FindBySocket(s), nullptr);
            ShardConnections::Collect();
            EXPECT_FALSE(ShardConnections::Owns(s));
            EXPECT_EQ(ShardConnections::Count(), 1);
            ASSERT_TRUE(kvtest::pollUntil([&] { return seen.verifyAccount != before; }, pollAll));
            EXPECT_EQ(seen.verifyAccount, before + 1);
            EXPECT_TRUE(g_currentSocket->IsOpen());
        }
        while (shard.accept(50)) {
        }
    }
    EXPECT_EQ(reconnectsAfter, (std::vector<int>{1, 14, 27}));
    EXPECT_EQ(seen.connectionLostGump, 27);

    // In the world only the countdown runs.
    AppState::inWorld = true;
    g_reconnectCountdown = 0;
    CClientSock* s = g_currentSocket;
    s->OnDisconnect("test");
    EXPECT_EQ(g_currentSocket, s);
    EXPECT_EQ(g_reconnectCountdown, 13);
}

TEST_F(ClientSockTest, ALoginServerThatIsDownIsTriedAgainEvery13thPollUntilItTakesTheConnection) {
    // The login connection (it has no shard name) is lost before the world, and the login
    // server is down: the main loop's polls go on counting down, trying again at once and
    // then at every 13th poll, and the player is not left behind "Connection lost". Once
    // the server is up again, the next attempt connects and sends the account login again.
    ShardConnections::DeleteAll();
    shard.setPump(nullptr);
    auto login = std::make_unique<kvtest::TestShard>();
    ASSERT_TRUE(login->listening());
    LoginChoices choices;
    choices.port = login->port();
    reconnectCounted(choices); // marked with the poll
    sock = connectNew(*login, nullptr);
    ASSERT_NE(sock, nullptr);
    g_currentSocket = sock;
    g_reconnectWanted = true;

    // The server resets the connection and stops listening.
    login->reset();
    login.reset();
    kvtest::ReportCapture reports;
    ASSERT_TRUE(kvtest::pollUntil([&] { return seen.connectionLostGump > 0; }, pollAll));
    choices.mark = 1;
    ASSERT_EQ(choices.at, (std::vector<int>{0})) << "the first loss tries at once";
    for (choices.mark = 1; choices.mark <= 26; ++choices.mark) {
        ASSERT_EQ(ShardConnections::Count(), 1) << "the main connection is no longer polled";
        ShardConnections::PollAll();
    }
    EXPECT_EQ(choices.at, (std::vector<int>{0, 13, 26}));
    EXPECT_EQ(seen.verifyAccount, 0);
    // Each refused attempt is reported as the waiting connect reported it.
    EXPECT_TRUE(reports.sawPart("The attempt to connect was forcefully rejected."));
    EXPECT_EQ(seen.connectionLostGump, 27);

    // The server is back on its port: within 13 polls the client starts a connect to it,
    // the next poll finds it made, and the client logs in.
    kvtest::TestShard back(choices.port);
    ASSERT_TRUE(back.listening());
    for (int i = 0; i < 14 && seen.verifyAccount == 0; ++i) ShardConnections::PollAll();
    EXPECT_EQ(seen.verifyAccount, 1);
    ASSERT_TRUE(back.accept());
    ASSERT_TRUE(back.readSeed());
    ASSERT_NE(g_currentSocket, nullptr);
    EXPECT_TRUE(g_currentSocket->IsOpen());
    EXPECT_NE(ShardConnections::FindBySocket(g_currentSocket), nullptr);
    EXPECT_EQ(ShardConnections::Count(), 1);
    const int lost = seen.connectionLostGump;
    ShardConnections::PollAll();
    EXPECT_EQ(seen.connectionLostGump, lost) << "the new connection is not taken for a lost one";
    sock = nullptr;
}

// A listener whose queue of made connections is full: the system drops the SYNs of the
// next connect, which stays under way as against an address that drops every packet.
class SilentListener {
public:
    SilentListener() {
        m_listener = plat::netTcpSocket();
        m_filler = plat::netTcpSocket();
        m_ok = m_listener != -1 && m_filler != -1 && plat::netBind(m_listener, 0x7F000001, 0) &&
               plat::netListen(m_listener, 0);
        m_port = plat::netLocalPort(m_listener);
        m_ok = m_ok && plat::netConnectWithin(m_filler, 0x7F000001, m_port, 3000) == 0;
    }
    ~SilentListener() {
        plat::netClose(m_filler);
        plat::netClose(m_listener);
    }
    bool ok() const { return m_ok; }
    uint16_t port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    uint16_t m_port = 0;
    bool m_ok = false;
};

TEST_F(ClientSockTest, AReconnectToAServerThatDropsItsPacketsIsSteppedByThePollsUntilItTimesOut) {
    // The reconnect starts its connect and goes on: the main loop's passes step it (the
    // program is not held up at each attempt), and at the connect time-out it is given up
    // as a waiting connect was, reported, and counted as a loss toward the next attempt.
    ShardConnections::DeleteAll();
    shard.setPump(nullptr);
    SilentListener silent;
    ASSERT_TRUE(silent.ok());
    LoginChoices choices;
    choices.port = silent.port();
    reconnectCounted(choices);
    plat::setFakeClock(true, 100000);
    kvtest::ReportCapture reports;
    g_currentSocket = ShardConnections::Create();
    g_reconnectWanted = true;

    g_currentSocket->OnDisconnect("test");
    ASSERT_EQ(choices.at.size(), 1u);
    CClientSock* attempt = g_currentSocket;
    ASSERT_TRUE(attempt->IsConnecting()) << "the attempt was waited for";
    EXPECT_FALSE(attempt->IsOpen());
    EXPECT_NE(ShardConnections::FindBySocket(attempt), nullptr);
    // The main loop's wait wakes when it ends (the socket turns writable).
    const plat::WaitSocket watched = attempt->WaitFor();
    EXPECT_TRUE(watched.write);
    EXPECT_FALSE(watched.read);
    // Nothing is queued before the seed has gone.
    const uint8_t light[2] = {0x4F, 1};
    EXPECT_FALSE(attempt->QueueBytes(light, 2));

    for (int pass = 0; pass < 30; ++pass) {
        ShardConnections::PollAll();
        plat::advanceFakeClock(100);
    }
    EXPECT_TRUE(attempt->IsConnecting());
    EXPECT_EQ(choices.at.size(), 1u);
    EXPECT_EQ(seen.verifyAccount, 0);
    EXPECT_EQ(seen.connectionLostGump, 1) << "a connect under way was taken for a loss";
    EXPECT_FALSE(reports.sawPart("timed out"));

    plat::advanceFakeClock(ProtocolConstants::get().connectTimeoutMs);
    ShardConnections::PollAll();
    EXPECT_TRUE(reports.sawPart("Attempt to connect timed out without establishing a connection."));
    EXPECT_FALSE(attempt->IsConnecting());
    EXPECT_FALSE(attempt->IsOpen());
    EXPECT_EQ(seen.connectionLostGump, 2);
    EXPECT_EQ(seen.verifyAccount, 0);
    // The countdown goes on from there: the 13th loss tries again.
    for (int pass = 0; pass < 11; ++pass) ShardConnections::PollAll();
    EXPECT_EQ(choices.at.size(), 1u);
    ShardConnections::PollAll();
    EXPECT_EQ(choices.at.size(), 2u);
    plat::setFakeClock(false);
}

TEST_F(ClientSockTest, AConnectionLostInTheWorldIsReportedOnceAndNotPolledOn) {
    // In the world no reconnect follows: the lost connection leaves the list, and the loop
    // does not go on polling it (each such poll would hold the frame for the reconnect wait).
    netHooks.openConnectionLostGump = [] { ++g_seen->connectionLostGump; };
    netHooks.waitingGumpShown = [] { return false; };
    netHooks.chooseLoginServer = [](uint32_t&, uint16_t&) {
        ADD_FAILURE() << "a login server was chosen in the world";
        return false;
    };
    ShardConnections::SetName(ShardConnections::FindBySocket(sock), nullptr);
    g_reconnectWanted = true;
    g_reconnectCountdown = 1; // this loss reaches the attempt
    AppState::inWorld = true;
    shard.setPump(nullptr);
    shard.reset();
    ASSERT_TRUE(kvtest::pollUntil([&] { return seen.connectionLostGump > 0; }, pollAll));
    for (int i = 0; i < 5; ++i) ShardConnections::PollAll();
    EXPECT_EQ(seen.connectionLostGump, 1);
    EXPECT_EQ(ShardConnections::Count(), 0);
    EXPECT_EQ(g_currentSocket, sock);
    sock = nullptr;
}

TEST(ClientSockSeed, SeedIsTheLocalAddressUntilARelaySetsOne) {
    kvtest::TestShard shard;
    g_connectionSeed = 0;
    CClientSock a;
    g_currentSocket = &a;
    ASSERT_TRUE(a.Connect(shard.address(), shard.port()));
    ASSERT_TRUE(shard.accept());
    ASSERT_TRUE(shard.readSeed());
    EXPECT_EQ(shard.seed(), a.LocalAddress());
    EXPECT_EQ(g_connectionSeed, a.LocalAddress());
    EXPECT_TRUE(a.IsLoginKeystreamOn());
    g_connectionSeed = 0x01020304; // as a relay would set it
    CClientSock b;
    ASSERT_TRUE(b.Connect(shard.address(), shard.port()));
    ASSERT_TRUE(shard.accept());
    ASSERT_TRUE(shard.readSeed());
    EXPECT_EQ(shard.seed(), 0x01020304u);
    g_currentSocket = nullptr;
    g_connectionSeed = 0;

    // A refused connect reports failure and leaves the object usable.
    uint16_t port = shard.port();
    kvtest::ReportCapture capture;
    { kvtest::TestShard gone; port = gone.port(); }
    CClientSock c;
    EXPECT_FALSE(c.Connect(0x7F000001, port));
    EXPECT_FALSE(c.IsOpen());
    EXPECT_TRUE(capture.sawPart("forcefully rejected"));
}

TEST(ClientSockQuitting, ClosedSocketPollsReportOnlyWhileNotQuitting) {
    kvtest::HookScope<NetHooks> restore(netHooks);
    plat::setFakeSleep(true);
    CClientSock* s = ShardConnections::Create();
    g_currentSocket = s;
    ShardConnection* c = ShardConnections::Add(s, "Closed");
    static int shown;
    shown = 0;
    netHooks.showSystemMessage = [](int32_t, int32_t, const char*) { ++shown; };
    AppState::quitting = true;
    ShardConnections::PollAll();
    EXPECT_EQ(ShardConnections::Count(), 1);
    AppState::quitting = false;
    c->closeFlag = 1;
    ShardConnections::PollAll();
    EXPECT_EQ(ShardConnections::Count(), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(g_oldConnection, s);
    ShardConnections::DeleteAll();
    EXPECT_EQ(g_oldConnection, nullptr);
    EXPECT_EQ(g_currentSocket, nullptr);
}

} // namespace
