// Tall pictures cut into bands drawn from the cells in front, and humans composed sitting
// on seats.
#include "ObjectWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>

#include "core/Settings.h"
#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/RenderHooks.h"
#include "support/DataCache.h"
#include "support/HookScope.h"
#include "support/TempDir.h"
#include "world/DrawPass.h"
#include "support/datagen/AnimWriter.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/WorldArt.h"
#include "world/AttachedEffects.h"
#include "world/CDHDCache.h"
#include "world/CBigMobComponent.h"
#include "world/MobileDraw.h"
#include "world/SeatedMobiles.h"

using namespace kvtest;

namespace {

constexpr uint8_t BODY = 20;
constexpr uint16_t BODY_COLOUR = 0x7C00; // red, so that hue 0 keeps it

struct SeatWorld : ObjectWorld {
    AnimFilesWriter anims;
    ArtFilesWriter art;
    SeatWorld() {
        DrawManager::ScrollCells(100, 100);
        ViewOffset.x = 22 * 6144 - 320;
        ViewOffset.y = 22 * 200 - 240;
        for (int32_t g : {2895, 3315, 4634, 1113, 6001}) tiles.item(g) = {0, 1, 0, 0, 0, 0, 0, 5, "seat"};
        tiles.item(1400) = {0, 1, 0, 0, 0, 0, 0, 0, "floor"};
        reload();
    }
    // A record whose one frame is a solid block: `height` rows above the anchor and
    // `below` rows under it, `width` wide and centred.
    static Bytes block(int32_t width, int32_t height, int32_t below, uint8_t index = BODY) {
        AnimRecordSpec r;
        r.palette[BODY] = BODY_COLOUR;
        r.palette[21] = 0x03E0;
        AnimFrameSpec f;
        f.width = width;
        f.height = height + below;
        f.centreX = int16_t(width / 2);
        f.centreY = int16_t(-below);
        f.pixels.assign(size_t(f.width) * f.height, index);
        r.frames = {f};
        return makeAnimRecord(r);
    }
    void open() {
        anims.write(dir().path());
        art.write(dir().file("artidx.mul"), dir().file("art.mul"));
        openData();
        makePlayer(90, 90, 0);
    }
    CMobile* at(uint32_t serial, int32_t body, int32_t px, int32_t py, int32_t pz = 0) {
        CMobile* m = new CMobile(serial, body, 0);
        m->standing = 1;
        m->direction = 3;
        m->drawnHeight = pz;
        m->PlaceAt(px, py, pz);
        return m;
    }
    std::vector<CBigMobComponent*> bands(CContainerObj* owner) {
        std::vector<CBigMobComponent*> v;
        for (CBigMobComponent* b = owner->bigMobComponents; b; b = b->nextMobComp) v.insert(v.begin(), b);
        return v;
    }
};

bool listedIn(CDrawItem* item, int32_t cx, int32_t cy) {
    for (CDrawItem* e = DrawMapThingie::table[cy & 63][cx & 63]; e; e = e->nextDraw)
        if (e == item) return true;
    return false;
}

TEST(Bands, CutBelowTheBaseLine) {
    SeatWorld w;
    // Standing records (action 2) of creatures 300..302 in direction group 0.
    const int32_t below[] = {0, 1, 100};
    for (int32_t i = 0; i < 3; ++i) w.anims.addRecord(AnimFilesWriter::recordIndex(300 + i, 2, 0), SeatWorld::block(20, 40, below[i]));
    w.open();
    struct Case {
        int32_t body;
        std::vector<int32_t> rows;
    } cases[] = {{300, {}}, {301, {1}}, {302, {44, 44, 12}}};
    uint32_t serial = 0x10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CMobile* m = w.at(++serial, c.body, 100, 100);
        std::vector<CBigMobComponent*> bands = w.bands(m);
        ASSERT_EQ(bands.size(), c.rows.size());
        for (size_t n = 0; n < bands.size(); ++n) {
            EXPECT_EQ(bands[n]->bandBottom - bands[n]->bandTop, c.rows[n]);
            EXPECT_EQ(bands[n]->bandTop, m->drawBaseLine + 44 * int32_t(n));
            EXPECT_TRUE(listedIn(bands[n], 100 + int32_t(n) + 1, 100 + int32_t(n) + 1));
            EXPECT_EQ(bands[n]->IsHidden(), m->IsHidden());
        }
        // Listed again: one set of bands.
        m->AddToDrawList();
        m->AddToDrawList();
        EXPECT_EQ(w.bands(m).size(), c.rows.size());
        m->RemoveFromDrawList();
        EXPECT_EQ(m->bigMobComponents, nullptr);
        EXPECT_TRUE(m->IsHidden());
        m->AddToDrawList();
        m->Release(); // its bands go with it
    }
}

