/*
 * Drives a real client process through a session with the test shard and examines the frames it
 * presents. prepare() writes the data and configuration, start() launches the client, the login
 * steps alternate key presses with shard messages, and finish() ends the process and reports.
 * relayToGame sets `game`, the connection that all later game traffic uses. The picture checks
 * work on the last frame that `control` fetched, so one must be taken first. A failed ASSERT
 * leaves only its own function, which is why the longer sequences test HasFatalFailure between
 * steps.
 */
#include "support/ClientRun.h"

#include "platform/Net.h"
#include "support/Bmp16.h"
#include "support/TempDir.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/DemoWorld.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kvtest {

namespace msg = shardmsg;

namespace {
const std::vector<msg::City> kCities{{0, "Harrowby", "The Old Inn"}};
} // namespace

void ClientRun::prepare() {
    ASSERT_TRUE(writeDemoInstall(install.path()));
    // The AcctID line is left out because logIn types the account itself.
    std::vector<std::string> lines;
    for (const std::string& line : demoConfigLines())
        if (line.rfind("AcctID=", 0) != 0) lines.push_back(line);
    ASSERT_TRUE(writeConfigFile(install.file("kv.cfg"), lines));
    useLoginPort(shard.login().port());
    shard.login().setTakeKeepAlives(true);
    shard.game().setTakeKeepAlives(true);
}

void ClientRun::finish() {
    // A client that ended before it was told to (a sanitizer stops it at its first report)
    // says so on a failure, with its standard error: the log does not hold the report.
    bool endedByItself = false;
    if (client) {
        // This has to be read before terminate(), after which a client that stopped by itself
        // could not be told from one that was stopped here.
        endedByItself = !client->running();
        client->terminate();
        client->wait(20000);
        // The client quits on the signal: what it still held and had lost at its end is
        // reported on its standard error then.
        if (client->stderrText().find("ERROR: LeakSanitizer") != std::string::npos)
            ADD_FAILURE() << "the client reported leaks at its end";
    }
    // The log is kept for passing tests too, under the test's name, when KV_SHOTS names a folder.
    if (const char* shots = std::getenv("KV_SHOTS"))
        writeFile(std::string(shots) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log",
                  log());
    if (::testing::Test::HasFailure()) {
        std::string text;
        size_t at = 0;
        const std::string all = log();
        // Copies the log without the lines that begin with "FileManager" or three spaces, so that
        // they do not use up the 6000 characters printed below. A last line without a newline is
        // handled as well: `end` becomes the size, and `at` then passes it.
        while (at < all.size()) {
            size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            const std::string line = all.substr(at, end - at);
            if (line.rfind("FileManager", 0) != 0 && line.rfind("   ", 0) != 0) text += line + "\n";
            at = end + 1;
        }
        // The comparison keeps the unsigned subtraction from wrapping on a short text; 6500
        // characters are printed from position 500.
        std::printf("--- the client's log (end) ---\n%s\n", text.substr(text.size() > 6000 ? text.size() - 6000 : 0).c_str());
        if (client) {
            if (endedByItself) std::printf("--- the client ended by itself, exit code %d ---\n", client->exitCode());
            const std::string err = client->stderrText();
            if (!err.empty())
                std::printf("--- the client's standard error (end) ---\n%s\n",
                            err.substr(err.size() > 6000 ? err.size() - 6000 : 0).c_str());
        }
    }
}

void ClientRun::useLoginPort(uint16_t port) {
    ASSERT_TRUE(writeConfigFile(install.file("login.cfg"), {"LoginServer=127.0.0.1," + std::to_string(port)}));
}

