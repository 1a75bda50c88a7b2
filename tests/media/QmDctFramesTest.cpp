// The DCT frame types: quantisers, the inverse transform against the direct formula, the
// compact and the MPEG-1 codes, flat and moved macroblocks, colour conversion, whole encoded
// pictures and damaged frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "media/QmTestTargets.h"
#include "support/ReportLog.h"
#include "support/datagen/QmFrames.h"

namespace {

using kvtest::QmBytes;
using kvtest::QmType3Block;
using kvtest::QmType4Writer;
using qmtest::Fixture;
using Coefficients = std::array<std::array<int32_t, 64>, 6>; // block positions 8u + v

TEST(QmDctTables, ScaleAndQuantisers) {
    const int32_t* s = QmScaleTable();
    EXPECT_EQ(std::vector<int32_t>(s, s + 8), (std::vector<int32_t>{8192, 5906, 6270, 6967, 8192, 10426, 15137, 29692}));
    EXPECT_EQ(s[63], 107619);
    struct Row {
        int type, quality, index;
        // The index is a block position, not a place in scan order. Type 4 has 65536 at position 0
        // for all three qualities tried, which is why the DC tests below multiply type-4 levels by
        // 65536.
        int32_t value;
    };
    const std::vector<Row> rows = {
        {4, 0, 0, 65536},       {4, 50, 0, 65536},      {4, 100, 0, 65536},     {4, 100, 63, 860952},
        {4, 50, 4, 758784},     {4, 50, 32, 642048},    {4, 50, 63, 31821593},  {3, 50, 0, 155648},
        {3, 50, 7, 801684},     {3, 50, 63, 3766665},
    };
    for (const Row& row : rows) {
        int32_t q[64];
        (row.type == 3 ? QmBuildType3Quantiser : QmBuildType4Quantiser)(row.quality, q);
        EXPECT_EQ(q[row.index], row.value) << row.type << " q" << row.quality << " [" << row.index << "]";
    }
}

// Half the orthonormal 2-D inverse DCT of F = coefficient / S, the transform's definition.
double directIdct(const int32_t* coef, int x, int y) {
    const double pi = 3.14159265358979323846;
    const int32_t* s = QmScaleTable();
    double sum = 0;
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            // The scale table is part of the stored coefficients, so it is divided out before the
            // plain formula is applied.
            const double f = double(coef[8 * u + v]) / s[8 * u + v];
            const double cu = u ? 1 : std::sqrt(0.5), cv = v ? 1 : std::sqrt(0.5);
            // In position 8u + v the u goes with x and the v with y, so a coefficient's row number
            // is its horizontal frequency.
            sum += cu * cv / 4 * f * std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
        }
    // For a lone DC d this comes to d / 8192 / 8 * 65536 / 131072 * 8 / 8 * 8192 / 65536 * 8 / 8
    // only in scale terms; what matters is that the last factor is one half, matching the
    // decoder's output of one index step for two sample levels.
    return sum * 65536 / 131072;
}

TEST(QmIdct, DcOnlyBlocksAreExact) {
    // The shift rounds down, so -1 gives -1 while 131071 still gives 0. The two extreme values
    // check that no rounding term is added that would overflow 32 bits.
    for (int32_t d : {0, 1, -1, 131071, 131072, -131072, 100 * 65536, -77 * 155648, 0x7FFFFFFF, int32_t(0x80000000)}) {
        int32_t coef[64] = {d};
        int32_t out[64];
        QmIdct(coef, out, 8);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], d >> 17) << d;
    }
}

