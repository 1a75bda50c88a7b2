// The front end's callbacks without a screen of their own: the return to the main menu
// (every connection logs out before it goes, the program is left as at a fresh start), the
// deferred end of the login, and the server-list fetch against a fake service.
#include "core/AppState.h"
#include "core/Settings.h"
#include "frontend/FrontEndCallbacks.h"
#include "frontend/FrontEndHooks.h"
#include "frontend/LoginScreens.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerStores.h"
#include "net/CClientSock.h"
#include "net/CGMSSock.h"
#include "net/LoginHooks.h"
#include "net/LoginState.h"
#include "net/ProtocolConstants.h"
#include "net/ShardConnection.h"
#include "platform/Net.h"
#include "support/FakeMessengerServer.h"
#include "support/FrontEndDataFolder.h"
#include "support/HookScope.h"
#include "support/TempDir.h"
#include "support/testshard/TestShard.h"
#include "support/ui/TestGumps.h"
#include "ui/CGump.h"
#include "ui/CGumpManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using kvtest::Bytes;

// Text of the hook calls in the order they came. Tests compare the whole vector, so a wrong order
// or a repeated call fails too. It sits at file scope because the hooks are plain function
// pointers, whose lambdas can't capture the fixture.
std::vector<std::string> g_calls;
void (*s_endSession)() = nullptr;

class FrontEndCallbacks : public ::testing::Test {
protected:
    // As members, both scopes are built before SetUp assigns any hook and destroyed after TearDown
    // has run.
    kvtest::HookScope<FrontEndHooks> frontEnd{frontEndHooks};
    kvtest::HookScope<LoginHooks> login{loginHooks};
    void SetUp() override {
        g_calls.clear();
        kvtest::resetGumps();
        frontEndHooks.setWindowTitle = [](const char* t) { g_calls.push_back(std::string("title:") + t); };
        frontEndHooks.resetWorld = [] { g_calls.push_back("resetWorld"); };
        // The session's own list runs as wired: it is recorded, not replaced.
        s_endSession = frontEndHooks.endSession;
        // The hook saved above must be the wired one. Were this lambda still installed from an
        // earlier test, s_endSession would point to it and it would call itself without end.
        frontEndHooks.endSession = [] {
            g_calls.push_back("endSession");
            s_endSession();
        };
        frontEndHooks.clearBackBuffer = [] { g_calls.push_back("clearBackBuffer"); };
        frontEndHooks.setWindowClientSize = [](int32_t, int32_t, int32_t w, int32_t h) {
            g_calls.push_back("size:" + std::to_string(w) + "x" + std::to_string(h));
        };
    }
    void TearDown() override {
        ShardConnections::DeleteAll();
        // After a return to the main menu the current socket is owned by ShardConnections, so it
        // is only forgotten here, not deleted a second time.
        g_currentSocket = nullptr;
        g_reconnectWanted = false;
        AppState::inWorld = false;
        LoginState::Reset();
        delete g_messengerSocket;
        g_messengerSocket = nullptr;
        kvtest::resetGumps();
        // Cleared so that a later test finds a menu here only if that test made one.
        FrontEnd::mainMenuGump = nullptr;
    }
};

// A connection of the list, connected to a shard and named.
CClientSock* connectTo(kvtest::TestShard& shard, const char* name, bool listed) {
    // Both ends run on this one thread, so the client connects first and the shard accepts
    // afterwards. The seed is consumed here, which makes the logout the first message a test
    // reads. `name` is used only when `listed` is true, so nullptr is fine otherwise. The checks
    // are EXPECT because ASSERT can't be used in a function that returns a value.
    CClientSock* socket = ShardConnections::Create();
    EXPECT_TRUE(socket->Connect(shard.address(), shard.port()));
    if (listed) ShardConnections::Add(socket, name);
    EXPECT_TRUE(shard.accept());
    EXPECT_TRUE(shard.readSeed());
    return socket;
}

