// The real client, started headless on a demo install folder and driven through its control
// channel, against the scripted test shard: what the shard receives at each screen and what
// the presented frames show. The frames are kept as BMP files in the test's folder (and, when
// KV_SHOTS names a folder, copied there for a person to look at).
#include "platform/Net.h"
#include "support/Bmp16.h"
#include "support/ClientControl.h"
#include "support/InstallFolder.h"
#include "support/Subprocess.h"
#include "support/TempDir.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DemoWorld.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/testshard/LoginShard.h"
#include "support/testshard/ShardMessages.h"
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

constexpr int kStartMs = 60000;
constexpr int kWaitMs = 30000;
constexpr uint32_t VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27;

const std::vector<msg::Character> kThree{{"Aldric", ""}, {"Brenna", "rose"}, {"Cora", ""}};
const std::vector<msg::City> kCities{{0, "Harrowby", "The Old Inn"}};

class LoginRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kvtest::writeDemoInstall(install.path()));
        // No saved account: the player types it.
        std::vector<std::string> lines;
        for (const std::string& line : kvtest::demoConfigLines())
            if (line.rfind("AcctID=", 0) != 0) lines.push_back(line);
        ASSERT_TRUE(kvtest::writeConfigFile(install.file("kv.cfg"), lines));
        useLoginPort(shard.login().port());
        shard.login().setTakeKeepAlives(true);
        shard.game().setTakeKeepAlives(true);
    }
    void TearDown() override {
        if (client) {
            client->terminate();
            client->wait(20000);
        }
        // What the client logged: beside the pictures for a person, and for a failure's
        // diagnosis.
        if (const char* shots = std::getenv("KV_SHOTS"))
            kvtest::writeFile(std::string(shots) + "/" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log",
                              log());
        if (HasFailure()) {
            std::string text;
            size_t at = 0;
            const std::string all = log();
            while (at < all.size()) {
                size_t end = all.find('\n', at);
                if (end == std::string::npos) end = all.size();
                const std::string line = all.substr(at, end - at);
                if (line.rfind("FileManager", 0) != 0 && line.rfind("   ", 0) != 0) text += line + "\n";
                at = end + 1;
            }
            std::printf("--- the client's log (end) ---\n%s\n", text.substr(text.size() > 6000 ? text.size() - 6000 : 0).c_str());
        }
    }
    void useLoginPort(uint16_t port) {
        ASSERT_TRUE(kvtest::writeConfigFile(install.file("login.cfg"), {"LoginServer=127.0.0.1," + std::to_string(port)}));
    }
    // Starts the client and takes its control channel.
    void start() {
        std::vector<std::string> env{"KV_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                     "XDG_RUNTIME_DIR=" + install.path() + "run", control.environment()};
        client = std::make_unique<kvtest::Subprocess>(KV_CLIENT_EXE, install.path(), env);
        ASSERT_TRUE(client->started());
        ASSERT_TRUE(control.accept(kStartMs)) << client->stderrText();
        ASSERT_TRUE(control.frames(2, kStartMs));
    }
    // The pointer away from every control, a few frames for the input steps, then the next
    // frame, kept under `name`.
    void shot(const std::string& name) {
        ASSERT_TRUE(control.move(5, 470));
        ASSERT_TRUE(control.frames(4));
        const std::string path = install.file(name);
        ASSERT_TRUE(control.frame(path)) << name;
        if (const char* shots = std::getenv("KV_SHOTS"))
            std::filesystem::copy_file(path, std::string(shots) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // A click, then a few frames: the click reaches its gump in the next input step, and
    // the next click must not come in the same step.
    void tap(int x, int y) {
        ASSERT_TRUE(control.click(x, y));
        ASSERT_TRUE(control.frames(3));
    }
    // Whether the last frame shows gump art `id` near (x, y): its readable colour within
    // three pixels.
    bool showsArt(int x, int y, int32_t id) const {
        const uint32_t want = kvtest::bmpColour(kvtest::gumpIdColor(id), false);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (control.pixel(x + dx, y + dy) == want) return true;
        return false;
    }
    bool showsMainMenu() const { return showsArt(320, 240, 5500); }
    // Pixels of the last frame that are not black.
    int litPixels() const {
        int n = 0;
        for (int y = 0; y < control.height(); ++y)
            for (int x = 0; x < control.width(); ++x) n += control.pixel(x, y) != 0;
        return n;
    }
    std::string log() const { return kvtest::readFile(install.file("KVReport0.log")); }
    std::string settings() const { return kvtest::readFile(install.file("kv.cfg")); }

    // A message from the client on `connection`, the keep-alives and system facts skipped.
    Bytes next(kvtest::TestShard& connection) {
        Bytes m;
        for (;;) {
            if (!connection.receiveMessage(m, kWaitMs)) return {};
            if (m[0] != 0xA4) return m;
        }
    }
    // Types the account and password on the account panel (the focus starts on the
    // password field) and logs in; the login server takes the connection and the 0x80.
    void logIn(const std::string& account, const std::string& password, Bytes& accountLogin) {
        ASSERT_TRUE(control.key(VK_TAB));
        ASSERT_TRUE(control.text(account));
        ASSERT_TRUE(control.key(VK_TAB));
        ASSERT_TRUE(control.text(password));
        ASSERT_TRUE(control.key(VK_RETURN));
        ASSERT_TRUE(shard.login().accept(kWaitMs));
        ASSERT_TRUE(shard.login().readSeed(kWaitMs));
        accountLogin = next(shard.login());
        ASSERT_FALSE(accountLogin.empty());
        ASSERT_EQ(accountLogin[0], 0x80);
    }
    // From the shard list to the character list: the relay to the game listener and the
    // game login.
    // A client that takes the game listener's address for its own stays on the login
    // connection (the relay's rule), so the game then runs there.
    void relayToGame(const std::vector<msg::Character>& characters) {
        uint32_t own = 0;
        const bool same = plat::netLocalIPv4(own) && own == shard.game().address();
        ASSERT_TRUE(shard.login().sendMessage(msg::relay(shard.game().address(), shard.game().port(), 0x1234ABCD)));
        game = same ? &shard.login() : &shard.game();
        if (!same) {
            ASSERT_TRUE(shard.game().accept(kWaitMs));
            ASSERT_TRUE(shard.game().readSeed(kWaitMs));
        }
        game->setGamePhase(true);
        Bytes m = next(*game);
        ASSERT_FALSE(m.empty());
        ASSERT_EQ(m[0], 0x91);
        ASSERT_TRUE(game->sendMessage(msg::characterList(characters, kCities)));
    }
    void sendShards() {
        ASSERT_TRUE(shard.login().sendMessage(
            msg::serverList(7, {{0x0001, "Kelvarn Demo", 10, 0, 0x7F000001}, {0x00FE, "Greyed", 90, 0, 0x7F000001}})));
    }

    kvtest::InstallFolder install;
    kvtest::LoginShard shard;
    // The connection the game runs on after the relay.
    kvtest::TestShard* game = nullptr;
    kvtest::ClientControl control;
    std::unique_ptr<kvtest::Subprocess> client;
};

// Slots of the character list and the controls of the screens.
constexpr int SLOT_X = 340;
int slotY(int slot) { return 165 + 40 * slot; }
constexpr int ARROW_X = 623, ARROW_Y = 458, BACK_X = 597;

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
        EXPECT_EQ(walk[1] & 7, 6) << n; // west, on screen to the left
    }
    ASSERT_TRUE(control.command("rrelease 40 " + std::to_string(control.height() / 2)));
}

} // namespace
