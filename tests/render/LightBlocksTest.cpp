/*
 * These tests pin how 16-bit pixels are darkened by an ambient level and brightened again by light
 * sources. The first ones check the small lookups: graphic number to light class, class and
 * strength to a darkness cut per channel, ambient level, and shape placement. The rest run
 * LightRect over pixels held in memory and compare single pixels or whole images with values
 * worked out from the shade rule or the shade table. Each source passed to it joins a rectangle, a
 * signed byte shape of the same size and a class. The shapes are held by pointer, so their vectors
 * must outlive the LightRect call.
 */
#include "render/LightBlocks.h"
#include "render/LightTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace LightBlocks;

namespace {

// Several cases are close neighbours with different classes, such as 2580 and 2581, or 6224, 6225
// and 6227, so a range stretched by one number shows up.
TEST(LightClass, ByGraphic) {
    struct Case {
        int32_t graphic;
        LightClass cls;
    } cases[] = {
        {4012, LIGHT_30},  {4017, LIGHT_60},  {5703, LIGHT_61},  {6587, LIGHT_40},  {7979, LIGHT_40},
        {2555, LIGHT_30},  {2580, LIGHT_30},  {2581, LIGHT_WHITE}, {2850, LIGHT_WHITE}, {3553, LIGHT_31},
        {6224, LIGHT_61},  {6225, LIGHT_WHITE}, {6227, LIGHT_61}, {6570, LIGHT_WHITE}, {6571, LIGHT_60},
        {7885, LIGHT_1},   {8148, LIGHT_2},   {3948, LIGHT_2},   {3629, LIGHT_62},  {3635, LIGHT_40},
        {3676, LIGHT_6},   {4846, LIGHT_31},  {4941, LIGHT_31},  {12394, LIGHT_31}, {13420, LIGHT_31},
        {13639, LIGHT_31}, {14612, LIGHT_1},  {14633, LIGHT_1},  {14692, LIGHT_6},  {14693, LIGHT_WHITE},
        {14714, LIGHT_6},  {14751, LIGHT_31}, {15874, LIGHT_1},  {15930, LIGHT_31}, {1, LIGHT_WHITE},
    };
    for (const auto& c : cases) EXPECT_EQ(LightClassOf(c.graphic), c.cls) << c.graphic;
}

// The cut need not be in proportion to the strength: LIGHT_30 turns 14 into 31 red and 15 green,
// but 3 into only 4 and 2.
TEST(LightClass, SubtractionPerChannel) {
    struct Case {
        LightClass cls;
        int32_t v;
        int32_t r, g, b;
    } cases[] = {
        {LIGHT_WHITE, 20, 20, 20, 20}, {LIGHT_1, 31, 0, 28, 0},  {LIGHT_2, 9, 4, 4, 9},    {LIGHT_6, 31, 8, 0, 28},
        {LIGHT_30, 14, 31, 15, 0},     {LIGHT_30, 3, 4, 2, 0},   {LIGHT_31, 20, 6, 3, 0},  {LIGHT_40, 7, 7, 0, 0},
        {LIGHT_60, 16, 1, 1, 0},       {LIGHT_61, 31, 27, 27, 0}, {LIGHT_62, 25, 15, 15, 15},
        // Bytes outside 0..31 are taken as the nearest end.
        {LIGHT_WHITE, -5, 0, 0, 0},    {LIGHT_62, 100, 27, 27, 27},
    };
    for (const auto& c : cases) {
        int32_t out[3];
        ClassSubtraction(c.cls, c.v, out);
        EXPECT_EQ(out[0], c.r) << c.cls << " v " << c.v;
        EXPECT_EQ(out[1], c.g) << c.cls << " v " << c.v;
        EXPECT_EQ(out[2], c.b) << c.cls << " v " << c.v;
    }
}

// By day the level is g less p, held to 0..31: 10 and 4 give 6, 40 gives 31, and 3 and 9 give 0.
// At night with p 0 the result jumps, 12 staying 12 while 13 already gives 24. A ghost gets 0 by
// day and by night.
TEST(Ambient, LevelsAndNightCurve) {
    struct Case {
        int32_t g, p;
        bool night, ghost;
        int32_t level;
    } cases[] = {
        {0, 0, false, false, 0},   {10, 0, false, false, 10}, {10, 4, false, false, 6}, {40, 0, false, false, 31},
        {3, 9, false, false, 0},   {20, 0, true, false, 24},  {12, 0, true, false, 12}, {13, 0, true, false, 24},
        {14, 12, true, false, 2},  {16, 11, true, false, 10}, {13, 20, true, false, 0},
        {20, 0, true, true, 0},    {31, 0, false, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmbientDarkness(c.g, c.p, c.night, c.ghost), c.level) << c.g << "," << c.p << "," << c.night;
}

// Half of the odd width 41 is rounded down to 20, so left is 100 - 20 = 80 and right, which is
// exclusive, is 80 + 41 = 121. The top is 200 less half the height less a raise of 22, which is
// 163.
TEST(ShapeRect, CentredWithTheRaise) {
    ScreenRect r = ShapeRect(100, 200, 41, 30);
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.right, 121);
    EXPECT_EQ(r.top, 200 - 15 - 22);
    EXPECT_EQ(r.bottom, r.top + 30);
}

// Owns a row-by-row image with no padding, so the pitch equals the width. The surface it hands out
// writes straight into px, which is why the tests can read results back through at(); at() does no
// bounds check.
struct Pixels {
    int32_t w, h;
    std::vector<uint16_t> px;
    Pixels(int32_t w_, int32_t h_, uint16_t fill) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
    uint16_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    Surface surface(const ScreenRect& clip) { return ClippedSurface(WholeSurface(px.data(), w, w, h), clip); }
};

TEST(LightRect, AmbientDarkensEveryPixelOfTheRectOnly) {
    Pixels p(200, 120, 0x7fff);
    ScreenRect rect{10, 5, 150, 100}; // several blocks, ragged at the right and bottom
    LightRect(p.surface(rect), 0, 0, 16, nullptr, 0, true, false);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            // Right and bottom are exclusive. At level 16 a full channel becomes 31 * 16 / 32 =
            // 15, and 15 in all three channels is 0x3def.
            bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            EXPECT_EQ(p.at(x, y), inside ? 0x3def : 0x7fff) << x << "," << y;
        }
}