TEST_F(FrontEndCallbacks, ReturnToMainMenuLogsOutEveryConnectionAndStartsAfresh) {
    // Two listed shard connections and a current connection outside the list: each gets
    // the logout before it closes, and each is deleted once.
    kvtest::TestShard first, second, current;
    connectTo(first, "Alpha", true);
    connectTo(second, "Beta", true);
    g_currentSocket = connectTo(current, nullptr, false);
    AppState::inWorld = true;
    g_reconnectWanted = true;
    LoginState::gameLoginSent = true;
    // Both names are filled first, so that finding them empty later proves they were cleared.
    std::snprintf(ServerName, sizeof ServerName, "Alpha");
    std::snprintf(PlayerName, sizeof PlayerName, "Aldric");

    ReturnToMainMenu(nullptr);

    for (kvtest::TestShard* shard : {&first, &second, &current}) {
        SCOPED_TRACE(shard == &first ? "first" : shard == &second ? "second" : "current");
        Bytes m;
        // Reading the logout before checking for the close proves the order: the message must
        // arrive on a connection that then ends.
        ASSERT_TRUE(shard->receiveMessage(m, 2000));
        EXPECT_EQ(m, (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
        EXPECT_TRUE(shard->peerClosed(2000));
    }
    // Count covers the listed connections only: it is 0 here although the new, closed current
    // socket is owned as well.
    EXPECT_EQ(ShardConnections::Count(), 0);
    ASSERT_NE(g_currentSocket, nullptr);
    EXPECT_FALSE(g_currentSocket->IsOpen());
    EXPECT_TRUE(ShardConnections::Owns(g_currentSocket));
    EXPECT_FALSE(AppState::inWorld);
    EXPECT_FALSE(g_reconnectWanted);
    EXPECT_FALSE(LoginState::gameLoginSent);
    EXPECT_STREQ(ServerName, "");
    EXPECT_STREQ(PlayerName, "");
    ASSERT_NE(g_messengerSocket, nullptr);
    ASSERT_NE(FrontEnd::mainMenuGump, nullptr);
    EXPECT_EQ(CGumpManager::topGump, FrontEnd::mainMenuGump);
    // The new main menu sizes the window too.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"endSession", "resetWorld", "title:", "size:640x480",
                                                 "clearBackBuffer", "size:640x480"}));
}

TEST_F(FrontEndCallbacks, ReturnToMainMenuForgetsTheAccountsMailContactsNumberAndStatus) {
    // The first account's mail, contacts, messenger number and remembered statistics.
    MessengerUserNumber = 5;
    kvtest::FakeMessengerServer::ListedMessage unread;
    unread.read = 0;
    // The lines go straight to the text handler, so no messenger connection is needed.
    HandleMessengerText(kvtest::FakeMessengerServer::listLine({unread}));
    HandleMessengerText(kvtest::FakeMessengerServer::bookLine({{u"7@kv", u"Bob", u"friend"}}));
    CPlayerMobile* player = new CPlayerMobile(0x1234, 400, 0);
    CObjectManager::SetPlayer(player);
    // Values other than -1, so that the check after the return shows a real change. That check
    // walks the whole array, not just these three words.
    player->statusWords[0] = 50, player->statusWords[1] = 40, player->statusWords[2] = 30;
    ASSERT_EQ(MessageCount(), 1);
    ASSERT_EQ(AddressBookCount(), 1);
    ASSERT_EQ(CountUnreadMessages(), 1);
    ASSERT_NE(MessengerOwnAddress().find(u"5@"), std::u16string::npos);

    ReturnToMainMenu(nullptr);

    EXPECT_EQ(MessageCount(), 0);
    EXPECT_EQ(AddressBookCount(), 0);
    EXPECT_EQ(CountUnreadMessages(), 0);
    EXPECT_EQ(MessengerUserNumber, -1);
    EXPECT_EQ(MessengerOwnAddress().find(u"5@"), std::u16string::npos);
    for (int32_t word : player->statusWords) EXPECT_EQ(word, -1);
    // The player is still read after the return, which works because resetWorld only records its
    // call in this fixture. The manager lets go of the pointer before the object is released.
    CObjectManager::SetPlayer(nullptr);
    player->Release();
}