TEST(Bands, TheTallCreatureShowsOverTheFloorInFront) {
    SeatWorld w;
    w.anims.addRecord(AnimFilesWriter::recordIndex(302, 2, 0), SeatWorld::block(20, 40, 100));
    w.art.addItem(1400, makeArtImage(44, 44, std::vector<uint16_t>(44 * 44, 0x001F)));
    w.open();
    CMobile* m = w.at(0x30, 302, 100, 100);
    for (int32_t n = 1; n <= 3; ++n) w.item(0x40000100u + uint32_t(n), 1400, 100 + n, 100 + n, 0);
    w.fill(0);
    w.drawAll();
    int32_t ax, ay;
    m->GetAnchor(ax, ay);
    // Rows below the feet, in each band: the creature, not the floor of those cells.
    for (int32_t dy : {5, 50, 95})
        EXPECT_EQ(w.pixel(ax - ViewOffset.x, ay + dy - ViewOffset.y), BODY_COLOUR) << dy;
    // A body of 400 or above gets no bands and is drawn below its base line as it is.
    EXPECT_EQ(w.bands(m).size(), 3u);
}

// Walking across the seam of the world's wrapping part shifts every draw item; a tall
// creature and a corpse in view let go of their bands and make new ones as they are listed
// again, and the old bands are not touched after that.
TEST(Bands, TallCreaturesAndCorpsesCrossTheWrapSeam) {
    struct Case {
        const char* name;
        int32_t fromX, fromY, dx, dy;
    } cases[] = {{"east over x 5119", 5119, 100, 1, 0},  {"west over x 0", 0, 100, -1, 0},
                 {"south over y 4095", 100, 4095, 0, 1}, {"north over y 0", 100, 0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeatWorld w;
        w.anims.addRecord(AnimFilesWriter::recordIndex(300, 2, 0), SeatWorld::block(20, 40, 100));
        // The corpse of body 400 facing 3: frame 5 of action 21, reaching below its base line.
        AnimRecordSpec death;
        death.palette[BODY] = BODY_COLOUR;
        AnimFrameSpec f;
        f.width = 30;
        f.height = 60;
        f.centreX = 15;
        f.centreY = -50;
        f.pixels.assign(size_t(f.width) * f.height, BODY);
        death.frames.assign(6, f);
        w.anims.addRecord(35000 + 5 * 21, makeAnimRecord(death));
        w.open();
        TestPlayer* player = w.makePlayer(c.fromX, c.fromY, 0);
        MapManager::SetCenter(MapCell(c.fromX, c.fromY), 0, 0);
        CMobile* tall = w.at(0x30, 300, c.fromX + 1, c.fromY + 1);
        auto* corpse = static_cast<CCorpse*>(CObjectManager::MakeObject(0x40000040u, 8198, 0));
        corpse->amount = 400;
        corpse->direction = 3;
        corpse->PlaceAt(c.fromX - 1, c.fromY + 1, 0);
        ASSERT_EQ(w.bands(tall).size(), 3u);
        ASSERT_FALSE(w.bands(corpse).empty());
        const size_t corpseBands = w.bands(corpse).size();

        // The player's step over the seam moves the centre.
        player->x = int16_t(player->x + c.dx);
        player->y = int16_t(player->y + c.dy);
        MapManager::MoveCenter(c.dx, c.dy, 0);

        const int32_t sx = c.dx > 0 ? -5120 : c.dx < 0 ? 5120 : 0, sy = c.dy > 0 ? -4096 : c.dy < 0 ? 4096 : 0;
        EXPECT_EQ(tall->x, c.fromX + 1 + sx);
        EXPECT_EQ(tall->y, c.fromY + 1 + sy);
        EXPECT_EQ(corpse->x, c.fromX - 1 + sx);
        EXPECT_EQ(tall->inList, 1);
        EXPECT_EQ(corpse->inList, 1);
        const std::vector<CBigMobComponent*> bands = w.bands(tall);
        ASSERT_EQ(bands.size(), 3u);
        for (size_t n = 0; n < bands.size(); ++n)
            EXPECT_TRUE(listedIn(bands[n], tall->x + int32_t(n) + 1, tall->y + int32_t(n) + 1)) << n;
        EXPECT_EQ(w.bands(corpse).size(), corpseBands);
        corpse->Release();
        tall->Release();
    }
}

TEST(Seats, SeatedFacing) {
    struct Case {
        int32_t graphic, facing, seated;
    } cases[] = {{2895, 1, 4}, {2895, 4, 4}, {4634, 4, 0}, {4634, 2, 0}, {1113, 2, 4},
                 {1113, 6, 0}, {6001, 6, 6}, {6001, 7, 0}, {3315, 4, 6}, {2602, 5, 6}};
    for (const Case& c : cases) {
        const int32_t row = Seats::FindSeatRow(c.graphic);
        ASSERT_GE(row, 0) << c.graphic;
        EXPECT_EQ(Seats::GetSeatFacingForRow(c.facing, row), c.seated) << c.graphic << " facing " << c.facing;
    }
    EXPECT_EQ(Seats::FindSeatRow(1234), -1);
    // Every seat is found at its graphic's first row; no graphic outside the table is.
    const Seats::SeatRow* table = Seats::SeatTable();
    for (int32_t i = 0; table[i].graphic != 0; ++i) {
        int32_t expected = -1;
        for (int32_t j = 0; table[j].graphic != 0 && expected < 0; ++j)
            if (table[j].graphic == table[i].graphic && table[j].mask != 0) expected = j;
        EXPECT_EQ(Seats::FindSeatRow(table[i].graphic), expected) << table[i].graphic;
    }
    for (int32_t g : {0, -1, 0x10000, 0xFFFF, 2862 + 0x10000}) EXPECT_EQ(Seats::FindSeatRow(g), -1) << g;
    // Fold tables: north and west shift the picture 26 rows down and 3 columns; east and
    // south bend the legs from row 56, clamped at the edges; rows above the source are pixel 0.
    struct Fold {
        int32_t facing, row, column, source;
    } folds[] = {{0, 30, 10, 4 * 64 + 7}, {6, 30, 10, 4 * 64 + 13}, {2, 60, 20, 49 * 64 + 18}, {4, 60, 20, 49 * 64 + 22},
                 {2, 100, 2, 92 * 64}, {4, 127, 60, 119 * 64 + 63}, {2, 10, 5, 0}, {0, 0, 0, 0}};
    for (const Fold& f : folds)
        EXPECT_EQ(Seats::SitComposer::FoldSource(f.facing, f.row, f.column), f.source) << f.facing << "," << f.row;
}

// An effect larger than the sitter widens the seated rectangle as it does a standing one, so
// that the dirty rectangles take all of it and nothing is left behind when it moves.
TEST(Seats, SeatedRectangleGrowsForALargeAttachedEffect) {
    SeatWorld w;
    for (int32_t f : {0, 2, 4, 6}) w.anims.addRecord(Seats::PoseRecordIndex(400, f), SeatWorld::block(16, 50, 0));
    w.art.addItem(2895, makeArtImage(20, 30, std::vector<uint16_t>(20 * 30, 0x03E0)));
    w.art.addItem(14000, makeArtImage(200, 160, std::vector<uint16_t>(200 * 160, 0x001F)));
    w.open();
    CDynamicObj* chair = w.item(0x40000301u, 2895, 100, 100, 0);
    CMobile* m = w.at(0x302, 400, 100, 100);
    ASSERT_TRUE(Seats::FindSeatUnderMobile(m));
    m->UpdateSeatedBounds();
    const ScreenRect bare = m->screenRect;
    ASSERT_LT(bare.right - bare.left, 200);
    ASSERT_LT(bare.bottom - bare.top, 160);
    AttachedEffect effect;
    effect.art = 14000;
    AttachedEffects::Attach(m, &effect);
    m->UpdateSeatedBounds();
    const ScreenRect r = m->screenRect;
    const int32_t gx = (200 - (bare.right - bare.left)) >> 1, gy = (160 - (bare.bottom - bare.top)) >> 1;
    EXPECT_EQ(r.left, bare.left - gx);
    EXPECT_EQ(r.right, bare.right + gx);
    EXPECT_EQ(r.top, bare.top - gy);
    EXPECT_EQ(r.bottom, bare.bottom + gy);
    EXPECT_EQ(m->boundsA, gx);
    EXPECT_EQ(m->boundsB, gy);
    // Drawn, the effect stays inside the rectangle but for the odd pixel of rounding.
    w.fill(0x1111);
    m->Draw(w.surface(), ViewOffset.x, ViewOffset.y);
    int32_t drawn = 0, outside = 0;
    for (int32_t y = 0; y < w.height(); ++y)
        for (int32_t x = 0; x < w.width(); ++x) {
            if (w.pixel(x, y) != 0x001F) continue;
            ++drawn;
            const int32_t wx = x + ViewOffset.x, wy = y + ViewOffset.y;
            if (wx < r.left - 1 || wx > r.right || wy < r.top - 1 || wy > r.bottom) ++outside;
        }
    EXPECT_GT(drawn, 100 * 80);
    EXPECT_EQ(outside, 0);
    AttachedEffects::Detach(m, &effect);
    m->UpdateSeatedBounds();
    EXPECT_EQ(m->screenRect.left, bare.left);
    EXPECT_EQ(m->boundsA, 0);
    m->Release();
    chair->Release();
}

TEST(Seats, WhoSitsWhere) {
    SeatWorld w;
    w.open();
    struct Case {
        const char* name;
        int32_t seat, seatZ, mobileZ, body, standing;
        bool mounted;
        bool seated;
    } cases[] = {
        {"on a chair", 2895, 0, 0, 400, 1, false, true},
        {"one above", 2895, 0, 1, 400, 1, false, true},
        {"one below", 2895, 1, 0, 400, 1, false, true},
        {"two above", 2895, 0, 2, 400, 1, false, false},
        {"walking onto a standing-only seat", 3315, 0, 0, 400, 0, false, false},
        {"standing on a standing-only seat", 3315, 0, 0, 400, 1, false, true},
        {"mounted", 2895, 0, 0, 400, 1, true, false},
        {"a ghost", 2895, 0, 0, 402, 1, false, false},
        {"body 1000", 2895, 0, 0, 1000, 1, false, false},
        {"a creature", 2895, 0, 0, 300, 1, false, false},
    };
    uint32_t serial = 0x50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDynamicObj* seat = w.item(0x40000000u | ++serial, c.seat, 100, 100, c.seatZ);
        CMobile* m = new CMobile(++serial, c.body, 0);
        m->standing = c.standing;
        if (c.mounted) CMobile::Equip(CObjectManager::MakeObject(0x40000000u | ++serial, 3701, 0), m, 25);
        m->PlaceAt(100, 100, c.mobileZ);
        EXPECT_EQ(Seats::FindSeatUnderMobile(m), c.seated);
        m->Release();
        seat->Release();
    }
}

