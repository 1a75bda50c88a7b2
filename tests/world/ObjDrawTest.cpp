/*
 * Draws single objects and land tiles into a test scene and checks the resulting pixels, together
 * with the screen rectangle worked out when an item is listed. DrawScene writes small art and
 * texture files, opens them and aims the view so that cell (80, 80) lies at pixel (320, 240); a
 * test places an item there, draws, and counts or reads colours. Tile data, the censoring
 * switches, the back buffer and the player's graphic are shared state read while drawing, so tests
 * set them before the draw they should affect.
 */
#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "world/DrawPass.h"
#include "render/hue.h"
#include "support/WorldScene.h"
#include "support/datagen/MapFiles.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/WorldArt.h"
#include "world/CObjectManager.h"
#include "render/GraphicManager.h"
#include "render/LandTileBlitter.h"
#include "world/CDHDCache.h"
#include "world/LandTile.h"
#include "world/TileData.h"
#include "core/Settings.h"
#include "world/obj_mem.h"
#include "world/objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// hues.mul in memory: entry i holds base + shade.
std::vector<uint8_t> huesImage(const std::vector<std::pair<int, uint16_t>>& ramps) {
    // A group is a 4-byte header followed by eight entries, so index 994 is entry 2 of group 124.
    // The shades are stored low byte first, and everything else stays zero.
    std::vector<uint8_t> b(size_t(HueManager::GROUP_COUNT) * HueManager::GROUP_BYTES, 0);
    for (auto [index, base] : ramps) {
        size_t o = size_t(index / 8) * HueManager::GROUP_BYTES + 4 + size_t(index % 8) * HueManager::ENTRY_BYTES;
        for (int i = 0; i < 32; ++i) {
            uint16_t c = uint16_t(base + i);
            b[o + 2 * i] = uint8_t(c);
            b[o + 2 * i + 1] = uint8_t(c >> 8);
        }
    }
    return b;
}

std::vector<uint8_t> solidArt(int32_t w, int32_t h, uint16_t colour) {
    return kvtest::makeArtImage(w, h, std::vector<uint16_t>(size_t(w) * h, colour));
}

struct DrawScene : kvtest::WorldScene {
    DrawScene() {
        kvtest::ArtFilesWriter art;
        art.addLand(0, kvtest::makeLandTile([](int, int) { return uint16_t(0x1111); }));
        art.addLand(3, kvtest::makeLandTile([](int, int) { return uint16_t(0x7fff); }));
        art.addItem(1500, solidArt(10, 10, 0x7c00));
        art.addItem(1501, solidArt(10, 60, 0x7c00));
        art.addItem(3616, solidArt(10, 10, 0x7c00)); // blood
        art.addItem(6941, solidArt(10, 10, 0x0011)); // flesh
        // Items are stored without the 0x4000 offset, so graphic 24871 becomes item 8487. Its 60 x
        // 250 image is far larger than the 10 x 10 flesh, which the stale rectangle test relies
        // on.
        art.addItem(24871 - 0x4000, solidArt(60, 250, 0x0022)); // what censoring shows instead
        art.write(dir().file("artidx.mul"), dir().file("art.mul"));
        kvtest::TextureWriter tex;
        tex.addSolid(1, 64, 0x03ff);
        tex.write(dir().file("texidx.mul"), dir().file("texmaps.mul"));
        openData();
        auto hues = huesImage({{4, 0x0100}, {994, 0x0200}});
        HueManager::LoadFromBytes(hues.data(), hues.size());
        TileData::Land(3)->texture = 1;
        TileData::Item(1501)->flags = TileFlag::FOLIAGE;
        DrawManager::ScrollCells(80, 80);
        ViewOffset.x = 22 * 6144 - 320;
        ViewOffset.y = 22 * 160 - 240;
        // Cell (70, 70) is 22 * 20 = 440 rows above the middle of the view, at row -200. The
        // player stays out of the pixel counts, but the draw code can still ask for its graphic
        // and position.
        player = makePlayer(70, 70, 0);
    }
    int32_t countColour(uint16_t c) const {
        int32_t n = 0;
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x) n += pixel(x, y) == c;
        return n;
    }
    int32_t countNot(uint16_t c) const { return width() * height() - countColour(c); }
    uint16_t at(CDrawItem* item, int32_t dx, int32_t dy) const {
        return pixel(item->screenRect.left - ViewOffset.x + dx, item->screenRect.top - ViewOffset.y + dy);
    }
    kvtest::TestPlayer* player;
};

