// From the account login to standing in the world: the application's login stages and
// the main loop's poll against the test shard's login and game listeners (with a re-key
// interval short enough to re-key many times on the way), through the relay to the game
// listener and through the relay on the same connection; against the demo server program
// run as a child; and on into a world the server fills.
#include "app/LoginStages.h"
#include "ingame/CBBGump.h"
#include "ingame/CBookGump.h"
#include "ingame/CCourseGump.h"
#include "ingame/CSpellbookGump.h"
#include "ingame/CContainerGump.h"
#include "ingame/CDragGump.h"
#include "ingame/PlayerWindows.h"
#include "ingame/Speech.h"
#include "ingame/TextManager.h"
#include "support/HookScope.h"
#include "support/ui/ControlData.h"
#include "support/InstallFolder.h"
#include "core/FileManager.h"
#include "world/WorldHooks.h"
#include "core/AppState.h"
#include "frontend/CMainMenuGump.h"
#include "frontend/CShardChoiceGump.h"
#include "frontend/LoginScreens.h"
#include "ui/CInputControlGump.h"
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
#include "platform/Window.h"
#include "platform/PresentTarget.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "render/DrawManager.h"
#include "render/UnicodeFont.h"
#include "render/hue.h"
#include "support/DataCache.h"
#include "support/RunFolder.h"
#include "support/Subprocess.h"
#include "support/WorldScene.h"
#include "support/datagen/DemoWorld.h"
#include "support/datagen/FontFiles.h"
#include "support/testshard/DemoPlay.h"
#include "support/testshard/LoginShard.h"
#include "support/datagen/FrontEndArt.h"
#include "support/ui/InputDriver.h"
#include "support/ui/TestGumps.h"
#include "support/testshard/WorldMessages.h"
#include "ui/CGumpManager.h"
#include "ui/CWaitingGump.h"
#include "net/NetHooks.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/Movement.h"
#include "world/PlayerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// The shard is picked on the shard choice screen, which closes as the player's pick closes it
// (a screen left open would take the login with it when it closes later).
void pickOnTheScreen() {
    loginHooks.showShardChoice = [] {
        CShardChoiceGump::ChooseShard(static_cast<CShardChoiceGump*>(FrontEnd::shardChoiceGump),
                                      LoginState::servers[0].index);
    };
}

class LoginEndToEnd : public ::testing::Test {
protected:
    LoginHooks savedHooks = loginHooks;
    // The demo shard's welcome is a Unicode system line, drawn in the demo's Unicode font.
    kvtest::Bytes unifont = kvtest::demoUnifont(0).bytes();
    void SetUp() override {
        UnicodeUseFontData(0, unifont.data(), unifont.size());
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
        ResetReconnect();
        AppState::inWorld = false;
        LoginState::Reset();
        LoginServerCount = 0;
        LoginServerIndex = -1;
        loginHooks = savedHooks;
        CClientSock::SetLocalAddressLookup(nullptr);
        ProtocolConstants::reset();
        plat::setFakeSleep(false);
        // A character list that the fixture's auto-play never showed is in no gump list.
        FrontEnd::DeleteCharacterList();
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        FrontEnd::mainMenuGump = FrontEnd::acctLoginGump = FrontEnd::characterListGump = nullptr;
        UnicodeFontsReset();
    }

    // The shard speaks the short re-key interval; its world relays to the client's own
    // address and places player 0x1234 at (64, 64, 0).
    static kvtest::LoginWorld shardWorld(kvtest::LoginShard& shard) {
        kvtest::shard::Protocol p = kvtest::shard::defaultProtocol();
        p.rekeyInterval = REKEY_INTERVAL;
        shard.setProtocol(p);
        kvtest::LoginWorld world;
        world.clientAddress = CLIENT_ADDRESS;
        world.placement.serial = 0x00001234;
        world.placement.x = 64, world.placement.y = 64, world.placement.z = 0;
        return world;
    }

    static void useLoginServer(uint16_t port) {
        std::snprintf(LoginServer[0].host, sizeof LoginServer[0].host, "127.0.0.1");
        LoginServer[0].address = 0x7F000001;
        LoginServer[0].port = port;
        LoginServerCount = 1;
        LoginServerIndex = 0;
    }

    // Counts the client's tries of a login server while it lives (each connect asks the hook
    // for the server's address).
    struct LoginAttempts {
        static inline int count = 0;
        static inline NetHooks real;
        kvtest::HookScope<NetHooks> restore{netHooks};
        LoginAttempts() {
            count = 0;
            real = netHooks;
            netHooks.chooseLoginServer = [](uint32_t& address, uint16_t& port) {
                ++count;
                return real.chooseLoginServer(address, port);
            };
        }
    };
    // The front end's screens and keys, with their art, for a test of the account panel; the
    // world after them is drawn without (as in the other tests here), and its files are the
    // program folder's again.
    struct ProgramFolderAfter {
        ~ProgramFolderAfter() {
            kvtest::forgetInstallFolder();
            FileManager::startup();
        }
    };
    // Logs in on the real account panel with Enter: a main menu, the fields filled, and the
    // login server's connection takes the account login (0x80).
    static void loginOnThePanel(kvtest::LoginShard& shard, kvtest::InputDriver& input, CAcctLoginGump*& panel) {
        useLoginServer(shard.login().port());
        FrontEnd::CreateMainMenu();
        panel = static_cast<CAcctLoginGump*>(FrontEnd::acctLoginGump);
        ASSERT_NE(panel, nullptr);
        panel->accountField->SetText("demo");
        panel->passwordField->SetText("demo");
        input.key(plat::VK_RETURN);
        input.run(20);
        kvtest::TestShard& login = shard.login();
        login.setPump([] { ShardConnections::PollAll(); });
        ASSERT_TRUE(login.accept(5000));
        ASSERT_TRUE(login.readSeed(5000));
        Bytes m;
        ASSERT_TRUE(login.receiveMessage(m, 5000));
        ASSERT_EQ(m[0], 0x80);
    }