TEST(Seats, ComposedPictureKeepsTheBackgroundAndTheBenchFront) {
    SeatWorld w;
    // The pose records: standing (facings 2, 4) and mounted (facings 0, 6) of body 400.
    for (int32_t f : {0, 2, 4, 6}) w.anims.addRecord(Seats::PoseRecordIndex(400, f), SeatWorld::block(16, 50, 0));
    std::vector<uint16_t> bench(44 * 30, 0x03E0);
    w.art.addItem(4634, makeArtImage(44, 30, bench));
    w.art.addItem(2895, makeArtImage(20, 30, std::vector<uint16_t>(20 * 30, 0x03E0)));
    w.open();
    // A chair: where the picture is 0 the background stays.
    CDynamicObj* chair = w.item(0x40000201u, 2895, 100, 100, 0);
    CMobile* m = w.at(0x202, 400, 100, 100);
    ASSERT_TRUE(Seats::FindSeatUnderMobile(m));
    w.fill(0x1111);
    m->DrawSeated(w.surface(), ViewOffset.x, ViewOffset.y);
    int32_t body = 0, changed = 0;
    for (uint16_t p : w.pixels()) {
        body += p == BODY_COLOUR;
        changed += p != 0x1111;
    }
    EXPECT_GT(body, 16 * 30);
    EXPECT_EQ(changed, body); // nothing but the body's own pixels was written
    // The seated rectangle holds the drawing.
    m->UpdateSeatedBounds();
    const ScreenRect r = m->screenRect;
    for (int32_t y = 0; y < w.height(); ++y)
        for (int32_t x = 0; x < w.width(); ++x)
            if (w.pixel(x, y) != 0x1111) {
                ASSERT_GE(x + ViewOffset.x, r.left);
                ASSERT_LT(x + ViewOffset.x, r.right);
                ASSERT_GE(y + ViewOffset.y, r.top);
                ASSERT_LT(y + ViewOffset.y, r.bottom);
            }
    // Hit tests answer from the same picture.
    int32_t ax, ay;
    m->GetAnchor(ax, ay);
    EXPECT_TRUE(m->HitTestSeated(ax, ay - 20));
    EXPECT_FALSE(m->HitTestSeated(ax + 40, ay - 20));
    m->Release();
    chair->Release();

    // The bench 4634, facing north: its left part up to 3 pixels right of its centre is
    // drawn again over the sitter, inside the clip.
    CDynamicObj* b = w.item(0x40000203u, 4634, 100, 100, 0);
    CMobile* n = w.at(0x204, 400, 100, 100);
    n->direction = 0;
    ASSERT_TRUE(Seats::FindSeatUnderMobile(n));
    EXPECT_EQ(Seats::GetSeatFacing(0), 0);
    w.fill(0x1111);
    Surface s = w.surface();
    s.clip.bottom = 270;
    n->DrawSeated(s, ViewOffset.x, ViewOffset.y);
    const ScreenRect& br = b->screenRect;
    const int32_t edge = br.right - (br.right - br.left) / 2 + 3 - ViewOffset.x;
    int32_t benchLeft = 0, bodyRight = 0, below = 0;
    for (int32_t y = 0; y < w.height(); ++y)
        for (int32_t x = 0; x < w.width(); ++x) {
            const uint16_t p = w.pixel(x, y);
            if (y >= 270 && p != 0x1111) ++below;
            if (x < edge && p == 0x03E0) ++benchLeft;
            if (x >= edge && p == 0x03E0) ++bodyRight;
        }
    EXPECT_GT(benchLeft, 0);
    EXPECT_EQ(bodyRight, 0);
    EXPECT_EQ(below, 0);
}

