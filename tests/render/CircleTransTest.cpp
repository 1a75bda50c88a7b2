// The circle of transparency: its set-up and clamps, the mix by distance, which objects go
// through it, and spans drawn through it, including spans on the far side of the back
// buffer's wrap.
#include "render/BackBuffer.h"
#include "render/CircleTrans.h"
#include "render/RingView.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "support/datagen/RenderData.h"
#include "support/render/RenderTestEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Px = std::vector<uint16_t>;

class CircleTransTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtest::resetRenderState();
        CircleTrans::Init(640, 480);
    }
    void TearDown() override { CircleTrans::Init(640, 480); }
};

TEST_F(CircleTransTest, SetUpAndClamps) {
    const CircleTrans::State& s = CircleTrans::Get();
    EXPECT_EQ(s.radius, 64);
    EXPECT_EQ(s.centreX, 320);
    EXPECT_EQ(s.centreY, 240);
    EXPECT_EQ(s.shift, 12);
    EXPECT_EQ(s.box.left, 320 - 65);
    EXPECT_EQ(s.box.bottom, 240 + 65);
    struct {
        int32_t in, radius, shift;
    } radii[] = {{1, 2, 2}, {1000, 256, 16}, {100, 100, 0}, {64, 64, 12}, {3, 3, 0}, {16, 16, 8}};
    for (const auto& r : radii) {
        CircleTrans::SetRadius(r.in);
        EXPECT_EQ(s.radius, r.radius) << r.in;
        EXPECT_EQ(s.radiusSquared, r.radius * r.radius) << r.in;
        EXPECT_EQ(s.shift, r.shift) << r.in;
    }
    CircleTrans::SetCenter(-5, 10000);
    EXPECT_EQ(s.centreX, 0);
    EXPECT_EQ(s.centreY, 479);
    CircleTrans::SetCenter(700, -1);
    EXPECT_EQ(s.centreX, 639);
    EXPECT_EQ(s.centreY, 0);
}

TEST_F(CircleTransTest, BlendByDistance) {
    const uint16_t sprite = kvtest::rgb555(31, 16, 8), back = kvtest::rgb555(0, 8, 31);
    for (int32_t radius : {64, 100}) {
        CircleTrans::SetRadius(radius);
        const int32_t R = radius * radius;
        EXPECT_EQ(CircleTrans::Blend(sprite, back, 0), back) << radius;
        EXPECT_EQ(CircleTrans::Blend(sprite, back, R), sprite) << radius;
        // Half way: each channel (a + b) / 2, rounded down.
        EXPECT_EQ(CircleTrans::Blend(sprite, back, R / 2), kvtest::rgb555(15, 12, 19)) << radius;
    }
}