void ClientRun::start(const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env{"KV_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                 "XDG_RUNTIME_DIR=" + install.path() + "run", control.environment()};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    client = std::make_unique<Subprocess>(KV_CLIENT_EXE, install.path(), env);
    ASSERT_TRUE(client->started());
    // No command can be sent before the client has connected. The two frames after that show that
    // it is presenting and answering.
    ASSERT_TRUE(control.accept(kStartMs)) << client->stderrText();
    ASSERT_TRUE(control.frames(2, kStartMs));
}

void ClientRun::frameNow(const std::string& name) {
    const std::string path = install.file(name);
    ASSERT_TRUE(control.frame(path)) << name;
    if (const char* shots = std::getenv("KV_SHOTS"))
        std::filesystem::copy_file(path, std::string(shots) + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
}

// Returns a copy, because the next frame replaces the pixels held by `control`; two such copies
// are what changedIn compares.
std::vector<uint32_t> ClientRun::framePixels(const std::string& name) {
    frameNow(name);
    std::vector<uint32_t> out(size_t(control.width()) * size_t(control.height()));
    for (int y = 0; y < control.height(); ++y)
        for (int x = 0; x < control.width(); ++x) out[size_t(y) * size_t(control.width()) + size_t(x)] = control.pixel(x, y);
    return out;
}

// Counts the pixels that differ in a rectangle whose right and bottom edges are exclusive, clipped
// to the frame. Both pictures must have the size of the current frame: the index is computed from
// its width, and at() throws for a picture that is too small.
int ClientRun::changedIn(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int left, int top, int right,
                         int bottom) const {
    const int w = control.width(), h = control.height();
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, h); ++y)
        for (int x = std::max(left, 0); x < std::min(right, w); ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            n += a.at(i) != b.at(i);
        }
    return n;
}

// The pointer goes to the same place before each shot, so that its position does not make two
// pictures differ, and the frames give the client time to draw the move.
void ClientRun::shot(const std::string& name) {
    ASSERT_TRUE(control.move(5, 470));
    ASSERT_TRUE(control.frames(4));
    frameNow(name);
}

void ClientRun::tap(int x, int y) {
    ASSERT_TRUE(control.click(x, y));
    ASSERT_TRUE(control.frames(3));
}

void ClientRun::doubleTap(int x, int y) {
    ASSERT_TRUE(control.click(x, y));
    // Only one frame passes between the clicks, where two calls of tap() would let three pass.
    ASSERT_TRUE(control.frames(1));
    ASSERT_TRUE(control.click(x, y));
    ASSERT_TRUE(control.frames(3));
}

void ClientRun::drag(int x, int y, int tx, int ty) {
    ASSERT_TRUE(control.command("press " + std::to_string(x) + " " + std::to_string(y)));
    ASSERT_TRUE(control.frames(2));
    // The pointer travels in quarters with the button held, so the client sees movement and not
    // just a jump. From 100 to 150 it stops at 112, 125, 137 and 150; the last step is exactly the
    // target despite the integer division.
    for (int step = 1; step <= 4; ++step) {
        ASSERT_TRUE(control.move(x + (tx - x) * step / 4, y + (ty - y) * step / 4));
        ASSERT_TRUE(control.frames(2));
    }
    ASSERT_TRUE(control.command("release " + std::to_string(tx) + " " + std::to_string(ty)));
}

void ClientRun::resolveHelpCall(const std::string& shotName) {
    // The menu's list begins below the 4-pixel frame strip, 18 pixels a line.
    constexpr int BOX = 10, LINE = 8;
    ASSERT_TRUE(control.rightClick(BOX + 1, BOX + 1));
    ASSERT_TRUE(control.frames(5));
    shot(shotName);
    // Aims at the middle of the eighth line: 10 + 1 + 4 + 7 * 18 + 9 = 150.
    tap(80, BOX + 1 + 4 + (LINE - 1) * 18 + 9);
}

