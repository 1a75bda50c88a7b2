// The messenger window base: the nine-piece picture (tiling, clipping, missing arts), the
// title, message and header lines, the placements of action and title buttons, the layout
// of the fields and the body box, the size limits, dragging only with a resize button, the
// right release that closes, and the minimised mailbag (4000 while mail is unread, 4001
// after; a double click restores with sound 81).
#include "messenger/HTMLGump.h"
#include "messenger/Messenger.h"
#include "messenger/MessengerStores.h"
#include "platform/Pointer.h"
#include "support/HookScope.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/render/BlockFonts.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "ui/HTMLBox.h"
#include "ui/HTMLDocument.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// The frame's sizes as addControlArts writes them: corners C wide and G high (the top and
// bottom rows), edges EDGE long.
constexpr int32_t C = 20, EDGE = 40, G = 36;
constexpr int32_t F = C;

// A messenger window with the given buttons (kind, placement), linked as a top-level gump.
class Window : public HTMLGump {
public:
    GumpLife Life() override { return GumpLife::Program; }
    Window(int32_t gx, int32_t gy, int32_t w, int32_t h, std::initializer_list<std::pair<int32_t, int32_t>> kinds,
           int32_t smallest = 0) {
        x = gx, y = gy;
        if (smallest > 0) minWidth = minHeight = smallest;
        for (const auto& [kind, place] : kinds) AddButton(kind, place);
        SetSize(w, h);
        Link(this, nullptr);
    }
};

class MessengerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        fonts.use();
        sounds().clear();
        messengerHooks.playSound = [](int32_t id) { sounds().push_back(id); };
    }
    void TearDown() override {
        CGumpManager::CloseAllGumps();
        CGumpManager::FreeClosedGumps();
        ResetMessageTable();
    }
    static std::vector<int32_t>& sounds() {
        static std::vector<int32_t> s;
        return s;
    }
    // What the frame's pixel at (px, py) of a w x h picture is: the piece over it and the
    // place in that piece, the last tile of each run clipped at the far piece.
    uint16_t framePixel(int32_t w, int32_t h, int32_t px, int32_t py) const {
        int32_t row = 1, ay = 0;
        if (py < G) row = 0, ay = py;
        else if (py >= h - G) row = 2, ay = py - (h - G);
        else ay = (py - G) % EDGE;
        int32_t column = 1, ax = 0;
        if (px < C) column = 0, ax = px;
        else if (px >= w - C) column = 2, ax = px - (w - C);
        else ax = (px - C) % EDGE;
        return data.artPixel(HTMLGump::FRAME_ART + row * 3 + column, ax, ay);
    }
    static std::vector<uint16_t> picture(const CGump* g) { return g->frames[0]->pixels; }

    kvtest::HookScope<MessengerHooks> hooks{messengerHooks};
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addMessengerArts};
    kvtest::BlockFonts fonts{5, 5, 5};
};

TEST_F(MessengerWindow, TheFrameTilesItsPiecesAndClipsTheLastOnes) {
    for (const auto& [w, h] : {std::pair{320, 160}, std::pair{641, 333}}) {
        auto* win = new Window(0, 0, w, h, {});
        const FrameBitmap& f = *win->frames[0];
        ASSERT_EQ(f.width, w);
        ASSERT_EQ(f.height, h);
        int32_t wrong = 0, firstX = -1, firstY = -1;
        for (int32_t py = 0; py < h; ++py)
            for (int32_t px = 0; px < w; ++px)
                if (f.at(px, py) != framePixel(w, h, px, py) && wrong++ == 0) firstX = px, firstY = py;
        EXPECT_EQ(wrong, 0) << w << " x " << h << ": first at " << firstX << ", " << firstY;
        win->Destroy(1);
    }
}

