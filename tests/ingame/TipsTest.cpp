// The tips and notices window in the real gump tree: what a tip has that a notice has not,
// the thumb's positions, paging with a held press, the "Don't show again" box on closing
// and the tip buttons' 0xA7 read at the test shard.
#include "ingame/CTipsGump.h"
#include "app/ServerMessages.h"
#include "ingame/GumpMessages.h"
#include "ingame/IngameHooks.h"
#include "ingame/ServerWindows.h"
#include "core/Settings.h"
#include "net/PacketManager.h"
#include "support/HookScope.h"
#include "support/ShardClient.h"
#include "support/datagen/ReaderFiles.h"
#include "support/testshard/GumpMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CThumbGump.h"
#include "ui/CToggleControlGump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;

std::vector<std::string> numberedLines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// Lists the direct children in sibling order, not their own children. The thumb is entered as 31
// whatever its gumpArt holds, so the expected lists can ask for it like an ordinary art number.
std::vector<int32_t> childArts(CGump* g) {
    std::vector<int32_t> arts;
    for (CGump* c = g->firstChild; c; c = c->nextSibling) arts.push_back(c->IsThumb() ? 31 : c->gumpArt);
    return arts;
}

// Tests share global state: ShowTips, LastTip and the entries of ingameHooks. SetUp and TearDown
// both put the two numbers back to 1 and 0, so a test may change them freely and the next one
// still starts with tips on and no tip seen.
class Tips : public ::testing::Test {
protected:
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addReaderArts};
    kvtest::TestShard shard;
    kvtest::HookScope<IngameHooks> hooks{ingameHooks};
    kvtest::HookScope<ServerWindowHooks> windows{serverWindows};
    // Static so that the captureless lambda in SetUp can write to it. It therefore outlives a
    // single test, which is why SetUp empties it.
    static inline std::vector<std::string> saved;
    void SetUp() override {
        ASSERT_NE(kvtest::connectClient(shard), nullptr);
        saved.clear();
        ingameHooks.saveShowTips = [](bool on) { saved.push_back(on ? "yes" : "no"); };
        ShowTips = 1;
        LastTip = 0;
    }
    // The gumps go first: closing a tip can write ShowTips, so the resets below have to come last.
    void TearDown() override {
        kvtest::resetGumps();
        kvtest::disconnectClient(shard);
        ShowTips = 1;
        LastTip = 0;
    }
    // Asks for position 200,100 in both cases; a tip takes it, while a notice ignores it and sits
    // at 20,20. Linking with a null parent makes the window top-level.
    CTipsGump* open(int lines, bool tip) {
        auto* g = new CTipsGump(200, 100, numberedLines(lines), tip);
        CGump::Link(g, nullptr);
        return g;
    }
};

TEST_F(Tips, ATipHasItsButtonsAndBoxANoticeSitsAtTwentyWithout) {
    CTipsGump* tip = open(3, true);
    EXPECT_EQ(tip->x, 200);
    EXPECT_EQ(tip->y, 100);
    EXPECT_EQ(tip->width, 272); // 270 rounded up to a multiple of 8
    ASSERT_NE(tip->dontShowBox, nullptr);
    EXPECT_EQ(tip->dontShowBox->isOn, 0);
    const std::vector<int32_t> arts = childArts(tip);
    for (int32_t art : {2509, 2508, 2093, 2094, 2084, 2085, 31})
        EXPECT_NE(std::find(arts.begin(), arts.end(), art), arts.end()) << art;
    CTipsGump* notice = open(3, false);
    EXPECT_EQ(notice->x, 20);
    EXPECT_EQ(notice->y, 20);
    EXPECT_EQ(notice->dontShowBox, nullptr);
    const std::vector<int32_t> noticeArts = childArts(notice);
    for (int32_t art : {2509, 2508, 2510}) EXPECT_EQ(std::find(noticeArts.begin(), noticeArts.end(), art), noticeArts.end());
    // Minimised, each shows its own picture.
    EXPECT_EQ(tip->minimizedWidth, 60);
    EXPECT_EQ(tip->frames[1]->at(5, 5), data.artPixel(2507, 5, 5));
    EXPECT_EQ(notice->frames[1]->at(5, 5), data.artPixel(2515, 5, 5));
    // A closed notice changes no setting.
    notice->Destroy(1);
    EXPECT_TRUE(saved.empty());
    // The box is ticked when tips are off.
    ShowTips = 0;
    // The constructor reads ShowTips, so it has to be set before the window is opened.
    EXPECT_EQ(open(1, true)->dontShowBox->isOn, 1);
}