    // The client's side: connect, log in, and run the main loop's poll until the player
    // is in the world.
    // With `until`, the poll goes on after that until it holds as well.
    static bool logIn(const char* account, const char* password, int timeoutMs = 8000,
                      const std::atomic<bool>* until = nullptr) {
        if (!CApp::ConnectToLoginServer()) return false;
        CApp::VerifyAccount(account, password, static_cast<uint8_t>(NextLoginKey));
        auto start = std::chrono::steady_clock::now();
        while (!(AppState::inWorld && LoginState::inGame) || (until && !*until)) {
            ShardConnections::PollAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) return false;
        }
        return true;
    }

    // The shard serves one client on a thread of its own while the client logs in. The
    // client's answers to the login confirmation are sent at its next poll: when the
    // confirmation and the login complete come in one read, the client stands in the world
    // with them still waiting, so the poll goes on until the shard has taken them.
    static bool serveAndLogIn(kvtest::LoginShard& shard, kvtest::LoginWorld& world, kvtest::LoginTranscript& t,
                              bool& served) {
        std::atomic<bool> shardDone{false};
        std::thread server([&] {
            served = shard.serveOne(world, t);
            shardDone = true;
        });
        useLoginServer(shard.login().port());
        bool inWorld = logIn("demo", "demo", 8000, &shardDone);
        server.join();
        return inWorld;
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
        kvtest::LoginWorld world = shardWorld(shard);
        world.sameSocket = sameSocket;
        kvtest::LoginTranscript t;
        bool served = false;
        bool inWorld = serveAndLogIn(shard, world, t, served);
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

// With an 800 x 600 game view configured, the login tells the server 800 x 600 (0xBF
// sub-command 5) and, once the login completes, the client draws that: the game view, the
// back buffer and the presented frame are 800 x 600.
TEST_F(LoginEndToEnd, An800x600ViewIsToldToTheServerAndDrawn) {
    std::snprintf(GamePlayWindowSize, sizeof GamePlayWindowSize, "800x600");
    AllowWindowResize = 0;
    plat::MemoryPresentTarget target;
    Display::SetPresentTarget(&target);
    kvtest::LoginShard shard;
    ASSERT_TRUE(shard.listening());
    kvtest::LoginWorld world = shardWorld(shard);
    kvtest::LoginTranscript t;
    bool served = false;
    ASSERT_TRUE(serveAndLogIn(shard, world, t, served));
    ASSERT_TRUE(served) << t.failure;
    ASSERT_GE(t.gameMessages.size(), 5u);
    EXPECT_EQ(t.gameMessages[4], (Bytes{0xBF, 0x00, 0x0D, 0x00, 0x05, 0, 0, 0x03, 0x20, 0, 0, 0x02, 0x58}));
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelWidth(), 800);
    EXPECT_EQ(GraphicManager::getGameplayWindowPixelHeight(), 600);
    EXPECT_EQ(BackBuffer.width, 800);
    EXPECT_EQ(BackBuffer.height, 600);
    GraphicManager::drawFrame();
    EXPECT_GE(target.presents(), 1);
    EXPECT_EQ(target.width(), 800);
    EXPECT_EQ(target.height(), 600);
    Display::SetPresentTarget(nullptr);
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
    AllowWindowResize = 1;
}

// A login server that refuses the account and then closes the connection, as servers
// commonly do after a wrong password: the client made one connection and sent one account
// login, and however long the main loop runs on, it neither reconnects nor sends the account
// again, and the refusal stays up to be read.
TEST_F(LoginEndToEnd, ARefusalThatClosesTheConnectionIsNotTriedAgain) {
    kvtest::LoginShard shard;
    ASSERT_TRUE(shard.listening());
    kvtest::LoginWorld world = shardWorld(shard);
    world.closeAfterRefusal = true;
    kvtest::LoginTranscript t;
    std::atomic<bool> shardDone{false};
    std::thread server([&] {
        shard.serveOne(world, t);
        shardDone = true;
    });
    useLoginServer(shard.login().port());
    LoginAttempts attempts;
    ASSERT_TRUE(CApp::ConnectToLoginServer());
    CApp::VerifyAccount("demo", "wrong", static_cast<uint8_t>(NextLoginKey));
    const auto poll = [] { ShardConnections::PollAll(); };
    EXPECT_TRUE(kvtest::pollUntil([&] { return shardDone.load(); }, poll, 5000));
    server.join();
    ASSERT_TRUE(t.refused);
    // The close is seen, and many passes of the main loop follow (a reconnect would try at
    // once, and again every 13th pass).
    EXPECT_TRUE(kvtest::pollUntil([] { return !g_currentSocket || !g_currentSocket->IsOpen(); }, poll, 5000));
    auto* box = dynamic_cast<CWaitingGump*>(CGumpManager::waitingGump);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->text.find("Either the Account Name or Password you provided were incorrect"), std::string::npos);
    for (int pass = 0; pass < 40; ++pass) ShardConnections::PollAll();
    EXPECT_EQ(LoginAttempts::count, 0) << "the refused login was tried again";
    EXPECT_EQ(t.loginMessages.size(), 1u);
    EXPECT_FALSE(shard.login().accept(200)) << "a second connection";
    // The same box, still saying why (a box in its place would say something else).
    ASSERT_EQ(CGumpManager::waitingGump, box) << "the refusal was replaced";
    EXPECT_NE(box->text.find("Either the Account Name or Password"), std::string::npos);
}

