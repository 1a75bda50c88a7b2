// The login stages of the application: the login-server choice and its attempts, the
// stages' messages, extra shard connections and switching between them.
#include "app/LoginStages.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "net/CClientSock.h"
#include "net/LoginHandshake.h"
#include "net/LoginHooks.h"
#include "net/LoginState.h"
#include "net/ShardConnection.h"
#include "platform/Random.h"
#include "support/ShardClient.h"
#include "support/testshard/LoginShard.h"
#include "support/testshard/TestShard.h"
#include "support/ui/TestGumps.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/Season.h"
#include "world/Walking.h"
#include "world/obj_mem.h"
#include "world/objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;

// The connector `noConnect` is a plain function with no access to the fixture, so it reaches the
// test's vector through this pointer. SetUp points it at the fixture's `attempts` and TearDown
// clears it; `noConnect` must not run outside that span.
std::vector<uint32_t>* g_attempts = nullptr;
// Fails at once without touching the network, so the addresses recorded are the attempts in the
// order they were made.
bool noConnect(CClientSock&, uint32_t address, uint16_t) {
    g_attempts->push_back(address);
    return false;
}
// SetUp does not reset this, so a value set by one test is still there in the next. A test whose
// result depends on the starting entry sets it first; with a single server any value picks entry
// 0.
uint32_t g_random = 0;
uint32_t fixedRandom() { return g_random; }

void setServer(int i, const char* host, uint32_t address, int32_t port) {
    std::snprintf(LoginServer[i].host, sizeof LoginServer[i].host, "%s", host);
    LoginServer[i].address = address;
    LoginServer[i].port = port;
}

class LoginStages : public ::testing::Test {
protected:
    std::vector<uint32_t> attempts;
    // Copied while the fixture is constructed, before a test body can replace a hook, so TearDown
    // can put back the hooks as they were.
    LoginHooks savedHooks = loginHooks;
    void SetUp() override {
        g_attempts = &attempts;
        LoginServerCount = 0;
        LoginServerIndex = -1;
        plat::setRandomSource(fixedRandom);
    }
    // GoogleTest runs this even after a failed ASSERT has left the test body early, so the global
    // state the stages share is put back here and not at the end of each test.
    void TearDown() override {
        // The stages open and replace the progress boxes.
        kvtest::resetGumps();
        LoginHandshake::SetConnector(nullptr);
        plat::setRandomSource(nullptr);
        ShardConnections::DeleteAll();
        // Cleared after the connections are deleted, so that the next test does not start with a
        // current socket from this one.
        g_currentSocket = nullptr;
        g_reconnectWanted = false;
        LoginServerCount = 0;
        LoginServerIndex = -1;
        AppState::quitting = false;
        loginHooks = savedHooks;
        LoginState::Reset();
        CApp::SetConnectionChooser(nullptr);
        g_attempts = nullptr;
    }
};

TEST_F(LoginStages, EveryServerIsTriedFromTheRandomStartAndTheStartOnceMore) {
    LoginHandshake::SetConnector(noConnect);
    setServer(0, "10.0.0.1,7775", 0x0A000001, 7775);
    setServer(1, "10.0.0.2,7775", 0x0A000002, 7775);
    setServer(2, "10.0.0.3,7775", 0x0A000003, 7775);
    LoginServerCount = 3;
    LoginServerIndex = 0;
    g_random = 5; // 5 mod 3: the third entry
    EXPECT_EQ(CApp::ConnectToLoginServer(), 0);
    // The start is index 2, whatever LoginServerIndex said before: the order is 2, 0, 1 and then 2
    // again, four attempts for three servers.
    EXPECT_EQ(attempts, (std::vector<uint32_t>{0x0A000003, 0x0A000001, 0x0A000002, 0x0A000003}));
    EXPECT_TRUE(g_reconnectWanted);
    EXPECT_EQ(ShardConnections::Count(), 0);
    // The attempts' connection is not left behind.
    ShardConnections::Collect();
    EXPECT_EQ(ShardConnections::DroppedCount(), 0);
    // The null check lets an empty current socket pass; what must not happen is a current socket
    // that the list still owns after every attempt failed.
    EXPECT_FALSE(ShardConnections::Owns(g_currentSocket) && g_currentSocket);
}

