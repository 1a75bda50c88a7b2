// The messenger in the real client: the client in the demo world connects to the fake
// messenger server of the MessengerServer setting; a fetch request brings the list
// request, a game master's chat request is confirmed with Yes and opens the chat window
// (command 10), a typed line leaves as command 12, the game master's line shows, and the end
// of the session closes the window (command 11). The shard's help-queue entry opens the entry
// box, whose menu sends a resolution as two text commands. The player's paperdoll shows in its
// mailbag whether unread mail waits.
#include "support/ClientRun.h"
#include "support/FakeMessengerServer.h"
#include "support/datagen/ConfigFiles.h"
#include "support/testshard/ChatMessages.h"
#include "support/testshard/WorldMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
using kvtest::FakeMessengerServer;
namespace msg = kvtest::shardmsg;

class MessengerEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        if (!macros.empty()) {
            ASSERT_TRUE(kvtest::writeFile(install.file("macros.txt"), macros));
        }
        std::vector<std::string> lines;
        for (const std::string& line : kvtest::demoConfigLines())
            if (line.rfind("AcctID=", 0) != 0) lines.push_back(line);
        lines.push_back("MessengerServer=127.0.0.1:" + std::to_string(messenger.port()));
        lines.push_back("MessengerUserNumber=5");
        for (const std::string& line : extraLines) lines.push_back(line);
        ASSERT_TRUE(kvtest::writeConfigFile(install.file("kv.cfg"), lines));
        msg::Placement place;
        place.serial = 0x1234;
        place.x = 64;
        place.y = 64;
        enterWorld(place);
    }
    void TearDown() override { finish(); }

    // Polls the messenger server, letting the client run frames, until the condition holds.
    bool until(const std::function<bool()>& done) {
        return framesUntil(done, [this] { messenger.poll(5); });
    }
    // The client's next text command (0x12) on the game connection, other messages passed over.
    msg::TextCommand textCommand() {
        const Bytes m = nextWithId(*game, 0x12);
        if (m.empty()) ADD_FAILURE() << "no text command";
        return m.empty() ? msg::TextCommand{} : msg::readTextCommand(m);
    }

    FakeMessengerServer messenger;
    std::vector<std::string> extraLines;
    std::string macros;
};

// The messenger enabled, and F9 a macro that opens the mailbox.
class MailboxEndToEnd : public MessengerEndToEnd {
protected:
    static constexpr uint32_t VK_F9 = 0x78;
    MailboxEndToEnd() {
        extraLines.push_back("EnableMessenger=on");
        macros = "F9 0 0 0\r\nOpen Mail\r\n########\r\n";
    }
};

TEST_F(MessengerEndToEnd, ListChatAndHelpQueue) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(until([&] { return messenger.connected(); })) << "the client did not connect";
    ASSERT_TRUE(messenger.sendLine(u"/p"));
    ASSERT_TRUE(until([&] { return messenger.received(u"/s "); }));
    FakeMessengerServer::ListedMessage unread;
    unread.read = 0;
    ASSERT_TRUE(messenger.sendLine(FakeMessengerServer::listLine({unread})));
    ASSERT_TRUE(control.frames(5));
    EXPECT_NE(log().find("You have a new message."), std::string::npos);

    // The chat request, its confirmation's Yes, and the window's announcement.
    ASSERT_TRUE(messenger.sendLine(u"/i\r\n7 Ann"));
    ASSERT_TRUE(control.frames(5));
    shot("gm-request.bmp");
    // The confirmation (150 x 100) is centred; its Yes sits at its lower left.
    tap(245 + 25 + 15, 190 + 100 - 36 + 8);
    ASSERT_TRUE(until([&] { return messenger.received(u"/i "); }));
    EXPECT_EQ(messenger.commands().back(), u"/i 7 Ann\r\n");
    shot("gm-chat.bmp");

    // A click in the text pane gives the input line the focus; the typed line goes out.
    tap(300, 200);
    ASSERT_TRUE(control.text("hello"));
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(until([&] { return messenger.received(u"/m "); }));
    EXPECT_EQ(messenger.commands().back(), u"/m 7 Ann hello\r\n");

    const std::vector<uint32_t> before = framePixels("gm-before.bmp");
    ASSERT_TRUE(messenger.sendLine(u"/m\r\n7 Ann How can I help?"));
    ASSERT_TRUE(control.frames(5));
    const std::vector<uint32_t> after = framePixels("gm-line.bmp");
    EXPECT_GT(changedIn(before, after, 20, 30, 620, 360), 20);

    ASSERT_TRUE(messenger.sendLine(u"/e\r\n7 Ann"));
    ASSERT_TRUE(until([&] { return messenger.received(u"/e "); }));
    EXPECT_EQ(messenger.commands().back(), u"/e 7 Ann\r\n");

    // The help-queue entry opens its box; the menu's first resolution closes it.
    ASSERT_TRUE(game->sendMessage(msg::helpQueueEntry(msg::HelpEntry{})));
    ASSERT_TRUE(control.frames(5));
    shot("gm-queue.bmp");
    resolveHelpCall("gm-queue-menu.bmp");
    msg::TextCommand c = textCommand();
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.type, 107);
    EXPECT_EQ(c.text, "vislist 0");
    c = textCommand();
    EXPECT_EQ(c.type, 219);
    EXPECT_EQ(c.text, "0");
}

