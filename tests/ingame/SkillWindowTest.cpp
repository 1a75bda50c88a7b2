// The skills window in the real gump tree on the fake clock: rows of groups and skills,
// folding, dragging skills between groups, making, renaming and deleting groups, the thumb
// and arrows, the lock buttons (0x3A at the test shard) and the use buttons (0x12), and
// the server's skill lists opening and feeding the windows.
#include "ingame/CSkillGump.h"
#include "ingame/PlayerWindows.h"
#include "ingame/ServerWindows.h"
#include "ingame/SkillGroups.h"
#include "ingame/StatusMessages.h"
#include "platform/Clock.h"
#include "platform/Pointer.h"
#include "platform/Window.h"
#include "support/HookScope.h"
#include "support/ReportCapture.h"
#include "support/ShardClient.h"
#include "support/testshard/TestShard.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/PlayerWindowData.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CThumbGump.h"
#include "ui/SkillNames.h"
#include "ui/UiHooks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
using Row = CSkillGump::Row;

struct Recorded {
    std::vector<std::string> systemLines;
    std::vector<std::pair<int32_t, std::string>> commands;
    int saves = 0;
};
Recorded& rec() {
    static Recorded r;
    return r;
}

// Skill numbers 0..5 named out of alphabetical order: positions 0..5 are Alchemy (1),
// Begging (3), Camping (4), Dyeing (5), Fishing (0), Hiding (2).
const char* const NAMES[] = {"Fishing", "Alchemy", "Hiding", "Begging", "Camping", "Dyeing"};

class SkillWindow : public ::testing::Test {
protected:
    kvtest::InputDriver input{800, 600};
    kvtest::ControlData data{kvtest::addSkillWindowArts};
    kvtest::HookScope<ServerWindowHooks> serverScope{serverWindows};
    kvtest::HookScope<UiHooks> uiScope{uiHooks};
    kvtest::HookScope<PlayerWindowHooks> playerScope{playerWindowHooks};

    void SetUp() override {
        rec() = {};
        InstallSkillWindowHooks();
        serverWindows.showSystemMessage = [](int32_t, int32_t, const char* t) { rec().systemLines.push_back(t); };
        playerWindowHooks.sendTextCommand = [](int32_t type, const char* t) { rec().commands.push_back({type, t}); };
        uiHooks.saveSkillGroups = [] { ++rec().saves; };
        for (int32_t i = 0; i < 6; ++i)
            Skills::SetName(i, i == 1 ? 1 : (i == 4 ? 3 : 0), reinterpret_cast<const uint8_t*>(NAMES[i]),
                            std::strlen(NAMES[i]));
        Skills::SetCount(6);
        Skills::ClearValues();
        SkillGroups.Reset();
        SkillGroups.Append();
        SkillGroups.Append();
        SkillGroups.SetName(1, "Crafts");
        SkillGroups.SetName(2, "Empty");
        SkillGroups.groupOfSkill[1] = 1; // Alchemy
        SkillGroups.groupOfSkill[3] = 1; // Begging
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        SkillGroups.Reset();
        Skills::ClearValues();
    }
    CSkillGump* open() {
        auto* g = new CSkillGump(0, 0);
        CGump::Link(g, nullptr);
        return g;
    }
    // The y inside row n of the list.
    static int32_t rowY(const CSkillGump* g, int32_t n) { return g->listTop + 2 + n * CSkillGump::ROW_STEP + 5; }
    // A press and release on a header (headers act at once).
    static void clickHeader(CSkillGump* g, int32_t row, int32_t x) {
        g->OnLButtonDown(x, rowY(g, row));
        g->OnLButtonUp(x, rowY(g, row));
    }
    static std::vector<CGump*> children(CGump* g, bool (*pick)(CGump*)) {
        std::vector<CGump*> out;
        for (CGump* c = g->firstChild; c; c = c->nextSibling)
            if (pick(c)) out.push_back(c);
        return out;
    }
    static std::vector<CGump*> lockButtons(CGump* g) {
        return children(g, [](CGump* c) { return c->IsSkillStateButton() != 0; });
    }
};