// A composition drawn again is the same picture, and a picture kept from before is never
// taken for frames that differ: other colours in the same place, another frame, mirrored.
TEST(Seats, TheComposerKeepsPicturesOnlyForTheSameFrames) {
    Bytes body = SeatWorld::block(16, 50, 0);
    // The cloak hangs to one side, so that its mirror image differs.
    AnimRecordSpec spec;
    spec.palette[21] = 0x03E0;
    AnimFrameSpec side;
    side.width = 10;
    side.height = 30;
    side.pixels.assign(size_t(side.width) * side.height, 21);
    spec.frames = {side};
    Bytes cloak = makeAnimRecord(spec);
    auto frameOf = [](Bytes& record) {
        AnimFrames::Record r;
        AnimFrames::Frame f;
        EXPECT_TRUE(AnimFrames::OpenRecord(record.data(), record.size(), r));
        EXPECT_EQ(AnimFrames::GetFrame(r, 0, f), AnimFrames::FrameResult::Found);
        return f;
    };
    const AnimFrames::Frame b = frameOf(body), c = frameOf(cloak);
    auto picture = [](std::initializer_list<AnimFrames::Frame> frames, bool mirror) {
        Seats::SitComposer::Begin(4, mirror, 0, 0);
        for (const AnimFrames::Frame& f : frames) Seats::SitComposer::AddFrame(0, f);
        const uint16_t* p = Seats::SitComposer::Picture();
        return std::vector<uint16_t>(p, p + Seats::SitComposer::WIDTH * Seats::SitComposer::HEIGHT);
    };
    auto count = [](const std::vector<uint16_t>& v, uint16_t colour) { return std::count(v.begin(), v.end(), colour); };
    const std::vector<uint16_t> first = picture({b, c}, false);
    EXPECT_GT(count(first, BODY_COLOUR), 0);
    EXPECT_GT(count(first, 0x03E0), 0);
    EXPECT_EQ(picture({b, c}, false), first);
    EXPECT_NE(picture({b}, false), first);
    EXPECT_NE(picture({b, c}, true), first);
    // The body's palette entry changed where it stands: the picture follows.
    body[2 * BODY] = 0x1F, body[2 * BODY + 1] = 0x00;
    const std::vector<uint16_t> blue = picture({b, c}, false);
    EXPECT_EQ(count(blue, BODY_COLOUR), 0);
    EXPECT_EQ(count(blue, 0x001F), count(first, BODY_COLOUR));
}