TEST(LightRect, SourcesCutTheDarknessPlainAndColoured) {
    // A 20 x 10 shape of strength 10 over pixels of white, ambient 31.
    std::vector<int8_t> shape(20 * 10, 10);
    LightSourceBox s;
    s.rect = {50, 40, 70, 50};
    s.shape = {20, 10, shape.data()};
    s.cls = LIGHT_WHITE;
    for (bool coloured : {false, true}) {
        Pixels p(128, 96, 0x7fff);
        LightRect(p.surface({0, 0, 128, 96}), 0, 0, 31, &s, 1, coloured, false);
        // Strength 10 leaves 31 - 10 = 21 of the darkness, so a channel is 31 * (32 - 21) / 32 =
        // 10. Multiplying by 0x421 copies that value into all three 5-bit channels.
        const uint16_t lit = uint16_t((31 * 11 / 32) * 0x421); // level 21
        // One pixel left of the shape the full darkness 31 remains, and 31 * 1 / 32 rounds down to
        // 0.
        EXPECT_EQ(p.at(49, 45), 0);
        EXPECT_EQ(p.at(50, 40), lit);
        EXPECT_EQ(p.at(69, 49), lit); // crosses the block edge at x 64 and y 48
        EXPECT_EQ(p.at(64, 48), lit);
        EXPECT_EQ(p.at(70, 45), 0);
    }
    // Overlapping sources add up in the plain pass until the darkness reaches 0, never below.
    std::vector<int8_t> strong(20 * 10, 20);
    LightSourceBox two[3] = {s, s, s};
    // Three strengths of 20 would take 60 from a darkness of 31. Held at 0, that leaves the pixel
    // exactly as it was.
    for (auto& t : two) t.shape.data = strong.data();
    Pixels p(128, 96, 0x4210);
    LightRect(p.surface({0, 0, 128, 96}), 0, 0, 31, two, 3, false, false);
    EXPECT_EQ(p.at(60, 45), 0x4210);
    // Negative strengths never push the darkness above 31.
    std::vector<int8_t> neg(20 * 10, -100);
    LightSourceBox n = s;
    n.shape.data = neg.data();
    Pixels q(128, 96, 0x7fff);
    // In the plain pass a negative strength deepens the darkness: 10 + 100 is held at 31, which
    // gives black. Were the byte ignored, level 10 would leave 21 in each channel.
    LightRect(q.surface({0, 0, 128, 96}), 0, 0, 10, &n, 1, false, false);
    EXPECT_EQ(q.at(60, 45), 0);
}

