// A dragged item's flight in the real client: taken into the demo town through the login
// screens, the shard sends the drag animation (0x23) of the demo's coins from a cell east
// of the player to one west of it. The coins fly across the view and are gone when they
// arrive. The frames are kept as BMP files.
#include "support/ClientRun.h"
#include "support/datagen/DemoMap.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace msg = kvtest::shardmsg;

class DragEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        enterDemoTown();
    }
    void TearDown() override { finish(); }
};

TEST_F(DragEndToEnd, ADraggedItemFliesAcrossTheViewAndEnds) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(control.move(600, 460));
    ASSERT_TRUE(control.frames(10));
    const std::vector<uint32_t> before = framePixels("drag-0-before.bmp");
    // What changes on its own over as many frames as the flight is given (the town's animated
    // art, the player's idle actions) is left out of the comparison after the flight.
    std::vector<bool> moving(before.size(), false);
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(control.frames(10));
        const std::vector<uint32_t> idle = framePixels("drag-0-idle.bmp");
        for (size_t p = 0; p < idle.size(); ++p) moving[p] = moving[p] || idle[p] != before[p];
    }
    const int w = control.width(), h = control.height();
    // The pixels of a rectangle that differ between two frames, leaving out those that move.
    const auto changed = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int left, int top,
                             int right, int bottom) {
        int n = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, h); ++y)
            for (int x = std::max(left, 0); x < std::min(right, w); ++x) {
                const size_t p = size_t(y) * size_t(w) + size_t(x);
                n += !moving[p] && a[p] != b[p];
            }
        return n;
    };

    // From (69, 59) to (59, 69), 20 above the ground (clear of the land of the cells in
    // front): a row through the middle of the view, 440 pixels long.
    ASSERT_TRUE(game->sendMessage(
        msg::dragAnimation(uint16_t(kvtest::DemoGraphic::ITEM_COINS), 0, 0, 69, 59, 20, 0, 59, 69, 20)));
    int most = 0;
    for (int i = 0; i < 40 && most <= 20; ++i) {
        const std::vector<uint32_t> now = framePixels("drag-1-flying.bmp");
        most = std::max(most, changed(before, now, 60, 160, 580, 320));
    }
    EXPECT_GT(most, 20) << "the coins never showed between the two cells";

    // Arrived: the view is as it was, without an explosion. The player at the view's centre
    // may have started an idle action of its own meanwhile, so its figure is left out.
    ASSERT_TRUE(control.frames(150));
    const std::vector<uint32_t> after = framePixels("drag-2-after.bmp");
    const int cx = w / 2, cy = h / 2;
    const int player = changed(before, after, cx - 50, cy - 120, cx + 50, cy + 40);
    EXPECT_EQ(changed(before, after, 0, 0, w, h) - player, 0);
}

} // namespace
