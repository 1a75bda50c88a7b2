// Check boxes, scroll thumbs, the options scroll bar and the scrolling choice list in the
// gump tree, driven through the window procedure: flips and notices, hover faces and
// sizes; the thumb's range, placement and drags past both ends; the bar's track presses;
// the list's hold-to-pick, highlight, scrolling, sorts and markers, and its bounds (a full
// list, no items, a track of no length).
#include "core/AppState.h"
#include "net/LoginHandshake.h"
#include "net/LoginState.h"
#include "net/PingServers.h"
#include "support/ReportLog.h"
#include "support/ui/ControlData.h"
#include "support/ui/ControlsScene.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/CInputControlGump.h"
#include "ui/CScrollChoiceGump.h"
#include "ui/CThumbGump.h"
#include "ui/CToggleControlGump.h"
#include "ui/OptScrollBar.h"
#include "ui/UiHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::ControlOwner;
using kvtest::FONT_W;
using kvtest::linked;

constexpr int32_t ODD_ART = 9001; // 21 x 20

class ScrollControls : public ::testing::Test {
protected:
    void SetUp() override { AppState::inWorld = true; }
    void TearDown() override {
        AppState::inWorld = false;
        LoginState::Reset();
    }
    kvtest::InputDriver input;
    kvtest::ControlData data{[](kvtest::GumpArtWriter& w) { w.addReadable(ODD_ART, 21, 20); }};
    ControlOwner* owner = linked<ControlOwner>(nullptr, 0, 0, 400, 300);
};

// --- check boxes ---

TEST_F(ScrollControls, CheckBoxFlipsAndTellsItsOwner) {
    // A 7-character label in the 6-pixel font is 42 wide: 20 + 42 + 4 = 66.
    auto* box = new CToggleControlGump(10, 10, 2151, 2153, 1, 0, "Label 7", 0, 2151, 2153);
    CGump::Link(box, owner);
    EXPECT_EQ(box->width, 66);
    EXPECT_EQ(box->height, 20);
    input.click(15, 15);
    EXPECT_EQ(box->isOn, 1);
    EXPECT_EQ(owner->count("changed"), 1);
    EXPECT_EQ(owner->lastChild, box);
    EXPECT_EQ(box->frames[0]->at(10, 10), data.artPixel(2153, 10, 10));
    input.click(15, 15);
    EXPECT_EQ(box->isOn, 0);
    EXPECT_EQ(owner->count("changed"), 2);
    // The label, right of the art: in its row, ink in hue 0.
    EXPECT_EQ(box->frames[0]->at(20 + 4, 10), kvtest::FONT_INK);
    // An odd sum is made even: 21 + 42 + 4 = 67 becomes 68; no label: 20 + 0 + 4.
    const struct {
        int32_t art;
        const char* label;
        int32_t width;
    } sizes[] = {{ODD_ART, "Label 7", 68}, {2151, "", 24}, {ODD_ART, "", 26}};
    for (const auto& c : sizes) {
        CToggleControlGump t(0, 0, c.art, c.art, 1, 0, c.label, 0, 0, 0);
        EXPECT_EQ(t.width, c.width) << c.art << " \"" << c.label << '"';
        EXPECT_EQ(t.frames[0]->width, c.width);
    }
}

TEST_F(ScrollControls, DisabledCheckBoxShowsHoverButNeitherFlipsNorTells) {
    auto* box = new CToggleControlGump(10, 10, 2151, 2153, 1, 0, "x", 1, 2151, 2153);
    box->hoverOffArt = 2152;
    box->hoverOnArt = 2154;
    box->disabled = 1;
    box->Render();
    CGump::Link(box, owner);
    input.move(15, 15);
    input.run(33);
    EXPECT_EQ(box->frames[0]->at(10, 10), data.artPixel(2154, 10, 10));
    input.click(15, 15);
    EXPECT_EQ(box->isOn, 1);
    EXPECT_EQ(owner->count("changed"), 0);
    input.move(300, 200);
    input.run(33);
    EXPECT_EQ(box->frames[0]->at(10, 10), data.artPixel(2153, 10, 10)); // the disabled on face
    // Set from outside without Render, the old face stays.
    box->isOn = 0;
    EXPECT_EQ(box->frames[0]->at(10, 10), data.artPixel(2153, 10, 10));
}