// The game server answers the play request with 0x53 "another character of this account is
// online" and closes the connection, as servers do: the box stays up to be read, with no
// "Connection lost" over it and no reconnect behind it (which would put the shard list in
// its place), however long the main loop runs. Once the player has dismissed it with Enter,
// the lost connection is tried again: one new login connection, with the account login.
TEST_F(LoginEndToEnd, AnErrorThatClosesTheGameConnectionStaysUpAndTheReconnectWaitsForIt) {
    kvtest::ControlData data{kvtest::addFrontEndArts};
    kvtest::InputDriver input;
    kvtest::LoginShard shard;
    ASSERT_TRUE(shard.listening());
    kvtest::LoginWorld world = shardWorld(shard);
    world.playError = 5;
    world.closeAfterError = true;
    pickOnTheScreen();
    kvtest::LoginTranscript t;
    std::atomic<bool> shardDone{false};
    std::thread server([&] {
        shard.serveOne(world, t);
        shardDone = true;
    });
    useLoginServer(shard.login().port());
    LoginAttempts attempts;
    ASSERT_TRUE(CApp::ConnectToLoginServer());
    CApp::VerifyAccount("demo", "demo", static_cast<uint8_t>(NextLoginKey));
    const auto poll = [] { ShardConnections::PollAll(); };
    EXPECT_TRUE(kvtest::pollUntil([&] { return shardDone.load(); }, poll, 8000));
    server.join();
    ASSERT_TRUE(t.playRefused) << t.failure;
    EXPECT_TRUE(kvtest::pollUntil([] { return !g_currentSocket || !g_currentSocket->IsOpen(); }, poll, 5000));
    for (int pass = 0; pass < 40; ++pass) {
        ShardConnections::PollAll();
        input.run(10);
    }
    const char* const online = "Another character from this account is currently online";
    auto* box = dynamic_cast<CWaitingGump*>(CGumpManager::errorBoxGump);
    ASSERT_NE(box, nullptr) << "the error box was taken down";
    EXPECT_NE(box->text.find(online), std::string::npos);
    EXPECT_EQ(CGumpManager::waitingGump, nullptr) << "a box over the error";
    EXPECT_EQ(LoginAttempts::count, 0) << "the reconnect did not wait for the box";
    EXPECT_FALSE(shard.login().accept(200)) << "a second login connection";

    // Enter dismisses the box; the next passes try the lost connection again.
    input.key(plat::VK_RETURN);
    input.run(20);
    EXPECT_EQ(CGumpManager::errorBoxGump, nullptr);
    EXPECT_TRUE(kvtest::pollUntil([] { return LoginAttempts::count > 0; }, poll, 5000));
    shard.login().setPump(poll);
    ASSERT_TRUE(shard.login().accept(5000));
    ASSERT_TRUE(shard.login().readSeed(5000));
    Bytes again;
    ASSERT_TRUE(shard.login().receiveMessage(again, 5000));
    EXPECT_EQ(again[0], 0x80);
    EXPECT_EQ(kvtest::fieldText(again, 1, 30), "demo");
    EXPECT_EQ(LoginAttempts::count, 1);
}

