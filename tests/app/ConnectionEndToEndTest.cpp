// The connections in the real client against the test shard: a login error that says the
// played character is gone (it leaves the list, the next one is played), a connection lost
// in the world (the waiting gump "Connection lost", whose Enter returns to the main menu), and a staff character's second shard:
// ".con" opens it, ".sw" switches to it from the connection menu at the pointer, ".dis"
// closes the one picked there. The frames are kept as BMP files.
#include "platform/Net.h"
#include "support/Bmp16.h"
#include "support/ClientRun.h"
#include "support/testshard/TalkMessages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;

constexpr int32_t WAITING_ART = 2600;
// The connection menu's frame colour (5-5-5), as the frames show it.
constexpr uint16_t MENU_FRAME = 0x6318;

// The processor time (user and system) the process has taken so far, in seconds.
double processorSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which ends with the last ')': state is field 3,
    // utime and stime are fields 14 and 15.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) utime = std::stoull(field);
        if (n == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

class ConnectionEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override { prepare(); }
    void TearDown() override { finish(); }

    bool logged(const std::string& line) const { return log().find(line) != std::string::npos; }

    // The shard closes its sending side of the game connection cleanly (and keeps reading,
    // so that the client's sends do not fail): the player is told, and the client does not
    // spin on the closed socket (its processor time over a few seconds stays far below the
    // time that passed; a spinning client takes all of it).
    void closeCleanly(const std::string& shotName) {
        game->closeSending();
        ASSERT_TRUE(control.frames(10));
        shot(shotName);
        EXPECT_TRUE(logged("Disconnected from Kelvarn Demo!"));
        EXPECT_TRUE(logged("CGumpManager::OpenWaitingGump: Connection lost"));
        const double before = processorSeconds(client->pid());
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double used = processorSeconds(client->pid()) - before;
        EXPECT_LT(used, 1.5) << "processor seconds taken in 3 s";
        EXPECT_TRUE(control.frames(2)); // still answering
    }

    // The connection menu in the last frame: its top-left corner, width and line height.
    bool findMenu(int& left, int& top, int& width, int& lineHeight, int items) const {
        const uint32_t frame = kvtest::bmpColour(MENU_FRAME, false);
        for (int y = 0; y < control.height(); ++y)
            for (int x = 0; x < control.width(); ++x) {
                if (control.pixel(x, y) != frame) continue;
                int w = 0, h = 0;
                while (x + w < control.width() && control.pixel(x + w, y) == frame) ++w;
                while (y + h < control.height() && control.pixel(x, y + h) == frame) ++h;
                if (w < 20 || h < 10) continue;
                left = x, top = y, width = w;
                lineHeight = (h - 8) / items;
                return lineHeight > 0;
            }
        return false;
    }
    // Opens the menu with a staff command typed at the pointer and picks item `index` of
    // `items`.
    void pickFromMenu(const std::string& command, int index, int items, const std::string& shotName) {
        ASSERT_TRUE(control.move(200, 150));
        ASSERT_TRUE(control.text(command));
        ASSERT_TRUE(control.key(VK_RETURN));
        ASSERT_TRUE(control.frames(4));
        // The pointer leaves the menu's corner, which its picture would cover.
        ASSERT_TRUE(control.move(600, 20));
        ASSERT_TRUE(control.frames(2));
        frameNow(shotName);
        int left = 0, top = 0, width = 0, line = 0;
        ASSERT_TRUE(findMenu(left, top, width, line, items)) << "no menu after " << command;
        EXPECT_EQ(left, 200);
        EXPECT_EQ(top, 150);
        tap(left + width / 2, top + 4 + line * index + line / 2);
        ASSERT_TRUE(control.frames(4));
    }
};

TEST_F(ConnectionEndToEnd, ACharacterThatNoLongerExistsLeavesTheListAndTheSelectionMovesUp) {
    toCharacterList({{"Aldric", ""}, {"Brenna", ""}, {"Cedric", ""}});
    if (HasFatalFailure()) return;
    // The second character is chosen and played; the shard says it is gone.
    tap(SLOT_X, slotY(1));
    tap(ARROW_X, ARROW_Y);
    Bytes play = next(*game);
    ASSERT_FALSE(play.empty());
    ASSERT_EQ(play[0], 0x5D);
    EXPECT_EQ(kvtest::fieldText(play, 5, 30), "Brenna");
    ASSERT_TRUE(game->sendMessage(msg::errorCode(1)));
    ASSERT_TRUE(control.frames(5));
    shot("gone-character.bmp");
    EXPECT_TRUE(logged("CGumpManager::OpenWaitingGump: This character does not exist anymore.  You will have to "
                       "recreate it."));
    int x = 0, y = 0;
    EXPECT_TRUE(findArt(WAITING_ART, x, y));
    // The box closes; the selection is now on the slot above, which plays the first one.
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(control.frames(4));
    shot("gone-character-list.bmp");
    tap(ARROW_X, ARROW_Y);
    play = nextWithId(*game, 0x5D);
    ASSERT_FALSE(play.empty());
    EXPECT_EQ(kvtest::fieldText(play, 5, 30), "Aldric");
}

