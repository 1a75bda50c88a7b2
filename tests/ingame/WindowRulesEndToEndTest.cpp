// Rules of the in-game windows in the real client, taken into the demo town through the login
// screens and answered as the demo shard answers: the name label of a mobile clicked once
// stands over the mobile; the backpack's window stays open while the player walks, the bank
// box's closes at the first step; a first login's default desktop opens the backpack, which
// stays open as the player walks; an attack in the demo town shows the target's bar under
// it. The frames are kept as BMP files.
#include "support/ClientRun.h"
#include "support/datagen/DemoMap.h"
#include "support/datagen/DesktopFiles.h"
#include "support/testshard/DemoTown.h"
#include "support/testshard/DemoPlay.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;
namespace script = kvtest::shardmsg::script;

constexpr uint32_t PLAYER = 0x1234;
constexpr int32_t CONTAINER_ART = 0x3C;
constexpr uint32_t VK_RIGHT = 0x27;

class WindowRulesEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        enterDemoTown(player);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(control.frames(4));
    }
    void TearDown() override { finish(); }

    uint32_t be32(const Bytes& m, size_t at) {
        return uint32_t(m[at]) << 24 | uint32_t(m[at + 1]) << 16 | uint32_t(m[at + 2]) << 8 | m[at + 3];
    }
    // The client's next message of `id`, answered as the demo shard answers it.
    Bytes answerNext(uint8_t id) {
        Bytes m = nextWithId(*game, id);
        if (m.empty()) {
            ADD_FAILURE() << "no message " << int(id);
            return m;
        }
        EXPECT_TRUE(game->sendMessages(kvtest::answerDemoMessage(player, m)));
        return m;
    }
    // One step east, confirmed (a first key may only turn the player).
    void stepEast() {
        for (int attempt = 0; attempt < 2; ++attempt) {
            ASSERT_TRUE(control.key(VK_RIGHT));
            msg::WalkRequest request;
            ASSERT_EQ(msg::readWalk(*game, request, kWaitMs), msg::WalkRead::Step);
            ASSERT_TRUE(game->sendMessage(msg::walkAccepted(request.sequence, 1)));
            ASSERT_TRUE(control.frames(30));
        }
    }
    kvtest::DemoPlayer player;
};

TEST_F(WindowRulesEndToEnd, ANameLabelStandsOverTheMobileClicked) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessages(script::neighbours(64, 64)));
    ASSERT_TRUE(control.move(600, 460));
    ASSERT_TRUE(control.frames(10));
    const std::vector<uint32_t> before = framePixels("label-0.bmp");
    // The neighbour stands one cell east and one north: 44 pixels right of the player.
    const int cx = control.width() / 2, cy = control.height() / 2;
    tap(cx + 44, cy - 20);
    const Bytes click = answerNext(0x09);
    ASSERT_FALSE(click.empty());
    EXPECT_EQ(be32(click, 1), script::NEIGHBOUR);
    ASSERT_TRUE(control.move(600, 460));
    ASSERT_TRUE(control.frames(6));
    const std::vector<uint32_t> after = framePixels("label-1.bmp");
    // The label is drawn above the mobile, and nothing came at the window's corner.
    EXPECT_GT(changedIn(before, after, cx + 44 - 60, cy - 110, cx + 44 + 60, cy - 40), 20);
    EXPECT_EQ(changedIn(before, after, 0, 0, 120, 30), 0);
}

TEST_F(WindowRulesEndToEnd, TheBackpackStaysOpenWhileWalkingAndTheBankBoxCloses) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessages(script::openCarried(script::BACKPACK)));
    shot("rules-backpack.bmp");
    int x = 0, y = 0;
    ASSERT_TRUE(findArt(CONTAINER_ART, x, y));
    stepEast();
    ASSERT_FALSE(HasFatalFailure());
    shot("rules-backpack-walked.bmp");
    EXPECT_TRUE(findArt(CONTAINER_ART, x, y)) << "the backpack's window closed at a step";
    // Closed by the player (a right click), then the bank box on layer 29 is opened.
    ASSERT_TRUE(control.command("rclick " + std::to_string(x + 20) + " " + std::to_string(y + 20)));
    ASSERT_TRUE(control.frames(6));
    shot("rules-backpack-closed.bmp");
    ASSERT_FALSE(findArt(CONTAINER_ART, x, y));
    constexpr uint32_t BANK = 0x40000200;
    ASSERT_TRUE(game->sendMessages({msg::equipItem(BANK, uint16_t(kvtest::DemoGraphic::ITEM_BACKPACK), 0, 29, PLAYER, 0), msg::openContainer(BANK, CONTAINER_ART)}));
    shot("rules-bank.bmp");
    ASSERT_TRUE(findArt(CONTAINER_ART, x, y));
    stepEast();
    ASSERT_FALSE(HasFatalFailure());
    shot("rules-bank-walked.bmp");
    EXPECT_FALSE(findArt(CONTAINER_ART, x, y)) << "the bank box's window stayed open";
}

