// From the account login to standing in the world: the application's login stages and
// the main loop's poll against the test shard's login and game listeners (with a re-key
// interval short enough to re-key many times on the way), through the relay to the game
// listener and through the relay on the same connection; and against the demo server
// program run as a child.
#include "app/LoginStages.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "net/CClientSock.h"
#include "net/ClientMessages.h"
#include "net/LoginHandshake.h"
#include "net/LoginHooks.h"
#include "net/LoginState.h"
#include "net/ProtocolConstants.h"
#include "net/ShardConnection.h"
#include "platform/Clock.h"
#include "platform/Net.h"
#include "support/Subprocess.h"
#include "support/testshard/LoginShard.h"
#include "world/MapManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using kvtest::Bytes;

constexpr uint32_t CLIENT_ADDRESS = 0x0A000005; // what the client takes for its own address
constexpr uint32_t REKEY_INTERVAL = 7;

// The player's choices, made as soon as each screen would open.
void autoPlay() {
    loginHooks.showShardChoice = [] {
        LoginHandshake::ChooseShard(LoginState::servers[0].index, LoginState::servers[0].name);
    };
    loginHooks.showCharacterList = [] { CApp::EnterWorld(LoginState::characters[0].name, "", 0); };
}

class LoginEndToEnd : public ::testing::Test {
protected:
    LoginHooks savedHooks = loginHooks;
    void SetUp() override {
        plat::setFakeSleep(true);
        CClientSock::SetLocalAddressLookup([](uint32_t& a) { return a = CLIENT_ADDRESS, true; });
        ProtocolSettings s = ProtocolConstants::get();
        s.rekeyInterval = REKEY_INTERVAL;
        ProtocolConstants::set(s);
        NextLoginKey = 0;
        ShowTips = 0;
        EnableMessenger = 0;
        std::snprintf(GamePlayWindowSize, sizeof GamePlayWindowSize, "640x480");
        autoPlay();
        g_currentSocket = ShardConnections::Create(); // the unconnected start connection
    }
    void TearDown() override {
        ShardConnections::DeleteAll();
        g_currentSocket = nullptr;
        g_connectionSeed = 0;
        g_reconnectWanted = false;
        AppState::inWorld = false;
        LoginState::Reset();
        LoginServerCount = 0;
        LoginServerIndex = -1;
        loginHooks = savedHooks;
        CClientSock::SetLocalAddressLookup(nullptr);
        ProtocolConstants::reset();
        plat::setFakeSleep(false);
    }

    static void useLoginServer(uint16_t port) {
        std::snprintf(LoginServer[0].host, sizeof LoginServer[0].host, "127.0.0.1");
        LoginServer[0].address = 0x7F000001;
        LoginServer[0].port = port;
        LoginServerCount = 1;
        LoginServerIndex = 0;
    }

    // The client's side: connect, log in, and run the main loop's poll until the player
    // is in the world.
    static bool logIn(const char* account, const char* password, int timeoutMs = 8000) {
        if (!CApp::ConnectToLoginServer()) return false;
        CApp::VerifyAccount(account, password, static_cast<uint8_t>(NextLoginKey));
        auto start = std::chrono::steady_clock::now();
        while (!(AppState::inWorld && LoginState::inGame)) {
            ShardConnections::PollAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) return false;
        }
        return true;
    }
};

Bytes expected91(uint32_t key) {
    Bytes m = kvtest::fixedMessage(0x91);
    for (int i = 0; i < 4; ++i) m[1 + i] = static_cast<uint8_t>(key >> (24 - 8 * i));
    std::memcpy(&m[5], "demo", 4);
    std::memcpy(&m[35], "demo", 4);
    return m;
}