TEST_F(ConnectionEndToEnd, AConnectionLostInTheWorldOpensTheWaitingGumpThatReturnsToTheMainMenu) {
    enterDemoTown();
    if (HasFatalFailure()) return;
    int x = 0, y = 0;
    ASSERT_FALSE(findArt(WAITING_ART, x, y));
    game->reset();
    ASSERT_TRUE(control.frames(10));
    shot("connection-lost.bmp");
    EXPECT_TRUE(logged("CGumpManager::OpenWaitingGump: Connection lost"));
    EXPECT_TRUE(findArt(WAITING_ART, x, y));
    // Nothing reconnects in the world: the box's Enter takes the player back to the main
    // menu, from where the next login starts.
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(control.frames(6));
    shot("connection-lost-main-menu.bmp");
    EXPECT_TRUE(showsMainMenu()) << "the player stays in the world of the lost connection";
    EXPECT_FALSE(findArt(WAITING_ART, x, y));
}

// The shard closes its end cleanly, in the world and at the character list: the client
// takes it as a lost connection and tells the player.
TEST_F(ConnectionEndToEnd, AShardThatClosesCleanlyInTheWorldIsALostConnection) {
    enterDemoTown();
    if (HasFatalFailure()) return;
    closeCleanly("closed-in-world.bmp");
    int x = 0, y = 0;
    EXPECT_TRUE(findArt(WAITING_ART, x, y));
}

TEST_F(ConnectionEndToEnd, AShardThatClosesCleanlyAtTheCharacterListIsALostConnection) {
    toCharacterList({{"Aldric", ""}});
    if (HasFatalFailure()) return;
    closeCleanly("closed-at-list.bmp");
}

TEST_F(ConnectionEndToEnd, AStaffCharacterOpensASecondShardSwitchesToItAndClosesTheFirst) {
    // A relay that names the client's own address keeps the game on the login connection,
    // and the client takes its own address from the host name, which is 127.0.0.1 on many
    // machines. The game listener goes to a loopback address that is not the client's own,
    // so the game runs on a connection of its own and the login listener is free for ".con".
    uint32_t own = 0;
    plat::netLocalIPv4(own);
    ASSERT_TRUE(shard.game().listenAt(own == 0x7F000002 ? 0x7F000003 : 0x7F000002));
    msg::Placement place;
    place.serial = 0x1234;
    place.body = 987;
    place.x = 64;
    place.y = 64;
    enterWorld(place);
    if (HasFatalFailure()) return;
    ASSERT_EQ(game, &shard.game()) << "the game runs on the login connection, which the second shard needs";

    // ".con Far": a second connection to the login server, which logs in and picks the shard
    // by its name, is relayed to it and plays there.
    kvtest::TestShard far;
    ASSERT_TRUE(control.text(".con Far"));
    ASSERT_TRUE(control.key(VK_RETURN));
    ASSERT_TRUE(shard.login().accept(kWaitMs));
    ASSERT_TRUE(shard.login().readSeed(kWaitMs));
    ASSERT_EQ(next(shard.login())[0], 0x80);
    ASSERT_TRUE(shard.login().sendMessage(msg::serverList(7, {{0x0002, "Far", 10, 0, 0x7F000001}})));
    ASSERT_EQ(next(shard.login()), (Bytes{0xA0, 0x00, 0x02}));
    ASSERT_TRUE(shard.login().sendMessage(msg::relay(far.address(), far.port(), 0x55AA55AA)));
    ASSERT_TRUE(far.accept(kWaitMs));
    ASSERT_TRUE(far.readSeed(kWaitMs));
    far.setGamePhase(true);
    ASSERT_EQ(next(far)[0], 0x91);
    ASSERT_TRUE(far.sendMessage(msg::characterList({{"Aldric", ""}}, {{0, "Harrowby", "The Old Inn"}})));
    ASSERT_EQ(nextWithId(far, 0x5D).empty(), false);
    msg::Placement there;
    there.serial = 0x5678;
    there.body = 987;
    there.x = 30;
    there.y = 40;
    there.z = 5;
    ASSERT_TRUE(far.sendMessages({msg::loginConfirm(there), msg::loginComplete()}));
    ASSERT_TRUE(control.frames(6));
    ASSERT_TRUE(logged("Login confirm on Far"));

    // ".sw": the menu lists both, the current one greyed; picking the other switches, and
    // the shard is asked to put the player back where it was there.
    pickFromMenu(".sw", 1, 2, "switch-menu.bmp");
    if (HasFatalFailure()) return;
    const Bytes speech = nextWithId(far, 0x03);
    ASSERT_FALSE(speech.empty());
    EXPECT_EQ(kvtest::fieldText(speech, 8, speech.size() - 8), "=tp (30 40 5)");
    EXPECT_TRUE(logged("Switching Server!"));

    // ".dis": the first shard's connection, picked from the menu, is closed.
    pickFromMenu(".dis", 0, 2, "close-menu.bmp");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(game->peerClosed(kWaitMs));
}

} // namespace