// The login server breaks the connection after the account login. While the reconnect's
// connect is under way the player dismisses "Verifying Account..." (Enter) and logs in again
// (Enter on the account panel): the connection being made is kept, so one login connection
// is listed and the account login goes on it; the login goes on into the world, and a game
// connection lost there says "Connection lost", with no switch to a connection left over.
TEST_F(LoginEndToEnd, ALoginWhileTheReconnectConnectsKeepsOneLoginConnection) {
    static std::vector<std::string> s_lines;
    s_lines.clear();
    loginHooks.showSystemMessage = [](int32_t, int32_t, const char* text) { s_lines.push_back(text); };
    kvtest::LoginShard shard;
    ASSERT_TRUE(shard.listening());
    kvtest::LoginWorld world = shardWorld(shard);
    pickOnTheScreen();
    const auto poll = [] { ShardConnections::PollAll(); };
    {
        ProgramFolderAfter programFolderAfter;
        kvtest::ControlData data{kvtest::addFrontEndArts};
        kvtest::InputDriver input;
        // The first login connection takes the account login and breaks.
        CAcctLoginGump* panel = nullptr;
        loginOnThePanel(shard, input, panel);
        if (HasFatalFailure()) return;
        kvtest::TestShard& login = shard.login();
        login.reset();
        login.setPump(nullptr);
        ASSERT_TRUE(kvtest::pollUntil([] { return g_currentSocket && g_currentSocket->IsConnecting(); }, poll, 5000))
            << "no reconnect";
        CClientSock* const reconnecting = g_currentSocket;
        auto* verifying = dynamic_cast<CWaitingGump*>(CGumpManager::waitingGump);
        ASSERT_NE(verifying, nullptr);
        EXPECT_EQ(verifying->text, "Verifying Account... ");

        // Enter dismisses the box, Enter on the panel logs in, all before the next poll.
        input.key(plat::VK_RETURN);
        input.run(20);
        ASSERT_TRUE(panel->visible);
        input.key(plat::VK_RETURN);
        input.run(20);
        ASSERT_EQ(ShardConnections::Count(), 1) << "a second login connection is listed";
        EXPECT_EQ(g_currentSocket, reconnecting);
    }
    FrontEnd::mainMenuGump = FrontEnd::acctLoginGump = nullptr;

    // The shard serves the kept connection into the world.
    kvtest::LoginTranscript t;
    std::atomic<bool> shardDone{false};
    bool served = false;
    std::thread server([&] {
        served = shard.serveOne(world, t);
        shardDone = true;
    });
    EXPECT_TRUE(kvtest::pollUntil([&] { return shardDone.load() && AppState::inWorld && LoginState::inGame; }, poll,
                                  8000));
    server.join();
    ASSERT_TRUE(served) << t.failure;
    ASSERT_EQ(t.loginMessages.front()[0], 0x80);
    EXPECT_EQ(ShardConnections::Count(), 1);

    shard.gameConnection().reset();
    EXPECT_TRUE(kvtest::pollUntil([] { return ShardConnections::Count() == 0; }, poll, 5000));
    auto* lost = dynamic_cast<CWaitingGump*>(CGumpManager::waitingGump);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->text, "Connection lost");
    EXPECT_EQ(std::count(s_lines.begin(), s_lines.end(), std::string("Switching server!")), 0);
}

// Escape while "Verifying Account... " stands over the hidden account panel is the panel's own
// back step: the login connection closes at once and a new main menu takes the keys, with no
// answer waited for.
TEST_F(LoginEndToEnd, EscapeUnderTheVerifyingBoxClosesTheLoginConnection) {
    kvtest::LoginShard shard;
    ASSERT_TRUE(shard.listening());
    {
        ProgramFolderAfter programFolderAfter;
        kvtest::ControlData data{kvtest::addFrontEndArts};
        kvtest::InputDriver input;
        CAcctLoginGump* panel = nullptr;
        loginOnThePanel(shard, input, panel);
        if (HasFatalFailure()) return;
        kvtest::TestShard& login = shard.login();
        auto* verifying = dynamic_cast<CWaitingGump*>(CGumpManager::waitingGump);
        ASSERT_NE(verifying, nullptr);
        ASSERT_FALSE(panel->visible);

        input.key(plat::VK_ESCAPE);
        input.run(20);
        EXPECT_EQ(CGumpManager::waitingGump, nullptr);
        EXPECT_TRUE(login.peerClosed(2000)) << "the login connection stayed open";
        ASSERT_NE(FrontEnd::acctLoginGump, nullptr);
        EXPECT_NE(FrontEnd::acctLoginGump, panel) << "no new main menu";
        EXPECT_TRUE(FrontEnd::acctLoginGump->IsShown());
        login.setPump(nullptr);
    }
    FrontEnd::mainMenuGump = FrontEnd::acctLoginGump = nullptr;
}

