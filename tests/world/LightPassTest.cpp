#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/RenderHooks.h"
#include "world/thelightthingie.h"
#include "support/HookScope.h"
#include "support/WorldScene.h"
#include "world/WorldHooks.h"
#include "support/datagen/MapFiles.h"
#include "world/CObjectManager.h"
#include "world/LandTile.h"
#include "world/TileData.h"
#include "core/Settings.h"
#include "world/obj_mem.h"
#include "world/objects.h"


#include <gtest/gtest.h>

#include <vector>

namespace {

// A world lit by one lamp: the view is white, the night is as dark as it gets, and
// shape 1 is a 40 x 40 square of full strength.
struct LightScene : kvtest::WorldScene {
    CObj* lamp = nullptr;
    LightScene() {
        kvtest::LightShapeWriter shapes;
        shapes.add(1, 40, 40, std::vector<int8_t>(40 * 40, 31));
        shapes.write(dir().file("lightidx.mul"), dir().file("light.mul"));
        thelightthingie::startup();
        TileData::Item(1700)->flags = TileFlag::LIGHT_SOURCE;
        TileData::Item(1701)->height = 10;
        TileData::Item(1702)->flags = TileFlag::NO_OCCLUDE;
        DrawManager::ScrollCells(80, 80);
        ViewOffset.x = 22 * 6144 - 320;
        ViewOffset.y = 22 * 160 - 240;
        makePlayer(70, 70, 0);
        lamp = NewStaticObj(1700);
        lamp->direction = 1; // light index of a placed source
        lamp->PlaceAt(80, 80, 0);
        thelightthingie::SetGlobalLightLevel(31);
    }
    ~LightScene() { lamp->Release(); }
    // Light the whole view over white.
    void light(bool coloured = true) {
        fill(0x7fff);
        if (coloured) thelightthingie::LightPass(surface(), 0, 0);
        else thelightthingie::LightPassPlain(surface(), 0, 0);
    }
    // The lamp's shape centre in view pixels.
    int32_t cx() const { return 22 * 6144 - ViewOffset.x; }
    int32_t cy() const { return 22 * 160 - ViewOffset.y + 43 - 22; }
};

TEST(LightPass, ALampCutsItsShapeIntoTheNight) {
    LightScene s;
    ScreenRect r;
    LightBlocks::LightShape shape;
    ASSERT_TRUE(thelightthingie::LightGeometry(s.lamp, true, r, shape));
    EXPECT_EQ(r.left, s.cx() - 20);
    EXPECT_EQ(r.top, s.cy() - 20);
    for (bool coloured : {true, false}) {
        s.light(coloured);
        EXPECT_EQ(s.pixel(s.cx(), s.cy()), 0x7fff);
        EXPECT_EQ(s.pixel(r.left, r.top), 0x7fff);
        EXPECT_EQ(s.pixel(r.left - 1, r.top), 0);
        EXPECT_EQ(s.pixel(r.right, r.top), 0);
        EXPECT_EQ(s.pixel(5, 5), 0);
    }
}

TEST(LightPass, SourcesThatCastNoLight) {
    LightScene s;
    // Light index 100 or more.
    s.lamp->direction = 100;
    s.light();
    EXPECT_EQ(s.pixel(s.cx(), s.cy()), 0);
    s.lamp->direction = 1;
    // A holder out of its draw list.
    s.lamp->RemoveFromDrawList();
    s.light();
    EXPECT_EQ(s.pixel(s.cx(), s.cy()), 0);
    s.lamp->AddToDrawList();
    s.light();
    EXPECT_EQ(s.pixel(s.cx(), s.cy()), 0x7fff);
}

TEST(LightPass, AnItemAboveItDiagonallyInFrontOccludes) {
    LightScene s;
    CObj* wall = NewStaticObj(1701);
    wall->PlaceAt(81, 81, 5); // more than 4 above the lamp
    s.light();
    EXPECT_EQ(s.pixel(s.cx(), s.cy()), 0);
    wall->MoveTo(81, 81, 4);
    s.light();
    EXPECT_EQ(s.pixel(s.cx(), s.cy()), 0x7fff);
    wall->Release();
    CObj* glass = NewStaticObj(1702); // flag 0x4: no occluder
    glass->PlaceAt(81, 81, 20);
    s.light();
    EXPECT_EQ(s.pixel(s.cx(), s.cy()), 0x7fff);
    glass->Release();
    CLandTile* hill = NewLandTile(3, 81, 81, 12); // land always occludes
    hill->AddToDrawList();
    s.light();
    EXPECT_EQ(s.pixel(s.cx(), s.cy()), 0);
    hill->Release();
}

TEST(LightPass, CarriedLightsUseTheTileValueAndTheHolder) {
    LightScene s;
    TileData::Item(1700)->value = 1;
    CDynamicObj* bag = NewDynamicObj(0x40000300, 1703, 0);
    bag->PlaceAt(85, 85, 0);
    CDynamicObj* torch = NewDynamicObj(0x40000301, 1700, 0);
    torch->direction = 99; // ignored while held
    torch->parent = bag;
    torch->notInWorld = 0;
    ScreenRect r;
    LightBlocks::LightShape shape;
    ASSERT_TRUE(thelightthingie::LightGeometry(torch, true, r, shape));
    EXPECT_EQ(r.left + 20, 22 * (85 - 85 + 6144) - ViewOffset.x);
    torch->parent = nullptr;
    torch->notInWorld = 1;
    torch->Release();
    bag->Release();
}

TEST(LightPass, GhostsSeeNoDarknessAndLevelsCombine) {
    LightScene s;
    EXPECT_EQ(thelightthingie::CurrentAmbientDarkness(), 31);
    thelightthingie::AddPersonalLightLevel(11);
    EXPECT_EQ(thelightthingie::CurrentAmbientDarkness(), 20);
    DarkNights = true;
    EXPECT_EQ(thelightthingie::CurrentAmbientDarkness(), 24);
    CObjectManager::GetPlayer()->graphic = 403;
    EXPECT_EQ(thelightthingie::CurrentAmbientDarkness(), 0);
    s.light();
    EXPECT_EQ(s.pixel(5, 5), 0x7fff);
    CObjectManager::GetPlayer()->graphic = 400;
}

// Putting both levels back to 0 is a change of each: the radar and the whole picture are
// drawn anew, as after any other change of a level.
TEST(LightPass, ResettingTheLevelsRedrawsTheRadarAndThePicture) {
    kvtest::HookScope<WorldHooks> hooks{worldHooks};
    static int radars;
    radars = 0;
    worldHooks.renderRadar = [] { ++radars; };
    thelightthingie::SetGlobalLightLevel(20);
    thelightthingie::AddPersonalLightLevel(5);
    SetFullRedrawPending(false);
    radars = 0;
    thelightthingie::ResetLightLevels();
    EXPECT_EQ(thelightthingie::GetGlobalLightLevel(), 0);
    EXPECT_EQ(thelightthingie::GetPersonalLightLevel(), 0);
    EXPECT_EQ(radars, 1);
    EXPECT_TRUE(IsFullRedrawPending());
    SetFullRedrawPending(false);
}

TEST(LightPass, PlacingAndRemovingALampDirtiesItsShape) {
    LightScene s;
    DirtyRectList.count = 0;
    SetFullRedrawPending(false);
    CObj* other = NewStaticObj(1700);
    other->direction = 1;
    other->PlaceAt(82, 80, 0);
    ScreenRect r;
    LightBlocks::LightShape shape;
    ASSERT_TRUE(thelightthingie::LightGeometry(other, true, r, shape));
    // Every pixel of the shape is covered by the (disjoint) dirty rectangles.
    auto covered = [&](int32_t x, int32_t y) {
        for (int32_t i = 0; i < DirtyRectList.count; ++i) {
            const ScreenRect& d = DirtyRectList.rects[i];
            if (x >= d.left && x < d.right && y >= d.top && y < d.bottom) return true;
        }
        return false;
    };
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) ASSERT_TRUE(covered(x, y)) << x << "," << y;
    other->Release();
}