TEST_F(SkillWindow, GroupsFoldAndTheThumbRangeFollows) {
    CSkillGump* g = open();
    EXPECT_EQ(g->width, 340);
    EXPECT_EQ(g->listBottom, 300 - 16 - 70);
    EXPECT_EQ(g->rowCount, 3);
    EXPECT_TRUE(lockButtons(g).empty());
    // The arrow of group 0 opens it: its four skills in alphabetical order.
    clickHeader(g, 0, g->listLeft + 4);
    EXPECT_EQ(g->rowCount, 7);
    const std::vector<Row> rows = g->Rows();
    const std::vector<Row> expected{{true, 0},  {false, 2}, {false, 3}, {false, 4},
                                    {false, 5}, {true, 1},  {true, 2}};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(lockButtons(g).size(), 4u);
    // A group without skills does not fold; the arrow of a shut group with skills does.
    clickHeader(g, 6, g->listLeft + 4);
    EXPECT_EQ(g->rowCount, 7);
    EXPECT_EQ(g->groupOpen[2], 0);
    clickHeader(g, 5, g->listLeft + 4);
    EXPECT_EQ(g->rowCount, 9);
    // Shut again: the rows go and the thumb's range shrinks with them.
    clickHeader(g, 0, g->listLeft + 4);
    EXPECT_EQ(g->rowCount, 5);
    EXPECT_EQ(g->Rows()[1], (Row{true, 1}));
}

TEST_F(SkillWindow, DraggingASkillMovesItAndOnlyASkillDragDrops) {
    CSkillGump* g = open();
    clickHeader(g, 0, g->listLeft + 4); // rows: H0 Camping Dyeing Fishing Hiding H1 H2
    // Camping (skill 4) dragged onto the shut group 1: out of view, one row less.
    const int32_t x = g->listLeft + 25;
    g->OnLButtonDown(x, rowY(g, 1));
    g->OnMouseDrag(x, rowY(g, 1) + 2); // within 4 pixels: no drag yet
    EXPECT_EQ(g->dragging, 0);
    g->OnMouseDrag(x, rowY(g, 5));
    EXPECT_EQ(g->dragging, 1);
    EXPECT_EQ(g->dragSource, 2);
    EXPECT_EQ(g->dragTarget, 1);
    g->OnLButtonUp(x, rowY(g, 5));
    EXPECT_EQ(SkillGroups.groupOfSkill[4], 1);
    EXPECT_EQ(g->rowCount, 6);
    EXPECT_EQ(g->dragSource, -1);
    EXPECT_GE(rec().saves, 1);
    // The top row was the dragged skill: the top moves on to the next skill of its group.
    g->topIsHeader = 0;
    g->topRow = 3; // Dyeing
    g->Rebuild();
    g->OnLButtonDown(x, rowY(g, 0));
    g->OnMouseDrag(x, rowY(g, 3)); // onto header 1 (Dyeing Fishing Hiding H1)
    g->OnLButtonUp(x, rowY(g, 3));
    EXPECT_EQ(SkillGroups.groupOfSkill[5], 1);
    EXPECT_EQ(g->topIsHeader, 0);
    EXPECT_EQ(g->topRow, 4); // Fishing
    // A window drag: the window moves, no group changes, no skill is indexed by -1.
    g->topIsHeader = 1;
    g->topRow = 0;
    g->Rebuild();
    int32_t before[50];
    std::memcpy(before, SkillGroups.groupOfSkill, sizeof before);
    g->OnLButtonDown(10, 150);
    g->OnMouseDrag(30, 170);
    g->OnLButtonUp(30, 170);
    EXPECT_EQ(g->x, 20);
    EXPECT_EQ(g->y, 20);
    EXPECT_EQ(std::memcmp(before, SkillGroups.groupOfSkill, sizeof before), 0);
    // A skill drag whose target is not a group leaves the skill where it was.
    g->OnLButtonDown(x, rowY(g, 1));
    g->OnMouseDrag(x, rowY(g, 4));
    g->dragTarget = -1;
    g->OnLButtonUp(x, rowY(g, 4));
    EXPECT_EQ(std::memcmp(before, SkillGroups.groupOfSkill, sizeof before), 0);
}

