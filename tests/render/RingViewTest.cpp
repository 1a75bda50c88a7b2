#include "render/RingView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A small ring, every start offset: the pieces of a rectangle cover exactly its part inside
// the view, once each, and every surface pixel is the buffer pixel the ring formula names.
TEST(RingView, PiecesCoverTheRectangleAtTheirBufferPlaces) {
    constexpr int W = 16, H = 8, N = W * H;
    std::vector<uint16_t> buffer(N);
    const ScreenRect rects[] = {
        {0, 0, W, H},    // the whole view
        {3, 2, 11, 7},   // inside
        {-4, -3, 5, 4},  // over the top-left edge
        {12, 5, 40, 30}, // over the bottom-right edge
        {5, 3, 6, 4},    // one pixel
        {0, 4, W, 5},    // one whole row
    };
    for (const ScreenRect& rect : rects) {
        for (int32_t start = 0; start < N; ++start) {
            const RingView ring{buffer.data(), W, H, start};
            std::vector<int> covered(N, 0);
            int pieces = 0;
            ring.forEachPiece(rect, [&](const Surface& s, int32_t x, int32_t y) {
                ++pieces;
                ASSERT_EQ(s.pitch, W);
                ASSERT_GT(s.width, 0);
                ASSERT_GT(s.height, 0);
                ASSERT_EQ(s.clip.left, 0);
                ASSERT_EQ(s.clip.top, 0);
                ASSERT_EQ(s.clip.right, s.width);
                ASSERT_EQ(s.clip.bottom, s.height);
                for (int32_t j = 0; j < s.height; ++j)
                    for (int32_t i = 0; i < s.width; ++i) {
                        const ptrdiff_t at = s.row(j) + i - buffer.data();
                        ASSERT_EQ(at, ((y + j) * W + (x + i) + start) % N)
                            << "start " << start << " piece at " << x << "," << y << " pixel " << i << "," << j;
                        ++covered[size_t((y + j) * W + x + i)];
                    }
            });
            EXPECT_LE(pieces, 4);
            for (int32_t py = 0; py < H; ++py)
                for (int32_t px = 0; px < W; ++px) {
                    const bool inside = px >= rect.left && px < rect.right && py >= rect.top && py < rect.bottom;
                    ASSERT_EQ(covered[size_t(py * W + px)], inside ? 1 : 0)
                        << "start " << start << " view pixel " << px << "," << py;
                }
        }
    }
}

TEST(RingView, RunsGiveThePictureInViewOrder) {
    constexpr int W = 16, H = 8, N = W * H;
    std::vector<uint16_t> buffer(N);
    for (int i = 0; i < N; ++i) buffer[size_t(i)] = uint16_t(i);
    for (int32_t start : {0, 1, 37, N - 1}) {
        std::vector<int32_t> order;
        RingView{buffer.data(), W, H, start}.forEachRun([&](const uint16_t* run, int32_t viewIndex, int32_t count) {
            ASSERT_EQ(viewIndex, int32_t(order.size()));
            for (int32_t k = 0; k < count; ++k) order.push_back(run[k]);
        });
        ASSERT_EQ(order.size(), size_t(N)) << start;
        for (int32_t v = 0; v < N; ++v) ASSERT_EQ(order[size_t(v)], (v + start) % N) << "start " << start;
    }
}

TEST(RingView, NoPiecesWithoutPixelsOrArea) {
    int calls = 0;
    auto count = [&](const Surface&, int32_t, int32_t) { ++calls; };
    RingView{nullptr, 16, 8, 5}.forEachPiece({0, 0, 16, 8}, count);
    std::vector<uint16_t> buffer(16 * 8);
    const RingView ring{buffer.data(), 16, 8, 5};
    ring.forEachPiece({4, 4, 4, 8}, count);   // no width
    ring.forEachPiece({16, 0, 20, 8}, count); // right of the view
    EXPECT_EQ(calls, 0);
    // Without pixels the cut is still measured (the dirty list is kept without a buffer).
    int rects = 0;
    RingView{nullptr, 16, 8, 37}.splitAtWrap({0, 0, 16, 8}, [&](const ScreenRect&) { ++rects; });
    EXPECT_EQ(rects, 4);
}

TEST(RingView, MovedShiftsTheStartBothWays) {
    constexpr int W = 16, H = 8, N = W * H;
    const struct {
        int32_t start, dx, dy, moved;
    } cases[] = {
        {0, 0, 0, 0},
        {0, 1, 0, N - 1},         // the picture moves right: view (1, 0) shows what (0, 0) did
        {0, 0, -1, W},            // up a row
        {5, -3, 2, (5 + 3 - 2 * W + N) % N},
        {N - 1, -1, 0, 0},        // over the ring's end
        {7, 3 * W, 5 * H, 87},    // several times round: 7 - (40 * 16 + 48) + 6 * N
    };
    for (const auto& c : cases)
        EXPECT_EQ((RingView{nullptr, W, H, c.start}.moved(c.dx, c.dy).start), c.moved)
            << c.start << " by " << c.dx << "," << c.dy;
}

} // namespace
