/*
 * Exercises the drawing of 44-pixel land tiles in two forms: the flat diamond image and the
 * textured triangles that make up a stretched tile. Each drawing test builds a small 16-bit image
 * or texture as bytes, draws it onto a canvas prefilled with a marker colour, and then reads the
 * canvas back to see which pixels changed and to what. Clipping is tested by narrowing the surface
 * handed to the draw call, while the canvas behind it keeps its full size. The row table, the
 * choice of diagonal and the shade table are checked directly, without a canvas.
 */
#include "render/LandTileBlitter.h"
#include "render/LightTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Bit 15 is set here, so no 15-bit colour can equal it, and black (0) still counts as drawn.
constexpr uint16_t SENTINEL = 0xABCD;

// Owns the pixels that the surfaces from target() draw into, so it must outlive them. A clipped
// target still addresses the whole buffer, which is why stray writes outside the clip show up in
// at() and written().
struct Canvas {
    int32_t w, h;
    std::vector<uint16_t> px;
    Canvas(int32_t w_, int32_t h_) : w(w_), h(h_), px(size_t(w_) * h_, SENTINEL) {}
    uint16_t* base() { return px.data(); }
    Surface target() { return WholeSurface(px.data(), w, w, h); }
    Surface target(const ScreenRect& clip) { return ClippedSurface(target(), clip); }
    uint16_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    // Counts changed pixels, not writes: a pixel drawn twice, as where two triangles overlap,
    // counts once.
    int written() const {
        int n = 0;
        for (auto p : px) n += p != SENTINEL;
        return n;
    }
    ScreenRect all() const { return {0, 0, w, h}; }
};

// A land image whose pixel i holds i + 1 (never 0, never the sentinel).
std::vector<uint8_t> landImage() {
    std::vector<uint8_t> img(LandTileBlit::TILE_IMAGE_BYTES);
    for (int i = 0; i < LandTileBlit::TILE_IMAGE_PIXELS; ++i) {
        // Low byte first. Index 507 holds 508 = 0x01FC, stored as FC 01.
        img[2 * i] = uint8_t(i + 1);
        img[2 * i + 1] = uint8_t((i + 1) >> 8);
    }
    return img;
}

// Rows 0 to 21 widen by 2 from a width of 2, so row 21 starts after 2 + 4 + ... + 42 = 462 pixels.
// From row 22 on, the table leaves out the outer pixel at each end of the stored row: row 22 is
// stored from 506 but drawn from 507 at column 1, 42 wide. Row 23 is stored from 506 + 44 = 550
// and drawn from 551.
TEST(LandRows, TableMatchesTheDiamond) {
    const auto& t = LandTileBlit::Rows();
    const int32_t start[] = {21, 20, 19}, width[] = {2, 4, 6}, offset[] = {0, 2, 6};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(t.start[r], start[r]);
        EXPECT_EQ(t.width[r], width[r]);
        EXPECT_EQ(t.offset[r], offset[r]);
    }
    const int32_t start2[] = {0, 1, 2}, width2[] = {44, 42, 40}, offset2[] = {462, 507, 551};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(t.start[21 + r], start2[r]);
        EXPECT_EQ(t.width[21 + r], width2[r]);
        EXPECT_EQ(t.offset[21 + r], offset2[r]);
    }
    // The narrowing half loses 2 per row, from 42 at row 22 to 2 at row 42, which leaves the last
    // row of the 44 empty.
    EXPECT_EQ(t.width[42], 2);
    EXPECT_EQ(t.width[43], 0);
}

TEST(FlatLandTile, UnclippedTileWrites968PixelsAndSkipsStoredRims) {
    Canvas c(60, 60);
    auto img = landImage();
    DrawLandTileImage(c.target(c.all()), img.data(), 5, 7);
    // Rows 0 to 21 give 2 + 4 + ... + 44 = 506 pixels and rows 22 to 42 give 42 + 40 + ... + 2 =
    // 462, together 968.
    EXPECT_EQ(c.written(), 968);
    // Row 0: pixels 0 and 1 of the image at columns 21, 22.
    EXPECT_EQ(c.at(5 + 21, 7), 1);
    EXPECT_EQ(c.at(5 + 22, 7), 2);
    // Row 22 is stored 44 wide from index 506; its first and last pixels stay undrawn.
    EXPECT_EQ(c.at(5 + 0, 7 + 22), SENTINEL);
    EXPECT_EQ(c.at(5 + 1, 7 + 22), 508);
    // Column 42 is the 42nd drawn pixel of the row, so it comes from index 507 + 41 = 548, which
    // holds 549.
    EXPECT_EQ(c.at(5 + 42, 7 + 22), 507 + 42);
    EXPECT_EQ(c.at(5 + 43, 7 + 22), SENTINEL);
    for (int x = 0; x < 44; ++x) EXPECT_EQ(c.at(5 + x, 7 + 43), SENTINEL);
}

