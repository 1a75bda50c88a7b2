// The hue pickers in the real gump tree, driven through the window procedure: the grid's
// cell values and selection, the dye window's swatches, shades, marker, dragging and its
// answers (the dye reply at the test shard, the options window's report).
#include "render/GraphicManager.h"
#include "render/hue.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/WorldArt.h"
#include "ui/GumpArt.h"
#include "support/ShardClient.h"
#include "support/testshard/TestShard.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "ui/CHueGump.h"
#include "ui/CThumbGump.h"
#include "ui/UiHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using kvtest::ControlOwner;
using kvtest::linked;

void addHueArts(kvtest::GumpArtWriter& w) {
    w.addReadable(CHueGump::ART, 270, 180);
    for (int32_t id = 2311; id <= 2313; ++id) w.addReadable(id, 30, 20);
    w.addReadable(2117, 12, 14);
    w.addReadable(2118, 12, 14);
    w.addReadable(3604, 16, 16);
    w.addReadable(120, 40, 40);
}

// Item art 0 (a grey square) and a land image 0, which is no run-length picture.
void addHueItems(kvtest::ArtFilesWriter& art) {
    art.addItem(0, kvtest::makeArtImage(10, 10, std::vector<uint16_t>(100, 0x4210)));
    art.addLand(0, std::vector<uint8_t>(44 * 44, 0x11));
}

// Colour 16 of a hue table entry, as the pickers paint it.
uint16_t entryColour(int32_t entry) { return HueManager::GetHueColor(entry, 16); }

class HuePickers : public ::testing::Test {
protected:
    kvtest::InputDriver input;
    kvtest::ControlData data{addHueArts, addHueItems};
    static std::vector<int32_t>& reports() {
        static std::vector<int32_t> r;
        return r;
    }
    void SetUp() override {
        reports().clear();
        uiHooks.optionsColorPicked = [](int32_t hue) { reports().push_back(hue); };
    }
    void TearDown() override { uiHooks.optionsColorPicked = UiHooks{}.optionsColorPicked; }
    static uint16_t px(CGump* g, int32_t x, int32_t y) { return g->CurrentBitmap()->at(x, y); }
};