CObj* place(CObj* o, int32_t x, int32_t y, int32_t z) {
    o->PlaceAt(x, y, z);
    return o;
}

TEST(ObjectDraw, PlainHuedAndNeverDrawnHues) {
    DrawScene s;
    CObj* o = place(NewStaticObj(1500), 80, 80, 0);
    s.drawAll();
    EXPECT_EQ(s.countColour(0x7c00), 100);
    EXPECT_EQ(o->screenRect.right - o->screenRect.left, 10);
    EXPECT_EQ(o->screenRect.bottom, 22 * 160 + 43);
    // Hue numbers start at 1, so hue 5 picks ramp 4; the art's red of 31 then picks the last
    // shade, 0x0100 + 31.
    o->hue = 5;
    s.fill(0);
    s.drawAll();
    EXPECT_EQ(s.countColour(0x0100 + 31), 100);
    // An object with hue 60001 is skipped, one with 60000 is not. The skipped draw leaves the
    // surface blank, so the next one needs no fill.
    o->hue = 60001;
    s.fill(0);
    s.drawAll();
    EXPECT_EQ(s.countNot(0), 0);
    o->hue = 60000;
    s.drawAll();
    EXPECT_EQ(s.countNot(0), 100);
    o->Release();
}

TEST(ObjectDraw, HiddenItemsAreGreyedInHue995WithoutChangingTheirHue) {
    DrawScene s;
    CDynamicObj* d = NewDynamicObj(0x40000200, 1500, 0);
    d->hue = 0;
    // Status bit 0x80 marks the item as hidden. Hue 995 is looked up as ramp 994, whose base is
    // 0x0200, for the draw only.
    d->statusFlags = 0x80;
    d->PlaceAt(80, 80, 0);
    s.drawAll();
    EXPECT_EQ(s.countColour(0x0200 + 31), 100);
    EXPECT_EQ(d->hue, 0);
    d->Release();
}

TEST(ObjectDraw, AStackIsTwoImagesFivePixelsApart) {
    DrawScene s;
    TileData::Item(1500)->flags = TileFlag::STACKABLE;
    CObj* coins = NewStaticObj(1500);
    // Flag and amount have to be set before PlaceAt, because the rectangle checked next is worked
    // out while placing.
    coins->amount = 10;
    coins->PlaceAt(80, 80, 0);
    EXPECT_EQ(coins->screenRect.right - coins->screenRect.left, 15);
    EXPECT_EQ(coins->screenRect.bottom - coins->screenRect.top, 15);
    s.drawAll();
    // The two 10 x 10 images overlap in 5 x 5 pixels: 100 + 100 - 25 = 175. The corner at (14, 0)
    // belongs to neither.
    EXPECT_EQ(s.countColour(0x7c00), 175);
    EXPECT_EQ(s.at(coins, 0, 0), 0x7c00);
    EXPECT_EQ(s.at(coins, 14, 14), 0x7c00);
    EXPECT_EQ(s.at(coins, 14, 0), 0);
    coins->Release();
}

