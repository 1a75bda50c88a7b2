// The spellbook and its spell icons in the real gump tree, driven through the window
// procedure: which pages a book of spells has, where it opens, what its index lines and
// icons answer to, and the cast commands (0x12 types 39 and 86) read at the test shard.
#include "ingame/IngameWiring.h"
#include "ingame/CSpellbookGump.h"
#include "ingame/CDragGump.h"
#include "ingame/IngameHooks.h"
#include "net/CClientSock.h"
#include "net/ObjectMessageHooks.h"
#include "world/WorldHooks.h"
#include "support/HookScope.h"
#include "support/ShardClient.h"
#include "support/ui/BookWindowData.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "world/ObjectWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;

constexpr uint32_t BOOK = 0x40000044;

class Spellbooks : public ::testing::Test {
protected:
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addSpellbookArts};
    kvtest::ObjectWorld world;
    kvtest::TestShard shard;
    kvtest::HookScope<IngameHooks> hooks{ingameHooks};
    void SetUp() override {
        ASSERT_NE(kvtest::connectClient(shard), nullptr);
        LastSpellIndex = 0;
        world.container(BOOK, kvtest::G::BAG);
    }
    void TearDown() override {
        kvtest::resetGumps();
        kvtest::disconnectClient(shard);
        LastSpellIndex = 0;
    }
    // Spells by number, in content order (a container files a new content at its head).
    CSpellbookGump* book(const std::vector<uint16_t>& amounts) {
        for (size_t i = amounts.size(); i-- > 0;)
            CObjectManager::AddItemToContainer(0x40000200 + uint32_t(i), 0x1F2E, 0, amounts[i], 10, 10, BOOK, 0);
        return static_cast<CSpellbookGump*>(OpenSpellbook(CObjectManager::FindObject(BOOK)));
    }
    // The text commands sent, as "type text".
    std::vector<std::string> commands() {
        std::vector<std::string> out;
        Bytes m;
        while (shard.receiveMessage(m, 200)) {
            EXPECT_EQ(m[0], 0x12);
            EXPECT_EQ(m.back(), 0);
            out.push_back(std::to_string(m[3]) + " " + std::string(m.begin() + 4, m.end() - 1));
        }
        return out;
    }
    void clickAt(CGump* g, int32_t x, int32_t y) {
        input.click(g->x + x, g->y + y);
        input.run(1000);
    }
    void doubleClickAt(CGump* g, int32_t x, int32_t y) {
        input.click(g->x + x, g->y + y);
        input.click(g->x + x, g->y + y);
        input.run(1000);
    }
};

TEST_F(Spellbooks, PagesFollowTheSpellsTheBookHolds) {
    CSpellbookGump* b = book({1, 9, 64, 0, 65});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Spells(), (std::vector<int32_t>{0, 8, 63})); // amounts 0 and 65 are no spells
    EXPECT_EQ(b->pageCount, 11);
    EXPECT_EQ(b->currentPage, 1);
    EXPECT_EQ(b->x, 640 / 2 - 380 / 2);
    // The index pair lists spell 1 on the left and spell 9 on the right; above the lines
    // there is none.
    // The first name is drawn from y 46, so its top rows 46-47 hit it too.
    const struct {
        int32_t x, y, spell;
    } lines[] = {{70, 50, 0}, {230, 50, 8}, {70, 46, 0}, {70, 47, 0}, {230, 46, 8},
                 {70, 45, -1}, {70, 20, -1}, {70, 50 + 10, -1}}; // the last: a second line the circle lacks
    for (const auto& l : lines) {
        SCOPED_TRACE(std::to_string(l.x) + "," + std::to_string(l.y));
        EXPECT_EQ(b->IndexLineAt(l.x, l.y), l.spell);
    }
    // Page 11 shows spell 64 alone on the left.
    b->OpenPair(11);
    EXPECT_EQ(b->currentPage, 11);
    b->OpenPair(10);
    EXPECT_EQ(b->currentPage, 9);
    EXPECT_EQ(SpellDisplayName(17), "Fireball");
    EXPECT_STREQ(CircleName(9), "Bad Circle");
    EXPECT_STREQ(ReagentName('9'), "Bad reagent");
}

TEST_F(Spellbooks, TheBookOpensOnTheCircleOfTheLastSpellCast) {
    struct Case {
        int32_t last;
        uint16_t page;
    } cases[] = {{17, 3}, {9, 1}, {40, 5}, {63, 7}, {30, 1}}; // 30: not in the book
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        LastSpellIndex = c.last;
        CSpellbookGump* b = book({18, 10, 41, 64});
        EXPECT_EQ(b->currentPage, c.page);
        kvtest::resetGumps();
        CContainerObj::DeleteContents(static_cast<CContainerObj*>(CObjectManager::FindObject(BOOK)));
    }
}

TEST_F(Spellbooks, IndexLinesOpenOnAClickAndCastOnADoubleClick) {
    CSpellbookGump* b = book({18, 20});
    b->OpenPair(3);
    ASSERT_EQ(b->currentPage, 3);
    clickAt(b, 70, 50); // Fireball's line: its page pair (page 9)
    EXPECT_EQ(b->currentPage, 9);
    EXPECT_TRUE(commands().empty());
    b->OpenPair(3);
    doubleClickAt(b, 70, 60); // Poison, the second line of circle 3
    EXPECT_EQ(commands(), std::vector<std::string>{"39 20 " + std::to_string(int32_t(BOOK))});
    EXPECT_EQ(LastSpellIndex, 19);
    EXPECT_TRUE(b->minimized);
    // A double click on the minimised book only restores it.
    doubleClickAt(b, 5, 5);
    EXPECT_FALSE(b->minimized);
    EXPECT_TRUE(commands().empty());
    // The circle buttons open their circle's pair (circle 2: pages 1 and 2).
    clickAt(b, 93 + 5, 175 + 5);
    EXPECT_EQ(b->currentPage, 1);
}

