// What the world shows of the game's state in the real client, taken into the demo town
// through the login screens with the player's neighbours beside it: a mobile that arrives is
// asked its name; the server's mark and the attack target recolour the mobile, and so does
// the pointer over it in war mode or under a target cursor; the pointer over a movable item
// lights the item; a ground target answers with the land under the pointer, where an object
// target finds nothing to pick. The frames are kept as BMP files.
#include "support/ClientRun.h"
#include "support/datagen/DemoMap.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;
namespace script = kvtest::shardmsg::script;

// The player stands at (64, 64) in the middle of the view.
constexpr int PLAYER_X = 64, PLAYER_Y = 64;
// Out of the way of everything looked at: a corner of the view.
constexpr int AWAY_X = 600, AWAY_Y = 460;

class HighlightsEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        enterDemoTown();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(control.move(AWAY_X, AWAY_Y));
        ASSERT_TRUE(control.frames(6));
        const std::vector<uint32_t> alone = framePixels("highlights-0-alone.bmp");
        ASSERT_TRUE(game->sendMessages(script::neighbours(PLAYER_X, PLAYER_Y)));
        // The neighbours' item again, now with the server's movable flag (0x20).
        msg::WorldItem movable;
        movable.serial = script::NEIGHBOUR_ITEM;
        movable.graphic = uint16_t(kvtest::DemoGraphic::ITEM_CRATE);
        movable.x = uint16_t(PLAYER_X + script::NEIGHBOUR_ITEM_DX);
        movable.y = uint16_t(PLAYER_Y + script::NEIGHBOUR_ITEM_DY);
        movable.hasStatus = true;
        movable.status = 0x20;
        ASSERT_TRUE(game->sendMessage(msg::worldItem(movable)));
        // The mobile again, in war stance (status 0x40): a mobile in war never starts an
        // idle action of its own, so its picture stays as it is for the whole test.
        msg::Mobile warring;
        warring.serial = script::NEIGHBOUR;
        warring.x = uint16_t(PLAYER_X + script::NEIGHBOUR_DX);
        warring.y = uint16_t(PLAYER_Y + script::NEIGHBOUR_DY);
        warring.direction = 4;
        warring.status = 0x40;
        warring.notoriety = 1;
        ASSERT_TRUE(game->sendMessage(
            msg::incomingMobile(warring, {{0x40000063, uint16_t(kvtest::DemoGraphic::ITEM_SHIRT), 5, false, 0}})));
        // A mobile that has not moved for two seconds takes its standing pose: the pictures
        // compared below are all of that pose.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ASSERT_TRUE(control.frames(6));
        plain = framePixels("highlights-1-neighbours.bmp");
        // The pixels the neighbours brought: the mobile's figure right of the player (below
        // the animated flag above it), the item left of it.
        const int cx = control.width() / 2, cy = control.height() / 2;
        mobile = changedPixels(alone, cx + 22, cy - 65, cx + 66, cy + 5);
        item = changedPixels(alone, cx - 66, cy - 20, cx - 22, cy + 22);
        ASSERT_GT(mobile.size(), 100u);
        ASSERT_GT(item.size(), 50u);
        centre(mobile, mobileX, mobileY);
        centre(item, itemX, itemY);
    }
    void TearDown() override { finish(); }

    // The pixels of the box [left, right) x [top, bottom) in which `plain` differs from `before`.
    std::vector<size_t> changedPixels(const std::vector<uint32_t>& before, int left, int top, int right, int bottom) {
        std::vector<size_t> out;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const size_t at = size_t(y) * size_t(control.width()) + size_t(x);
                if (before[at] != plain[at]) out.push_back(at);
            }
        return out;
    }
    void centre(const std::vector<size_t>& pixels, int& x, int& y) const {
        long sx = 0, sy = 0;
        for (size_t at : pixels) sx += long(at % size_t(control.width())), sy += long(at / size_t(control.width()));
        x = int(sx / long(pixels.size()));
        y = int(sy / long(pixels.size()));
    }
    // How many of `pixels` differ between the frame before the neighbours were touched and
    // a new one.
    static int changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const std::vector<size_t>& pixels) {
        int n = 0;
        for (size_t at : pixels) n += a[at] != b[at];
        return n;
    }
    int mobileChange(const std::string& name) { return changed(plain, framePixels(name), mobile); }
    int itemChange(const std::string& name) { return changed(plain, framePixels(name), item); }
    // A recoloured picture changes most of its pixels; one back as it was, almost none.
    void expectRecoloured(int count, size_t of, const char* what) {
        EXPECT_GT(size_t(count) * 2, of) << what << ": " << count << " of " << of;
    }
    void expectAsBefore(int count, size_t of, const char* what) {
        EXPECT_LT(size_t(count) * 10, of) << what << ": " << count << " of " << of;
    }
    void hover(int x, int y) {
        ASSERT_TRUE(control.move(x, y));
        ASSERT_TRUE(control.frames(6));
    }
    // The screen point of the middle of a cell's ground near the player's.
    static int screenX(int x, int y) { return 320 + ((x - PLAYER_X) - (y - PLAYER_Y)) * 22; }
    static int screenY(int x, int y) { return 240 + ((x - PLAYER_X) + (y - PLAYER_Y)) * 22; }
    // The client's next target answer.
    msg::TargetAnswer nextTargetAnswer() { return msg::readTargetAnswer(nextWithId(*game, 0x6C)); }

    std::vector<uint32_t> plain;
    std::vector<size_t> mobile, item;
    int mobileX = 0, mobileY = 0, itemX = 0, itemY = 0;
};

