#include "render/BackBuffer.h"
#include "render/CellOrder.h"
#include "render/DrawManager.h"
#include "world/DrawPass.h"
#include "support/WorldScene.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/WorldArt.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/LandTile.h"
#include "world/TileData.h"
#include "world/obj_mem.h"
#include "world/objects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CellOrder, DiamondAroundTheCentre) {
    CellOrder::Build();
    ASSERT_EQ(CellOrder::Count(), 1977);
    const int32_t* c = CellOrder::Cells();
    EXPECT_EQ(c[0], 30 * 64 + 1);
    EXPECT_EQ(c[1976], 34 * 64 + 63);
    bool centre = false, corner0 = false, corner63 = false;
    for (int32_t i = 0; i < 1977; ++i) {
        centre |= c[i] == 32 * 64 + 32;
        corner0 |= c[i] == 0;
        corner63 |= c[i] == 63 * 64 + 63;
        if (i) {
            const int32_t d0 = (c[i - 1] & 63) + (c[i - 1] >> 6), d1 = (c[i] & 63) + (c[i] >> 6);
            ASSERT_TRUE(d0 < d1 || (d0 == d1 && (c[i - 1] & 63) < (c[i] & 63))) << i;
        }
    }
    EXPECT_TRUE(centre);
    EXPECT_FALSE(corner0);
    EXPECT_FALSE(corner63);
}

TEST(Picking, LandDiamondEdges) {
    struct Case {
        int32_t dx, dy;
        bool hit;
    } cases[] = {{22, 0, true},  {21, 0, true},   {20, 0, false}, {10, 10, false}, {11, 10, true},
                 {0, 22, true},  {0, 23, false},  {43, 22, true}, {44, 22, false}, {22, 43, true},
                 {22, 44, false}, {30, 0, false}, {-5, 30, false}, {22, -1, false}};
    for (const auto& c : cases) EXPECT_EQ(LandDiamondHit(c.dx, c.dy), c.hit) << c.dx << "," << c.dy;
}

// The world window centred on (cx, cy) and the view centred on that cell.
void centreOn(int32_t cx, int32_t cy) {
    DrawManager::ScrollCells(cx, cy);
    ViewOffset.x = 22 * (cx - cy + 6144) - 320;
    ViewOffset.y = 22 * (cx + cy) - 240;
}

CObj* staticAt(int32_t graphic, int32_t x, int32_t y, int32_t z) {
    CObj* o = NewStaticObj(graphic);
    o->PlaceAt(x, y, z);
    return o;
}

struct RoofScene : kvtest::WorldScene {
    kvtest::TestPlayer* player;
    RoofScene() {
        centreOn(100, 100);
        player = makePlayer(100, 100, 10);
        TileData::Item(1200)->flags = 0;                              // a wall or floor piece
        TileData::Item(1201)->flags = TileFlag::ROOF;                 // roof tiles
        TileData::Item(1202)->flags = TileFlag::ROOF | TileFlag::SURFACE;
    }
};

TEST(RoofCutoff, ObjectsAboveThePlayerInItsCell) {
    struct Case {
        int32_t dz;
        int32_t cutoff;
    } cases[] = {{30, 40}, {15, 26}, {14, 127}};
    for (const auto& c : cases) {
        RoofScene s;
        CObj* o = staticAt(1200, 100, 100, 10 + c.dz);
        DrawManager::UpdateRoofCutoff();
        EXPECT_EQ(DrawManager::roofCutoff, c.cutoff) << "dz " << c.dz;
        o->Release();
    }
}

TEST(RoofCutoff, RoofInFrontFloodsToItsLowestJoinedTile) {
    RoofScene s;
    std::vector<CObj*> roof = {staticAt(1201, 101, 101, 30), staticAt(1201, 102, 101, 34), staticAt(1201, 103, 101, 29),
                               staticAt(1201, 104, 101, 50), // more than 6 above its neighbour: not joined
                               staticAt(1201, 101, 102, 31)};
    DirtyRectList.count = 0;
    SetFullRedrawPending(false);
    DrawManager::UpdateRoofCutoff();
    EXPECT_EQ(DrawManager::roofLevel, 29);
    EXPECT_EQ(DrawManager::roofCutoff, 29);
    EXPECT_TRUE(IsFullRedrawPending()); // the cut-off changed
    // Every roof tile hides while a cut-off is in force, whatever its height.
    CObj* far = staticAt(1201, 90, 90, -20);
    EXPECT_TRUE(far->IsHidden());
    // Also a roof that can be stood on; a plain object low down stays.
    CObj* low = staticAt(1202, 95, 95, 0);
    EXPECT_TRUE(low->IsHidden());
    CObj* plain = staticAt(1200, 96, 95, 0);
    EXPECT_FALSE(plain->IsHidden());
    plain->Release();
    // The cut-off never drops below the player's z + 16.
    for (CObj* o : roof) o->Release();
    CObj* r = staticAt(1201, 101, 101, 25);
    DrawManager::UpdateRoofCutoff();
    EXPECT_EQ(DrawManager::roofLevel, 25);
    EXPECT_EQ(DrawManager::roofCutoff, 26);
    // Unchanged state: no redraw.
    DirtyRectList.count = 0;
    SetFullRedrawPending(false);
    DrawManager::UpdateRoofCutoff();
    EXPECT_FALSE(IsFullRedrawPending());
    for (CObj* o : {far, low, r}) o->Release();
}

