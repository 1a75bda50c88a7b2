// The party windows in the real gump tree: the manifest's rows, its leader and member forms
// from the server's rosters, each button's answer (system lines, the typed line, the party
// commands at the test shard), the loot setting, and the party chat window's opening, lines,
// resizing and scrolling.
#include "ingame/PartyGump.h"
#include "app/ServerMessages.h"
#include "ingame/PartyList.h"
#include "ingame/PlayerWindows.h"
#include "ingame/ServerWindows.h"
#include "ingame/StatusMessages.h"
#include "core/Settings.h"
#include "net/ExtendedSenders.h"
#include "support/HookScope.h"
#include "support/MessageDelivery.h"
#include "support/ShardClient.h"
#include "support/testshard/TalkMessages.h"
#include "support/testshard/TestShard.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "support/ui/PlayerWorld.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputWindow.h"
#include "ui/CResizeGump.h"
#include "ui/CToggleControlGump.h"
#include "ui/ChatTextBox.h"
#include "world/CObjectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
using kvtest::join;
namespace sm = kvtest::shardmsg;

constexpr uint32_t PLAYER = 1, BOB = 0x100, CAROL = 0x200;
constexpr int32_t W = 800, H = 600;

std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}
bool g_targetUp = false;

Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

class Party : public ::testing::Test {
protected:
    kvtest::InputDriver input{W, H};
    kvtest::ControlData data{kvtest::addPartyArts};
    kvtest::HookScope<PlayerWindowHooks> playerScope{playerWindowHooks};
    kvtest::HookScope<ServerWindowHooks> serverScope{serverWindows};
    kvtest::PlayerWorld world;
    CInputWindow typed;
    CInputWindow* savedInput = nullptr;

    void SetUp() override {
        lines().clear();
        g_targetUp = false;
        serverWindows.showSystemMessage = [](int32_t hue, int32_t font, const char* t) {
            lines().push_back(std::to_string(hue) + " " + std::to_string(font) + " " + t);
        };
        playerWindowHooks.targetCursorUp = [] { return g_targetUp; };
        InstallPartyHooks();
        ServerMessages::Install(); // (a test shard's connection ends with the login set)
        savedInput = inputWindow;
        inputWindow = &typed;
        PartyList::Clear();
        PartyList::mayLootMe = 1;
        PartyList::playerIsLeader = 1;
    }
    void TearDown() override {
        inputWindow = savedInput;
        PartyList::Clear();
        PartyList::mayLootMe = 1;
        PartyList::playerIsLeader = 1;
    }

    void roster(const std::vector<uint32_t>& members) { kvtest::deliverToHandler(sm::partyRoster(members)); }
    static void name(int32_t slot, const char* text) {
        char* to = PartyList::members[slot].name;
        const size_t n = std::min(std::strlen(text), sizeof PartyList::members[slot].name - 1);
        std::memcpy(to, text, n);
        to[n] = 0;
    }
    static std::vector<CButtonGump*> buttons(CGump* g, int32_t firstId, int32_t lastId) {
        std::vector<CButtonGump*> out;
        for (CGump* c = g->firstChild; c; c = c->nextSibling)
            if (c->IsButton()) {
                auto* b = static_cast<CButtonGump*>(c);
                if (b->id >= firstId && b->id <= lastId) out.push_back(b);
            }
        return out;
    }
    // Frame 0's pixels of the text colour inside a box: their left-most and right-most
    // columns (-1 when there are none).
    static std::pair<int32_t, int32_t> inkColumns(PartyGump* g, int32_t frame, int32_t x0, int32_t y0, int32_t x1,
                                                  int32_t y1) {
        const FrameBitmap& f = *g->frames[frame];
        const uint16_t ink = kvtest::controlHueColor(PartyGump::HUE - 1); // hue n is entry n - 1
        int32_t lo = -1, hi = -1;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                if (f.at(x, y) == ink) {
                    if (lo < 0 || x < lo) lo = x;
                    hi = std::max(hi, x);
                }
        return {lo, hi};
    }
    // The shard got `sent` (nothing when empty) and nothing else: a marker sent now is the
    // next message after it.
    static void expectSentOnly(kvtest::TestShard& shard, const Bytes& sent) {
        SendWrestleStun();
        Bytes m;
        if (!sent.empty()) {
            ASSERT_TRUE(shard.receiveMessage(m, 1000));
            EXPECT_EQ(m, sent);
        }
        ASSERT_TRUE(shard.receiveMessage(m, 1000));
        EXPECT_EQ(m, (Bytes{0xBF, 0x00, 0x05, 0x00, 0x0A}));
    }
    static void clickButton(kvtest::InputDriver& in, CGump* b) {
        int32_t sx = 0, sy = 0;
        CGump::GumpToScreenCoords(b, &sx, &sy);
        in.click(sx + b->width / 2, sy + b->height / 2);
    }
};

