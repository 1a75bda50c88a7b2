// The macro editor's rows: placing and hiding rows, the trailing NULL row, choosing actions
// and arguments through the pop-up lists (the "(NONE)" choice removing its own row), the
// argument field an action gets, long texts kept whole, scrolling, and the actions read back.
#include "support/HookScope.h"
#include "support/ui/ControlData.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CListBoxControlGump.h"
#include "ui/MacroEditor.h"
#include "ui/SkillNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace CApp;
using kvtest::ControlOwner;
using kvtest::linked;

class MacroEditor : public ::testing::Test {
protected:
    void SetUp() override {
        macroHooks.spellName = [](int32_t i) -> const char* {
            static const char* const names[] = {"Clumsy (Uus Jux)", "Create Food (In Mani Ylem)"};
            return i >= 0 && i < 2 ? names[i] : nullptr;
        };
        const struct {
            uint8_t flag;
            const char* name;
        } skills[] = {{1, "Hiding"}, {0, "Anatomy"}, {1, "Animal Lore"}};
        for (int32_t i = 0; i < 3; ++i)
            Skills::SetName(i, skills[i].flag, reinterpret_cast<const uint8_t*>(skills[i].name),
                            std::strlen(skills[i].name));
        Skills::SetCount(3);
        list = new CMacroListGump(130, 220, 314, 70, 0, 10);
        CGump::Link(list, owner);
    }
    void TearDown() override { Skills::SetCount(0); }

    static Macro macroOf(std::vector<MacroAction> actions) {
        Macro m;
        for (const MacroAction& a : actions) m.actions[m.actionCount++] = a;
        return m;
    }
    static MacroAction act(int32_t code, int32_t argument = 0, const char* text = "") {
        MacroAction a;
        a.code = code;
        a.argument = argument;
        a.text = text;
        return a;
    }
    std::vector<int32_t> rowYs() const {
        std::vector<int32_t> ys;
        for (CMacroCmdGump* r : list->Rows()) ys.push_back(r->y);
        return ys;
    }
    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (CMacroCmdGump* r : list->Rows()) out.push_back(r->Action().code);
        return out;
    }
    // Opens the pop-up list of a row's field and returns it (the topmost gump).
    CListBoxControlGump* openPick(CMacroCmdGump* row, CInputControlGump* field) {
        row->OnChildPick(field);
        return static_cast<CListBoxControlGump*>(CGumpManager::topGump);
    }
    std::vector<std::string> itemTexts(CListBoxControlGump* pick) const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < pick->itemCount; ++i) out.push_back(pick->itemTexts[i]);
        return out;
    }
    // Chooses the item of a value in an open pick list as a release over it does.
    void choose(CListBoxControlGump* pick, int32_t value) {
        for (int32_t i = 0; i < pick->itemCount; ++i)
            if (pick->itemValues[i] == value) pick->highlighted = i;
        ASSERT_GE(pick->highlighted, 0) << value;
        pick->OnLButtonUp(0, 0);
        CGumpManager::FreeClosedGumps();
    }

    kvtest::HookScope<MacroHooks> hooks{macroHooks};
    kvtest::ControlData data{kvtest::addListArts};
    ControlOwner* owner = linked<ControlOwner>(nullptr, 0, 0, 460, 320);
    CMacroListGump* list = nullptr;
};

TEST_F(MacroEditor, RowsStack26ApartAndThoseBelowTheListAreHidden) {
    const Macro m = macroOf({act(MACRO_SAY, 0, "hi"), act(MACRO_BOW)});
    list->ShowMacro(&m);
    EXPECT_EQ(rowYs(), (std::vector<int32_t>{14, 40, 66}));
    std::vector<int32_t> shown;
    for (CMacroCmdGump* r : list->Rows()) shown.push_back(r->visible);
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(codes(), (std::vector<int32_t>{MACRO_SAY, MACRO_BOW, MACRO_NULL}));
    EXPECT_EQ(list->Rows()[0]->x, 10);
    EXPECT_EQ(list->Rows()[0]->width, 270);
    EXPECT_TRUE(list->downButton->visible);
    EXPECT_FALSE(list->upButton->visible);
    // The rows read back without the trailing NULL row.
    const std::vector<MacroAction> back = list->Actions();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].text, "hi");
    EXPECT_EQ(back[1].code, MACRO_BOW);
}

