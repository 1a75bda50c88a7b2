// The pop-up choice lists and the choice panel in the gump tree, driven through the window
// procedure: growing, keeping to the screen and widening; following the pointer, choosing by
// release (framed list) or press (nine-piece list), outside clicks, same-value picks,
// scrolling past the ends; the frame walk and one-row redraws; a target that closes under
// an open list. The panel's caption hue, its notifications and a font without height.
#include "render/FontManager.h"
#include "support/ReportLog.h"
#include "support/datagen/FontFiles.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CListBoxControlGump.h"
#include "ui/CPanelChoiceGump.h"
#include "ui/GumpCompose.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::ControlOwner;
using kvtest::FONT_INK;
using kvtest::FONT_W;
using kvtest::linked;

constexpr int32_t FRAME = 2485, BARE_FRAME = 2490;
constexpr int32_t TOP_H = 10, BOTTOM_H = 8; // the frame's top and bottom pieces

uint16_t ink(int32_t hue) { return kvtest::controlHueColor(hue - 1); }

class ChoiceLists : public ::testing::Test {
protected:
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addListArts};
    ControlOwner* owner = linked<ControlOwner>(nullptr, 0, 0, 400, 300);
    CInputControlGump* field = linked<CInputControlGump>(owner, 10, 10, 100, 20, CInputControlGump::PICK, 40, 1,
                                                          902, 0, 1, 0);

    CListBoxControlGump* openList(int32_t x, int32_t y, int32_t rows, std::vector<std::string> texts) {
        auto* list = new CListBoxControlGump(x, y, FRAME, 1, 902, rows);
        for (size_t i = 0; i < texts.size(); ++i) list->AddItem(int32_t(i + 1) * 11, texts[i].c_str());
        OpenChoiceList(list, field);
        return list;
    }
    // The screen point of row `row` of a framed list at (x, y).
    static int32_t rowY(int32_t listY, int32_t row) { return listY + TOP_H + row * 14 + 5; }
};

TEST_F(ChoiceLists, ListsGrowKeepToTheScreenAndWiden) {
    const struct {
        const char* name;
        int32_t x, y, rows, items;
        int32_t textChars;
        int32_t wantX, wantY, wantW, wantH;
    } cases[] = {
        {"10 items end at 480", 50, 400, 0, 10, 3, 50, 480 - (TOP_H + BOTTOM_H + 140), 100, TOP_H + BOTTOM_H + 140},
        {"scrolling stops growing, ends at 460", 50, 450, 3, 5, 3, 50, 460 - (TOP_H + BOTTOM_H + 42), 100,
         TOP_H + BOTTOM_H + 42},
        {"above the screen", 50, -30, 0, 1, 3, 50, 0, 100, TOP_H + BOTTOM_H + 14},
        // 30 characters of 6 pixels: 180 > 100 - 12, so 192 wide, 46 to the left.
        {"wide text", 200, 50, 0, 1, 30, 154, 50, 192, TOP_H + BOTTOM_H + 14},
    };
    for (const auto& c : cases) {
        CListBoxControlGump list(c.x, c.y, FRAME, 1, 902, c.rows);
        EXPECT_EQ(list.visible, 0);
        for (int32_t i = 0; i < c.items; ++i) list.AddItem(i, std::string(size_t(c.textChars), 'w').c_str());
        EXPECT_EQ(list.x, c.wantX) << c.name;
        EXPECT_EQ(list.y, c.wantY) << c.name;
        EXPECT_EQ(list.width, c.wantW) << c.name;
        EXPECT_EQ(list.height, c.wantH) << c.name;
    }
    // The 101st item is dropped; texts keep 40 characters.
    kvtest::ReportLog log;
    CListBoxControlGump full(0, 0, FRAME, 1, 902, 5);
    for (int32_t i = 0; i < 101; ++i) full.AddItem(i, std::string(60, 'x').c_str());
    EXPECT_EQ(full.itemCount, 100);
    EXPECT_EQ(full.itemValues[99], 99);
    EXPECT_EQ(std::string(full.itemTexts[0]), std::string(40, 'x'));
    EXPECT_TRUE(log.sawPart("item 100 dropped"));
}