TEST_F(Party, TheManifestIsCentredAndShowsEachMemberCentredOnItsRow) {
    roster({PLAYER, BOB});
    name(0, "Ann");
    name(1, "Bob the very long named member of the party");
    playerWindowHooks.openParty(); // the paperdoll's party button
    PartyGump* g = PartyGump::Current();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(kvtest::isTopLevel(g));
    // 20 + 25 + 455 wide, 480 high, centred on 800 x 600.
    EXPECT_EQ(g->width, 500);
    EXPECT_EQ(g->height, 480);
    EXPECT_EQ(g->x, 150);
    EXPECT_EQ(g->y, 60);
    g->PaintContents();
    // Row strips are 200 wide at x 170: "[1] Ann" (7 characters of 6 pixels) is centred on
    // it, the long name is cut at 30 characters ("[2] " + 30 = 34 characters), an empty row
    // shows its number ("[3] ", its ink ending before the blank).
    const int32_t strip = (450 - 200) / 2 + 45;
    const struct {
        int32_t row, characters, inked;
    } rows[] = {{0, 7, 7}, {1, 34, 34}, {2, 4, 3}};
    for (const auto& r : rows) {
        const auto [lo, hi] = inkColumns(g, 0, 0, 50 + 25 * r.row, PartyGump::FRAME_WIDTH, 70 + 25 * r.row);
        const int32_t left = strip + (200 - r.characters * kvtest::FONT_W) / 2;
        EXPECT_EQ(lo, left) << "row " << r.row;
        EXPECT_EQ(hi, left + r.inked * kvtest::FONT_W - 1) << "row " << r.row;
    }
    // A second opening raises the same window.
    EXPECT_EQ(OpenPartyGump(), g);
}

TEST_F(Party, LeaderRostersGiveOneSetOfLeaderButtonsAndAMemberRosterRemovesThem) {
    roster({PLAYER, BOB});
    PartyGump* g = OpenPartyGump();
    const int32_t x0 = 20 + 80; // after the add button's art
    g->PaintContents();
    const int32_t leaderEnd = inkColumns(g, 0, x0, 360, 449, 372).second;
    roster({PLAYER, BOB, CAROL});
    EXPECT_EQ(buttons(g, PartyGump::KICK_ID, PartyGump::KICK_ID + 9).size(), 10u);
    EXPECT_EQ(buttons(g, PartyGump::ADD_ID, PartyGump::ADD_ID).size(), 1u);
    EXPECT_EQ(PartyList::playerIsLeader, 1);
    // Bob leads now: the kick and add buttons go and "Leave the party" replaces "Disband the
    // party" without leaving its tail behind.
    roster({BOB, PLAYER});
    EXPECT_EQ(PartyList::playerIsLeader, 0);
    EXPECT_TRUE(buttons(g, PartyGump::KICK_ID, PartyGump::KICK_ID + 9).empty());
    EXPECT_TRUE(buttons(g, PartyGump::ADD_ID, PartyGump::ADD_ID).empty());
    for (CButtonGump* b : g->kickButtons) EXPECT_EQ(b, nullptr);
    EXPECT_EQ(g->addMemberButton, nullptr);
    g->PaintContents();
    const int32_t memberEnd = inkColumns(g, 0, x0, 360, 449, 372).second;
    EXPECT_EQ(leaderEnd - memberEnd, 2 * kvtest::FONT_W); // 17 against 15 characters
    EXPECT_EQ(inkColumns(g, 0, x0, 385, 449, 397).first, -1); // no "Add New Member"
    EXPECT_EQ(inkColumns(g, 0, 80, 30, 120, 42).first, -1);   // no "Kick"
    // A member's window made afresh has none either.
    g->Destroy(1);
    PartyGump* again = OpenPartyGump();
    EXPECT_NE(again, g);
    EXPECT_TRUE(buttons(again, PartyGump::KICK_ID, PartyGump::ADD_ID).empty());
}