TEST_F(MacroEditor, ChoosingNoneForTheLastRowRemovesItAndATrailingRowComesBack) {
    const Macro m = macroOf({act(MACRO_SAY, 0, "a"), act(MACRO_YELL, 0, "b")});
    list->ShowMacro(&m);
    owner->events.clear();
    CMacroCmdGump* last = list->Rows().back();
    CListBoxControlGump* pick = openPick(last, last->actionField);
    choose(pick, CMacroCmdGump::NONE_VALUE); // the row closes inside its own field's notification
    EXPECT_EQ(codes(), (std::vector<int32_t>{MACRO_SAY, MACRO_YELL, MACRO_NULL}));
    EXPECT_EQ(rowYs(), (std::vector<int32_t>{14, 40, 66}));
    EXPECT_EQ(owner->events, (std::vector<std::string>{"changed"}));
    EXPECT_EQ(owner->lastChild, list);
    // A used row removed from the middle: the rows below move up and are shown.
    CMacroCmdGump* first = list->Rows().front();
    choose(openPick(first, first->actionField), CMacroCmdGump::NONE_VALUE);
    EXPECT_EQ(codes(), (std::vector<int32_t>{MACRO_YELL, MACRO_NULL}));
    EXPECT_EQ(rowYs(), (std::vector<int32_t>{14, 40}));
    EXPECT_TRUE(list->Rows()[1]->visible);
}

TEST_F(MacroEditor, TheActionListOffersEveryActionButCommandAndEndsWithNone) {
    const Macro m = macroOf({act(MACRO_COMMAND, 0, "stored")});
    list->ShowMacro(&m);
    CMacroCmdGump* row = list->Rows().front();
    // A stored Command shows its name and a text field.
    EXPECT_STREQ(row->actionField->text, "Command");
    ASSERT_NE(row->textField, nullptr);
    EXPECT_STREQ(row->textField->text, "stored");
    CListBoxControlGump* pick = openPick(row, row->actionField);
    const std::vector<std::string> texts = itemTexts(pick);
    ASSERT_EQ(texts.size(), 36u);
    EXPECT_EQ(texts.front(), "Say");
    EXPECT_EQ(texts.back(), "(NONE)");
    for (const std::string& t : texts) EXPECT_NE(t, "Command");
    pick->Destroy(1);
    CGumpManager::FreeClosedGumps();
}

TEST_F(MacroEditor, ANewActionGetsItsOwnArgumentField) {
    struct Case {
        int32_t code;
        bool choice, text;
        const char* firstChoice;
        std::vector<std::string> offered;
    } cases[] = {
        {MACRO_WALK, true, false, "NW (top)", {"NW (top)", "N (topright)", "NE (right)", "E (bottomright)",
                                               "SE (bottom)", "S (bottomleft)", "SW (left)", "W (topleft)"}},
        {MACRO_MINIMIZE, true, false, "Configuration",
         {"Configuration", "Paperdoll", "Status", "Journal", "Skills", "Spellbook", "Chat", "Backpack"}},
        {MACRO_USESKILL, true, false, "Animal Lore", {"Animal Lore", "Hiding"}},
        {MACRO_CASTSPELL, true, false, "Clumsy", {"Clumsy", "Create Food"}},
        {MACRO_ARMDISARM, true, false, "", {"Left Hand", "Right Hand"}},
        {MACRO_DELAY, false, true, "", {}},
        {MACRO_BOW, false, false, "", {}},
    };
    const Macro m = macroOf({act(MACRO_SAY, 0, "old text")});
    list->ShowMacro(&m);
    CMacroCmdGump* row = list->Rows().front();
    for (const Case& c : cases) {
        choose(openPick(row, row->actionField), c.code);
        EXPECT_EQ(row->choiceField != nullptr, c.choice) << c.code;
        ASSERT_EQ(row->textField != nullptr, c.text) << c.code;
        if (row->textField) {
            EXPECT_STREQ(row->textField->text, "") << c.code; // the old text is gone
        }
        if (!row->choiceField) continue;
        EXPECT_STREQ(row->choiceField->text, c.firstChoice) << c.code;
        CListBoxControlGump* pick = openPick(row, row->choiceField);
        EXPECT_EQ(itemTexts(pick), c.offered) << c.code;
        const int32_t value = c.code == MACRO_USESKILL ? 0 : pick->itemValues[pick->itemCount - 1];
        choose(pick, value);
        EXPECT_EQ(row->Action().argument, value) << c.code;
    }
}