// In the world, a staff character opens a second shard connection, whose login server
// answers the account login with a refusal (0x82) or with no server at all: only that
// connection goes, with a system line that says why; the main connection keeps its
// reconnect and no box opens over the world, so a later loss of the main connection still
// says "Connection lost" (and switches to nothing).
TEST_F(LoginEndToEnd, AnExtraConnectionsRefusalDropsOnlyIt) {
    const struct {
        const char* what;
        Bytes answer;
        const char* line;
    } cases[] = {
        {"refused", kvtest::shardmsg::loginRefused(1),
         "The login to Far was refused: Someone is already using this account."},
        {"no server", kvtest::shardmsg::serverList(7, {}), "Far: the Kelvarn Online servers are currently down."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        static std::vector<std::string> s_lines;
        s_lines.clear();
        loginHooks.showSystemMessage = [](int32_t, int32_t, const char* text) { s_lines.push_back(text); };
        kvtest::LoginShard shard;
        ASSERT_TRUE(shard.listening());
        kvtest::LoginWorld world = shardWorld(shard);
        kvtest::LoginTranscript t;
        bool served = false;
        ASSERT_TRUE(serveAndLogIn(shard, world, t, served));
        ASSERT_TRUE(served) << t.failure;
        CClientSock* const main = g_currentSocket;

        CApp::OpenShardConnection("Far");
        ASSERT_EQ(ShardConnections::Count(), 2);
        const auto poll = [] { ShardConnections::PollAll(); };
        kvtest::TestShard& login = shard.login();
        login.setPump(poll);
        ASSERT_TRUE(login.accept(5000));
        ASSERT_TRUE(login.readSeed(5000));
        Bytes m;
        ASSERT_TRUE(login.receiveMessage(m, 5000));
        ASSERT_EQ(m[0], 0x80);
        ASSERT_TRUE(login.sendMessage(c.answer));
        EXPECT_TRUE(kvtest::pollUntil([] { return ShardConnections::Count() == 1; }, poll, 5000));
        for (int pass = 0; pass < 5; ++pass) ShardConnections::PollAll();
        EXPECT_TRUE(login.peerClosed(5000)) << "the extra connection stays open";
        login.setPump(nullptr);
        EXPECT_EQ(std::count(s_lines.begin(), s_lines.end(), std::string(c.line)), 1);
        EXPECT_EQ(g_currentSocket, main);
        EXPECT_TRUE(g_reconnectWanted) << "the main connection's reconnect ended";
        EXPECT_EQ(CGumpManager::waitingGump, nullptr) << "a box over the world";

        shard.gameConnection().reset();
        EXPECT_TRUE(kvtest::pollUntil([] { return ShardConnections::Count() == 0; }, poll, 5000));
        auto* lost = dynamic_cast<CWaitingGump*>(CGumpManager::waitingGump);
        ASSERT_NE(lost, nullptr) << "no box for the lost main connection";
        EXPECT_EQ(lost->text, "Connection lost");
        EXPECT_EQ(std::count(s_lines.begin(), s_lines.end(), std::string("Switching server!")), 0);
        TearDown();
        SetUp();
    }
}

// The server-list queue logs in at the account screen over a connection per listed shard,
// with no main connection beside them. The login server answers that connection's account
// login with a refusal (0x82) or with no server at all: the account screen says why, as for
// any login, rather than a system line no one at the account screen can see.
TEST_F(LoginEndToEnd, TheServerListQueuesRefusalIsShownOnTheAccountScreen) {
    const struct {
        const char* what;
        Bytes answer;
        const char* text;
    } cases[] = {
        {"refused", kvtest::shardmsg::loginRefused(0), "Either the Account Name or Password you provided were incorrect"},
        {"no server", kvtest::shardmsg::serverList(7, {}), "The Kelvarn Online servers are currently down."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        static std::vector<std::string> s_lines;
        s_lines.clear();
        loginHooks.showSystemMessage = [](int32_t, int32_t, const char* text) { s_lines.push_back(text); };
        kvtest::LoginShard shard;
        ASSERT_TRUE(shard.listening());
        const auto poll = [] { ShardConnections::PollAll(); };
        [&] {
        struct ProgramFolderAfter {
            ~ProgramFolderAfter() {
                kvtest::forgetInstallFolder();
                FileManager::startup();
                GlobalQueue = 0;
            }
        } programFolderAfter;
        kvtest::ControlData data{kvtest::addFrontEndArts};
        kvtest::InputDriver input;
        {
            FILE* list = std::fopen((data.folder() + "servers.txt").c_str(), "wb");
            ASSERT_NE(list, nullptr);
            std::fputs("Far\r\n", list);
            std::fclose(list);
        }
        useLoginServer(shard.login().port());
        GlobalQueue = 1;
        FrontEnd::CreateMainMenu();
        auto* panel = static_cast<CAcctLoginGump*>(FrontEnd::acctLoginGump);
        ASSERT_NE(panel, nullptr);
        panel->accountField->SetText("demo");
        panel->passwordField->SetText("wrong");
        input.key(plat::VK_RETURN);
        input.run(20);

        kvtest::TestShard& login = shard.login();
        login.setPump(poll);
        ASSERT_TRUE(login.accept(5000)) << "no connection for the listed shard";
        ASSERT_TRUE(login.readSeed(5000));
        Bytes m;
        ASSERT_TRUE(login.receiveMessage(m, 5000));
        ASSERT_EQ(m[0], 0x80);
        ASSERT_TRUE(login.sendMessage(c.answer));
        EXPECT_TRUE(kvtest::pollUntil([] { return CGumpManager::waitingGump != nullptr; }, poll, 5000));
        for (int pass = 0; pass < 5; ++pass) {
            ShardConnections::PollAll();
            input.run(10);
        }
        login.setPump(nullptr);
        auto* box = dynamic_cast<CWaitingGump*>(CGumpManager::waitingGump);
        ASSERT_NE(box, nullptr) << "nothing on the account screen says why";
        EXPECT_NE(box->text.find(c.text), std::string::npos) << box->text;
        EXPECT_TRUE(s_lines.empty()) << s_lines.front();
        }();
        TearDown();
        SetUp();
    }
}

// The demo shard program on a free login port, its game listener apart (a client in this
// process takes another address for its own), once it listens.
std::unique_ptr<kvtest::Subprocess> startDemoShard(uint16_t& port) {
    const char* build = std::getenv("KV_BUILD_DIR");
    if (!build) return nullptr;
    std::string exe = std::string(build) + "/tests/support/kvdemoshard";
    int probe = plat::netTcpSocket();
    if (!plat::netBind(probe, 0x7F000001, 0)) return nullptr;
    port = plat::netLocalPort(probe);
    plat::netClose(probe);
    auto demo = std::make_unique<kvtest::Subprocess>(
        exe, ".", std::vector<std::string>{"DEMO_LOGIN_PORT=" + std::to_string(port), "DEMO_RELAY=game"});
    auto start = std::chrono::steady_clock::now();
    while (demo->stderrText().find("listening") == std::string::npos) {
        if (!demo->running() || std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return demo;
}

TEST_F(LoginEndToEnd, DemoServerProgramServesOneClientAfterAnother) {
    uint16_t port = 0;
    std::unique_ptr<kvtest::Subprocess> running = startDemoShard(port);
    ASSERT_NE(running, nullptr);
    kvtest::Subprocess& demo = *running;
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

// The server fills the world after the login: the shard plays "populate" (items of the demo
// world around the player, a chest with contents, a corpse, mobiles with equipment) and then
// "walkers"; the world tick plays the moves and the frame drawn after each is checked (and
// kept as a BMP in the run folder, for a person to look at with KV_KEEP_TEST_DIR set).
namespace msg = kvtest::shardmsg;
namespace script = kvtest::shardmsg::script;

constexpr uint32_t PLAYER = 0x00001234; // where the shard world places it (shardWorld)
constexpr uint16_t PX = 64, PY = 64;

uint16_t rgb(int r, int g, int b) { return uint16_t((r << 10) | (g << 5) | b); }

class WorldFill : public LoginEndToEnd {
protected:
    kvtest::WorldScene scene{640, 480};
    void SetUp() override {
        LoginEndToEnd::SetUp();
        plat::setFakeClock(true, 1000000);
        ASSERT_TRUE(kvtest::writeDemoInstall(scene.dir().path()));
        kvtest::openDataFolder(scene.dir().path());
        HueManager::startup();
        scene.makePlayer(PX, PY, 0);
    }
    void TearDown() override {
        CObjectManager::RemoveAllButPlayer();
        kvtest::closeDataFolder();
        plat::setFakeClock(false);
        LoginEndToEnd::TearDown();
    }
    // The main loop's poll until `done` holds.
    static bool pollWorld(const std::function<bool()>& done) {
        return kvtest::pollUntil(done, [] { ShardConnections::PollAll(); }, 8000);
    }
    // World ticks, then the frame over the whole view, centred on the player.
    void frame(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            plat::advanceFakeClock(76);
            CObjectManager::UpdateMovement();
        }
        CPlayerMobile* p = CObjectManager::GetPlayer();
        ViewOffset = PlayerViewOffset(p->x, p->y, p->z);
        scene.fill(0);
        scene.drawAll();
    }

    // Pixels of a colour inside the object's rectangle on the view.
    int colourInside(CObj* obj, uint16_t colour) {
        const ScreenRect r = obj->screenRect;
        int n = 0;
        for (int y = r.top - ViewOffset.y; y < r.bottom - ViewOffset.y; ++y)
            for (int x = r.left - ViewOffset.x; x < r.right - ViewOffset.x; ++x)
                if (x >= 0 && y >= 0 && x < scene.width() && y < scene.height() && scene.pixel(x, y) == colour) ++n;
        return n;
    }

    static bool inCellList(CDrawItem* item, int32_t x, int32_t y) {
        for (CDrawItem* d = DrawMapThingie::table[y & 63][x & 63]; d; d = d->nextDraw)
            if (d == item) return true;
        return false;
    }

    static CMobile* mobile(uint32_t serial) {
        CDynamicObj* o = CObjectManager::FindObject(serial);
        return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    }
};

TEST_F(WorldFill, PopulateThenWalkersShowInTheFrame) {
    kvtest::LoginShard shard;
    ASSERT_TRUE(shard.listening());
    kvtest::LoginWorld world = shardWorld(shard);
    kvtest::LoginTranscript t;
    bool served = false;
    const bool inWorld = serveAndLogIn(shard, world, t, served);
    ASSERT_TRUE(served) << t.failure;
    ASSERT_TRUE(inWorld);

    ASSERT_TRUE(shard.gameConnection().sendMessages(script::populate(PLAYER, PX, PY)));
    ASSERT_TRUE(pollWorld([] {
        CPlayerMobile* p = CObjectManager::GetPlayer();
        return p && p->layers[5] && mobile(script::QUEUER) && mobile(script::QUEUER)->layers[5];
    }));
    frame(2);
    EXPECT_TRUE(scene.saveBmp(kvtest::runFolder() + "/world-populate.bmp"));

    // Items on the ground show their art's colours where the draw pass put them.
    struct Item {
        uint32_t serial;
        uint16_t colour;
    } items[] = {{0x40000001, rgb(31, 27, 0)}, {0x40000002, rgb(26, 20, 9)}, {script::CHEST, rgb(23, 12, 3)}};
    for (const Item& i : items) {
        SCOPED_TRACE(testing::Message() << std::hex << i.serial);
        CDynamicObj* o = CObjectManager::FindObject(i.serial);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->inList, 1);
        EXPECT_GT(colourInside(o, i.colour), 100);
    }
    // The chest holds its three stacks, the corpse knows what its mobile wore.
    auto* chest = static_cast<CContainerObj*>(CObjectManager::FindObject(script::CHEST));
    int contents = 0;
    for (CObj* c = chest->firstContent; c; c = c->worldNext) ++contents;
    EXPECT_EQ(contents, 3);
    CDynamicObj* corpse = CObjectManager::FindObject(script::CORPSE);
    ASSERT_NE(corpse, nullptr);
    ASSERT_TRUE(corpse->IsCorpse());
    EXPECT_EQ(static_cast<CCorpse*>(corpse)->Equipment(5), 0x40000031u);
    // Mobiles stand in their cells' draw lists, dressed.
    for (uint32_t s : {script::WALKER, script::RUNNER, script::JUMPER, script::QUEUER}) {
        CMobile* m = mobile(s);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(inCellList(m, m->x, m->y)) << s;
        EXPECT_NE(m->layers[5], nullptr);
    }
    EXPECT_EQ(mobile(script::WALKER)->layers[5]->hue, 0x0021);

    ASSERT_TRUE(shard.gameConnection().sendMessages(script::walkers(PX, PY)));
    ASSERT_TRUE(pollWorld([] { return mobile(script::QUEUER)->y == PY - 1; }));
    frame(12);
    EXPECT_TRUE(scene.saveBmp(kvtest::runFolder() + "/world-walkers.bmp"));
    struct Where {
        uint32_t serial;
        int32_t x, y;
    } where[] = {{script::WALKER, PX - 2, PY + 4},
                 {script::RUNNER, PX, PY + 5},
                 {script::JUMPER, PX + 3, PY + 4},
                 {script::QUEUER, PX + 3, PY - 1}};
    for (const Where& w : where) {
        CMobile* m = mobile(w.serial);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->x, w.x) << w.serial;
        EXPECT_EQ(m->y, w.y) << w.serial;
        EXPECT_EQ(m->stepFramesLeft, 0);
        EXPECT_TRUE(inCellList(m, w.x, w.y)) << w.serial;
    }
    EXPECT_EQ(mobile(script::RUNNER)->running, 1);
}

// The chest the shard opens (0x3C contents, then 0x24 with art 60) shows its stacks at the
// cascade; a stack is pulled out of the window (0x07), dropped back at a point of the window
// (0x08 inside the item area); a ground drop four cells away is refused.
TEST_F(WorldFill, TheOpenedChestShowsItsStacksAndOneIsDraggedOut) {
    kvtest::LoginShard shard;
    ASSERT_TRUE(shard.listening());
    kvtest::LoginWorld world = shardWorld(shard);
    kvtest::LoginTranscript t;
    bool served = false;
    std::thread server([&] { served = shard.serveOne(world, t); });
    useLoginServer(shard.login().port());
    const bool inWorld = logIn("demo", "demo");
    server.join();
    ASSERT_TRUE(served) << t.failure;
    ASSERT_TRUE(inWorld);
    ASSERT_TRUE(shard.gameConnection().sendMessages(script::populate(PLAYER, PX, PY)));
    ASSERT_TRUE(pollWorld([] {
        CDynamicObj* c = CObjectManager::FindObject(script::CHEST);
        return c && c->IsContainer() && static_cast<CContainerObj*>(c)->containerGump;
    }));
    auto* chest = static_cast<CContainerObj*>(CObjectManager::FindObject(script::CHEST));
    CGump* g = chest->containerGump.get();
    ASSERT_TRUE(g->IsContainerGump());
    auto* window = static_cast<CContainerGump*>(g);
    EXPECT_EQ(window->art, 0x3C);
    EXPECT_TRUE(kvtest::isTopLevel(window));
    // The first stack lies at (20, 30) of the window: a drawn pixel of it picks it.
    CDynamicObj* coins = nullptr;
    int32_t hx = 0, hy = 0;
    for (int32_t y = 30; y < 60 && !coins; ++y)
        for (int32_t x = 20; x < 35 && !coins; ++x)
            if ((coins = window->GetItemAt(x, y))) hx = x, hy = y;
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->serial, 0x40000021u);
    EXPECT_NE(window->frames[0]->at(hx, hy), 0);
    // Pressed and moved: a stack asks for its amount first (the amount window comes with
    // another issue); taking the whole stack, as its button would, sends the pick-up
    // request, and the stack hangs on the cursor.
    static int32_t amountAsked = 0;
    amountAsked = 0;
    kvtest::HookScope<WorldHooks> hooks{worldHooks};
    worldHooks.openStackGump = [](CDynamicObj*) { return ++amountAsked > 0; };
    window->OnLButtonDown(hx, hy);
    window->OnMouseDrag(hx + 6, hy);
    EXPECT_EQ(amountAsked, 1);
    EXPECT_EQ(CurrentDragGump(), nullptr);
    CObjectManager::GetObject(coins, coins->amount);
    ASSERT_NE(CurrentDragGump(), nullptr);
    kvtest::TestShard& game = shard.gameConnection();
    game.setPump([] { ShardConnections::PollAll(); });
    Bytes m;
    bool pickUp = false;
    while (!pickUp && game.receiveMessage(m, 2000)) pickUp = m[0] == 0x07;
    ASSERT_TRUE(pickUp);
    EXPECT_EQ(m[1] << 24 | m[2] << 16 | m[3] << 8 | m[4], 0x40000021);
    // Four cells away on the ground: nothing may be sent.
    int32_t z = 0;
    EXPECT_FALSE(GroundDropAt(PX + 4, PY, nullptr, &z));
    // Dropped at a point of the window: inside the item area of art 60 (44, 65 to 186, 159).
    ASSERT_EQ(window->DropAt(150, 150), 1);
    bool drop = false;
    while (!drop && game.receiveMessage(m, 2000)) drop = m[0] == 0x08;
    ASSERT_TRUE(drop);
    const int32_t dx = m[5] << 8 | m[6], dy = m[7] << 8 | m[8];
    EXPECT_GE(dx, 44);
    EXPECT_LE(dy, 159);
    EXPECT_LT(dx, 186);
    EXPECT_GE(dy, 65);
    EXPECT_EQ(uint32_t(m[10] << 24 | m[11] << 16 | m[12] << 8 | m[13]), script::CHEST);
    CloseDragGump();
    game.setPump(nullptr);
}

} // namespace