TEST(RoofCutoff, UnlistedPlayerClearsWithoutRedraw) {
    RoofScene s;
    CObj* o = staticAt(1200, 100, 100, 40);
    DrawManager::UpdateRoofCutoff();
    EXPECT_EQ(DrawManager::roofCutoff, 50 - 10);
    s.player->RemoveFromDrawList();
    SetFullRedrawPending(false);
    DrawManager::UpdateRoofCutoff();
    EXPECT_EQ(DrawManager::roofCutoff, 127);
    EXPECT_FALSE(IsFullRedrawPending());
    o->Release();
}

TEST(Hiding, NoPlayerHidesEveryObjectAndShowBelowZHidesWhatIsAbove) {
    kvtest::WorldScene s;
    centreOn(50, 50);
    CObj* o = staticAt(1200, 50, 50, 0);
    EXPECT_TRUE(o->IsHidden());
    s.makePlayer(50, 50, -40);
    EXPECT_FALSE(o->IsHidden());
    CLandTile* land = NewLandTile(3, 51, 50, -10);
    land->AddToDrawList();
    DrawManager::showBelowZ = true;
    DrawManager::showBelowZLimit = -24;
    EXPECT_TRUE(o->IsHidden());
    EXPECT_TRUE(land->IsHidden());
    DrawManager::showBelowZLimit = 5;
    EXPECT_FALSE(o->IsHidden());
    EXPECT_FALSE(land->IsHidden());
    DrawManager::showBelowZ = false;
    o->Release();
    land->Release();
}

// Under the land, a mobile is hidden by the land before it in the list it is drawn from: a
// mobile mid-step is listed in the cell beside its own.
TEST(Hiding, BelowTheLandAMobileGoesByTheCellItIsListedIn) {
    kvtest::WorldScene s;
    centreOn(60, 60);
    s.makePlayer(70, 70, 0);
    CLandTile* land = NewLandTile(3, 61, 61, 10);
    land->AddToDrawList();
    CMobile* m = new CMobile(0x66, 400, 0);
    m->direction = 7; // stepping: listed one cell down and right
    m->stepFramesLeft = 2;
    m->PlaceAt(60, 60, 20); // on the land, above the player's level
    bool listedBeside = false;
    for (CDrawItem* e = DrawMapThingie::table[61][61]; e; e = e->nextDraw) listedBeside |= e == m;
    ASSERT_TRUE(listedBeside);
    DrawManager::showBelowZ = true;
    DrawManager::showBelowZLimit = 5;
    EXPECT_TRUE(m->IsHidden());
    DrawManager::showBelowZLimit = 10;
    EXPECT_FALSE(m->IsHidden());
    DrawManager::showBelowZ = false;
    m->Release();
    land->Release();
}

// Likewise a wide corpse, listed in the cell beside its own: the land of the list it is in
// decides, not the land of its own cell.
TEST(Hiding, BelowTheLandACorpseGoesByTheCellItIsListedIn) {
    struct Case {
        int32_t ownLandZ, listedLandZ;
        bool hidden;
    } cases[] = {{0, 5, true}, {5, 0, false}, {0, 0, false}};
    for (const Case& c : cases) {
        kvtest::WorldScene s;
        centreOn(60, 60);
        s.makePlayer(70, 70, 0);
        CCorpse* corpse = static_cast<CCorpse*>(CObjectManager::MakeObject(0x40000800, 8198, 0));
        ASSERT_TRUE(corpse->IsCorpse());
        corpse->cellShift = 1; // as a wide death pose sets it: listed at (61, 59)
        corpse->PlaceAt(60, 60, 4);
        ASSERT_EQ(DrawMapThingie::table[59][61], corpse);
        CLandTile* own = NewLandTile(3, 60, 60, c.ownLandZ);
        CLandTile* listed = NewLandTile(3, 61, 59, c.listedLandZ);
        own->AddToDrawList();
        listed->AddToDrawList();
        DrawManager::showBelowZ = true;
        DrawManager::showBelowZLimit = 5;
        EXPECT_EQ(corpse->IsHidden(), c.hidden) << c.ownLandZ << " " << c.listedLandZ;
        DrawManager::showBelowZ = false;
        corpse->Release();
        own->Release();
        listed->Release();
    }
}

