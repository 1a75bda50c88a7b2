// Gump-art routines against per-pixel references made from the pictures the records were
// written from: sizes, the pixel query, the clipped blits, tiling, raw blits, 5-6-5, and
// malformed records (read only inside the record, drawn only inside the target).
#include "core/Settings.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "support/ReportLog.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/datagen/RenderData.h"
#include "support/ui/UiData.h"
#include "ui/GumpArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

// Draw tests fill a Canvas with known values, run a draw routine and compare the target pixel by
// pixel with a colour worked out from the pictures held in the fixture's GumpArtWriter. The
// reference thus never goes through the record decoder it checks. The draws and the pixel query
// also read the global use565, so a test sets it before it draws and before it works out the
// wanted colour. BG is not zero, so a hole written as 0 can be told from a pixel left alone, and
// PAD differs from BG, so a write into the padding shows.
constexpr uint16_t BG = 0x5555, PAD = 0x1234;
// ART is written with a hole and TILE without one. MISSING has no record, though its id lies below
// the writer's limit of 200.
constexpr int32_t ART = 100, TILE = 101, MISSING = 102;

// A target with a padded pitch, so that a blit that ignores the pitch or the clip shows.
struct Canvas {
    // pitch must stay declared before px: members are initialised in declaration order, and the
    // size of px is computed from pitch.
    int32_t width, height, pitch;
    std::vector<uint16_t> px;
    Canvas(int32_t w, int32_t h) : width(w), height(h), pitch(w + 7), px(size_t(pitch) * size_t(h), PAD) {
        // The buffer starts as PAD throughout and only the first w pixels of a row become BG. At a
        // width of 64 the pitch is 71, so columns 64 to 70 keep PAD.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) px[size_t(y * pitch + x)] = BG;
    }
    Surface surface() { return WholeSurface(px.data(), pitch, width, height); }
    uint16_t at(int32_t x, int32_t y) const { return px[size_t(y * pitch + x)]; }
    // Every pixel equals `expected` (called with target coordinates); the padding is untouched.
    void expectPixels(const std::function<uint16_t(int32_t, int32_t)>& expected, const char* what) const {
        int32_t wrong = 0;
        // The inner loop runs to the pitch, not the width, so the padding is checked too;
        // `expected` is not called for padding columns. The counter rises only on a mismatch,
        // which limits the output to three failures a call.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < pitch; ++x) {
                const uint16_t want = x < width ? expected(x, y) : PAD;
                if (at(x, y) != want && wrong++ < 3) ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << at(x, y) << ", want " << want;
            }
    }
};

// Supplies the arts and their data folder, and puts use565 back to 0 on both sides of a test so
// that a 5-6-5 case cannot leak into the next. m_writer has to be declared before m_data, which is
// constructed from it.
class GumpArt : public ::testing::Test {
protected:
    // Static because it runs as the initialiser of m_writer, while the fixture is still being
    // constructed.
    static kvtest::GumpArtWriter writer() {
        kvtest::GumpArtWriter w(200);
        w.addReadable(ART, 40, 20, true);
        w.addReadable(TILE, 30, 10);
        kvtest::addBadGumpRecords(w, 150);
        return w;
    }
    void SetUp() override { use565 = 0; }
    void TearDown() override { use565 = 0; }
    kvtest::GumpArtWriter m_writer = writer();
    kvtest::UiDataFolder m_data{m_writer, false};

    // The art's pixel at art coordinates, 0 outside.
    uint16_t src(int32_t id, int32_t ax, int32_t ay) const {
        int w = 0, h = 0;
        m_writer.sizeOf(id, &w, &h);
        // The bounds test must come before the row-major index: for a 40-pixel-wide art, (40, 0)
        // would otherwise give index 40, the first pixel of row 1.
        if (ax < 0 || ay < 0 || ax >= w || ay >= h) return 0;
        return m_writer.pixelsOf(id)[size_t(ay * w + ax)];
    }
};