// The demo shard program answers the player in the world: speech comes back over the
// player's head (and into the journal), a double click on the player opens the paperdoll.
TEST_F(WorldFill, TheDemoShardAnswersSpeechAndADoubleClickOnThePlayer) {
    uint16_t port = 0;
    std::unique_ptr<kvtest::Subprocess> demo = startDemoShard(port);
    ASSERT_NE(demo, nullptr);
    useLoginServer(port);
    ProtocolConstants::reset();
    ASSERT_TRUE(logIn("demo", "demo"));
    CPlayerMobile* player = CObjectManager::GetPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->serial, PLAYER);
    // The shard answers once it has filled the world.
    ASSERT_TRUE(pollWorld([] { return CObjectManager::FindObject(script::CHEST) != nullptr; }));
    SendUnicodeSpeech(u"Hello, demo", 0);
    EXPECT_TRUE(pollWorld(
        [] { return TextManager::Tail() && TextManager::Tail()->wide.find(u"Hello, demo") != std::u16string::npos; }));
    SendUseOn(player->serial);
    EXPECT_TRUE(pollWorld(
        [&] { return CGumpManager::FindGumpForObject(player, 1, 0, CGumpManager::topGump, 0) != nullptr; }));
    demo->terminate();
    demo->wait(5000);
}

