// The demo town in the real client, taken into the world through the login screens and
// answered message by message as the demo shard answers (every message the client sends is
// answered, as the shard program does). Each test is one visit a person could make: the guide
// stone's gump with its pages, its weather menu and motto query, and the tinker's item menu;
// the spellbook's spells on their target; a party and a trade with Corwin; the trainer, the
// skills window's lock, death by the spirit and the healer's resurrection, and the walk into
// the fields with their song. What each window shows is seen in the frames (kept as BMP
// files), what the client answers is read off the wire.
#include "support/ClientRun.h"
#include "support/TempDir.h"
#include "support/datagen/DemoMap.h"
#include "support/datagen/FontFiles.h"
#include "support/testshard/DemoPlay.h"
#include "support/testshard/GumpMessages.h"
#include "support/testshard/LoginShard.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/WorldMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;
namespace script = kvtest::shardmsg::script;
namespace demo = kvtest::demo;

constexpr uint32_t PLAYER = 0x1234;
constexpr uint32_t VK_RETURN = 13, VK_RIGHT = 0x27;
// Out of the way of everything looked at.
constexpr int AWAY_X = 600, AWAY_Y = 460;

class DemoTownEndToEnd : public ::testing::Test, protected kvtest::ClientRun {
protected:
    void SetUp() override {
        prepare();
        if (HasFatalFailure()) return;
        changeInstall();
        enterDemoTown(player);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(game->sendMessages(demo::readingCorner(64, 64)));
        ASSERT_TRUE(game->sendMessages(demo::townsfolk(PLAYER, 64, 64)));
        ASSERT_TRUE(control.frames(6));
    }
    void TearDown() override { finish(); }
    // What a test changes in the demo install before the client starts.
    virtual void changeInstall() {}

    // The screen point of the cell (dx, dy) from the player's, raised by `lift` pixels.
    int screenX(int dx, int dy) const { return control.width() / 2 + (dx - dy) * 22; }
    int screenY(int dx, int dy, int lift) const { return control.height() / 2 + (dx + dy) * 22 - lift; }

    // The client's messages, each answered as the demo shard answers it, until one of `id`
    // (returned); empty when none came. The tip asked for at login is not answered: its
    // window would lie over the town.
    Bytes serveUntil(uint8_t id) {
        for (int i = 0; i < 60; ++i) {
            const Bytes m = next(*game);
            if (m.empty()) break;
            seen.push_back(m[0]);
            if (m[0] == 0xC5 && reported.empty()) reported = m;
            if (m[0] != 0xA7) {
                EXPECT_TRUE(game->sendMessages(kvtest::answerDemoMessage(player, m)));
            }
            if (m[0] == id) return m;
        }
        ADD_FAILURE() << "no message " << int(id);
        return {};
    }
    // The answers to everything the client sends until it is quiet for a while.
    void serveQuiet() {
        while (!game->quietFor(300)) {
            const Bytes m = next(*game, 2000);
            if (m.empty()) return;
            seen.push_back(m[0]);
            if (m[0] == 0xC5 && reported.empty()) reported = m;
            if (m[0] != 0xA7) {
                EXPECT_TRUE(game->sendMessages(kvtest::answerDemoMessage(player, m)));
            }
        }
    }
    // The pointer away, a few frames, the frame's pixels.
    std::vector<uint32_t> look(const std::string& name) {
        EXPECT_TRUE(control.move(AWAY_X, AWAY_Y));
        EXPECT_TRUE(control.frames(4));
        return framePixels(name);
    }
    // Whether the box of a window placed at (x, y) with size (w, h) lies inside the view.
    bool inView(int x, int y, int w, int h) const {
        return x >= 0 && y >= 0 && x + w <= control.width() && y + h <= control.height();
    }
    kvtest::DemoPlayer player;
    std::vector<uint8_t> seen; // the ids of the client's messages served
    Bytes reported;            // the first map-block report among them
};

