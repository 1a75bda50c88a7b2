// Composing faces from gump-art families, pixel by pixel against references worked out
// from the art as written: tiling, the nine pieces and their runs, missing pieces, the
// ornaments under a scripted random source (spacing, impossible layouts), the three-piece
// bar, and highlighting through a mask pair, clipped to the bitmap.
#include "platform/Random.h"
#include "render/GraphicManager.h"
#include "support/ui/ControlData.h"
#include "ui/GumpCompose.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr int32_t TILE = 9000;        // 30 x 30
constexpr int32_t NINE = 9100;        // corners 4, edges 8, no ornaments
constexpr int32_t NO_TOP = 9200;      // only the top-left corner and pieces below the top edge
constexpr int32_t NO_CENTRE = 9300;   // every piece but the centre
constexpr int32_t ORNATE = 9400;      // corners 4, edges 8, ornaments 12 x 8 and 8 x 12
constexpr int32_t CRAMPED = 9500;     // a top ornament pair of widths 100 and 10
constexpr int32_t BAR = 9600;         // caps 5, middle 7, height 6
constexpr int32_t MASK = 9700;        // masks 4 x 3 with their middle third transparent

void arts(kvtest::GumpArtWriter& w) {
    w.addReadable(TILE, 30, 30);
    w.addNinePiece(NINE, {4, 8});
    w.addNinePiece(NO_TOP, {4, 8});
    w.addNinePiece(NO_CENTRE, {4, 8});
    w.addNinePiece(ORNATE, {4, 8}, true);
    w.addNinePiece(CRAMPED, {4, 8});
    w.addReadable(CRAMPED + 11, 100, 8);
    w.addReadable(CRAMPED + 12, 10, 8);
    w.addThreePieceBar(BAR, 5, 7, 6);
    w.addReadable(MASK, 4, 3, true);
    w.addReadable(MASK + 1, 4, 3, true);
}

// Which pieces the writer is told to forget (written as no record).
void holes(kvtest::GumpArtWriter& w) {
    arts(w);
    w.setRaw(NO_TOP + 1, -1, -1, 0);
    w.setRaw(NO_CENTRE + 4, -1, -1, 0);
}

constexpr uint16_t BG = 0x1234;

struct Bitmap {
    FrameBitmap b;
    Bitmap(int32_t w, int32_t h, uint16_t fill = 0) : b(w, h, w + 3) { std::fill(b.pixels.begin(), b.pixels.end(), fill); }
    uint16_t at(int32_t x, int32_t y) const { return b.at(x, y); }
};

// A scripted random source: the listed values, then 0 for ever.
std::vector<uint32_t> g_script;
size_t g_next = 0;
uint32_t scripted() { return g_next < g_script.size() ? g_script[g_next++] : 0; }

class Compose : public ::testing::Test {
protected:
    void SetUp() override {
        g_script.clear();
        g_next = 0;
        plat::setRandomSource(scripted);
    }
    void TearDown() override { plat::setRandomSource(nullptr); }
    kvtest::ControlData data{holes};

    uint16_t art(int32_t id, int32_t x, int32_t y) const { return data.artPixel(id, x, y); }