TEST(LightRect, ColouredClassTintsChannels) {
    std::vector<int8_t> shape(8 * 8, 31);
    LightSourceBox s;
    s.rect = {0, 0, 8, 8};
    s.shape = {8, 8, shape.data()};
    s.cls = LIGHT_40; // only red darkness is taken
    Pixels p(16, 16, 0x7fff);
    // LIGHT_40 at strength 31 takes all the red darkness and none of the green or blue, so only
    // red survives at (3, 3). Pixel (12, 12) lies outside the 8 x 8 shape and stays black.
    LightRect(p.surface({0, 0, 16, 16}), 0, 0, 31, &s, 1, true, false);
    EXPECT_EQ(p.at(3, 3), 0x7c00);
    EXPECT_EQ(p.at(12, 12), 0);
    // A white source under it in the same block: the channels part only where the tinted
    // one reaches; beside it the white light alone.
    std::vector<int8_t> white(16 * 16, 5);
    LightSourceBox both[2];
    // The class is left at its default here, and the grey expected at (12, 12) relies on that
    // default being white.
    both[0].rect = {0, 0, 16, 16};
    both[0].shape = {16, 16, white.data()};
    both[1] = s;
    Pixels q(16, 16, 0x7fff);
    LightRect(q.surface({0, 0, 16, 16}), 0, 0, 31, both, 2, true, false);
    const uint16_t grey = uint16_t(LightTables::shade[26][31] * 0x421);
    // Red has 5 + 31 taken from it and is held at no darkness, so it stays full. The mask 0x3ff
    // keeps green and blue from the white light alone, at level 31 - 5 = 26.
    EXPECT_EQ(q.at(3, 3), uint16_t(0x7c00 | (grey & 0x3ff)));
    EXPECT_EQ(q.at(12, 12), grey);
}

// Every colour through every level, on both paths (blocks no light reaches, and lit blocks
// with their darkness per channel), packed 5-5-5 and 5-6-5: each channel as the shade table
// has it.
TEST(LightRect, EveryColourIsShadedAsTheShadeTableSays) {
    constexpr int32_t W = 256, H = 128; // every 15-bit colour once
    // Green has five bits in both formats; in 5-6-5 it is moved up one place and the lowest green
    // bit stays 0.
    auto pack = [](int32_t r, int32_t g, int32_t b, bool use565) {
        return use565 ? uint16_t((r << 11) | (g << 6) | b) : uint16_t((r << 10) | (g << 5) | b);
    };
    // Each pixel's index is its original colour, as everyColour lays them out, so the expected
    // value can be built from the index alone. Checking stops after five wrong pixels to keep a
    // broken table from flooding the log.
    auto check = [&](const Pixels& p, const int32_t level[3], bool use565) {
        int32_t wrong = 0;
        for (int32_t c = 0; c < W * H && wrong < 5; ++c) {
            const uint16_t want = pack(LightTables::shade[level[0]][(c >> 10) & 31], LightTables::shade[level[1]][(c >> 5) & 31],
                                       LightTables::shade[level[2]][c & 31], use565);
            if (p.px[size_t(c)] != want) {
                ++wrong;
                ADD_FAILURE() << "colour " << c << ": " << p.px[size_t(c)] << " for " << want;
            }
        }
    };
    auto everyColour = [] {
        Pixels p(W, H, 0);
        for (int32_t c = 0; c < W * H; ++c) p.px[size_t(c)] = uint16_t(c);
        return p;
    };
    std::vector<int8_t> shape(size_t(W) * H);
    for (bool use565 : {false, true})
        for (int32_t v = 0; v < 32; ++v) {
            SCOPED_TRACE(testing::Message() << "level/strength " << v << (use565 ? " 5-6-5" : " 5-5-5"));
            Pixels p = everyColour();
            LightRect(p.surface({0, 0, W, H}), 0, 0, v, nullptr, 0, true, use565);
            const int32_t uniform[3] = {v, v, v};
            check(p, uniform, use565);
            std::fill(shape.begin(), shape.end(), int8_t(v));
            for (LightClass cls : {LIGHT_WHITE, LIGHT_40, LIGHT_1, LIGHT_6})
                for (bool coloured : {false, true}) {
                    // The plain pass is run with the white class only, which leaves five runs for
                    // each strength and format.
                    if (!coloured && cls != LIGHT_WHITE) continue;
                    LightSourceBox s;
                    s.rect = {0, 0, W, H};
                    s.shape = {W, H, shape.data()};
                    s.cls = cls;
                    Pixels q = everyColour();
                    LightRect(q.surface({0, 0, W, H}), 0, 0, 31, &s, 1, coloured, use565);
                    int32_t take[3];
                    ClassSubtraction(coloured ? cls : LIGHT_WHITE, v, take);
                    // The sources start from full darkness, so the level left is 31 less the cut.
                    // LIGHT_1 at strength 31 cuts 0, 28 and 0, leaving levels 31, 3 and 31.
                    const int32_t level[3] = {31 - take[0], 31 - take[1], 31 - take[2]};
                    check(q, level, use565);
                }
        }
}

