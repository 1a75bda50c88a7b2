// Edit lists and the UTF-16 field in the gump tree, driven through the window procedure:
// row placement, the trailing row, rows that remove themselves when emptied, selection and
// Delete in picker mode (also with the selection scrolled out of view), the row limit,
// dragging the owner by the background; the UTF-16 rows' 29-pixel pitch and widening; the
// field's glyph check, password stars and length limit.
#include "render/UnicodeFont.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CEditListGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CUnicodeInputControlGump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::ControlOwner;
using kvtest::linked;

constexpr int32_t LIST_X = 20, LIST_Y = 30;
constexpr int32_t STEP = 17; // the height of art 5031 + 1

class EditLists : public ::testing::Test {
protected:
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addListArts};
    ControlOwner* owner = linked<ControlOwner>(nullptr, 0, 0, 400, 300);

    CEditListGump* list8(int32_t maxRows, bool picker) {
        auto* l = linked<CEditListGump>(owner, LIST_X, LIST_Y, 2425, maxRows);
        l->pickerRows = picker;
        return l;
    }
    CInputControlGump* row8(EditListBase* l, int32_t i) { return static_cast<CInputControlGump*>(l->Row(i)); }
    CUnicodeInputControlGump* row16(EditListBase* l, int32_t i) {
        return static_cast<CUnicodeInputControlGump*>(l->Row(i));
    }
    void clickRow(EditListBase* l, int32_t i) {
        CGump* r = l->Row(i);
        input.click(LIST_X + r->x + 5, LIST_Y + r->y + 5);
    }
    std::vector<int32_t> ys(EditListBase* l) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < l->RowCount(); ++i) out.push_back(l->Row(i)->y);
        return out;
    }
};

TEST_F(EditLists, RowsArePlacedWithThreeNudgesAndHiddenOutsideTheView) {
    CEditListGump* l = list8(20, true);
    for (int32_t i = 0; i < 8; ++i) l->AddRow(("row " + std::to_string(i)).c_str(), i);
    EXPECT_EQ(ys(l), (std::vector<int32_t>{3, 20, 38, 55, 73, 88, 105, 122}));
    // 130 high: the row at 122 reaches past it.
    EXPECT_EQ(l->Row(6)->visible, 1);
    EXPECT_EQ(l->Row(7)->visible, 0);
    EXPECT_EQ(row8(l, 0)->playerPicker, 1);
    EXPECT_EQ(row8(l, 0)->editable, 0);
    EXPECT_EQ(l->downButton->visible, 1);
    EXPECT_EQ(l->upButton->visible, 0);
    // The lined part reaches (8 - 0) x 17 + 9 = 145: all of the art.
    EXPECT_EQ(l->frames[0]->at(1, 128), data.artPixel(2426, 1, 128));
    EditListScrollDownCallback(l);
    EXPECT_EQ(l->firstShown, 1);
    EXPECT_EQ(l->Row(0)->visible, 0);
    EXPECT_EQ(l->Row(7)->visible, 1);
    EXPECT_EQ(l->upButton->visible, 1);
    EditListScrollUpCallback(l);
    EditListScrollUpCallback(l); // at the top already
    EXPECT_EQ(l->firstShown, 0);
    EXPECT_EQ(l->upButton->visible, 0);
    EXPECT_EQ(ys(l)[0], 3);
}

TEST_F(EditLists, EmptyingTheOnlyFilledRowMovesTheFocusToTheTrailingRow) {
    CEditListGump* l = list8(10, false);
    l->AddRow("ab", 0);
    l->AddRow("", 0);
    clickRow(l, 0);
    CGump* trailing = l->Row(1);
    ASSERT_EQ(CGumpManager::focusGump, l->Row(0));
    input.key(0x23); // End
    input.key(0x08);
    input.key(0x08);
    ASSERT_EQ(l->RowCount(), 1);
    EXPECT_EQ(l->Row(0), trailing);
    EXPECT_EQ(trailing->y, 3);
    EXPECT_EQ(CGumpManager::focusGump, trailing);
    EXPECT_GE(owner->count("changed"), 1);
    EXPECT_EQ(owner->lastChild, l);
    // Typing into the trailing row grows a new one.
    input.text("x");
    EXPECT_EQ(l->RowCount(), 2);
    EXPECT_STREQ(row8(l, 1)->text, "");
}

