// Death and weather in the real client, taken into the world through the login screens:
// the death screen takes the system lines away; rain falls over the view, ends at once with
// the player's update, and a storm's lightning is seen near the place it strikes. The frames
// are kept as BMP files.
#include "support/Bmp16.h"
#include "support/ClientRun.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;

// The colours of a rain drop and of the lightning's edge (5-5-5), as the frames show them.
constexpr uint16_t RAIN_BLUE = 0x001e, RAIN_DARK = 0x01a5;
constexpr uint16_t BOLT_EDGE = (20 << 10) | (22 << 5) | 31;

class WorldEventsEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override { prepare(); }
    void TearDown() override { finish(); }

    // Pixels of the frame in one colour.
    static int count(const std::vector<uint32_t>& frame, uint16_t colour) {
        const uint32_t want = kvtest::bmpColour(colour, false);
        int n = 0;
        for (uint32_t p : frame) n += p == want;
        return n;
    }
    // The rain drops of the frame: pixels in both of a drop's colours.
    static int rain(const std::vector<uint32_t>& frame) {
        return std::min(count(frame, RAIN_BLUE), count(frame, RAIN_DARK));
    }
};

TEST_F(WorldEventsEndToEnd, TheDeathScreenTakesTheSystemLinesAway) {
    enterDemoTown();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(control.move(5, 470));
    ASSERT_TRUE(control.frames(10));
    const std::vector<uint32_t> before = framePixels("death-before.bmp");
    msg::SpeechFields system;
    system.type = 1;
    system.hue = 0x0035;
    ASSERT_TRUE(game->sendMessage(msg::asciiSpeech(system, "The watch is doubled tonight, and the gate is barred.")));
    ASSERT_TRUE(control.frames(4));
    const std::vector<uint32_t> shown = framePixels("death-line.bmp");
    // The system line stands at the bottom left of the view.
    const int width = control.width(), height = control.height();
    const int lineTop = height - 100, lineBottom = height - 20;
    const int lit = changedIn(before, shown, 0, lineTop, width / 2, lineBottom);
    ASSERT_GT(lit, 30) << "no system line";

    ASSERT_TRUE(game->sendMessage(msg::deathScreen(0)));
    // The fade takes 31 frames, then everything is drawn anew.
    ASSERT_TRUE(control.frames(45));
    const std::vector<uint32_t> after = framePixels("death-after.bmp");
    EXPECT_LT(changedIn(before, after, 0, lineTop, width / 2, lineBottom), lit / 4);
}

TEST_F(WorldEventsEndToEnd, RainFallsAndThePlayersUpdateEndsIt) {
    enterDemoTown();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(control.frames(4));
    EXPECT_EQ(rain(framePixels("rain-before.bmp")), 0);
    ASSERT_TRUE(game->sendMessage(msg::weather(0, 40, 10)));
    ASSERT_TRUE(control.frames(6));
    EXPECT_GT(rain(framePixels("rain-falling.bmp")), 20);
    msg::PlayerUpdate update;
    update.serial = 0x1234;
    update.x = 64;
    update.y = 64;
    ASSERT_TRUE(game->sendMessage(msg::playerUpdate(update)));
    ASSERT_TRUE(control.frames(6));
    EXPECT_EQ(rain(framePixels("rain-ended.bmp")), 0);
}

TEST_F(WorldEventsEndToEnd, AStormsLightningIsSeenWhereItStrikes) {
    // The sky strikes west of (37, 103): the player stands there.
    msg::Placement place;
    place.serial = 0x1234;
    place.x = 37;
    place.y = 103;
    enterWorld(place);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(game->sendMessage(msg::weather(0, 23, 10)));
    ASSERT_TRUE(control.frames(4));
    EXPECT_EQ(count(framePixels("storm-before.bmp"), BOLT_EDGE), 0);
    // Each brewing storm strikes once, at a point of its own; one of them lands in the view.
    bool seen = false;
    for (int i = 0; i < 8 && !seen; ++i) {
        ASSERT_TRUE(game->sendMessage(msg::weather(3, 0, 10)));
        ASSERT_TRUE(control.frames(1));
        seen = count(framePixels("storm-" + std::to_string(i) + ".bmp"), BOLT_EDGE) > 20;
    }
    EXPECT_TRUE(seen);
}

} // namespace