// Tells whether the last fetched frame shows part of the art at (x, y), wherever in the art that
// part lies. The art's position is not needed, unlike in findArt, which works it out.
bool ClientRun::showsArt(int x, int y, int32_t id) const {
    const GumpArtWriter& arts = demoGumpArts();
    int w = 0, h = 0;
    arts.sizeOf(id, &w, &h);
    const std::vector<uint16_t>& art = arts.pixelsOf(id);
    // Some place of the art whose 5 x 5 neighbourhood (what of it lies in the art) is, but
    // for a third of it at most (a window draws over parts of its own art), the frame's
    // around (x, y). Two arts differ in most pixels of any such patch.
    for (int ay = 0; ay < h; ++ay)
        for (int ax = 0; ax < w; ++ax) {
            int same = 0, differ = 0;
            // The loops stop at 13 differing pixels: a patch has 25 at most, so no more than 12
            // could match and the test below could not pass.
            for (int dy = -2; dy <= 2 && differ <= 12; ++dy)
                for (int dx = -2; dx <= 2 && differ <= 12; ++dx) {
                    const int sx = ax + dx, sy = ay + dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    if (x + dx < 0 || y + dy < 0 || x + dx >= control.width() || y + dy >= control.height()) continue;
                    const uint16_t p = art[size_t(sy) * size_t(w) + size_t(sx)];
                    // A zero pixel is transparent: the frame shows something else there, so it
                    // counts neither for nor against.
                    if (!p) continue;
                    if (control.pixel(x + dx, y + dy) != bmpColour(p, false)) ++differ;
                    else ++same;
                }
            // At least 9 matches are required, so a patch that is mostly transparent or cut off
            // proves nothing. 16 matches pass with 8 differences but not with 9; at a corner of
            // the art, where only 3 x 3 pixels remain, all must match.
            if (same >= 9 && differ * 2 <= same) return true;
        }
    return false;
}

bool ClientRun::findArt(int32_t id, int& x, int& y) const {
    return findArtIn(id, 0, 0, control.width(), control.height(), x, y);
}

// Finds the art by an exact match of one small block and sets x and y to where the art's top left
// corner lies. Only the block has to be inside the rectangle, so the corner itself may be outside
// it or even negative. When nothing is found, x and y keep their values.
bool ClientRun::findArtIn(int32_t id, int left, int top, int right, int bottom, int& x, int& y) const {
    const GumpArtWriter& arts = demoGumpArts();
    int w = 0, h = 0;
    arts.sizeOf(id, &w, &h);
    const std::vector<uint16_t>& art = arts.pixelsOf(id);
    // An opaque 4 x 4 block of the art near each of its corners (another window may cover
    // some of them), looked for in the frame in turn.
    constexpr int B = 4;
    // Does no range check: the caller keeps the whole block inside the art.
    auto opaque = [&](int ax, int ay) {
        for (int dy = 0; dy < B; ++dy)
            for (int dx = 0; dx < B; ++dx)
                if (!art[size_t(ay + dy) * size_t(w) + size_t(ax + dx)]) return false;
        return true;
    };
    // Bit 0 of `corner` selects the right side and bit 1 the bottom, so the order is top left, top
    // right, bottom left, bottom right. Each search starts at its corner and moves inwards row by
    // row; in an art 20 wide, corner 1 starts at column 16.
    for (int corner = 0; corner < 4; ++corner) {
        int ax = -1, ay = -1;
        for (int i = 0; i + B <= h && ax < 0; ++i)
            for (int j = 0; j + B <= w; ++j) {
                const int xx = corner % 2 ? w - B - j : j, yy = corner / 2 ? h - B - i : i;
                if (opaque(xx, yy)) {
                    ax = xx, ay = yy;
                    break;
                }
            }
        // Each search covers the whole art if it has to, so a failure means that there is no
        // opaque block at all, and the other corners would fail too. An art smaller than 4 pixels
        // either way also ends here.
        if (ax < 0) return false;
        uint32_t block[B][B];
        for (int dy = 0; dy < B; ++dy)
            for (int dx = 0; dx < B; ++dx) block[dy][dx] = bmpColour(art[size_t(ay + dy) * size_t(w) + size_t(ax + dx)], false);
        for (int py = std::max(top, 0); py + B <= std::min(bottom, control.height()); ++py)
            for (int px = std::max(left, 0); px + B <= std::min(right, control.width()); ++px) {
                bool same = true;
                for (int dy = 0; dy < B && same; ++dy)
                    for (int dx = 0; dx < B && same; ++dx) same = control.pixel(px + dx, py + dy) == block[dy][dx];
                if (same) {
                    // Takes off the block's place in the art: a block from (16, 0) found at (116,
                    // 50) puts the art at (100, 50).
                    x = px - ax, y = py - ay;
                    return true;
                }
            }
    }
    return false;
}