TEST_F(EditLists, DeleteRemovesTheSelectedRowButNeverTheTrailingOne) {
    CEditListGump* l = list8(10, true);
    l->AddRow("(mobile)", 7);
    l->AddRow("(mobile)", 8);
    l->AddRow("(new)", 0);
    clickRow(l, 2);
    EXPECT_EQ(row8(l, 2)->hue, EditListBase::SELECTED_HUE);
    EXPECT_EQ(CGumpManager::focusGump, l);
    input.key(0x2E);
    EXPECT_EQ(l->RowCount(), 3);
    clickRow(l, 0);
    EXPECT_EQ(row8(l, 2)->hue, EditListBase::ROW_HUE); // the old selection gives its hue back
    input.key(0x2E);
    ASSERT_EQ(l->RowCount(), 2);
    EXPECT_EQ(row8(l, 0)->value, 8);
    EXPECT_EQ(l->Row(0)->y, 3);
    EXPECT_EQ(l->selectedRow, nullptr);
    input.key(0x2E); // nothing selected any more
    EXPECT_EQ(l->RowCount(), 2);
    // Losing the focus with nothing selected is harmless.
    CGumpManager::ReleaseFocusGump();
}

TEST_F(EditLists, DeletingASelectionScrolledOutOfViewKeepsTheViewWhole) {
    CEditListGump* l = list8(20, true);
    for (int32_t i = 0; i < 9; ++i) l->AddRow("(mobile)", i);
    l->AddRow("(new)", 0);
    clickRow(l, 0);
    EditListScrollDownCallback(l);
    EditListScrollDownCallback(l);
    input.key(0x2E);
    ASSERT_EQ(l->RowCount(), 9);
    EXPECT_EQ(l->firstShown, 2);
    EXPECT_EQ(row8(l, 2)->value, 3);
    // Placed 55, two steps up, then one more as the row above went.
    EXPECT_EQ(l->Row(2)->y, 55 - 3 * STEP);
    EXPECT_EQ(l->Row(1)->visible, 0);
    EditListScrollUpCallback(l);
    EditListScrollUpCallback(l);
    EditListScrollUpCallback(l);
    EXPECT_EQ(l->firstShown, 0);
    EXPECT_EQ(l->Row(0)->y, 3);
    EXPECT_EQ(l->Row(0)->visible, 1);
    clickRow(l, 0);
    EXPECT_EQ(l->selectedRow, l->Row(0));
}

TEST_F(EditLists, TheRowLimitHoldsForTheTrailingRowToo) {
    CEditListGump* l = list8(3, false);
    for (int32_t i = 0; i < 5; ++i) l->AddRow("", 0);
    ASSERT_EQ(l->RowCount(), 3);
    clickRow(l, 2);
    input.text("z");
    EXPECT_EQ(l->RowCount(), 3);
    EXPECT_STREQ(row8(l, 2)->text, "z");
}

TEST_F(EditLists, DraggingTheBackgroundMovesTheOwner) {
    CEditListGump* l = list8(5, true);
    l->AddRow("(new)", 0);
    const int32_t px = LIST_X + 160, py = LIST_Y + 100; // right of the rows
    input.press(px, py);
    input.move(px + 30, py + 20);
    input.run(40);
    input.release(px + 30, py + 20);
    EXPECT_EQ(owner->x, 30);
    EXPECT_EQ(owner->y, 20);
    EXPECT_EQ(l->x, LIST_X);
}

// --- UTF-16 rows ---