TEST_F(CircleTransTest, WhichObjectsGoThrough) {
    ViewOffset = {1000, 2000};
    const ScreenRect over{1000 + 300, 2000 + 200, 1000 + 340, 2000 + 260};
    const ScreenRect away{1000 + 10, 2000 + 10, 1000 + 40, 2000 + 40};
    // Touching the box's edge is no overlap.
    const ScreenRect touching{1000 + 320 - 65 - 10, 2000 + 230, 1000 + 320 - 65, 2000 + 240};
    struct {
        const char* name;
        bool dynamic;
        int32_t graphic, top, playerZ;
        ScreenRect rect;
        bool in;
    } cases[] = {
        {"static above", false, 1000, 26, 20, over, true},
        {"dynamic", true, 1000, 26, 20, over, false},
        {"graphic 6038", false, 6038, 26, 20, over, false},
        {"graphic 6066", false, 6066, 26, 20, over, false},
        {"graphic 6067", false, 6067, 26, 20, over, true},
        {"top at player + 5", false, 1000, 25, 20, over, false},
        {"far away", false, 1000, 60, 20, away, false},
        {"touching", false, 1000, 60, 20, touching, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CircleTrans::Contains(c.dynamic, c.graphic, c.top, c.playerZ, c.rect), c.in) << c.name;
    ViewOffset = {0, 0};
}

// A 3-row sprite across the centre: outside the circle the span function writes as usual,
// the centre shows the background, and a hued span is mixed after hueing.
TEST_F(CircleTransTest, SpansThroughTheCircle) {
    CircleTrans::SetRadius(4);
    CircleTrans::SetCenter(10, 10);
    const int W = 21;
    const uint16_t back = kvtest::rgb555(0, 0, 31), spr = kvtest::rgb555(31, 0, 0);
    Px sprite(size_t(W * 3), spr);
    const kvtest::Bytes rec = kvtest::makeArtImage(W, 3, sprite);
    const ArtImage img{rec.data(), rec.size()};
    Px buf(size_t(W * 20), back);
    const Surface s = WholeSurface(buf.data(), W, W, 20);
    // Row 9..11; also a row far above (y 0) is drawn plainly.
    CircleTrans::BlitSprite(s, 0, 0, CopySpan, img, 0, 9, 0);
    CircleTrans::BlitSprite(s, 0, 0, CopySpan, img, 0, 0, 0);
    auto at = [&](int x, int y) { return buf[size_t(y * W + x)]; };
    EXPECT_EQ(at(10, 10), back);          // the centre: background only
    EXPECT_EQ(at(14, 10), spr);           // d = 16 = R: the sprite
    EXPECT_EQ(at(15, 10), spr);           // outside: the plain copy
    EXPECT_EQ(at(0, 10), spr);
    EXPECT_EQ(at(12, 10), CircleTrans::Blend(spr, back, 4));
    EXPECT_EQ(at(11, 9), CircleTrans::Blend(spr, back, 2));
    EXPECT_EQ(at(5, 1), spr);
    // A hued span: t is what HueSpan would write, then mixed with the background.
    kvtest::HuesFile hues;
    hues.setRamp(3, kvtest::rgb555(0, 31, 0));
    kvtest::Bytes hb = hues.bytes();
    HueManager::LoadFromBytes(hb.data(), hb.size());
    Px buf2(size_t(W * 20), back);
    const Surface s2 = WholeSurface(buf2.data(), W, W, 20);
    CircleTrans::BlitSprite(s2, 0, 0, HueSpan, img, 0, 9, 3);
    const uint16_t hued = HueManager::GetHueEntry(3).colors[31];
    EXPECT_EQ(buf2[size_t(10 * W + 10)], back);
    EXPECT_EQ(buf2[size_t(10 * W + 12)], CircleTrans::Blend(hued, back, 4));
    EXPECT_EQ(buf2[size_t(10 * W + 16)], hued);
}

// The back buffer's ring puts the rows after its wrap at the start of the memory: a sprite
// drawn through the circle piece by piece matches the same sprite drawn into a flat view.
TEST_F(CircleTransTest, SpansAfterTheRingsWrapFindTheirRow) {
    const int W = 32, H = 24;
    CircleTrans::Init(W, H);
    CircleTrans::SetRadius(6);
    CircleTrans::SetCenter(16, 12);
    Px spritePx(size_t(20 * 16));
    for (size_t i = 0; i < spritePx.size(); ++i) spritePx[i] = uint16_t(0x7c00 | (i & 0x3ff) | 1);
    const kvtest::Bytes rec = kvtest::makeArtImage(20, 16, spritePx);
    const ArtImage img{rec.data(), rec.size()};
    const uint16_t back = kvtest::rgb555(3, 20, 9);

    Px flat(size_t(W * H), back);
    CircleTrans::BlitSprite(WholeSurface(flat.data(), W, W, H), 0, 0, CopySpan, img, 6, 4, 0);

    Px ring(size_t(W * H), back);
    RingView view{ring.data(), W, H, W * 14 + 5}; // the wrap falls inside the sprite
    const ScreenRect rect{6, 4, 26, 20};
    int pieces = 0;
    view.forEachPiece(rect, [&](const Surface& piece, int32_t px, int32_t py) {
        ++pieces;
        CircleTrans::BlitSprite(piece, px, py, CopySpan, img, 6 - px, 4 - py, 0);
    });
    EXPECT_GT(pieces, 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int64_t index = (int64_t(y) * W + x + view.start) % (W * H);
            ASSERT_EQ(ring[size_t(index)], flat[size_t(y * W + x)]) << x << "," << y;
        }
}

} // namespace
