// The gump half of a frame over the circular back buffer: for ring starts that cut the
// screen into one, two and four pieces, the presented frame is the world with the gumps on
// top (nested, hidden, colour-keyed holes, off the screen, not colour-keyed), it is
// presented once, and afterwards the back buffer holds the world again.
#include "platform/PresentTarget.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kvtest::linked;
using kvtest::TestGump;

constexpr int32_t W = 64, H = 48;

class GumpPass : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::resetRenderState(W, H);
        kvtest::resetGumps();
        Display::SetPresentTarget(&target);
        for (int32_t i = 0; i < W * H; ++i) BackBuffer.bits[i] = uint16_t(((i * 37) & 0x7fff) | 1);
        world.assign(BackBuffer.bits, BackBuffer.bits + W * H);
    }
    void TearDown() override {
        kvtest::resetGumps();
        Display::SetPresentTarget(nullptr);
    }
    void setStart(int32_t s) {
        BackBuffer.start = s;
        BackBuffer.startColumn = s % W;
        BackBuffer.startRow = s / W;
    }
    uint16_t worldAt(int32_t x, int32_t y) const { return world[size_t((BackBuffer.start + y * W + x) % (W * H))]; }

    // The picture the gumps make over the world, painted from the gumps' own frames.
    std::vector<uint16_t> reference(const ScreenRect& r) const {
        std::vector<uint16_t> px(size_t(W * H));
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) px[size_t(y * W + x)] = worldAt(x, y);
        std::function<void(CGump*, int32_t, int32_t)> paint = [&](CGump* g, int32_t ox, int32_t oy) {
            if (!g->visible) return;
            auto* t = static_cast<TestGump*>(g);
            const int32_t gx = ox + g->x, gy = oy + g->y;
            for (int32_t y = 0; y < g->height; ++y)
                for (int32_t x = 0; x < g->width; ++x) {
                    const int32_t sx = gx + x, sy = gy + y;
                    if (sx < r.left || sy < r.top || sx >= r.right || sy >= r.bottom || sx < 0 || sy < 0 || sx >= W || sy >= H) continue;
                    const uint16_t p = kvtest::testGumpPixel(*t, x, y);
                    if (p || !t->colourKeyed) px[size_t(sy * W + sx)] = p;
                }
            for (CGump* c = g->lastChild; c; c = c->prevSibling) paint(c, gx, gy);
        };
        for (CGump* g = CGumpManager::bottomGump; g; g = g->prevSibling) paint(g, 0, 0);
        return px;
    }

    plat::MemoryPresentTarget target;
    std::vector<uint16_t> world;
};