TEST_F(MacroEditor, ATenRowListGetsNoEleventhRowAndRefillsWhenOneGoes) {
    std::vector<MacroAction> nine(9, act(MACRO_BOW));
    const Macro m = macroOf(nine);
    list->ShowMacro(&m);
    ASSERT_EQ(list->Rows().size(), 10u);
    CMacroCmdGump* last = list->Rows().back();
    choose(openPick(last, last->actionField), MACRO_SALUTE);
    EXPECT_EQ(list->Rows().size(), 10u);
    EXPECT_EQ(list->Actions().size(), 10u);
    EXPECT_EQ(list->AddMacroRow(MACRO_BOW, 0, ""), nullptr);
    // Removing one of the full list's rows brings the trailing NULL row back.
    CMacroCmdGump* third = list->Rows()[2];
    choose(openPick(third, third->actionField), CMacroCmdGump::NONE_VALUE);
    EXPECT_EQ(list->Rows().size(), 10u);
    EXPECT_EQ(list->Rows().back()->Action().code, MACRO_NULL);
}

TEST_F(MacroEditor, AStoredTextLongerThanTheFieldIsKeptWhole) {
    const std::string stored(MACRO_TEXT_MAX, 'w');
    const Macro m = macroOf({act(MACRO_SAY, 0, stored.c_str()), act(MACRO_BOW)});
    list->ShowMacro(&m);
    CMacroCmdGump* row = list->Rows().front();
    EXPECT_EQ(row->textField->maxLength, CMacroCmdGump::TEXT_MAX);
    // Editing another row reads every row back: the long text survives.
    CMacroCmdGump* second = list->Rows()[1];
    choose(openPick(second, second->actionField), MACRO_SALUTE);
    EXPECT_EQ(list->Actions()[0].text, stored);
}

// A press on a row brings its list to the front of the window, not the window in front of
// the others; an action chosen for the trailing row (Bow has no argument to change later)
// reaches the window and grows the list.
TEST_F(MacroEditor, ARowPressRaisesItsListAndANewActionIsTold) {
    list->ShowMacro(nullptr);
    auto* sibling = linked<kvtest::TestGump>(owner, 0, 0, 20, 20, uint16_t(0x2222));
    auto* above = linked<kvtest::TestGump>(nullptr, 0, 0, 20, 20, uint16_t(0x3333));
    ASSERT_EQ(owner->firstChild, sibling);
    CMacroCmdGump* row = list->Rows().front();
    row->OnLButtonDown(1, 1);
    EXPECT_EQ(owner->firstChild, list);
    EXPECT_EQ(CGumpManager::topGump, above);
    row->OnLButtonUp(1, 1);
    owner->events.clear();
    choose(openPick(row, row->actionField), MACRO_BOW);
    EXPECT_EQ(owner->events, (std::vector<std::string>{"changed"}));
    EXPECT_EQ(codes(), (std::vector<int32_t>{MACRO_BOW, MACRO_NULL}));
}

TEST_F(MacroEditor, TheArrowsScrollRowByRow) {
    std::vector<MacroAction> four(4, act(MACRO_BOW));
    const Macro m = macroOf(four);
    list->ShowMacro(&m); // rows at 14 .. 118
    MacroListScrollDownCallback(list);
    EXPECT_EQ(rowYs(), (std::vector<int32_t>{-12, 14, 40, 66, 92}));
    EXPECT_TRUE(list->upButton->visible);
    std::vector<int32_t> shown;
    for (CMacroCmdGump* r : list->Rows()) shown.push_back(r->visible);
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 1, 0, 0}));
    for (int i = 0; i < 5; ++i) MacroListScrollDownCallback(list); // stops with one row below the top
    EXPECT_EQ(rowYs().back(), 14);
    EXPECT_FALSE(list->downButton->visible);
    for (int i = 0; i < 8; ++i) MacroListScrollUpCallback(list);
    EXPECT_EQ(rowYs().front(), 14);
    EXPECT_FALSE(list->upButton->visible);
    EXPECT_TRUE(list->downButton->visible);
}

} // namespace