    // Every pixel of the bitmap (and of its row padding, which must stay as it was).
    void expectPixels(const Bitmap& bm, const std::function<uint16_t(int32_t, int32_t)>& want, uint16_t pad) {
        int32_t wrong = 0;
        for (int32_t y = 0; y < bm.b.height; ++y)
            for (int32_t x = 0; x < bm.b.pitch; ++x) {
                const uint16_t expected = x < bm.b.width ? want(x, y) : pad;
                if (bm.at(x, y) != expected && wrong++ < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << bm.at(x, y) << ", want " << expected;
            }
    }

    // The nine-piece reference of family a (corners 4, edges 8) over a W x H bitmap.
    uint16_t ninePixel(int32_t a, int32_t W, int32_t H, int32_t x, int32_t y) const {
        const int32_t col = x < 4 ? 0 : x >= W - 4 ? 2 : 1, row = y < 4 ? 0 : y >= H - 4 ? 2 : 1;
        const int32_t ax = col == 0 ? x : col == 2 ? x - (W - 4) : (x - 4) % 8;
        const int32_t ay = row == 0 ? y : row == 2 ? y - (H - 4) : (y - 4) % 8;
        return art(a + row * 3 + col, ax, ay);
    }
};

TEST_F(Compose, TileCoversTheBitmapWithClippedCopiesAtTheEdges) {
    Bitmap bm(100, 70, 0);
    TileGumpArt(TILE, bm.b);
    expectPixels(bm, [&](int32_t x, int32_t y) { return art(TILE, x % 30, y % 30); }, 0);
    Bitmap empty(10, 0);
    TileGumpArt(TILE, empty.b);
    Bitmap missing(10, 10, BG);
    TileGumpArt(NO_CENTRE + 4, missing.b); // a zero-size art ends its run at once
    expectPixels(missing, [](int32_t, int32_t) { return BG; }, BG);
}

TEST_F(Compose, NinePiecesInPlace) {
    const struct {
        int32_t w, h;
    } sizes[] = {{30, 22}, {8, 8}, {9, 13}, {64, 33}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
        Bitmap bm(s.w, s.h, 0);
        FillNinePieceBackground(NINE, bm.b, 0);
        expectPixels(bm, [&](int32_t x, int32_t y) { return ninePixel(NINE, s.w, s.h, x, y); }, 0);
        // The frame form, placed inside a larger bitmap.
        Bitmap framed(s.w + 10, s.h + 6, BG);
        DrawNinePieceFrame(7, 2, s.w, s.h, NINE, framed.b, 1);
        expectPixels(framed, [&](int32_t x, int32_t y) {
            const bool in = x >= 7 && y >= 2 && x < 7 + s.w && y < 2 + s.h;
            return in ? ninePixel(NINE, s.w, s.h, x - 7, y - 2) : BG;
        }, BG);
    }
    // A frame reaching past the bitmap is cut at its border.
    Bitmap cut(20, 20, BG);
    DrawNinePieceFrame(10, 10, 30, 30, NINE, cut.b, 1);
    expectPixels(cut, [&](int32_t x, int32_t y) {
        return x >= 10 && y >= 10 ? ninePixel(NINE, 30, 30, x - 10, y - 10) : BG;
    }, BG);
}

TEST_F(Compose, MissingPiecesEndTheirRuns) {
    Bitmap noTop(40, 30, 0);
    FillNinePieceBackground(NO_TOP, noTop.b, 0);
    expectPixels(noTop, [&](int32_t x, int32_t y) { return x < 4 && y < 4 ? art(NO_TOP, x, y) : uint16_t(0); }, 0);
    Bitmap noCentre(40, 30, 0);
    FillNinePieceBackground(NO_CENTRE, noCentre.b, 0);
    expectPixels(noCentre, [&](int32_t x, int32_t y) {
        const bool centre = x >= 4 && x < 36 && y >= 4 && y < 26;
        return centre ? uint16_t(0) : ninePixel(NO_CENTRE, 40, 30, x, y);
    }, 0);
    Bitmap none(40, 30, BG);
    FillNinePieceBackground(20000, none.b, 0); // no piece at all
    FillNinePieceBackground(INT32_MAX, none.b, 0); // a family whose pieces would pass the id range
    DrawNinePieceFrame(0, 0, 40, 30, INT32_MAX - 10, none.b, 0);
    DrawThreePieceBar(20000, none.b);
    HighlightThroughMask(0, 0, 40, 20000, none.b);
    expectPixels(none, [](int32_t, int32_t) { return BG; }, BG);
}

TEST_F(Compose, OrnamentsKeepTheirDistance) {
    // Top: the first at 10 + 0; the second drawn again while closer than 12 + 10 (at 15
    // and 25), then taken at 10 + 50. Bottom: 10 + 100 and 10 + 20. Left and right: every
    // value 0 puts both at 10, which never fits: the first is drawn alone.
    g_script = {0, 5, 15, 50, 100, 20};
    Bitmap bm(200, 150, 0);
    FillNinePieceBackground(ORNATE, bm.b, 0);
    EXPECT_EQ(g_next, g_script.size());
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            ASSERT_EQ(bm.at(10 + x, y), art(ORNATE + 11, x, y));
            ASSERT_EQ(bm.at(60 + x, y), art(ORNATE + 12, x, y));
            ASSERT_EQ(bm.at(110 + x, 142 + y), art(ORNATE + 17, x, y));
            ASSERT_EQ(bm.at(30 + x, 142 + y), art(ORNATE + 18, x, y));
            // Sideways pieces are 8 x 12: the first left and right ones at y 10.
            ASSERT_EQ(bm.at(y, 10 + x), art(ORNATE + 13, y, x));
            ASSERT_EQ(bm.at(192 + y, 10 + x), art(ORNATE + 15, y, x));
        }
    // Where the second side ornaments would have lain: the edges only.
    for (int32_t y = 22; y < 30; ++y) EXPECT_EQ(bm.at(0, y), ninePixel(ORNATE, 200, 150, 0, y));
    // Too small for any pair (12 + 12 + 80 is not below 100 or 103).
    g_script.clear();
    g_next = 0;
    Bitmap small(104, 103, 0);
    FillNinePieceBackground(ORNATE, small.b, 0);
    EXPECT_EQ(g_next, 0u);
    expectPixels(small, [&](int32_t x, int32_t y) { return ninePixel(ORNATE, 104, 103, x, y); }, 0);
}