TEST_F(SkillWindow, DeletingGroupsClearsTheSelectionAndMovesSkillsToGroupZero) {
    SkillGroups.Append();
    SkillGroups.SetName(3, "Last");
    SkillGroups.groupOfSkill[2] = 3; // Hiding
    CSkillGump* g = open();
    g->groupOpen[3] = 1;
    g->Rebuild();
    // Rows: H0 H1 H2 H3 Hiding. Selecting group 1 (on its name), then Delete.
    clickHeader(g, 1, g->listLeft + 30);
    EXPECT_EQ(g->selectedGroup, 1);
    EXPECT_EQ(g->OnKey(CInputControlGump::KEY_DELETE), 1);
    EXPECT_EQ(SkillGroups.count, 3);
    EXPECT_EQ(SkillGroups.groupOfSkill[1], 0);
    EXPECT_EQ(SkillGroups.groupOfSkill[2], 2); // group 3 is now 2, and still open
    EXPECT_EQ(g->groupOpen[2], 1);
    EXPECT_EQ(g->selectedGroup, -1);
    ASSERT_EQ(rec().systemLines.size(), 1u);
    EXPECT_EQ(rec().systemLines[0], "Skills moved to Miscellaneous.");
    // The last group deleted; a second Delete finds no selection and leaves the count.
    clickHeader(g, 2, g->listLeft + 30);
    ASSERT_EQ(g->selectedGroup, 2);
    g->topRow = 2; // the top row is the header going away
    g->OnKey(CInputControlGump::KEY_DELETE);
    EXPECT_EQ(SkillGroups.count, 2);
    EXPECT_EQ(g->OnKey(CInputControlGump::KEY_DELETE), 0);
    EXPECT_EQ(SkillGroups.count, 2);
    EXPECT_LT(g->topRow, SkillGroups.count);
    EXPECT_EQ(g->Rows()[size_t(g->TopIndex())], (Row{g->topIsHeader != 0, g->topRow}));
    // Group 0 cannot go.
    g->topRow = 0;
    g->Rebuild();
    clickHeader(g, 0, g->listLeft + 30);
    g->OnKey(CInputControlGump::KEY_DELETE);
    EXPECT_EQ(SkillGroups.count, 2);
    EXPECT_NE(CGumpManager::modalGump, nullptr);
}

TEST_F(SkillWindow, NewGroupsStopAtTwelve) {
    CSkillGump* g = open();
    NewSkillGroupCallback(g);
    EXPECT_EQ(SkillGroups.count, 4);
    EXPECT_STREQ(SkillGroups.names[3], "New Group");
    EXPECT_EQ(g->topIsHeader, 1);
    EXPECT_EQ(g->topRow, 3);
    EXPECT_EQ(g->rowCount, 4);
    while (SkillGroups.count < 12) NewSkillGroupCallback(g);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    NewSkillGroupCallback(g);
    EXPECT_EQ(SkillGroups.count, 12);
    EXPECT_NE(CGumpManager::modalGump, nullptr);
}