// --- thumbs ---

TEST_F(ScrollControls, ThumbRangeAndPlacement) {
    CThumbGump thumb(5, 20, 1, 120, 254); // 10 high
    EXPECT_EQ(thumb.minY, 20);
    EXPECT_EQ(thumb.maxY, 110);
    const struct {
        int32_t index, count, y;
    } cases[] = {{5, 10, 65}, {10, 10, 110}, {0, 10, 20}, {0, 0, 20}, {3, 0, 110}, {-4, 10, 20},
                 {INT32_MAX, INT32_MAX, 110}, {INT32_MAX / 2, INT32_MAX, 65}};
    for (const auto& c : cases) {
        CThumbGump::SetPosition(&thumb, c.index, c.count);
        EXPECT_EQ(thumb.y, c.y) << c.index << " of " << c.count;
    }
    // A track shorter than the thumb: it stays where it is.
    CThumbGump cramped(0, 22, 1, 0, 254);
    EXPECT_EQ(cramped.maxY, cramped.minY);
    CThumbGump::SetPosition(&cramped, 7, 3);
    EXPECT_EQ(cramped.y, 22);
    CThumbGump::SetPositionFromScroll(&thumb, 0, 0, 0);
    EXPECT_EQ(thumb.y, 20);
    CThumbGump::SetPositionFromScroll(&thumb, 300, 20, 640);
    EXPECT_EQ(thumb.y, 20 + 91 * 320 / 640);
}

TEST_F(ScrollControls, ThumbDragsStopAtBothEnds) {
    auto* v = new CThumbGump(100, 20, 1, 120, 254);
    auto* h = new CThumbGump(200, 40, 0, 300, 254); // 16 wide: 200 .. 284
    CGump::Link(v, owner);
    CGump::Link(h, owner);
    auto drag = [&](int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
        input.press(fromX, fromY);
        input.move(toX, toY);
        input.run(40);
        input.release(toX, toY);
    };
    drag(105, 25, 105, 400);
    EXPECT_EQ(v->y, 110);
    EXPECT_EQ(owner->events.back(), "released 90/90");
    EXPECT_NE(std::find(owner->events.begin(), owner->events.end(), "moved 90/90"), owner->events.end());
    drag(105, 115, 300, 0);
    EXPECT_EQ(v->y, 20);
    EXPECT_EQ(v->x, 100);
    EXPECT_EQ(owner->events.back(), "released 0/90");
    drag(205, 45, 240, 250); // a horizontal thumb ignores y
    EXPECT_EQ(h->x, 235);
    EXPECT_EQ(h->y, 40);
    EXPECT_EQ(owner->events.back(), "released 35/84");
    drag(240, 45, 639, 45);
    EXPECT_EQ(h->x, 284);
}

// --- the options scroll bar ---