// Arts of no size end their tiling: the window is still built, with its corners.
TEST(MessengerWindowArts, MissingArtsEndTheTilingAndLeaveTheCorners) {
    kvtest::InputDriver input;
    kvtest::ControlData data{[](kvtest::GumpArtWriter& w) {
        kvtest::addMessengerArts(w);
        for (int32_t id : {2604, 2607, 2603}) w.setRaw(id, 0, -1, 0);
    }};
    auto* win = new Window(0, 0, 320, 160, {});
    const FrameBitmap& f = *win->frames[0];
    EXPECT_EQ(f.at(1, 1), data.artPixel(2600, 1, 1));
    EXPECT_EQ(f.at(320 - C + 1, 1), data.artPixel(2602, 1, 1));
    EXPECT_EQ(f.at(1, 160 - G + 1), data.artPixel(2606, 1, 1));
    EXPECT_EQ(f.at(50, 1), data.artPixel(2601, 50 - C, 1));
    EXPECT_EQ(f.at(50, 160 - G + 1), 0); // no bottom edge
    EXPECT_EQ(f.at(50, 50), 0); // no middle rows without 2603
    CGumpManager::CloseAllGumps();
    CGumpManager::FreeClosedGumps();
}

TEST_F(MessengerWindow, TextsAreDrawnInTheirBands) {
    auto* plain = new Window(0, 0, 400, 300, {});
    const std::vector<uint16_t> bare = picture(plain);
    const auto changed = [&](HTMLGump* w) {
        w->DrawFrame();
        const std::vector<uint16_t> now = picture(w);
        ScreenRect r{10000, 10000, -1, -1};
        for (int32_t i = 0; i < int32_t(now.size()); ++i)
            if (now[size_t(i)] != bare[size_t(i)]) {
                const int32_t px = i % 400, py = i / 400;
                r.left = std::min(r.left, px), r.top = std::min(r.top, py);
                r.right = std::max(r.right, px + 1), r.bottom = std::max(r.bottom, py + 1);
            }
        return r;
    };
    // A title longer than the window stays within the top band between the side pieces.
    plain->SetTitle(std::u16string(200, u'T').c_str());
    ScreenRect r = changed(plain);
    EXPECT_GE(r.left, F);
    EXPECT_LE(r.right, 400 - F);
    EXPECT_GE(r.top, 16);
    EXPECT_LE(r.bottom, G);
    // A centred short title sits in the middle.
    plain->SetTitle(u"AB");
    plain->titleCentred = 1;
    r = changed(plain);
    EXPECT_NEAR(r.left + r.right, 400, 1);
    plain->SetTitle(u"");
    // Header lines: the labels end at x 120, the values start there.
    plain->showTo = 1;
    plain->toText = u"Ann";
    r = changed(plain);
    EXPECT_GE(r.top, G + 5);
    EXPECT_LT(r.top, G + 5 + 18);
    EXPECT_LT(r.left, 120);
    EXPECT_GT(r.right, 120);
    plain->showTo = 0;
    plain->showSubject = plain->showDate = 1;
    plain->subjectText = u"S";
    plain->dateText = u"D";
    r = changed(plain);
    EXPECT_LT(r.top, G + 5 + 18);        // DATE without TO and FROM comes first
    EXPECT_GE(r.bottom, G + 5 + 23 + 1); // SUBJECT one line lower
    // Fields are cut at 255 units.
    plain->SetMessage(std::u16string(600, u'm').c_str());
    EXPECT_EQ(plain->message.size(), HTMLGump::TEXT_UNITS);
}

