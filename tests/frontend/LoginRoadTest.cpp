// The real client, started headless on a demo install folder and driven through its control
// channel, against the scripted test shard: what the shard receives at each screen and what
// the presented frames show. The frames are kept as BMP files in the test's folder (and, when
// KV_SHOTS names a folder, copied there for a person to look at).
#include "platform/Net.h"
#include "support/ClientRun.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DemoWorld.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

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
    // Enter on the account panel: the login connection, its seed and the account login, then
    // the shard list.
    void enterAndGetTheShards() {
        ASSERT_TRUE(control.key(VK_RETURN));
        ASSERT_TRUE(shard.login().accept(kWaitMs));
        ASSERT_TRUE(shard.login().readSeed(kWaitMs));
        ASSERT_FALSE(next(shard.login()).empty());
        sendShards();
        ASSERT_TRUE(control.frames(4));
    }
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
    // The question (308 x 196, centred) has its yes button 40 above its bottom.
    tap(260, 308);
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
    enterAndGetTheShards();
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

TEST_F(LoginRoad, TheServerListQueueLogsInOnEveryShardOfItsListOnce) {
    // GlobalQueue on and a list of two shards in the data folder: the login opens one
    // connection per shard, each sending the account login, and switches the queue off.
    std::vector<std::string> lines;
    for (const std::string& line : kvtest::demoConfigLines())
        if (line.rfind("AcctID=", 0) != 0) lines.push_back(line);
    lines.push_back("GlobalQueue=on");
    ASSERT_TRUE(kvtest::writeConfigFile(install.file("kv.cfg"), lines));
    install.write("servers.txt", "Alpha\r\n# not a shard\r\nBeta\r\n");
    start();
    Bytes first;
    logIn("demo", "pw", first);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(shard.login().accept(kWaitMs)) << "no second connection";
    ASSERT_TRUE(shard.login().readSeed(kWaitMs));
    const Bytes second = next(shard.login());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0], 0x80);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.data()) + 1, 4), "demo");
    EXPECT_FALSE(shard.login().accept(2000)) << "a third connection";
    EXPECT_NE(settings().find("GlobalQueue=off"), std::string::npos);
}