TEST_F(SkillWindow, RenamingInPlaceCommitsAtMostSixteenCharactersAndKeepsANameForEmptyText) {
    CSkillGump* g = open();
    const int32_t x = g->listLeft + 30;
    // A second click after the double-click time (a quicker one opens the group dialog).
    clickHeader(g, 1, x);
    plat::advanceFakeClock(plat::doubleClickTime() + 1);
    clickHeader(g, 1, x);
    ASSERT_NE(g->nameEdit, nullptr);
    EXPECT_EQ(g->editing, 1);
    EXPECT_STREQ(g->nameEdit->text, "Crafts");
    for (const char* c = "ABCDEFGHIJKLMNOPQRST"; *c; ++c) g->nameEdit->OnKey(*c);
    g->nameEdit->OnKey(CInputControlGump::KEY_ENTER);
    EXPECT_EQ(g->nameEdit, nullptr);
    EXPECT_EQ(g->selectedGroup, -1);
    EXPECT_EQ(std::strlen(SkillGroups.names[1]), 16u);
    EXPECT_EQ(std::string(SkillGroups.names[1]).substr(0, 6), "Crafts");
    // An empty text leaves the old name; a press elsewhere commits too.
    clickHeader(g, 2, x);
    plat::advanceFakeClock(plat::doubleClickTime() + 1);
    clickHeader(g, 2, x);
    ASSERT_NE(g->nameEdit, nullptr);
    g->nameEdit->SetText("");
    SkillListDownCallback(g);
    EXPECT_EQ(g->editing, 0);
    EXPECT_STREQ(SkillGroups.names[2], "Empty");
}

// With the client's own focus wiring (a skills window losing the focus commits its rename):
// the rename field taking the focus over from the window commits nothing, whether the press
// already took the focus away (the mouse through the window procedure) or the window holds
// it again when the rename starts (given back between the press and the release).
TEST_F(SkillWindow, TheRenameFieldTakesTheFocusFromTheWindowAndKeepsTheRename) {
    CSkillGump* g = open();
    const int32_t x = g->listLeft + 30, y = rowY(g, 1);
    input.click(g->x + x, g->y + y);
    input.run(plat::doubleClickTime() + 50);
    ASSERT_EQ(g->selectedGroup, 1);
    ASSERT_EQ(CGumpManager::focusGump, g);
    input.click(g->x + x, g->y + y);
    input.run(plat::doubleClickTime() + 50);
    ASSERT_NE(g->nameEdit, nullptr);
    EXPECT_EQ(g->editing, 1);
    EXPECT_EQ(CGumpManager::focusGump, g->nameEdit);
    input.text("Co");
    input.key(0x0D); // Enter
    EXPECT_EQ(g->nameEdit, nullptr);
    EXPECT_STREQ(SkillGroups.names[1], "CraftsCo");
    // Selected again; the second press, the window taking the focus back, the release.
    input.click(g->x + x, g->y + y);
    input.run(plat::doubleClickTime() + 50);
    ASSERT_EQ(g->selectedGroup, 1);
    g->OnLButtonDown(x, y);
    CGumpManager::SetFocusGump(g);
    g->OnLButtonUp(x, y);
    ASSERT_NE(g->nameEdit, nullptr);
    EXPECT_EQ(g->editing, 1);
    EXPECT_EQ(CGumpManager::focusGump, g->nameEdit);
    EXPECT_STREQ(g->nameEdit->text, "CraftsCo");
}