TEST_F(MessengerWindow, ButtonsSitAtTheirPlacements) {
    // W 400, F 20, buttons 30 wide: r = 230, s = 170.
    const std::pair<int32_t, int32_t> placed[] = {{3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5},
                                                  {8, 6}, {9, 7}, {10, 8}, {11, 9}, {12, 0}};
    const int32_t expected[] = {25, 185, 131, 239, 345, 89, 153, 217, 281, 185};
    auto* w = new Window(0, 0, 400, 200,
                         {{3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 7}, {10, 8}, {11, 9}, {12, 0},
                          {0, 5}, {1, 1}, {2, 1}});
    for (size_t i = 0; i < std::size(placed); ++i) {
        const CButtonGump* b = w->buttons[placed[i].first];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->x, expected[i]) << "placement " << placed[i].second;
        EXPECT_EQ(b->y, 200 - G);
        EXPECT_EQ(b->id, placed[i].first);
        EXPECT_EQ(b->storeIdInOwner, 1);
    }
    EXPECT_EQ(w->AddButton(3, 2), nullptr); // one of each kind
    EXPECT_EQ(w->AddButton(15, 2), nullptr);
    // Title buttons: close, minimise left of it, the grip in the corner.
    EXPECT_EQ((std::vector<int32_t>{w->buttons[2]->x, w->buttons[2]->y, w->buttons[1]->x, w->buttons[1]->y,
                                    w->buttons[0]->x, w->buttons[0]->y}),
              (std::vector<int32_t>{400 - 14 - F, 12, 400 - 28 - F, 12, 400 - 8, 200 - 8}));
    // Without a close button the minimise button takes its place.
    auto* lone = new Window(0, 0, 400, 200, {{1, 0}, {14, 1}});
    EXPECT_EQ(lone->buttons[1]->x, 400 - 14 - F);
    EXPECT_EQ(lone->buttons[14]->kind, CButtonGump::TOGGLE);
    // In a window narrower than its buttons, negative places become 0.
    auto* narrow = new Window(0, 0, 40, 100, {{3, 4}, {4, 5}}, 10);
    EXPECT_EQ(narrow->buttons[3]->x, 0);
    EXPECT_EQ(narrow->buttons[4]->x, 0);
}

// A window with an editor's fields and a body box.
class Fields : public HTMLGump {
public:
    GumpLife Life() override { return GumpLife::Program; }
    Fields(uint8_t to, uint8_t from, uint8_t date, uint8_t subject, uint8_t editRow) {
        showTo = to, showFrom = from, showDate = date, showSubject = subject, hasEditRow = editRow;
        toField = new HTMLBox(this, 0, 0, 0, true);
        subjectField = new HTMLBox(this, 1, 0, 0, true);
        bodyBox = new HTMLBox(this, 2, 0, 0, true);
        SetSize(500, 400);
        Link(this, nullptr);
    }
};

TEST_F(MessengerWindow, FieldsAndTheBodyFollowTheShownHeaders) {
    constexpr int32_t E = 4; // height of 2700
    const struct {
        uint8_t to, from, date, subject, editRow;
        int32_t subjectY, bodyY, bodyH;
    } cases[] = {
        {0, 0, 0, 0, 0, G + 5, G + 5 + 4, 400 - G - 5 - (G + 9)},
        {0, 0, 0, 0, 1, G + 5, G + 5 + 31, 2 * E + 18},
        {1, 0, 0, 1, 0, G + 28, G + 28 + 23 + 4, 400 - G - 5 - (G + 55)},
        {1, 1, 1, 1, 0, G + 74, G + 74 + 23 + 4, 400 - G - 5 - (G + 101)},
        {0, 1, 1, 0, 0, G + 51, G + 51 + 4, 400 - G - 5 - (G + 55)},
    };
    for (const auto& c : cases) {
        auto* w = new Fields(c.to, c.from, c.date, c.subject, c.editRow);
        const auto where = [](const CGump* g) { return std::vector<int32_t>{g->x, g->y, g->width, g->height}; };
        EXPECT_EQ(where(w->toField), (std::vector<int32_t>{120, G + 5, 500 - F / 2 - 120, 2 * E + 18}));
        EXPECT_EQ(where(w->subjectField), (std::vector<int32_t>{120, c.subjectY, 500 - F / 2 - 120, 2 * E + 18}));
        EXPECT_EQ(where(w->bodyBox), (std::vector<int32_t>{F / 2, c.bodyY, 500 - F, c.bodyH}))
            << int(c.to) << int(c.from) << int(c.date) << int(c.subject) << int(c.editRow);
        w->Destroy(1);
    }
}