TEST_F(ChoiceLists, FramedListFollowsThePointerAndChoosesOnRelease) {
    input.move(60, rowY(100, 0));
    CListBoxControlGump* list = openList(50, 100, 0, {"one", "two", "three"});
    EXPECT_TRUE(kvtest::isTopLevel(list));
    EXPECT_EQ(list->highlighted, 0); // told the pointer at once
    const FrameBitmap& face = *list->frames[0];
    const uint16_t plain = face.at(16 + 10, TOP_H + 2 * 14 + 13);
    input.move(60, rowY(100, 2));
    input.run(40);
    EXPECT_EQ(list->highlighted, 2);
    // The highlighted band is lightened between the masks.
    EXPECT_EQ(face.at(16 + 10, TOP_H + 2 * 14 + 13), HighlightPixel(plain));
    input.move(60, rowY(100, 1));
    input.run(40);
    EXPECT_EQ(list->highlighted, 1);
    // The one-row redraws leave the face as a full redraw draws it.
    const std::vector<uint16_t> after = face.pixels;
    list->Redraw(-1);
    EXPECT_EQ(after, list->frames[0]->pixels);
    // Rows that are not there draw nothing.
    list->Redraw(7);
    EXPECT_EQ(after, list->frames[0]->pixels);

    field->value = 22; // the value it has already: the framed list tells the owner anyway
    input.release(60, rowY(100, 1));
    EXPECT_FALSE(kvtest::isTopLevel(list));
    EXPECT_EQ(field->value, 22);
    EXPECT_STREQ(field->text, "two");
    EXPECT_EQ(owner->count("changed"), 1);
    EXPECT_EQ(owner->lastChild, field);
}

TEST_F(ChoiceLists, ReleasingOrPressingOutsideKeepsTheTarget) {
    field->SetText("kept");
    CListBoxControlGump* framed = openList(50, 100, 0, {"one", "two"});
    input.move(60, rowY(100, 1));
    input.run(40);
    input.move(380, 290);
    input.run(40);
    EXPECT_EQ(framed->highlighted, -1);
    input.release(380, 290);
    EXPECT_FALSE(kvtest::isTopLevel(framed));

    auto* nine = new CListBoxListGump(50, 100, 2600, 120, 60, 1, 902, 0);
    nine->AddItem(5, "five");
    OpenChoiceList(nine, field);
    input.press(380, 290);
    EXPECT_FALSE(kvtest::isTopLevel(nine));
    EXPECT_STREQ(field->text, "kept");
    EXPECT_EQ(owner->count("changed"), 0);
}

TEST_F(ChoiceLists, NinePieceListChoosesOnPressButNotTheSameValue) {
    const struct {
        int32_t fieldValue;
        int32_t changes;
        const char* text;
    } cases[] = {{0, 1, "six"}, {6, 0, "old"}};
    for (const auto& c : cases) {
        field->value = c.fieldValue;
        field->SetText("old");
        const int32_t before = owner->count("changed");
        auto* list = new CListBoxListGump(50, 100, 2600, 120, 60, 1, 902, 0);
        list->AddItem(5, "five");
        list->AddItem(6, "six");
        EXPECT_EQ(list->height, 60 + 28);
        input.move(60, 100 + 14 + 3);
        OpenChoiceList(list, field);
        EXPECT_EQ(list->highlighted, 1);
        // The highlighted row's text in hue 33.
        bool lit = false;
        for (int32_t y = 14; y < 28; ++y) lit = lit || list->frames[0]->at(2, y) == ink(CListBoxListGump::HIGHLIGHT_HUE);
        EXPECT_TRUE(lit);
        input.press(60, 100 + 14 + 3);
        input.release(60, 100 + 14 + 3);
        EXPECT_FALSE(kvtest::isTopLevel(list));
        EXPECT_STREQ(field->text, c.text) << c.fieldValue;
        EXPECT_EQ(owner->count("changed") - before, c.changes) << c.fieldValue;
    }
}

TEST_F(ChoiceLists, ScrollingListScrollsWhileThePointerIsBelowOrAbove) {
    CListBoxControlGump* list = openList(50, 100, 3, {"a", "b", "c", "d", "e", "f"});
    const int32_t h = list->height;
    int32_t aw = 0, ah = 0;
    GetGumpArtSize(CListBoxControlGump::UP_ARROW, &aw, &ah);
    input.move(60, 100 + h + 5);
    input.run(400);
    EXPECT_EQ(list->firstShown, 3); // stops with the last item in the last row
    EXPECT_EQ(list->frames[0]->at(100 - 12 - aw + 1, TOP_H + 1), data.artPixel(CListBoxControlGump::UP_ARROW, 1, 1));
    input.move(60, 95);
    input.run(40);
    EXPECT_EQ(list->firstShown, 2);
    input.run(400);
    EXPECT_EQ(list->firstShown, 0);
    // Back inside: the rows under the pointer count from the first shown.
    input.move(60, rowY(100, 2));
    input.run(40);
    EXPECT_EQ(list->highlighted, 2);
}

TEST_F(ChoiceLists, TargetClosedUnderAnOpenListOnlyClosesTheList) {
    CListBoxControlGump* list = openList(50, 100, 0, {"one", "two"});
    input.move(60, rowY(100, 1));
    input.run(40);
    owner->Destroy(1); // the field's screen goes away (freed after this step)
    input.run(40);
    EXPECT_EQ(list->Target(), nullptr);
    input.release(60, rowY(100, 1));
    input.run(40);
    EXPECT_FALSE(kvtest::isTopLevel(list));
}