// The guide stone: its gump opens where the server put it, the "More" button turns to its
// second page, the check box and the name typed go back with the weather button (0xB1); the
// weather's string menu answers with the entry chosen (0x7D) and the rain falls; the motto
// button's text query answers with the text typed (0xAC); the secret word's prompt takes the
// next line typed (0x9A); the dye tub's hue picker answers with the hue chosen (0x95); the
// banner's sign opens; the tinker's item menu answers a double click on its first picture (0x7D) and the bag made
// flies to the pack.
TEST_F(DemoTownEndToEnd, TheGuideStoneLeadsToItsMenusAndQuery) {
    ASSERT_FALSE(HasFatalFailure());
    constexpr int GX = 120, GY = 60; // where the guide's gump opens
    // The guide opened again, its second page, the button at `y` of it: the reply's button.
    auto guideButton = [&](int y) {
        doubleTap(screenX(demo::GUIDE_DX, demo::GUIDE_DY), screenY(demo::GUIDE_DX, demo::GUIDE_DY, 6));
        serveUntil(0x06);
        EXPECT_TRUE(control.frames(4));
        tap(GX + 256 + 20, GY + 256 + 10);
        tap(GX + 24 + 20, GY + y + 10);
        return msg::readGumpReply(serveUntil(0xB1)).button;
    };
    const std::vector<uint32_t> before = look("guide-0.bmp");
    doubleTap(screenX(demo::GUIDE_DX, demo::GUIDE_DY), screenY(demo::GUIDE_DX, demo::GUIDE_DY, 6));
    const Bytes use = serveUntil(0x06);
    ASSERT_FALSE(use.empty());
    EXPECT_EQ(kvtest::field32(use, 1), demo::GUIDE);
    const std::vector<uint32_t> opened = look("guide-1.bmp");
    EXPECT_TRUE(inView(GX, GY, 320, 300));
    EXPECT_GT(changedIn(before, opened, GX, GY, GX + 320, GY + 300), 320 * 300 / 2);

    tap(GX + 256 + 20, GY + 256 + 10); // "More"
    const std::vector<uint32_t> second = look("guide-2.bmp");
    EXPECT_GT(changedIn(opened, second, GX + 24, GY + 48, GX + 296, GY + 200), 100) << "the page did not turn";
    tap(GX + 24 + 10, GY + 190 + 10); // "Greet me by name"
    tap(GX + 110 + 40, GY + 218 + 10); // the name field
    ASSERT_TRUE(control.text("Ann"));
    ASSERT_TRUE(control.frames(3));
    tap(GX + 24 + 20, GY + 66 + 10); // "The weather"
    const msg::GumpReply reply = msg::readGumpReply(serveUntil(0xB1));
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.serial, demo::GUIDE);
    EXPECT_EQ(reply.gumpId, demo::GUIDE_GUMP);
    EXPECT_EQ(reply.button, 1u);
    EXPECT_EQ(reply.switches, std::vector<uint32_t>{10});
    ASSERT_EQ(reply.entries.size(), 1u);
    EXPECT_EQ(reply.entries[0].first, 20);
    EXPECT_EQ(reply.entries[0].second, u"Ann");

    // The string menu, in the middle of the view: its first toggle (rain), then its choose
    // button.
    ASSERT_TRUE(control.frames(4));
    shot("guide-weather.bmp");
    constexpr int MENU_X = (640 - 400) / 2;
    int tx = MENU_X + 20 + 5, ty = 0, cx = 0, cy = 0;
    for (int y = 100; y < 380 && !ty; ++y)
        if (showsArt(tx, y, 5002)) ty = y;
    ASSERT_GT(ty, 0) << "no string menu";
    ASSERT_TRUE(findArt(5042, cx, cy));
    EXPECT_EQ(cx, MENU_X + 160);
    tap(tx, ty + 5);
    tap(cx + 10, cy + 5);
    const Bytes chosen = serveUntil(0x7D);
    ASSERT_EQ(chosen.size(), 13u);
    EXPECT_EQ(kvtest::field32(chosen, 1), demo::GUIDE);
    EXPECT_EQ(chosen[6], demo::WEATHER_MENU);
    EXPECT_EQ(chosen[8], 1) << "the first entry (rain)";

    // The motto: the guide again, its second page, the motto button, the text typed.
    EXPECT_EQ(guideButton(90), 2u); // "A motto"
    ASSERT_TRUE(control.frames(4));
    shot("guide-motto.bmp");
    ASSERT_TRUE(control.text("Onward"));
    ASSERT_TRUE(control.key(VK_RETURN));
    const Bytes motto = serveUntil(0xAC);
    ASSERT_GE(motto.size(), 12u);
    EXPECT_EQ(kvtest::field32(motto, 3), demo::GUIDE);
    EXPECT_EQ(motto[8], demo::MOTTO_QUERY);
    EXPECT_EQ(motto[9], 1);
    EXPECT_EQ(kvtest::fieldText(motto, 12, motto.size() - 12), "Onward");

    // The secret word: the guide's prompt, answered by the next line typed.
    EXPECT_EQ(guideButton(138), 4u); // "A secret word"
    ASSERT_TRUE(control.frames(4));
    ASSERT_TRUE(control.text("sesame"));
    ASSERT_TRUE(control.key(VK_RETURN));
    Bytes word;
    for (int i = 0; i < 20 && word.empty(); ++i) {
        const Bytes m = next(*game);
        if (m.empty()) break;
        if (m[0] == 0x9A || m[0] == 0xC2) word = m;
        else EXPECT_TRUE(game->sendMessages(kvtest::answerDemoMessage(player, m)));
    }
    ASSERT_GE(word.size(), 15u) << "no prompt reply";
    EXPECT_EQ(kvtest::field32(word, 3), demo::GUIDE);
    EXPECT_EQ(kvtest::field32(word, 7), demo::SECRET_PROMPT);

    // The dye tub: the hue picker in the middle of the view; a swatch, then OK.
    doubleTap(screenX(demo::TUB_DX, demo::TUB_DY), screenY(demo::TUB_DX, demo::TUB_DY, -8));
    EXPECT_EQ(kvtest::field32(serveUntil(0x06), 1), demo::TUB);
    ASSERT_TRUE(control.frames(4));
    shot("guide-tub.bmp");
    int hx = 0, hy = 0;
    ASSERT_TRUE(findArt(2310, hx, hy)) << "no hue picker";
    EXPECT_TRUE(inView(hx, hy, 260, 170));
    tap(hx + 34 + 20, hy + 34 + 12);
    tap(hx + 208 + 10, hy + 138 + 5);
    const Bytes dye = serveUntil(0x95);
    ASSERT_EQ(dye.size(), 9u);
    EXPECT_EQ(kvtest::field32(dye, 1), demo::TUB);
    EXPECT_EQ((dye[5] << 8) | dye[6], demo::DYE_VALUE);
    EXPECT_NE(player.town.tubHue, demo::TUB_HUE) << "the hue chosen is the tub's own";

    // The banner: its sign at (100, 100).
    doubleTap(screenX(demo::BANNER_DX, demo::BANNER_DY), screenY(demo::BANNER_DX, demo::BANNER_DY, 24));
    EXPECT_EQ(kvtest::field32(serveUntil(0x06), 1), demo::BANNER);
    ASSERT_TRUE(control.frames(4));
    shot("guide-sign.bmp");
    int signX = 0, signY = 0;
    ASSERT_TRUE(findArt(demo::BANNER_SIGN_ART, signX, signY)) << "no sign";
    EXPECT_TRUE(inView(signX, signY, 200, 120));
    ASSERT_TRUE(control.rightClick(150, 150));
    ASSERT_TRUE(control.frames(3));

    // The tools: the picture menu at the top left; a double click on its first picture.
    doubleTap(screenX(demo::TOOLS_DX, demo::TOOLS_DY), screenY(demo::TOOLS_DX, demo::TOOLS_DY, -8));
    serveUntil(0x06);
    ASSERT_TRUE(control.frames(4));
    shot("guide-tools.bmp");
    EXPECT_TRUE(showsArt(5, 5, 2320)) << "no picture menu";
    doubleTap(40 + 8, 47 + 22);
    const Bytes made = serveUntil(0x7D);
    ASSERT_EQ(made.size(), 13u);
    EXPECT_EQ(kvtest::field32(made, 1), demo::TOOLS);
    EXPECT_EQ(made[8], 1);
    EXPECT_EQ((made[9] << 8) | made[10], kvtest::DemoGraphic::ITEM_BAG);
    ASSERT_TRUE(control.frames(6));
    shot("guide-made.bmp");
}