TEST_F(Party, EachButtonAnswersWithItsLineItsCommandOrTheTypedLine) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    const Bytes none;
    const struct {
        const char* what;
        std::vector<uint32_t> members; // empty: no party
        bool leader, targetUp;
        int32_t button;
        const char* line;     // the system line, or null
        const char* typed;    // the typed line afterwards
        Bytes sent;
    } cases[] = {
        {"tell row 2", {BOB, PLAYER}, false, false, 11, nullptr, "2 ", none},
        {"tell an empty row", {BOB, PLAYER}, false, false, 14, "There is no one in that party slot.", "", none},
        {"kick Bob", {PLAYER, BOB}, true, false, 21, nullptr, "", join({{0xBF, 0, 10, 0, 6, 2}, be32(BOB)})},
        {"kick an empty row", {PLAYER, BOB}, true, false, 25, "There is no one in that party slot.", "", none},
        {"kick as a member", {BOB, PLAYER}, false, false, 20,
         "You are not the party leader. You shouldn't have this button.", "", none},
        {"add", {PLAYER}, true, false, 50, nullptr, "", Bytes{0xBF, 0, 10, 0, 6, 1, 0, 0, 0, 0}},
        {"add under a target cursor", {PLAYER}, true, true, 50, nullptr, "", none},
        {"party message", {BOB, PLAYER}, false, false, 60, nullptr, " ", none},
        {"party message alone", {}, true, false, 60, "You are not in a party.", "", none},
        {"leave", {BOB, PLAYER}, false, false, 70, nullptr, "", join({{0xBF, 0, 10, 0, 6, 2}, be32(PLAYER)})},
        {"leave alone", {}, true, false, 70, "You are not in a party.", "", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lines().clear();
        PartyList::Clear();
        for (size_t i = 0; i < c.members.size(); ++i) PartyList::members[i].serial = c.members[i];
        PartyList::playerIsLeader = c.leader;
        g_targetUp = c.targetUp;
        typed.StartLine(u"", CInputWindow::MODE_SPEECH);
        PartyGump* g = OpenPartyGump();
        g->HandleButtonPress(c.button);
        if (c.line) {
            ASSERT_EQ(lines().size(), 1u);
            EXPECT_EQ(lines()[0], std::string("0 3 ") + c.line);
        } else {
            EXPECT_TRUE(lines().empty());
        }
        EXPECT_EQ(typed.Text(), c.typed);
        EXPECT_EQ(typed.mode, *c.typed ? CInputWindow::MODE_PARTY : CInputWindow::MODE_SPEECH);
        expectSentOnly(shard, c.sent);
        g->Destroy(1);
        CGumpManager::FreeClosedGumps();
    }
    // A kick empties every entry of the member.
    PartyList::Clear();
    PartyList::members[0].serial = PLAYER;
    PartyList::members[1].serial = PartyList::members[4].serial = BOB;
    name(1, "Bob");
    PartyList::playerIsLeader = 1;
    OpenPartyGump()->HandleButtonPress(PartyGump::KICK_ID + 1);
    EXPECT_FALSE(PartyList::IsMember(BOB));
    EXPECT_EQ(PartyList::members[1].name[0], 0);
    kvtest::disconnectClient(shard);
}