// A source given its shape's takes lights exactly as one looked up byte by byte, for shape
// bytes of every value (negative ones too) and every tinting class.
TEST(LightRect, ShapeTakesLightAsTheLookUpDoes) {
    constexpr int32_t SW = 32, SH = 16;
    std::vector<int8_t> shape(size_t(SW) * SH);
    // Since 7 is odd, the products step through all 256 byte values before repeating, so the 512
    // bytes hold each value twice.
    for (size_t i = 0; i < shape.size(); ++i) shape[i] = int8_t(i * 7 + 3);
    for (LightClass cls : {LIGHT_WHITE, LIGHT_1, LIGHT_2, LIGHT_6, LIGHT_30, LIGHT_31, LIGHT_40, LIGHT_60, LIGHT_61, LIGHT_62}) {
        SCOPED_TRACE(int(cls));
        LightSourceBox s;
        s.rect = {50, 40, 50 + SW, 40 + SH}; // across the block edge at x 64
        s.shape = {SW, SH, shape.data()};
        s.cls = cls;
        Pixels looked(128, 96, 0x7fff);
        // This run must come before the takes are attached below, or both images would be made the
        // same way and the comparison would prove nothing.
        LightRect(looked.surface({0, 0, 128, 96}), 0, 0, 31, &s, 1, true, false);
        std::vector<uint8_t> takes[3];
        ShapeTakes(s.shape, cls, takes);
        // The source only points at the three channel buffers, so takes has to stay alive and
        // unresized until the second LightRect call is done.
        for (int ch = 0; ch < 3; ++ch) s.take[ch] = takes[ch].data();
        Pixels taken(128, 96, 0x7fff);
        LightRect(taken.surface({0, 0, 128, 96}), 0, 0, 31, &s, 1, true, false);
        EXPECT_EQ(taken.px, looked.px);
    }
}

// In the coloured pass a white source's shape byte, read as signed, takes its value held to
// 0 .. 31 from every channel's darkness: each byte value, in a block of white light only and in
// one that a tinted source also reaches (three planes).
TEST(LightRect, AWhiteShapeByteTakesItsValueHeldTo0To31) {
    std::vector<int8_t> bytes(256), none(4, 0);
    for (int32_t i = 0; i < 256; ++i) bytes[size_t(i)] = int8_t(i);
    LightSourceBox sources[2];
    sources[0].rect = {0, 0, 16, 16};
    sources[0].shape = {16, 16, bytes.data()};
    sources[0].cls = LIGHT_WHITE;
    // Its strength is 0, so it lights nothing; it is there only to bring a tinted class into the
    // block when count is 2.
    sources[1].rect = {40, 0, 42, 2}; // the same block, other pixels
    sources[1].shape = {2, 2, none.data()};
    sources[1].cls = LIGHT_1;
    for (int32_t count : {1, 2}) {
        SCOPED_TRACE(count);
        Pixels p(64, 16, 0x7fff);
        LightRect(p.surface({0, 0, 64, 16}), 0, 0, 31, sources, count, true, false);
        for (int32_t i = 0; i < 256; ++i) {
            // Byte 20 leaves level 11 and a channel of 31 * 21 >> 5 = 20. Byte 200 reads as -56,
            // is held at 0 and leaves black, while byte 100 is held at 31 and leaves white.
            const int32_t l = 31 - std::clamp<int32_t>(int8_t(i), 0, 31);
            const uint16_t c = uint16_t((31 * (32 - l)) >> 5);
            EXPECT_EQ(p.at(i % 16, i / 16), uint16_t((c << 10) | (c << 5) | c)) << "byte " << i;
        }
    }
}

// At level 0 the colours do not change, but a 5-6-5 target still needs every pixel rewritten, so
// the pass cannot be skipped. With 5-5-5 output the same call must leave the pixels as they were.
TEST(LightRect, Use565RepacksEvenWithoutDarkness) {
    Pixels p(70, 50, uint16_t((31 << 10) | (16 << 5) | 7));
    LightRect(p.surface({0, 0, 70, 50}), 0, 0, 0, nullptr, 0, true, true);
    EXPECT_EQ(p.at(0, 0), uint16_t((31 << 11) | (16 << 6) | 7));
    EXPECT_EQ(p.at(69, 49), uint16_t((31 << 11) | (16 << 6) | 7));
    Pixels q(70, 50, 0x7fff);
    LightRect(q.surface({0, 0, 70, 50}), 0, 0, 0, nullptr, 0, false, false);
    EXPECT_EQ(q.at(5, 5), 0x7fff);
}

} // namespace
