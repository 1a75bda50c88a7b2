// The reading windows in the real client, taken into the demo town through the login
// screens: the server's 0x24 5010 with serial 1 opens the radar at the top left, its frame
// art around the turned land, with the player's dot blinking in the middle; a course map
// in edit mode sends a clicked pin (0x56); the player's own profile, edited and closed,
// goes back as an update (0xB8); a tip's next button asks for the next tip (0xA7); a post
// typed in a board's editor goes out wrapped between words (0x71 5). The frames are kept as
// BMP files.
#include "support/ClientRun.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace msg = kvtest::shardmsg;
using kvtest::Bytes;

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

// The next client message of an id, others passed over; empty when none comes.
Bytes nextOf(kvtest::ClientRun& run, uint8_t id) {
    for (int i = 0; i < 40; ++i) {
        const Bytes m = run.next(*run.game);
        if (m.empty()) break;
        if (m[0] == id) return m;
    }
    return {};
}

TEST_F(ReadersEndToEnd, TheCourseMapInEditModeSendsAClickedPin) {
    ASSERT_FALSE(HasFatalFailure());
    msg::WorldItem map;
    map.serial = 0x400000A0;
    map.graphic = 1049; // the demo's map item
    map.x = 66;
    map.y = 64;
    const uint16_t values[6] = {0, 0, 640, 512, 200, 160};
    ASSERT_TRUE(game->sendMessages({msg::worldItem(map), msg::mapDisplay(map.serial, 5021, values),
                                    msg::mapPin(map.serial, 7, 1, 0, 0)}));
    ASSERT_TRUE(control.frames(5));
    shot("coursemap.bmp");
    tap(100, 100);
    const Bytes pin = nextOf(*this, 0x56);
    ASSERT_EQ(pin.size(), 11u);
    EXPECT_EQ(pin[5], 1);                                        // appended
    EXPECT_EQ((pin[7] << 8) | pin[8], 100 - 24);                 // at the point less (24, 31)
    EXPECT_EQ((pin[9] << 8) | pin[10], 100 - 31);
    ASSERT_TRUE(control.frames(3));
    shot("coursemap-pin.bmp");
}

TEST_F(ReadersEndToEnd, TheOwnProfileEditedAndClosedIsSentBack) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessage(msg::profileReply(0x1234, "Me", u"Joined today", u"abc")));
    ASSERT_TRUE(control.frames(5));
    shot("profile.bmp");
    // The window opens at (170, 90); a click of its text area starts editing at the end.
    tap(270, 240);
    ASSERT_TRUE(control.frames(3));
    ASSERT_TRUE(control.text("de"));
    ASSERT_TRUE(control.frames(3));
    shot("profile-edited.bmp");
    ASSERT_TRUE(control.rightClick(270, 240));
    ASSERT_TRUE(control.frames(3));
    const Bytes update = nextOf(*this, 0xB8);
    ASSERT_EQ(update.size(), 12u + 2 * 5);
    EXPECT_EQ(update[3], 1);
    EXPECT_EQ((uint32_t(update[4]) << 24) | (update[5] << 16) | (update[6] << 8) | update[7], 0x1234u);
    EXPECT_EQ((update[10] << 8) | update[11], 5);
    std::u16string text;
    for (size_t i = 12; i + 1 < update.size(); i += 2) text += char16_t((update[i] << 8) | update[i + 1]);
    EXPECT_EQ(text, u"abcde");
}

TEST_F(ReadersEndToEnd, ATipsNextButtonAsksForTheNextTip) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessage(msg::tip(0, 7, "Walk with the right mouse button.")));
    ASSERT_TRUE(control.frames(5));
    shot("tip.bmp");
    // The tip opens at (200, 100); its next button sits at (251, 256) inside it.
    tap(200 + 251 + 12, 100 + 256 + 8);
    ASSERT_TRUE(control.frames(3));
    // The login may have asked for a tip of its own: the request for tip 7 is looked for.
    Bytes request;
    for (int i = 0; i < 4 && request.empty(); ++i) {
        const Bytes m = nextOf(*this, 0xA7);
        if (m.empty()) break;
        if (m.size() == 4 && ((m[1] << 8) | m[2]) == 7) request = m;
    }
    ASSERT_EQ(request.size(), 4u);
    EXPECT_EQ(request[3], 1); // next, not previous
    ASSERT_TRUE(control.frames(3));
    shot("tip-closed.bmp");
}

TEST_F(ReadersEndToEnd, APostTypedInTheBoardsEditorGoesOutWrappedBetweenWords) {
    ASSERT_FALSE(HasFatalFailure());
    constexpr uint32_t BOARD = 0x400000B0;
    msg::WorldItem board;
    board.serial = BOARD;
    board.graphic = 1044; // the demo's board item
    board.x = 62;
    board.y = 64;
    ASSERT_TRUE(game->sendMessages({msg::worldItem(board), msg::boardOpen(BOARD, "Notices")}));
    ASSERT_TRUE(control.frames(5));
    shot("board.bmp");
    int bx = 0, by = 0;
    ASSERT_TRUE(findArt(2170, bx, by));
    // The post area (21, 171 to 92, 250) opens an editor at (100, 100), its subject focused.
    tap(bx + 50, by + 200);
    ASSERT_TRUE(control.text("Lanterns"));
    tap(100 + 40, 100 + 122); // the body's first line
    const std::string typed = "the lanterns at the well were lit again tonight by the new warden of the town";
    ASSERT_TRUE(control.text(typed));
    ASSERT_TRUE(control.frames(3));
    shot("board-post.bmp");
    int px = 0, py = 0;
    ASSERT_TRUE(findArt(2182, px, py));
    tap(px + 8, py + 8);
    const msg::ClientBoardMessage post = msg::readBoardMessage(nextOf(*this, 0x71));
    ASSERT_TRUE(post.ok);
    EXPECT_EQ(post.sub, 5);
    EXPECT_EQ(post.board, BOARD);
    EXPECT_EQ(post.subject, "Lanterns");
    // Wider than the body: the lines break after blanks and together are the typed text.
    ASSERT_GE(post.lines.size(), 2u);
    std::string joined;
    for (size_t i = 0; i < post.lines.size(); ++i) {
        if (i + 1 < post.lines.size()) {
            EXPECT_EQ(post.lines[i].back(), ' ') << post.lines[i];
        }
        joined += post.lines[i];
    }
    EXPECT_EQ(joined, typed);
}

} // namespace