// The image can grow after the item was listed (here flesh censoring is switched on): the
// rectangle computed then is stale. Drawn at the ring's end, where the rows below the dirty
// piece lie past the buffer, the larger image stays inside the piece.
TEST(ObjectDraw, AnImageLargerThanItsListedRectangleStaysInsideThePiece) {
    DrawScene s;
    CObj* o = place(NewStaticObj(6941), 80, 80, 0);
    const ScreenRect r{o->screenRect.left - ViewOffset.x, o->screenRect.top - ViewOffset.y,
                       o->screenRect.right - ViewOffset.x, o->screenRect.bottom - ViewOffset.y};
    ASSERT_EQ(r.right - r.left, 10);
    // Only the switch changes and the object is not listed again, so the draw picks the 60 x 250
    // replacement while screenRect still says 10 x 10.
    CensorFlesh = true;
    const int32_t W = s.width(), N = W * s.height();
    // The piece's last row is the buffer's last row: the wrap lies just below it.
    const int32_t start = (s.height() - r.bottom) * W;
    // r.bottom is 240 + 43 = 283, so start is 480 - 283 = 197 rows. View row 282 sits in buffer
    // row 479 and row 283 wraps round to row 0, where drawing below the piece would show.
    BackBuffer.start = start;
    BackBuffer.startColumn = 0;
    BackBuffer.startRow = start / W;
    s.fill(0x0abc);
    DirtyRectList.count = 0;
    DirtyRect(r);
    ASSERT_EQ(DirtyRectList.count, 1);
    RenderDirtyAreas();
    for (int32_t y = 0; y < s.height(); ++y)
        for (int32_t x = 0; x < W; ++x) {
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            // A view pixel is found at its own offset plus start, modulo the buffer size. 0x0022
            // inside shows that the replacement was really the image drawn.
            ASSERT_EQ(s.pixels()[size_t((y * W + x + start) % N)], inside ? 0x0022 : 0x0abc) << x << "," << y;
        }
    CensorFlesh = false;
    BackBuffer.start = BackBuffer.startRow = 0;
    o->Release();
}

TEST(ObjectDraw, BloodCensoringOnlyForUnhuedBlood) {
    DrawScene s;
    CensorBlood = true;
    CObj* blood = place(NewStaticObj(3616), 80, 80, 0);
    // A hue exempts the object from censoring: it keeps its own image in its own ramp. With hue 0
    // the same spot turns to 0x03e0.
    blood->hue = 5;
    s.drawAll();
    EXPECT_EQ(s.countColour(0x0100 + 31), 100);
    blood->hue = 0;
    s.fill(0);
    s.drawAll();
    EXPECT_EQ(s.countColour(0x7c00), 0);
    EXPECT_EQ(s.at(blood, 3, 3), 0x03e0);
    blood->Release();
}

TEST(ObjectDraw, FoliageInFrontOfThePlayerIsDrawnSeeThrough) {
    DrawScene s;
    // One cell further along both axes puts the tree in front of the player. UpdateRoofCutoff runs
    // after the player's move and before IsHidden is read, since it settles which items are
    // hidden.
    s.player->MoveTo(80, 80, 0);
    CObj* tree = place(NewStaticObj(1501), 81, 81, 0);
    DrawManager::UpdateRoofCutoff();
    ASSERT_TRUE(tree->IsHidden());
    s.fill(0);
    s.drawAll();
    // Unhued: a quarter of the tree over three quarters of the black behind it.
    EXPECT_EQ(s.at(tree, 2, 2), 0x1c01);
    EXPECT_EQ(TileData::Item(1501)->flags, TileFlag::FOLIAGE);
    // Hued, the see-through mode 0x2000A takes the plain copy: opaque and unhued.
    tree->hue = 5;
    s.fill(0);
    s.drawAll();
    EXPECT_EQ(s.at(tree, 2, 2), 0x7c00);
    // Behind the player it is drawn normally.
    s.player->MoveTo(82, 82, 0);
    DrawManager::UpdateRoofCutoff();
    EXPECT_FALSE(tree->IsHidden());
    tree->Release();
}

TEST(ObjectDraw, WithoutArtAnObjectIsLandTileZero) {
    DrawScene s;
    // No art was written for 1600. The fallback covers 968 pixels, half of 44 x 44, and its
    // rectangle starts at the cell's middle column, where a real land tile starts 22 pixels
    // further left.
    CObj* o = place(NewStaticObj(1600), 80, 80, 0);
    EXPECT_EQ(o->screenRect.right - o->screenRect.left, 44);
    EXPECT_EQ(o->screenRect.left, 22 * 6144);
    s.drawAll();
    EXPECT_EQ(s.countColour(0x1111), 968);
    o->Release();
}