TEST(LightPass, ShapesOutsideTheFileAreRefused) {
    kvtest::WorldScene s;
    std::string idx(12 * 3, '\0');
    // Entry 0: 10 x 10 at offset 0 of a 50-byte file; entry 1: negative offset; entry 2 ok.
    auto put = [&](int e, int32_t off, uint16_t w, uint16_t h) {
        for (int i = 0; i < 4; ++i) idx[size_t(e * 12 + i)] = char(off >> (8 * i));
        idx[size_t(e * 12 + 8)] = char(w);
        idx[size_t(e * 12 + 10)] = char(h);
    };
    put(0, 0, 10, 10);
    put(1, -5, 2, 2);
    put(2, 40, 5, 2);
    s.dir().write("lightidx.mul", idx);
    s.dir().write("light.mul", std::string(50, '\x10'));
    thelightthingie::startup();
    LightBlocks::LightShape shape;
    EXPECT_FALSE(thelightthingie::GetLightShape(0, shape));
    EXPECT_FALSE(thelightthingie::GetLightShape(1, shape));
    EXPECT_TRUE(thelightthingie::GetLightShape(2, shape));
    EXPECT_EQ(shape.width, 5);
    EXPECT_FALSE(thelightthingie::GetLightShape(3, shape)); // past the index file
    EXPECT_FALSE(thelightthingie::GetLightShape(100, shape));
}

} // namespace

