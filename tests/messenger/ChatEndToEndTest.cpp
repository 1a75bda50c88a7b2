// The player chat in the real client: taken into the demo town through the login screens,
// the shard opens the chat window (event 1005) with a conference; the conference is picked
// from the drop-down (0xB3 "b" with the quoted name), a typed line leaves as 0xB3 "a" with
// the user's language code, another user's line (event 37) shows in the frame, and closing
// the window says "X". The paperdoll's chat button asks the shard for the chat (the 64-byte
// 0xB5 with no name), whose answer opens the window. The frames are kept as BMP files.
#include "ingame/CPaperdollGump.h"
#include "support/ClientRun.h"
#include "support/testshard/ChatMessages.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
    return out;
}

class ChatEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        enterDemoTown();
    }
    void TearDown() override { finish(); }

    // The client's next chat command, other messages passed over.
    msg::ChatCommand command() {
        const Bytes m = nextWithId(*game, 0xB3);
        if (m.empty()) ADD_FAILURE() << "no chat command";
        return m.empty() ? msg::ChatCommand{} : msg::readChatCommand(m);
    }
};

TEST_F(ChatEndToEnd, ConferenceLineAndLeaving) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessages({msg::chatEvent(1005, "enu", u"Brenna", u""),
                                    msg::chatEvent(1000, "enu", u"Tavern", u"0")}));
    ASSERT_TRUE(control.frames(5));
    shot("chat-open.bmp");

    // The conference header opens the drop-down; its second item is the conference.
    tap(230, 12);
    shot("chat-menu.bmp");
    tap(40, 24 + 18 + 9);
    msg::ChatCommand c = command();
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.letter, u'b');
    EXPECT_EQ(narrow(c.argument), "\"Tavern\"");

    ASSERT_TRUE(game->sendMessages({msg::chatEvent(1009, "enu", u"Tavern", u""),
                                    msg::chatEvent(1006, "enu", u"0Aldric", u"")}));
    ASSERT_TRUE(control.frames(5));
    const std::vector<uint32_t> before = framePixels("chat-joined.bmp");

    // The input line has the focus after the pick.
    ASSERT_TRUE(control.text("hello"));
    ASSERT_TRUE(control.key(VK_RETURN));
    c = command();
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.letter, u'a');
    EXPECT_EQ(narrow(c.argument), "hello");
    EXPECT_EQ(c.language.size(), 3u) << c.language;

    // Another user's line arrives in the text pane, at its bottom.
    ASSERT_TRUE(game->sendMessage(msg::chatEvent(37, "enu", u"0Aldric", u"hello to you")));
    ASSERT_TRUE(control.frames(5));
    const std::vector<uint32_t> after = framePixels("chat-line.bmp");
    EXPECT_GT(changedIn(before, after, 20, 300, 440, 360), 20);
    EXPECT_EQ(changedIn(before, after, 460, 100, 636, 470), 0);

    // The close button (top right) leaves the chat.
    tap(629, 12);
    c = command();
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.letter, u'X');
    EXPECT_EQ(narrow(c.argument), "");
    shot("chat-closed.bmp");
}

TEST_F(ChatEndToEnd, ThePaperdollsChatButtonOpensTheChat) {
    ASSERT_FALSE(HasFatalFailure());
    constexpr int32_t CHAT_BUTTON_ART = 2018;
    // The shard offers the chat (feature bit 1) and opens the player's paperdoll.
    ASSERT_TRUE(game->sendMessages({msg::featureFlags(1), msg::paperdoll(0x1234, "Aldric")}));
    int px = 0, py = 0;
    bool shown = false;
    for (int i = 0; i < 50 && !shown; ++i) {
        shot("chat-paperdoll.bmp");
        shown = findArt(CPaperdollGump::ART, px, py);
    }
    ASSERT_TRUE(shown) << "no paperdoll";
    // The chat button of the column, at (185, 179) in the paperdoll.
    const int bx = px + 185, by = py + 179;
    ASSERT_TRUE(showsArt(bx + 4, by + 4, CHAT_BUTTON_ART)) << "no chat button on the paperdoll";
    const std::vector<uint32_t> before = framePixels("chat-before.bmp");

    tap(bx + 8, by + 6);
    const Bytes request = nextWithId(*game, 0xB5);
    ASSERT_FALSE(request.empty()) << "the chat button sent nothing";
    const msg::OpenChat open = msg::readOpenChat(request);
    EXPECT_TRUE(open.ok);
    EXPECT_EQ(open.name, u"");

    // The shard's answer opens the chat window over the view.
    ASSERT_TRUE(game->sendMessages(msg::chatAnswers(request)));
    ASSERT_TRUE(control.frames(5));
    shot("chat-from-button.bmp");
    const std::vector<uint32_t> after = framePixels("chat-from-button.bmp");
    EXPECT_GT(changedIn(before, after, 0, 0, control.width(), 40), 1000) << "no chat window";
}

} // namespace