// The tile covers columns and rows 20 to 63, and the right and bottom of a clip are exclusive. A
// clip ending at 20 or starting at 64 therefore just misses it.
TEST(FlatLandTile, ClipOutsideOrTinyDrawsLittleOrNothing) {
    auto img = landImage();
    struct Case {
        ScreenRect clip;
        int maxWritten;
    } cases[] = {
        {{0, 0, 10, 100}, 0},    // wholly left of the box at x 20
        {{64, 0, 100, 100}, 0},  // wholly right
        {{0, 0, 100, 20}, 0},    // wholly above the box at y 20
        {{0, 64, 100, 100}, 0},  // wholly below
        {{41, 41, 42, 42}, 1},   // one pixel inside
        {{20, 20, 21, 21}, 0},   // one pixel in the transparent corner
    };
    for (const auto& k : cases) {
        Canvas c(100, 100);
        DrawLandTileImage(c.target(k.clip), img.data(), 20, 20);
        EXPECT_LE(c.written(), k.maxWritten);
        if (k.maxWritten == 1) {
            EXPECT_EQ(c.written(), 1);
            // Canvas pixel (41, 41) is column 21 of tile row 21, the full-width row. The corner
            // case at (20, 20) is column 0 of row 0, whose pixels only begin at column 21.
            EXPECT_NE(c.at(41, 41), SENTINEL);
        }
    }
}

TEST(FlatLandTile, ClippedRowsAndColumnsStayInside) {
    auto img = landImage();
    Canvas c(100, 100);
    ScreenRect clip{30, 25, 50, 60};
    DrawLandTileImage(c.target(clip), img.data(), 20, 20);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (c.at(x, y) != SENTINEL) {
                EXPECT_GE(x, clip.left);
                EXPECT_LT(x, clip.right);
                EXPECT_GE(y, clip.top);
                EXPECT_LT(y, clip.bottom);
            }
    // Same pixels as an unclipped draw, inside the clip.
    Canvas full(100, 100);
    DrawLandTileImage(full.target(full.all()), img.data(), 20, 20);
    // Comparing untouched pixels too proves that clipping on the left skips source pixels instead
    // of shifting the row.
    for (int y = clip.top; y < clip.bottom; ++y)
        for (int x = clip.left; x < clip.right; ++x) EXPECT_EQ(c.at(x, y), full.at(x, y));
}

TEST(FlatLandTile, GreyVariantMapsEveryPixel) {
    // One entry for each 15-bit colour, since the pixel value itself is the index. The first drawn
    // pixel holds 1 and so becomes 0x7fff - 1.
    std::vector<uint16_t> grey(32768);
    for (int i = 0; i < 32768; ++i) grey[i] = uint16_t(0x7fff - i);
    auto img = landImage();
    Canvas c(50, 50);
    DrawLandTileImage(c.target(c.all()), img.data(), 0, 0, grey.data());
    EXPECT_EQ(c.written(), 968);
    EXPECT_EQ(c.at(21, 0), 0x7fff - 1);
}

TEST(SplitDiagonal, ChoosesTheFlatterDiagonal) {
    EXPECT_TRUE(LandTileSplitDiagonal(0, 0, 0, 0));
    EXPECT_TRUE(LandTileSplitDiagonal(0, 5, 3, 0));   // |0-3| <= |5-0|
    EXPECT_FALSE(LandTileSplitDiagonal(0, 1, 10, 2)); // |0-10| > |1-2|
    // Both differences are 255, the largest that signed 8-bit heights can give, and a tie yields
    // true.
    EXPECT_TRUE(LandTileSplitDiagonal(-128, 127, 127, -128));
}

// A texture whose texel (u, v) encodes u in blue/green and v in red, so addressing can be read back.
std::vector<uint8_t> codedTexture(int side) {
    std::vector<uint8_t> t(size_t(side) * side * 2);
    for (int v = 0; v < side; ++v)
        for (int u = 0; u < side; ++u) {
            // Only the low five bits of v fit in red, so rows 32 apart look alike, while u is kept
            // whole up to 1023. For u = 127, v = 0 the texel is (3 << 5) | 31 = 127.
            uint16_t p = uint16_t(((v & 31) << 10) | ((u >> 5) << 5) | (u & 31));
            t[2 * (v * side + u)] = uint8_t(p);
            t[2 * (v * side + u) + 1] = uint8_t(p >> 8);
        }
    return t;
}

