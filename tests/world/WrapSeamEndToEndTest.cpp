// The real client beside the seams of the world's wrapping part, taken there through the
// login screens and moved along them by the scripted shard (0x20): a ground target picked
// across a seam is answered with the map's own cell, the one the server knows, and so is
// an item put down there.
#include "support/ClientRun.h"
#include "support/datagen/DemoMap.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/WorldMessages.h"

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

    // The middle of a cell's ground, (dx, dy) from the player's in the middle of the view.
    static int screenX(int dx, int dy) { return 320 + (dx - dy) * 22; }
    static int screenY(int dx, int dy) { return 240 + (dx + dy) * 22; }
    void moveTo(uint16_t x, uint16_t y) {
        msg::PlayerUpdate p;
        p.serial = kPlayer;
        p.x = x;
        p.y = y;
        ASSERT_TRUE(game->sendMessage(msg::playerUpdate(p)));
        ASSERT_TRUE(control.frames(6));
    }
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
        moveTo(c.px, c.py);
        ASSERT_TRUE(game->sendMessage(msg::targetRequest(1, ++cursor)));
        ASSERT_TRUE(control.frames(3));
        tap(screenX(c.dx, c.dy), screenY(c.dx, c.dy));
        const msg::TargetAnswer ground = msg::readTargetAnswer(nextWithId(*game, 0x6C));
        ASSERT_TRUE(ground.ok);
        EXPECT_EQ(ground.cursor, cursor);
        EXPECT_EQ(ground.kind, 1);
        EXPECT_EQ(ground.x, c.x);
        EXPECT_EQ(ground.y, c.y);
    }
    shot("seam-target.bmp");
}

TEST_F(WrapSeamEndToEnd, AnItemPutDownAcrossTheSeamIsDroppedOnTheMapCell) {
    ASSERT_FALSE(HasFatalFailure());
    constexpr uint32_t CRATE = 0x40007000;
    msg::WorldItem crate;
    crate.serial = CRATE;
    crate.graphic = uint16_t(kvtest::DemoGraphic::ITEM_CRATE);
    crate.x = 5117;
    crate.y = 64;
    crate.hasStatus = true;
    crate.status = 0x20; // movable
    ASSERT_TRUE(game->sendMessage(msg::worldItem(crate)));
    ASSERT_TRUE(control.frames(6));
    // From the cell west of the player to the second cell east, over the seam.
    const int x = screenX(-1, 0), y = screenY(-1, 0) + 10, tx = screenX(2, 0), ty = screenY(2, 0);
    drag(x, y, tx, ty);
    const kvtest::Bytes lifted = nextWithId(*game, 0x07);
    ASSERT_EQ(lifted.size(), 7u);
    EXPECT_EQ(kvtest::field32(lifted, 1), CRATE);
    const kvtest::Bytes laid = nextWithId(*game, 0x08);
    ASSERT_EQ(laid.size(), 14u);
    EXPECT_EQ(kvtest::field32(laid, 1), CRATE);
    EXPECT_EQ((laid[5] << 8) | laid[6], 0) << "x";
    EXPECT_EQ((laid[7] << 8) | laid[8], 64) << "y";
    EXPECT_EQ(kvtest::field32(laid, 10), 0xFFFFFFFFu);
}

} // namespace