// The first login of a character on the demo's default desktop, with what the demo shard
// sends before login complete (the worn backpack).
class DefaultDesktopEndToEnd : public WindowRulesEndToEnd {
protected:
    void SetUp() override {
        prepare();
        ASSERT_TRUE(kvtest::writeDemoDesktop(install.path()));
        kvtest::DemoPlayer demo;
        const kvtest::LoginWorld world = kvtest::demoLoginWorld(shard, "game", kvtest::DEMO_SPOTS[0], demo);
        enterDemoTown(world.beforeComplete);
        if (HasFatalFailure()) return;
        player.status.serial = PLAYER;
        player.status.name = "Aldric";
    }
};

TEST_F(DefaultDesktopEndToEnd, TheBackpackOpensAndStaysOpenAtTheFirstStep) {
    ASSERT_FALSE(HasFatalFailure());
    // The restore asks for the backpack (after the paperdoll's double click for the player).
    Bytes use;
    for (int i = 0; i < 4 && use.empty(); ++i) {
        Bytes m = nextWithId(*game, 0x06);
        ASSERT_FALSE(m.empty()) << "the default desktop asked for no backpack";
        if (be32(m, 1) == script::BACKPACK) use = m;
        else EXPECT_TRUE(game->sendMessages(kvtest::answerDemoMessage(player, m)));
    }
    ASSERT_FALSE(use.empty());
    ASSERT_TRUE(game->sendMessages(kvtest::answerDemoMessage(player, use)));
    ASSERT_TRUE(control.frames(10));
    shot("desktop-backpack.bmp");
    int x = 0, y = 0;
    ASSERT_TRUE(findArt(CONTAINER_ART, x, y)) << "the backpack's window did not open";
    stepEast();
    ASSERT_FALSE(HasFatalFailure());
    shot("desktop-backpack-walked.bmp");
    int wx = 0, wy = 0;
    EXPECT_TRUE(findArt(CONTAINER_ART, wx, wy)) << "the backpack's window closed at a step";
    EXPECT_EQ(wx, x);
    EXPECT_EQ(wy, y);
}

// The demo town, every message the client sends answered as the demo shard answers it.
class AttackEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        enterDemoTown(player);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(game->sendMessages(kvtest::demo::townsfolk(PLAYER, 64, 64)));
        ASSERT_TRUE(control.frames(6));
    }
    void TearDown() override { finish(); }
    std::vector<uint32_t> look(const std::string& name) {
        EXPECT_TRUE(control.move(600, 460));
        EXPECT_TRUE(control.frames(4));
        return framePixels(name);
    }
    kvtest::DemoPlayer player;
};

TEST_F(AttackEndToEnd, AnAttackedMobileShowsItsTargetBarUnderIt) {
    ASSERT_FALSE(HasFatalFailure());
    namespace demo = kvtest::demo;
    // War mode from the paperdoll's war button would do the same; the server's word is enough.
    ASSERT_TRUE(game->sendMessage(Bytes{0x72, 0x01, 0x00, 0x32, 0x00}));
    const int cx = control.width() / 2 + (demo::CORWIN_DX - demo::CORWIN_DY) * 22;
    const int cy = control.height() / 2 + (demo::CORWIN_DX + demo::CORWIN_DY) * 22;
    const std::vector<uint32_t> before = look("attack-0.bmp");
    doubleTap(cx, cy - 20);
    // Corwin is innocent: the criminal question first, then yes.
    ASSERT_TRUE(control.frames(4));
    shot("attack-1-question.bmp");
    int qx = 0, qy = 0;
    ASSERT_TRUE(findArt(2074, qx, qy)) << "no question"; // its Yes button
    tap(qx + 5, qy + 5);
    const Bytes attack = serveDemoUntil(player, 0x05);
    ASSERT_EQ(attack.size(), 5u);
    EXPECT_EQ(kvtest::field32(attack, 1), demo::CORWIN);
    ASSERT_TRUE(control.frames(4));
    const std::vector<uint32_t> after = look("attack-2-bar.bmp");
    // The bar hangs just under his feet, inside the play area.
    EXPECT_GT(changedIn(before, after, cx - 20, cy + 4, cx + 20, cy + 16), 150) << "no target bar under Corwin";
}

} // namespace
