/*
 * Checks the lists that hold the drawable items of each map cell: their order, moving and removing
 * items, and what happens when the window scrolls. Cells live in a 64 x 64 table indexed by the
 * low six bits of the map coordinates, so map cells 64 apart share a list. Item supplies fixed
 * bounds and a hand-set key, then hands the linking to the CDrawItem code under test. The lists
 * hold bare pointers to items the tests own, so an item must be unlinked before it is destroyed
 * while its list is still in use.
 */
#include "core/KVReport.h"
#include "ingame/PartyList.h"
#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "support/HookScope.h"
#include "support/ReportLog.h"
#include "render/RenderHooks.h"
#include "support/render/RenderTestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts Release calls, which is how the scrolling tests tell a released item from one that was
// only unlisted.
int g_released = 0;

struct Item : CDrawItem {
    enum Kind { Static, Dynamic, Land, Mobile, Player, Corpse };
    Kind kind;
    int32_t key;
    int32_t cellShift = 0;
    int32_t stepDirection = -1; // a step being shown
    uint32_t serial = 0;
    const char* name;

    Item(const char* n, Kind k, int16_t mx, int16_t my, int32_t drawKey) : kind(k), key(drawKey), name(n) {
        x = mx;
        y = my;
    }
    void Draw(const Surface&, int32_t, int32_t) override {}
    void UpdateBounds() override { screenRect = ScreenRect{100, 100, 120, 130}; }
    void AddToDrawList() override {
        // An item has a single pair of links, so it must leave its old list before it is linked
        // again.
        if (inList == 1) RemoveFromDrawList();
        if (kind == Mobile || kind == Player || kind == Corpse) {
            // The branch for mobiles and corpses sets the key and the iso position itself, because
            // the cell it is listed in may differ from x, y.
            drawKey = key;
            SetIsoFromPosition();
            int32_t dx = 0, dy = 0;
            if (stepDirection >= 0) {
                if (kind == Player)
                    PlayerStepCellOffset(stepDirection, dx, dy);
                else if (kind == Mobile)
                    MobileStepCellOffset(stepDirection, dx, dy);
            }
            AddToShiftedCell(dx, dy, cellShift);
        } else {
            ListWithKey(key, cellShift);
        }
    }
    bool IsLand() override { return kind == Land; }
    bool IsDynamic() override { return kind != Static; }
    bool IsMobile() override { return kind == Mobile || kind == Player; }
    bool IsPlayer() override { return kind == Player; }
    bool IsContainer() override { return kind == Corpse || kind == Mobile || kind == Player; }
    // Frees nothing, so items on the stack can be released too; those made with new are deleted by
    // the test.
    void Release() override {
        ++g_released;
        inList = 0;
    }
};

std::vector<std::string> cellNames(int x, int y) {
    std::vector<std::string> out;
    // The table is indexed row first, y then x. The cast holds only because everything listed here
    // is an Item.
    for (CDrawItem* e = DrawMapThingie::table[y & 63][x & 63]; e; e = e->nextDraw) out.push_back(static_cast<Item*>(e)->name);
    return out;
}

class DrawLists : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::resetRenderState();
        g_released = 0;
        PartyList::Clear();
    }
};

TEST_F(DrawLists, KeyOrderAndTheLandFirstTieBreak) {
    // Land goes before the items that share its key whichever is listed first; other items go
    // after their equals.
    for (bool landFirst : {true, false}) {
        DrawManager::ClearTable();
        Item land("land", Item::Land, 5, 7, 9); // land at z 10: key z - 1
        Item flat("flat", Item::Static, 5, 7, 9); // a static with tile flag 0x1 at z 10: key z - 1
        Item hi("hi", Item::Dynamic, 5, 7, 11);
        Item lo("lo", Item::Dynamic, 5, 7, 3);
        if (landFirst) land.AddToDrawList();
        hi.AddToDrawList();
        flat.AddToDrawList();
        lo.AddToDrawList();
        if (!landFirst) land.AddToDrawList();
        EXPECT_EQ(cellNames(5, 7), (std::vector<std::string>{"lo", "land", "flat", "hi"}));
        // 69 and -57 fold to 5 and 7, the same cell. The bottom is the last item of the list, the
        // one with the highest key.
        EXPECT_EQ(DrawManager::GetCellBottom(5 + 64, 7 - 64), &hi);
        EXPECT_EQ(land.isoX, 5 - 7 + 6144);
        EXPECT_EQ(land.isoY, 12);
    }
}