TEST(PercentEncode, KeepsUnreservedCharactersAndEncodesTheRest) {
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"a b&c", "a%20b%26c"}, {"demo", "demo"}, {"A-z_0.9~", "A-z_0.9~"},
        {"?=/#%", "%3F%3D%2F%23%25"}, {"\xe9", "%E9"}, {"", ""},
    };
    // The byte 0xE9 must give %E9, so it has to be read as unsigned even where plain char is
    // signed.
    for (const auto& c : cases) {
        char out[64];
        EXPECT_TRUE(PercentEncode(c.text, out, sizeof out)) << c.text;
        EXPECT_STREQ(out, c.encoded) << c.text;
    }
    // "a b" becomes "a%20b", which needs 6 bytes with its terminator. With only 4 the call fails
    // and leaves an empty string, not a cut-off escape.
    char small[4];
    EXPECT_FALSE(PercentEncode("a b", small, sizeof small));
    EXPECT_STREQ(small, "");
}

// A fake server-list service on 127.0.0.1: takes one request and answers with `body`,
// closing afterwards unless told to stay open.
class FakeListService {
public:
    FakeListService(std::string body, bool closeAfter) : m_body(std::move(body)), m_close(closeAfter) {
        m_listener = plat::netTcpSocket();
        plat::netSetReuseAddress(m_listener);
        // Port 0 lets the system pick a free port, which netLocalPort then reads back.
        EXPECT_TRUE(plat::netBind(m_listener, 0x7F000001, 0));
        EXPECT_TRUE(plat::netListen(m_listener, 1));
        m_port = plat::netLocalPort(m_listener);
        // Started last, when the listener and every member are ready: serve uses m_stop and
        // m_request, which are declared after m_thread.
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeListService() {
        m_stop = true;
        m_thread.join();
        plat::netClose(m_listener);
    }
    uint16_t port() const { return m_port; }
    // Call it after the fetch: an earlier stop can end serve before it accepts. The join makes
    // m_request readable without a lock, and the empty thread gives the destructor something to
    // join.
    std::string request() {
        m_stop = true;
        m_thread.join();
        m_thread = std::thread([] {});
        return m_request;
    }

private:
    void serve() {
        plat::NetReady ready;
        // Short waits let a stop be noticed soon, so a service nobody calls doesn't hold up the
        // join.
        for (int i = 0; i < 200 && !m_stop; ++i)
            if (plat::netWait(m_listener, true, false, 20, ready) > 0 && ready.readable) break;
        if (m_stop) return;
        int client = plat::netAccept(m_listener);
        if (client < 0) return;
        char block[256];
        // A request may come in pieces. Searching all the text so far finds the blank line even
        // when it is split between two reads.
        while (m_request.find("\r\n\r\n") == std::string::npos) {
            if (plat::netWait(client, true, false, 2000, ready) <= 0) break;
            int n = plat::netRecv(client, block, sizeof block);
            if (n <= 0) break;
            m_request.append(block, size_t(n));
        }
        // The list goes out bare, with no status line, headers or length, so only the close tells
        // the client that it is complete.
        plat::netSend(client, m_body.data(), int(m_body.size()));
        while (!m_close && !m_stop) plat::netWait(client, true, false, 20, ready);
        plat::netClose(client);
    }
    std::string m_body;
    bool m_close;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::string m_request;
};

class ServerListFetch : public FrontEndCallbacks {
protected:
    kvtest::TempDir dir;
    void SetUp() override {
        // The base comes first: it empties g_calls and installs the shared recorders.
        FrontEndCallbacks::SetUp();
        kvtest::useFrontEndDataFolder(dir.path());
        // The comma expression records the call and then returns 1.
        frontEndHooks.chooseServer = [] { return g_calls.push_back("chooseServer"), 1; };
        frontEndHooks.openShardConnection = [](const char* n) { g_calls.push_back(std::string("open:") + n); };
        frontEndHooks.showSystemMessage = [](int32_t, int32_t, const char* t) {
            g_calls.push_back(std::string("say:") + t);
        };
        ProtocolSettings s = ProtocolConstants::get();
        std::snprintf(s.serverListHost, sizeof s.serverListHost, "127.0.0.1");
        std::snprintf(s.serverListUser, sizeof s.serverListUser, "kv list");
        ProtocolConstants::set(s);
        LoginState::CopyText(LoginState::accountName, sizeof LoginState::accountName, "a b&c");
    }
    void TearDown() override {
        ProtocolConstants::reset();
        SetServerListPort(0);
        SetServerListLimits(64 * 1024, 5000);
        FrontEndCallbacks::TearDown();
    }
};

TEST_F(ServerListFetch, ServiceListOpensAConnectionPerShardLine) {
    const std::string tooLong(300, 'x');
    // Five lines, two shards: the comment, the empty line and the 300-character line are skipped,
    // and Beta loses its trailing blank and tab.
    FakeListService service("Alpha\r\n# a comment\r\n\r\n" + tooLong + "\nBeta \t\r\n", true);
    SetServerListPort(service.port());
    EXPECT_EQ(FetchServerList(nullptr), 2);
    EXPECT_EQ(service.request(), "GET /~kv%20list/login.pl?acctname=a%20b%26c\r\n\r\n");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"chooseServer", "open:Alpha", "open:Beta"}));
    EXPECT_EQ(kvtest::readFile(dir.file("servers.tmp")).substr(0, 7), "Alpha\r\n");
}