// Animations read from the CD go through the hard-disk cache, where one lookup can give a
// record's place to the next record. The body and two pieces of clothing are records of
// nearly half the cache each, so that every lookup of the seated drawing evicts another:
// the picture drawn from them shows what the same records show read in place, the body in
// its own colour and shape.
TEST(Seats, ASeatedPictureFromTheCdCacheShowsItsOwnRecords) {
    const int32_t savedUsage = HdUsage, savedSize = CacheSize;
    HdUsage = 0;
    CacheSize = 1;
    {
        SeatWorld w;
        w.tiles.item(6100) = {TileFlag::WEARABLE, 1, 5, 0, 600, 0, 0, 1, "shirt"};
        w.tiles.item(6101) = {TileFlag::WEARABLE, 1, 4, 0, 601, 0, 0, 1, "trousers"};
        w.reload();
        // A record whose first frame is a block of one colour, padded to about 420,000 bytes.
        auto big = [](int32_t width, int32_t height, uint8_t index, uint16_t colour) {
            AnimRecordSpec r;
            r.palette[index] = colour;
            AnimFrameSpec f;
            f.width = width;
            f.height = height;
            f.centreX = int16_t(width / 2);
            f.pixels.assign(size_t(width) * size_t(height), index);
            AnimFrameSpec pad;
            pad.width = 64;
            pad.height = 100;
            pad.centreX = 32;
            pad.pixels.assign(size_t(64) * 100, index);
            r.frames.assign(60, pad);
            r.frames[0] = f;
            return makeAnimRecord(r);
        };
        const int32_t facing = Seats::GetSeatFacingForRow(3, Seats::FindSeatRow(2895));
        w.anims.addRecord(Seats::PoseRecordIndex(400, facing), big(16, 50, BODY, BODY_COLOUR));
        w.anims.addRecord(Seats::PoseRecordIndex(600, facing), big(12, 26, 21, 0x03E0));
        w.anims.addRecord(Seats::PoseRecordIndex(601, facing), big(20, 12, 22, 0x001F));
        w.art.addItem(2895, makeArtImage(20, 30, std::vector<uint16_t>(20 * 30, 0x0010)));
        w.art.write(w.dir().file("artidx.mul"), w.dir().file("art.mul"));
        TempDir cd;
        std::filesystem::create_directories(cd.path() + "client/");
        ASSERT_TRUE(w.anims.write(cd.path() + "client/"));
        kvtest::mapDataFolder(w.dir().path(), cd.path());
        renderHooks.artRecord = CDHDCache::ArtRecord;
        w.makePlayer(90, 90, 0);
        w.item(0x40000301u, 2895, 100, 100, 0);
        CMobile* m = w.at(0x302, 400, 100, 100);
        for (const auto& [serial, graphic, layer] : {std::tuple{0x40000310u, 6100, 5}, std::tuple{0x40000311u, 6101, 4}}) {
            CDynamicObj* worn = CObjectManager::MakeObject(serial, graphic, 0);
            worn->hue = 0; // a pooled item keeps what its memory held before
            CMobile::Equip(worn, m, layer);
        }
        ASSERT_TRUE(Seats::FindSeatUnderMobile(m));
        auto drawn = [&] {
            m->RemoveFromDrawList();
            m->AddToDrawList();
            w.fill(0);
            for (int i = 0; i < 3; ++i) m->Draw(w.surface(), ViewOffset.x, ViewOffset.y);
            return w.pixels();
        };
        const std::vector<uint16_t> fromCache = drawn();

        // The same records on the hard disk, read in place.
        HdUsage = MaxHD;
        ASSERT_TRUE(w.anims.write(w.dir().path()));
        kvtest::mapDataFolder(w.dir().path());
        const std::vector<uint16_t> inPlace = drawn();
        auto count = [](const std::vector<uint16_t>& v, uint16_t colour) { return std::count(v.begin(), v.end(), colour); };
        EXPECT_GT(count(inPlace, BODY_COLOUR), 16 * 20);
        EXPECT_GT(count(inPlace, 0x03E0), 0);
        EXPECT_GT(count(inPlace, 0x001F), 0);
        EXPECT_EQ(count(fromCache, BODY_COLOUR), count(inPlace, BODY_COLOUR));
        EXPECT_EQ(fromCache, inPlace);
        m->Release();
    }
    HdUsage = savedUsage;
    CacheSize = savedSize;
}