TEST(Hiding, MobileCoveredByFloorsInAllFiveCells) {
    kvtest::WorldScene s;
    centreOn(60, 60);
    kvtest::TestPlayer* mob = s.makePlayer(60, 60, 0);
    TileData::Item(1300)->flags = TileFlag::SURFACE;
    std::vector<CObj*> floors;
    const int32_t cells[5][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {2, 2}};
    for (int i = 0; i < 4; ++i) floors.push_back(staticAt(1300, 60 + cells[i][0], 60 + cells[i][1], 20));
    EXPECT_FALSE(DrawManager::IsMobileHidden(mob));
    floors.push_back(staticAt(1300, 62, 62, 25));
    EXPECT_TRUE(DrawManager::IsMobileHidden(mob));
    floors[1]->MoveTo(61, 61, 19); // below z + 20: no longer covering
    EXPECT_FALSE(DrawManager::IsMobileHidden(mob));
    for (CObj* o : floors) o->Release();
}

// A 20 x 30 image: a frame of colour with a transparent middle.
std::vector<uint8_t> framedArt(uint16_t colour) {
    std::vector<uint16_t> px(20 * 30, colour);
    for (int y = 10; y < 20; ++y)
        for (int x = 5; x < 15; ++x) px[size_t(y) * 20 + x] = 0;
    return kvtest::makeArtImage(20, 30, px);
}

struct PickScene : kvtest::WorldScene {
    PickScene() {
        kvtest::ArtFilesWriter art;
        art.addLand(3, kvtest::makeLandTile([](int, int) { return uint16_t(0x0210); }));
        art.addItem(1400, framedArt(0x7c00));
        art.addItem(1401, framedArt(0x001f));
        art.write(dir().file("artidx.mul"), dir().file("art.mul"));
        openData();
        TileData::Item(1401)->flags = TileFlag::STACKABLE;
        centreOn(80, 80);
        makePlayer(70, 70, 0);
    }
};

TEST(Picking, ObjectsByTheirPixelsAndLandByItsDiamond) {
    PickScene s;
    CLandTile* land = NewLandTile(3, 80, 80, 0);
    land->AddToDrawList();
    CObj* post = staticAt(1400, 80, 80, 0);
    // The post's rectangle: 20 wide centred on the cell's point, bottom 43 below it.
    const int32_t left = post->screenRect.left - ViewOffset.x, top = post->screenRect.top - ViewOffset.y;
    EXPECT_EQ(post->screenRect.right - post->screenRect.left, 20);
    EXPECT_EQ(DrawManager::PickObject(left + 2, top + 2, false), post);
    // Through the transparent middle: the land below, or nothing with objects only.
    EXPECT_EQ(DrawManager::PickObject(left + 10, top + 15, false), land);
    EXPECT_EQ(DrawManager::PickObject(left + 10, top + 15, true), nullptr);
    // Objects only never gives land, even where no object is.
    const int32_t lx = land->screenRect.left - ViewOffset.x, ly = land->screenRect.top - ViewOffset.y;
    EXPECT_EQ(DrawManager::PickObject(lx + 5, ly + 22, false), land);
    EXPECT_EQ(DrawManager::PickObject(lx + 5, ly + 22, true), nullptr);
    EXPECT_EQ(DrawManager::PickLandTile(lx + 5, ly + 22), land);
    // Outside the diamond's corner.
    EXPECT_EQ(DrawManager::PickObject(lx + 1, ly + 1, false), nullptr);
    post->Release();
    land->Release();
}