TEST_F(LoginEndToEnd, BothRelayPathsReachTheWorldWithEveryByteChecked) {
    for (bool sameSocket : {false, true}) {
        SCOPED_TRACE(sameSocket ? "relay on the same connection" : "relay to the game listener");
        kvtest::LoginShard shard;
        ASSERT_TRUE(shard.listening());
        kvtest::shard::Protocol p = kvtest::shard::defaultProtocol();
        p.rekeyInterval = REKEY_INTERVAL;
        shard.setProtocol(p);
        kvtest::LoginWorld world;
        world.sameSocket = sameSocket;
        world.clientAddress = CLIENT_ADDRESS;
        world.placement.serial = 0x00001234;
        world.placement.x = 64, world.placement.y = 64, world.placement.z = 0;
        kvtest::LoginTranscript t;
        bool served = false;
        std::thread server([&] { served = shard.serveOne(world, t); });
        useLoginServer(shard.login().port());
        bool inWorld = logIn("demo", "demo");
        server.join();
        ASSERT_TRUE(served) << t.failure;
        ASSERT_TRUE(inWorld);

        EXPECT_EQ(t.loginSeed, CLIENT_ADDRESS);
        ASSERT_GE(t.loginMessages.size(), 2u);
        Bytes login = kvtest::fixedMessage(0x80);
        std::memcpy(&login[1], "demo", 4);
        std::memcpy(&login[31], "demo", 4);
        EXPECT_EQ(t.loginMessages.front(), login);
        EXPECT_EQ(t.loginMessages.back(), (Bytes{0xA0, 0x00, 0x01}));
        ASSERT_EQ(t.gameMessages.size(), 6u);
        EXPECT_EQ(t.gameSeed, sameSocket ? CLIENT_ADDRESS : world.relayKey);
        EXPECT_EQ(t.gameMessages[0], expected91(world.relayKey));
        Bytes play = kvtest::fixedMessage(0x5D);
        play[1] = play[2] = play[3] = play[4] = 0xED;
        std::memcpy(&play[5], "Aldric", 6);
        for (int i = 0; i < 4; ++i) play[69 + i] = static_cast<uint8_t>(CLIENT_ADDRESS >> (24 - 8 * i));
        EXPECT_EQ(t.gameMessages[1], play);
        EXPECT_EQ(t.gameMessages[2], (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 0x05, 0x00, 0x00, 0x12, 0x34}));
        EXPECT_EQ(t.gameMessages[3], (Bytes{0xBD, 0x00, 0x0A, '2', '.', '0', '.', '2', 'a', 0}));
        EXPECT_EQ(t.gameMessages[4], (Bytes{0xBF, 0x00, 0x0D, 0x00, 0x05, 0, 0, 0x02, 0x80, 0, 0, 0x01, 0xE0}));
        EXPECT_EQ(t.gameMessages[5][0], 0xBF);
        // Every byte above was deciphered right although the block cipher was re-keyed
        // every few bytes on the way.
        size_t gameBytes = 0;
        for (const Bytes& m : t.gameMessages) gameBytes += m.size();
        EXPECT_GE(gameBytes, 10 * REKEY_INTERVAL);
        EXPECT_EQ(MapManager::GetCenterX(), 64);
        EXPECT_TRUE(g_currentSocket->IsGamePhase());
        TearDown();
        SetUp();
    }
}

TEST_F(LoginEndToEnd, DemoServerProgramServesOneClientAfterAnother) {
    const char* build = std::getenv("KV_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    std::string exe = std::string(build) + "/tests/support/kvdemoshard";
    int probe = plat::netTcpSocket();
    ASSERT_TRUE(plat::netBind(probe, 0x7F000001, 0));
    uint16_t port = plat::netLocalPort(probe);
    plat::netClose(probe);
    // The client here takes another address for its own: the relay goes to the game listener.
    kvtest::Subprocess demo(exe, ".", {"DEMO_LOGIN_PORT=" + std::to_string(port), "DEMO_RELAY=game"});
    ASSERT_TRUE(demo.started());
    auto start = std::chrono::steady_clock::now();
    while (demo.stderrText().find("listening") == std::string::npos) {
        ASSERT_TRUE(demo.running());
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    useLoginServer(port);
    // The demo speaks the built-in protocol constants.
    ProtocolConstants::reset();
    ASSERT_TRUE(logIn("demo", "demo"));
    EXPECT_EQ(MapManager::GetCenterX(), 64);
    // The next client after this one leaves.
    TearDown();
    SetUp();
    ProtocolConstants::reset();
    useLoginServer(port);
    ASSERT_TRUE(logIn("guest", "guest"));
    // Any other account is refused.
    TearDown();
    SetUp();
    ProtocolConstants::reset();
    useLoginServer(port);
    std::string refusal;
    static std::string* s_refusal = &refusal;
    loginHooks.openWaitingGump = [](LoginScreen, const char* text) { *s_refusal = text; };
    ASSERT_TRUE(CApp::ConnectToLoginServer());
    CApp::VerifyAccount("nobody", "x", 0);
    kvtest::pollUntil([&] { return refusal.find("incorrect") != std::string::npos; }, [] { ShardConnections::PollAll(); }, 5000);
    EXPECT_NE(refusal.find("Either the Account Name or Password"), std::string::npos);
    demo.terminate();
    demo.wait(5000);
}

} // namespace
