// The messenger connection against the fake messenger server: the MessengerServer setting
// connects without blocking, lines arrive whole, split over sends or merged into one, the
// client's commands leave as zero-ended lines, a line longer than the input buffer is
// dropped up to its end without stalling what follows, and the server's close leaves the
// connection closed for the reconnect step.
#include "core/Settings.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerStores.h"
#include "net/CGMSSock.h"
#include "support/FakeMessengerServer.h"
#include "support/HookScope.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

namespace {

using kvtest::FakeMessengerServer;

// Gives a test a real client socket already joined to a fake server, and lets until poll the two
// together until a condition holds. Bytes need that polling to arrive, so a test that sends
// something waits through until before it checks the outcome. The server setting, the user number,
// the socket pointer and both stores are globals, which is why SetUp fills or empties them and
// TearDown resets them.
class MessengerConnection : public ::testing::Test {
protected:
    void SetUp() override {
        ClearMessages();
        ClearAddressBook();
        std::snprintf(MessengerServer, sizeof MessengerServer, "127.0.0.1:%u", unsigned(server.port()));
        MessengerUserNumber = 5;
        g_messengerSocket = &sock;
        messengerHooks.showSystemMessage = [](int32_t, int32_t, const char* text) { shown() += text; };
        ASSERT_TRUE(sock.Connect(CGMSSock::MESSENGER_PORT));
        ASSERT_TRUE(sock.IsOpen());
        // Connect returns before the server has accepted, so the test body must not start sending
        // until polling has shown the other end joined.
        ASSERT_TRUE(until([&] { return server.connected(); }));
    }
    void TearDown() override {
        g_messengerSocket = nullptr;
        MessengerServer[0] = 0;
        MessengerUserNumber = -1;
        ClearMessages();
        ClearAddressBook();
        shown().clear();
    }
    // The hook's lambda captures nothing and cannot reach a fixture member. The text therefore
    // gathers in a static, which outlives the test and has to be cleared in TearDown.
    static std::string& shown() {
        static std::string s;
        return s;
    }
    bool until(const std::function<bool()>& done) { return server.pollWith(sock, done); }