// The macro opens the mailbox, which asks for the list; the list's group expands under a
// click, a message is selected and a second click asks for its body; closing the mailbox
// tells the server.
TEST_F(MailboxEndToEnd, TheMailboxAsksForTheListOpensAMessageAndTellsItsClose) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(until([&] { return messenger.connected(); })) << "the client did not connect";
    ASSERT_TRUE(control.key(VK_F9));
    ASSERT_TRUE(control.frames(12));
    ASSERT_TRUE(until([&] { return messenger.received(u"/s "); })) << "the mailbox did not ask for the list";
    FakeMessengerServer::ListedMessage first, second;
    first.id = 3, second.id = 4;
    second.fromName = u"Cy";
    ASSERT_TRUE(messenger.sendLine(FakeMessengerServer::listLine({first, second})));
    ASSERT_TRUE(control.frames(5));
    shot("mailbox.bmp");

    // The mailbox stands at (120, 90); its list box 10 pixels in and 41 down (the frame's
    // 36-pixel title row), the rows below the box's 16-pixel frame and the headings' row.
    constexpr int ROW_X = 120 + 10 + 16 + 40, HEADER_Y = 90 + 41 + 16 + 18 + 9;
    tap(ROW_X, HEADER_Y);
    shot("mailbox-expanded.bmp");
    tap(ROW_X, HEADER_Y + 18);
    ASSERT_TRUE(control.frames(15)); // past the double-click time: the next click is a new one
    tap(ROW_X, HEADER_Y + 18);
    ASSERT_TRUE(until([&] { return messenger.received(u"/r "); })) << "the open message was not asked for";
    EXPECT_EQ(messenger.commands().back(), u"/r 3\r\n");

    // The close button at the title's right end.
    tap(120 + 400 - 20 - 14 + 4, 90 + 12 + 4);
    ASSERT_TRUE(until([&] { return messenger.received(u"/y "); })) << "closing was not told";
}

// The player's paperdoll shows the mailbag as art 4000 while a listed message is unread and
// as art 4001 once the list holds none unread.
TEST_F(MailboxEndToEnd, ThePaperdollsMailbagShowsWhetherUnreadMailWaits) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(until([&] { return messenger.connected(); })) << "the client did not connect";
    ASSERT_TRUE(game->sendMessage(msg::paperdoll(0x1234, "Aldric")));
    ASSERT_TRUE(control.frames(5));
    // The mailbag stands at (80, 4) in the paperdoll (other arts of the paperdoll may share
    // its colours: only its place is looked at).
    int x = 0, y = 0;
    shot("mailbag-read.bmp");
    ASSERT_TRUE(findArt(2000, x, y)) << "no paperdoll";
    const int bagX = x + 80 + 4, bagY = y + 4 + 4;
    ASSERT_TRUE(showsArt(bagX, bagY, 4001)) << "the paperdoll shows no mailbag";
    EXPECT_FALSE(showsArt(bagX, bagY, 4000));

    ASSERT_TRUE(messenger.sendLine(u"/p"));
    ASSERT_TRUE(until([&] { return messenger.received(u"/s "); }));
    FakeMessengerServer::ListedMessage message;
    message.read = 0;
    ASSERT_TRUE(messenger.sendLine(FakeMessengerServer::listLine({message})));
    ASSERT_TRUE(control.frames(5));
    shot("mailbag-unread.bmp");
    EXPECT_TRUE(showsArt(bagX, bagY, 4000)) << "unread mail: the mailbag is not art 4000";
    EXPECT_FALSE(showsArt(bagX, bagY, 4001));

    message.read = 1;
    ASSERT_TRUE(messenger.sendLine(FakeMessengerServer::listLine({message})));
    ASSERT_TRUE(control.frames(5));
    shot("mailbag-all-read.bmp");
    EXPECT_TRUE(showsArt(bagX, bagY, 4001)) << "all read: the mailbag is not art 4001";
    EXPECT_FALSE(showsArt(bagX, bagY, 4000));
}

} // namespace