TEST(QmIdct, LoneFrequenciesAndRandomBlocksFollowTheDirectFormula) {
    int32_t q[64];
    QmBuildType4Quantiser(100, q);
    const uint8_t* zz = QmZigzag();
    // Scan position 1 varies along x and position 2 along y with the same curve, so swapped axes
    // would show at once. Results are rounded down, which is why mirrored samples differ by one in
    // size, 69 against -70.
    const int expectedRow[8] = {69, 58, 39, 13, -14, -40, -59, -70};
    for (int k : {1, 2}) {
        int32_t coef[64] = {};
        coef[zz[k]] = 100 * q[zz[k]];
        int32_t out[64];
        QmIdct(coef, out, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_NEAR(out[8 * y + x], expectedRow[k == 1 ? x : y], 1) << k;
    }
    uint32_t seed = 1;
    // A fixed seed makes the blocks the same on every run. The low eight bits are dropped because
    // in a generator of this kind, modulo 2^32, they repeat after short periods.
    auto next = [&] { return (seed = seed * 1664525 + 1013904223) >> 8; };
    for (int quality : {20, 50, 90, 100}) {
        QmBuildType4Quantiser(quality, q);
        for (int trial = 0; trial < 40; ++trial) {
            int32_t coef[64] = {};
            // Between 1 and 64 draws; a position drawn twice keeps the later value.
            const int count = 1 + int(next() % 64);
            for (int i = 0; i < count; ++i) {
                const int p = int(next() % 64);
                // A coefficient stays within 2^24, so 64 of them add up to 2^30 at most. Where the
                // quantiser alone is larger, as 31821593 is at quality 50, the division gives 0
                // and the range is raised to 1 so that the position can still be used.
                const int32_t range = std::max(1, (1 << 24) / q[p]); // keeps the sums inside 32 bits
                coef[p] = (int32_t(next() % uint32_t(2 * range + 1)) - range) * q[p];
            }
            int32_t out[64];
            QmIdct(coef, out, 8);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_NEAR(out[8 * y + x], std::floor(directIdct(coef, x, y)), 1) << quality << " " << trial;
        }
    }
}

// What the decoder should show for a macroblock of these coefficients (packed-sum colours).
std::vector<uint16_t> expectedMacroblock(const QmDecoder& d, const Coefficients& c) {
    int32_t y[256], cb[64], cr[64];
    // The luma blocks share one 16 x 16 array with a stride of 16: block 1 starts at column 8,
    // block 2 at 128, which is row 8, and block 3 at 136.
    for (int b = 0; b < 4; ++b) QmIdct(c[size_t(b)].data(), y + (b / 2) * 128 + (b % 2) * 8, 16);
    QmIdct(c[4].data(), cb, 8);
    QmIdct(c[5].data(), cr, 8);
    std::vector<uint16_t> px;
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 16; ++x) {
            // One colour sample covers 2 x 2 pixels: row 5, column 9 reads 8 * 2 + 4 = 20.
            const int ci = 8 * (r / 2) + x / 2;
            // The mask turns a signed result into a 7-bit table index, so -1 reads entry 127. The
            // three entries are added as whole 16-bit pixels.
            px.push_back(uint16_t(d.colours.luma[y[16 * r + x] & 127] + d.colours.cb[cb[ci] & 127] +
                                  d.colours.cr[cr[ci] & 127]));
        }
    return px;
}
// Takes macroblock, not pixel, coordinates and returns the pixels in the same row order as
// expectedMacroblock, so the two can be compared directly.
std::vector<uint16_t> macroblockAt(const Fixture& f, int mx, int my) {
    std::vector<uint16_t> px;
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 16; ++x) px.push_back(f.at(16 * mx + x, 16 * my + r));
    return px;
}