TEST_F(ChoiceLists, FrameWalksItsMiddlePiecesAndStopsAtOneWithoutHeight) {
    CListBoxControlGump list(0, 0, FRAME, 1, 902, 0);
    for (int32_t i = 0; i < 3; ++i) list.AddItem(i, "");
    list.Redraw(-1);
    const FrameBitmap& f = *list.frames[0];
    // Pieces 2486 (6 high), 2487 (5), 2488 (7), 2486 again from y 10, centred (x 10).
    const struct {
        int32_t y, art;
    } pieces[] = {{10, 2486}, {16, 2487}, {21, 2488}, {28, 2486}, {34, 2487}, {39, 2488}};
    for (const auto& p : pieces) EXPECT_EQ(f.at(10 + 1, p.y + 1), data.artPixel(p.art, 1, 1)) << p.y;
    EXPECT_EQ(f.at(1, f.height - BOTTOM_H + 1), data.artPixel(2489, 1, 1));
    // The last middle piece is cut where the bottom piece begins.
    EXPECT_EQ(f.at(1, f.height - BOTTOM_H), data.artPixel(2489, 1, 0));

    CListBoxControlGump bare(0, 0, BARE_FRAME, 1, 902, 0);
    bare.AddItem(1, "x");
    bare.Redraw(-1);
    EXPECT_EQ(bare.frames[0]->at(11, TOP_H + 1), 0);
    EXPECT_EQ(bare.frames[0]->at(1, bare.height - BOTTOM_H + 1), data.artPixel(2494, 1, 1));
}

// --- the panel ---

TEST_F(ChoiceLists, PanelCaptionLightsWhileThePointerIsAnywhereOverIt) {
    auto* panel = linked<CPanelChoiceGump>(owner, 20, 50, 200, 40, owner, nullptr, 0, 0);
    panel->itemIds[0] = 7;
    panel->itemHues[0] = 50;
    std::snprintf(panel->itemTexts[0], CScrollChoiceGump::TEXT_SIZE, "Caption");
    panel->itemCount = 1;
    panel->Refresh();
    auto inkAt = [&](int32_t x) {
        for (int32_t y = 0; y < 40; ++y)
            if (panel->frames[0]->at(x, y)) return panel->frames[0]->at(x, y);
        return uint16_t(0);
    };
    EXPECT_EQ(inkAt(1), ink(50));
    input.move(20 + 190, 50 + 35); // far from the text, still over the panel
    input.run(40);
    EXPECT_EQ(inkAt(1), ink(CPanelChoiceGump::HOVER_HUE));
    input.move(300, 200);
    input.run(40);
    EXPECT_EQ(inkAt(1), ink(50));
    // Nothing is drawn near the bottom without a title.
    for (int32_t x = 0; x < 200; ++x) EXPECT_EQ(panel->frames[0]->at(x, 39), 0) << x;
}

TEST_F(ChoiceLists, PanelTellsItsOpenerAtThePressAndAgainAtThePick) {
    auto* panel = linked<CPanelChoiceGump>(owner, 20, 50, 200, 40, owner, field, 0, 0);
    panel->itemIds[0] = 7;
    std::snprintf(panel->itemTexts[0], CScrollChoiceGump::TEXT_SIZE, "Seven");
    panel->itemCount = 1;
    panel->Refresh();
    input.press(25, 55);
    EXPECT_EQ(owner->count("changed"), 1);
    EXPECT_EQ(owner->lastChild, panel);
    EXPECT_EQ(field->value, 0);
    input.run(40);
    // The pick: the target first, then the panel; the panel stays open.
    EXPECT_EQ(field->value, 7);
    EXPECT_STREQ(field->text, "Seven");
    ASSERT_GE(owner->events.size(), 3u);
    EXPECT_EQ(owner->lastChild, panel);
    EXPECT_TRUE(panel->IsAlive());
    input.release(25, 55);
    // Below the item (rows as high as font 5's "Aq") nothing is picked.
    const int32_t changes = owner->count("changed");
    panel->PickAt(5, 35);
    EXPECT_EQ(owner->count("changed"), changes);
}

TEST_F(ChoiceLists, PanelWithAFontWithoutHeightStillEnds) {
    kvtest::FontsFile fonts;
    for (int slot = 0; slot < 9; ++slot) fonts.set(slot, kvtest::fixedWidthFont(FONT_W, kvtest::FONT_H, FONT_INK));
    const kvtest::Bytes bytes = fonts.bytes();
    FontManager::LoadFontsFromBytes(bytes.data(), bytes.size());
    auto* panel = linked<CPanelChoiceGump>(owner, 20, 50, 200, 40, owner, nullptr, 0, 0);
    for (int32_t i = 0; i < CScrollChoiceGump::MAX_ITEMS; ++i) panel->itemIds[i] = i;
    panel->itemCount = 500; // more than the panel holds
    panel->Refresh();
    EXPECT_EQ(panel->itemCount, CScrollChoiceGump::MAX_ITEMS);
    // Hit rows are font 5's: 10 high.
    input.move(30, 50 + 25);
    input.run(40);
    EXPECT_EQ(panel->highlighted, 2);
}

} // namespace