TEST(LandDraw, FlatTilesAndTheGhostsGrey) {
    DrawScene s;
    CLandTile* t = NewLandTile(3, 80, 80, 0);
    t->AddToDrawList();
    EXPECT_EQ(t->screenRect.left, 22 * 6144 - 22);
    EXPECT_EQ(t->screenRect.top, 22 * 160);
    s.drawAll();
    EXPECT_EQ(s.countColour(0x7fff), 968);
    EXPECT_EQ(s.at(t, 22, 0), 0x7fff);
    s.player->graphic = 402;
    s.fill(0);
    s.drawAll();
    EXPECT_EQ(s.countColour(0x7fff), 968); // white stays white in grey
    // Land 2 has no art in this scene and must stay blank, without the fallback to land tile 0
    // that objects get.
    t->graphic = 2;
    s.fill(0);
    s.drawAll();
    EXPECT_EQ(s.countNot(0), 0);
    s.player->graphic = 400;
    t->Release();
}

TEST(LandDraw, StretchedTileLightSplitAndBackFacing) {
    DrawScene s;
    const int8_t level[4] = {0, 0, 0, 0};
    CStretchedLandTile* t = NewStretchedLandTile(3, 80, 80, 0, level);
    // On level ground the normal points straight up, (0, 0, 256), so the light is 23 * 256 / 1000
    // = 5 by the formula in CornerLightFollowsTheSlope.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t->cornerLight[c], 5);
    t->AddToDrawList();
    s.drawAll();
    const int32_t drawn = s.countNot(0);
    EXPECT_GT(drawn, 900);
    EXPECT_LT(drawn, 1200);
    t->Release();

    struct Case {
        int8_t h[4];
        bool drawn;
    } cases[] = {{{0, 0, 11, 0}, false}, {{0, 0, 10, 0}, true}, {{0, 0, 0, 25}, true}, {{5, -3, 0, 9}, true}};
    // Corners are in the order top, right, bottom, left, and each height step lifts a corner by 4
    // pixels. A bottom corner raised by 11 moves up 44 pixels, level with the top one, and the
    // tile faces away; raised by 10 it is still 4 pixels below and is drawn.
    for (const auto& c : cases) {
        s.fill(0);
        CStretchedLandTile* u = NewStretchedLandTile(3, 80, 80, 0, c.h);
        EXPECT_EQ(u->backFacing, c.drawn ? 0 : 1);
        u->AddToDrawList();
        s.drawAll();
        EXPECT_EQ(s.countNot(0) > 0, c.drawn) << int(c.h[0]) << "," << int(c.h[1]) << "," << int(c.h[2]) << ","
                                              << int(c.h[3]);
        // Bounds follow the corners.
        EXPECT_EQ(u->screenRect.top, 22 * 160 + std::min({0 - 4 * c.h[0], 22 - 4 * c.h[1], 44 - 4 * c.h[2], 22 - 4 * c.h[3]}));
        u->Release();
    }
    // Split: the flatter diagonal.
    const int8_t tb[4] = {0, 8, 2, 0}, lr[4] = {0, 1, 9, 0};
    // The split joins the two opposite corners that differ less: top and bottom differ by 2 here,
    // right and left by 8. A triangle's top corner is the one with the greatest height, not the
    // one highest on screen: the second triangle names corner 2, of height 2, though corner 0 is
    // drawn 36 rows above it. In b right and left differ by 1, so the split joins those.
    CStretchedLandTile* a = NewStretchedLandTile(3, 80, 80, 0, tb);
    EXPECT_EQ(a->firstTriangle[2], 2);
    EXPECT_EQ(a->firstTopCorner, 1);
    EXPECT_EQ(a->secondTopCorner, 2);
    CStretchedLandTile* b = NewStretchedLandTile(3, 81, 80, 0, lr);
    EXPECT_EQ(b->firstTriangle[2], 3);
    EXPECT_EQ(b->secondTriangle[0], 1);
    EXPECT_EQ(b->secondTopCorner, 2);
    a->Release();
    b->Release();
}

