// Houses, the placement ghost and rain in the real client: started headless on the demo
// install and taken into the demo town through the login screens, it is sent an item
// message naming the demo house, the house's placement target and rain by the scripted
// shard, with the pointer moved over the game view. The frames are kept as BMP files in
// the test's folder (and, when KV_SHOTS names a folder, copied there for a person to look
// at).
#include "support/ClientRun.h"
#include "support/datagen/MultiFiles.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;

class PlacementEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        enterDemoTown();
    }
    void TearDown() override { finish(); }
    // The screen point of a cell's ground near the player's (64, 64) at the view's middle.
    static int screenX(int x, int y) { return 320 + ((x - 64) - (y - 64)) * 22; }
    static int screenY(int x, int y) { return 240 + ((x - 64) + (y - 64)) * 22; }
    // How many pixels changed around a 5 x 5 house standing at a cell.
    int changedAround(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x, int y) const {
        const int sx = screenX(x, y), sy = screenY(x, y);
        return changedIn(a, b, sx - 40, sy - 60, sx + 40, sy + 20);
    }
};

TEST_F(PlacementEndToEnd, AHouseStandsItsGhostFollowsThePointerAndItRains) {
    ASSERT_FALSE(HasFatalFailure());
    // The pointer in a corner of the view, away from every cell looked at.
    ASSERT_TRUE(control.move(600, 460));
    ASSERT_TRUE(control.frames(10));
    const std::vector<uint32_t> town = framePixels("place-0-town.bmp");

    // An item message naming the demo house as a multi: the house stands at its cell.
    msg::WorldItem item;
    item.serial = 0x40000500;
    item.graphic = uint16_t(0x4000 + kvtest::DEMO_HOUSE_MULTI);
    item.x = 61;
    item.y = 67;
    ASSERT_TRUE(game->sendMessage(msg::worldItem(item)));
    ASSERT_TRUE(control.frames(6));
    const std::vector<uint32_t> house = framePixels("place-1-house.bmp");
    EXPECT_GT(changedAround(town, house, 61, 67), 2000);

    // The house's placement target: its ghost stands where the pointer points ...
    ASSERT_TRUE(game->sendMessage(msg::multiPlacement(0x77, uint16_t(kvtest::DEMO_HOUSE_MULTI), 0, 0, 0)));
    ASSERT_TRUE(control.move(screenX(61, 61), screenY(61, 61)));
    ASSERT_TRUE(control.frames(6));
    const std::vector<uint32_t> ghost = framePixels("place-2-ghost.bmp");
    const int ghostChange = changedAround(house, ghost, 61, 61);
    EXPECT_GT(ghostChange, 2000);
    // ... and follows it, leaving the first cell as it was (the second cell is far enough
    // away that the ghost's walls and roof stay clear of the first; the town's animated art
    // may have moved on meanwhile, a few pixels).
    ASSERT_TRUE(control.move(screenX(58, 70), screenY(58, 70)));
    ASSERT_TRUE(control.frames(6));
    const std::vector<uint32_t> moved = framePixels("place-3-ghost-moved.bmp");
    EXPECT_LT(changedAround(house, moved, 61, 61) * 10, ghostChange);
    EXPECT_GT(changedAround(house, moved, 58, 70), 2000);

    // Escape cancels the target: the shard gets the cancel, the ghost is gone.
    ASSERT_TRUE(control.key(VK_ESCAPE));
    Bytes cancel;
    do cancel = next(*game);
    while (!cancel.empty() && cancel[0] != 0x6C);
    ASSERT_EQ(cancel.size(), 19u);
    EXPECT_EQ(cancel[0], 0x6C);
    EXPECT_EQ(kvtest::field32(cancel, 2), 0x77u);
    ASSERT_TRUE(control.move(600, 460));
    ASSERT_TRUE(control.frames(6));
    const std::vector<uint32_t> cancelled = framePixels("place-4-cancelled.bmp");
    EXPECT_LT(changedAround(house, cancelled, 58, 70) * 10, ghostChange);

    // Rain: drops all over the view in the frames that follow.
    ASSERT_TRUE(game->sendMessage(msg::weather(0, 70, 20)));
    ASSERT_TRUE(control.frames(10));
    const std::vector<uint32_t> rain = framePixels("place-5-rain.bmp");
    EXPECT_GT(changedIn(cancelled, rain, 0, 0, 320, 480), 20);
    EXPECT_GT(changedIn(cancelled, rain, 320, 0, 640, 480), 20);
}

} // namespace