// Through the handler: a tip opens where the handler places it, a notice at its own place.
TEST_F(Tips, TheServersTipAndNoticeOpenThroughTheHandler) {
    InstallTipsHooks();
    ServerMessages::Install();
    // Replaces the saving of the tip number with a stub that does nothing, so the test watches
    // only LastTip and CurrentVer.
    ingameHooks.saveTipNumber = [](bool, int32_t) {};
    // The fixture doesn't reset CurrentVer, so this test keeps the old value and puts it back
    // itself. Starting from 0 shows that the 42 checked at the end came through the handler.
    const int32_t savedVer = CurrentVer;
    CurrentVer = 0;
    const struct {
        uint8_t kind;
        int32_t x, y;
    } cases[] = {{0, 200, 100}, {1, 20, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // A carriage return in the message text separates the lines, so this text must give two.
        const Bytes m = kvtest::shardmsg::tip(c.kind, 42, "First line\rSecond line");
        PacketManager::GetHandler(0xA6)(m.data(), int32_t(m.size()));
        CGump* g = CGumpManager::topGump;
        ASSERT_NE(g, nullptr);
        auto* tips = static_cast<CTipsGump*>(g);
        EXPECT_EQ(tips->Lines(), (std::vector<std::string>{"First line", "Second line"}));
        EXPECT_EQ(tips->isTip, c.kind == 0 ? 1 : 0);
        EXPECT_EQ(tips->x, c.x);
        EXPECT_EQ(tips->y, c.y);
        tips->Destroy(1);
        // The closed window is freed before the next round, which again takes topGump to be the
        // window just opened.
        CGumpManager::FreeClosedGumps();
    }
    EXPECT_EQ(LastTip, 42);
    EXPECT_EQ(CurrentVer, 42);
    CurrentVer = savedVer;
}

// Lines past the hundredth are dropped and longer ones cut: 150 lines become 100, and the 120
// characters of the first become 80.
TEST_F(Tips, KeepsAHundredLinesOfEightyBytes) {
    std::vector<std::string> lines = numberedLines(150);
    lines[0] = std::string(120, 'x');
    auto* g = new CTipsGump(0, 0, lines, true);
    CGump::Link(g, nullptr);
    EXPECT_EQ(g->lineCount, 100);
    EXPECT_EQ(g->Lines()[0].size(), 80u);
}

TEST_F(Tips, TheThumbChoosesTheTopLine) {
    CTipsGump* g = open(30, true);
    // With 30 lines the results fit position * 30 / length, rounded down and held at the last
    // line: 50/100 gives 15, 99/100 gives 29.7 and so 29, and 100/100 gives 30, held at 29. A
    // length of zero or less counts as the end of the track.
    const struct {
        int32_t position, length, topLine;
    } cases[] = {{0, 100, 0}, {1, 100, 0}, {100, 100, 29}, {50, 100, 15}, {99, 100, 29}, {7, 0, 29}, {7, -3, 29}};
    for (const auto& c : cases) {
        g->OnScrollThumbMoved(c.position, c.length, g->thumb);
        EXPECT_EQ(g->topLine, c.topLine) << c.position << "/" << c.length;
    }
    // No lines: the top stays at 0 wherever the thumb goes.
    CTipsGump* empty = open(0, true);
    for (const auto& c : cases) {
        empty->OnScrollThumbMoved(c.position, c.length, empty->thumb);
        EXPECT_EQ(empty->topLine, 0);
    }
    // The first shown line is drawn at the text area's top, the next 14 pixels lower.
    g->OnScrollThumbMoved(100, 100, g->thumb);
    auto inkInRow = [&](int32_t y) {
        for (int32_t x = g->textLeft; x <= g->textRight; ++x)
            if (g->frames[0]->at(x, y) == kvtest::FONT_INK) return true;
        return false;
    };
    // Two line heights of 14 rows are read, with '#' for a row that has ink. The top line is 29,
    // the last, so its ten inked rows are followed by its four blank ones and by an empty second
    // slot of 14.
    std::string rows;
    for (int32_t y = g->textTop; y < g->textTop + 28; ++y) rows += inkInRow(y) ? '#' : '.';
    EXPECT_EQ(rows, std::string(10, '#') + std::string(18, '.'));
}

// A page is ten lines and the last top line of 35 is 34, so the fourth page moves only from 30 to
// 34. The first tick of the press pages at once and the one after it doesn't, which gives each
// value twice.
TEST_F(Tips, AHeldPressInTheTrackPagesEverySecondTick) {
    CTipsGump* g = open(35, true);
    const int32_t px = g->width - 40, below = g->textBottom - 2;
    g->OnLButtonDown(px, below);
    std::vector<int32_t> tops;
    for (int i = 0; i < 8; ++i) {
        g->OnHoverTick();
        tops.push_back(g->topLine);
    }
    EXPECT_EQ(tops, (std::vector<int32_t>{10, 10, 20, 20, 30, 30, 34, 34}));
    g->OnLButtonUp(px, below);
    // Above the thumb, it pages back up.
    g->OnLButtonDown(px, g->textTop);
    // One tick is enough for a page up: 34 - 10 = 24.
    g->OnHoverTick();
    EXPECT_EQ(g->topLine, 24);
    g->OnLButtonUp(px, g->textTop);
    // Outside the track column nothing pages.
    g->OnLButtonDown(60, below);
    g->OnHoverTick();
    EXPECT_EQ(g->topLine, 24);
    g->OnLButtonUp(60, below);
}

// The box says not to show tips, so the saved value is its opposite. The first case leaves
// ShowTips at 0, so the second also proves that closing with an empty box turns tips on again.
TEST_F(Tips, TheBoxDecidesShowTipsOnClosing) {
    const struct {
        bool ticked;
        const char* saved;
        uint8_t showTips;
    } cases[] = {{true, "no", 0}, {false, "yes", 1}};
    for (const auto& c : cases) {
        saved.clear();
        CTipsGump* g = open(2, true);
        g->dontShowBox->isOn = c.ticked ? 1 : 0;
        g->Destroy(1);
        EXPECT_EQ(saved, (std::vector<std::string>{c.saved}));
        EXPECT_EQ(ShowTips, c.showTips);
    }
}

TEST_F(Tips, TheButtonsAskForTheNextOrPreviousTip) {
    const struct {
        bool next;
        uint8_t flag;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        // Two different bytes show the order on the wire: the high byte 0x01 goes first. The
        // number sent is LastTip itself, unchanged; only the last byte tells next from previous.
        LastTip = 0x0102;
        CTipsGump* g = open(2, true);
        (c.next ? NextTipCallback : PreviousTipCallback)(g);
        EXPECT_FALSE(kvtest::isTopLevel(g));
        Bytes m;
        ASSERT_TRUE(shard.receiveMessage(m));
        EXPECT_EQ(m, (Bytes{0xA7, 0x01, 0x02, c.flag}));
    }
    // Through a click on the next button.
    CTipsGump* g = open(2, true);
    // Buttons are placed from the bottom edge, so the click follows the window's height. The extra
    // 5 pixels each way land inside the button, not on its corner.
    const int32_t by = g->height - 20 - 24;
    input.click(g->x + 251 + 5, g->y + by + 5);
    input.run(1000);
    Bytes m;
    ASSERT_TRUE(shard.receiveMessage(m));
    EXPECT_EQ(m[0], 0xA7);
    EXPECT_EQ(m[3], 1);
}

} // namespace