TEST_F(GumpPass, PresentsWorldAndGumpsOnceAndPutsTheWorldBack) {
    TestGump* a = linked<TestGump>(nullptr, 5, 5, 30, 20, 0x1111, ScreenRect{10, 5, 16, 11});
    linked<TestGump>(a, 2, 2, 8, 8, 0x2222);
    TestGump* onHole = linked<TestGump>(a, 12, 7, 2, 2, 0x2323); // a child over its parent's hole
    (void)onHole;
    TestGump* hidden = linked<TestGump>(nullptr, 30, 10, 20, 20, 0x4444);
    hidden->SetVisible(false);
    linked<TestGump>(hidden, 1, 1, 5, 5, 0x4545);
    TestGump* offScreen = linked<TestGump>(nullptr, 50, 40, 30, 20, 0x3333);
    linked<TestGump>(offScreen, 10, 5, 5, 5, 0x3434);
    TestGump* plain = linked<TestGump>(nullptr, 20, 25, 12, 10, 0x5555, ScreenRect{3, 3, 6, 6});
    plain->colourKeyed = 0;
    linked<TestGump>(nullptr, -10, -5, 20, 20, 0x6666);
    TestGump* narrow = linked<TestGump>(nullptr, 40, 2, 13, 6, 0x7777, ScreenRect{12, 0, 13, 6});
    (void)narrow;

    struct Case {
        const char* what;
        int32_t start;
        ScreenRect rect;
    } cases[] = {
        {"one piece", 0, {0, 0, W, H}},
        {"two pieces (wrap at a row's start)", W * H - 10 * W, {0, 0, W, H}},
        {"four pieces", W * H - (10 * W + 20), {0, 0, W, H}},
        {"two pieces (wrap right of the rectangle)", W * H - (10 * W + 50), {3, 0, 40, H}},
        {"a part of the screen", W * H - (10 * W + 20), {10, 4, 40, 30}},
        {"a rectangle beyond the screen", W * H - (10 * W + 20), {-20, -20, W + 50, H + 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setStart(c.start);
        const int32_t presents = target.presents();
        CGumpManager::DrawAllGumps(c.rect, 1);
        EXPECT_EQ(target.presents(), presents + 1);
        const std::vector<uint16_t> want = reference(c.rect);
        int32_t wrong = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (target.frameAt(x, y) != want[size_t(y * W + x)] && wrong++ < 3)
                    ADD_FAILURE() << "frame pixel " << x << "," << y << " is " << target.frameAt(x, y) << ", want " << want[size_t(y * W + x)];
        EXPECT_TRUE(std::equal(world.begin(), world.end(), BackBuffer.bits)) << "the back buffer holds the world again";
        EXPECT_EQ(CGumpManager::SavedRectCount(), 0);
    }
}

// A window wholly over the part another window saved copies nothing of its own (the saved
// pixels are the same); one that reaches beyond it saves its own. The world comes back whole
// either way, in one piece and across the ring's wrap.
TEST_F(GumpPass, AWindowInsideASavedOneSavesNothingMore) {
    linked<TestGump>(nullptr, 0, 0, W, H, 0x1111);
    linked<TestGump>(nullptr, 4, 4, 20, 10, 0x2222, ScreenRect{2, 2, 8, 8});
    linked<TestGump>(nullptr, 0, 0, W, H, 0x3333, ScreenRect{0, 0, W - 4, H});
    for (int32_t start : {0, W * H - (10 * W + 20)}) {
        SCOPED_TRACE(start);
        setStart(start);
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, W, H}, 0);
        EXPECT_EQ(CGumpManager::SavedRectCount(), start == 0 ? 1 : 4) << "one rectangle a piece";
        CGumpManager::DrawAllGumps(ScreenRect{0, 0, 0, 0}, 1);
        EXPECT_TRUE(std::equal(world.begin(), world.end(), BackBuffer.bits)) << "the back buffer holds the world again";
    }
    // A window reaching past the saved part saves its own rectangle.
    setStart(0);
    kvtest::resetGumps();
    linked<TestGump>(nullptr, 0, 0, 20, 20, 0x1111);
    linked<TestGump>(nullptr, 10, 10, 20, 20, 0x2222);
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, W, H}, 0);
    EXPECT_EQ(CGumpManager::SavedRectCount(), 2);
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, 0, 0}, 1);
    EXPECT_TRUE(std::equal(world.begin(), world.end(), BackBuffer.bits));
}

TEST_F(GumpPass, PiecesWithoutPresentAndAnEmptyRectangle) {
    linked<TestGump>(nullptr, 5, 5, 30, 20, 0x1111);
    setStart(W * H - (10 * W + 20));
    // Without the present the gumps stay in the buffer until a present puts the world back.
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, W, H}, 0);
    EXPECT_EQ(target.presents(), 0);
    EXPECT_EQ(BackBuffer.bits[(BackBuffer.start + 6 * W + 6) % (W * H)], 0x1111);
    EXPECT_GT(CGumpManager::SavedRectCount(), 0);
    CGumpManager::DrawAllGumps(ScreenRect{5, 5, 5, 9}, 1); // empty: present and restore only
    EXPECT_EQ(target.presents(), 1);
    EXPECT_EQ(target.frameAt(6, 6), 0x1111);
    EXPECT_TRUE(std::equal(world.begin(), world.end(), BackBuffer.bits));
    // While the back buffer is not made yet nothing is presented.
    CGumpManager::backBufferNotReady = 1;
    CGumpManager::DrawAllGumps(ScreenRect{0, 0, W, H}, 1);
    EXPECT_EQ(target.presents(), 1);
    EXPECT_TRUE(std::equal(world.begin(), world.end(), BackBuffer.bits));
}

} // namespace
