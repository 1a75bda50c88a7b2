#include "core/KVReport.h"
#include "render/BlendTables.h"
#include "core/Settings.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "support/HookScope.h"
#include "support/ReportLog.h"
#include "render/RenderHooks.h"
#include "support/datagen/RenderData.h"
#include "support/render/RenderTestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Px = std::vector<uint16_t>;

// Hue entry 7: colour k = 0x0400 * k + 1 (never 0, unique per k); entry 0: colour k = 0x20 * k + 2.
void loadTestHues() {
    kvtest::HuesFile hues;
    for (int k = 0; k < 32; ++k) {
        hues.entry(7).colors[k] = uint16_t(0x0400 * k + 1);
        hues.entry(0).colors[k] = uint16_t(0x20 * k + 2);
    }
    kvtest::Bytes b = hues.bytes();
    HueManager::LoadFromBytes(b.data(), b.size());
}

uint16_t h7(int k) { return uint16_t(0x0400 * k + 1); }

// A span over dst in hue table entry `hue` (through the table's clamp, as SkipDraw takes it).
Px run(SpanFn f, Px dst, const Px& src, int32_t hue = 7) {
    f(dst.data(), src.data(), int32_t(src.size()), HueManager::GetHueEntry(hue).colors);
    return dst;
}

class Spans : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::resetRenderState();
        loadTestHues();
    }
};

TEST_F(Spans, CopyAndHueFamilies) {
    const Px dst = {0x1111, 0x2222, 0x3333, 0x4444};
    // grey 0x5294 (level 20), a colour 0x7c1f, transparent 0, grey 0x0421 (level 1)
    const Px src = {0x5294, 0x7c1f, 0x0000, 0x0421};
    struct Case {
        const char* name;
        SpanFn f;
        Px expected;
    } cases[] = {
        {"CopySpan", CopySpan, {0x5294, 0x7c1f, 0x0000, 0x0421}},
        {"CopySpanTransparent", CopySpanTransparent, {0x5294, 0x7c1f, 0x3333, 0x0421}},
        {"HueSpan", HueSpan, {h7(20), h7(31), h7(0), h7(1)}},
        {"HueSpanTransparent", HueSpanTransparent, {h7(20), h7(31), 0x3333, h7(1)}},
        {"HueGreenSpan", HueGreenSpan, {h7(20), h7(0), h7(0), h7(1)}},
        {"PartialHueSpan", PartialHueSpan, {h7(20), 0x7c1f, h7(0), h7(1)}},
        {"PartialHueSpanTransparent", PartialHueSpanTransparent, {h7(20), 0x7c1f, 0x3333, h7(1)}},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.f, dst, src), c.expected) << c.name;
}

TEST_F(Spans, MixingFunctionsAndTheirConstants) {
    EXPECT_EQ(run(TranslucentSpan, {0}, {0x7fff}), Px{0x5ad7});
    EXPECT_EQ(run(FaintSpan, {0}, {0x7fff}), Px{0x1ce7});
    EXPECT_EQ(run(BlendSpanTransparent, {0}, {0x7fff}), Px{0x3def});
    EXPECT_EQ(run(BlendSpanTransparent, {0x7fff}, {0x7fff}), Px{0x7bdf});
    EXPECT_EQ(run(BlendSpanTransparent, {0x1234}, {0}), Px{0x1234});
    // Every pixel for the plain forms (a mixed pixel is never 0), skipping 0 for the others.
    EXPECT_EQ(run(TranslucentSpan, {0x1234}, {0}), Px{uint16_t((((0x1234 & 0x739c) >> 1) >> 1) | 1)});
    EXPECT_EQ(run(TranslucentSpanTransparent, {0x1234, 0}, {0, 0x7fff}), (Px{0x1234, 0x5ad7}));
    EXPECT_EQ(run(FaintSpan, {0}, {0}), Px{1});
    // Hued mixing takes the hue colour of the red channel as the source.
    const uint16_t hueWhite = h7(31);
    auto tr = [](uint16_t d, uint16_t s) {
        return uint16_t((((((d & 0x739c) + (s & 0x739c)) >> 1) + (s & 0x7bde)) >> 1) | 1);
    };
    EXPECT_EQ(run(HueTranslucentSpan, {0x0842, 0x0842}, {0x7fff, 0}), (Px{tr(0x0842, hueWhite), tr(0x0842, h7(0))}));
    EXPECT_EQ(run(HueTranslucentSpanTransparent, {0x0842, 0x0842}, {0x7fff, 0}), (Px{tr(0x0842, hueWhite), 0x0842}));
    EXPECT_EQ(run(PartialHueTranslucentSpan, {0x0842, 0x0842}, {0x5294, 0x7c00}), (Px{tr(0x0842, h7(20)), 0x7c00}));
    EXPECT_EQ(run(PartialHueTranslucentSpanTransparent, {0x0842, 0x0842}, {0, 0x7c00}), (Px{0x0842, 0x7c00}));
}