// Type-4 blocks after the DC: codes -> the coefficients they set (position in scan order, level).
TEST(QmType4Codes, CoefficientCodesAndEscapes) {
    struct Row {
        const char* name;
        std::function<void(QmType4Writer&)> ac;
        std::vector<std::pair<int, int>> levels;
    };
    // A code moves the scan position on by its run plus one, starting from the DC at 0. The first
    // escape has run 5 and so sets position 6. Its level 200 is a zero byte followed by 200, while
    // -200 is 0x80 followed by 56, that is 56 - 256.
    const std::vector<Row> rows = {
        {"end of block", [](QmType4Writer&) {}, {}},
        {"11s (0,1)", [](QmType4Writer& w) { w.bits("110"); }, {{1, 1}}},
        {"11s negative", [](QmType4Writer& w) { w.bits("111"); }, {{1, -1}}},
        {"011s (1,1)", [](QmType4Writer& w) { w.bits("0110"); }, {{2, 1}}},
        {"0100s (0,2)", [](QmType4Writer& w) { w.bits("01001"); }, {{1, -2}}},
        {"long code (0,40)", [](QmType4Writer& w) { w.bits("0000000000100000"); }, {{1, 40}}},
        {"long code (31,1)", [](QmType4Writer& w) { w.bits("00000000000110111"); }, {{32, -1}}},
        {"escape byte 0", [](QmType4Writer& w) { w.bits("000001" "000101" "00000000" "11001000"); }, {{6, 200}}},
        {"escape byte 0x80", [](QmType4Writer& w) { w.bits("000001" "000000" "10000000" "00111000"); }, {{1, -200}}},
        {"escape signed byte", [](QmType4Writer& w) { w.bits("000001" "000010" "11111011"); }, {{3, -5}}},
        {"runs add up", [](QmType4Writer& w) { w.bits("0110" "0110" "0101" "0"); }, {{2, 1}, {4, 1}, {7, 1}}},
        {"past position 63 ends the block", [](QmType4Writer& w) { w.bits("000001" "111111" "00000101"); }, {}},
        {"twelve zero bits end the block", [](QmType4Writer& w) { w.bits("000000000000"); w.bits("110"); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The codes go into the last block (Cr), so that a block that ends early leaves
        // nothing behind it to be read as another block.
        Fixture f(16, 16);
        QmType4Writer w;
        for (int b = 0; b < 5; ++b) {
            // The luma and colour blocks use different DC codes, so size 0 is "100" in the first
            // four blocks and "00" in the last two.
            w.bits(b < 4 ? "100" : "00"); // DC size 0
            w.endOfBlock();
        }
        w.bits("00");
        row.ac(w);
        w.endOfBlock();
        ASSERT_TRUE(f.decode(QM_FRAME_MPEG, kvtest::qmDctFrame(16, 16, 100, QM_TYPE4_NO_MOTION, w.bytes())));
        Coefficients c{};
        // The quantiser table is read after the decode, which builds it for the frame's quality.
        // Both the coefficient and its quantiser are found through the zigzag, since the rows give
        // scan positions.
        for (auto [k, level] : row.levels) c[5][QmZigzag()[k]] = level * f.decoder.dct.quant[QmZigzag()[k]];
        EXPECT_EQ(macroblockAt(f, 0, 0), expectedMacroblock(f.decoder, c));
    }
}

TEST(QmType4Codes, DcSizesAndPredictorsCarryAcrossMacroblocksNotFrames) {
    Fixture f(32, 16);
    QmType4Writer w;
    // Macroblock 0: Y0 "101" size 3 "110" +6, Y1 size 0, Y2 "01" size 2 "01" -2, Y3 size 0,
    // Cb "10" size 2 "11" +3, Cr "01" size 1 "0" -1. Macroblock 1: every difference 0.
    for (const char* dc : {"101110", "100", "0101", "100", "1011", "010"}) {
        w.bits(dc);
        w.endOfBlock();
    }
    // With all differences zero, the second macroblock shows nothing but the predictors left by
    // the first.
    for (const char* dc : {"100", "100", "100", "100", "00", "00"}) {
        w.bits(dc);
        w.endOfBlock();
    }
    const QmBytes frame = kvtest::qmDctFrame(32, 16, 60, QM_TYPE4_NO_MOTION, w.bytes());
    ASSERT_TRUE(f.decode(QM_FRAME_MPEG, frame));
    Coefficients mb0{}, mb1{};
    // The differences 6, 0, -2, 0 add up from block to block, and macroblock 1 goes on from the
    // last 4.
    const int32_t luma[4] = {6, 6, 4, 4}; // predictor after each Y block
    for (int b = 0; b < 4; ++b) mb0[size_t(b)][0] = luma[b] * 65536;
    mb0[4][0] = 3 * 65536;
    mb0[5][0] = -1 * 65536;
    for (int b = 0; b < 4; ++b) mb1[size_t(b)][0] = 4 * 65536;
    mb1[4][0] = 3 * 65536;
    mb1[5][0] = -1 * 65536;
    EXPECT_EQ(macroblockAt(f, 0, 0), expectedMacroblock(f.decoder, mb0));
    EXPECT_EQ(macroblockAt(f, 1, 0), expectedMacroblock(f.decoder, mb1));
    const std::vector<uint16_t> first = f.picture();
    // The second decode goes to the other surface. Had the luma predictor been kept at 4, the same
    // frame would come out different.
    QmSwapSurfaces(f.decoder);
    ASSERT_TRUE(f.decode(QM_FRAME_MPEG, frame)); // predictors start from 0 again
    EXPECT_EQ(f.picture(), first);
}

// A smooth test picture.
kvtest::QmPicture testPicture(int w, int h) {
    kvtest::QmPicture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels.push_back({uint8_t(40 + 150 * x / w), uint8_t(60 + 120 * y / h),
                                uint8_t(128 + 40 * std::sin((x + y) * 0.05))});
    return p;
}

TEST(QmType4Motion, MovedMacroblocksCopyThePreviousPictureInsideItsEdges) {
    Fixture f(48, 32);
    ASSERT_TRUE(f.decode(QM_FRAME_MPEG, kvtest::qmEncodeType4(testPicture(48, 32), 80, 0)));
    const std::vector<uint16_t> previous = f.picture();
    // Makes the picture just decoded the previous one, from which the moved macroblocks are
    // copied.
    QmSwapSurfaces(f.decoder);
    QmType4Writer w;
    const int vectors[6][2] = {{0, 0}, {7, 7}, {-8, 0}, {-8, -8}, {3, -5}, {0, 0}};
    for (const auto& v : vectors) w.moved(v[0], v[1]);
    ASSERT_TRUE(f.decode(QM_FRAME_MPEG, kvtest::qmDctFrame(48, 32, 80, 0, w.bytes())));
    for (int m = 0; m < 6; ++m) {
        const int mx = m % 3, my = m / 3;
        // The vector is subtracted from the macroblock's place, and the source square is then held
        // inside the 48 x 32 picture. Macroblock 2 with vector -8 would start at 32 + 8 = 40 and
        // is held at 32; macroblock 1 with vector 7, 7 reads from 9, 0.
        const int sx = std::clamp(16 * mx - vectors[m][0], 0, 32), sy = std::clamp(16 * my - vectors[m][1], 0, 16);
        for (int r = 0; r < 16; ++r)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(f.at(16 * mx + x, 16 * my + r), previous[size_t((sy + r) * 48 + sx + x)]) << m;
    }
    EXPECT_TRUE(f.guardsIntact());
}

// Type-3 blocks: codes -> the coefficients they set.
TEST(QmType3Codes, ShortRunAndLevelCodes) {
    struct Row {
        const char* name;
        std::function<void(QmType3Block&)> codes;
        std::vector<std::pair<int, int>> levels; // scan position, multiple of Q
    };
    // Scan positions 1 to 63 have to be accounted for exactly: two levels and a run of 61 fill the
    // block. After one level a run of 63 would reach past the end, so the block stops there and
    // the last plus sets nothing.
    const std::vector<Row> rows = {
        {"+Q, -Q", [](QmType3Block& b) { b.plus().minus().run(61); }, {{1, 1}, {2, -1}}},
        {"one and two zeros", [](QmType3Block& b) { b.zero().plus().twoZeros().minus().run(58); }, {{2, 1}, {5, -1}}},
        {"run of 62 to the last", [](QmType3Block& b) { b.run(62).level6(-32); }, {{63, -32}}},
        {"six-bit levels", [](QmType3Block& b) { b.level6(31).level6(-2).run(61); }, {{1, 31}, {2, -2}}},
        {"escape", [](QmType3Block& b) { b.level8(-128).level8(127).run(61); }, {{1, -128}, {2, 127}}},
        {"run past 63 ends the block", [](QmType3Block& b) { b.plus().run(63).plus(); }, {{1, 1}}},
        {"run of 0 ends the block", [](QmType3Block& b) { b.plus().run(0).plus(); }, {{1, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f(16, 16);
        std::array<QmType3Block, 6> blocks; // the codes go into the last block (Cr)
        // The DC differs from block to block, so blocks decoded into the wrong place would show;
        // the run of 63 then covers the rest of the block.
        for (int b = 0; b < 5; ++b) blocks[size_t(b)].dc(b).run(63);
        blocks[5].dc(-20);
        row.codes(blocks[5]);
        ASSERT_TRUE(f.decode(QM_FRAME_DCT, kvtest::qmDctFrame(16, 16, 70, 0, kvtest::qmType3Coded(blocks))));
        const int32_t* q = f.decoder.dct.quant;
        Coefficients c{};
        for (int b = 0; b < 5; ++b) c[size_t(b)][0] = b * q[0];
        c[5][0] = -20 * q[0];
        for (auto [k, level] : row.levels) c[5][QmZigzag()[k]] = level * q[QmZigzag()[k]];
        EXPECT_EQ(macroblockAt(f, 0, 0), expectedMacroblock(f.decoder, c));
    }
}

TEST(QmType3Codes, FlatModesAndModesThatKeepTheMacroblock) {
    Fixture f(64, 16);
    // The first byte of a macroblock selects its form: 3 gives one luma value for all four blocks,
    // 6 and 12 give four, and the colour values follow. The last one, starting with 5, must leave
    // its pixels alone.
    QmBytes mbs;
    for (const QmBytes& mb : {kvtest::qmType3Flat(3, {10, -4, 7}), kvtest::qmType3Flat(6, {-30, -10, 10, 30, 5, -5}),
                              kvtest::qmType3Flat(12, {1, 2, 3, 4, 5, 6}), QmBytes{5, 1, 2, 3, 4, 5}})
        mbs.insert(mbs.end(), mb.begin(), mb.end());
    const QmBytes frame = kvtest::qmDctFrame(64, 16, 40, 0, mbs);
    // Has to be read before the decode, as it is what the fourth macroblock is compared with.
    const std::vector<uint16_t> before = f.picture();
    ASSERT_TRUE(f.decode(QM_FRAME_DCT, frame));
    const int32_t q0 = f.decoder.dct.quant[0];
    // Flat values are rounded to their index: ((d * Q[0] + 32768) >> 16) >> 1.
    auto index = [&](int d) { return int32_t(((int64_t(d) * q0 + 32768) >> 16) >> 1) & 127; };
    auto flat = [&](const std::vector<int>& y, int cb, int cr) {
        std::vector<uint16_t> px;
        // The luma value is chosen by quarter: the row half counts 2 and the column half 1, so row
        // 9, column 3 takes the third value.
        for (int r = 0; r < 16; ++r)
            for (int x = 0; x < 16; ++x)
                px.push_back(uint16_t(f.decoder.colours.luma[index(y[size_t((r / 8) * 2 + x / 8)])] +
                                      f.decoder.colours.cb[index(cb)] + f.decoder.colours.cr[index(cr)]));
        return px;
    };
    EXPECT_EQ(macroblockAt(f, 0, 0), flat({10, 10, 10, 10}, -4, 7));
    EXPECT_EQ(macroblockAt(f, 1, 0), flat({-30, -10, 10, 30}, 5, -5));
    EXPECT_EQ(macroblockAt(f, 2, 0), flat({1, 2, 3, 4}, 5, 6));
    for (int r = 0; r < 16; ++r)
        for (int x = 48; x < 64; ++x) EXPECT_EQ(f.at(x, r), before[size_t(64 * r + x)]);
}

// Decoded pixels against the source picture, channel by channel at 8 bits.
double worstChannelError(const Fixture& f, const kvtest::QmPicture& pic, bool is565) {
    double worst = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            // The channels are moved up to 8 bits with their low bits left at zero, so packing
            // alone can account for a difference of up to 7, or 3 for the six-bit green.
            const uint16_t p = f.at(x, y);
            const int r = is565 ? (p >> 11) << 3 : ((p >> 10) & 31) << 3;
            const int g = is565 ? ((p >> 5) & 63) << 2 : ((p >> 5) & 31) << 3;
            const int b = (p & 31) << 3;
            const kvtest::QmRgb s = pic.at(x, y);
            worst = std::max({worst, std::fabs(r - s.r), std::fabs(g - s.g), std::fabs(b - s.b)});
        }
    return worst;
}

TEST(QmDctPictures, EncodedPicturesDecodeCloseToTheSourceInEveryMode) {
    const kvtest::QmPicture pic = testPicture(64, 48);
    struct Row {
        const char* name;
        int type;
        uint8_t flags;
        bool is565, doubled;
    };
    const std::vector<Row> rows = {
        {"type 3, 5-6-5", 3, 0, true, false},
        {"type 3, 5-5-5 doubled", 3, 0, false, true},
        {"type 4 packed sums", 4, 0, true, false},
        {"type 4 full colour", 4, QM_TYPE4_FULL_COLOUR, true, false},
        {"type 4 full colour doubled", 4, QM_TYPE4_FULL_COLOUR | QM_TYPE4_NO_MOTION, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The targets are made for the row's pixel format and doubling, so the same picture passes
        // through a different output path.
        Fixture f(64, 48, row.doubled ? QM_DOUBLE_PIXELS : 0, row.is565);
        const QmBytes frame = row.type == 3 ? kvtest::qmEncodeType3(pic, 95) : kvtest::qmEncodeType4(pic, 95, row.flags);
        ASSERT_TRUE(f.decode(row.type, frame));
        if (row.doubled) {
            // Each pair shows one pixel (the full-colour pair may differ by one step).
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    const uint16_t a = f.at(2 * x, y), b = f.at(2 * x + 1, y);
                    // The doubled rows are all 5-5-5, so the three channels lie at bits 0, 5 and
                    // 10.
                    for (int shift : {0, 5, 10}) ASSERT_LE(std::abs(((a >> shift) & 31) - ((b >> shift) & 31)), 1);
                }
        } else {
            // The comparison reads one target pixel per source pixel, so it suits the rows without
            // doubling.
            EXPECT_LE(worstChannelError(f, pic, row.is565), 24);
        }
        EXPECT_TRUE(f.guardsIntact());
    }
}

TEST(QmColourTables, PackedSumsAndClampedChannelsMatchTheirFormulas) {
    // Flat type-3 macroblocks of centred values against the full-range formula, one step.
    Fixture f(16, 16, 0, false);
    for (int y : {-60, -20, 0, 30, 60})
        for (int c : {-30, 0, 25}) {
            const QmBytes frame = kvtest::qmDctFrame(16, 16, 100, 0, kvtest::qmType3Flat(3, {int8_t(y), int8_t(c), int8_t(-c)}));
            ASSERT_TRUE(f.decode(QM_FRAME_DCT, frame));
            const int32_t q0 = f.decoder.dct.quant[0];
            auto level = [&](int d) { return double(int32_t(((int64_t(d) * q0 + 32768) >> 16) >> 1)); };
            // The index drops the lowest bit, so doubling restores the scale and the added 1 stays
            // inside the two-value step. Luma is also centred on 128, which makes its constant
            // 129.
            const double Y = 2 * level(y) + 129, Cb = 2 * level(c) + 1, Cr = 2 * level(-c) + 1;
            const double rgb[3] = {Y + 1.402 * Cr, Y - 0.344 * Cb - 0.714 * Cr, Y + 1.772 * Cb};
            const uint16_t p = f.at(5, 5) & 0x7FFF; // bit 15 is the tables' guard on 5-5-5
            for (int ch = 0; ch < 3; ++ch) {
                // Channel 0 is red at bits 10 to 14, then green at 5 and blue at 0.
                const int got = (p >> (10 - 5 * ch)) & 31;
                EXPECT_NEAR(got, std::floor(std::clamp(rgb[ch], 0.0, 255.0) / 8), 1.0) << y << " " << c << " ch" << ch;
            }
        }
    // The clamp tables: luma scaled by the brightness, every channel clamped.
    for (int brightness : {100, 50}) {
        Fixture g(16, 16, QM_BRIGHTNESS_GIVEN, true, brightness);
        for (int e : {0, 100, 191, 300, 511}) {
            // Brightness is applied before the clamp. Entry 511 gives 639 * 1.164, cut to 743; at
            // brightness 50 that is 371.5 and still clamps to 255. Entry 300 gives 252, halved to
            // 126, which is 31 in six-bit green.
            const double v = std::clamp(std::trunc((2 * e + 1 - 384) * 1.164) * brightness / 100, 0.0, 255.0);
            EXPECT_EQ(g.decoder.colours.green[e], uint32_t(int(v) >> 2) << 5) << e;
        }
    }
}

TEST(QmDamagedFrames, DctFramesStayInsideTheirPayloadAndTargets) {
    kvtest::ReportLog log;
    // Well-formed pieces to damage.
    std::array<QmType3Block, 6> blocks;
    for (auto& b : blocks) b.dc(9).run(63);
    const QmBytes coded = kvtest::qmType3Coded(blocks);
    QmType4Writer huge;
    for (int b = 0; b < 6; ++b) {
        huge.bits(b < 4 ? "1111110" : "11111110");
        huge.bits(0xFF, 8); // DC +255
        // Levels of full size with alternating signs fill scan positions 1 to 40. The DC values
        // are differences, so 255 in block after block also drives the predictors up.
        for (int i = 0; i < 40; ++i) huge.escape(0, i & 1 ? -255 : 255);
        huge.endOfBlock();
    }
    QmBytes manyHuge;
    // Eight copies for a picture of sixteen macroblocks, so the payload also runs out before the
    // picture is full.
    for (int i = 0; i < 8; ++i) {
        const QmBytes one = huge.bytes();
        manyHuge.insert(manyHuge.end(), one.begin(), one.end());
    }
    QmType4Writer badDc;
    badDc.bits("1111111");
    QmType4Writer edges; // moves reaching past every edge
    for (int i = 0; i < 16; ++i) edges.moved(i & 1 ? 7 : -8, i & 2 ? 7 : -8);
    struct Row {
        const char* name;
        int type;
        QmBytes frame;
        // A damaged payload still counts as decoded, provided the header is sound. The rows with a
        // cut header or a size that does not fit are refused.
        bool decoded;
    };
    const std::vector<Row> rows = {
        {"type 3 macroblock longer than the payload", 3, kvtest::qmDctFrame(64, 64, 50, 0, QmBytes{200, 0xFF, 0xFF}), true},
        {"type 3 flat macroblock cut", 3, kvtest::qmDctFrame(64, 64, 50, 0, QmBytes{12, 1, 2, 3}), true},
        {"type 3 all-ones codes", 3, kvtest::qmDctFrame(64, 64, 0, 0, QmBytes(300, 0xFF)), true},
        {"type 3 escapes of -128 at quality 0", 3, [&] {
             std::array<QmType3Block, 6> b;
             for (auto& x : b) {
                 x.dc(-128);
                 // Escapes fill all 63 positions after the DC, with the largest levels of both
                 // signs at the coarsest quality tried.
                 for (int i = 0; i < 63; ++i) x.level8(i & 1 ? -128 : 127);
             }
             const QmBytes mb = kvtest::qmType3Coded(b);
             QmBytes mbs;
             // Sixteen macroblocks fill the 64 x 64 picture, so the extreme values reach its last
             // rows and columns too.
             for (int i = 0; i < 16; ++i) mbs.insert(mbs.end(), mb.begin(), mb.end());
             return kvtest::qmDctFrame(64, 64, 0, 0, mbs);
         }(), true},
        {"type 3 ends in a mode byte", 3, kvtest::qmDctFrame(64, 64, 50, 0, coded), true},
        {"type 4 huge levels at quality 0", 4, kvtest::qmDctFrame(64, 64, 0, QM_TYPE4_NO_MOTION, manyHuge), true},
        {"type 4 huge levels, full colour", 4, kvtest::qmDctFrame(64, 64, 1, QM_TYPE4_NO_MOTION | QM_TYPE4_FULL_COLOUR, manyHuge), true},
        {"type 4 DC code of no table", 4, kvtest::qmDctFrame(64, 64, 50, QM_TYPE4_NO_MOTION, badDc.bytes()), true},
        {"type 4 moves past the edges", 4, kvtest::qmDctFrame(64, 64, 50, 0, edges.bytes()), true},
        {"type 4 cut in a macroblock", 4, kvtest::qmDctFrame(64, 64, 50, QM_TYPE4_NO_MOTION, QmBytes{0x12, 0x34}), true},
        {"header cut", 4, QmBytes(7, 16), false},
        {"width 0", 3, kvtest::qmDctFrame(0, 64, 50, 0, coded), false},
        {"negative width", 4, kvtest::qmDctFrame(-16, 64, 50, 0, coded), false},
        {"height not a multiple of 16", 3, kvtest::qmDctFrame(64, 40, 50, 0, coded), false},
        {"larger than the targets", 4, kvtest::qmDctFrame(80, 64, 50, 0, coded), false},
        {"over the largest side", 3, kvtest::qmDctFrame(4096, 16, 50, 0, coded), false},
    };
    for (bool doubled : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // A new fixture for each row keeps the frame width of one row from being taken for the
            // result of the next.
            Fixture f(64, 64, doubled ? QM_DOUBLE_PIXELS : 0);
            EXPECT_EQ(f.decode(row.type, row.frame), row.decoded);
            // A refused frame must leave the width at 0, so a caller has no size to show a picture
            // with.
            EXPECT_EQ(f.params.frameWidth, row.decoded ? 64 : 0);
            EXPECT_TRUE(f.guardsIntact());
        }
    }
}

} // namespace