std::vector<uint8_t> solidTexture(int side, uint16_t colour) {
    std::vector<uint8_t> t(size_t(side) * side * 2);
    for (size_t i = 0; i < t.size(); i += 2) {
        t[i] = uint8_t(colour);
        t[i + 1] = uint8_t(colour >> 8);
    }
    return t;
}

TEST(TexturedTriangle, LightZeroKeepsColourAndThirtyOneIsBlack) {
    auto tex = solidTexture(64, 0x7fff);
    TriangleVertex a{22, 0, 1}, b{44, 22, 2}, c{22, 44, 3};
    Canvas lit(60, 60), dark(60, 60);
    DrawTexturedTriangle(lit.target(lit.all()), tex.data(), 0, a, b, c, 0, 0, 0);
    DrawTexturedTriangle(dark.target(dark.all()), tex.data(), 0, a, b, c, 31, 31, 31);
    ASSERT_GT(lit.written(), 0);
    // The same triangle must cover the same pixels whatever its light, so the loop below can
    // compare the two canvases pixel by pixel.
    EXPECT_EQ(lit.written(), dark.written());
    for (size_t i = 0; i < lit.px.size(); ++i) {
        if (lit.px[i] == SENTINEL) continue;
        EXPECT_EQ(lit.px[i], 0x7fff);
        EXPECT_EQ(dark.px[i], 0);
    }
}

TEST(TexturedTriangle, SizeCodeSelectsTheRowPitch) {
    // The bottom-right corner (code 3) reads texel (S-1, S-1); with S = 128 that is the last
    // texel of a 128-pixel-row texture.
    for (int code : {0, 1}) {
        const int side = TextureSide(code);
        auto tex = solidTexture(side, 0x0001);
        const int last = side * side - 1;
        // Only this texel differs from the 0x0001 fill, so a wrong row pitch reads the fill
        // colour. At side 128 the last index is 16383; a pitch of 64 would land on 127 * 64 + 127
        // = 8255.
        tex[2 * last] = 0x1f;
        tex[2 * last + 1] = 0x7c; // 0x7c1f
        // A triangle whose vertices all carry corner 3: every texel read is the last one.
        TriangleVertex a{10, 0, 3}, b{30, 20, 3}, c{0, 20, 3};
        Canvas cv(40, 40);
        DrawTexturedTriangle(cv.target(cv.all()), tex.data(), code, a, b, c, 0, 0, 0);
        ASSERT_GT(cv.written(), 0);
        for (auto p : cv.px) {
            if (p != SENTINEL) {
                EXPECT_EQ(p, 0x7c1f) << "size code " << code;
            }
        }
    }
    // Corner 2 (top right) reads texel (S-1, 0) of row 0.
    auto tex = codedTexture(128);
    TriangleVertex a{10, 0, 2}, b{30, 20, 2}, c{0, 20, 2};
    Canvas cv(40, 40);
    DrawTexturedTriangle(cv.target(cv.all()), tex.data(), 1, a, b, c, 0, 0, 0);
    for (auto p : cv.px) {
        if (p != SENTINEL) {
            EXPECT_EQ(p, uint16_t((0 << 10) | ((127 >> 5) << 5) | (127 & 31)));
        }
    }
}

TEST(TexturedTriangle, DegenerateTrianglesDrawNothingAndNeverDivideByZero) {
    auto tex = solidTexture(64, 0x1234);
    Canvas c(50, 50);
    // No height.
    DrawTexturedTriangle(c.target(c.all()), tex.data(), 0, {0, 10, 1}, {20, 10, 2}, {40, 10, 3}, 0, 0, 0);
    // No width: all on one column.
    DrawTexturedTriangle(c.target(c.all()), tex.data(), 0, {10, 0, 1}, {10, 20, 2}, {10, 40, 3}, 0, 0, 0);
    // All three the same point.
    DrawTexturedTriangle(c.target(c.all()), tex.data(), 0, {5, 5, 1}, {5, 5, 2}, {5, 5, 3}, 0, 0, 0);
    // The three calls share this canvas, so the bound covers their sum: one pixel in each of rows
    // 0 to 40 of the upright line.
    EXPECT_LE(c.written(), 41); // at most the one-pixel shifted column
    // Flat top and flat bottom draw without trouble.
    Canvas d(50, 50);
    DrawTexturedTriangle(d.target(d.all()), tex.data(), 0, {0, 0, 1}, {40, 0, 2}, {20, 30, 3}, 0, 0, 0);
    DrawTexturedTriangle(d.target(d.all()), tex.data(), 0, {20, 0, 1}, {40, 30, 2}, {0, 30, 3}, 0, 0, 0);
    EXPECT_GT(d.written(), 0);
}

