// The effect blitters: the fixed-point tables, the turned bounding box, the four rotated
// blitters against hand-computed pictures and against the unturned drawers, clipping at
// every edge, and the rule that picks a drawer for an angle, a hue and a render mode.
#include "render/BlendTables.h"
#include "render/EffectBlit.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "support/datagen/RenderData.h"
#include "support/render/RenderTestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Px = std::vector<uint16_t>;

constexpr uint16_t SENTINEL = 0x5a5a;
constexpr int32_t HUE = 9;

// Hue entry 9: colour k = 0x0400 * k + 3 (never 0, one per k).
uint16_t hueColour(int k) { return uint16_t(0x0400 * k + 3); }

class EffectBlitTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::resetRenderState();
        kvtest::HuesFile hues;
        for (int k = 0; k < 32; ++k) hues.entry(HUE).colors[k] = hueColour(k);
        kvtest::Bytes b = hues.bytes();
        HueManager::LoadFromBytes(b.data(), b.size());
    }
};

// A w x h picture of distinct non-zero pixels (source pixel (x, y) = 0x100 * y + x + 1,
// shifted into the green channel for the hue tests), with the given holes.
struct Picture {
    int w, h;
    Px px;
    kvtest::Bytes record;
    Picture(int w_, int h_, std::vector<std::pair<int, int>> holes = {}) : w(w_), h(h_), px(size_t(w_ * h_)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = uint16_t(0x0420 * y + 0x21 * x + 0x1000 + 1);
        for (auto [x, y] : holes) px[size_t(y * w + x)] = 0;
        record = kvtest::makeArtImage(w, h, px);
    }
    ArtImage image() const { return ArtImage{record.data(), record.size()}; }
    uint16_t at(int x, int y) const { return px[size_t(y * w + x)]; }
    ScreenRect frame() const { return ScreenRect{0, 0, w, h}; }
};

struct Canvas {
    int w, h;
    Px px;
    Canvas(int w_, int h_, uint16_t fill = SENTINEL) : w(w_), h(h_), px(size_t(w_ * h_), fill) {}
    Surface surface() { return WholeSurface(px.data(), w, w, h); }
    Surface clipped(ScreenRect r) { return ClippedSurface(surface(), r); }
    uint16_t at(int x, int y) const { return px[size_t(y * w + x)]; }
};

uint16_t blend(int32_t mode, uint16_t d, uint16_t s) {
    const BlendTables::Table& t = BlendTables::ForMode(mode);
    return uint16_t((t.v[(d >> 10) & 31][(s >> 10) & 31] << 10) | (t.v[(d >> 5) & 31][(s >> 5) & 31] << 5) |
                    t.v[d & 31][s & 31]);
}

TEST_F(EffectBlitTest, TablesAnglesAndTurnedBounds) {
    struct {
        uint8_t a;
        int32_t cos, sin;
    } trig[] = {{0, 65536, 0}, {64, 0, 65536}, {128, -65536, 0}, {192, 0, -65536}};
    for (const auto& t : trig) {
        EXPECT_EQ(EffectBlit::Cos(t.a), t.cos) << int(t.a);
        EXPECT_EQ(EffectBlit::Sin(t.a), t.sin) << int(t.a);
    }
    EXPECT_EQ(EffectBlit::Cos(32), int32_t(std::cos(32 * 0.024543692606171875) * 65536));
    EXPECT_EQ(EffectBlit::EffectGreyLevel(0x7fff), 25);
    EXPECT_EQ(EffectBlit::EffectGreyLevel(0), 0);
    // Four bits from bit 11: red 1 (bit 10) counts nothing, red 2 counts 1.
    EXPECT_EQ(EffectBlit::EffectGreyLevel(0x0400 | 0x0003), 1);
    EXPECT_EQ(EffectBlit::EffectGreyLevel(0x0800 | 0x0002), 1);

    const float halfPi = float(M_PI / 2);
    EXPECT_EQ(RadiansToAngle256(halfPi), 64);
    EXPECT_EQ(RadiansToAngle256(-halfPi), -64);
    EXPECT_EQ(RadiansToAngle256(-halfPi) & 255, 192);
    EXPECT_EQ(RadiansToAngle256(float(M_PI)) & 255, 128);
    EXPECT_EQ(RadiansToAngle256(std::nanf("")), 0);

    using Box = std::vector<int32_t>;
    auto turned = [](uint8_t angle, ScreenRect r) {
        RotateBounds(angle, r);
        return Box{r.left, r.top, r.right, r.bottom};
    };
    EXPECT_EQ(turned(64, {100, 50, 110, 60}), (Box{100, 50, 110, 60}));
    // A 20 x 4 bar a quarter turn about its centre (110, 52) stands upright.
    EXPECT_EQ(turned(64, {100, 50, 120, 54}), (Box{108, 42, 112, 62}));
    // Far from the origin (world-screen pixels) the box is as sound as near it.
    EXPECT_EQ(turned(128, {135000, 4000, 135010, 4010}), (Box{135000, 4000, 135010, 4010}));
}