// The world passes light each dirty rectangle with the lamps as they stand at that run:
// rectangles of one run are lit alike, and a lamp moved before the next run is lit where it
// went.
TEST(LightPass, EveryRunOfTheWorldPassesLightsTheLampsWhereTheyAre) {
    LightScene s;
    const auto world = renderHooks.drawWorld;
    const auto light = renderHooks.lightPass;
    renderHooks.drawWorld = [](const Surface& t, int32_t, int32_t) {
        for (int32_t r = t.clip.top; r < t.clip.bottom; ++r)
            for (int32_t c = t.clip.left; c < t.clip.right; ++c) t.row(r)[c] = 0x7fff;
    };
    renderHooks.lightPass = [](const Surface& t, int32_t x, int32_t y, bool) { thelightthingie::LightPass(t, x, y); };
    const int32_t cx = s.cx(), cy = s.cy();
    for (int32_t shift : {0, 44}) {
        if (shift) s.lamp->PlaceAt(81, 81, 0); // 44 pixels lower on the screen
        DirtyRectList.count = 0;
        SetFullRedrawPending(false);
        // Three pieces: the lamp's left half, its right half, and a strip away from it.
        DirtyRect(ScreenRect{cx - 30, cy - 30 + shift, cx, cy + 30 + shift});
        DirtyRect(ScreenRect{cx, cy - 30 + shift, cx + 30, cy + 30 + shift});
        DirtyRect(ScreenRect{0, 0, 64, 16});
        RenderDirtyAreas();
        for (int32_t x : {cx - 20, cx - 1, cx, cx + 19}) {
            EXPECT_EQ(s.pixel(x, cy + shift), 0x7fff) << x << " shift " << shift;
            EXPECT_EQ(s.pixel(x, cy - 21 + shift), 0) << x << " shift " << shift;
        }
        EXPECT_EQ(s.pixel(cx - 21, cy + shift), 0);
        EXPECT_EQ(s.pixel(5, 5), 0);
    }
    renderHooks.drawWorld = world;
    renderHooks.lightPass = light;
}
