// The real client, started headless on a demo install folder and driven through its control
// channel, against the scripted test shard: what the shard receives at each screen and what
// the presented frames show. The frames are kept as BMP files in the test's folder (and, when
// KV_SHOTS names a folder, copied there for a person to look at).
#include "platform/Net.h"
#include "support/ClientRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;

const std::vector<msg::Character> kThree{{"Aldric", ""}, {"Brenna", "rose"}, {"Cora", ""}};

class LoginRoad : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override { prepare(); }
    void TearDown() override { finish(); }
};

TEST_F(LoginRoad, FromTheMainMenuIntoTheWorld) {
    start();
    shot("01-main-menu.bmp");
    EXPECT_TRUE(showsMainMenu());
    EXPECT_TRUE(showsArt(ARROW_X, ARROW_Y, 5540));
    EXPECT_TRUE(showsArt(64, 396, 5510)); // the intro button of the account panel

    Bytes login;
    logIn("demo", "hush-42", login);
    EXPECT_EQ(kvtest::fieldText(login, 1, 30), "demo");
    EXPECT_EQ(kvtest::fieldText(login, 31, 30), "hush-42");
    shot("02-verifying.bmp");
    EXPECT_TRUE(showsArt(190, 290, 2604)); // the progress box

    sendShards();
    shot("03-shards.bmp");
    EXPECT_TRUE(showsArt(300, 200, 3504));
    EXPECT_FALSE(showsMainMenu());
    // The forward arrow chooses the default shard (the first: LastServerID is not listed).
    tap(ARROW_X, ARROW_Y);
    Bytes choice = next(shard.login());
    ASSERT_EQ(choice, (Bytes{0xA0, 0x00, 0x01}));

    relayToGame(kThree);
    shot("04-characters.bmp");
    EXPECT_TRUE(showsArt(185, 300, 2604));

    // Delete the third: the question, yes, 0x83 with its index; the shard answers the new list.
    tap(SLOT_X, slotY(2));
    tap(448, 362);
    shot("05-delete-question.bmp");
    tap(260, 292);
    Bytes del = next((*game));
    ASSERT_FALSE(del.empty());
    EXPECT_EQ(del[0], 0x83);
    EXPECT_EQ(kvtest::field32(del, 31), 2u);
    EXPECT_EQ(kvtest::fieldText(del, 1, 30), "");
    ASSERT_TRUE((*game).sendMessage(msg::characterUpdate({kThree[0], kThree[1]})));

    // Brenna has a password: "Play as Brenna?" first.
    tap(SLOT_X, slotY(1));
    tap(ARROW_X, ARROW_Y);
    shot("06-play-question.bmp");
    EXPECT_TRUE(showsArt(121 + 300, 102 + 220, 1140));
    ASSERT_TRUE(control.text("rose"));
    ASSERT_TRUE(control.key(VK_RETURN));
    Bytes play = next((*game));
    ASSERT_FALSE(play.empty());
    EXPECT_EQ(play[0], 0x5D);
    EXPECT_EQ(kvtest::fieldText(play, 5, 30), "Brenna");
    EXPECT_EQ(kvtest::fieldText(play, 35, 30), "");
    EXPECT_EQ(kvtest::field32(play, 65), 1u);

    msg::Placement place;
    place.serial = 0x1234;
    place.x = 64;
    place.y = 64;
    ASSERT_TRUE((*game).sendMessages(
        {msg::loginConfirm(place), msg::globalLight(0), msg::timeOfDay(12, 0, 0), msg::loginComplete()}));
    shot("07-world.bmp");
    EXPECT_FALSE(showsMainMenu());
    EXPECT_FALSE(showsArt(185, 300, 2604));
    // The demo town around the player fills the view.
    EXPECT_GT(litPixels(), 640 * 480 * 3 / 4);
    EXPECT_NE(settings().find("DefaultChar=1"), std::string::npos);
    EXPECT_NE(settings().find("AcctID=demo"), std::string::npos);
    // Typed passwords are in no log and no settings file.
    for (const std::string& secret : {std::string("hush-42"), std::string("rose")}) {
        EXPECT_EQ(log().find(secret), std::string::npos) << secret;
        EXPECT_EQ(settings().find(secret), std::string::npos) << secret;
    }
}