// The spellbook: a double click on a spell's name casts it (0x12 type 39 with the spell's
// number and the book); the target cursor then answers a click on Corwin with his serial
// (0x6C), and the spell's effect shows around him. The eighteenth, on the third circle's
// index page (its circle button turns there), drags coins from him to the caster (0x23).
TEST_F(DemoTownEndToEnd, SpellsCastFromTheBookStrikeTheTarget) {
    ASSERT_FALSE(HasFatalFailure());
    doubleTap(screenX(demo::SPELLBOOK_DX, demo::SPELLBOOK_DY), screenY(demo::SPELLBOOK_DX, demo::SPELLBOOK_DY, -8));
    const Bytes use = serveUntil(0x06);
    ASSERT_FALSE(use.empty());
    EXPECT_EQ(kvtest::field32(use, 1), demo::SPELLBOOK);
    ASSERT_TRUE(control.frames(6));
    shot("spells-book.bmp");
    // The book opens in the middle of the view.
    const kvtest::BitmapFont names = kvtest::demoFont(9);
    const kvtest::FontGlyph &a = names.at('A'), &q = names.at('q');
    const int line = std::max(a.height - a.descent, q.height - q.descent) + std::max(a.descent, q.descent);
    int bx = 0, by = 0;
    ASSERT_TRUE(findArt(2220, bx, by)) << "no spellbook";
    // The index lists the newest spell first: 5, 2 and 1 on the left page, 9 on the right,
    // 18 on the third circle's page. Each cast folds the book away; a double click on it
    // opens it again.
    struct Cast {
        int x, row;
        uint16_t spell;
        int circle; // the circle button clicked first (0: none)
        const char* shot;
    } casts[] = {{80, 0, 5, 0, "spells-5"},
                 {80, 1, 2, 0, "spells-2"},
                 {80, 2, 1, 0, "spells-1"},
                 {240, 0, 9, 0, "spells-9"},
                 {80, 0, 18, 3, "spells-18"}};
    constexpr int CIRCLE_X[8] = {58, 93, 130, 164, 227, 260, 297, 332}, CIRCLE_Y = 175;
    const int targetX = screenX(demo::CORWIN_DX, demo::CORWIN_DY), targetY = screenY(demo::CORWIN_DX, demo::CORWIN_DY, 20);
    for (const Cast& c : casts) {
        SCOPED_TRACE(c.spell);
        if (c.spell != casts[0].spell) {
            int mx = 0, my = 0;
            ASSERT_TRUE(findArt(2234, mx, my)) << "the book is not folded";
            doubleTap(mx + 8, my + 8);
            ASSERT_TRUE(control.frames(3));
        }
        if (c.circle) {
            // A single click is told from a double click once the double-click time has
            // passed with the pointer over the book: the frames until the left page shows
            // the circle's index.
            const std::vector<uint32_t> index = framePixels(std::string(c.shot) + "-index.bmp");
            tap(bx + CIRCLE_X[c.circle - 1] + 5, by + CIRCLE_Y + 5);
            ASSERT_TRUE(control.move(bx + 200, by + 150));
            ASSERT_TRUE(framesUntil(
                [&] { return changedIn(index, framePixels(std::string(c.shot) + "-circle.bmp"), bx + 62, by + 10, bx + 182, by + 60) > 20; },
                {}))
                << "the circle's page did not open";
        }
        doubleTap(bx + c.x, by + 48 + c.row * line + line / 2);
        const Bytes cast = serveUntil(0x12);
        ASSERT_GE(cast.size(), 5u);
        EXPECT_EQ(cast[3], 39);
        const std::string text = kvtest::fieldText(cast, 4, cast.size() - 4);
        EXPECT_EQ(text, std::to_string(c.spell) + " " + std::to_string(demo::SPELLBOOK));
        ASSERT_TRUE(control.frames(3));
        const std::vector<uint32_t> aimed = look(std::string(c.shot) + "-aim.bmp");
        tap(targetX, targetY);
        const msg::TargetAnswer t = msg::readTargetAnswer(serveUntil(0x6C));
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.cursor, demo::SPELL_CURSOR + c.spell);
        EXPECT_EQ(t.kind, 0);
        EXPECT_EQ(t.serial, demo::CORWIN);
        // The pointer leaves the target; then frame by frame until the effect shows there (a
        // bolt flies its frames, a burst lasts a few).
        ASSERT_TRUE(control.move(AWAY_X, AWAY_Y));
        int near = 0;
        for (int i = 0; i < 60 && near <= 30; ++i)
            near = changedIn(aimed, framePixels(std::string(c.shot) + "-struck.bmp"), targetX - 60, targetY - 100,
                             targetX + 60, targetY + 40);
        EXPECT_GT(near, 30) << "no effect near the target";
    }
}