TEST_F(HighlightsEndToEnd, TheArrivingMobileIsAskedItsNameAndTheServersMarkAndAttackTargetRecolourIt) {
    ASSERT_FALSE(HasFatalFailure());
    // The single click 0x09 that asks the new mobile's name (ShowIncomingNames is on).
    const Bytes click = nextWithId(*game, 0x09);
    ASSERT_EQ(click.size(), 5u);
    EXPECT_EQ(kvtest::field32(click, 1), script::NEIGHBOUR);

    ASSERT_TRUE(game->sendMessage(msg::objectMark(script::NEIGHBOUR, 1)));
    ASSERT_TRUE(control.frames(4));
    expectRecoloured(mobileChange("highlights-2-marked.bmp"), mobile.size(), "marked");
    ASSERT_TRUE(game->sendMessage(msg::objectMark(script::NEIGHBOUR, 0)));
    ASSERT_TRUE(control.frames(4));
    expectAsBefore(mobileChange("highlights-3-unmarked.bmp"), mobile.size(), "unmarked");

    // The attack target (0xAA) shows its notoriety hue until the server names none.
    ASSERT_TRUE(game->sendMessage(msg::attackTarget(script::NEIGHBOUR)));
    ASSERT_TRUE(control.frames(4));
    expectRecoloured(mobileChange("highlights-4-attacked.bmp"), mobile.size(), "attack target");
    ASSERT_TRUE(game->sendMessage(msg::attackTarget(0)));
    ASSERT_TRUE(control.frames(4));
    expectAsBefore(mobileChange("highlights-5-not-attacked.bmp"), mobile.size(), "no attack target");
}

TEST_F(HighlightsEndToEnd, ThePointerLightsAMovableItemAndInWarModeAMobile) {
    ASSERT_FALSE(HasFatalFailure());
    hover(itemX, itemY);
    expectRecoloured(itemChange("highlights-6-item-under-pointer.bmp"), item.size(), "item under the pointer");
    hover(AWAY_X, AWAY_Y);
    expectAsBefore(itemChange("highlights-7-item-left.bmp"), item.size(), "item left");

    // In peace the mobile under the pointer keeps its colours; in war it takes its
    // notoriety hue.
    hover(mobileX, mobileY);
    expectAsBefore(mobileChange("highlights-8-mobile-in-peace.bmp"), mobile.size(), "mobile in peace");
    hover(AWAY_X, AWAY_Y);
    ASSERT_TRUE(control.key(VK_TAB));
    const Bytes war = nextWithId(*game, 0x72);
    ASSERT_EQ(war.size(), 5u);
    EXPECT_EQ(war[1], 1);
    ASSERT_TRUE(game->sendMessage(kvtest::fixedMessage(0x72, {1, 0, 0, 0})));
    ASSERT_TRUE(control.frames(4));
    hover(mobileX, mobileY);
    expectRecoloured(mobileChange("highlights-9-mobile-in-war.bmp"), mobile.size(), "mobile in war");
    hover(AWAY_X, AWAY_Y);
    expectAsBefore(mobileChange("highlights-10-mobile-left.bmp"), mobile.size(), "mobile left");
}

TEST_F(HighlightsEndToEnd, AGroundTargetAnswersWithTheLandUnderThePointer) {
    ASSERT_FALSE(HasFatalFailure());
    // Two cells west of the player: bare road.
    const int cellX = PLAYER_X - 2, cellY = PLAYER_Y;
    const int x = screenX(cellX, cellY), y = screenY(cellX, cellY);

    // While the target cursor is up, in peace, the mobile under the pointer takes its
    // notoriety hue. An object target finds no object on bare ground: the click cancels it.
    ASSERT_TRUE(game->sendMessage(msg::targetRequest(0, 0x51)));
    ASSERT_TRUE(control.frames(3));
    hover(mobileX, mobileY);
    expectRecoloured(mobileChange("highlights-11-mobile-under-target-cursor.bmp"), mobile.size(),
                     "mobile under the target cursor");
    tap(x, y);
    const msg::TargetAnswer none = nextTargetAnswer();
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.cursor, 0x51u);
    EXPECT_EQ(none.x, 0xFFFFu);
    EXPECT_EQ(none.y, 0xFFFFu);

    // A ground target takes the land.
    ASSERT_TRUE(game->sendMessage(msg::targetRequest(1, 0x52)));
    ASSERT_TRUE(control.frames(3));
    tap(x, y);
    shot("highlights-12-ground-target.bmp");
    const msg::TargetAnswer ground = nextTargetAnswer();
    ASSERT_TRUE(ground.ok);
    EXPECT_EQ(ground.cursor, 0x52u);
    EXPECT_EQ(ground.kind, 1);
    EXPECT_EQ(ground.serial, 0u);
    EXPECT_EQ(ground.x, cellX);
    EXPECT_EQ(ground.y, cellY);
}

} // namespace
