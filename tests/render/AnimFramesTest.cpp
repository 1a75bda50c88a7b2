// Animation frames read straight from a record: the pixels a frame, its shadow and its hit
// test cover, the hue modes, clipping, and records that lie about their sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/AnimFrames.h"
#include "render/hue.h"
#include "render/LightTables.h"
#include "support/ReportCapture.h"
#include "support/datagen/AnimWriter.h"
#include "support/datagen/RenderData.h"

using namespace kvtest;
using AnimFrames::Frame;

namespace {

// Fill value of a fresh canvas. No palette colour used here equals it: the ramp ends at 255 * 3 +
// 1 = 766, the grey is 0x318C, and a shadowed sentinel becomes 0x28AA, so a drawn pixel shows up
// as a change.
constexpr uint16_t SENTINEL = 0x5555;

// The surface points into px, so the canvas must outlive it. px has a fixed 64 * 64 size that does
// not follow w and h.
struct Canvas {
    int32_t w = 64, h = 64;
    std::vector<uint16_t> px = std::vector<uint16_t>(size_t(64 * 64), SENTINEL);
    Surface surface() { return WholeSurface(px.data(), w, w, h); }
    uint16_t at(int32_t x, int32_t y) const { return px[size_t(y) * w + x]; }
    // Counts changed pixels, not writes: a pixel written twice counts once.
    int32_t changed() const {
        int32_t n = 0;
        for (uint16_t p : px) n += p != SENTINEL;
        return n;
    }
};

// A record of one frame made of the given runs; palette index i is colour i * 3 + 1 except
// index 9, a grey.
struct OneFrame {
    // Backing store of the frame. Drawing reads the palette from here, so these bytes must outlive
    // the frame and must not be reallocated; the hue test patches them in place.
    Bytes bytes;
    AnimFrames::Record record;
    Frame frame;
    // Each run is an x offset, a y offset and its palette indexes; with the default centre the
    // offsets count from the anchor. The checks are EXPECT because gtest's ASSERT macros cannot be
    // used in a constructor, so the test goes on after a failure here.
    explicit OneFrame(const std::vector<AnimRunSpec>& runs, int16_t cx = 0, int16_t cy = 0, int w = 8, int h = 8) {
        AnimRecordSpec spec;
        // At most 766, so the red channel is 0 throughout, and never 0 as a whole, so none of
        // these colours is a grey.
        for (int i = 0; i < 256; ++i) spec.palette[i] = uint16_t(i * 3 + 1);
        spec.palette[9] = rgb555(12, 12, 12);
        AnimFrameSpec f;
        f.centreX = cx;
        f.centreY = cy;
        f.width = w;
        f.height = h;
        f.runs = runs;
        spec.frames.push_back(f);
        bytes = makeAnimRecord(spec);
        EXPECT_TRUE(AnimFrames::OpenRecord(bytes.data(), bytes.size(), record));
        EXPECT_EQ(AnimFrames::GetFrame(record, 0, frame), AnimFrames::FrameResult::Found);
    }
};

TEST(AnimFrames, RunsLandWhereTheirOffsetsSayMirroredFromTheirLastByte) {
    OneFrame one({{5, -2, {10, 11, 12}}});
    // The anchor is at canvas column 130 - 100 = 30. Unmirrored, offsets 5 to 7 cover columns 35
    // to 37. Mirrored, offset k lands at 30 - k - 1, so 5 goes to 24 and 7 to 22, which puts the
    // last byte leftmost.
    struct Case {
        bool mirror;
        int32_t firstColumn;
        uint8_t firstByte, lastByte;
    } cases[] = {{false, 30 + 5, 10, 12}, {true, 30 - 8, 12, 10}};
    for (const Case& c : cases) {
        Canvas cv;
        // The target's pixel (0, 0) shows world point (100, 200); the anchor is (130, 230).
        AnimFrames::DrawAnimFrame(cv.surface(), 100, 200, c.mirror, 0, 130, 230, one.frame);
        EXPECT_EQ(cv.changed(), 3);
        EXPECT_EQ(cv.at(c.firstColumn, 28), uint16_t(c.firstByte * 3 + 1));
        EXPECT_EQ(cv.at(c.firstColumn + 2, 28), uint16_t(c.lastByte * 3 + 1));
        // Hit test in world pixels: exactly the three covered columns of that row.
        for (int32_t x = 120; x < 145; ++x) {
            const bool covered = x - 100 >= c.firstColumn && x - 100 < c.firstColumn + 3;
            EXPECT_EQ(AnimFrames::HitTestAnimFrame(x, 228, c.mirror, 130, 230, one.frame), covered) << x;
        }
        // World row 229 is one below the run, which lies at 230 - 2 = 228.
        EXPECT_FALSE(AnimFrames::HitTestAnimFrame(c.firstColumn + 100, 229, c.mirror, 130, 230, one.frame));
    }
}

TEST(AnimFrames, ClipStopsBelowSkipsAboveAndCutsColumns) {
    // With the anchor at (32, 30) the runs lie in rows 24, 26 and 28, columns 28 to 35. Each has
    // its own colour, so a pixel tells which run drew it.
    OneFrame one({{-4, -6, {1, 1, 1, 1, 1, 1, 1, 1}}, {-4, -4, {2, 2, 2, 2, 2, 2, 2, 2}}, {-4, -2, {3, 3, 3, 3, 3, 3, 3, 3}}});
    Canvas cv;
    Surface s = cv.surface();
    s.clip = ScreenRect{30, 26, 33, 27}; // only the middle run's row, columns 30..32
    AnimFrames::DrawAnimFrame(s, 0, 0, false, 0, 32, 30, one.frame);
    EXPECT_EQ(cv.changed(), 3);
    for (int32_t x = 30; x < 33; ++x) EXPECT_EQ(cv.at(x, 26), uint16_t(2 * 3 + 1));
    // The shadow's rows are halved and sheared: run -6 lands in row 27 from column 31,
    // run -4 in row 28 from column 30, run -2 in row 29.
    Canvas shadow;
    Surface t = shadow.surface();
    t.clip = ScreenRect{30, 27, 33, 29};
    AnimFrames::DrawAnimShadow(t, 0, 0, false, 32, 30, one.frame);
    // Right and bottom of the clip are exclusive: columns 31 and 32 of row 27 and columns 30 to 32
    // of row 28 remain, while row 29 is cut.
    EXPECT_EQ(shadow.changed(), 5);
    // Halves all three channels at once; the mask drops the low bit each channel shifts into its
    // neighbour.
    for (int32_t x = 30; x < 33; ++x) EXPECT_EQ(shadow.at(x, 28), uint16_t((SENTINEL >> 1) & 0x3DEF));
}

TEST(AnimFrames, HueModes) {
    HuesFile hues;
    hues.setRamp(4, rgb555(0, 31, 0)); // hue number 5 reads entry 4
    HueManager::LoadFromBytes(hues.bytes().data(), hues.bytes().size());
    const uint16_t colour = uint16_t(8 * 3 + 1); // red channel 0, not grey
    const uint16_t grey = rgb555(12, 12, 12);
    const uint16_t under = rgb555(20, 10, 31);
    const uint8_t darkRow = uint8_t(std::max(0, 23 - 12));
    // Expected value of a darkened background pixel: each five-bit channel is looked up in the
    // given shade row.
    auto darkened = [](uint16_t p, int row) {
        const uint8_t* s = LightTables::shade[row];
        return uint16_t((s[(p >> 10) & 31] << 10) | (s[(p >> 5) & 31] << 5) | s[p & 31]);
    };
    // Expected pixels for index 8 (plain) and index 9 (grey). Bit 0x8000 limits the effect to
    // greys and leaves other colours as they are. Bit 0x4000 darkens the background instead of
    // recolouring, by row 23 minus the red channel: 23 for the plain colour, 11 for the grey.
    struct Case {
        uint32_t hue;
        uint16_t plain, grey;
    } cases[] = {
        {0, colour, grey},
        {5, HueManager::GetHueColor(4, colour >> 10), HueManager::GetHueColor(4, 12)},
        {5 | 0x8000, colour, HueManager::GetHueColor(4, 12)},
        {5 | 0x4000, darkened(under, std::max(0, 23 - ((colour >> 10) & 31))), darkened(under, darkRow)},
        {5 | 0xC000, colour, darkened(under, darkRow)},
    };
    OneFrame one({{0, -1, {8, 9}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        Canvas cv;
        // The darkening modes read what is already there. Three different channel values make
        // swapped channels visible.
        std::fill(cv.px.begin(), cv.px.end(), under);
        AnimFrames::DrawAnimFrame(cv.surface(), 0, 0, false, c.hue, 10, 10, one.frame);
        EXPECT_EQ(cv.at(10, 9), c.plain);
        EXPECT_EQ(cv.at(11, 9), c.grey);
    }
}

// A hued frame drawn again after its palette changed where it lies, or after its hue was
// patched, shows the new colours.
TEST(AnimFrames, AHuedFrameFollowsItsPaletteAndItsHue) {
    HuesFile hues;
    hues.setRamp(4, rgb555(0, 31, 0));
    HueManager::LoadFromBytes(hues.bytes().data(), hues.bytes().size());
    OneFrame one({{0, -1, {8}}});
    auto drawn = [&] {
        Canvas cv;
        AnimFrames::DrawAnimFrame(cv.surface(), 0, 0, false, 5, 10, 10, one.frame);
        return cv.at(10, 9);
    };
    EXPECT_EQ(drawn(), HueManager::GetHueColor(4, ((8 * 3 + 1) >> 10) & 31));
    // Same palette and hue as the first draw, so the repeat must give the same colour.
    EXPECT_EQ(drawn(), HueManager::GetHueColor(4, 0));
    const uint16_t red20 = rgb555(20, 0, 0);
    // Palette entries are two bytes, low byte first, from the start of the record, so index 8 is
    // at bytes 16 and 17.
    one.bytes[16] = uint8_t(red20 & 0xFF);
    one.bytes[17] = uint8_t(red20 >> 8);
    EXPECT_EQ(drawn(), HueManager::GetHueColor(4, 20));
    const uint16_t greenRamp = HueManager::GetHueColor(4, 20);
    hues.setRamp(4, rgb555(31, 0, 31));
    HueManager::LoadFromBytes(hues.bytes().data(), hues.bytes().size());
    // If both ramps gave the same colour, the last check would pass even with a stale result.
    ASSERT_NE(HueManager::GetHueColor(4, 20), greenRamp);
    EXPECT_EQ(drawn(), HueManager::GetHueColor(4, 20));
}

TEST(AnimFrames, ShadowShearsHalfTheRowsRightAndSkipsOddOnes) {
    OneFrame one({{0, -60, {1, 1}}, {0, -59, {1, 1}}, {0, -2, {1}}});
    Canvas cv;
    // An even fill lets shaded pixels be counted by value. Channels of 30 become 15; one shaded
    // twice would be 7 and drop out of the count.
    std::fill(cv.px.begin(), cv.px.end(), rgb555(30, 30, 30));
    AnimFrames::DrawAnimShadow(cv.surface(), 0, 0, false, 10, 40, one.frame);
    const uint16_t half = uint16_t((rgb555(30, 30, 30) >> 1) & 0x3DEF);
    EXPECT_EQ(cv.at(40, 10), half); // 30 up, 30 right
    EXPECT_EQ(cv.at(41, 10), half);
    EXPECT_EQ(cv.at(11, 39), half); // -2: one up, one right
    int32_t shaded = 0;
    for (uint16_t p : cv.px) shaded += p == half;
    EXPECT_EQ(shaded, 3); // the odd row left nothing
}

TEST(AnimFrames, MalformedRecordsAreReportedAndDropped) {
    AnimRecordSpec good;
    AnimFrameSpec f;
    f.width = f.height = 4;
    f.runs = {{0, -1, {1, 2, 3, 4}}};
    // Two frames, so that damage to frame 1 can be told from damage to the whole record.
    good.frames = {f, f};
    const Bytes base = makeAnimRecord(good);
    const size_t frame1 = animFrameOffset(good, 1);

    struct Case {
        const char* name;
        Bytes bytes;
        bool opens;
        AnimFrames::FrameResult frame1;
        int32_t pixels; // written by frame 1
    };
    // Takes the bytes by value, so base stays intact for the other cases. Writes little-endian.
    // Offset 512, just after the 256 palette entries, is the frame count, and 520 is frame 1's
    // offset.
    auto patch32 = [](Bytes b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
        return b;
    };
    std::vector<Case> cases = {
        {"good", base, true, AnimFrames::FrameResult::Found, 4},
        {"short palette", Bytes(base.begin(), base.begin() + 300), false, AnimFrames::FrameResult::Beyond, 0},
        {"count past the end", patch32(base, 512, 0x40000000u), false, AnimFrames::FrameResult::Beyond, 0},
        {"offset past the end", patch32(base, 520, 0x7FFFFFF0u), true, AnimFrames::FrameResult::Bad, 0},
        {"header cut", Bytes(base.begin(), base.begin() + long(frame1) + 5), true, AnimFrames::FrameResult::Bad, 0},
        {"run leaves the record", patch32(base, frame1 + 8, 0xFFFu | (0x3FFu << 12)), true,
         AnimFrames::FrameResult::Found, 0},
        {"no end marker", Bytes(base.begin(), base.end() - 4), true, AnimFrames::FrameResult::Found, 4},
        {"run header cut", Bytes(base.begin(), base.end() - 2), true, AnimFrames::FrameResult::Found, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportCapture reports;
        // A fault already reported is not reported again, so each case must start with that memory
        // cleared for its count to hold.
        AnimFrames::ForgetReportedFaults();
        AnimFrames::Record rec;
        ASSERT_EQ(AnimFrames::OpenRecord(c.bytes.data(), c.bytes.size(), rec), c.opens);
        Frame fr;
        ASSERT_EQ(AnimFrames::GetFrame(rec, 1, fr), c.frame1);
        // Index 2 is one past the last frame, and gives Beyond even for a record that did not
        // open.
        EXPECT_EQ(AnimFrames::GetFrame(rec, 2, fr) == AnimFrames::FrameResult::Beyond, true);
        // Fetches frame 1 again, as fr was just passed to the call for frame 2.
        AnimFrames::GetFrame(rec, 1, fr);
        Canvas cv;
        AnimFrames::DrawAnimFrame(cv.surface(), 0, 0, false, 0, 20, 20, fr);
        // Must add no pixels in any case: the run's y offset of -1 is odd, and shadows skip odd
        // rows.
        AnimFrames::DrawAnimShadow(cv.surface(), 0, 0, true, 20, 20, fr);
        // Aims at the run's first pixel, 20 + 0 and 20 - 1. The result is ignored; the call only
        // gives the fault another chance to be reported.
        AnimFrames::HitTestAnimFrame(20, 19, false, 20, 20, fr);
        EXPECT_EQ(cv.changed(), c.pixels);
        // Two fetches of frame 1, a draw, a shadow and a hit test meet the same fault, yet it is
        // reported once.
        if (std::string(c.name) != "good") EXPECT_EQ(reports.count(kError), 1) << reports.texts().size();
        else EXPECT_EQ(reports.count(kError), 0);
    }
}

} // namespace
