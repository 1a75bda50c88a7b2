// Key frames (palette and LZ picture) and delta frames (moved and new 4x4 blocks), their
// output into padded targets, and the damaged frames that must be dropped untouched.
#include <gtest/gtest.h>

#include <string>

#include "media/QmTestTargets.h"
#include "support/ReportLog.h"
#include "support/datagen/QmFrames.h"

namespace {

using kvtest::QmBytes;
using kvtest::QmLzWriter;
using qmtest::Fixture;
using qmtest::rgb565;

QmBytes text(const std::string& s) { return QmBytes(s.begin(), s.end()); }

// Unpacks into `room` bytes followed by eight '#' guard bytes. The result is the bytes QmUnpack
// says it produced, with "<overrun>" added if any guard changed, so one string comparison checks
// the output, its length and its bounds.
std::string unpack(const QmBytes& packed, size_t room, size_t* count = nullptr) {
    QmBytes exact(packed); // exact size: a read past the end is caught
    std::string out(room + 8, '#');
    const size_t n = QmUnpack(exact.data(), exact.size(), reinterpret_cast<uint8_t*>(out.data()), room, true);
    if (count) *count = n;
    return out.substr(0, n) + (out.substr(room) == std::string(8, '#') ? "" : "<overrun>");
}

TEST(QmUnpack, CommandForms) {
    struct Row {
        const char* name;
        QmBytes packed;
        std::string expected;
    };
    // A copy takes its literals first, then a length and a distance back from the current end. For
    // "ab", 3, 2 the output "ab" grows by 'a', 'b' and then the 'a' this same copy has just
    // written, giving "ababa", so an overlapping copy has to run byte by byte from the front. In
    // the last row the second copy starts at "qqqqrs" and goes back 3 to "qrs".
    const std::vector<Row> rows = {
        {"literal run", QmLzWriter(4).literals(text("ABCD")).end().bytes(), "ABCD"},
        {"end literals", QmLzWriter(3).end(text("xyz")).bytes(), "xyz"},
        {"long header", QmLzWriter(4, true).literals(text("wxyz")).end().bytes(), "wxyz"},
        {"two-byte copy overlaps", QmLzWriter(5).copy(text("ab"), 3, 2).end().bytes(), "ababa"},
        {"three-byte copy", QmLzWriter(5).copy(text("x"), 4, 1, 3).end().bytes(), "xxxxx"},
        {"four-byte copy", QmLzWriter(8).copy(text("abc"), 5, 3, 4).end().bytes(), "abcabcab"},
        {"copies in a row", QmLzWriter(9).copy(text("q"), 3, 1).copy(text("rs"), 3, 3).end().bytes(), "qqqqrsqrs"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(unpack(row.packed, 64), row.expected) << row.name;
        // With no output buffer and the last argument false, the call must still return the full
        // decoded length, although the room given is 0.
        EXPECT_EQ(QmUnpack(row.packed.data(), row.packed.size(), nullptr, 0, false), row.expected.size()) << row.name;
    }
}

TEST(QmUnpack, PackerRoundTripsLongAndFarCopies) {
    QmBytes picture;
    uint32_t seed = 7;
    // The top byte of each step is used because the low bits of such a generator repeat after
    // short periods. The unsigned seed wraps by definition, so the picture is the same on every
    // run.
    for (int i = 0; i < 40000; ++i) picture.push_back(uint8_t((seed = seed * 1103515245 + 12345) >> 24));
    // Taken as a separate vector because inserting a vector's own range into itself is not allowed
    // once it may reallocate.
    const QmBytes copy(picture.begin(), picture.begin() + 30000); // far copies, long lengths
    picture.insert(picture.end(), copy.begin(), copy.end());
    picture.insert(picture.end(), 3000, 9);
    const QmBytes packed = kvtest::qmLzPack(picture);
    // The 40,000 pseudo-random bytes hardly shrink, so the bound leaves about 2,000 for everything
    // else. It holds only if the 30,000 repeated bytes are found 40,000 back and the run of 3,000
    // nines is packed as copies too.
    EXPECT_LT(packed.size(), 42000u);
    std::vector<uint8_t> out(picture.size());
    EXPECT_EQ(QmUnpack(packed.data(), packed.size(), out.data(), out.size(), true), picture.size());
    EXPECT_EQ(out, picture);
}

TEST(QmUnpack, StopsAtTheFirstCommandThatPassesTheOutputOrTheInput) {
    kvtest::ReportLog log;
    QmBytes noEnd = QmLzWriter(8).literals(text("abcd")).bytes();
    QmBytes cutCommand = QmLzWriter(8).literals(text("abcd")).bytes();
    cutCommand.push_back(0xC1); // a four-byte command with one byte
    QmBytes cutLiterals = QmLzWriter(8).literals(text("abcd")).bytes();
    cutLiterals.insert(cutLiterals.end(), {0xE1, 'e', 'f'}); // eight literals promised
    struct Row {
        const char* name;
        QmBytes packed;
        size_t room;
        std::string expected;
    };
    // The expected text is what the commands before the bad one produced. A bad copy also
    // withholds its own literals: "ab" with distance 3 reaches one byte before the start, and "ab"
    // with length 10 would need 12 bytes in a room of 8, so both give an empty result rather than
    // "ab".
    const std::vector<Row> rows = {
        {"no end command", noEnd, 64, "abcd"},
        {"command cut short", cutCommand, 64, "abcd"},
        {"literals past the payload", cutLiterals, 64, "abcd"},
        {"copy from before the start", QmLzWriter(8).copy(text("ab"), 3, 3).end().bytes(), 64, ""},
        {"copy past the picture", QmLzWriter(8).copy(text("ab"), 10, 1).end().bytes(), 8, ""},
        {"literals past the picture", QmLzWriter(8).literals(text("abcdefgh")).end(text("i")).bytes(), 8,
         "abcdefgh"},
        {"header cut", QmBytes{0x11, 0, 0}, 64, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(unpack(row.packed, row.room), row.expected) << row.name;
    }
    // The log is not cleared between rows, so seven damaged inputs must add up to exactly seven
    // errors.
    EXPECT_EQ(log.count(kvtest::kError), int(rows.size()));
}

// A key frame of w x h with picture bytes p(x, y) and a palette of 256 grey-blue entries.
std::vector<kvtest::QmRgb> testPalette() {
    std::vector<kvtest::QmRgb> pal;
    for (int i = 0; i < 256; ++i) pal.push_back({uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255)});
    return pal;
}
// The picture is stored row by row, one palette number for each pixel. `p` is a plain function
// pointer, so a lambda passed here must not capture anything.
QmBytes keyFrame(int w, int h, int (*p)(int, int), std::vector<kvtest::QmRgb> pal = testPalette()) {
    QmBytes picture;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.push_back(uint8_t(p(x, y)));
    return kvtest::qmKeyFrame(w, h, pal, kvtest::qmLzPack(picture));
}
int pattern(int x, int y) { return (x * 5 + y * 17) & 255; }
// Repeats the formula of testPalette, so the two must change together. Number 40, for example, is
// red 40, green 215 and blue 280 & 255 = 24.
uint16_t palettePixel(int i) { return rgb565(i, 255 - i, (i * 7) & 255); }

TEST(QmKeyFrame, DecodesThroughThePaletteIntoAPaddedTarget) {
    for (uint32_t flags : {0u, uint32_t(QM_DOUBLE_PIXELS)}) {
        SCOPED_TRACE(flags);
        Fixture f(32, 12, flags);
        ASSERT_TRUE(f.decode(QM_FRAME_KEY, keyFrame(32, 12, pattern)));
        EXPECT_EQ(f.params.frameWidth, 32);
        EXPECT_EQ(f.params.frameHeight, 12);
        // Doubling widens the target only across: output pixels 10 and 11 both show picture column
        // 5, while rows and the reported frame size stay as they were.
        const int k = flags ? 2 : 1;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 32 * k; ++x) ASSERT_EQ(f.at(x, y), palettePixel(pattern(x / k, y))) << x << "," << y;
        EXPECT_TRUE(f.guardsIntact());
    }
}

TEST(QmKeyFrame, BrightnessScalesAndSaturatesThePalette) {
    struct Row {
        int brightness;
        kvtest::QmRgb in, out;
    };
    // Each component is scaled by brightness / 100, rounded down and held at 255: 61 at 50 gives
    // 30, 61 at 150 gives 91, and 200 at 150 would be 300 and becomes 255.
    const std::vector<Row> rows = {
        {100, {200, 100, 61}, {200, 100, 61}},
        {50, {200, 100, 61}, {100, 50, 30}},
        {150, {200, 100, 61}, {255, 150, 91}},
    };
    for (const Row& row : rows) {
        Fixture f(8, 4, QM_BRIGHTNESS_GIVEN, true, row.brightness);
        ASSERT_TRUE(f.decode(QM_FRAME_KEY, keyFrame(8, 4, [](int, int) { return 0; }, {row.in})));
        EXPECT_EQ(f.decoder.palette[0][0], row.out.r);
        EXPECT_EQ(f.decoder.palette[0][1], row.out.g);
        EXPECT_EQ(f.decoder.palette[0][2], row.out.b);
        EXPECT_EQ(f.at(3, 2), rgb565(row.out.r, row.out.g, row.out.b));
    }
}

TEST(QmKeyFrame, AShortPaletteLeavesTheOtherEntries) {
    Fixture f(8, 4);
    ASSERT_TRUE(f.decode(QM_FRAME_KEY, keyFrame(8, 4, [](int x, int) { return x & 3; })));
    // This frame brings only two entries, yet its picture uses numbers 0 to 3. Numbers 2 and 3
    // must therefore still show the colours loaded by the frame before.
    ASSERT_TRUE(f.decode(QM_FRAME_KEY, keyFrame(8, 4, [](int x, int) { return x & 3; }, {{1, 2, 3}, {4, 5, 6}})));
    EXPECT_EQ(f.at(0, 0), rgb565(1, 2, 3));
    EXPECT_EQ(f.at(1, 0), rgb565(4, 5, 6));
    EXPECT_EQ(f.at(2, 0), palettePixel(2));
    EXPECT_EQ(f.at(3, 0), palettePixel(3));
}

// A 16 x 8 key picture, then delta frames over it.
struct DeltaFixture : Fixture {
    // EXPECT_TRUE is used because the fatal ASSERT macros return from the function and cannot be
    // used in a constructor.
    DeltaFixture() : Fixture(16, 8) { EXPECT_TRUE(decode(QM_FRAME_KEY, keyFrame(16, 8, pattern))); }
    void next() { QmSwapSurfaces(decoder); }
};

TEST(QmDeltaFrame, VectorZeroOrNoIndexBitsRepeatThePicture) {
    DeltaFixture f;
    const std::vector<uint16_t> before = f.picture();
    kvtest::QmDeltaSpec zero;
    zero.vectors = {{0, 0}};
    // A 16 x 8 picture has 4 x 2 blocks, so eight indexes are needed, here of one bit each.
    zero.bits = 1;
    zero.indexes.assign(8, 0);
    f.next();
    ASSERT_TRUE(f.decode(QM_FRAME_DELTA, kvtest::qmDeltaFrame(zero)));
    EXPECT_EQ(f.picture(), before);
    kvtest::QmDeltaSpec noBits;
    noBits.vectors = {{0, 0}};
    f.next();
    ASSERT_TRUE(f.decode(QM_FRAME_DELTA, kvtest::qmDeltaFrame(noBits))); // B = 0: every index 0
    EXPECT_EQ(f.picture(), before);
    EXPECT_TRUE(f.guardsIntact());
}

TEST(QmDeltaFrame, MovedFullAndFourColourBlocks) {
    DeltaFixture f;
    kvtest::QmDeltaSpec spec;
    // The last vector points far outside the 16 x 8 picture and the frame must still decode: a
    // vector's reach matters only for a block that uses it.
    spec.vectors = {{0, 0}, {4, 0}, {-3, -2}, {-512, 511}}; // the last is not used
    std::array<uint8_t, 16> full;
    for (int i = 0; i < 16; ++i) full[size_t(i)] = uint8_t(200 + i);
    spec.full = {full};
    // The first list holds palette numbers, the second picks one of them for each pixel, row by
    // row. Pixel (1, 1) of the block is entry 5, which is 2, so it shows palette number 30.
    kvtest::QmFourColourBlock four{{10, 20, 30, 40}, {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1, 2, 2, 3, 3}};
    spec.fourColour = {four};
    // Indexes count through the vectors first, then the full blocks, then the four-colour ones:
    // here 0 to 3, 4, and 5. Two bits would stop at 3, so three are needed.
    spec.bits = 3;
    // Blocks (bx, by) of the 4 x 2 grid: (0,0) vector 1 (from x + 4), (1,0) full, (2,0) four-colour,
    // (1,1) vector 2 (from x - 3, y - 2), the others vector 0.
    spec.indexes = {1, 4, 5, 0, 0, 2, 0, 0};
    f.next();
    ASSERT_TRUE(f.decode(QM_FRAME_DELTA, kvtest::qmDeltaFrame(spec)));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const int bx = x / 4, by = y / 4, ix = x % 4, iy = y % 4;
            int expected = pattern(x, y);
            if (bx == 0 && by == 0) expected = pattern(x + 4, y);
            if (bx == 1 && by == 0) expected = 200 + 4 * iy + ix;
            if (bx == 2 && by == 0) expected = four.colours[four.pixels[4 * iy + ix]];
            // A vector is added to the position to find the source in the previous picture, so
            // pixel (4, 4) comes from (1, 2), whose pattern value is 39.
            if (bx == 1 && by == 1) expected = pattern(x - 3, y - 2);
            ASSERT_EQ(f.at(x, y), palettePixel(expected)) << x << "," << y;
        }
    EXPECT_TRUE(f.guardsIntact());
}