// The world answers: a line typed in the world goes out as 0x03 with its blanks collapsed
// (0xAD keeping them under UnicodeSpeech); the shard says it back as 0xAE from a mobile
// beside the player, which shows as pixels over that mobile and as "Name: text" in the
// journal log.
class SpeechRoad : public LoginRoad {
protected:
    static constexpr uint32_t TALKER = msg::script::NEIGHBOUR;
    void speakAndHearTheEcho(bool unicode, const std::string& sent) {
        std::vector<std::string> lines = kvtest::demoConfigLines();
        lines.push_back("JournalSaveFile=" + install.file("journal.txt"));
        if (unicode) lines.push_back("UnicodeSpeech=on");
        ASSERT_TRUE(kvtest::writeConfigFile(install.file("kv.cfg"), lines));
        start();
        // The saved account: only the password is typed (the focus starts on it).
        ASSERT_TRUE(control.text("pw"));
        enterAndGetTheShards();
        ASSERT_TRUE(control.key(VK_RETURN));
        ASSERT_EQ(next(shard.login()), (Bytes{0xA0, 0x00, 0x01}));
        relayToGame(kThree);
        tap(SLOT_X, slotY(0));
        tap(ARROW_X, ARROW_Y);
        Bytes play = next(*game);
        ASSERT_FALSE(play.empty());
        ASSERT_EQ(play[0], 0x5D);
        msg::Placement place;
        place.serial = 0x1234;
        place.x = 64;
        place.y = 64;
        ASSERT_TRUE(game->sendMessages(
            {msg::loginConfirm(place), msg::globalLight(0), msg::timeOfDay(12, 0, 0), msg::loginComplete()}));
        ASSERT_TRUE(game->sendMessages(msg::script::neighbours(64, 64)));
        shot(unicode ? "21-before-echo-unicode.bmp" : "21-before-echo.bmp");
        const std::vector<uint32_t> before = pixels();

        ASSERT_TRUE(control.text("hello   there"));
        ASSERT_TRUE(control.key(VK_RETURN));
        Bytes speech;
        for (int i = 0; i < 20 && (speech.empty() || (speech[0] != 0x03 && speech[0] != 0xAD)); ++i) speech = next(*game);
        ASSERT_FALSE(speech.empty());
        if (unicode) {
            ASSERT_EQ(speech[0], 0xAD);
            ASSERT_GE(speech.size(), 14u);
            std::u16string text;
            for (size_t at = 12; at + 1 < speech.size(); at += 2) {
                const char16_t u = char16_t(speech[at] << 8 | speech[at + 1]);
                if (!u) break;
                text.push_back(u);
            }
            EXPECT_EQ(text, u"hello   there");
        } else {
            ASSERT_EQ(speech[0], 0x03);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&speech[8])), "hello there");
        }

        msg::SpeechFields echo;
        echo.serial = TALKER;
        echo.type = 0;
        echo.hue = 0x35;
        echo.font = 3;
        echo.name = "Brenna";
        std::u16string echoed(sent.begin(), sent.end());
        ASSERT_TRUE(game->sendMessage(msg::unicodeSpeech(echo, "ENU", echoed)));
        shot(unicode ? "22-echo-unicode.bmp" : "22-echo.bmp");
        // New pixels over the neighbour (44 pixels right of the player at the view's middle).
        int over = 0;
        for (int y = 100; y < 240; ++y)
            for (int x = 264; x < 464; ++x) over += control.pixel(x, y) != before[size_t(y) * 640 + x];
        EXPECT_GT(over, 40);
        const std::string journal = kvtest::readFile(install.file("journal.txt"));
        EXPECT_NE(journal.find("Brenna: " + sent + "\n"), std::string::npos) << journal;
    }
    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> out;
        for (int y = 0; y < control.height(); ++y)
            for (int x = 0; x < control.width(); ++x) out.push_back(control.pixel(x, y));
        return out;
    }
};

TEST_F(SpeechRoad, TypedSpeechGoesOutAndItsEchoShowsOverTheSpeaker) { speakAndHearTheEcho(false, "hello there"); }

TEST_F(SpeechRoad, UnicodeSpeechKeepsItsBlanks) { speakAndHearTheEcho(true, "hello   there"); }