TEST_F(ServerListFetch, AFileOfTheDataFolderIsUsedWithoutTheService) {
    // The longest name taken has 254 characters; 255 is skipped. Delta counts although no newline
    // ends it.
    dir.write("servers.txt", "Gamma\n#x\n" + std::string(254, 'y') + "\n" + std::string(255, 'z') + "\nDelta");
    EXPECT_EQ(FetchServerList(nullptr), 3);
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[1], "open:Gamma");
    EXPECT_EQ(g_calls[2], "open:" + std::string(254, 'y'));
    EXPECT_EQ(g_calls[3], "open:Delta");
}

TEST_F(ServerListFetch, AServiceThatNeverClosesEndsAtTheCap) {
    FakeListService service("Alpha\nBeta\n", false);
    SetServerListPort(service.port());
    // A short time limit, as this service stays open until it is stopped. The lines received by
    // then still count.
    SetServerListLimits(64 * 1024, 300);
    EXPECT_EQ(FetchServerList(nullptr), 2);
    // A list over the byte cap keeps only what fits.
    FakeListService big("Alpha\n" + std::string(100, '#') + "\nBeta\n", true);
    SetServerListPort(big.port());
    // Ten bytes hold "Alpha\n" (6) and four of the # characters, so Beta is never reached.
    SetServerListLimits(10, 5000);
    g_calls.clear();
    EXPECT_EQ(FetchServerList(nullptr), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"chooseServer", "open:Alpha"}));
}

TEST_F(ServerListFetch, AnUnwritableDataFolderEndsTheFetch) {
    frontEndHooks.dataPath = [](const char* name) {
        // Static, so that the returned pointer outlives the call; the next call overwrites it.
        static std::string path;
        path = std::string("/nonexistent-folder-kv/") + name;
        return path.c_str();
    };
    EXPECT_EQ(FetchServerList(nullptr), 0);
    // The message is the only call: the fetch ends before a server is chosen or a connection
    // opened.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"say:Unable to create servers.tmp!"}));
}

} // namespace