TEST_F(EffectBlitTest, TheRuleTable) {
    struct {
        uint8_t angle;
        int32_t hue, mode;
        EffectPath path;
    } cases[] = {
        {0, 0, 0, EffectPath::Copy},           {0, 0, 16, EffectPath::Copy},
        {0, 0, 2, EffectPath::BlendSpan},      {0, 0, 0x12, EffectPath::BlendSpan},
        {0, 5, 0, EffectPath::HueGreenSpan},   {0, 5, 7, EffectPath::HueBlendSpan},
        {37, 0, 0, EffectPath::Rotated},       {37, 0, 32, EffectPath::Rotated},
        {37, 0, 9, EffectPath::RotatedBlend},  {200, 5, 0, EffectPath::RotatedHue},
        {1, 5, 6, EffectPath::RotatedHueBlend},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseEffectPath(c.angle, c.hue, c.mode), c.path)
            << int(c.angle) << " " << c.hue << " " << c.mode;
}

// At angle 0 each rotated blitter writes what the unturned drawing writes (the hue blitter
// what a grey-level lookup gives), pixel for pixel, holes included.
TEST_F(EffectBlitTest, AngleZeroMatchesTheUnturnedDrawing) {
    const Picture pic(7, 5, {{0, 0}, {3, 2}, {6, 4}});
    const uint16_t under = 0x2d6b;
    for (int32_t mode : {2, 6}) {
        SCOPED_TRACE(mode);
        SelectBlendTable(mode);
        Canvas a(12, 9, under), b(12, 9, under);
        BlitRotated(a.surface(), pic.image(), pic.frame(), 3, 2, 0);
        SkipDraw(b.surface(), CopySpan, pic.image(), 3, 2);
        EXPECT_EQ(a.px, b.px) << "plain";
        Canvas c(12, 9, under), d(12, 9, under);
        BlitRotatedBlend(c.surface(), pic.image(), pic.frame(), 3, 2, 0);
        SkipDraw(d.surface(), BlendTableSpan, pic.image(), 3, 2);
        EXPECT_EQ(c.px, d.px) << "blend";
        Canvas e(12, 9, under), f(12, 9, under);
        BlitRotatedHueBlend(e.surface(), pic.image(), pic.frame(), 3, 2, 0, HUE);
        SkipDraw(f.surface(), HueBlendTableSpan, pic.image(), 3, 2, HUE);
        EXPECT_EQ(e.px, f.px) << "hue blend";
    }
    Canvas g(12, 9, under);
    BlitRotatedHue(g.surface(), pic.image(), pic.frame(), 3, 2, 0, HUE);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 3 && x < 10 && y >= 2 && y < 7;
            const uint16_t p = inside ? pic.at(x - 3, y - 2) : 0;
            const uint16_t want = p ? hueColour(EffectBlit::EffectGreyLevel(p)) : under;
            ASSERT_EQ(g.at(x, y), want) << x << "," << y;
        }
}

