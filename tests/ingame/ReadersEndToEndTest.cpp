// The reading windows in the real client, taken into the demo town through the login
// screens: the server's 0x24 5010 with serial 1 opens the radar at the top left, its frame
// art around the turned land, with the player's dot blinking in the middle. The frames are
// kept as BMP files.
#include "support/ClientRun.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace msg = kvtest::shardmsg;

class ReadersEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        msg::Placement place;
        place.serial = 0x1234;
        place.x = 64;
        place.y = 64;
        enterWorld(place);
    }
    void TearDown() override { finish(); }
};

TEST_F(ReadersEndToEnd, TheRadarShowsTheTownWithABlinkingDot) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessage(msg::openContainer(1, 5010)));
    ASSERT_TRUE(control.frames(5));
    shot("radar.bmp");
    // The frame art's readable border at the top left, the land inside it.
    EXPECT_TRUE(showsArt(1, 48, 5010));
    const int w = control.width();
    int land = 0;
    const std::vector<uint32_t> first = framePixels("radar-first.bmp");
    for (int y = 30; y < 66; ++y)
        for (int x = 30; x < 66; ++x) land += first[size_t(y) * w + x] != 0;
    EXPECT_GT(land, 36 * 36 / 2);
    // The dot in the middle (48, 48) turns white and back.
    bool white = false, other = false;
    for (int i = 0; i < 16 && !(white && other); ++i) {
        const std::vector<uint32_t> px = framePixels("radar-blink.bmp");
        ((px[size_t(48) * w + 48] & 0xf0f0f0) == 0xf0f0f0 ? white : other) = true;
        ASSERT_TRUE(control.frames(1));
    }
    EXPECT_TRUE(white);
    EXPECT_TRUE(other);
    // Serial 0 closes it: the top left shows the game view again.
    ASSERT_TRUE(game->sendMessage(msg::openContainer(0, 5010)));
    ASSERT_TRUE(control.frames(5));
    shot("radar-closed.bmp");
    EXPECT_FALSE(showsArt(1, 48, 5010));
}

} // namespace