TEST_F(LoginStages, NoLoginServerMeansNoAttemptAndNoQuitting) {
    LoginHandshake::SetConnector(noConnect);
    // The list is empty here, so there is no entry to draw a random start from, and both calls
    // must return 0 before reaching the connector.
    EXPECT_EQ(CApp::ConnectToLoginServer(), 0);
    EXPECT_EQ(CApp::ChooseServer(0), 0);
    EXPECT_TRUE(attempts.empty());
    EXPECT_FALSE(AppState::quitting);
}

TEST_F(LoginStages, AHostThatCannotBeFoundFailsItsAttempt) {
    LoginHandshake::SetConnector(noConnect);
    // The .invalid domain is reserved and does not resolve, and the address of 0 offers nothing
    // else to connect to.
    setServer(0, "no-such-host.invalid,7775", 0, 7775);
    setServer(1, "10.0.0.2,7775", 0x0A000002, 7775);
    LoginServerCount = 2;
    LoginServerIndex = 0;
    g_random = 0;
    EXPECT_EQ(CApp::ConnectToLoginServer(), 0);
    // Entries 0, 1, 0: the unresolved one is never connected to (nor to an old address).
    EXPECT_EQ(attempts, (std::vector<uint32_t>{0x0A000002}));
}

TEST_F(LoginStages, ConnectedLoginServerBecomesTheMainConnection) {
    kvtest::TestShard shard;
    setServer(0, "127.0.0.1", 0x7F000001, shard.port());
    LoginServerCount = 1;
    LoginServerIndex = 0;
    // Stands for the connection in use before the login. A successful connect puts a new socket in
    // g_currentSocket and keeps this one in g_oldConnection.
    CClientSock* unconnected = ShardConnections::Create();
    g_currentSocket = unconnected;
    ASSERT_EQ(CApp::ConnectToLoginServer(), 1);
    ASSERT_NE(g_currentSocket, unconnected);
    EXPECT_EQ(g_oldConnection, unconnected);
    ShardConnection* record = ShardConnections::FindBySocket(g_currentSocket);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->shardName, nullptr);
    EXPECT_EQ(CApp::ConnectToLoginServer(), 1) << "already connected";
    ASSERT_TRUE(shard.accept() && shard.readSeed());
    // Client and shard run in the same test, so the shard is given a way to poll the client's
    // connections while it waits for a message.
    shard.setPump([] { ShardConnections::PollAll(); });
    CApp::VerifyAccount("demo", "secret", 9);
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m));
    // The name fills bytes 1 to 30 and the password bytes 31 to 60, which leaves the last
    // argument, 9, at byte 61.
    EXPECT_EQ(kvtest::fieldText(m, 1, 30), "demo");
    EXPECT_EQ(kvtest::fieldText(m, 31, 30), "secret");
    EXPECT_EQ(m[61], 9);
    CApp::EnterWorld("Aldric", "ignored", 3);
    ASSERT_TRUE(shard.receiveMessage(m));
    EXPECT_EQ(m[0], 0x5D);
    EXPECT_EQ(kvtest::fieldText(m, 5, 30), "Aldric");
    EXPECT_EQ(kvtest::fieldText(m, 35, 30), "") << "never the character password";
    EXPECT_EQ(kvtest::field32(m, 65), 3u);
    EXPECT_EQ(AllowWindowResize, 1);
    shard.setPump(nullptr);
}

std::vector<std::string>* g_messages = nullptr;
int32_t g_choice = 0;
std::vector<CApp::ConnectionMenuItem>* g_menu = nullptr;