// The demo's reading corner through the demo shard program: the board lists its thread with
// the reply under it and a double click on the thread reads it; the book fetches the pages
// it shows as it turns; the spellbook opens on its five spells.
TEST_F(WorldFill, TheDemoShardsReadingCornerOpensInTheClient) {
    namespace demo = kvtest::demo;
    kvtest::InputDriver input; // made first: it starts from an empty screen
    uint16_t port = 0;
    std::unique_ptr<kvtest::Subprocess> shard = startDemoShard(port);
    ASSERT_NE(shard, nullptr);
    useLoginServer(port);
    ProtocolConstants::reset();
    ASSERT_TRUE(logIn("demo", "demo"));
    ASSERT_TRUE(pollWorld([] { return CObjectManager::FindObject(demo::SPELLBOOK) != nullptr; }));

    SendUseOn(demo::BOARD);
    ASSERT_TRUE(pollWorld([] {
        CBBGump* b = FindBBGump(demo::BOARD);
        return b && b->lines.size() == 2;
    }));
    CBBGump* board = FindBBGump(demo::BOARD);
    EXPECT_EQ(board->lines[0]->subject, "Lanterns at the well");
    EXPECT_EQ(board->lines[1]->parentSerial, demo::BOARD_THREAD);
    EXPECT_EQ(board->lines[1]->visible, 0); // under a closed thread
    int32_t sx = 100, sy = 9;
    CGump::GumpToScreenCoords(board->lines[0], &sx, &sy);
    input.click(sx, sy);
    input.click(sx, sy);
    input.run(600);
    ASSERT_TRUE(pollWorld([] { return CGumpManager::topGump && CGumpManager::topGump->IsBBMsgGump(); }));
    auto* reader = static_cast<CBBMsgGump*>(CGumpManager::topGump);
    EXPECT_EQ(reader->messageSerial, demo::BOARD_THREAD);
    EXPECT_EQ(reader->poster, "Brenna");
    EXPECT_EQ(reader->body.size(), 2u);

    SendUseOn(demo::BOOK);
    ASSERT_TRUE(pollWorld([] { return CGumpManager::topGump && CGumpManager::topGump->IsBookGump(); }));
    auto* book = static_cast<CBookGump*>(CGumpManager::topGump);
    EXPECT_EQ(book->title, "The demo town");
    EXPECT_EQ(book->pageCount, demo::BOOK_PAGES);
    ASSERT_TRUE(pollWorld([&] { return book->StoredPage(1) && !book->StoredPage(1)->lines.empty(); }));
    EXPECT_EQ(book->StoredPage(1)->lines[0], "A short history");
    book->NextPages();
    ASSERT_TRUE(pollWorld([&] { return book->StoredPage(3) && !book->StoredPage(3)->lines.empty(); }));
    EXPECT_EQ(book->StoredPage(3)->lines, (std::vector<std::string>{"The end."}));

    SendUseOn(demo::SPELLBOOK);
    ASSERT_TRUE(pollWorld([] { return CGumpManager::topGump && CGumpManager::topGump->IsSpellbookGump(); }));
    auto* spells = static_cast<CSpellbookGump*>(CGumpManager::topGump);
    std::vector<int32_t> numbers = spells->Spells();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 4, 8, 17}));

    // The map east of the player opens its course map.
    SendUseOn(demo::MAP);
    ASSERT_TRUE(pollWorld([] { return CGumpManager::topGump && CGumpManager::topGump->IsCourseGump(); }));
    EXPECT_EQ(static_cast<CCourseGump*>(CGumpManager::topGump)->Serial(), demo::MAP);
    kvtest::resetGumps();
    shard->terminate();
    shard->wait(5000);
}