TEST_F(HuePickers, GridValuesFollowTheirMode) {
    auto* owner = linked<ControlOwner>(nullptr, 0, 0, 400, 400);
    struct Case {
        int32_t mode, rows, columns;
        std::vector<std::pair<std::pair<int32_t, int32_t>, int32_t>> cells; // (row, column) -> value
    } cases[] = {
        // Row 0 steps by the row count; the cells past the last hue are cut to it.
        {0, 8, 8, {{{0, 0}, 1001}, {{0, 1}, 1009}, {{0, 7}, 1057}, {{7, 7}, 1057}, {{3, 7}, 1057}, {{7, 0}, 1008}}},
        {7, 8, 8, {{{0, 0}, 1001}, {{0, 7}, 1057}}}, // an unknown mode is mode 0
        {1, 8, 6, {{{0, 0}, 1101}, {{1, 0}, 1102}, {{0, 1}, 1109}, {{7, 5}, 1148}}},
        // Doubling row starts, five apart along the row, never past 1001.
        {3, 50, 20, {{{0, 0}, 201}, {{1, 0}, 401}, {{2, 0}, 801}, {{3, 0}, 102}, {{7, 0}, 103}, {{0, 1}, 206},
                     {{2, 19}, 896}, {{2, 0}, 801}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto* grid = new CHueControlGump(0, 0, 125, 280, c.mode, owner, 3604, 0);
        CGump::Link(grid, owner);
        EXPECT_EQ(grid->rows, c.rows);
        EXPECT_EQ(grid->columns, c.columns);
        for (const auto& [at, value] : c.cells) EXPECT_EQ(grid->CellValue(at.first, at.second), value);
        EXPECT_EQ(grid->selectedHue, grid->CellValue(0, 0));
        grid->Destroy(1);
    }
}

TEST_F(HuePickers, GridPreviewsOnHoverAndChoosesOnClick) {
    auto* owner = linked<ControlOwner>(nullptr, 10, 10, 300, 300);
    auto* grid = new CHueControlGump(0, 0, 125, 280, 1, owner, 3604, 0); // 6 x 8 cells of 20 x 35
    CGump::Link(grid, owner);
    EXPECT_EQ(grid->cellWidth, 20);
    EXPECT_EQ(grid->gridX, 2);
    // The cells are painted; the selected one carries its dot.
    EXPECT_EQ(px(grid, 2 + 20 + 5, 5), entryColour(grid->CellValue(0, 1)));
    EXPECT_EQ(px(grid, 2 + 10 - 1, 17), 0x7fff);

    input.move(10 + 2 + 45, 10 + 75); // column 2, row 2
    input.run(50);
    EXPECT_EQ(grid->selectedHue, grid->CellValue(2, 2));
    EXPECT_EQ(owner->lastChild, grid);
    EXPECT_NE(std::find(owner->events.begin(), owner->events.end(), "changed"), owner->events.end());
    EXPECT_TRUE(grid->visible);

    input.click(10 + 2 + 119, 10 + 279); // the last cell: column 5, row 7
    EXPECT_EQ(grid->selectedHue, 1148);
    EXPECT_FALSE(grid->visible);
}

TEST_F(HuePickers, DyeWindowStartsOnShadeOneAndAnswersOnOk) {
    kvtest::TestShard shard;
    ASSERT_NE(kvtest::connectClient(shard), nullptr);
    auto* hue = new CHueGump(0x40001234u, 0x0FAB, 0x0EFF);
    CGump::Link(hue, nullptr);
    EXPECT_EQ(hue->x, (640 - 270) / 2);
    EXPECT_EQ(hue->shade, 1);
    EXPECT_EQ(hue->selectedHue, 3);
    // Swatch 0 shows hue 3 (entry 2), the marker sits on it.
    EXPECT_EQ(px(hue, 34, 34), entryColour(2));
    EXPECT_EQ(px(hue, 34 + 8, 34), entryColour(7));
    EXPECT_EQ(px(hue, 38, 37), 0x7fff);
    EXPECT_EQ(px(hue, 37, 38), 0x7fff);

    const int32_t ox = hue->x, oy = hue->y;
    input.click(ox + 35, oy + 35);
    EXPECT_EQ(hue->selectedHue, 3);
    input.click(ox + 190, oy + 150); // the right arrow
    EXPECT_EQ(hue->shade, 2);
    EXPECT_EQ(hue->selectedHue, 4);
    EXPECT_EQ(px(hue, 34, 34), entryColour(3));
    // The right button does not close a dye request.
    input.click(ox + 100, oy + 160, true);
    EXPECT_TRUE(kvtest::isTopLevel(hue));

    input.click(ox + 210, oy + 140); // OK
    EXPECT_FALSE(kvtest::isTopLevel(hue));
    kvtest::Bytes m;
    bool found = false;
    while (shard.receiveMessage(m, 500))
        if (!m.empty() && m[0] == 0x95) {
            found = true;
            break;
        }
    ASSERT_TRUE(found);
    EXPECT_EQ(m, (kvtest::Bytes{0x95, 0x40, 0x00, 0x12, 0x34, 0x0F, 0xAB, 0x00, 0x04}));
    kvtest::disconnectClient(shard);
}

TEST_F(HuePickers, ShadesArrowsAndThumbMoveWithinTheGroup) {
    auto* hue = new CHueGump(100, 100, 120, 0, "Colour", 3);
    hue->reportToOptions = 1;
    CGump::Link(hue, nullptr);
    EXPECT_EQ(hue->shade, 1); // (3 - 2) mod 5
    // Shade 0, then the second swatch of the first row: hue 7 and its marker.
    input.click(100 + 30, 100 + 150);
    EXPECT_EQ(hue->shade, 0);
    EXPECT_EQ(hue->selectedHue, 2);
    input.click(100 + 30, 100 + 150); // no shade below 0
    EXPECT_EQ(hue->shade, 0);
    input.click(100 + 43, 100 + 36);
    EXPECT_EQ(hue->selectedHue, 7);
    EXPECT_EQ(px(hue, 34 + 8 + 4, 34 + 3), 0x7fff);
    // The thumb at the track's end is shade 4.
    hue->OnScrollThumbMoved(hue->thumb->AxisLength(), hue->thumb->AxisLength(), hue->thumb);
    EXPECT_EQ(hue->shade, 4);
    EXPECT_EQ(hue->selectedHue, 11);
    hue->OnScrollThumbMoved(0, 10, nullptr); // not its own thumb
    EXPECT_EQ(hue->shade, 4);
    input.click(100 + 190, 100 + 150);
    EXPECT_EQ(hue->shade, 4);
    EXPECT_EQ(hue->selectedHue, 11);
}

TEST_F(HuePickers, OptionsPickerReportsItsChoiceOrACancel) {
    auto* hue = new CHueGump(100, 100, 120, 0, "Colour", 3);
    hue->reportToOptions = 1;
    CGump::Link(hue, nullptr);
    input.click(100 + 43, 100 + 36);
    input.click(100 + 210, 100 + 140); // OK
    auto* second = new CHueGump(100, 100, 120, 1, "Colour", 12);
    second->reportToOptions = 1;
    CGump::Link(second, nullptr);
    input.click(100 + 60, 100 + 160, true);
    EXPECT_FALSE(kvtest::isTopLevel(second));
    EXPECT_EQ(reports(), (std::vector<int32_t>{8, -1}));
    EXPECT_EQ(hueGumpCancelled, 0);
}

TEST_F(HuePickers, DraggingOutsideTheSwatchesMovesTheWindow) {
    auto* hue = new CHueGump(100, 100, 120, 0, "Colour", 3);
    CGump::Link(hue, nullptr);
    input.press(100 + 230, 100 + 20);
    input.move(100 + 250, 100 + 50);
    input.run(50);
    input.release(100 + 250, 100 + 50);
    EXPECT_EQ(hue->x, 120);
    EXPECT_EQ(hue->y, 130);
    // A drag that starts on a swatch picks swatches instead.
    input.press(120 + 35, 130 + 35);
    input.move(120 + 35 + 16, 130 + 35 + 8);
    input.run(50);
    input.release(120 + 35 + 16, 130 + 35 + 8);
    EXPECT_EQ(hue->x, 120);
    EXPECT_EQ(hue->selectedHue, (2 + 20) * 5 + 1 + 2);
}

TEST_F(HuePickers, AMissingItemPictureIsItemArtZero) {
    // The preview of a graphic without art is item art 0's, never land image 0's.
    auto* zero = new CHueGump(0x40000001u, 0, 0);
    CGump::Link(zero, nullptr);
    auto* missing = new CHueGump(0x40000002u, 0, 0x3333);
    CGump::Link(missing, nullptr);
    const int32_t cx = 193 + (270 - 193 - 10) / 2 - 10, cy = (180 - 10) / 2;
    for (int32_t y = cy - 2; y < cy + 12; ++y)
        for (int32_t x = cx - 2; x < cx + 12; ++x) ASSERT_EQ(px(missing, x, y), px(zero, x, y)) << x << "," << y;
    EXPECT_NE(px(zero, cx + 5, cy + 5), data.artPixel(CHueGump::ART, cx + 5, cy + 5));
}

TEST_F(HuePickers, TheFiveSixFiveSettingWidensSwatchesAndPreview) {
    GraphicManager::setUse565(true);
    auto* hue = new CHueGump(0x40001234u, 0, 0);
    CGump::Link(hue, nullptr);
    GraphicManager::setUse565(false);
    EXPECT_EQ(px(hue, 34, 34), Widen565(entryColour(2)));
    EXPECT_EQ(px(hue, 38, 37), Widen565(0x7fff));
    // The item preview is drawn in 5-5-5 and widened.
    const int32_t cx = 193 + (270 - 193 - 10) / 2 - 10 + 5, cy = (180 - 10) / 2 + 5;
    auto* plain = new CHueGump(0x40001235u, 0, 0);
    CGump::Link(plain, nullptr);
    EXPECT_EQ(px(hue, cx, cy), Widen565(px(plain, cx, cy)));
}

} // namespace