TEST_F(EditLists, UnicodeRowsStep29AndCloseTheirGap) {
    auto* l = linked<CUnicodeEditListGump>(owner, LIST_X, LIST_Y, 2431, 80, 30);
    l->AddLineAscii("one", 0);
    l->AddLineAscii("caf\xE9", 0);
    l->AddLineAscii("three", 0);
    l->AddLineAscii("", 0);
    EXPECT_EQ(ys(l), (std::vector<int32_t>{7, 36, 65, 94}));
    EXPECT_EQ(l->Row(3)->visible, 0); // 94 + 29 > 100
    EXPECT_EQ(row16(l, 1)->text[3], char16_t(0xFFE9));
    EXPECT_EQ(row16(l, 0)->maxLength, 30);
    // The lined part is the art before the background.
    EXPECT_EQ(l->frames[0]->at(1, 1), data.artPixel(2430, 1, 1));
    // Emptying the middle word: its row goes, the rows below move up 29.
    clickRow(l, 1);
    input.key(0x23);
    for (int32_t i = 0; i < 4; ++i) input.key(0x08);
    ASSERT_EQ(l->RowCount(), 3);
    EXPECT_EQ(ys(l), (std::vector<int32_t>{7, 36, 65}));
    EXPECT_EQ(CGumpManager::focusGump, l->Row(0));
    EXPECT_EQ(l->Row(2)->visible, 1);
}

TEST_F(EditLists, TheEightyFirstUnicodeRowIsNeverAdded) {
    auto* l = linked<CUnicodeEditListGump>(owner, LIST_X, LIST_Y, 2431, 80, 30);
    for (int32_t i = 0; i < 79; ++i) l->AddLineAscii("w", i);
    l->AddLineAscii("", 0);
    ASSERT_EQ(l->RowCount(), 80);
    l->AddLineAscii("more", 0);
    EXPECT_EQ(l->RowCount(), 80);
    // Filling the trailing row adds no 81st.
    CGumpManager::SetFocusGump(l->Row(79));
    input.text("q");
    EXPECT_EQ(l->RowCount(), 80);
}

// --- the UTF-16 field ---

TEST_F(EditLists, UnicodeFieldTakesWhatTheFontHasOneStarPerUnitAndAtMost181) {
    auto* f = linked<CUnicodeInputControlGump>(owner, 10, 10, 160, 24, CUnicodeInputControlGump::TEXT, 500, 1, 902, 1,
                                               0, 0);
    EXPECT_EQ(f->maxLength, CUnicodeInputControlGump::MAX_LENGTH);
    CGumpManager::SetFocusGump(f);
    char16_t missing = 0x100;
    while (missing < 0xDFFF && UnicodeHasGlyph(missing)) ++missing;
    ASSERT_FALSE(UnicodeHasGlyph(missing));
    EXPECT_EQ(f->OnKey(missing), 0);
    EXPECT_EQ(f->TextLength(), 0);
    input.text("a\xC3\xA9z"); // a, e acute, z
    ASSERT_EQ(f->TextLength(), 3);
    EXPECT_EQ(f->text[1], char16_t(0xE9));
    EXPECT_EQ(owner->count("changed"), 3);
    // Three units show as three stars: the face of a plain field showing "***".
    CGumpManager::ReleaseFocusGump();
    f->password = 1;
    f->Redraw();
    CUnicodeInputControlGump plain(10, 10, 160, 24, CUnicodeInputControlGump::TEXT, 10, 1, 902, 1, 0, 0);
    plain.SetText(u"***");
    plain.Redraw();
    EXPECT_EQ(f->frames[0]->pixels, plain.frames[0]->pixels);
    f->password = 0;
    // The text stops at 181 units.
    CGumpManager::SetFocusGump(f);
    for (int32_t i = 0; i < 200; ++i) f->OnKey('k');
    EXPECT_EQ(f->TextLength(), CUnicodeInputControlGump::MAX_LENGTH);
}

} // namespace
