// The player walks in the real client: started headless on the demo install, taken into the
// demo town through the login screens, and walked with injected arrow keys against the
// scripted shard, which confirms, refuses or leaves the steps unanswered. What the shard
// reads and what the presented frames show are checked; the frames are kept as BMP files in
// the test's folder (and, when KV_SHOTS names a folder, copied there for a person to look
// at).
#include "support/ClientRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;

constexpr uint32_t VK_NEXT = 0x22; // Page Down: down-right on the screen, east
constexpr uint32_t kPlayer = 0x1234;

class WalkEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        msg::Placement place;
        place.serial = kPlayer;
        place.x = 64;
        place.y = 64;
        place.direction = 2; // facing east, so the first key steps instead of turning
        enterWorld(place);
    }
    void TearDown() override { finish(); }

    // Sampled pixels of the view that differ between `before` moved by (dx, dy) and `after`.
    int mismatches(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int dx, int dy) const {
        const int w = control.width(), h = control.height();
        int n = 0;
        for (int y = 40; y < h - 40; y += 2)
            for (int x = 40; x < w - 40; x += 2) {
                const int tx = x + dx, ty = y + dy;
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                n += before[size_t(y) * w + x] != after[size_t(ty) * w + tx];
            }
        return n;
    }
    // The land moved by one cell of (cx, cy) (in cells) between the frames: the frames
    // match far better moved by the cells' screen offset than where they are.
    void expectMovedBy(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int cx, int cy) {
        const int dx = -(cx - cy) * 22, dy = -(cx + cy) * 22;
        const int still = mismatches(before, after, 0, 0);
        const int moved = mismatches(before, after, dx, dy);
        EXPECT_GT(still, 500) << "the view did not change";
        EXPECT_LT(moved * 4, still) << "moved " << moved << ", still " << still;
    }
    msg::WalkRequest step(msg::WalkRead want = msg::WalkRead::Step) {
        msg::WalkRequest request;
        EXPECT_EQ(msg::readWalk(*game, request, kWaitMs), want);
        return request;
    }
    // Frames for a step to be walked to its end (a walking step takes well under a second).
    void settle() { ASSERT_TRUE(control.frames(30)); }
};

TEST_F(WalkEndToEnd, ConfirmedAndRefusedStepsMoveTheView) {
    ASSERT_FALSE(HasFatalFailure());
    settle();
    const std::vector<uint32_t> start = framePixels("walk-0.bmp");

    // A confirmed step east (down-right on the screen): the 0x02 names the direction and the
    // first sequence; the view follows (the frames on the way are kept), one cell in the end.
    ASSERT_TRUE(control.key(VK_NEXT));
    const msg::WalkRequest first = step();
    EXPECT_EQ(first.direction, 2);
    EXPECT_FALSE(first.running);
    EXPECT_EQ(first.sequence, 0);
    ASSERT_TRUE(game->sendMessage(msg::walkAccepted(first.sequence, 1)));
    for (int i = 1; i <= 3; ++i) framePixels("walk-" + std::to_string(i) + ".bmp");
    settle();
    const std::vector<uint32_t> east = framePixels("walk-east.bmp");
    expectMovedBy(start, east, 1, 0);

    // A refused step: the player stands where the refusal says, two cells south of the
    // confirmed cell; the sequence starts again.
    ASSERT_TRUE(control.key(VK_NEXT));
    const msg::WalkRequest second = step();
    EXPECT_EQ(second.sequence, 1);
    ASSERT_TRUE(game->sendMessage(msg::walkRefused(second.sequence, 65, 66, 2, 0)));
    settle();
    const std::vector<uint32_t> refused = framePixels("walk-refused.bmp");
    expectMovedBy(east, refused, 0, 2);
    ASSERT_TRUE(control.key(VK_NEXT));
    EXPECT_EQ(step().sequence, 0);
}

TEST_F(WalkEndToEnd, TheRightButtonWalksWhereThePointerPoints) {
    ASSERT_FALSE(HasFatalFailure());
    settle();
    // Points well inside the walking ellipse round the view's centre, so the steps walk; the
    // screen's diagonals are the map's straight directions (nothing near the start blocks them).
    const int cx = control.width() / 2, cy = control.height() / 2;
    struct Case {
        const char* where;
        int x, y;
        int direction;
    } cases[] = {
        {"down-right", cx + 120, cy + 90, 2}, {"up-right", cx + 120, cy - 90, 0},
        {"up-left", cx - 120, cy - 90, 6},    {"down-left", cx - 120, cy + 90, 4},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(control.command("rpress " + std::to_string(c.x) + " " + std::to_string(c.y)));
        const msg::WalkRequest request = step();
        ASSERT_TRUE(control.command("rrelease " + std::to_string(c.x) + " " + std::to_string(c.y)));
        EXPECT_EQ(request.direction, c.direction) << c.where;
        EXPECT_FALSE(request.running) << c.where;
        ASSERT_TRUE(game->sendMessage(msg::walkAccepted(request.sequence, 1)));
        settle();
        // Anything sent while the button came up (a turn finished into a step) is answered too.
        msg::WalkRequest more;
        while (msg::readWalk(*game, more, 500) == msg::WalkRead::Step) {
            ASSERT_TRUE(game->sendMessage(msg::walkAccepted(more.sequence, 1)));
            settle();
        }
    }
}

TEST_F(WalkEndToEnd, DesynchronisationAndUnansweredSteps) {
    ASSERT_FALSE(HasFatalFailure());
    settle();
    // A confirmation of a sequence never sent: one resynchronisation request, and a second
    // stray confirmation brings none until the server's 0x20 has put the player back.
    ASSERT_TRUE(game->sendMessage(msg::walkAccepted(200, 1)));
    step(msg::WalkRead::Resync);
    ASSERT_TRUE(game->sendMessage(msg::walkAccepted(201, 1)));
    msg::WalkRequest none;
    EXPECT_EQ(msg::readWalk(*game, none, 2000), msg::WalkRead::None);
    msg::PlayerUpdate update;
    update.serial = kPlayer;
    update.x = 64;
    update.y = 64;
    update.direction = 2;
    ASSERT_TRUE(game->sendMessage(msg::playerUpdate(update)));
    settle();
    ASSERT_TRUE(game->sendMessage(msg::walkAccepted(202, 1)));
    step(msg::WalkRead::Resync);
    ASSERT_TRUE(game->sendMessage(msg::playerUpdate(update)));
    settle();

    // Five steps the server leaves unanswered: four go on the wire.
    std::vector<uint8_t> sequences;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(control.key(VK_NEXT));
        settle();
    }
    msg::WalkRequest request;
    while (msg::readWalk(*game, request, 2000) == msg::WalkRead::Step) sequences.push_back(request.sequence);
    EXPECT_EQ(sequences, (std::vector<uint8_t>{0, 1, 2, 3}));
}

} // namespace