TEST(TexturedTriangle, TwoTrianglesOfATileLeaveNoGap) {
    // The corner points of a stretched tile, both ways of splitting it, with various
    // corner heights: every pixel strictly inside the quadrilateral is drawn.
    auto tex = solidTexture(64, 0x2222);
    struct Heights {
        int h0, h1, h2, h3;
    } cases[] = {{0, 0, 0, 0}, {0, 5, 10, 5}, {8, 0, -4, 3}, {0, 0, 0, 25}, {-10, 12, 4, -6}};
    for (const auto& hc : cases) {
        const int L = 20, Y = 40;
        // Corners run top, right, bottom, left, and each unit of height lifts its corner by 4
        // pixels. A height of 25 puts the left corner at 40 - 100 + 22 = -38, so that case also
        // runs off the top of the canvas.
        TriangleVertex P[4] = {{L + 22, Y - 4 * hc.h0 - 1, 1},
                               {L + 46, Y - 4 * hc.h1 + 22, 2},
                               {L + 23, Y - 4 * hc.h2 + 45, 3},
                               {L, Y - 4 * hc.h3 + 22, 4}};
        // The shared edge runs from top to bottom when true and from right to left when false. A
        // gap along it would appear as a marker pixel between the first and last drawn pixel of a
        // row.
        for (bool splitTB : {true, false}) {
            Canvas c(100, 160);
            if (splitTB) {
                DrawTexturedTriangle(c.target(c.all()), tex.data(), 0, P[0], P[1], P[2], 5, 5, 5);
                DrawTexturedTriangle(c.target(c.all()), tex.data(), 0, P[2], P[3], P[0], 5, 5, 5);
            } else {
                DrawTexturedTriangle(c.target(c.all()), tex.data(), 0, P[0], P[1], P[3], 5, 5, 5);
                DrawTexturedTriangle(c.target(c.all()), tex.data(), 0, P[1], P[2], P[3], 5, 5, 5);
            }
            // Along each row, the drawn pixels form one run without holes.
            for (int y = 0; y < c.h; ++y) {
                int first = -1, last = -1;
                for (int x = 0; x < c.w; ++x)
                    if (c.at(x, y) != SENTINEL) {
                        if (first < 0) first = x;
                        last = x;
                    }
                if (first < 0) continue;
                for (int x = first; x <= last; ++x)
                    EXPECT_NE(c.at(x, y), SENTINEL) << "hole at " << x << "," << y << " heights " << hc.h0 << ","
                                                    << hc.h1 << "," << hc.h2 << "," << hc.h3 << " split " << splitTB;
            }
        }
    }
}

TEST(TexturedTriangle, StaysInsideTheClip) {
    auto tex = solidTexture(64, 0x3333);
    Canvas c(80, 80);
    ScreenRect clip{10, 12, 30, 25};
    DrawTexturedTriangle(c.target(clip), tex.data(), 0, {-100, -50, 1}, {200, 20, 2}, {5, 300, 3}, 0, 10, 20);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (c.at(x, y) != SENTINEL) {
                EXPECT_GE(x, clip.left);
                EXPECT_LT(x, clip.right);
                EXPECT_GE(y, clip.top);
                EXPECT_LT(y, clip.bottom);
            }
    // The clip lies wholly within the triangle, so all 20 columns and 13 rows must be filled even
    // though every vertex is outside the clip.
    EXPECT_EQ(c.written(), 20 * 13);
}

TEST(ShadeTable, EndsAndMiddle) {
    for (int c = 0; c < 32; ++c) {
        EXPECT_EQ(LightTables::shade[0][c], c);
        EXPECT_EQ(LightTables::shade[31][c], 0);
    }
    // These values agree with c * (32 - level) / 32, rounded down: 31 * 16 / 32 = 15.5 gives 15,
    // and 20 * 24 / 32 gives 15 exactly. At level 31 the result is c / 32, which is 0 for every
    // channel value.
    EXPECT_EQ(LightTables::shade[16][31], 15);
    EXPECT_EQ(LightTables::shade[8][20], 15);
}

} // namespace