TEST_F(GumpArt, SizeAndPixelQuery) {
    // Starting at -1 shows a call that leaves the sizes alone. The second query starts from 40 and
    // 20, so the zeros for the missing art must really be written.
    int32_t w = -1, h = -1;
    GetGumpArtSize(ART, &w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);
    GetGumpArtSize(MISSING, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    struct Case {
        int32_t id, x, y;
        bool inside;
    } cases[] = {{ART, 0, 0, true},   {ART, 39, 0, true},   {ART, 40, 0, false}, {ART, 0, 19, true},
                 {ART, 0, 20, false}, {ART, -1, 0, false},  {ART, 0, -1, false}, {ART, 20, 10, true /* hole: 0 */},
                 {ART, 3, 2, true},   {MISSING, 0, 0, false}, {ART, INT32_MAX, 0, false}};
    for (const Case& c : cases) {
        const uint16_t want = c.inside ? src(c.id, c.x, c.y) : 0;
        EXPECT_EQ(GetGumpArtPixel(c.id, c.x, c.y), want) << c.x << "," << c.y;
    }
    EXPECT_EQ(GetGumpArtPixel(ART, 20, 10), 0); // the hole
    use565 = 1;
    // The query answers in the target's format, so the 5-5-5 pixel from the writer is widened
    // before comparing.
    EXPECT_EQ(GetGumpArtPixel(ART, 39, 0), Widen565(src(ART, 39, 0)));
}

TEST_F(GumpArt, BlitsMatchTheReferenceUnderEveryClip) {
    // A marker, not a clip: a case with left at INT32_MIN goes to DrawGumpArt, and the rectangle
    // itself is never passed on.
    constexpr ScreenRect NONE{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    struct Case {
        const char* name;
        int32_t x, y;
        ScreenRect clip;          // DrawGumpArtClipped's rectangle (NONE: DrawGumpArt)
        ScreenRect surfaceClip;   // the target's own clip
        bool plainCopy;           // CopySpan instead of the transparent copy
        bool mode565;
    } cases[] = {
        {"inside", 5, 5, NONE, {0, 0, 64, 32}, false, false},
        {"x = -10", -10, 3, NONE, {0, 0, 64, 32}, false, false},
        {"clip right = x", 20, 4, {0, 0, 20, 32}, {0, 0, 64, 32}, false, false},
        {"past the right edge", 50, 4, NONE, {0, 0, 64, 32}, false, false},
        {"past the bottom", 4, 25, NONE, {0, 0, 64, 32}, false, false},
        {"past the top and left", -7, -12, NONE, {0, 0, 64, 32}, false, false},
        {"clip inside the art", 5, 2, {12, 8, 30, 14}, {0, 0, 64, 32}, false, false},
        {"clip beyond the buffer", -5, -5, {-100, -100, 1000, 1000}, {0, 0, 64, 32}, false, false},
        {"small surface clip", 2, 2, {0, 0, 64, 32}, {10, 10, 30, 30}, false, false},
        {"far right", INT32_MAX - 5, 0, NONE, {0, 0, 64, 32}, false, false},
        {"far left", INT32_MIN, INT32_MIN, NONE, {0, 0, 64, 32}, false, false},
        {"plain copy writes the hole", 10, 6, NONE, {0, 0, 64, 32}, true, false},
        {"5-6-5", 10, 6, NONE, {0, 0, 64, 32}, false, true},
    };
    // In "clip inside the art", the art at (5, 2) under the clip 12..30 by 8..14 shows art columns
    // 7 to 24 and rows 6 to 11. In "clip right = x" the clip ends where the art begins, so nothing
    // may be drawn. In "far right", x plus the art's width no longer fits in 32 bits.
    for (const Case& c : cases) {
        use565 = c.mode565;
        Canvas canvas(64, 32);
        Surface s = ClippedSurface(canvas.surface(), c.surfaceClip);
        const SpanFn span = c.plainCopy ? CopySpan : CopySpanTransparent;
        const bool clipped = c.clip.left != INT32_MIN;
        if (clipped) DrawGumpArtClipped(span, ART, c.clip, c.x, c.y, s);
        else DrawGumpArt(span, ART, c.x, c.y, s);
        canvas.expectPixels(
            [&](int32_t X, int32_t Y) -> uint16_t {
                const bool inClip = X >= c.surfaceClip.left && X < c.surfaceClip.right && Y >= c.surfaceClip.top &&
                                    Y < c.surfaceClip.bottom &&
                                    (!clipped || (X >= c.clip.left && X < c.clip.right && Y >= c.clip.top && Y < c.clip.bottom));
                // Widened to 64 bits because 0 - INT32_MIN is 2147483648, which overflows int32_t.
                // The range test below then makes the narrowing casts for src() lossless.
                const int64_t ax = int64_t(X) - c.x, ay = int64_t(Y) - c.y;
                if (!inClip || ax < 0 || ay < 0 || ax >= 40 || ay >= 20) return BG;
                const uint16_t p = src(ART, int32_t(ax), int32_t(ay));
                // A source pixel of 0 is the hole: the plain copy writes it as 0, the transparent
                // copy leaves the background.
                if (p == 0) return c.plainCopy ? 0 : BG;
                return c.mode565 ? Widen565(p) : p;
            },
            c.name);
    }
}

// The hued transparent copy writes each run's one hue lookup: the picture of the row-buffer
// path (each pixel through the hue ramp, holes left alone) under clips and in 5-6-5.
TEST_F(GumpArt, HuedDrawsMatchTheReference) {
    constexpr int32_t HUE = 37;
    kvtest::HuesFile hues;
    // The ramp falls from 31745 at k = 0 to 94 at k = 31, in steps of 1021. Its entries are all
    // different and none is 0, so a wrong index shows and a hued pixel cannot pass for a hole.
    for (int32_t k = 0; k < 32; ++k) hues.entry(HUE).colors[k] = uint16_t(0x0400 * (31 - k) + 3 * k + 1);
    const kvtest::Bytes hueBytes = hues.bytes();
    HueManager::LoadFromBytes(hueBytes.data(), hueBytes.size());
    const uint16_t* ramp = HueManager::GetHueEntry(HUE).colors;
    ASSERT_EQ(ramp[0], 0x0400 * 31 + 1);
    const struct {
        const char* name;
        int32_t x, y;
        ScreenRect clip;
        bool mode565;
    } cases[] = {
        {"inside", 5, 5, {0, 0, 64, 32}, false},
        {"clip inside the art", 5, 2, {12, 8, 30, 14}, false},
        {"past the top and left", -7, -12, {0, 0, 64, 32}, false},
        {"5-6-5 past the right edge", 40, 6, {0, 0, 64, 32}, true},
    };
    for (const auto& c : cases) {
        use565 = c.mode565;
        Canvas canvas(64, 32);
        DrawGumpArtClipped(HueSpanTransparent, ART, c.clip, c.x, c.y, canvas.surface(), HUE);
        canvas.expectPixels(
            [&](int32_t X, int32_t Y) -> uint16_t {
                const int64_t ax = int64_t(X) - c.x, ay = int64_t(Y) - c.y;
                if (X < c.clip.left || X >= c.clip.right || Y < c.clip.top || Y >= c.clip.bottom || ax < 0 || ay < 0 ||
                    ax >= 40 || ay >= 20)
                    return BG;
                const uint16_t p = src(ART, int32_t(ax), int32_t(ay));
                if (p == 0) return BG;
                // The ramp index is the top five colour bits of the source pixel: 0x7c00 gives 31
                // and so the colour 94. The hole is tested first, since a 0 would otherwise be
                // drawn as ramp[0]. Widening to 5-6-5 comes after the lookup, as the ramp holds
                // 5-5-5 colours.
                const uint16_t h = ramp[(p >> 10) & 31];
                return c.mode565 ? Widen565(h) : h;
            },
            c.name);
    }
}

// Arts are kept decoded between draws: an id whose record changed (new data files with the
// same id and size but other pixels) draws its new picture, plain, hued and in 5-6-5.
TEST_F(GumpArt, AnArtIsDrawnFromItsCurrentRecord) {
    constexpr int32_t ID = 120, W = 24, H = 9;
    for (int32_t version = 0; version < 3; ++version) {
        std::vector<uint16_t> pixels(size_t(W * H));
        // Both the holes and the colours change with the version. Pixel 0 is a hole in version 0,
        // 2114 in version 1 and 3171 in version 2, so a decoded picture kept from an earlier
        // version fails the comparison.
        for (int32_t i = 0; i < W * H; ++i) pixels[size_t(i)] = (i + version) % 5 == 0 ? 0 : uint16_t(0x0421 * (version + 1) + i);
        kvtest::GumpArtWriter w(200);
        w.add(ID, W, H, pixels);
        kvtest::UiDataFolder data(w, false);
        for (const bool mode565 : {false, true}) {
            SCOPED_TRACE(std::to_string(version) + (mode565 ? " 5-6-5" : " 5-5-5"));
            use565 = mode565;
            Canvas canvas(32, 16), hued(32, 16);
            // The clip ends at column 20, so this first draw shows just art columns 0 to 16. The
            // full draw after it must still bring all 24, which fails if the clipped draw left a
            // partly decoded art behind.
            DrawGumpArtClipped(CopySpanTransparent, ID, {0, 0, 20, 16}, 3, 2, canvas.surface());
            DrawGumpArt(CopySpanTransparent, ID, 3, 2, canvas.surface());
            DrawGumpArt(HueSpanTransparent, ID, 3, 2, hued.surface(), 0);
            // Taken from the hue table as it stands, so the expected colours don't depend on which
            // hues were loaded before.
            const uint16_t* ramp = HueManager::GetHueEntry(0).colors;
            const auto want = [&](int32_t X, int32_t Y, bool hue) -> uint16_t {
                const int32_t ax = X - 3, ay = Y - 2;
                if (ax < 0 || ay < 0 || ax >= W || ay >= H || pixels[size_t(ay * W + ax)] == 0) return BG;
                const uint16_t p = hue ? ramp[(pixels[size_t(ay * W + ax)] >> 10) & 31] : pixels[size_t(ay * W + ax)];
                return mode565 ? Widen565(p) : p;
            };
            canvas.expectPixels([&](int32_t X, int32_t Y) { return want(X, Y, false); }, "plain");
            hued.expectPixels([&](int32_t X, int32_t Y) { return want(X, Y, true); }, "hued");
        }
    }
    // A record of no bytes (its rows unreadable) draws nothing, first time or again, and
    // whatever size the index gives it.
    const uint8_t none[1] = {0};
    GumpArtRecord empty;
    empty.data = none;
    empty.id = ID;
    Canvas canvas(8, 8);
    // The repeated first size covers the second draw of an unchanged record. The other two change
    // the size under the same id, one wider and one taller than the 8 by 8 target.
    for (const auto& size : {std::pair{4, 3}, std::pair{4, 3}, std::pair{200, 7}, std::pair{3, 40}}) {
        empty.width = size.first;
        empty.height = size.second;
        DrawGumpArtRecord(CopySpanTransparent, empty, {0, 0, 8, 8}, 1, 1, canvas.surface());
    }
    canvas.expectPixels([](int32_t, int32_t) { return BG; }, "a record of no bytes");
}

TEST_F(GumpArt, MissingArtDrawsNothing) {
    Canvas canvas(16, 16);
    FrameBitmap bitmap(16, 16);
    // CopySpan rather than the transparent copy, so that even pixels of 0 would show against BG.
    // The frame bitmap below starts at 0 instead, hence its different check.
    DrawGumpArt(CopySpan, MISSING, 0, 0, canvas.surface());
    DrawGumpArtClipped(CopySpan, MISSING, {0, 0, 16, 16}, 0, 0, canvas.surface());
    DrawGumpArtRow(0, 0, MISSING, bitmap, {0, 0, 16, 16});
    canvas.expectPixels([](int32_t, int32_t) { return BG; }, "missing art");
    for (uint16_t p : bitmap.pixels) EXPECT_EQ(p, 0);
}

TEST_F(GumpArt, RowTilesUpToTheRightEdge) {
    struct Case {
        int32_t x, right;
    } cases[] = {{0, 100}, {-12, 75}, {100, 100}, {5, 35}};
    for (const Case& c : cases) {
        FrameBitmap bitmap(100, 12);
        DrawGumpArtRow(c.x, 1, TILE, bitmap, {0, 0, c.right, 12});
        for (int32_t Y = 0; Y < 12; ++Y)
            for (int32_t X = 0; X < 100; ++X) {
                // Tiles repeat every 30 pixels from c.x, not from the left edge. With x = -12,
                // column 0 shows art column 12, the next tiles start at 18 and 48, and the right
                // edge at 75 cuts the last after art column 26. X >= c.x is tested first, so the
                // remainder is never taken of a negative number.
                const uint16_t want = X < c.right && X >= c.x && Y >= 1 && Y < 11 ? src(TILE, (X - c.x) % 30, Y - 1) : 0;
                ASSERT_EQ(bitmap.at(X, Y), want) << c.x << "/" << c.right << " at " << X << "," << Y;
            }
    }
}

TEST_F(GumpArt, RawBlitsClipAndCount) {
    std::vector<uint16_t> image(7 * 5);
    // Each third pixel is 0. As the 7-pixel rows are no multiple of 3, the holes shift from row to
    // row: columns 0, 3 and 6 in the first, 2 and 5 in the second.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint16_t(i % 3 ? 0x100 + i : 0);
    struct Case {
        int32_t x, y;
        ScreenRect clip;
    } cases[] = {{-3, -2, {0, 0, 20, 10}}, {15, 7, {0, 0, 20, 10}}, {2, 2, {3, 3, 6, 5}}, {4, 4, {4, 4, 4, 9}}};
    // The first two cases hang over opposite corners of the canvas, the third is cut on its sides
    // by the clip, and the last has a clip of no width, which must draw nothing.
    for (const Case& c : cases) {
        Canvas canvas(20, 10);
        BlitBuffer16Clipped(CopySpanTransparent, image.data(), c.clip, 7, 5, c.x, c.y, canvas.surface());
        canvas.expectPixels(
            [&](int32_t X, int32_t Y) -> uint16_t {
                const int32_t ax = X - c.x, ay = Y - c.y;
                if (X < c.clip.left || X >= c.clip.right || Y < c.clip.top || Y >= c.clip.bottom) return BG;
                if (ax < 0 || ay < 0 || ax >= 7 || ay >= 5 || image[size_t(ay * 7 + ax)] == 0) return BG;
                return image[size_t(ay * 7 + ax)];
            },
            "raw blit");
    }
    // Counts of zero or less copy nothing.
    Canvas canvas(20, 10);
    // The image pointer is valid and CopySpan also writes zeros, so a row copied despite its count
    // would show on the canvas.
    BlitBuffer16(CopySpan, image.data(), 0, 5, 0, 0, canvas.surface());
    BlitBuffer16(CopySpan, image.data(), 7, -1, 0, 0, canvas.surface());
    BlitRows16(3, 0, canvas.px.data(), image.data(), canvas.pitch, 7);
    BlitRows16(-1, 7, canvas.px.data(), image.data(), canvas.pitch, 7);
    canvas.expectPixels([](int32_t, int32_t) { return BG; }, "empty counts");
}

TEST_F(GumpArt, MalformedRecordsStayInsideRecordAndTarget) {
    // Made before the first draw so that it catches the one report about art 150, which the count
    // at the end relies on.
    kvtest::ReportLog log;
    for (int32_t id = 150; id < 150 + 13; ++id) {
        int32_t w = 0, h = 0;
        GetGumpArtSize(id, &w, &h);
        // The values are thrown away: what matters here is that the query copes with a malformed
        // record, also at points outside its size.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 12; ++x) (void)GetGumpArtPixel(id, x, y);
        // Wider than the 1,024-pixel row limit, so that an art claiming more than that has room to
        // show an overrun.
        Canvas canvas(1100, 8);
        DrawGumpArt(CopySpanTransparent, id, 0, 0, canvas.surface());
        // The negative position moves the art left and up, so its pixels still land inside the
        // claimed size measured from 0, and the check below holds for both draws.
        DrawGumpArtClipped(CopySpan, id, {3, 1, 9, 5}, -2, -1, canvas.surface());
        FrameBitmap bitmap(64, 8);
        DrawGumpArtRow(0, 0, id, bitmap, {0, 0, 64, 8});
        // Nothing beyond the art's claimed size or the 1,024-pixel row is written.
        const int32_t maxX = std::min({w, GUMP_ART_MAX_ROW, 1100});
        // What the malformed art looks like inside its bounds is left open; just the area outside,
        // padding included, must be unchanged.
        for (int32_t Y = 0; Y < 8; ++Y)
            for (int32_t X = 0; X < canvas.pitch; ++X)
                if (X >= maxX || Y >= h) {
                    ASSERT_EQ(canvas.at(X, Y), X < 1100 ? BG : PAD) << id << " at " << X << "," << Y;
                }
    }
    // A row offset outside the record is reported, once however often the art is drawn.
    int32_t offsetReports = 0;
    // Art 150 was queried and drawn several times above, so a report per use would push the count
    // past one. The colon after the number keeps longer ids from matching.
    for (const auto& r : log.reports())
        if (r.text.find("GumpArt: art 150:") != std::string::npos) ++offsetReports;
    EXPECT_EQ(offsetReports, 1);
}

} // namespace

// A window's frame made after another of its size has gone starts with every pixel 0,
// whatever was drawn on the one before; frames of other sizes are unaffected.
TEST(FrameBitmaps, AFrameMadeAfterAnotherStartsClear) {
    // The frames die at the end of a round, so from the second round on, new ones are made after
    // others of the same size were filled with colour and released.
    for (int round = 0; round < 3; ++round) {
        auto big = std::make_unique<FrameBitmap>(640, 400);
        // The third argument is the pitch: the store holds 320 pixels a row for a 300-pixel width,
        // and the padding must start at 0 as well.
        auto other = std::make_unique<FrameBitmap>(300, 200, 320);
        ASSERT_EQ(big->pixels.size(), size_t(640) * 400);
        ASSERT_EQ(other->pixels.size(), size_t(320) * 200);
        for (uint16_t p : big->pixels) ASSERT_EQ(p, 0) << "round " << round;
        for (uint16_t p : other->pixels) ASSERT_EQ(p, 0) << "round " << round;
        std::fill(big->pixels.begin(), big->pixels.end(), uint16_t(0x7fff));
        std::fill(other->pixels.begin(), other->pixels.end(), uint16_t(0x1234));
        // Both `moved` and the moved-from frame are destroyed when the round ends. If both gave
        // the store back, two later frames could share it and the checks for 0 or the fills would
        // collide.
        FrameBitmap moved = std::move(*other); // a moved store is kept once, by its new owner
        EXPECT_EQ(moved.at(5, 5), 0x1234);
    }
}