TEST_F(Spans, BlendTables) {
    auto ch = [](int r, int g, int b) { return uint16_t((r << 10) | (g << 5) | b); };
    SelectBlendTable(2);
    EXPECT_EQ(run(BlendTableSpan, {ch(3, 20, 31), 0}, {0x7fff, 0x7fff}), (Px{0x7fff, 0x7fff})); // white over anything
    SelectBlendTable(6);
    EXPECT_EQ(run(BlendTableSpan, {ch(3, 20, 31)}, {0x7fff}), Px{0}); // white subtracts to black
    SelectBlendTable(7);
    EXPECT_EQ(run(BlendTableSpan, {ch(3, 20, 31)}, {0}), Px{0}); // black minus anything is black
    SelectBlendTable(1);
    EXPECT_EQ(run(BlendTableSpan, {ch(31, 16, 8)}, {ch(16, 31, 4)}), Px{ch(15, 15, 1)});
    for (int32_t m = 8; m < 16; ++m) EXPECT_EQ(&BlendTables::ForMode(m), &BlendTables::ForMode(1)) << m;
    EXPECT_TRUE(IsPlainBlend(0));
    EXPECT_TRUE(IsPlainBlend(16));
    EXPECT_FALSE(IsPlainBlend(9));
    EXPECT_EQ(BlendTables::ForMode(3).v[10][20], 31);
    EXPECT_EQ(BlendTables::ForMode(4).v[10][20], 15 + 6);
    EXPECT_EQ(BlendTables::ForMode(5).v[10][20], 7 + 6);
    // Hued blend: the hue colour of the green channel is the source.
    SelectBlendTable(2);
    EXPECT_EQ(run(HueBlendTableSpan, {ch(1, 1, 1)}, {ch(0, 2, 0)}), Px{uint16_t(h7(2) + ch(1, 1, 1))});
}

TEST_F(Spans, BloodCensorAndHueGrey) {
    // Red 20 > green 3 + blue 4: each channel of the censor colour times (red + 1) / 32.
    const uint16_t blood = uint16_t((20 << 10) | (3 << 5) | 4);
    EXPECT_EQ(run(BloodCensorSpan, {0}, {blood}), Px{uint16_t((31 * 21 / 32) << 5)});
    CensoredBloodColor = 0x7fff;
    EXPECT_EQ(run(BloodCensorSpan, {0, 0}, {blood, 0x2108}), (Px{uint16_t(0x5294), 0x2108}));
    Px d = {9, 9, 9};
    const Px s = {0x5294, 0x7c00, 0};
    HueGreySpan(d.data(), s.data(), 3, 7);
    EXPECT_EQ(d, (Px{h7(20), 0x7c00, 9}));
    HueGreySpan(d.data(), s.data(), 1, 0x7fffffff); // outside the table: entry 0
    EXPECT_EQ(d[0], 0x20 * 20 + 2);
}

TEST_F(Spans, EveryHueIndexIsClampedToTheTable) {
    for (int32_t bad : {3000, 3001, -1, -5, 0x8000 + 7, 0x7fffffff}) {
        EXPECT_EQ(run(HueSpan, {0}, {0x7fff}, bad), Px{uint16_t(0x20 * 31 + 2)}) << bad;
        EXPECT_EQ(run(HueGreenSpan, {0}, {0x03e0}, bad), Px{uint16_t(0x20 * 31 + 2)}) << bad;
        EXPECT_EQ(run(HueTranslucentSpan, {0}, {0x7fff}, bad),
                  Px{uint16_t((((((0x20 * 31 + 2) & 0x739c) >> 1) + ((0x20 * 31 + 2) & 0x7bde)) >> 1) | 1)})
            << bad;
    }
    // A source pixel with bit 15 set still indexes within the 32 colours.
    EXPECT_EQ(run(HueSpan, {0}, {0xffff}), Px{h7(31)});
}

// ---- run-length images ----

// A 6 x 3 image: row 0 = gap 1, run {A, B}, gap 2, run {C}; row 1 empty; row 2 full.
const uint16_t A = 0x1001, B = 0x2002, C = 0x3003;
kvtest::Bytes sample() {
    return kvtest::makeArtImage(6, 3, {0, A, B, 0, 0, C, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6});
}