TEST(QmDamagedFrames, PaletteFramesAreDroppedWithTheTargetUntouched) {
    kvtest::ReportLog log;
    kvtest::QmDeltaSpec ok;
    ok.vectors = {{0, 0}};
    ok.bits = 1;
    ok.indexes.assign(8, 0);
    // Each call copies the valid frame and changes only what the row is about, so a refusal can be
    // put down to that change.
    auto delta = [&](auto change) {
        kvtest::QmDeltaSpec s = ok;
        change(s);
        return kvtest::qmDeltaFrame(s);
    };
    QmBytes shortPalette = keyFrame(16, 8, pattern);
    // Keeps the 12-byte header and 100 of the 256 three-byte palette entries the header promises.
    shortPalette.resize(12 + 3 * 100);
    QmBytes cutIndexes = delta([](auto&) {});
    cutIndexes.pop_back();
    struct Row {
        const char* name;
        int32_t type;
        QmBytes frame;
    };
    // With one vector and no other blocks, 0 is the only valid index, so index 1 names nothing.
    // With no blocks at all even the implied index 0 of B = 0 is invalid. The vector {0, 8} would
    // read rows 8 to 11 for the top blocks of a picture that ends at row 7.
    const std::vector<Row> rows = {
        {"palette over 256", QM_FRAME_KEY, kvtest::qmKeyFrame(16, 8, testPalette(), {}, 0, 257)},
        {"palette past the payload", QM_FRAME_KEY, shortPalette},
        {"key header cut", QM_FRAME_KEY, QmBytes(11, 0)},
        {"width 0", QM_FRAME_KEY, keyFrame(0, 8, pattern)},
        {"width not a multiple of 8", QM_FRAME_KEY, keyFrame(12, 8, pattern)},
        {"height not a multiple of 4", QM_FRAME_KEY, keyFrame(16, 6, pattern)},
        {"larger than the targets", QM_FRAME_KEY, keyFrame(24, 8, pattern)},
        {"over the largest side", QM_FRAME_KEY, kvtest::qmKeyFrame(4096, 8, {}, {})},
        {"delta header cut", QM_FRAME_DELTA, QmBytes(9, 0)},
        {"index bits over 32", QM_FRAME_DELTA, delta([](auto& s) { s.bits = 33; s.indexes.clear(); })},
        {"blocks past the payload", QM_FRAME_DELTA, [&] { QmBytes d = delta([](auto&) {}); d[2] = 50; return d; }()},
        {"indexes past the payload", QM_FRAME_DELTA, cutIndexes},
        {"index of no block", QM_FRAME_DELTA, delta([](auto& s) { s.indexes[5] = 1; })},
        {"no block at all, B = 0", QM_FRAME_DELTA, delta([](auto& s) { s.vectors.clear(); s.bits = 0; s.indexes.clear(); })},
        {"block moved from the left", QM_FRAME_DELTA, delta([](auto& s) { s.vectors[0] = {-1, 0}; })},
        {"block moved from below", QM_FRAME_DELTA, delta([](auto& s) { s.vectors[0] = {0, 8}; })},
        {"vector past the picture's height", QM_FRAME_DELTA, delta([](auto& s) { s.vectors[0] = {0, -300}; })},
        {"unknown type", 9, keyFrame(16, 8, pattern)},
    };
    // One decoder serves all the rows, so anything a damaged frame altered would also show up in
    // the rows after it.
    DeltaFixture f;
    const std::vector<uint16_t> before = f.picture();
    for (const Row& row : rows) {
        // Cleared for each row so that the error counted below belongs to this frame.
        log.clear();
        EXPECT_FALSE(f.decode(row.type, row.frame)) << row.name;
        EXPECT_EQ(f.picture(), before) << row.name;
        EXPECT_EQ(f.params.frameWidth, 16) << row.name;
        EXPECT_TRUE(log.count(kvtest::kError) >= 1) << row.name;
    }
    // The 8-bit picture is unchanged too: a repeating delta frame still shows it.
    ASSERT_TRUE(f.decode(QM_FRAME_DELTA, kvtest::qmDeltaFrame(ok)));
    EXPECT_EQ(f.picture(), before);
    EXPECT_TRUE(f.guardsIntact());
}