// A half turn mirrors an odd-sized picture about its centre; a quarter turn of a square
// maps (X, Y) to source (Y, w - 1 - X).
TEST_F(EffectBlitTest, HalfAndQuarterTurns) {
    const Picture wide(5, 3, {{0, 0}});
    Canvas a(5, 3, 0);
    BlitRotated(a.surface(), wide.image(), wide.frame(), 0, 0, 128);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(a.at(x, y), wide.at(4 - x, 2 - y)) << x << "," << y;

    const Picture square(5, 5);
    Canvas b(5, 5, 0);
    BlitRotated(b.surface(), square.image(), square.frame(), 0, 0, 64);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(b.at(x, y), square.at(y, 4 - x)) << x << "," << y;

    // The blend of a white source in mode 2 is white; in mode 6 black; the hued blend takes
    // the hue colour of the source's green channel.
    // (A 3 x 1 picture: the half turn of an even width leaves its first column out.)
    const kvtest::Bytes white = kvtest::makeArtImage(3, 1, {0x7fff, 0x7fff, 0x7fff});
    const ArtImage wi{white.data(), white.size()};
    const ScreenRect wf{0, 0, 3, 1};
    Canvas c(3, 1, 0x1234);
    SelectBlendTable(2);
    BlitRotatedBlend(c.surface(), wi, wf, 0, 0, 128);
    EXPECT_EQ(c.px, (Px{0x7fff, 0x7fff, 0x7fff}));
    SelectBlendTable(6);
    BlitRotatedBlend(c.surface(), wi, wf, 0, 0, 128);
    EXPECT_EQ(c.px, (Px{0, 0, 0}));
    Canvas d(3, 1, 0x7fff);
    SelectBlendTable(1);
    BlitRotatedHueBlend(d.surface(), wi, wf, 0, 0, 128, HUE);
    EXPECT_EQ(d.at(0, 0), blend(1, 0x7fff, hueColour(31)));
}

// Whatever the clip and the angle, nothing outside the clip is written, and what is inside
// equals the same blit onto an unclipped canvas.
TEST_F(EffectBlitTest, ClippingAtEveryEdge) {
    const Picture pic(9, 7, {{4, 3}});
    const ScreenRect clip{4, 3, 14, 11};
    struct {
        const char* edge;
        int32_t x, y;
    } places[] = {{"left", 0, 5}, {"top", 6, -2}, {"right", 10, 4}, {"bottom", 5, 8},
                  {"all", -3, -3}, {"inside", 5, 4}, {"outside", 20, 20}};
    for (uint8_t angle : {uint8_t(0), uint8_t(37), uint8_t(128), uint8_t(200)})
        for (const auto& p : places) {
            SCOPED_TRACE(std::string(p.edge) + " angle " + std::to_string(angle));
            Canvas clipped(18, 14), whole(18, 14);
            // The "all" place draws a frame larger than the clip on every side.
            const ScreenRect frame = std::string(p.edge) == "all" ? ScreenRect{-6, -6, 20, 20} : pic.frame();
            BlitRotatedHue(clipped.clipped(clip), pic.image(), frame, p.x, p.y, angle, HUE);
            BlitRotatedHue(whole.surface(), pic.image(), frame, p.x, p.y, angle, HUE);
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 18; ++x) {
                    const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                    ASSERT_EQ(clipped.at(x, y), in ? whole.at(x, y) : SENTINEL) << x << "," << y;
                }
        }
}

TEST_F(EffectBlitTest, DrawEffectArtFollowsTheRule) {
    const Picture pic(5, 3);
    // Turned and unturned through the rule land in the same box.
    Canvas a(10, 10, 0), b(10, 10, 0);
    DrawEffectArt(a.surface(), pic.image(), pic.frame(), 2, 3, 0, 0, 16);
    BlitRotated(b.surface(), pic.image(), pic.frame(), 2, 3, 0);
    EXPECT_EQ(a.px, b.px);
    // A hued unturned effect indexes the hue by the green channel.
    Canvas c(10, 10, 0);
    DrawEffectArt(c.surface(), pic.image(), pic.frame(), 2, 3, 0, HUE, 0);
    EXPECT_EQ(c.at(2, 3), hueColour((pic.at(0, 0) >> 5) & 31));
    // An index past the table reads entry 0, never outside it.
    Canvas d(10, 10, 0);
    DrawEffectArt(d.surface(), pic.image(), pic.frame(), 2, 3, 9, 5000, 0);
    DrawEffectArt(d.surface(), ArtImage{}, pic.frame(), 2, 3, 9, 0, 0);
}

} // namespace
