#include "core/KVReport.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "support/Bmp16.h"
#include "support/ReportLog.h"
#include "support/datagen/RenderData.h"
#include "support/render/RenderTestEnv.h"
#include "support/render/TestArt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Comparisons for the test expectations (ScreenRect lives in the global namespace).
static bool operator==(const ScreenRect& a, const ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static std::ostream& operator<<(std::ostream& o, const ScreenRect& r) {
    return o << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

constexpr int32_t W = 640, H = 480;

std::vector<ScreenRect> list() {
    return std::vector<ScreenRect>(DirtyRectList.rects, DirtyRectList.rects + DirtyRectList.count);
}

// Start offset that puts the wrap point at screen pixel (wx, wy).
int32_t startForWrapAt(int32_t wx, int32_t wy) { return W * H - (wy * W + wx); }

// Every pixel covered by the list, counted; fails on overlaps and on pieces crossing the wrap.
std::vector<int> coverage() {
    std::vector<int> c(size_t(W) * H, 0);
    const int64_t P = int64_t(W) * H - BackBuffer.start;
    for (const ScreenRect& r : list()) {
        if (r.empty()) continue;
        const int64_t a = int64_t(r.top) * W + r.left, b = int64_t(r.bottom - 1) * W + r.right - 1;
        EXPECT_TRUE(b < P || a >= P) << r << " crosses the wrap";
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) ++c[size_t(y) * W + x];
    }
    for (int v : c) EXPECT_LE(v, 1);
    return c;
}

std::vector<int> mask(const std::vector<ScreenRect>& rects) {
    std::vector<int> c(size_t(W) * H, 0);
    for (const ScreenRect& r : rects)
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, H); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, W); ++x) c[size_t(y) * W + x] = 1;
    return c;
}

class DirtyRects : public ::testing::Test {
protected:
    void SetUp() override { kvtest::resetRenderState(W, H); }
    void setStart(int32_t s) {
        BackBuffer.start = s;
        BackBuffer.startColumn = s % W;
        BackBuffer.startRow = s / W;
    }
};

TEST_F(DirtyRects, SplitAtTheWrapPointInOrder) {
    struct Case {
        ScreenRect in;
        std::vector<ScreenRect> out;
    } cases[] = {
        // wrap point at (100, 200)
        {{150, 150, 300, 250}, {{150, 150, 300, 200}, {150, 200, 300, 250}}},             // wx <= left
        {{10, 150, 90, 250}, {{10, 150, 90, 201}, {10, 201, 90, 250}}},                   // wx >= right
        {{50, 150, 300, 250}, {{50, 150, 100, 201}, {100, 150, 300, 200}, {100, 200, 300, 250}, {50, 201, 100, 250}}},
        {{50, 10, 300, 100}, {{50, 10, 300, 100}}},                                         // wholly before
        {{50, 300, 300, 400}, {{50, 300, 300, 400}}},                                       // wholly after
    };
    for (const Case& c : cases) {
        DirtyRectList.count = 0;
        setStart(startForWrapAt(100, 200));
        DirtyRect(c.in);
        EXPECT_EQ(list(), c.out) << c.in;
        coverage();
    }
    // With start 0 nothing is split, even the whole view.
    DirtyRectList.count = 0;
    setStart(0);
    DirtyRect(ScreenRect{0, 0, W, H});
    EXPECT_EQ(list(), (std::vector<ScreenRect>{{0, 0, W, H}}));
}

TEST_F(DirtyRects, OverlapAddsOnlyTheOutsideParts) {
    DirtyRect(ScreenRect{100, 100, 200, 200});
    DirtyRect(ScreenRect{150, 50, 250, 150}); // overlaps the top-right corner
    EXPECT_EQ(list(), (std::vector<ScreenRect>{{100, 100, 200, 200}, {200, 100, 250, 150}, {150, 50, 250, 100}}));
    const auto before = list();
    DirtyRect(ScreenRect{100, 100, 200, 200});
    DirtyRect(ScreenRect{120, 120, 180, 180});
    EXPECT_EQ(list(), before);
    // Touching edges do not overlap.
    DirtyRect(ScreenRect{200, 150, 300, 200});
    EXPECT_EQ(DirtyRectList.count, 4);
    EXPECT_EQ(mask(list()), mask({{100, 100, 200, 200}, {150, 50, 250, 150}, {200, 150, 300, 200}}));
    coverage();
}