// Seated mobiles drawn into many dirty rectangles of one run of the world passes show in
// each rectangle their part of the picture a drawing of the whole view shows; a later run
// shows what changed in between (here a cloak put on each).
TEST(Seats, EveryRectangleOfARunShowsItsPartOfTheSeatedPicture) {
    SeatWorld w;
    w.tiles.item(6000) = {TileFlag::WEARABLE, 1, 5, 0, 600, 0, 0, 1, "cloak"};
    w.reload();
    for (int32_t f : {0, 2, 4, 6}) {
        w.anims.addRecord(Seats::PoseRecordIndex(400, f), SeatWorld::block(16, 50, 0));
        w.anims.addRecord(Seats::PoseRecordIndex(600, f), SeatWorld::block(10, 30, 0, 21));
    }
    w.art.addItem(2895, makeArtImage(20, 30, std::vector<uint16_t>(20 * 30, 0x0010)));
    w.open();
    HookScope<RenderHooks> scope{renderHooks};
    renderHooks.drawWorld = DrawManager::DrawRect;
    renderHooks.lightPass = [](const Surface&, int32_t, int32_t, bool) {};
    renderHooks.beforeWorldPasses = renderHooks.afterWorldPasses = [] {};
    SetFullRedrawPending(false);
    std::vector<CMobile*> sitters;
    for (uint32_t i = 0; i < 3; ++i) {
        w.item(0x40000300u + i, 2895, int32_t(99 + i), int32_t(100 + i));
        sitters.push_back(w.at(0x300 + i, 400, int32_t(99 + i), int32_t(100 + i)));
        ASSERT_TRUE(Seats::FindSeatUnderMobile(sitters.back()));
    }
    auto whole = [&] {
        w.fill(0);
        w.drawAll();
        return w.pixels();
    };
    // Two runs, one over each colour of a chequer of 32-pixel squares: no two squares of a
    // run touch, so each is a rectangle of its own.
    auto inSquares = [&] {
        w.fill(0);
        for (int32_t colour = 0; colour < 2; ++colour) {
            DirtyRectList.count = 0;
            for (int32_t y = 0; y < w.height(); y += 32)
                for (int32_t x = 0; x < w.width(); x += 32)
                    if ((x / 32 + y / 32) % 2 == colour) DirtyRect(ScreenRect{x, y, x + 32, y + 32});
            RenderDirtyAreas();
        }
        return w.pixels();
    };
    const std::vector<uint16_t> before = whole();
    EXPECT_GT(std::count(before.begin(), before.end(), BODY_COLOUR), 3 * 16 * 30);
    EXPECT_EQ(inSquares(), before);
    uint32_t serial = 0x40000400u;
    for (CMobile* m : sitters) CMobile::Equip(CObjectManager::MakeObject(serial++, 6000, 0), m, 5);
    const std::vector<uint16_t> after = whole();
    EXPECT_GT(std::count(after.begin(), after.end(), uint16_t(0x03E0)), 0);
    EXPECT_EQ(inSquares(), after);
}

} // namespace