TEST_F(LoginStages, ExtraConnectionsSwitchAndRefuseADuplicateName) {
    std::vector<std::string> messages;
    g_messages = &messages;
    loginHooks.showSystemMessage = [](int32_t, int32_t, const char* t) { g_messages->push_back(t); };
    std::string title;
    static std::string* s_title = &title;
    loginHooks.setWindowTitle = [](const char* t) { *s_title = t; };
    kvtest::TestShard main, extraShard;
    CClientSock* mainSock = kvtest::connectClient(main);
    ASSERT_NE(mainSock, nullptr);
    // The name is what a later request for the same shard is compared with, and what the menu and
    // window title show.
    ShardConnections::SetName(ShardConnections::FindBySocket(mainSock), "Main");
    LoginState::CopyText(LoginState::accountName, sizeof LoginState::accountName, "demo");

    // An extra connection to the login server last chosen, with its own account login.
    setServer(0, "127.0.0.1", 0x7F000001, extraShard.port());
    LoginServerCount = 1;
    LoginServerIndex = 0;
    ASSERT_EQ(CApp::ChooseServer(0), 1);
    CApp::OpenShardConnection("Far Shard");
    ASSERT_EQ(ShardConnections::Count(), 2);
    ASSERT_TRUE(extraShard.accept() && extraShard.readSeed());
    extraShard.setPump([] { ShardConnections::PollAll(); });
    Bytes m;
    ASSERT_TRUE(extraShard.receiveMessage(m));
    EXPECT_EQ(m[0], 0x80);
    // Differs from the open connection's name in case alone, so the comparison must ignore case;
    // the refusal adds no connection.
    CApp::OpenShardConnection("far shard");
    EXPECT_EQ(messages.back(), "You are already connected to that shard!");
    EXPECT_EQ(ShardConnections::Count(), 2);

    ShardConnection* extra = nullptr;
    for (ShardConnection* c : ShardConnections::List())
        if (c->socket != mainSock) extra = c;
    ASSERT_NE(extra, nullptr);
    // Not logged in yet: its menu item reads " (connecting)" and cannot be chosen.
    std::vector<CApp::ConnectionMenuItem> menu;
    g_menu = &menu;
    CApp::SetConnectionChooser([](const CApp::ConnectionMenuItem* items, int32_t count, CApp::ConnectionChosen chosen) {
        // Copied, because the items belong to the caller and the test reads them after the call
        // has returned.
        g_menu->assign(items, items + count);
        chosen(g_choice);
    });
    static std::vector<int32_t> s_handles;
    s_handles.clear();
    // A menu choice is the socket's handle plus one, which leaves 0 free to mean that the menu was
    // dismissed.
    g_choice = extra->socket->Handle() + 1;
    CApp::ChooseConnection(1, [](int32_t handle) { s_handles.push_back(handle); });
    EXPECT_TRUE(s_handles.empty());
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_STREQ(menu[1].text, "Far Shard (connecting)");
    EXPECT_TRUE(menu[0].greyed && menu[1].greyed);
    // Takes the place of the shard's confirmation. The same choice that was refused above is now
    // accepted, and the callback gets the handle itself, without the added one.
    extra->socket->SetLoggedIn(true);
    CApp::ChooseConnection(1, [](int32_t handle) { s_handles.push_back(handle); });
    EXPECT_EQ(s_handles, std::vector<int32_t>{extra->socket->Handle()});
    g_choice = 0; // dismissed
    CApp::ChooseConnection(1, [](int32_t handle) { s_handles.push_back(handle); });
    EXPECT_EQ(s_handles.size(), 1u);

    // Selecting the current connection does nothing; another one switches.
    extra->x = 10, extra->y = 20, extra->z = -5;
    CApp::SelectConnection(mainSock->Handle());
    EXPECT_EQ(g_currentSocket, mainSock);
    CApp::SelectConnection(extra->socket->Handle());
    EXPECT_EQ(g_currentSocket, extra->socket);
    EXPECT_EQ(messages.back(), "Switching server!");
    EXPECT_EQ(title, "demo (Far Shard)");
    // The shard puts the player back with speech.
    extraShard.setGamePhase(extra->socket->IsGamePhase());
    ASSERT_TRUE(extraShard.receiveMessage(m));
    EXPECT_EQ(m[0], 0x03);
    // The text starts at byte 8 and carries the x, y and z stored in the connection's record just
    // before the switch.
    EXPECT_EQ(kvtest::fieldText(m, 8, m.size() - 8), "=tp (10 20 -5)");

    // Switching to a shard that has not confirmed its login gives the player serial -1.
    CPlayerMobile* player = new CPlayerMobile(0x1234, 400, 0);
    ASSERT_NE(player, nullptr);
    CObjectManager::SetPlayer(player);
    ShardConnection* back = ShardConnections::FindBySocket(mainSock);
    back->playerSerial = -1;
    // The player had serial 0x1234; the record's -1 reads as 0xFFFFFFFF in the unsigned serial.
    // This also makes the main connection current again for the steps below.
    CApp::SwitchServer(back);
    EXPECT_EQ(player->serial, 0xFFFFFFFFu);

    // Switching from the menu saves what the player leaves on this shard and gives back what
    // it had on the other: walk keys, facet and season; the walk starts afresh.
    const int32_t savedSeason = Season;
    // The key comes first and the slot second: slots 0 to 4 get 1 to 5. The other record gets 11
    // to 15, so a mix-up of the two sets would show.
    for (uint32_t i = 0; i < 5; ++i) player->SetWalkKey(1 + i, int32_t(i));
    CurrentFacet = 2;
    Season = 3;
    for (uint32_t i = 0; i < 5; ++i) extra->walkKeys[i] = 11 + i;
    extra->facet = 1;
    extra->season = 4;
    // Turned on beforehand so that finding it off after the switch proves the walk was reset.
    SetWalkFollowMode(true);
    g_choice = extra->socket->Handle() + 1;
    // A handle of -1 asks through the menu, so the chooser set above answers with g_choice. The
    // item can be chosen because the extra socket was marked logged in earlier.
    CApp::SelectConnection(-1);
    ASSERT_EQ(g_currentSocket, extra->socket);
    EXPECT_EQ(std::vector<uint32_t>(player->walkKeys, player->walkKeys + 5),
              (std::vector<uint32_t>{11, 12, 13, 14, 15}));
    EXPECT_EQ(CurrentFacet, 1);
    EXPECT_EQ(Season, 4);
    EXPECT_FALSE(GetWalkState().followMode);
    EXPECT_EQ(std::vector<uint32_t>(back->walkKeys, back->walkKeys + 5), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(back->facet, 2);
    EXPECT_EQ(back->season, 3);
    // TearDown does not restore the facet or season, so the test does it here.
    CurrentFacet = 0;
    Season = savedSeason;
    // The manager lets go of the player before the release, so it is not left pointing at a
    // released object.
    CObjectManager::SetPlayer(nullptr);
    player->Release();

    // Closing the chosen connection sets its flag; the poll closes and removes it.
    g_choice = extra->socket->Handle() + 1;
    CApp::CloseChosenConnection();
    // The record can still be read here because closing only raises the flag and no poll has run
    // since.
    EXPECT_EQ(extra->closeFlag, 1);
    extraShard.setPump(nullptr);
    g_messages = nullptr;
    g_menu = nullptr;
    kvtest::disconnectClient(main);
}

TEST_F(LoginStages, AFailedExtraConnectionLeavesTheListAtThePoll) {
    kvtest::TestShard main;
    CClientSock* mainSock = kvtest::connectClient(main);
    ASSERT_NE(mainSock, nullptr);
    // The port does not matter, since the connector set below refuses before any network use. The
    // main connection is made before that connector is installed.
    setServer(0, "127.0.0.1", 0x7F000001, 1);
    LoginServerCount = 1;
    LoginServerIndex = 0;
    LoginHandshake::SetConnector([](CClientSock&, uint32_t, uint16_t) { return false; });
    ASSERT_EQ(CApp::ChooseServer(0), 1);
    CApp::OpenShardConnection("Nowhere");
    // The failed connection still counts until the poll, which removes it and leaves the main
    // connection current.
    EXPECT_EQ(ShardConnections::Count(), 2);
    ShardConnections::PollAll();
    EXPECT_EQ(ShardConnections::Count(), 1);
    EXPECT_EQ(g_currentSocket, mainSock);
    kvtest::disconnectClient(main);
}

} // namespace