// A stretched tile draws exactly the pixels of its two triangles (the tile keeps them as an
// image after its first draw): in full, through clips that cut it anywhere, from a 64 and a
// 128 texture, and greyed for a ghost after it was drawn in colour.
TEST(LandDraw, StretchedTileDrawsItsTrianglesPixelForPixel) {
    kvtest::WorldScene s;
    kvtest::ArtFilesWriter art;
    art.write(s.dir().file("artidx.mul"), s.dir().file("art.mul"));
    kvtest::TextureWriter tex;
    for (int side : {64, 128}) {
        std::vector<uint16_t> px(size_t(side) * side);
        for (int i = 0; i < side * side; ++i) px[size_t(i)] = uint16_t((i * 2654435761u >> 7) & 0x7fff);
        tex.add(side / 64, side, px);
    }
    tex.write(s.dir().file("texidx.mul"), s.dir().file("texmaps.mul"));
    s.openData();
    TileData::Land(3)->texture = 1;
    TileData::Land(4)->texture = 2;
    DrawManager::ScrollCells(80, 80);
    ViewOffset.x = 22 * 6144 - 320;
    ViewOffset.y = 22 * 160 - 240;
    kvtest::TestPlayer* player = s.makePlayer(70, 70, 0);
    // The first shape is the only one with three equal corners and a left corner more than 20
    // higher, the condition for the vertex shift below.
    const int8_t shapes[][4] = {{0, 0, 0, 25}, {5, -3, 0, 9}, {0, 8, 2, 0}, {0, 1, 9, 0}, {-20, 10, 4, 30}, {12, -12, 6, -6}};
    const ScreenRect clips[] = {{0, 0, 320, 480}, {0, 200, 640, 231}, {331, 0, 332, 480}, {300, 150, 345, 215}};
    constexpr uint16_t BACK = 0x1234;
    for (int32_t graphic : {3, 4})
        for (const auto& h : shapes)
            for (bool ghost : {false, true}) {
                player->graphic = ghost ? 402 : 400;
                CStretchedLandTile* t = NewStretchedLandTile(graphic, 80, 80, 0, h);
                // The triangles themselves, as the tile places them.
                std::vector<uint16_t> want(size_t(640) * 480, BACK);
                // The expected picture comes from the same triangle routine on a surface of its
                // own, so the comparison tests what the tile adds: corner places, split, order and
                // the kept image.
                const Surface ref = WholeSurface(want.data(), 640, 640, 480);
                const int32_t L = t->screenRect.left - ViewOffset.x, Y = 22 * 160 - ViewOffset.y;
                TriangleVertex P[4] = {{L + 22, Y - 4 * h[0] - 1, 1}, {L + 46, Y - 4 * h[1] + 22, 2},
                                       {L + 23, Y - 4 * h[2] + 45, 3}, {L, Y - 4 * h[3] + 22, 4}};
                int32_t length = 0, sizeCode = 0;
                const uint8_t* texture = CDHDCache::GetCacheItem(9, 10, graphic - 2, &length, &sizeCode);
                ASSERT_NE(texture, nullptr);
                const uint16_t* grey = ghost ? GraphicManager::greyTable : nullptr;
                auto triangle = [&](const int32_t k[3]) {
                    DrawTexturedTriangle(ref, texture, sizeCode, P[k[0]], P[k[1]], P[k[2]], t->cornerLight[k[0]],
                                         t->cornerLight[k[1]], t->cornerLight[k[2]], grey);
                };
                triangle(t->firstTriangle);
                // The top corner moves one pixel to the right for the second triangle only, so the
                // shift has to stand between the two calls; {0, 0, 0, 25} qualifies as 25 > 20.
                if (h[0] == h[1] && h[1] == h[2] && h[3] - h[0] > 20) P[0].x += 1;
                triangle(t->secondTriangle);
                const std::string what = std::to_string(graphic) + " " + std::to_string(h[0]) + "," +
                                         std::to_string(h[1]) + "," + std::to_string(h[2]) + "," + std::to_string(h[3]) +
                                         (ghost ? " ghost" : "");
                if (!ghost) {
                    // Drawn in colour before, so the ghost's draw finds an image to make again.
                    s.fill(BACK);
                    t->Draw(s.surface(), ViewOffset.x, ViewOffset.y);
                }
                // The second pass finds the image kept from the first, and must give the same
                // pixels in full and through each clip.
                for (int pass = 0; pass < 2; ++pass) {
                    s.fill(BACK);
                    t->Draw(s.surface(), ViewOffset.x, ViewOffset.y);
                    EXPECT_EQ(s.pixels(), want) << what;
                    for (const ScreenRect& c : clips) {
                        s.fill(BACK);
                        t->Draw(ClippedSurface(s.surface(), c), ViewOffset.x, ViewOffset.y);
                        int32_t wrong = 0;
                        for (int32_t y = 0; y < 480; ++y)
                            for (int32_t x = 0; x < 640; ++x) {
                                const bool in = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                                wrong += s.pixel(x, y) != (in ? want[size_t(y) * 640 + x] : BACK);
                            }
                        EXPECT_EQ(wrong, 0) << what << " clip " << c.left << "," << c.top;
                    }
                }
                t->Release();
            }
}

