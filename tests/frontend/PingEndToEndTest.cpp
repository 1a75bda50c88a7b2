// The shard list's sort by ping in the real client: logged in through the account screen, the
// login shard lists two servers whose addresses are fake ping servers (the first drops every
// datagram, the second echoes them; KV_PING_PORT names their port). The ping button measures
// both; when the measurement ends the list is ordered by the sums: the echoing server comes
// first and carries the ping marker, and a pick of the first row chooses it. The frames are
// kept as BMP files.
#include "support/ClientRun.h"
#include "support/FakePingServers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
using kvtest::FakePingServers;
namespace msg = kvtest::shardmsg;

// The shard list (screen pixels): its item area and the ping button of its sort row.
constexpr int LIST_X = 150, LIST_Y = 90;
constexpr int ITEMS_LEFT = LIST_X + 74, ITEMS_TOP = LIST_Y + 10;
constexpr int PING_X = LIST_X + 296 + 20, PING_Y = LIST_Y + 316 - 40 + 10;
constexpr int32_t PING_MARKER = 2362;

class PingEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override { prepare(); }
    void TearDown() override { finish(); }

    // The top-left corner of the ping marker in the column left of the list's items (other
    // arts elsewhere may look alike); false when the column does not show it.
    bool findMarker(int& x, int& y) const {
        return findArtIn(PING_MARKER, LIST_X + 30, ITEMS_TOP - 5, ITEMS_LEFT, ITEMS_TOP + 240, x, y);
    }
};

TEST_F(PingEndToEnd, TheSortByPingPutsTheAnsweringServerFirstAndMarksIt) {
    FakePingServers fakes(2);
    ASSERT_TRUE(fakes.ok());
    fakes.setMode(0, FakePingServers::Mode::Drop);
    start({"KV_PING_PORT=" + std::to_string(fakes.port())});
    Bytes login;
    logIn("demo", "demo", login);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(shard.login().sendMessage(msg::serverList(
        7, {{0x0001, "Silent Shard", 10, 0, FakePingServers::address(0)},
            {0x0002, "Quick Shard", 10, 0, FakePingServers::address(1)}})));
    ASSERT_TRUE(control.frames(4));
    shot("ping-0-list.bmp");
    int mx = 0, my = 0;
    ASSERT_FALSE(findMarker(mx, my)) << "a ping marker before any measurement";

    // The ping button; the pointer then leaves the list so that no row is highlighted.
    tap(PING_X, PING_Y);
    ASSERT_TRUE(control.move(620, 470));
    bool marked = false;
    for (int i = 0; i < 2000 && !marked; ++i) {
        fakes.poll();
        ASSERT_TRUE(control.frames(1));
        if (i % 10 == 9) {
            frameNow("ping-1-measuring.bmp");
            marked = findMarker(mx, my);
        }
    }
    ASSERT_TRUE(marked) << "the list was never ordered by ping";
    EXPECT_EQ(fakes.received(0), 20u);
    EXPECT_EQ(fakes.received(1), 20u);
    ASSERT_TRUE(control.frames(3));
    shot("ping-2-sorted.bmp");
    ASSERT_TRUE(findMarker(mx, my));
    // The marker stands beside the first row.
    EXPECT_NEAR(mx, LIST_X + 54, 3);
    EXPECT_NEAR(my, ITEMS_TOP + 10, 3);

    // The first row is now the answering server: holding the button on it picks id 2.
    ASSERT_TRUE(control.command("press " + std::to_string(ITEMS_LEFT + 10) + " " + std::to_string(ITEMS_TOP + 4)));
    ASSERT_TRUE(control.frames(10));
    ASSERT_TRUE(control.command("release " + std::to_string(ITEMS_LEFT + 10) + " " + std::to_string(ITEMS_TOP + 4)));
    EXPECT_EQ(nextWithId(shard.login(), 0xA0), (Bytes{0xA0, 0x00, 0x02})) << "the answering server is not first";
}

} // namespace
