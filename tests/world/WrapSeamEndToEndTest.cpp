// The real client beside the seams of the world's wrapping part, taken there through the
// login screens and moved along them by the scripted shard (0x20): a ground target picked
// across a seam is answered with the map's own cell, the one the server knows.
#include "support/ClientRun.h"
#include "support/testshard/PlacementMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace msg = kvtest::shardmsg;

constexpr uint32_t kPlayer = 0x1234;

class WrapSeamEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        msg::Placement place;
        place.serial = kPlayer;
        place.x = 5118;
        place.y = 64;
        enterWorld(place);
    }
    void TearDown() override { finish(); }
};

TEST_F(WrapSeamEndToEnd, AGroundTargetAcrossTheSeamIsAnsweredWithTheMapCell) {
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* what;
        uint16_t px, py; // where the server puts the player
        int dx, dy;      // the picked cell, from the player's
        uint16_t x, y;   // as the answer names it
    } cases[] = {
        {"east over x 5119", 5118, 64, 3, 0, 1, 64},
        {"west over x 0", 1, 64, -3, 0, 5118, 64},
        {"south over y 4095", 64, 4094, 0, 3, 64, 1},
        {"north over y 0", 64, 1, 0, -3, 64, 4094},
    };
    uint32_t cursor = 0x60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msg::PlayerUpdate p;
        p.serial = kPlayer;
        p.x = c.px;
        p.y = c.py;
        ASSERT_TRUE(game->sendMessage(msg::playerUpdate(p)));
        ASSERT_TRUE(control.frames(6));
        ASSERT_TRUE(game->sendMessage(msg::targetRequest(1, ++cursor)));
        ASSERT_TRUE(control.frames(3));
        // The middle of the picked cell's ground, the player's in the middle of the view.
        tap(320 + (c.dx - c.dy) * 22, 240 + (c.dx + c.dy) * 22);
        const msg::TargetAnswer ground = msg::readTargetAnswer(nextWithId(*game, 0x6C));
        ASSERT_TRUE(ground.ok);
        EXPECT_EQ(ground.cursor, cursor);
        EXPECT_EQ(ground.kind, 1);
        EXPECT_EQ(ground.x, c.x);
        EXPECT_EQ(ground.y, c.y);
    }
    shot("seam-target.bmp");
}

} // namespace