TEST(QmDamagedFrames, DeltaBeforeAnyKeyFrameAndTargetsOfTheFirstFrame) {
    kvtest::ReportLog log;
    Fixture f(16, 8);
    kvtest::QmDeltaSpec s;
    s.vectors = {{0, 0}};
    // The same kind of delta frame decodes over a 16 x 8 key picture, so it is refused here
    // because there is no picture to repeat.
    EXPECT_FALSE(f.decode(QM_FRAME_DELTA, kvtest::qmDeltaFrame(s)));
    EXPECT_TRUE(f.guardsIntact());

    // Own targets are made at the first frame's size; a larger frame later is dropped.
    QmPlayParams params;
    QmDecoder d;
    ASSERT_TRUE(QmInitSurfaces(d, params, 0x7C00, 0x03E0, 0x001F));
    // Height 12 is a multiple of 4, so the large frame breaks no rule on sizes and fails only
    // because the targets were made 8 rows high.
    const QmBytes small = keyFrame(16, 8, pattern), large = keyFrame(16, 12, pattern);
    EXPECT_TRUE(QmDecodeFrame(d, QM_FRAME_KEY, small.data(), small.size()));
    EXPECT_EQ(QmTargetA(d).width, 16);
    EXPECT_FALSE(QmDecodeFrame(d, QM_FRAME_KEY, large.data(), large.size()));
    EXPECT_EQ(params.frameHeight, 8);

    // A decoder that is not set up, or for a display it cannot write, decodes nothing.
    QmDecoder none;
    EXPECT_FALSE(QmDecodeFrame(none, QM_FRAME_KEY, small.data(), small.size()));
    // These masks describe an 8-bit 3-3-2 pixel. Setup refuses them, and the decoder must go on
    // refusing `small`, a frame that decoded properly above.
    EXPECT_FALSE(QmInitSurfaces(none, params, 0xE0, 0x1C, 0x03));
    EXPECT_FALSE(QmDecodeFrame(none, QM_FRAME_KEY, small.data(), small.size()));
}

} // namespace