TEST_F(ScrollControls, BarTrackPressesStandForTheArrows) {
    static std::vector<int32_t> s_steps;
    s_steps.clear();
    uiHooks.optionsScrollStep = [](CGump*, int32_t down, CGump*) { s_steps.push_back(down); };
    auto* bar = new OptScrollBar(owner);
    bar->Layout(50, 30, 200);
    EXPECT_EQ(bar->width, 16);
    EXPECT_EQ(bar->downButton->y, 200 - 16);
    ASSERT_NE(bar->thumb, nullptr);
    EXPECT_EQ(bar->thumb->minY, 16);
    EXPECT_EQ(bar->thumb->maxY, 200 - 16 - 10);
    // Track pixels: top, middle, bottom pieces.
    EXPECT_EQ(bar->frames[0]->at(8, 4), data.artPixel(257, 8, 4));
    EXPECT_EQ(bar->frames[0]->at(8, 8 + 12 + 5), data.artPixel(256, 8, 5));
    EXPECT_EQ(bar->frames[0]->at(8, 196), data.artPixel(255, 8, 4));
    SetScrollBarPosition(bar, 0, 0);
    EXPECT_EQ(bar->thumb->y, 16);
    SetScrollBarPosition(bar, 1, 2);
    const int32_t thumbY = bar->thumb->y;
    EXPECT_EQ(thumbY, 16 + (174 - 16 + 1) / 2);
    // At the thumb's top y: the down arrow; above it: the up arrow, repeating while held.
    input.click(50 + 8, 30 + thumbY + 12); // below the thumb
    input.click(50 + 8, 30 + 40);          // above
    EXPECT_EQ(s_steps, (std::vector<int32_t>{1, 0}));
    bar->OnLButtonDown(8, thumbY);
    bar->OnLButtonUp(8, thumbY);
    EXPECT_EQ(s_steps.back(), 1);
    s_steps.clear();
    input.press(50 + 8, 30 + 40);
    for (int32_t t = 0; t < 8; ++t) input.run(33);
    input.release(50 + 8, 30 + 40);
    EXPECT_EQ(s_steps, (std::vector<int32_t>(4, 0))); // at once, then ticks 6, 7, 8
}

// --- the scrolling choice list ---

class ChoiceList : public ScrollControls {
protected:
    // 300 x 200 at (20, 20): items (20, 10) .. (280, 170), rows of 10.
    CScrollChoiceGump* makeList(CInputControlGump* target, bool sortRow = false, int32_t items = 30) {
        auto* list = new CScrollChoiceGump(owner, 2600, 20, 20, 300, sortRow ? 260 : 200, target, sortRow, 0);
        for (int32_t i = 0; i < items; ++i) list->AddItem(1000 + i, ("item " + std::to_string(i)).c_str(), 0);
        list->Refresh();
        CGump::Link(list, nullptr);
        CGumpManager::modalGump = list;
        return list;
    }
    // Screen point of item row r (from the first shown) of a list without a sort row.
    static int32_t rowY(int32_t r) { return 20 + 10 + r * kvtest::FONT_H + 3; }
};

TEST_F(ChoiceList, HoldingPicksAfterOneTickAndFillsTheTarget) {
    auto* field = new CInputControlGump(10, 10, 200, 20, CInputControlGump::PICK, 40, 1, 0, 0, 0, 0, "");
    CGump::Link(field, owner);
    CScrollChoiceGump* list = makeList(field);
    input.click(60, rowY(2)); // released before any tick
    EXPECT_TRUE(kvtest::isTopLevel(list));
    input.press(60, rowY(40 / 10)); // row 4
    EXPECT_TRUE(kvtest::isTopLevel(list));
    input.run(33);
    EXPECT_FALSE(kvtest::isTopLevel(list));
    EXPECT_STREQ(field->text, "item 4");
    EXPECT_EQ(field->value, 1004);
    ASSERT_GE(owner->events.size(), 2u);
    EXPECT_EQ(owner->events[0], "changed"); // the field, then the close
    EXPECT_EQ(owner->events[1], "closed");
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    input.release(60, rowY(4));
}

TEST_F(ChoiceList, NothingPickedOutsideTheItems) {
    auto* field = new CInputControlGump(10, 10, 200, 20, CInputControlGump::PICK, 40, 1, 0, 0, 0, 0, "");
    CGump::Link(field, owner);
    CScrollChoiceGump* list = makeList(field, false, 3);
    const struct {
        int32_t x, y;
    } points[] = {{60, rowY(3)}, {60, rowY(10)}, {25, rowY(1)}, {310, rowY(1)}, {60, 22}};
    for (const auto& p : points) {
        list->PickAt(p.x - 20, p.y - 20);
        EXPECT_TRUE(kvtest::isTopLevel(list)) << p.x << "," << p.y;
    }
    EXPECT_STREQ(field->text, "");
    // The highlight follows the pointer and goes below the last item.
    input.move(60, rowY(1));
    input.run(33);
    EXPECT_EQ(list->highlighted, 1);
    input.move(60, rowY(5));
    input.run(33);
    EXPECT_EQ(list->highlighted, -1);
}