TEST_F(SkillWindow, ADoubleClickOnAGroupsNameOpensItsDialogWhichRenamesOrDeletesIt) {
    serverWindows.showSkillGump(); // the registered window, which the dialog redraws
    CSkillGump* g = RegisteredSkillGump();
    ASSERT_NE(g, nullptr);
    const int32_t name = g->listLeft + 30;
    // Group 0 and the arrow open no dialog.
    clickHeader(g, 0, name);
    clickHeader(g, 0, name);
    clickHeader(g, 1, g->listLeft + 4);
    clickHeader(g, 1, g->listLeft + 4);
    EXPECT_EQ(CurrentEditGroup(), nullptr);
    g->EndGroupEdit(); // group 0's second click started its rename in place
    rec().saves = 0;
    auto openDialog = [&](int32_t row) {
        plat::advanceFakeClock(plat::doubleClickTime() + 1);
        clickHeader(g, row, name);
        clickHeader(g, row, name);
        EditGroup* d = CurrentEditGroup();
        EXPECT_NE(d, nullptr);
        return d;
    };
    EditGroup* d = openDialog(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(g->nameEdit, nullptr); // no inline rename beside it
    EXPECT_EQ((std::vector<int32_t>{d->x, d->y, d->width, d->height}),
              (std::vector<int32_t>{(800 - 200) / 2, (600 - 120) / 2, 200, 120}));
    EXPECT_EQ(CGumpManager::focusGump, d->field);
    EXPECT_STREQ(d->field->text, "Crafts");
    // Rename by Enter: at most 12 characters; an empty name changes nothing.
    for (const char* c = "ToolsAndMoreStuff"; *c; ++c) d->field->OnKey(*c);
    d->field->OnKey(CInputControlGump::KEY_ENTER);
    EXPECT_EQ(CurrentEditGroup(), nullptr);
    EXPECT_STREQ(SkillGroups.names[1], "CraftsToolsA");
    EXPECT_EQ(rec().saves, 1);
    d = openDialog(1);
    ASSERT_NE(d, nullptr);
    d->field->SetText("");
    d->Rename();
    EXPECT_STREQ(SkillGroups.names[1], "CraftsToolsA");
    // Escape and a right click close it and change nothing.
    d = openDialog(1);
    ASSERT_NE(d, nullptr);
    d->field->OnKey(CInputControlGump::KEY_ESCAPE);
    EXPECT_EQ(CurrentEditGroup(), nullptr);
    d = openDialog(2);
    ASSERT_NE(d, nullptr);
    d->OnRButtonUp(5, 5);
    EXPECT_EQ(CurrentEditGroup(), nullptr);
    EXPECT_EQ(SkillGroups.count, 3);
    // Delete (the middle button): the skills go to group 0, the window shows two groups.
    d = openDialog(1);
    ASSERT_NE(d, nullptr);
    std::vector<CButtonGump*> buttons;
    for (CGump* c = d->firstChild; c; c = c->nextSibling)
        if (c->IsButton()) buttons.insert(buttons.begin(), static_cast<CButtonGump*>(c));
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[1]->x, 84);
    const int saves = rec().saves;
    buttons[1]->callback(d);
    EXPECT_EQ(CurrentEditGroup(), nullptr);
    EXPECT_EQ(SkillGroups.count, 2);
    EXPECT_STREQ(SkillGroups.names[1], "Empty");
    EXPECT_EQ(SkillGroups.groupOfSkill[1], 0);
    EXPECT_EQ(SkillGroups.groupOfSkill[3], 0);
    EXPECT_EQ(g->rowCount, 2);
    EXPECT_EQ(rec().saves, saves + 1);
    // A dialog whose group went meanwhile does nothing.
    d = openDialog(1);
    ASSERT_NE(d, nullptr);
    SkillGroups.count = 1;
    d->DeleteTheGroup();
    EXPECT_EQ(SkillGroups.count, 1);
}

// A group deleted in the window while the dialog is open renumbers the later groups: the
// dialog keeps editing the same group, and closes when its own group goes.
TEST_F(SkillWindow, TheGroupDialogFollowsAGroupDeletedInTheWindow) {
    SkillGroups.Append();
    SkillGroups.SetName(3, "Last");
    serverWindows.showSkillGump();
    CSkillGump* g = RegisteredSkillGump();
    ASSERT_NE(g, nullptr);
    const int32_t name = g->listLeft + 30;
    clickHeader(g, 3, name);
    clickHeader(g, 3, name);
    EditGroup* d = CurrentEditGroup();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->group, 3);
    // Group 1 deleted in the window: "Last" is group 2 now, and the dialog renames it.
    ASSERT_EQ(g->DeleteGroup(1), 2);
    ASSERT_EQ(CurrentEditGroup(), d);
    d->field->SetText("Renamed");
    d->Rename();
    EXPECT_STREQ(SkillGroups.names[1], "Empty");
    EXPECT_STREQ(SkillGroups.names[2], "Renamed");
    // The dialog's own group deleted in the window: the dialog goes, and nothing else does.
    plat::advanceFakeClock(plat::doubleClickTime() + 1);
    clickHeader(g, 2, name);
    clickHeader(g, 2, name);
    ASSERT_NE(CurrentEditGroup(), nullptr);
    ASSERT_EQ(g->DeleteGroup(2), 0);
    EXPECT_EQ(CurrentEditGroup(), nullptr);
    EXPECT_EQ(SkillGroups.count, 2);
    EXPECT_STREQ(SkillGroups.names[1], "Empty");
}