class ArtDraw : public Spans {
protected:
    Px target;
    static constexpr int TW = 10, TH = 6;
    void SetUp() override {
        Spans::SetUp();
        target.assign(TW * TH, 0x7777);
    }
    uint16_t at(int x, int y) const { return target[size_t(y) * TW + x]; }
    Surface surface() { return WholeSurface(target.data(), TW, TW, TH); }
    Surface surface(const ScreenRect& clip) { return ClippedSurface(surface(), clip); }
};

TEST_F(ArtDraw, GetArtPixelAtGapsRunEndsAndPastTheLastRun) {
    kvtest::Bytes b = sample();
    ArtImage img{b.data(), b.size()};
    EXPECT_EQ(img.width(), 6);
    EXPECT_EQ(img.height(), 3);
    EXPECT_EQ(GetArtPixel(img, 0, 0), 0); // gap before the first run
    EXPECT_EQ(GetArtPixel(img, 1, 0), A);
    EXPECT_EQ(GetArtPixel(img, 2, 0), B); // last pixel of a run
    EXPECT_EQ(GetArtPixel(img, 3, 0), 0);
    EXPECT_EQ(GetArtPixel(img, 5, 0), C);
    EXPECT_EQ(GetArtPixel(img, 6, 0), 0); // just after the last run
    EXPECT_EQ(GetArtPixel(img, 2, 1), 0); // empty row
    EXPECT_EQ(GetArtPixel(img, 5, 2), 6);
    EXPECT_EQ(GetArtPixel(img, 0, 3), 0);
    EXPECT_EQ(GetArtPixel(img, -1, 0), 0);
    EXPECT_EQ(GetArtPixel(ArtImage{}, 0, 0), 0);
}

TEST_F(ArtDraw, SkipDrawAndClippedWithTheImageBoxAgree) {
    kvtest::Bytes b = sample();
    ArtImage img{b.data(), b.size()};
    SkipDraw(surface(), CopySpan, img, 2, 1);
    const Px whole = target;
    EXPECT_EQ(at(2, 1), 0x7777);
    EXPECT_EQ(at(3, 1), A);
    EXPECT_EQ(at(4, 1), B);
    EXPECT_EQ(at(5, 1), 0x7777);
    EXPECT_EQ(at(7, 1), C);
    EXPECT_EQ(at(2, 3), 1);
    EXPECT_EQ(at(7, 3), 6); // last row included
    target.assign(TW * TH, 0x7777);
    SkipDraw(surface(ScreenRect{2, 1, 8, 4}), CopySpan, img, 2, 1);
    EXPECT_EQ(target, whole);
    // Nothing for an empty image or a clip beside the image.
    target.assign(TW * TH, 0x7777);
    SkipDraw(surface(), CopySpan, ArtImage{}, 0, 0);
    SkipDraw(surface(ScreenRect{8, 0, 10, 6}), CopySpan, img, 2, 1);
    SkipDraw(surface(ScreenRect{0, 4, 10, 6}), CopySpan, img, 2, 1);
    EXPECT_EQ(target, Px(TW * TH, 0x7777));
}

std::vector<std::pair<int, int>> g_calls; // (count, first source pixel)
void recordSpan(uint16_t* d, const uint16_t* s, int32_t n, const uint16_t* hue) {
    g_calls.emplace_back(n, s[0]);
    CopySpan(d, s, n, hue);
}

TEST_F(ArtDraw, ClippingCutsRunsOnceAndSkipsRunsOutside) {
    kvtest::Bytes b = sample();
    ArtImage img{b.data(), b.size()};
    g_calls.clear();
    // Columns 3..4 of the image on screen at x = 0: the row-2 run is cut on both sides,
    // A/B is cut to B, C (column 5) lies outside.
    SkipDraw(surface(ScreenRect{2, 0, 5, 6}), recordSpan, img, 0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{1, B}, {3, 3}}));
    EXPECT_EQ(at(2, 0), B);
    EXPECT_EQ(at(1, 0), 0x7777);
    EXPECT_EQ(at(2, 2), 3);
    EXPECT_EQ(at(4, 2), 5);
    EXPECT_EQ(at(5, 2), 0x7777);
}