TEST_F(ChoiceList, ScrollingStopsAtTheLastItem) {
    CScrollChoiceGump* list = makeList(nullptr, false, 5);
    for (int32_t i = 0; i < 9; ++i) ScrollChoiceDownCallback(list);
    EXPECT_EQ(list->firstShown, 4);
    EXPECT_EQ(list->thumb->y, list->thumb->minY + 4 * (list->thumb->maxY - list->thumb->minY + 1) / 5);
    for (int32_t i = 0; i < 9; ++i) ScrollChoiceUpCallback(list);
    EXPECT_EQ(list->firstShown, 0);
    list->OnScrollThumbMoved(1000, 100, list->thumb);
    EXPECT_EQ(list->firstShown, 4);
    list->OnScrollThumbMoved(50, 100, list->thumb);
    EXPECT_EQ(list->firstShown, 2);
}

TEST_F(ChoiceList, EmptyFullAndTracklessListsRunClean) {
    CScrollChoiceGump* empty = makeList(nullptr, false, 0);
    ScrollChoiceDownCallback(empty);
    ScrollChoiceUpCallback(empty);
    empty->OnScrollThumbMoved(5, 10, empty->thumb);
    empty->OnScrollThumbMoved(0, 0, empty->thumb);
    EXPECT_EQ(empty->firstShown, 0);
    empty->PickAt(40, 12);
    EXPECT_TRUE(kvtest::isTopLevel(empty));
    empty->Destroy(1);
    // 127 shards for 100 slots: the rest is dropped and logged; long texts are cut to 79.
    kvtest::ReportLog log;
    CScrollChoiceGump* full = makeList(nullptr, false, 127);
    EXPECT_EQ(full->itemCount, CScrollChoiceGump::MAX_ITEMS);
    EXPECT_TRUE(log.sawPrefix("CScrollChoiceGump::AddItem: the list holds 100 items"));
    full->itemCount = 0;
    full->AddItem(1, std::string(200, 'n').c_str(), 0);
    EXPECT_EQ(std::string(full->itemTexts[0]).size(), 79u);
    full->itemCount = CScrollChoiceGump::MAX_ITEMS;
    for (int32_t i = 0; i < 200; ++i) ScrollChoiceDownCallback(full);
    EXPECT_EQ(full->firstShown, 99);
    full->Refresh();
    // A list too low for its track.
    auto* low = new CScrollChoiceGump(owner, 2600, 20, 20, 300, 10, nullptr, 0, 0);
    CGump::Link(low, nullptr);
    low->OnScrollThumbMoved(3, 0, low->thumb);
    EXPECT_EQ(low->firstShown, 0);
}