// Out of the world nothing is listed and nothing is under any point; one land tile listed,
// it is found again.
TEST(Picking, AnEmptyWorldHasNothingUnderThePointerUntilSomethingIsListed) {
    PickScene s;
    DrawManager::ClearAllCells();
    DrawManager::ClearTable();
    for (int32_t y = -50; y < 700; y += 37)
        for (int32_t x = -50; x < 900; x += 41) {
            EXPECT_EQ(DrawManager::PickObject(x, y, false), nullptr) << x << ", " << y;
            EXPECT_EQ(DrawManager::PickObject(x, y, true), nullptr) << x << ", " << y;
        }
    centreOn(80, 80);
    CLandTile* land = NewLandTile(3, 83, 79, 0);
    land->AddToDrawList();
    const int32_t lx = land->screenRect.left - ViewOffset.x, ly = land->screenRect.top - ViewOffset.y;
    EXPECT_EQ(DrawManager::PickObject(lx + 22, ly + 22, false), land);
    EXPECT_EQ(DrawManager::PickObject(lx + 22, ly + 22, true), nullptr);
    land->Release();
}

TEST(Picking, AStackIsHitAtItsSecondCopy) {
    PickScene s;
    CObj* coins = staticAt(1401, 81, 79, 0);
    coins->amount = 10;
    coins->AddToDrawList(); // bounds with the stack's extra room
    ASSERT_TRUE(coins->IsDrawnAsStack());
    const int32_t left = coins->screenRect.left - ViewOffset.x, top = coins->screenRect.top - ViewOffset.y;
    EXPECT_EQ(coins->screenRect.right - coins->screenRect.left, 25);
    // (22, 27) is outside the first copy (20 x 30) but on the second one's frame.
    EXPECT_EQ(DrawManager::PickObject(left + 22, top + 33, true), coins);
    EXPECT_EQ(DrawManager::PickObject(left + 10, top + 15, true), nullptr); // both middles are clear there
    coins->amount = 1;
    coins->AddToDrawList();
    EXPECT_EQ(DrawManager::PickObject(left + 22, top + 28, true), nullptr);
    coins->Release();
}

TEST(Picking, FrontMostFirstAndNearestLandCentre) {
    PickScene s;
    CObj* back = staticAt(1400, 80, 80, 0);
    CObj* front = staticAt(1400, 81, 81, 11); // one row nearer, lifted onto the same pixels
    EXPECT_EQ(back->screenRect.top, front->screenRect.top);
    const int32_t left = back->screenRect.left - ViewOffset.x, top = back->screenRect.top - ViewOffset.y;
    EXPECT_EQ(DrawManager::PickObject(left + 1, top + 1, true), front);
    front->Release();
    EXPECT_EQ(DrawManager::PickObject(left + 1, top + 1, true), back);
    back->Release();
    CLandTile* a = NewLandTile(3, 80, 80, 0);
    CLandTile* b = NewLandTile(3, 81, 80, 0);
    a->AddToDrawList();
    b->AddToDrawList();
    // Between the two diamonds' boxes the nearer centre wins.
    const int32_t ax = a->screenRect.left - ViewOffset.x, ay = a->screenRect.top - ViewOffset.y;
    EXPECT_EQ(DrawManager::PickLandTile(ax + 35, ay + 30), a);
    EXPECT_EQ(DrawManager::PickLandTile(ax + 40, ay + 40), b);
    EXPECT_EQ(DrawManager::PickLandTile(ax - 5, ay), nullptr);
    a->Release();
    b->Release();
}

// A hill's land is a stretched tile, which is no flat tile: picking it gives the item it is,
// and the cell under the pointer is its cell (the house placement's ghost follows it there).
TEST(Picking, StretchedLandIsPickedAsWhatItIs) {
    PickScene s;
    const int8_t slope[4] = {0, 2, 4, 2};
    CLandTile* flat = NewLandTile(3, 80, 80, 0);
    CStretchedLandTile* hill = NewStretchedLandTile(3, 81, 81, 0, slope);
    flat->AddToDrawList();
    hill->AddToDrawList();
    const int32_t hx = (hill->screenRect.left + hill->screenRect.right) / 2 - ViewOffset.x;
    const int32_t hy = (hill->screenRect.top + hill->screenRect.bottom) / 2 - ViewOffset.y;
    CDrawItem* picked = DrawManager::PickLandTile(hx, hy);
    ASSERT_EQ(picked, hill);
    EXPECT_TRUE(picked->IsStretchedLand());
    EXPECT_EQ(picked->x, 81);
    EXPECT_EQ(picked->y, 81);
    const int32_t fx = (flat->screenRect.left + flat->screenRect.right) / 2 - ViewOffset.x;
    const int32_t fy = (flat->screenRect.top + flat->screenRect.bottom) / 2 - ViewOffset.y;
    EXPECT_EQ(DrawManager::PickLandTile(fx, fy), flat);
    hill->Release();
    flat->Release();
}

} // namespace