TEST_F(Spellbooks, IconsAreDraggedOutAndCastOnADoubleClick) {
    CSpellbookGump* b = book({18});
    b->OpenPair(9);
    ASSERT_EQ(b->currentPage, 9);
    // Three pixels do nothing; ten make an icon under the pointer.
    input.press(b->x + 70, b->y + 50);
    input.move(b->x + 73, b->y + 50);
    input.run(80);
    EXPECT_EQ(CGumpManager::topGump, b);
    input.move(b->x + 80, b->y + 50);
    input.run(80);
    CGump* icon = CGumpManager::topGump;
    ASSERT_NE(icon, b);
    EXPECT_TRUE(icon->IsSpellIconGump());
    EXPECT_EQ(icon->gumpArt, 2240 + 17);
    EXPECT_EQ(icon->width, 32);
    input.move(300, 400);
    input.run(80);
    input.release(300, 400);
    input.run(1000);
    // A second drag raises the same icon.
    input.press(b->x + 70, b->y + 50);
    input.move(b->x + 85, b->y + 50);
    input.run(80);
    input.release(b->x + 85, b->y + 50);
    EXPECT_EQ(CGumpManager::topGump, icon);
    int32_t icons = 0;
    for (CGump* g = CGumpManager::topGump; g; g = g->nextSibling) icons += g->IsSpellIconGump();
    EXPECT_EQ(icons, 1);
    input.run(1000);
    // A double click on the icon casts; close-all leaves it open; a right click closes it.
    LastSpellIndex = 0;
    input.click(icon->x + 10, icon->y + 10);
    input.click(icon->x + 10, icon->y + 10);
    EXPECT_EQ(commands(), std::vector<std::string>{"86 18"});
    EXPECT_EQ(LastSpellIndex, 17);
    CGumpManager::CloseAllGumps();
    EXPECT_TRUE(kvtest::isTopLevel(icon));
    input.click(icon->x + 10, icon->y + 10, true);
    EXPECT_FALSE(kvtest::isTopLevel(icon));
}

// Pressing an icon and dragging it away is a drag, not the first click of a double click:
// one click right after it casts nothing; a shake of a few pixels still counts.
TEST_F(Spellbooks, DraggingAnIconIsNoClickOfADoubleClick) {
    auto* icon = new CSpellIconGump(300, 300, 17);
    CGump::Link(icon, nullptr);
    const struct {
        int32_t dx;
        std::vector<std::string> cast;
    } cases[] = {{20, {}}, {3, {"86 18"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        input.run(1000);
        const int32_t x = icon->x + 10, y = icon->y + 10;
        input.press(x, y);
        input.move(x + c.dx, y);
        input.run(20);
        input.release(x + c.dx, y);
        input.click(x + c.dx, y);
        input.run(1000);
        EXPECT_EQ(commands(), c.cast);
        icon->x = 300;
    }
}

// A scroll released over the open book goes into it (0x08 with the book's serial); another
// item is refused there and stays on the mouse.
TEST_F(Spellbooks, AScrollDroppedOnTheBookGoesIntoIt) {
    CSpellbookGump* b = book({1});
    const struct {
        uint16_t graphic;
        bool taken;
    } cases[] = {{7981, true}, {3827, true}, {0x0eed, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.graphic);
        CObjectManager::pickup = {};
        CObjectManager::pickup.serial = 0x40000900;
        CObjectManager::pickup.graphic = c.graphic;
        CObjectManager::pickup.amount = 1;
        CObjectManager::holding = true;
        new CDragGump();
        input.move(b->x + 100, b->y + 100);
        input.run(40);
        input.release(b->x + 100, b->y + 100);
        input.run(40);
        Bytes m;
        const bool sent = shard.receiveMessage(m, 200);
        EXPECT_EQ(sent, c.taken);
        if (sent) {
            EXPECT_EQ(m[0], 0x08);
            const uint32_t into = uint32_t(m[10]) << 24 | uint32_t(m[11]) << 16 | uint32_t(m[12]) << 8 | m[13];
            EXPECT_EQ(into, BOOK);
        }
        EXPECT_EQ(CurrentDragGump() == nullptr, c.taken);
        if (CDragGump* left = CurrentDragGump()) left->Destroy(1);
    }
    CObjectManager::pickup = {};
    CObjectManager::holding = false;
}

TEST_F(Spellbooks, TheServerOpensTheBookAndItRedrawsWithItsContents) {
    kvtest::HookScope<ObjectMessageHooks> objects{objectMessageHooks};
    kvtest::HookScope<WorldHooks> worlds{worldHooks};
    InstallIngameWiring();
    CGump* opened = objectMessageHooks.openSpellbook(CObjectManager::FindObject(BOOK));
    ASSERT_NE(opened, nullptr);
    auto* b = static_cast<CSpellbookGump*>(opened);
    EXPECT_EQ(b->pageCount, 8);
    CObjectManager::AddItemToContainer(0x40000300, 0x1F2E, 0, 5, 10, 10, BOOK, 0);
    worldHooks.redrawSpellbook(b);
    EXPECT_EQ(b->pageCount, 9);
}

} // namespace