TEST_F(ChoiceList, SortsPutZone50LastSwapInPlaceAndMarkTheFirst) {
    const struct {
        const char* name;
        uint8_t full;
        int8_t zone;
        int32_t distance;
        uint16_t ping;
    } shards[] = {
        {"Alpha", 50, 3, 4, 300}, {"Bravo", 10, 50, 0, 10}, {"Charlie", 30, 1, 2, 200},
        {"Delta", 30, 2, 4, 100}, {"Echo", 90, 5, 2, 100},
    };
    LoginState::serverCount = 0;
    for (const auto& s : shards) {
        LoginState::Server& srv = LoginState::servers[LoginState::serverCount];
        srv.index = uint16_t(LoginState::serverCount);
        LoginState::CopyText(srv.name, sizeof srv.name, s.name);
        srv.percentFull = s.full;
        srv.timeZone = s.zone;
        srv.distance = s.distance;
        srv.pingSum = s.ping;
        ++LoginState::serverCount;
    }
    static int s_pings = 0;
    uiHooks.pingServers = [] { ++s_pings; };
    CScrollChoiceGump* list = makeList(nullptr, true, 0);
    auto names = [&] {
        std::string all;
        for (int32_t i = 0; i < list->itemCount; ++i) all += std::string(i ? " " : "") + list->itemTexts[i];
        return all;
    };
    SortByZoneCallback(list);
    EXPECT_EQ(names(), "Charlie Echo Alpha Delta Bravo");
    EXPECT_EQ(list->markerId[0], 2);
    SortByFullnessCallback(list);
    EXPECT_EQ(names(), "Charlie Delta Alpha Echo Bravo");
    EXPECT_EQ(list->markerId[1], 2);
    // The ping button starts the measurement; the order waits for its end (the client's
    // own end-of-measurement hook).
    SortByPingCallback(list);
    EXPECT_EQ(s_pings, 1);
    EXPECT_EQ(names(), "Charlie Delta Alpha Echo Bravo");
    EXPECT_EQ(list->markerId[2], -1);
    PingServers::hooks.finished(LoginHandshake::PingList());
    EXPECT_EQ(names(), "Delta Echo Charlie Alpha Bravo");
    EXPECT_EQ(list->markerId[2], 3);
    // A second end without a new press orders nothing.
    SortByFullnessCallback(list);
    PingServers::hooks.finished(LoginHandshake::PingList());
    EXPECT_EQ(names(), "Charlie Delta Alpha Echo Bravo");
    SortByPingCallback(list);
    PingServers::hooks.finished(LoginHandshake::PingList());
    EXPECT_EQ(list->markerId[0], 2); // each order keeps its own marker
    // The markers are drawn beside their shards: Delta (row 0) has 2362 at x 54.
    list->Refresh();
    EXPECT_EQ(list->frames[0]->at(54 + 6, 10 + 10 + 6), data.artPixel(2362, 6, 6));
    // The sort buttons are repeat buttons: a press sorts.
    input.press(20 + 80 + 10, 20 + 260 - 40 + 10);
    input.release(20 + 80 + 10, 20 + 260 - 40 + 10);
    EXPECT_EQ(names(), "Charlie Echo Alpha Delta Bravo");
    // Each pick is swapped with the shard at its place, so the shard it displaces moves
    // behind its equal: Alpha and Bravo tie, Charlie is nearest.
    LoginState::serverCount = 3;
    LoginState::servers[0].distance = LoginState::servers[1].distance = 5;
    LoginState::servers[1].timeZone = 1;
    LoginState::servers[2].distance = 1;
    SortByZoneCallback(list);
    EXPECT_EQ(names(), "Charlie Bravo Alpha");
}

TEST_F(ChoiceList, ShardPickChoosesTheShardAndConnects) {
    static std::vector<std::string> s_chosen;
    s_chosen.clear();
    uiHooks.chooseShard = [](CGump* l, int32_t id, const char* name) {
        s_chosen.push_back(std::to_string(id) + " " + name);
        l->Destroy(1);
    };
    CScrollChoiceGump* list = makeList(nullptr, true, 3);
    list->PickAt(80, 10 + 15);
    EXPECT_EQ(s_chosen, (std::vector<std::string>{"1001 item 1"}));
    EXPECT_STREQ(LoginState::shardName, "item 1");
    EXPECT_FALSE(kvtest::isTopLevel(list));
    // Without a connection no box opens (and nothing goes back to the menu).
    EXPECT_EQ(CGumpManager::waitingGump, nullptr);
}

// The scene of every face (kvgumps --scene controls) draws through the gump pass; the
// pressed, hover and disabled buttons show their own faces.
TEST_F(ScrollControls, ControlsSceneDraws) {
    owner->Destroy(1);
    kvtest::loadControlsSceneLook();
    kvtest::buildControlsScene();
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 1);
    const int32_t px = 20, py = 12; // a point of each button's art, in panel (8, 8) at (8 + 48 i, 8)
    auto at = [&](int32_t i) { return input.target().frameAt(8 + 8 + 48 * i + px, 8 + 8 + py); };
    EXPECT_EQ(at(0), data.artPixel(1150, px, py));
    EXPECT_EQ(at(1), data.artPixel(1152, px, py));
    EXPECT_EQ(at(2), data.artPixel(1151, px, py));
    EXPECT_EQ(at(3), data.artPixel(1153, px, py));
    EXPECT_NE(at(4), data.artPixel(1150, px, py));
}

} // namespace