TEST_F(Party, OkSendsTheLootSettingOnlyWhenItChangedAndCancelKeepsIt) {
    roster({PLAYER, BOB}); // (before the connection: it asks for the members' status)
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    const struct {
        const char* what;
        bool flip;
        int32_t button;
        uint8_t mayLootAfter;
        Bytes sent;
    } cases[] = {
        {"ok unchanged", false, PartyGump::OK_ID, 1, {}},
        {"ok changed", true, PartyGump::OK_ID, 0, {0xBF, 0, 7, 0, 6, 6, 0}},
        {"cancel changed", true, PartyGump::CANCEL_ID, 0, {}},
        {"ok changed back", true, PartyGump::OK_ID, 1, {0xBF, 0, 7, 0, 6, 6, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PartyGump* g = OpenPartyGump();
        EXPECT_EQ(g->sentCanLoot, PartyList::mayLootMe);
        ASSERT_NE(g->lootToggle, nullptr);
        EXPECT_EQ(g->lootToggle->isOn, PartyList::mayLootMe);
        if (c.flip) clickButton(input, g->lootToggle);
        // The loot line follows the box.
        g->PaintContents();
        const int32_t end = inkColumns(g, 1, 100, 334, 449, 346).second;
        const int32_t characters = g->lootToggle->isOn ? 17 : 20; // "Party can loot me" / "Party CANNOT loot me"
        EXPECT_EQ(end, 100 + characters * kvtest::FONT_W - 1);
        for (CButtonGump* b : buttons(g, c.button, c.button)) clickButton(input, b);
        // (The closed window is freed at the end of the click's step: only its pointer is
        // compared.)
        EXPECT_EQ(PartyGump::Current(), nullptr);
        EXPECT_FALSE(kvtest::isTopLevel(g));
        EXPECT_EQ(PartyList::mayLootMe, c.mayLootAfter);
        expectSentOnly(shard, c.sent);
        input.run(20);
    }
    kvtest::disconnectClient(shard);
}

TEST_F(Party, ARightClickClosesTheManifestAndAClearedRosterBlanksItsLootLine) {
    roster({PLAYER, BOB});
    PartyGump* g = OpenPartyGump();
    g->PaintContents();
    ASSERT_EQ(CGumpManager::GetGumpAt(g->x + 300, g->y + 300, nullptr, 1), g);
    EXPECT_NE(inkColumns(g, 1, 100, 334, 449, 346).first, -1);
    PartyList::Clear();
    EXPECT_EQ(inkColumns(g, 1, 100, 334, 449, 346).first, -1);
    input.run(20);
    // Dragging moves it; a right click closes it.
    int32_t sx = g->x + 300, sy = g->y + 300;
    input.press(sx, sy);
    input.move(sx + 30, sy + 20);
    input.run(40);
    input.release(sx + 30, sy + 20);
    EXPECT_EQ(g->x, 180);
    EXPECT_EQ(g->y, 80);
    input.click(g->x + 300, g->y + 300, true);
    EXPECT_EQ(PartyGump::Current(), nullptr);
    EXPECT_FALSE(kvtest::isTopLevel(g));
}

TEST_F(Party, TheChatWindowOpensOnlyInAPartyAndCollectsThePartyLines) {
    EXPECT_EQ(OpenPartyChatGump(), nullptr); // in no party
    roster({BOB, PLAYER});
    name(0, "Bob");
    PartyChatGump* chat = OpenPartyChatGump();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(OpenPartyChatGump(), chat);
    EXPECT_EQ(CGumpManager::partyChatGump, chat);
    EXPECT_EQ(chat->x, 1);
    EXPECT_EQ(chat->y, 1);
    EXPECT_EQ(chat->width, 200);
    EXPECT_EQ(chat->height, 100);
    ASSERT_NE(chat->textBox->oldestLine, nullptr);
    EXPECT_EQ(chat->textBox->oldestLine->text, u"Party Chat");
    EXPECT_EQ(chat->textBox->oldestLine->colour, PartyLineColour());
    kvtest::deliverToHandler(sm::partyText(4, BOB, u"hello all"));
    EXPECT_EQ(chat->textBox->newestLine->text, u"[Bob]: hello all");
    EXPECT_EQ(chat->textBox->newestLine->colour, PartyLineColour());
    // The death screen's close-all spares it.
    CGumpManager::CloseAllButPartyChat();
    EXPECT_TRUE(chat->IsAlive());
    // The lines start at the top; once they fill the box the view follows the newest; the
    // up arrow scrolls back one step and a new line then leaves the view where it is.
    EXPECT_EQ(chat->textBox->scrollOffset, 0);
    for (int i = 0; i < 20; ++i) chat->AddLine(u"line");
    const int32_t bottom = chat->textBox->scrollOffset;
    EXPECT_EQ(bottom, chat->textBox->maxOffset);
    EXPECT_GT(bottom, 0);
    chat->OnScrollArrow(0, chat->scrollBar);
    EXPECT_EQ(chat->textBox->scrollOffset, bottom - ChatTextBox::LINE_HEIGHT);
    chat->AddLine(u"one more");
    EXPECT_EQ(chat->textBox->scrollOffset, bottom - ChatTextBox::LINE_HEIGHT);
    // A right click closes it and forgets it.
    input.click(chat->x + 1, chat->y + 1, true);
    EXPECT_EQ(PartyChatGump::Current(), nullptr);
    EXPECT_EQ(CGumpManager::partyChatGump, nullptr);
}

TEST_F(Party, TheChatWindowLaysOutItsFrameAndResizesByItsGrip) {
    roster({BOB, PLAYER});
    PartyChatGump* chat = OpenPartyChatGump();
    ASSERT_NE(chat, nullptr);
    // Strips 2700 are 4 high, 2701 4 wide; the arrows 16 wide.
    const struct {
        int32_t w, h;
    } sizes[] = {{200, 100}, {300, 150}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.w);
        if (s.w != chat->width) chat->Resize(s.w, s.h, 0);
        const ChatBorder* const* b = chat->borders;
        EXPECT_EQ(b[0]->x, 0);
        EXPECT_EQ(b[0]->y, 0);
        EXPECT_EQ(b[0]->width, s.w);
        EXPECT_EQ(b[1]->y, s.h - 4);
        EXPECT_EQ(b[1]->width, s.w);
        EXPECT_EQ(b[2]->x, 0);
        EXPECT_EQ(b[2]->y, 4);
        EXPECT_EQ(b[2]->height, s.h - 8);
        EXPECT_EQ(b[3]->x, s.w - 4);
        EXPECT_EQ(b[3]->height, s.h - 8);
        EXPECT_EQ(chat->scrollBar->x, 4);
        EXPECT_EQ(chat->scrollBar->y, 4);
        EXPECT_EQ(chat->scrollBar->height, s.h - 8);
        EXPECT_EQ(chat->textBox->x, 20);
        EXPECT_EQ(chat->textBox->y, 4);
        EXPECT_EQ(chat->textBox->width, s.w - 8 - 16);
        EXPECT_EQ(chat->textBox->height, s.h - 8);
        EXPECT_EQ(chat->resizeButton->x, s.w - 4 - 8);
        EXPECT_EQ(chat->resizeButton->y, s.h - 4 - 8);
    }
    // The grip's outline: at least 93 x 98, at most to the screen's edges, and never a
    // maximum below the minimum near them.
    const struct {
        int32_t x, y, maxW, maxH;
    } places[] = {{1, 1, W - 1, H - 1}, {W - 40, H - 30, 94, 98}};
    for (const auto& p : places) {
        chat->x = p.x, chat->y = p.y;
        StartChatResizeCallback(chat);
        auto* outline = static_cast<CResizeGump*>(CGumpManager::topGump);
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->target, chat);
        EXPECT_EQ(outline->minWidth, 94); // widths are made even
        EXPECT_EQ(outline->minHeight, 98);
        EXPECT_EQ(outline->maxWidth, p.maxW + (p.maxW & 1));
        EXPECT_EQ(outline->maxHeight, p.maxH);
        outline->SetCorner(250, 120);
        outline->OnLButtonUp(0, 0);
    }
    EXPECT_EQ(chat->width, 94);
    EXPECT_EQ(chat->height, 98);
    EXPECT_EQ(chat->resizeButton->x, 94 - 12);
}

} // namespace