TEST_F(Compose, ImpossibleOrnamentLayoutDrawsTheFirstAlone) {
    // 100 + 10 + 80 < 191, yet no second place is ever 110 away from a first at 80.
    g_script = {70};
    Bitmap bm(191, 40, 0);
    FillNinePieceBackground(CRAMPED, bm.b, 0);
    for (int32_t x = 0; x < 100; ++x) ASSERT_EQ(bm.at(80 + x, 3), art(CRAMPED + 11, x, 3));
    for (int32_t x = 4; x < 80; ++x) ASSERT_EQ(bm.at(x, 3), ninePixel(CRAMPED, 191, 40, x, 3));
}

TEST_F(Compose, ThreePieceBar) {
    const int32_t widths[] = {30, 17, 10};
    for (int32_t W : widths) {
        Bitmap bm(W, 9, BG);
        DrawThreePieceBar(BAR, bm.b);
        expectPixels(bm, [&](int32_t x, int32_t y) {
            if (y >= 6) return BG;
            if (x >= W - 5) return art(BAR + 2, x - (W - 5), y);
            if (x < 5) return art(BAR, x, y);
            return art(BAR + 1, (x - 5) % 7, y);
        }, BG);
    }
}

TEST_F(Compose, HighlightBlendsThroughTheMasksAndStaysInTheBitmap) {
    auto lit = [](uint16_t p) { return uint16_t(((p >> 1) & 0x3def) + 0x3def); };
    EXPECT_EQ(HighlightPixel(0x7fff), lit(0x7fff));
    EXPECT_EQ(HighlightPixel(0), 0x3def);
    const struct {
        int32_t x, y, width;
    } cases[] = {{2, 1, 20}, {2, 1, 8}, {-3, -1, 20}, {10, 4, 500}, {-1000, 0, 2000}, {0, 9, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " width " << c.width);
        Bitmap bm(24, 6, BG);
        HighlightThroughMask(c.x, c.y, c.width, MASK, bm.b);
        const int32_t middle = c.width - 8;
        expectPixels(bm, [&](int32_t x, int32_t y) {
            const int32_t r = y - c.y, col = x - c.x;
            if (r < 0 || r >= 3 || col < 0) return BG;
            if (col < 4) return art(MASK, col, r) ? lit(BG) : BG;
            if (col < 4 + middle) return lit(BG);
            if (col < 8 + middle) return art(MASK + 1, col - 4 - middle, r) ? lit(BG) : BG;
            return BG;
        }, BG);
    }
}

} // namespace