TEST_F(DrawLists, EqualKeysKeepListingOrderAndRelistingMovesTheItem) {
    Item a("a", Item::Dynamic, 1, 1, 4), b("b", Item::Dynamic, 1, 1, 4), c("c", Item::Dynamic, 1, 1, 4);
    a.AddToDrawList();
    b.AddToDrawList();
    c.AddToDrawList();
    EXPECT_EQ(cellNames(1, 1), (std::vector<std::string>{"a", "b", "c"}));
    a.AddToDrawList(); // removed first, then after every equal key
    EXPECT_EQ(cellNames(1, 1), (std::vector<std::string>{"b", "c", "a"}));
    // b is now the head of cell (1, 1), and its x changes while it is still listed there.
    // Relisting must still unlink it from the old cell.
    b.x = 2;
    b.AddToDrawList(); // moved to another cell: never in two lists
    EXPECT_EQ(cellNames(1, 1), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(cellNames(2, 1), (std::vector<std::string>{"b"}));
    EXPECT_EQ(DrawManager::GetCellBottom(9, 9), nullptr);
}

TEST_F(DrawLists, ListingAndRemovalDirtyTheViewRectangle) {
    ViewOffset = ViewOffsetXY{40, 50};
    Item a("a", Item::Dynamic, 1, 1, 4);
    a.AddToDrawList();
    ASSERT_EQ(DirtyRectList.count, 1);
    // The screen rectangle minus the view offset: left 100 - 40 = 60, top 100 - 50 = 50, right 120
    // - 40 = 80, bottom 130 - 50 = 80.
    EXPECT_EQ(DirtyRectList.rects[0].left, 60);
    EXPECT_EQ(DirtyRectList.rects[0].top, 50);
    EXPECT_EQ(DirtyRectList.rects[0].right, 80);
    EXPECT_EQ(DirtyRectList.rects[0].bottom, 80);
    DirtyRectList.count = 0;
    a.RemoveFromDrawList();
    EXPECT_EQ(DirtyRectList.count, 1);
    EXPECT_EQ(a.inList, 0);
    EXPECT_EQ(DrawMapThingie::table[1][1], nullptr);
    DirtyRectList.count = 0;
    a.Invalidate(); // not listed: nothing
    EXPECT_EQ(DirtyRectList.count, 0);
}

TEST_F(DrawLists, AHeadRemovedFromTheWrongCellIsWarnedAndRepaired) {
    kvtest::ReportLog cap;
    Item a("a", Item::Dynamic, 3, 3, 0), b("b", Item::Dynamic, 3, 3, 1);
    a.AddToDrawList();
    b.AddToDrawList();
    a.x = 10; // moved without relisting
    // The head of cell (10, 3) is not this item, which sets off the warning; the real cell must
    // then get b as its new head.
    a.RemoveFromDrawList();
    EXPECT_TRUE(cap.saw(CDrawItem::kBaseRemoveWarning));
    EXPECT_EQ(cellNames(3, 3), (std::vector<std::string>{"b"}));
    EXPECT_EQ(b.prevDraw, nullptr);
}

TEST_F(DrawLists, SteppingMobilesAndShiftedCorpses) {
    struct Case {
        Item::Kind kind;
        int direction;
        int cellX, cellY;
    } cases[] = {
        {Item::Mobile, 0, 50, 51}, // north: still the cell it came from
        {Item::Mobile, 2, 50, 50}, // east: its new cell
        {Item::Mobile, 7, 51, 51},
        {Item::Mobile, 5, 51, 50},
        {Item::Player, 3, 51, 51}, // the player's x, y still hold the step's start
        {Item::Player, 1, 51, 50},
        {Item::Player, 6, 50, 50},
        {Item::Player, 4, 50, 51},
    };
    // The cell used has the larger x and the larger y of the step's two ends. A mobile's x, y is
    // already the end: going north to (50, 50) it came from (50, 51), so it is listed there. The
    // player's x, y is the start: direction 1 leads to (51, 49), which gives (51, 50).
    for (const Case& c : cases) {
        DrawManager::ClearTable();
        Item m("m", c.kind, 50, 50, 10);
        m.stepDirection = c.direction;
        m.AddToDrawList();
        EXPECT_EQ(cellNames(c.cellX, c.cellY), (std::vector<std::string>{"m"})) << c.kind << " " << c.direction;
        m.RemoveFromDrawList();
    }
    DrawManager::ClearTable();
    Item corpse("corpse", Item::Corpse, 100, 200, 6);
    // A shift of 2 adds 2 to x and takes 2 from y, so x + y stays 300 and the corpse keeps its
    // screen row.
    corpse.cellShift = 2;
    Item other("other", Item::Dynamic, 102, 198, 6);
    other.AddToDrawList();
    corpse.AddToDrawList();
    EXPECT_EQ(cellNames(102, 198), (std::vector<std::string>{"other", "corpse"}));
}

TEST_F(DrawLists, MovingTheWindowClearsTheCellsThatLeaveIt) {
    // ScrollCells takes the centre; the window starts 32 cells before it and spans 64.
    DrawManager::ScrollCells(1000 + 32, 1000 + 32); // first move: from -128 everything is cleared
    EXPECT_EQ(DrawMapThingie::baseX, 1000);
    EXPECT_EQ(DrawMapThingie::startColumn, 1000 & 63);
    auto* leaving = new Item("leaving", Item::Dynamic, 1000, 1010, 0); // column 1000 leaves
    auto* staying = new Item("staying", Item::Dynamic, 1001, 1010, 0);
    Item statik("static", Item::Static, 1000, 1011, 0);
    leaving->AddToDrawList();
    staying->AddToDrawList();
    statik.AddToDrawList();
    // Column 1064 enters and uses the same table column as 1000, so the old items must go first.
    DrawManager::ScrollCells(1001 + 32, 1000 + 32);
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(leaving->inList, 0);
    EXPECT_EQ(staying->inList, 1);
    EXPECT_EQ(cellNames(1000, 1011), (std::vector<std::string>{"static"})); // statics stay for the map
    delete leaving;
    DrawManager::ScrollCells(1001 + 32, 1000 + 32); // no move: nothing
    EXPECT_EQ(g_released, 1);

    // A long move clears every cell: a party member's mobile survives unlisted, others go;
    // the player is listed again after a full redraw.
    PartyList::members[3].serial = 77;
    kvtest::HookScope<RenderHooks> restore(renderHooks);
    renderHooks.keepsMobileAlive = [](CDrawItem* m) { return PartyList::IsMember(static_cast<Item*>(m)->serial); };
    Item friendly("friend", Item::Mobile, 1010, 1010, 0), stranger("stranger", Item::Mobile, 1011, 1010, 0);
    Item player("player", Item::Player, 1012, 1012, 0);
    friendly.serial = 77;
    stranger.serial = 78;
    friendly.AddToDrawList();
    stranger.AddToDrawList();
    player.AddToDrawList();
    g_released = 0;
    SetFullRedrawPending(false);
    // The window now starts at 2968, more than 64 cells away, so no old cell remains in it.
    DrawManager::ScrollCells(3000, 3000);
    EXPECT_EQ(friendly.inList, 0);
    EXPECT_EQ(g_released, 2); // the stranger and `staying`
    EXPECT_EQ(player.inList, 1);
    EXPECT_TRUE(IsFullRedrawPending());
    delete staying;
    player.RemoveFromDrawList();
    statik.inList = 0;
}

TEST_F(DrawLists, WindowKeepsItsCellsAcrossTheMapWrap) {
    DrawManager::ScrollCells(5070 + 32, 100); // centre in the wrapping part of the map
    ASSERT_EQ(DrawMapThingie::baseX, 5070);
    auto* kept = new Item("kept", Item::Dynamic, 5125, 100, 0);     // seen from both windows
    auto* dropped = new Item("dropped", Item::Dynamic, 5080, 100, 0); // leaves the window
    kept->AddToDrawList();
    dropped->AddToDrawList();
    // The map wraps at 5120. Taken as plain numbers, 5070 to -2 would look like a long move and
    // clear everything; wrapped, the new window starts at 5118, so 5125 stays inside and 5080
    // falls out.
    DrawManager::ScrollCells(-2 + 32, 100); // base -2 is 5118: 48 columns on, not a jump
    EXPECT_EQ(kept->inList, 1);
    EXPECT_EQ(dropped->inList, 0);
    EXPECT_EQ(g_released, 1);
    kept->RemoveFromDrawList();
    delete kept;
    delete dropped;
}

TEST_F(DrawLists, SetPositionReadsThePackedRecord) {
    Item a("a", Item::Dynamic, 0, 0, 0);
    // Three little-endian 16-bit values: x, y and a signed z, where 0xfffb is -5.
    const uint8_t rec[6] = {0x34, 0x12, 0x78, 0x06, 0xfb, 0xff};
    a.SetPosition(rec);
    EXPECT_EQ(a.x, 0x1234);
    EXPECT_EQ(a.y, 0x0678);
    EXPECT_EQ(a.z, -5);
    EXPECT_EQ(a.liveTag, CDrawItem::LIVE_TAG);
}

} // namespace