TEST(LandDraw, MissingOrOutOfRangeTextureLeavesTheTileUndrawn) {
    DrawScene s;
    // The bottom corner lies at 44 - 16 = 28, below the top one, so the tile faces the viewer and
    // a blank surface is due to the texture: 0 means none, 2 was not written, 4096 is out of
    // range.
    const int8_t hill[4] = {0, 2, 4, 2};
    for (uint16_t texture : {uint16_t(0), uint16_t(2), uint16_t(4096)}) {
        TileData::Land(3)->texture = texture;
        s.fill(0);
        CStretchedLandTile* t = NewStretchedLandTile(3, 80, 80, 0, hill);
        t->AddToDrawList();
        s.drawAll();
        EXPECT_EQ(s.countNot(0), 0) << texture;
        t->Release();
    }
}

TEST(LandDraw, CornerLightFollowsTheSlope) {
    kvtest::WorldScene s;
    kvtest::MapWriter map(4, 3, 0);
    // A slope rising to the east-north-east: corners to the right are higher.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) map.setCell(x, y, 3, int8_t(x * 2));
    map.write(s.dir().file("map0.mul"));
    s.openData();
    int32_t light[4];
    ComputeCornerLight(MapCell(10, 10), light);
    // Each cell's normal: (88 * (e3 - e1), 88 * (e0 - e2), 968) = (-176, -176, 968).
    const double len = std::sqrt(176.0 * 176 * 2 + 968.0 * 968);
    // Each step along x rises by 2, so both height differences are -2 and 88 * -2 = -176. The
    // length is about 999.5 and the casts cut toward zero: nx = ny = -45, nz = 247.
    const int32_t nx = int32_t(-176 * 256 / len), ny = int32_t(-176 * 256 / len), nz = int32_t(968 * 256 / len);
    // (-4500 + 1350 + 5681) / 1000 = 2, against 5 on level ground. The slope is the same around
    // all four corners, so they share the value.
    const int32_t expected = std::clamp((100 * nx - 30 * ny + 23 * nz) / 1000, 0, 15);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(light[c], expected);
}

} // namespace

namespace {

TEST(ObjectDraw, GraphicPlusIncrementOutsideTheTableIsNeitherReadNorWritten) {
    DrawScene s;
    TileData::Item(16383)->flags = TileFlag::FOLIAGE;
    // 16383 + 5 = 16388 lies past the table, so flags, height and value all come back as 0. The
    // foliage flag set on 16383 would show up here if the increment were ignored.
    CDynamicObj* o = NewDynamicObj(0x40000400, 16383, 5); // displayed graphic 16388
    EXPECT_EQ(o->DisplayedGraphic(), 16388);
    EXPECT_EQ(o->GetTileFlags(), 0u);
    EXPECT_EQ(o->GetHeight(), 0);
    EXPECT_EQ(o->GetTileValue(), 0);
    o->PlaceAt(80, 80, 0);
    o->DrawSeeThrough(s.surface(), ViewOffset.x, ViewOffset.y); // no tile-data entry to mark
    EXPECT_EQ(TileData::Item(16383)->flags, TileFlag::FOLIAGE);
    // 16383 - 20 = 16363 is a valid entry again, whereas graphic 3 below gives 3 - 20 = -17, which
    // is answered with 0.
    o->graphicIncrement = -20; // below the table
    EXPECT_EQ(o->GetTileFlags(), TileData::Item(16363)->flags);
    o->graphic = 3;
    EXPECT_EQ(o->GetTileFlags(), 0u);
    s.drawAll();
    o->Release();
}

} // namespace