// Into the world with the player's neighbours beside it (NotorietyQuery off, so that an
// attack on the innocent neighbour is not asked about): the game view's clicks and the held
// right button reach the shard.
TEST_F(LoginRoad, TheGameViewClicksUsesAttacksAndWalks) {
    std::vector<std::string> lines;
    for (const std::string& line : kvtest::demoConfigLines())
        if (line.rfind("AcctID=", 0) != 0) lines.push_back(line);
    lines.push_back("NotorietyQuery=off");
    ASSERT_TRUE(kvtest::writeConfigFile(install.file("kv.cfg"), lines));
    start();
    Bytes login;
    logIn("demo", "pw", login);
    shot("18-verifying.bmp");
    sendShards();
    shot("19-shards.bmp");
    tap(ARROW_X, ARROW_Y);
    ASSERT_EQ(next(shard.login()), (Bytes{0xA0, 0x00, 0x01}));
    relayToGame({kThree[0]});
    shot("19-characters.bmp");
    tap(SLOT_X, slotY(0));
    tap(ARROW_X, ARROW_Y);
    Bytes play = next(*game);
    ASSERT_FALSE(play.empty());
    ASSERT_EQ(play[0], 0x5D);
    msg::Placement place;
    place.serial = 0x1234;
    place.x = 64;
    place.y = 64;
    ASSERT_TRUE(game->sendMessages(
        {msg::loginConfirm(place), msg::globalLight(0), msg::timeOfDay(12, 0, 0), msg::loginComplete()}));
    shot("20-world-alone.bmp");
    std::vector<uint32_t> before;
    for (int y = 0; y < control.height(); ++y)
        for (int x = 0; x < control.width(); ++x) before.push_back(control.pixel(x, y));
    namespace script = msg::script;
    ASSERT_TRUE(game->sendMessages(script::neighbours(64, 64)));
    shot("21-neighbours.bmp");
    // Where the neighbours showed up: the item left of the player, the mobile right of it.
    long ix = 0, iy = 0, in = 0, mx = 0, my = 0, mn = 0;
    const int cx = control.width() / 2;
    for (int y = 0; y < control.height(); ++y)
        for (int x = 0; x < control.width(); ++x) {
            if (control.pixel(x, y) == before[size_t(y) * size_t(control.width()) + size_t(x)]) continue;
            if (x < cx - 22) ix += x, iy += y, ++in;
            else if (x > cx + 22) mx += x, my += y, ++mn;
        }
    ASSERT_GT(in, 20);
    ASSERT_GT(mn, 20);
    const int itemX = int(ix / in), itemY = int(iy / in), mobX = int(mx / mn), mobY = int(my / mn);

    // The next message of `id` about `serial` from the game connection (others skipped: the
    // client asks the names of what arrives with single clicks of its own).
    auto await = [&](uint8_t id, uint32_t serial) {
        for (int i = 0; i < 50; ++i) {
            Bytes m = next(*game);
            if (m.empty()) return m;
            if (m[0] == id && (serial == 0 || (m.size() >= 5 && kvtest::field32(m, 1) == serial))) return m;
        }
        return Bytes{};
    };
    // A click on the item: its single click once the double-click time has passed.
    ASSERT_TRUE(control.move(itemX, itemY));
    ASSERT_TRUE(control.click(itemX, itemY));
    Bytes click = await(0x09, script::NEIGHBOUR_ITEM);
    ASSERT_EQ(click.size(), 5u);
    // A double click on the mobile in peace uses it.
    ASSERT_TRUE(control.move(mobX, mobY));
    ASSERT_TRUE(control.click(mobX, mobY));
    ASSERT_TRUE(control.click(mobX, mobY));
    Bytes use = await(0x06, script::NEIGHBOUR);
    ASSERT_EQ(use.size(), 5u);
    EXPECT_EQ(kvtest::field32(use, 1), script::NEIGHBOUR);
    // Tab asks for war; once the shard confirms it a double click attacks.
    ASSERT_TRUE(control.key(VK_TAB));
    Bytes war = await(0x72, 0);
    ASSERT_EQ(war.size(), 5u);
    EXPECT_EQ(war[1], 1);
    ASSERT_TRUE(game->sendMessage(kvtest::fixedMessage(0x72, {1, 0, 0, 0})));
    ASSERT_TRUE(control.frames(3));
    ASSERT_TRUE(control.click(mobX, mobY));
    ASSERT_TRUE(control.click(mobX, mobY));
    Bytes attack = await(0x05, script::NEIGHBOUR);
    ASSERT_EQ(attack.size(), 5u);
    EXPECT_EQ(kvtest::field32(attack, 1), script::NEIGHBOUR);
    // The right button held far to the left walks there: one walk request after another.
    ASSERT_TRUE(control.move(40, control.height() / 2));
    ASSERT_TRUE(control.command("rpress 40 " + std::to_string(control.height() / 2)));
    for (int n = 0; n < 2; ++n) {
        Bytes walk = await(0x02, 0);
        ASSERT_EQ(walk.size(), 7u) << n;
        EXPECT_EQ(walk[1] & 7, 5) << n; // south-west, on screen to the left
    }
    ASSERT_TRUE(control.command("rrelease 40 " + std::to_string(control.height() / 2)));
}

} // namespace