// A rename under way in one skills window while a group is deleted from the other (by its
// Delete key, or by the Delete of the group dialog it opened): the rename ends on the group
// it was started on before the numbers move, and both windows keep their folds, top row and
// selection on the same groups.
TEST_F(SkillWindow, ADeleteEndsEveryRenameAndRenumbersEveryWindow) {
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "the dialog's Delete" : "the Delete key");
        SetUp();
        SkillGroups.Append();
        SkillGroups.SetName(3, "Last");
        SkillGroups.Append();
        SkillGroups.SetName(4, "More");
        SkillGroups.groupOfSkill[2] = 3; // Hiding
        serverWindows.showSkillGump();
        CSkillGump* a = RegisteredSkillGump();
        serverWindows.openSeparateSkillGump();
        CSkillGump* b = nullptr;
        for (CGump* t = CGumpManager::topGump; t; t = t->nextSibling)
            if (t->IsSkillGump() && t != a) b = static_cast<CSkillGump*>(t);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        a->x = a->y = b->y = 0;
        b->x = 400;
        for (CSkillGump* w : {a, b}) {
            w->groupOpen[3] = 1;
            w->Rebuild();
        }
        // Window a renames group 2 ("Empty"); window b shows from group 1's header down.
        b->topRow = 1;
        b->Rebuild();
        const int32_t name = a->listLeft + 30;
        input.click(a->x + name, a->y + rowY(a, 2));
        input.run(plat::doubleClickTime() + 50);
        input.click(a->x + name, a->y + rowY(a, 2));
        input.run(plat::doubleClickTime() + 50);
        ASSERT_NE(a->nameEdit, nullptr);
        input.text("X");
        ASSERT_STREQ(a->nameEdit->text, "EmptyX");
        // Group 1 goes in window b (its top row, row 0).
        if (dialog) {
            input.click(b->x + name, b->y + rowY(b, 0));
            input.click(b->x + name, b->y + rowY(b, 0));
            input.run(plat::doubleClickTime() + 50);
            EditGroup* d = CurrentEditGroup();
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->group, 1);
            input.click(d->x + 84 + 2, d->y + 80 + 2);
            EXPECT_EQ(CurrentEditGroup(), nullptr);
        } else {
            input.click(b->x + name, b->y + rowY(b, 0));
            input.run(plat::doubleClickTime() + 50);
            ASSERT_EQ(b->selectedGroup, 1);
            ASSERT_EQ(CGumpManager::focusGump, b);
            input.key(plat::VK_DELETE);
        }
        ASSERT_EQ(SkillGroups.count, 4);
        // The rename ended on its own group, now group 1; the group that moved into its old
        // number keeps its name.
        EXPECT_EQ(a->editing, 0);
        EXPECT_EQ(a->nameEdit, nullptr);
        EXPECT_STREQ(SkillGroups.names[1], "EmptyX");
        EXPECT_STREQ(SkillGroups.names[2], "Last");
        EXPECT_STREQ(SkillGroups.names[3], "More");
        EXPECT_EQ(SkillGroups.groupOfSkill[2], 2);
        a->EndGroupEdit();
        EXPECT_STREQ(SkillGroups.names[2], "Last");
        for (CSkillGump* w : {a, b}) {
            SCOPED_TRACE(w == a ? "the renaming window" : "the deleting window");
            EXPECT_EQ((std::vector<int32_t>{w->groupOpen[1], w->groupOpen[2], w->groupOpen[3]}),
                      (std::vector<int32_t>{0, 1, 0}));
            EXPECT_EQ(w->selectedGroup, -1);
            EXPECT_EQ(w->rowCount, 5); // four headers and Hiding
        }
        EXPECT_EQ(a->topRow, 0);
        EXPECT_EQ(b->topIsHeader, 1);
        EXPECT_EQ(b->topRow, 0); // its top header went: the one before it
        TearDown();
    }
}