// Many overlapping rectangles give the list the plain rule gives: each one cut around the
// first listed rectangle it overlaps, from the start of the list, its pieces listed in turn.
TEST_F(DirtyRects, OverlapsListThePiecesInTheOrderOfThePlainRule) {
    std::vector<ScreenRect> want;
    auto reference = [&want](auto& self, const ScreenRect& r) -> void {
        for (size_t i = 0; i < want.size(); ++i) {
            const ScreenRect e = want[i]; // the pieces below add to the list
            if (r.right > e.left && r.left < e.right && r.bottom > e.top && r.top < e.bottom) {
                const int32_t top = std::max(r.top, e.top), bottom = std::min(r.bottom, e.bottom);
                if (e.left > r.left) self(self, {r.left, top, e.left, bottom});
                if (e.right < r.right) self(self, {e.right, top, r.right, bottom});
                if (e.top > r.top) self(self, {r.left, r.top, r.right, e.top});
                if (e.bottom < r.bottom) self(self, {r.left, e.bottom, r.right, r.bottom});
                return;
            }
        }
        want.push_back(r);
    };
    uint32_t seed = 12345;
    auto next = [&seed](int32_t n) { return int32_t((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    for (int i = 0; i < 40; ++i) {
        const int32_t x = next(W - 40), y = next(H - 40);
        const ScreenRect r{x, y, x + 10 + next(150), y + 10 + next(120)};
        const ScreenRect inView{r.left, r.top, std::min(r.right, W), std::min(r.bottom, H)};
        DirtyRect(r);
        reference(reference, inView);
        ASSERT_LT(int32_t(want.size()), DIRTY_LIST_LIMIT);
    }
    EXPECT_EQ(list(), want);
    coverage();
}

TEST_F(DirtyRects, ClippedToTheViewAndNullReported) {
    kvtest::ReportLog c;
    DirtyRect(ScreenRect{-50, -50, 10, 10});
    DirtyRect(ScreenRect{630, 470, 700, 700});
    DirtyRect(ScreenRect{640, 0, 700, 10}); // outside
    DirtyRect(ScreenRect{5, 5, 5, 50});     // empty
    EXPECT_EQ(list(), (std::vector<ScreenRect>{{0, 0, 10, 10}, {630, 470, 640, 480}}));
    DirtyRect(static_cast<const ScreenRect*>(nullptr));
    ASSERT_FALSE(c.texts().empty());
    EXPECT_EQ(c.texts().back(), "DirtyRect: r == 0\n");
}

TEST_F(DirtyRects, The257thRectangleTurnsIntoAFullRedraw) {
    for (int i = 0; i < 256; ++i) DirtyRect(ScreenRect{(i % 32) * 20, (i / 32) * 20, (i % 32) * 20 + 10, (i / 32) * 20 + 10});
    ASSERT_EQ(DirtyRectList.count, 256);
    setStart(12345);
    std::fill(BackBuffer.bits, BackBuffer.bits + W * H, 0x1234);
    // Even one that overlaps an entry (its outside part reaches the full list).
    DirtyRect(ScreenRect{5, 5, 15, 15});
    EXPECT_EQ(list(), (std::vector<ScreenRect>{{0, 0, W, H}}));
    EXPECT_EQ(BackBuffer.start, 0);
    EXPECT_TRUE(IsFullRedrawPending());
    for (int i = 0; i < W * H; ++i) ASSERT_EQ(BackBuffer.bits[i], 0) << i;
}

TEST_F(DirtyRects, NothingChangesWhileAFullRedrawIsPendingOrTheDeathFadeRuns) {
    RedrawAll();
    ASSERT_TRUE(IsFullRedrawPending());
    const auto full = list();
    DirtyRect(ScreenRect{1, 1, 5, 5});
    ScrollScreen(-10, 4);
    RedrawAll();
    EXPECT_EQ(list(), full);
    EXPECT_EQ(BackBuffer.start, 0);

    SetFullRedrawPending(false);
    DirtyRectList.count = 0;
    GraphicManager::setDeathFadeCounter(3);
    DirtyRect(ScreenRect{1, 1, 5, 5});
    RedrawAll();
    EXPECT_EQ(DirtyRectList.count, 0);
    EXPECT_FALSE(IsFullRedrawPending());
}

TEST_F(DirtyRects, ScrollDirtiesTheStripsThatComeIntoView) {
    struct Case {
        int dx, dy;
        std::vector<ScreenRect> strips;
    } cases[] = {
        {-10, -6, {{W - 10, 0, W, H}, {0, H - 6, W - 10, H}}}, {-10, 6, {{W - 10, 0, W, H}, {0, 0, W - 10, 6}}},
        {-10, 0, {{W - 10, 0, W, H}}},                         {10, -6, {{0, 0, 10, H}, {10, H - 6, W, H}}},
        {10, 6, {{0, 0, 10, H}, {10, 0, W, 6}}},               {10, 0, {{0, 0, 10, H}}},
        {0, -6, {{0, H - 6, W, H}}},                           {0, 6, {{0, 0, W, 6}}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        DirtyRectList.count = 0;
        setStart(startForWrapAt(300, 200));
        ScrollScreen(c.dx, c.dy);
        EXPECT_EQ(coverage(), mask(c.strips)) << c.dx << "," << c.dy;
    }
}

TEST_F(DirtyRects, ScrollThenReverseRestoresTheStartAndMovesEntries) {
    for (int32_t s : {0, 1, W * H - 1, startForWrapAt(17, 33)}) {
        DirtyRectList.count = 0;
        setStart(s);
        ScrollScreen(-22, 11);
        EXPECT_EQ(BackBuffer.start, ((s + 22 - 11 * W) % (W * H) + W * H) % (W * H));
        ScrollScreen(22, -11);
        EXPECT_EQ(BackBuffer.start, s);
        EXPECT_EQ(BackBuffer.startColumn, s % W);
        EXPECT_EQ(BackBuffer.startRow, s / W);
    }
    DirtyRectList.count = 0;
    setStart(0);
    DirtyRect(ScreenRect{0, 0, 20, 20});
    DirtyRect(ScreenRect{600, 100, 640, 120});
    ScrollBackBuffer(-30, 0);
    ASSERT_EQ(DirtyRectList.count, 2);
    EXPECT_TRUE(list()[0].empty()); // moved wholly out of the view: left empty in the list
    EXPECT_EQ(list()[1], (ScreenRect{570, 100, 610, 120}));
}

TEST_F(DirtyRects, ScrollClearsTheLeavingStripsUnderTheOldStart) {
    std::fill(BackBuffer.bits, BackBuffer.bits + W * H, 0x7fff);
    setStart(startForWrapAt(300, 200));
    ScrollBackBuffer(0, 5); // picture moves down: the bottom rows are cleared
    // Under the old start the bottom 5 screen rows now are the top 5 rows.
    std::vector<uint16_t> screen = kvtest::backBufferScreenPixels();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; x += 37) ASSERT_EQ(screen[size_t(y) * W + x], y < 5 ? 0 : 0x7fff) << x << "," << y;
}

TEST_F(DirtyRects, ABiggerGameViewIsRedrawnWhole) {
    BackBuffer.width = 800;
    BackBuffer.height = 600;
    GraphicManager::setGameplayWindowPixelWidthAndHeight(800, 600);
    RecreateBackBuffer();
    EXPECT_EQ(list(), (std::vector<ScreenRect>{{0, 0, 800, 600}}));
    GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
}

// The rendered picture is right wherever the ring starts: an image dirtied and rendered
// reads back at its screen place after unrolling the ring.
TEST_F(DirtyRects, RenderWritesEachPieceThroughTheRightBase) {
    kvtest::ArtStore art;
    std::vector<uint16_t> px(size_t(40) * 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) px[size_t(y) * 40 + x] = uint16_t(0x4000 | (y << 5) | x);
    art.put(0x4001, kvtest::makeArtImage(40, 30, px));
    for (int32_t s : {0, startForWrapAt(110, 215), startForWrapAt(0, 220), 1, W * H - 1}) {
        kvtest::resetRenderState(W, H);
        setStart(s);
        // Item at view (100, 200): world-screen (22 * isoX, 22 * isoY) minus the view offset.
        kvtest::ArtItem item(0x4001, 10, 10, 0, CopySpan);
        // The draw pass walks the cells around the window's centre: centre it on the item.
        DrawManager::ScrollCells(10, 10);
        ViewOffset = ViewOffsetXY{22 * 6144 - 100, 22 * 20 - 200};
        item.AddToDrawList();
        RenderDirtyAreas();
        std::vector<uint16_t> screen = kvtest::backBufferScreenPixels();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool in = x >= 100 && x < 140 && y >= 200 && y < 230;
                ASSERT_EQ(screen[size_t(y) * W + x], in ? px[size_t(y - 200) * 40 + (x - 100)] : 0)
                    << "start " << s << " at " << x << "," << y;
            }
        EXPECT_EQ(DirtyRectList.count, 0);
        item.RemoveFromDrawList();
    }
}

// A frame's many small listed pieces are drawn as a few larger rectangles that cover every
// listed pixel, never one pixel twice, and never cross the wrap (wherever the ring starts).
TEST_F(DirtyRects, ManySmallPiecesAreDrawnAsAFewCoveringRectangles) {
    static std::vector<int> drawn;
    static int32_t calls;
    const auto world = renderHooks.drawWorld;
    const auto light = renderHooks.lightPass;
    renderHooks.drawWorld = [](const Surface& t, int32_t x, int32_t y) {
        ++calls;
        for (int32_t r = t.clip.top; r < t.clip.bottom; ++r)
            for (int32_t c = t.clip.left; c < t.clip.right; ++c) ++drawn[size_t(y + r) * W + size_t(x + c)];
    };
    renderHooks.lightPass = [](const Surface&, int32_t, int32_t, bool) {};
    for (int32_t s : {0, startForWrapAt(317, 203)}) {
        kvtest::resetRenderState(W, H);
        setStart(s);
        // A walking crowd's rectangles: small, scattered, overlapping, some at the edges.
        std::vector<ScreenRect> given;
        uint32_t seed = 55;
        auto next = [&seed](uint32_t n) { return int32_t((seed = seed * 1103515245u + 12345u) >> 8) % int32_t(n); };
        for (int i = 0; i < 120; ++i) {
            const int32_t x = next(W + 40) - 20, y = next(H + 40) - 20;
            given.push_back({x, y, x + 8 + next(50), y + 8 + next(70)});
        }
        given.push_back({0, 0, W, 7}); // a scrolled strip
        for (const ScreenRect& r : given) DirtyRect(r);
        const int32_t listed = DirtyRectList.count;
        const std::vector<int> want = mask(given);
        drawn.assign(size_t(W) * H, 0);
        calls = 0;
        RenderDirtyAreas();
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_LE(drawn[i], 1) << "pixel " << i % W << "," << i / W << " drawn twice, start " << s;
            if (want[i]) {
                ASSERT_EQ(drawn[i], 1) << "pixel " << i % W << "," << i / W << " not drawn, start " << s;
            }
        }
        EXPECT_LT(calls * 2, listed) << "start " << s;
    }
    renderHooks.drawWorld = world;
    renderHooks.lightPass = light;
}

} // namespace