TEST_F(MessengerWindow, SizesStayWithinTheMinimumAndTheLargest) {
    auto* w = new Window(0, 0, 100, 50, {});
    EXPECT_EQ((std::vector<int32_t>{w->width, w->height}), (std::vector<int32_t>{320, 160}));
    w->Resize(500, 0, 0); // 0 keeps the height
    EXPECT_EQ((std::vector<int32_t>{w->width, w->height}), (std::vector<int32_t>{500, 160}));
    w->Resize(-3, 300, 0);
    EXPECT_EQ((std::vector<int32_t>{w->width, w->height}), (std::vector<int32_t>{500, 300}));
    w->SetSize(1 << 30, 1 << 30); // a saved rectangle of any size
    EXPECT_EQ((std::vector<int32_t>{w->width, w->height}), (std::vector<int32_t>{2048, 2048}));
    EXPECT_EQ(w->frames[0]->width, 2048);
    w->Resize(10, 10, 0); // a resize outline narrower than the minimum
    EXPECT_EQ((std::vector<int32_t>{w->width, w->height, w->frames[0]->width}), (std::vector<int32_t>{320, 160, 320}));
}

TEST_F(MessengerWindow, OnlyAResizableWindowIsDraggedAndARightReleaseCloses) {
    for (const bool resizable : {true, false}) {
        Window* w = resizable ? new Window(100, 100, 320, 160, {{0, 0}, {3, 2}}) : new Window(100, 100, 320, 160, {{3, 2}});
        input.press(105, 105);
        input.run(plat::doubleClickTime() + 50);
        input.move(135, 125);
        input.run(20);
        input.release(135, 125);
        input.run(20);
        const std::vector<int32_t> place = resizable ? std::vector<int32_t>{130, 120} : std::vector<int32_t>{100, 100};
        EXPECT_EQ((std::vector<int32_t>{w->x, w->y}), place);
        input.click(w->x + 5, w->y + 5, true);
        input.run(20);
        EXPECT_FALSE(kvtest::isTopLevel(w));
    }
}

TEST_F(MessengerWindow, TheMailbagShowsUnreadMailAndADoubleClickRestores) {
    auto* w = new Window(100, 100, 320, 160, {{1, 0}, {2, 0}});
    ParseMessageList(u"5\nTo: <a@b> \"Ann\"\nREAD: 0\n");
    ASSERT_EQ(CountUnreadMessages(), 1);
    CGump::Minimize(w);
    const auto redraw = [] { CGumpManager::DrawAllGumps(ScreenRect{0, 0, 640, 480}, 0); };
    redraw();
    const auto shows = [&](int32_t art) {
        const FrameBitmap& m = *w->frames[1];
        for (int32_t py = 0; py < 30; ++py)
            for (int32_t px = 0; px < 40; ++px)
                if (m.at(px, py) != data.artPixel(art, px, py)) return false;
        return m.width == 40 && m.height == 30;
    };
    EXPECT_TRUE(shows(HTMLGump::UNREAD_PICTURE_ART));
    MessageAt(0)->read = 1;
    redraw();
    EXPECT_TRUE(shows(HTMLGump::PICTURE_ART));
    // The hole of the picture is not the window.
    EXPECT_EQ(w->HitTest(20, 15), 0);
    EXPECT_EQ(w->HitTest(2, 2), 1);
    w->newTextFlag = 1;
    input.click(w->x + 2, w->y + 2);
    input.click(w->x + 2, w->y + 2);
    input.run(20);
    EXPECT_EQ(w->minimized, 0);
    EXPECT_EQ(w->newTextFlag, 0);
    EXPECT_EQ(sounds(), std::vector<int32_t>{HTMLGump::RESTORE_SOUND});
}

} // namespace