TEST_F(SkillWindow, ArrowsThumbAndResizeKeepTheTopRowValid) {
    CSkillGump* g = open();
    clickHeader(g, 0, g->listLeft + 4);
    ASSERT_EQ(g->rowCount, 7);
    SkillListUpCallback(g);
    EXPECT_EQ(g->TopIndex(), 0);
    for (int i = 0; i < 10; ++i) SkillListDownCallback(g);
    EXPECT_EQ(g->TopIndex(), 6);
    EXPECT_EQ(g->rowsAbove, 6);
    g->OnScrollThumbMoved(50, 0, g->thumb); // no length: ignored
    g->OnScrollThumbMoved(50, -3, g->thumb);
    EXPECT_EQ(g->TopIndex(), 6);
    g->OnScrollThumbMoved(50, 100, g->thumb);
    EXPECT_EQ(g->TopIndex(), 3);
    g->OnScrollThumbMoved(500, 100, g->thumb);
    EXPECT_EQ(g->TopIndex(), 6);
    const int32_t trackEnd = g->thumb->maxY;
    g->Resize(341, 400, 0);
    EXPECT_EQ(g->width, 344);
    EXPECT_EQ(g->listBottom, 400 - 16 - 70);
    EXPECT_EQ(g->thumb->maxY, trackEnd + 100);
}

TEST_F(SkillWindow, LockButtonsCycleAndSendTheirStateUseButtonsAskTheServer) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    Skills::lockStates[4] = 7; // outside 0..2: counts as raise
    CSkillGump* g = open();
    clickHeader(g, 0, g->listLeft + 4);
    SkillStateButton* camping = nullptr;
    for (CGump* b : lockButtons(g))
        if (static_cast<SkillStateButton*>(b)->skillNumber == 4) camping = static_cast<SkillStateButton*>(b);
    ASSERT_NE(camping, nullptr);
    EXPECT_EQ(camping->gumpArt, 2436);
    for (int i = 0; i < 4; ++i) {
        camping->OnLButtonUp(0, 0);
        EXPECT_EQ(camping->gumpArt, SkillStateButton::ArtFor(uint8_t((i + 1) % 3)));
    }
    EXPECT_EQ(Skills::lockStates[4], 1);
    // A read-only window's button sends what it shows and leaves the store alone.
    auto* separate = new SkillStateButton(0, 0, 5, 2, 1);
    CGump::Link(separate, g);
    separate->OnLButtonUp(0, 0);
    EXPECT_EQ(Skills::lockStates[5], 0);
    Bytes m;
    const uint8_t states[] = {1, 2, 0, 1};
    for (uint8_t s : states) {
        ASSERT_TRUE(shard.receiveMessage(m, 1000));
        EXPECT_EQ(m, (Bytes{0x3A, 0x00, 0x06, 0x00, 0x04, s}));
    }
    ASSERT_TRUE(shard.receiveMessage(m, 1000));
    EXPECT_EQ(m, (Bytes{0x3A, 0x00, 0x06, 0x00, 0x05, 0x02}));
    // Camping (flag 3) has a use button; Alchemy's group is shut, the others are not usable.
    auto uses = children(g, [](CGump* c) {
        return c->IsButton() && static_cast<CButtonGump*>(c)->callback == UseSkillCallback;
    });
    ASSERT_EQ(uses.size(), 1u);
    uses[0]->OnLButtonDown(0, 0);
    uses[0]->OnLButtonUp(0, 0);
    ASSERT_EQ(rec().commands.size(), 1u);
    EXPECT_EQ(rec().commands[0].first, 0x24);
    EXPECT_EQ(rec().commands[0].second, "4 0");
    EXPECT_EQ(LastUsedSkill, 4);
    kvtest::disconnectClient(shard);
}