    FakeMessengerServer server;
    CGMSSock sock;
    kvtest::HookScope<MessengerHooks> hooks{messengerHooks};
};

TEST_F(MessengerConnection, AFetchRequestBringsTheListAndItsNotice) {
    FakeMessengerServer::ListedMessage unread;
    unread.id = 12;
    unread.read = 0;
    server.setAutoAnswer([&](const std::u16string& command) -> std::vector<std::u16string> {
        if (command == u"/s \r\n") return {FakeMessengerServer::listLine({unread})};
        return {};
    });
    // The prompt makes the client ask with /s, and the automatic answer above turns that into the
    // list.
    ASSERT_TRUE(server.sendLine(u"/p"));
    ASSERT_TRUE(until([] { return MessageCount() == 1; }));
    EXPECT_EQ(server.commands(), std::vector<std::u16string>{u"/s \r\n"});
    EXPECT_EQ(MessageAt(0)->messageId, 12);
    EXPECT_EQ(shown(), "You have a new message.");
    EXPECT_EQ(MessengerState, MESSENGER_LIST_RECEIVED);
}

TEST_F(MessengerConnection, SplitAndMergedLinesAreCutAtTheirZeros) {
    using E = FakeMessengerServer::BookEntry;
    const std::vector<uint8_t> book = FakeMessengerServer::lineBytes(FakeMessengerServer::bookLine({E{u"1@kv", u"A", u"d"}}));
    // A line in three pieces, the middle one cutting a unit in half.
    const size_t third = book.size() / 3 | 1;
    // The | 1 makes the first length odd, so the cut falls inside a two-byte unit: 60 bytes would
    // give 20 | 1 = 21, with the second cut at 42.
    ASSERT_TRUE(server.sendRaw({book.begin(), book.begin() + ptrdiff_t(third)}));
    // Waiting for exactly this many bytes keeps the first piece apart from the next; otherwise the
    // stream could hand both over together.
    ASSERT_TRUE(until([&] { return sock.InputLength() == int(third); }));
    EXPECT_EQ(AddressBookCount(), 0);
    ASSERT_TRUE(server.sendRaw({book.begin() + ptrdiff_t(third), book.begin() + ptrdiff_t(2 * third)}));
    ASSERT_TRUE(server.sendRaw({book.begin() + ptrdiff_t(2 * third), book.end()}));
    ASSERT_TRUE(until([] { return AddressBookCount() == 1; }));
    // Two lines in one send: both act, in order.
    std::vector<uint8_t> merged = FakeMessengerServer::lineBytes(u"/b\r\n<2@kv> \"B\" (e)\n");
    const std::vector<uint8_t> fetch = FakeMessengerServer::lineBytes(u"/p");
    merged.insert(merged.end(), fetch.begin(), fetch.end());
    ASSERT_TRUE(server.sendRaw(merged));
    // The /p stands behind the book in the same send, so once its /s arrives the book has acted
    // too and 2@kv has replaced 1@kv.
    ASSERT_TRUE(until([&] { return server.received(u"/s "); }));
    ASSERT_EQ(AddressBookCount(), 1);
    EXPECT_EQ(AddressBookAt(0)->address, u"2@kv");
    EXPECT_EQ(sock.InputLength(), 0);
}

TEST_F(MessengerConnection, ALineLongerThanTheInputIsDroppedAndTheNextOneActs) {
    kvtest::ReportCapture capture;
    // The text is 3 + 35,000 = 35,003 units, which makes 70,006 bytes before the terminator and
    // the /p joined on behind it.
    std::vector<uint8_t> bytes = FakeMessengerServer::lineBytes(u"/k " + std::u16string(35000, u'x'));
    const std::vector<uint8_t> fetch = FakeMessengerServer::lineBytes(u"/p");
    bytes.insert(bytes.end(), fetch.begin(), fetch.end());
    ASSERT_GT(bytes.size(), 70000u);
    ASSERT_TRUE(server.sendRaw(bytes));
    // The /s answers the /p behind the long line, so its arrival proves that reading resumed at
    // the right zero.
    ASSERT_TRUE(until([&] { return server.received(u"/s "); }));
    EXPECT_TRUE(capture.sawPart("longer than the input buffer was dropped"));
    EXPECT_EQ(server.commands(), std::vector<std::u16string>{u"/s \r\n"});
    EXPECT_TRUE(sock.IsOpen());
}

TEST_F(MessengerConnection, CommandsLeaveAsZeroEndedLinesAndACloseIsSeen) {
    EXPECT_TRUE(SendMessengerCommand(MSG_CMD_BODY, u"12"));
    EXPECT_TRUE(SendMessengerCommand(MSG_CMD_CHAT_LINE, u"7 Ann hi"));
    // A true result comes before delivery; the server has the commands once polling has moved the
    // bytes.
    ASSERT_TRUE(until([&] { return server.commands().size() == 2; }));
    EXPECT_EQ(server.commands(), (std::vector<std::u16string>{u"/r 12\r\n", u"/m 7 Ann hi\r\n"}));
    server.closeClient();
    ASSERT_TRUE(until([&] { return !sock.IsOpen(); }));
    EXPECT_EQ(MessengerState, MESSENGER_NOT_AVAILABLE);
}

// Stands outside the fixture, whose SetUp would already have connected.
TEST(MessengerConnect, WithoutAServerSettingNothingIsOpened) {
    struct Case {
        const char* setting;
        bool opened;
    };
    kvtest::ReportCapture capture;
    // The last port is above 65,535. Cut to 16 bits it would become 4,464 and look usable, so it
    // has to be refused as a number.
    for (const Case c : {Case{"", false}, Case{"127.0.0.1:0", false}, Case{"127.0.0.1:x", false},
                         Case{"127.0.0.1:70000", false}}) {
        SCOPED_TRACE(c.setting);
        std::strcpy(MessengerServer, c.setting);
        CGMSSock s;
        s.Connect(CGMSSock::MESSENGER_PORT);
        EXPECT_EQ(s.IsOpen(), c.opened);
    }
    MessengerServer[0] = 0;
}

} // namespace