TEST_F(LoginRoad, EveryBackStepLeadsBackWithTheRightGoodbye) {
    start();
    Bytes login;
    logIn("demo", "pw", login);
    sendShards();
    ASSERT_TRUE(control.frames(4));
    // The shard list's back arrow: the login connection closes, the main menu returns.
    tap(BACK_X, ARROW_Y);
    EXPECT_TRUE(shard.login().peerClosed(kWaitMs));
    shot("11-back-to-menu.bmp");
    EXPECT_TRUE(showsMainMenu());

    // Again, the saved account in its field: only the password is typed.
    tap(430, 398);
    ASSERT_TRUE(control.text("pw"));
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(shard.login().accept(kWaitMs));
    ASSERT_TRUE(shard.login().readSeed(kWaitMs));
    login = next(shard.login());
    ASSERT_FALSE(login.empty());
    EXPECT_EQ(kvtest::fieldText(login, 1, 30), "demo");
    sendShards();
    // Enter chooses the default shard.
    ASSERT_TRUE(control.frames(4));
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_EQ(next(shard.login()), (Bytes{0xA0, 0x00, 0x01}));
    relayToGame(kThree);
    ASSERT_TRUE(control.frames(4));

    // The character list's back arrow logs in again on a new login connection.
    tap(BACK_X, ARROW_Y);
    EXPECT_TRUE((*game).peerClosed(kWaitMs));
    ASSERT_TRUE(shard.login().accept(kWaitMs));
    ASSERT_TRUE(shard.login().readSeed(kWaitMs));
    login = next(shard.login());
    ASSERT_FALSE(login.empty());
    EXPECT_EQ(login[0], 0x80);
    EXPECT_EQ(kvtest::fieldText(login, 31, 30), "pw");
    sendShards();
    ASSERT_TRUE(control.frames(4));
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_EQ(next(shard.login()), (Bytes{0xA0, 0x00, 0x01}));
    relayToGame(kThree);
    ASSERT_TRUE(control.frames(4));

    // Escape on the list: the logout goes out before the connection closes.
    ASSERT_TRUE(control.key(VK_ESCAPE));
    EXPECT_EQ(next((*game)), (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE((*game).peerClosed(kWaitMs));
    shot("12-escape-to-menu.bmp");
    EXPECT_TRUE(showsMainMenu());
}

TEST_F(LoginRoad, RefusedLoginAndALostShard) {
    start();
    Bytes login;
    logIn("demo", "wrong", login);
    ASSERT_TRUE(shard.login().sendMessage(msg::loginRefused(0)));
    shot("21-refused.bmp");
    EXPECT_NE(log().find("Either the Account Name or Password you provided were incorrect"), std::string::npos);
    EXPECT_TRUE(showsArt(190, 290, 2604));
    // Enter dismisses the box; the panel is back.
    ASSERT_TRUE(control.key(VK_RETURN));
    shot("22-panel-again.bmp");
    EXPECT_TRUE(showsMainMenu());
    EXPECT_FALSE(showsArt(190, 290, 2604));
    // Escape on the panel closes the login connection.
    ASSERT_TRUE(control.key(VK_ESCAPE));
    EXPECT_TRUE(shard.login().peerClosed(kWaitMs));

    // The shard's connection breaks (a reset) after its list: the client reconnects and logs
    // in again.
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(shard.login().accept(kWaitMs));
    ASSERT_TRUE(shard.login().readSeed(kWaitMs));
    ASSERT_FALSE(next(shard.login()).empty());
    sendShards();
    ASSERT_TRUE(control.frames(4));
    shard.login().reset();
    ASSERT_TRUE(shard.login().accept(kWaitMs));
    ASSERT_TRUE(shard.login().readSeed(kWaitMs));
    Bytes again = next(shard.login());
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[0], 0x80);
}

TEST_F(LoginRoad, NoServerShowsWhyAndKeepsThePanel) {
    // A port nothing listens on.
    int probe = plat::netTcpSocket();
    ASSERT_TRUE(plat::netBind(probe, 0x7F000001, 0));
    const uint16_t dead = plat::netLocalPort(probe);
    plat::netClose(probe);
    useLoginPort(dead);
    start();
    ASSERT_TRUE(control.key(VK_TAB));
    ASSERT_TRUE(control.text("demo"));
    ASSERT_TRUE(control.key(VK_TAB));
    ASSERT_TRUE(control.text("pw"));
    ASSERT_TRUE(control.key(VK_RETURN));
    shot("31-no-server.bmp");
    EXPECT_NE(log().find("Couldn't connect to Kelvarn Online.  Please try again in a few moments."),
              std::string::npos);
    ASSERT_TRUE(control.key(VK_RETURN));
    shot("32-panel-again.bmp");
    EXPECT_TRUE(showsMainMenu());
}

} // namespace