// Corwin: "/add" asks the server for a member, whose target cursor answers a click on Corwin
// (0x6C); the roster makes the client ask for each member's status (0x34 type 4); a party
// line goes out as a party message (0xBF 6 4); "/quit" leaves (0xBF 6 2), and Corwin's
// invitation is taken with "/accept" (0xBF 6 8, then the loot setting 0xBF 6 6). Then the bag
// dragged from the backpack onto Corwin is dropped on him (0x08), the trade window opens and
// its accept box sends the acceptance (0x6F 2); the shirt he gave, dragged onto the ground,
// lies there.
TEST_F(DemoTownEndToEnd, CorwinJoinsAPartyAndTrades) {
    ASSERT_FALSE(HasFatalFailure());
    const int corwinX = screenX(demo::CORWIN_DX, demo::CORWIN_DY), corwinY = screenY(demo::CORWIN_DX, demo::CORWIN_DY, 20);
    auto typeLine = [&](const std::string& line) {
        ASSERT_TRUE(control.text(line));
        ASSERT_TRUE(control.key(VK_RETURN));
        ASSERT_TRUE(control.frames(3));
    };
    auto partyCommand = [&](uint8_t command) {
        for (int i = 0; i < 10; ++i) {
            const Bytes m = serveUntil(0xBF);
            if (m.size() < 6) return Bytes{};
            if (m[4] == 6 && m[5] == command) return m;
        }
        return Bytes{};
    };
    typeLine("/add");
    ASSERT_FALSE(partyCommand(1).empty());
    ASSERT_TRUE(control.frames(3));
    tap(corwinX, corwinY);
    const msg::TargetAnswer t = msg::readTargetAnswer(serveUntil(0x6C));
    EXPECT_EQ(t.cursor, demo::PARTY_CURSOR);
    EXPECT_EQ(t.serial, demo::CORWIN);
    const Bytes query = serveUntil(0x34);
    ASSERT_EQ(query.size(), 10u);
    EXPECT_EQ(query[5], 4);
    ASSERT_TRUE(control.frames(4));
    shot("party-joined.bmp");

    typeLine("/Hi all");
    const Bytes line = partyCommand(4);
    EXPECT_EQ(line, (Bytes{0xBF, 0, 20, 0, 6, 4, 0, 'H', 0, 'i', 0, ' ', 0, 'a', 0, 'l', 0, 'l', 0, 0}));
    typeLine("/quit");
    const Bytes quit = partyCommand(2);
    EXPECT_EQ(kvtest::field32(quit, 6), PLAYER);
    ASSERT_TRUE(control.frames(3));
    shot("party-left.bmp");
    typeLine("/accept");
    EXPECT_EQ(kvtest::field32(partyCommand(8), 6), demo::CORWIN);
    EXPECT_EQ(partyCommand(6).size(), 7u);
    ASSERT_TRUE(control.frames(3));
    shot("party-again.bmp");

    // The backpack's window, then its bag dragged onto Corwin.
    ASSERT_TRUE(game->sendMessages(script::openCarried(script::BACKPACK)));
    ASSERT_TRUE(control.frames(4));
    shot("trade-pack.bmp");
    int px = 0, py = 0;
    ASSERT_TRUE(findArt(0x3C, px, py));
    const int bagX = px + 74, bagY = py + 92; // the bag, at (30, 30) of the backpack's item area
    drag(bagX, bagY, corwinX, corwinY);
    const Bytes dropped = serveUntil(0x08);
    ASSERT_EQ(dropped.size(), 14u);
    EXPECT_EQ(kvtest::field32(dropped, 1), script::BAG);
    EXPECT_EQ(kvtest::field32(dropped, 10), demo::CORWIN);
    ASSERT_TRUE(control.frames(4));
    shot("trade-open.bmp");
    EXPECT_TRUE(showsArt(10, 10, 2150)) << "no trade window";
    tap(52 + 8, 29 + 8); // the player's accept box
    const Bytes accepted = serveUntil(0x6F);
    EXPECT_EQ(accepted, (Bytes{0x6F, 0, 17, 2, 0x40, 0, 0, 0xC0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(control.frames(4));
    shot("trade-done.bmp");
    EXPECT_FALSE(showsArt(10, 10, 2150)) << "the trade window stayed";

    // Corwin's shirt, now in the backpack, dragged onto the ground beside the player: the
    // pick-up (0x07), the drop there (0x08 into no container), and the shirt lies on the grass.
    const int groundX = control.width() / 2 + 44, groundY = control.height() / 2 + 22;
    const std::vector<uint32_t> bare = look("ground-0.bmp");
    drag(px + 57, py + 53, groundX, groundY); // the shirt, at (40, 40) of the backpack
    const Bytes lifted = serveUntil(0x07);
    EXPECT_EQ(kvtest::field32(lifted, 1), demo::CORWIN_OFFER);
    const Bytes laid = serveUntil(0x08);
    ASSERT_EQ(laid.size(), 14u);
    EXPECT_EQ(kvtest::field32(laid, 10), 0xFFFFFFFFu);
    const std::vector<uint32_t> covered = look("ground-1.bmp");
    EXPECT_GT(changedIn(bare, covered, groundX - 22, groundY - 22, groundX + 22, groundY + 22), 20) << "nothing lies there";
}

// The coins two cells east: dragged, the amount window opens and is carried under the
// pointer; the amount typed and Enter pick up that many (0x07), and the rest stays where the
// stack lay; the part dropped beside the player (0x08) lies there. The journal: a double
// click opens it at the top left; the title, the author and the first page are written in,
// and closing it sends them (0x93, then 0x66 for the page); opened again, it shows them.
TEST_F(DemoTownEndToEnd, AStackSplitsAndTheJournalKeepsWhatIsWritten) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(game->sendMessage(script::coins(64, 64)));
    const int coinX = screenX(script::COINS_DX, script::COINS_DY), coinY = screenY(script::COINS_DX, script::COINS_DY, -8);
    const std::vector<uint32_t> before = look("stack-0.bmp");
    constexpr int HOLD_X = 320, HOLD_Y = 140; // where the amount window is carried to
    drag(coinX, coinY, HOLD_X, HOLD_Y);
    ASSERT_TRUE(control.frames(3));
    shot("stack-window.bmp");
    int ax = 0, ay = 0;
    ASSERT_TRUE(findArt(2140, ax, ay)) << "no amount window";
    EXPECT_TRUE(inView(ax, ay, 170, 64));
    EXPECT_EQ(ax, HOLD_X - 176 / 2) << "the window was not carried"; // 176: its art's width made a multiple of 8
    EXPECT_EQ(ay, HOLD_Y - 64 / 2);
    ASSERT_TRUE(control.text("15"));
    ASSERT_TRUE(control.key(VK_RETURN));
    const Bytes lifted = serveUntil(0x07);
    ASSERT_EQ(lifted.size(), 7u);
    EXPECT_EQ(kvtest::field32(lifted, 1), script::COINS);
    EXPECT_EQ((lifted[5] << 8) | lifted[6], 15);
    // The part carried is put down two cells east and one north of the player.
    const int dropX = screenX(2, -1), dropY = screenY(2, -1, 0);
    ASSERT_TRUE(control.move(dropX, dropY));
    ASSERT_TRUE(control.frames(3));
    tap(dropX, dropY);
    const Bytes laid = serveUntil(0x08);
    ASSERT_EQ(laid.size(), 14u);
    EXPECT_EQ(kvtest::field32(laid, 1), script::COINS);
    EXPECT_EQ(kvtest::field32(laid, 10), 0xFFFFFFFFu);
    serveQuiet();
    const std::vector<uint32_t> split = look("stack-split.bmp");
    EXPECT_GT(changedIn(before, split, dropX - 22, dropY - 22, dropX + 22, dropY + 22), 20) << "the part does not lie there";
    EXPECT_LT(changedIn(before, split, coinX - 14, coinY - 14, coinX + 12, coinY + 8), 10) << "the rest is not where it lay";

    // The journal, at the top left.
    const int journalX = screenX(demo::JOURNAL_DX, demo::JOURNAL_DY), journalY = screenY(demo::JOURNAL_DX, demo::JOURNAL_DY, -8);
    doubleTap(journalX, journalY);
    EXPECT_EQ(kvtest::field32(serveUntil(0x06), 1), demo::JOURNAL);
    serveQuiet();
    const std::vector<uint32_t> blank = look("journal-0.bmp");
    int jx = -1, jy = -1;
    ASSERT_TRUE(findArt(510, jx, jy)) << "no journal";
    EXPECT_EQ(jx, 0);
    EXPECT_EQ(jy, 0);
    tap(38 + 150, 62 + 6); // the end of the title
    ASSERT_TRUE(control.text(" of Ann"));
    tap(38 + 10, 156 + 5); // the author
    ASSERT_TRUE(control.text("Aldric"));
    tap(224 + 10, 32 + 6); // the first page's first line
    ASSERT_TRUE(control.text("Day one: rain."));
    ASSERT_TRUE(control.frames(3));
    shot("journal-written.bmp");
    ASSERT_TRUE(control.rightClick(200, 120));
    const msg::ClientBookMessage header = msg::readBookMessage(serveUntil(0x93));
    ASSERT_TRUE(header.ok);
    EXPECT_EQ(header.book, demo::JOURNAL);
    EXPECT_EQ(header.title, "My journal of Ann");
    EXPECT_EQ(header.author, "Aldric");
    const msg::ClientBookMessage page = msg::readBookMessage(serveUntil(0x66));
    ASSERT_TRUE(page.ok);
    EXPECT_EQ(page.book, demo::JOURNAL);
    EXPECT_EQ(page.page, 1);
    EXPECT_EQ(page.lines, std::vector<std::string>{"Day one: rain."});
    ASSERT_TRUE(control.frames(3));
    shot("journal-closed.bmp");
    EXPECT_FALSE(showsArt(100, 100, 510)) << "the journal stayed open";

    doubleTap(journalX, journalY);
    EXPECT_EQ(kvtest::field32(serveUntil(0x06), 1), demo::JOURNAL);
    serveQuiet();
    const std::vector<uint32_t> again = look("journal-again.bmp");
    EXPECT_GT(changedIn(blank, again, 38, 62, 195, 62 + 40), 20) << "the title is as it was";
    EXPECT_GT(changedIn(blank, again, 224, 32, 380, 32 + 20), 20) << "the page is blank";
}

// The map-block check needs a block that differs from its expected digest: this visit's
// install has every expected digest turned over, so that each block the client digests is
// reported.
class DemoTownFieldsEndToEnd : public DemoTownEndToEnd {
protected:
    void changeInstall() override {
        std::string table = kvtest::readFile(install.file("mapdigest.mul"));
        ASSERT_FALSE(table.empty());
        for (char& c : table) c = char(~c);
        ASSERT_TRUE(kvtest::writeFile(install.file("mapdigest.mul"), table));
    }
};

// The townsfolk: the trainer's lesson raises Magery (a system line); the spirit's touch kills
// and the death fade ends in the ghost's choice (0x2C 2); the healer raises the ghost; the
// paperdoll's skills button asks for the skills (0x34 type 5), the window opens and a lock
// button sends the skill's new lock (0x3A); steps east reach the fields, and a block the
// client digests on the way is reported (0xC5).
TEST_F(DemoTownFieldsEndToEnd, TheTrainerTheSpiritTheHealerAndTheFields) {
    ASSERT_FALSE(HasFatalFailure());
    doubleTap(screenX(demo::TRAINER_DX, demo::TRAINER_DY), screenY(demo::TRAINER_DX, demo::TRAINER_DY, 20));
    EXPECT_EQ(kvtest::field32(serveUntil(0x06), 1), demo::TRAINER);
    ASSERT_TRUE(control.frames(4));
    shot("town-trained.bmp");

    doubleTap(screenX(demo::SPIRIT_DX, demo::SPIRIT_DY), screenY(demo::SPIRIT_DX, demo::SPIRIT_DY, 20));
    EXPECT_EQ(kvtest::field32(serveUntil(0x06), 1), demo::SPIRIT);
    const Bytes choice = serveUntil(0x2C);
    EXPECT_EQ(choice, (Bytes{0x2C, 2}));
    ASSERT_TRUE(control.frames(4));
    shot("town-dead.bmp");
    EXPECT_TRUE(player.town.dead);
    doubleTap(screenX(demo::HEALER_DX, demo::HEALER_DY), screenY(demo::HEALER_DX, demo::HEALER_DY, 20));
    EXPECT_EQ(kvtest::field32(serveUntil(0x06), 1), demo::HEALER);
    ASSERT_TRUE(control.frames(6));
    shot("town-raised.bmp");
    EXPECT_FALSE(player.town.dead);

    // The skills window: the paperdoll (a double click on the player), its skills button.
    doubleTap(control.width() / 2, control.height() / 2 - 20);
    serveUntil(0x06);
    ASSERT_TRUE(control.frames(4));
    shot("town-paperdoll.bmp");
    int dx = 0, dy = 0;
    ASSERT_TRUE(findArt(2015, dx, dy)) << "no skills button";
    tap(dx + 10, dy + 5);
    Bytes asked;
    for (int i = 0; i < 5 && (asked.size() != 10 || asked[5] != 5); ++i) asked = serveUntil(0x34);
    ASSERT_EQ(asked.size(), 10u);
    EXPECT_EQ(asked[5], 5);
    EXPECT_EQ(kvtest::field32(asked, 6), PLAYER);
    ASSERT_TRUE(control.frames(4));
    shot("town-skills.bmp");
    int sx = 0, sy = 0;
    ASSERT_TRUE(findArt(2080, sx, sy)) << "no skills window";
    EXPECT_TRUE(inView(sx, sy, 270, 265));
    // Its first group opened by the arrow before its name (the window stands at (100, 100),
    // the list's first row at (28, 76)), then the first skill's lock button: raise, lower.
    tap(100 + 28 + 6, 100 + 76 + 6);
    ASSERT_TRUE(control.frames(20));
    shot("town-group.bmp");
    // The lock button of the group's first skill: right of the list, one row down.
    EXPECT_TRUE(showsArt(100 + 255 + 24 + 4, 100 + 76 + 2 + 17 + 3, 2436)) << "no lock button";
    tap(100 + 255 + 24 + 4, 100 + 76 + 2 + 17 + 3);
    const Bytes lock = serveUntil(0x3A);
    ASSERT_EQ(lock.size(), 6u);
    EXPECT_EQ(lock[5], 1);
    EXPECT_EQ(player.town.locks[(lock[3] << 8) | lock[4]], 1);

    for (int attempt = 0; attempt < 2 * demo::FIELDS_DX + 2 && !player.town.inFields; ++attempt) {
        ASSERT_TRUE(control.key(VK_RIGHT));
        serveUntil(0x02);
        ASSERT_TRUE(control.frames(8));
    }
    EXPECT_TRUE(player.town.inFields);
    serveQuiet();
    shot("town-fields.bmp");
    // The server's map-block check (sent with the town) has the client report a block that
    // differs from its digest: its number, 0, and its record as map0.mul holds it.
    const Bytes report = std::find(seen.begin(), seen.end(), 0xC5) != seen.end() ? reported : serveUntil(0xC5);
    ASSERT_EQ(report.size(), 203u) << "no map block reported";
    const uint32_t block = kvtest::field32(report, 1);
    EXPECT_EQ(report[5] | report[6], 0);
    const std::string map = kvtest::readFile(install.file("map0.mul"));
    ASSERT_LE((block + 1) * 196, map.size());
    EXPECT_EQ(std::string(report.begin() + 7, report.end()), map.substr(block * 196, 196));
}

} // namespace