// Counts the pixels of the last fetched frame that are not black; an entirely black frame gives 0.
int ClientRun::litPixels() const {
    int n = 0;
    for (int y = 0; y < control.height(); ++y)
        for (int x = 0; x < control.width(); ++x) n += control.pixel(x, y) != 0;
    return n;
}

std::string ClientRun::log() const { return readFile(install.file("KVReport0.log")); }
std::string ClientRun::settings() const { return readFile(install.file("kv.cfg")); }

// Lets at most 100 frames pass and tests the condition before each one, so nothing is waited for
// if it already holds. `between` may be empty. The condition is evaluated once more at the end,
// also after it has ended the loop, so it must be safe to repeat.
bool ClientRun::framesUntil(const std::function<bool()>& done, const std::function<void()>& between) {
    for (int i = 0; i < 100 && !done(); ++i) {
        if (between) between();
        if (!control.frames(1)) return false;
    }
    return done();
}

// Returns the next message other than 0xA4, or an empty one when none arrives. The timeout starts
// again after each skipped message.
Bytes ClientRun::next(TestShard& connection, int timeoutMs) {
    Bytes m;
    for (;;) {
        if (!connection.receiveMessage(m, timeoutMs)) return {};
        if (m[0] != 0xA4) return m;
    }
}

// Messages with another id are dropped on the way, so a test that needs them must read them with
// next(). Gives up after 50.
Bytes ClientRun::nextWithId(TestShard& connection, uint8_t id) {
    for (int i = 0; i < 50; ++i) {
        const Bytes m = next(connection);
        if (m.empty()) break;
        if (m[0] == id) return m;
    }
    return {};
}

// Plays the shard's side until a message with the given id arrives. That message is answered too
// before it is returned, except for 0xA7, which is never answered here. `game` must be set.
Bytes ClientRun::serveDemoUntil(DemoPlayer& player, uint8_t id) {
    for (int i = 0; i < 60; ++i) {
        const Bytes m = next(*game);
        if (m.empty()) break;
        if (m[0] != 0xA7) {
            // EXPECT is used because ASSERT needs a function that returns void.
            EXPECT_TRUE(game->sendMessages(answerDemoMessage(player, m)));
        }
        if (m[0] == id) return m;
    }
    ADD_FAILURE() << "no message " << int(id);
    return {};
}

void ClientRun::logIn(const std::string& account, const std::string& password, Bytes& accountLogin) {
    ASSERT_TRUE(control.key(VK_TAB));
    ASSERT_TRUE(control.text(account));
    ASSERT_TRUE(control.key(VK_TAB));
    ASSERT_TRUE(control.text(password));
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(shard.login().accept(kWaitMs));
    // The seed comes ahead of the first message on a new connection, so it must be read before
    // next() can take the account login.
    ASSERT_TRUE(shard.login().readSeed(kWaitMs));
    accountLogin = next(shard.login());
    ASSERT_FALSE(accountLogin.empty());
    ASSERT_EQ(accountLogin[0], 0x80);
}

void ClientRun::relayToGame(const std::vector<msg::Character>& characters) { relayToGame(characters, kCities); }