TEST_F(ArtDraw, ASurfaceInsideALargerBufferAddressesFromItsOwnFirstPixel) {
    kvtest::Bytes b = sample();
    ArtImage img{b.data(), b.size()};
    // A surface starting at buffer row 2, column 1: its pixel (x, y) is buffer pixel
    // (x + 1, y + 2). An image drawn above and left of it is cut at its top and left.
    const Surface inner = WholeSurface(target.data() + 2 * TW + 1, TW, TW - 1, TH - 2);
    SkipDraw(inner, CopySpan, img, -1, -1);
    EXPECT_EQ(at(2, 2), 0x7777); // image row 1 is empty
    EXPECT_EQ(at(0, 3), 0x7777); // image column 0 lies left of the surface
    EXPECT_EQ(at(1, 3), 2);
    EXPECT_EQ(at(5, 3), 6);
    for (int x = 0; x < TW; ++x) EXPECT_EQ(at(x, 1), 0x7777) << x; // the row above the surface
}

TEST_F(ArtDraw, UnalignedRecordsDrawTheSame) {
    kvtest::Bytes b = sample();
    ArtImage img{b.data(), b.size()};
    SkipDraw(surface(), TranslucentSpan, img, 1, 1);
    const Px aligned = target;
    std::vector<uint8_t> shifted(b.size() + 1);
    std::memcpy(shifted.data() + 1, b.data(), b.size());
    target.assign(TW * TH, 0x7777);
    SkipDraw(surface(), TranslucentSpan, ArtImage{shifted.data() + 1, b.size()}, 1, 1);
    EXPECT_EQ(target, aligned);
    EXPECT_EQ(GetArtPixel(ArtImage{shifted.data() + 1, b.size()}, 2, 0), B);
}

TEST_F(ArtDraw, MalformedRecordsAreNeverReadPast) {
    kvtest::ReportLog log;
    struct Case {
        const char* name;
        kvtest::Bytes bytes;
    };
    std::vector<Case> cases;
    // A run whose count runs past the record.
    cases.push_back({"count", kvtest::makeArtImageFromRuns(6, 1, {{{0, {A, B}, 200}}})});
    // A row offset far past the record.
    cases.push_back({"offset", kvtest::makeArtImageFromRuns(6, 2, {{{0, {A}}}, {{0, {B}}}}, {0, 5000})});
    // A row table longer than the record.
    {
        kvtest::Bytes t = kvtest::makeArtImageFromRuns(6, 1, {{{0, {A}}}});
        t[6] = 0xff;
        t[7] = 0x00; // height 255
        cases.push_back({"table", t});
    }
    // A record cut inside its last run, and one cut before the row's end marker.
    {
        kvtest::Bytes t = kvtest::makeArtImageFromRuns(6, 1, {{{0, {A, B, C}}}});
        cases.push_back({"cut run", kvtest::Bytes(t.begin(), t.end() - 6)});
        cases.push_back({"cut end", kvtest::Bytes(t.begin(), t.end() - 2)});
    }
    cases.push_back({"header", kvtest::Bytes{1, 2, 3}});
    for (Case& c : cases) {
        // Exact-size heap copies, so that a read past the end is caught.
        std::unique_ptr<uint8_t[]> rec(new uint8_t[c.bytes.size()]);
        std::memcpy(rec.get(), c.bytes.data(), c.bytes.size());
        ArtImage img{rec.get(), c.bytes.size()};
        target.assign(TW * TH, 0x7777);
        SkipDraw(surface(), CopySpan, img, 0, 0);
        for (int x = 0; x < 7; ++x) GetArtPixel(img, x, 0);
        for (int y = 2; y < TH; ++y)
            for (int x = 0; x < TW; ++x) ASSERT_EQ(at(x, y), 0x7777) << c.name;
        for (int x = 6; x < TW; ++x) ASSERT_EQ(at(x, 0), 0x7777) << c.name; // never past the image's width
    }
    EXPECT_FALSE(log.texts().empty());
    // Row 0 of the "offset" case is still drawn; the "cut end" row keeps its whole run.
}

TEST_F(ArtDraw, GetArtImageComesFromTheRecordSource) {
    EXPECT_FALSE(GetArtImage(0x4001));
    static kvtest::Bytes rec = sample();
    kvtest::HookScope<RenderHooks> restore(renderHooks);
    renderHooks.artRecord = [](int32_t id, size_t* len) -> const uint8_t* {
        if (id != 0x4001) return nullptr;
        *len = rec.size();
        return rec.data();
    };
    ArtImage img = GetArtImage(0x4001);
    EXPECT_EQ(img.width(), 6);
    EXPECT_FALSE(GetArtImage(0x4002));
}

} // namespace