// 0x3A as the server sends it: kind, then entries of number (from 1), value, base, lock.
Bytes skillList(uint8_t kind, const std::vector<std::array<uint16_t, 4>>& entries) {
    Bytes b{0x3A, 0, 0, kind};
    for (const auto& e : entries) {
        for (int i = 0; i < 3; ++i) {
            b.push_back(uint8_t(e[size_t(i)] >> 8));
            b.push_back(uint8_t(e[size_t(i)]));
        }
        b.push_back(uint8_t(e[3]));
    }
    b[1] = uint8_t(b.size() >> 8);
    b[2] = uint8_t(b.size());
    return b;
}

TEST_F(SkillWindow, SkillListsOpenAndFeedTheWindows) {
    // Without the flag a list opens nothing.
    Bytes list = skillList(0, {{5, 523, 500, 1}, {1, 100, 90, 2}});
    PacketManager::HandleSkills(list.data(), int32_t(list.size()));
    EXPECT_EQ(RegisteredSkillGump(), nullptr);
    SetSkillGumpFlag(true);
    PacketManager::HandleSkills(list.data(), int32_t(list.size()));
    CSkillGump* g = RegisteredSkillGump();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->x, 100);
    EXPECT_EQ(Skills::values[4], 523);
    EXPECT_EQ(Skills::lockStates[0], 2);
    EXPECT_EQ(g->ownBaseValue[4], 500);
    EXPECT_FALSE(GetSkillGumpFlag());
    // One skill.
    Bytes one{0x3A, 0, 11, 0xFF, 0, 4, 0x01, 0x00, 0x00, 0xF0, 0};
    PacketManager::HandleSkills(one.data(), int32_t(one.size()));
    EXPECT_EQ(Skills::values[4], 256);
    EXPECT_EQ(g->ownValue[4], 256);
    // Kind 1: a second, read-only window with its own values; the store is left alone.
    Bytes other = skillList(1, {{5, 999, 998, 2}});
    PacketManager::HandleSkills(other.data(), int32_t(other.size()));
    CSkillGump* ro = nullptr;
    for (CGump* t = CGumpManager::topGump; t; t = t->nextSibling)
        if (t->IsSkillGump() && static_cast<CSkillGump*>(t)->readOnly) ro = static_cast<CSkillGump*>(t);
    ASSERT_NE(ro, nullptr);
    EXPECT_NE(ro, g);
    EXPECT_EQ(ro->useOwnValues, 1);
    EXPECT_EQ(ro->ownValue[4], 999);
    EXPECT_EQ(Skills::values[4], 256);
    // The registered window closes: the next list with the flag makes a new one.
    g->Destroy(1);
    EXPECT_EQ(RegisteredSkillGump(), nullptr);
    CGumpManager::FreeClosedGumps();
    SetSkillGumpFlag(true);
    PacketManager::HandleSkills(list.data(), int32_t(list.size()));
    EXPECT_NE(RegisteredSkillGump(), nullptr);
}

// Lists of kinds other than 0 and 1 store nothing; the registered window's own copy takes
// them as it takes a full list.
TEST_F(SkillWindow, ListsOfOtherKindsStoreNothing) {
    SetSkillGumpFlag(true);
    Bytes full = skillList(0, {{1, 100, 90, 2}});
    PacketManager::HandleSkills(full.data(), int32_t(full.size()));
    CSkillGump* g = RegisteredSkillGump();
    ASSERT_NE(g, nullptr);
    const struct {
        uint8_t kind;
        uint16_t value, stored, base, skillOne;
        uint8_t lock;
    } cases[] = {{2, 700, 0, 0, 100, 0}, {0x80, 710, 0, 0, 100, 0}, {0, 720, 720, 650, 0, 1}}; // kind 0 clears the rest
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Bytes list = skillList(c.kind, {{5, c.value, 650, 1}});
        PacketManager::HandleSkills(list.data(), int32_t(list.size()));
        EXPECT_EQ(Skills::values[4], c.stored);
        EXPECT_EQ(Skills::baseValues[4], c.base);
        EXPECT_EQ(Skills::lockStates[4], c.lock);
        EXPECT_EQ(g->ownValue[4], c.value);
        EXPECT_EQ(Skills::values[0], c.skillOne);
    }
}

} // namespace