// Hands the client from the login server to the game server. If the game address is the machine's
// own, the session is expected to go on over the login connection; otherwise a second connection
// with its own seed is accepted.
void ClientRun::relayToGame(const std::vector<msg::Character>& characters, const std::vector<msg::City>& cities) {
    uint32_t own = 0;
    const bool same = plat::netLocalIPv4(own) && own == shard.game().address();
    ASSERT_TRUE(shard.login().sendMessage(msg::relay(shard.game().address(), shard.game().port(), 0x1234ABCD)));
    game = same ? &shard.login() : &shard.game();
    if (!same) {
        ASSERT_TRUE(shard.game().accept(kWaitMs));
        ASSERT_TRUE(shard.game().readSeed(kWaitMs));
    }
    // The switch comes before the first game message is read, whichever connection carries it.
    game->setGamePhase(true);
    Bytes m = next(*game);
    ASSERT_FALSE(m.empty());
    ASSERT_EQ(m[0], 0x91);
    ASSERT_TRUE(game->sendMessage(msg::characterList(characters, cities)));
}

void ClientRun::sendShards() {
    ASSERT_TRUE(shard.login().sendMessage(
        msg::serverList(7, {{0x0001, "Kelvarn Demo", 10, 0, 0x7F000001}, {0x00FE, "Greyed", 90, 0, 0x7F000001}})));
}

void ClientRun::enterDemoTown(const std::vector<Bytes>& beforeComplete) {
    msg::Placement place;
    place.serial = 0x1234;
    place.x = 64;
    place.y = 64;
    enterWorld(place, {{"Aldric", ""}, {"Brenna", "rose"}}, beforeComplete);
}

void ClientRun::enterDemoTown(DemoPlayer& player) {
    enterDemoTown();
    // After a failed entry `game` may not be set, so the send below must not be reached.
    if (::testing::Test::HasFatalFailure()) return;
    // The serial and the place repeat those of the other enterDemoTown, so that the player's state
    // agrees with what the client was told.
    player.status.serial = 0x1234;
    player.status.name = "Aldric";
    player.status.firstBar = player.status.secondBar = 50;
    player.town.placeAt(64, 64);
    ASSERT_TRUE(game->sendMessages(msg::script::carriedPack(player.status.serial)));
}

void ClientRun::toCharacterList(const std::vector<msg::Character>& characters) {
    toCharacterList(characters, kCities, {});
}

void ClientRun::toCharacterList(const std::vector<msg::Character>& characters, const std::vector<msg::City>& cities,
                                const std::vector<std::string>& extraEnv) {
    start(extraEnv);
    Bytes login;
    logIn("demo", "demo", login);
    if (::testing::Test::HasFatalFailure()) return;
    sendShards();
    // Gives the client time to show the shard list before Enter chooses from it.
    ASSERT_TRUE(control.frames(4));
    ASSERT_TRUE(control.key(VK_RETURN));
    // The last two bytes match 0x0001, the number of the first shard that sendShards offers.
    ASSERT_EQ(next(shard.login()), (Bytes{0xA0, 0x00, 0x01}));
    relayToGame(characters, cities);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(control.frames(4));
}

void ClientRun::enterWorld(const msg::Placement& place, const std::vector<msg::Character>& characters,
                           const std::vector<Bytes>& beforeComplete) {
    toCharacterList(characters);
    if (::testing::Test::HasFatalFailure()) return;
    // The first character is chosen: Enter plays it.
    ASSERT_TRUE(control.key(VK_RETURN));
    Bytes play = next(*game);
    ASSERT_FALSE(play.empty());
    ASSERT_EQ(play[0], 0x5D);
    // The login confirmation goes first and the completion last; a test's own messages go between
    // them, so they arrive while the client is still entering.
    std::vector<Bytes> entry{msg::loginConfirm(place), msg::globalLight(0), msg::timeOfDay(12, 0, 0)};
    entry.insert(entry.end(), beforeComplete.begin(), beforeComplete.end());
    entry.push_back(msg::loginComplete());
    ASSERT_TRUE(game->sendMessages(entry));
    ASSERT_TRUE(control.frames(4));
    // Leaves a fetched frame behind, so the picture checks can be used right after entry.
    ASSERT_TRUE(control.frame(install.file("world.bmp")));
}

} // namespace kvtest
