// Two accounts in a row in the real client: the first plays, gets mail from the messenger
// server and a status report, opens its paperdoll (the mailbag shows unread mail) and is
// sent back to the main menu by the shard's closing box; the second account logs in
// from there and starts with empty mail (its paperdoll's mailbag shows none) and without
// the first character's remembered statistics (its first status report tells no change).
#include "support/ClientRun.h"
#include "support/FakeMessengerServer.h"
#include "support/TempDir.h"
#include "support/datagen/ConfigFiles.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
using kvtest::FakeMessengerServer;
namespace msg = kvtest::shardmsg;

constexpr uint32_t VK_BACK = 8, VK_DELETE = 0x2E, VK_F9 = 0x78;
constexpr uint32_t FIRST = 0x1234, SECOND = 0x5678;
constexpr int32_t BOX_BUTTON_ART = 1153, MAIL_UNREAD_ART = 4000, MAIL_ART = 4001;

class ReturnToMenuEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        ASSERT_TRUE(kvtest::writeFile(install.file("macros.txt"), "F9 0 0 0\r\nOpen Paperdoll\r\n########\r\n"));
        std::vector<std::string> lines;
        for (const std::string& line : kvtest::demoConfigLines())
            if (line.rfind("AcctID=", 0) != 0) lines.push_back(line);
        lines.push_back("MessengerServer=127.0.0.1:" + std::to_string(messenger.port()));
        lines.push_back("EnableMessenger=on");
        lines.push_back("StatReport=on");
        ASSERT_TRUE(kvtest::writeConfigFile(install.file("kv.cfg"), lines));
        // Each character has a messenger number of its own.
        ASSERT_TRUE(kvtest::writeConfigFile(install.file("Desktop/demo/Kelvarn Demo/Aldric/kv.cfg"),
                                            {"MessengerUserNumber=5"}));
        ASSERT_TRUE(kvtest::writeConfigFile(install.file("Desktop/cyra/Kelvarn Demo/Cyra/kv.cfg"),
                                            {"MessengerUserNumber=9"}));
    }
    void TearDown() override { finish(); }

    bool until(const std::function<bool()>& done) {
        return framesUntil(done, [this] { messenger.poll(5); });
    }
    static msg::StatusFields status(uint32_t serial, uint16_t strength) {
        msg::StatusFields s;
        s.serial = serial;
        s.name = "me";
        s.extended = true;
        s.strength = strength;
        s.dexterity = 20;
        s.intelligence = 30;
        return s;
    }
    // F9 asks for the paperdoll; the shard sends it.
    void openPaperdoll(uint32_t serial, const std::string& title) {
        ASSERT_TRUE(control.key(VK_F9));
        ASSERT_TRUE(control.frames(12));
        const Bytes open = nextWithId(*game, 0x06);
        ASSERT_FALSE(open.empty()) << "no paperdoll request";
        ASSERT_TRUE(game->sendMessage(msg::paperdoll(serial, title)));
        ASSERT_TRUE(control.frames(5));
    }
    // Empties the field with the focus, wherever its caret stands.
    void clearField() {
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(control.key(VK_DELETE));
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(control.key(VK_BACK));
    }
    // The main menu again after a login: both fields emptied of the last account's text,
    // then the road to the shard's character list and into the world.
    void logInAgain(const std::string& account, const std::string& character, uint32_t serial) {
        clearField();
        ASSERT_TRUE(control.key(VK_TAB));
        clearField();
        ASSERT_TRUE(control.text(account));
        ASSERT_TRUE(control.key(VK_TAB));
        ASSERT_TRUE(control.text("pw"));
        ASSERT_TRUE(control.key(VK_RETURN));
        ASSERT_TRUE(shard.login().accept(kWaitMs));
        ASSERT_TRUE(shard.login().readSeed(kWaitMs));
        const Bytes login = next(shard.login());
        ASSERT_FALSE(login.empty());
        ASSERT_EQ(login[0], 0x80);
        EXPECT_EQ(kvtest::fieldText(login, 1, 30), account);
        sendShards();
        ASSERT_TRUE(control.frames(4));
        ASSERT_TRUE(control.key(VK_RETURN));
        ASSERT_EQ(next(shard.login()), (Bytes{0xA0, 0x00, 0x01}));
        relayToGame({{character, ""}});
        if (HasFatalFailure()) return;
        ASSERT_TRUE(control.frames(4));
        ASSERT_TRUE(control.key(VK_RETURN));
        const Bytes play = next(*game);
        ASSERT_FALSE(play.empty());
        ASSERT_EQ(play[0], 0x5D);
        msg::Placement place;
        place.serial = serial;
        place.x = 64;
        place.y = 64;
        ASSERT_TRUE(game->sendMessages(
            {msg::loginConfirm(place), msg::globalLight(0), msg::timeOfDay(12, 0, 0), msg::loginComplete()}));
        ASSERT_TRUE(control.frames(6));
    }

    FakeMessengerServer messenger;
};

TEST_F(ReturnToMenuEndToEnd, TheSecondAccountStartsWithoutTheFirstOnesMailAndStatistics) {
    enterDemoTown();
    ASSERT_FALSE(HasFatalFailure());

    // The first account: unread mail and two status reports (the second tells the change).
    ASSERT_TRUE(until([&] { return messenger.connected(); })) << "the messenger did not connect";
    FakeMessengerServer::ListedMessage unread;
    unread.read = 0;
    ASSERT_TRUE(messenger.sendLine(FakeMessengerServer::listLine({unread})));
    ASSERT_TRUE(until([&] { return log().find("You have a new message.") != std::string::npos; }));
    ASSERT_TRUE(game->sendMessage(msg::mobileStatus(status(FIRST, 50))));
    ASSERT_TRUE(game->sendMessage(msg::mobileStatus(status(FIRST, 51))));
    ASSERT_TRUE(control.frames(4));
    EXPECT_NE(log().find("Your strength has changed by 1.  It is now 51."), std::string::npos);
    openPaperdoll(FIRST, "Aldric");
    shot("first-paperdoll.bmp");
    int x = 0, y = 0;
    EXPECT_TRUE(findArt(MAIL_UNREAD_ART, x, y)) << "the first account's mailbag shows no unread mail";

    // The shard ends the session (a wrong password, 0x53 code 0): its box's Enter takes the
    // player back to the main menu; the logout goes out and the messenger connection closes.
    ASSERT_TRUE(game->sendMessage(msg::errorCode(0)));
    ASSERT_TRUE(control.frames(4));
    shot("closing-box.bmp");
    ASSERT_TRUE(findArt(BOX_BUTTON_ART, x, y)) << "no button on the closing box";
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(control.frames(3));
    EXPECT_EQ(nextWithId(*game, 0x01), (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(until([&] { return !messenger.connected(); })) << "the messenger connection stayed open";
    shot("main-menu-again.bmp");
    ASSERT_TRUE(showsMainMenu());

    // The second account: no mail, and its first report of the statistics tells no change.
    logInAgain("cyra", "Cyra", SECOND);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessage(msg::mobileStatus(status(SECOND, 60))));
    ASSERT_TRUE(control.frames(4));
    EXPECT_EQ(log().find("It is now 60."), std::string::npos) << "the first character's strength was remembered";
    openPaperdoll(SECOND, "Cyra");
    shot("second-paperdoll.bmp");
    EXPECT_TRUE(findArt(MAIL_ART, x, y)) << "the second account's mailbag is missing";
    EXPECT_FALSE(findArt(MAIL_UNREAD_ART, x, y)) << "the second account sees the first one's unread mail";
}

} // namespace
