// The player's own drawing rules and a dressed corpse, drawn from the animation files.
#include "ObjectWorld.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/hue.h"
#include "support/datagen/AnimWriter.h"
#include "support/datagen/RenderData.h"
#include "world/MobileDraw.h"

using namespace kvtest;

namespace {

constexpr uint8_t BODY = 20, ITEM = 21;
// Both colours have red 31, the channel that picks the hue entry, so a hue turns them into the
// same colour; without a hue, green and blue tell body from cloak.
constexpr uint16_t BODY_COLOUR = (31 << 10) | (8 << 5) | 8, ITEM_COLOUR = (31 << 10) | (20 << 5) | 4;
constexpr int32_t CLOAK = 5100, CORPSE_GRAPHIC = 8198;

// An ObjectWorld with its own animation files and hue table. Records must be added before open(),
// which writes them to the data folder and only then opens it.
struct BodyWorld : ObjectWorld {
    AnimFilesWriter anims;
    HuesFile hues;
    BodyWorld() {
        DrawManager::ScrollCells(100, 100);
        // World pixel (22 * 6144, 22 * 200) lands on buffer pixel (320, 240); 200 is the sum of
        // the cell's coordinates, 100 + 100.
        ViewOffset.x = 22 * 6144 - 320;
        ViewOffset.y = 22 * 200 - 240;
        // The cloak is worn on layer 20 and drawn with the records of body 560.
        tiles.item(CLOAK) = {TileFlag::WEARABLE, 1, 20, 0, 560, 0, 0, 1, "cloak"};
        reload();
        // Hue numbers start at 1 and table entries at 0. The factors keep the tested hues apart:
        // 77 gets (27, 9, 7), 995 gets (21, 7, 9) and 33 gets (7, 13, 3).
        for (int32_t h = 1; h <= 1000; ++h) hues.setRamp(h - 1, rgb555((h * 7) % 32, (h * 13) % 32, (h * 3) % 32 | 1));
        HueManager::LoadFromBytes(hues.bytes().data(), hues.bytes().size());
    }
    // A frame: `rows` rows of `width` pixels ending `above` rows above the anchor.
    static Bytes record(uint8_t index, int32_t width, int32_t rows, int32_t above, int32_t frames = 1) {
        AnimRecordSpec r;
        r.palette[BODY] = BODY_COLOUR;
        r.palette[ITEM] = ITEM_COLOUR;
        AnimFrameSpec f;
        f.width = width;
        f.height = rows;
        f.centreX = int16_t(width / 2);
        f.centreY = int16_t(above);
        f.pixels.assign(size_t(width) * rows, index);
        // All frames are alike, so a test that needs frame 5 asks for six of them.
        for (int32_t i = 0; i < frames; ++i) r.frames.push_back(f);
        return makeAnimRecord(r);
    }
    void open() {
        anims.write(dir().path());
        openData();
    }
    int32_t count(uint16_t colour) {
        int32_t n = 0;
        for (uint16_t p : pixels()) n += p == colour;
        return n;
    }
};

// Hue 0 means the colour is left as it is; others are looked up one lower, with the red value 0 to
// 31 as the index into the ramp.
uint16_t hued(int32_t hue, uint16_t c) { return hue == 0 ? c : HueManager::GetHueColor(hue - 1, c >> 10); }

TEST(PlayerDraw, OwnHueWhenAGhostGreyWhenHiddenAndNoShadowThen) {
    BodyWorld w;
    // Standing records of bodies 400 (ghosts use it) in group 0: a body, its cloak (layer
    // 20) beside it.
    w.anims.addRecord(AnimFilesWriter::recordIndex(400, 4, 0), BodyWorld::record(BODY, 10, 20, 10));
    w.anims.addRecord(AnimFilesWriter::recordIndex(560, 4, 0), BodyWorld::record(ITEM, 4, 4, 0));
    w.open();
    struct Case {
        const char* name;
        int32_t body;
        uint8_t status;
        int32_t bodyHue, cloakHue;
        bool shadow;
    } cases[] = {
        {"plain", 400, 0, 77, 0, true},
        {"a ghost: its own hue, the cloak in the ghost hue, no shadow", 402, 0, 77, 995, false},
        {"hidden: everything grey, no shadow", 400, 0x80, 995, 995, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerMobile* p = new CPlayerMobile(1, c.body, 0);
        CObjectManager::SetPlayerSerial(1);
        // The player is made by hand here, so the manager has to be told both the serial and the
        // object.
        CObjectManager::SetPlayer(p);
        p->standing = 1;
        p->direction = 3;
        p->hue = 77;
        p->statusFlags = c.status;
        CMobile::Equip(CObjectManager::MakeObject(0x40000001, CLOAK, 0), p, 20);
        p->PlaceAt(100, 100, 0);
        // A white background, since a shadow that halves black would not show.
        w.fill(0x7FFF);
        w.drawAll();
        int32_t ax, ay;
        p->GetAnchor(ax, ay);
        // The body covers rows 11 to 30 above the anchor and the cloak the 4 just above it, so the
        // probes at 15 and 2 each meet one of them.
        EXPECT_EQ(w.pixel(ax - ViewOffset.x, ay - 15 - ViewOffset.y), hued(c.bodyHue, BODY_COLOUR));
        EXPECT_EQ(w.pixel(ax - ViewOffset.x, ay - 2 - ViewOffset.y), hued(c.cloakHue, ITEM_COLOUR));
        // The shadow halves the white background right of the body.
        EXPECT_EQ(w.count(uint16_t((0x7FFF >> 1) & 0x3DEF)) > 0, c.shadow);
        p->RemoveFromWorld();
        // The manager's pointer is cleared before the delete so that it never points at a freed
        // player.
        CObjectManager::SetPlayer(nullptr);
        delete p;
    }
}

TEST(CorpseDraw, DressedCorpseInItsDeathPoseAndHues) {
    BodyWorld w;
    // The corpse of body 400 facing 3 shows frame 5 of action 21 (22 for the second death);
    // its cloak the same frame of the cloak's record.
    w.anims.addRecord(35000 + 5 * 21, BodyWorld::record(BODY, 30, 10, -4, 6));
    // Body 560 lies 160 bodies after 400 at 175 records each, so the cloak's record is 63105.
    w.anims.addRecord(35000 + 175 * 160 + 5 * 21, BodyWorld::record(ITEM, 6, 4, 0, 6));
    w.open();
    w.makePlayer(90, 90, 0);
    struct Case {
        const char* name;
        uint8_t status;
        bool ghostPlayer;
        int32_t bodyHue, cloakHue;
    } cases[] = {{"own hue", 0, false, 33, 0}, {"hidden", 0x80, false, 995, 0}, {"seen by a ghost", 0, true, 995, 995}};
    uint32_t serial = 0x40000100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.makePlayer(90, 90, 0, c.ghostPlayer ? 402 : 400);
        CDynamicObj* obj = CObjectManager::MakeObject(++serial, CORPSE_GRAPHIC, 0);
        ASSERT_TRUE(obj->IsCorpse());
        CCorpse* corpse = static_cast<CCorpse*>(obj);
        // A corpse carries the body it shows in its amount.
        corpse->amount = 400;
        corpse->direction = 3;
        corpse->hue = 33;
        corpse->statusFlags = c.status;
        CDynamicObj* cloak = CObjectManager::MakeObject(++serial, CLOAK, 0);
        CContainerObj::AddContent(cloak, corpse, 0, 0, 0);
        // The corpse-equipment message files layer 20 under layer byte 21.
        corpse->SetEquipment(21, cloak->serial);
        corpse->PlaceAt(100, 100, 0);
        w.fill(0);
        w.drawAll();
        const int32_t ax = 22 * corpse->isoX + 1 - ViewOffset.x, base = corpse->drawBaseLine - ViewOffset.y;
        // The body is 30 wide and the cloak 6, so 10 to the left of the centre only the body is
        // met; the next probe, at the centre, finds the cloak on top of it.
        EXPECT_EQ(w.pixel(ax - 10, base + 2), hued(c.bodyHue, BODY_COLOUR)); // below the base: a band
        EXPECT_EQ(w.pixel(ax, base - 2), hued(c.cloakHue, ITEM_COLOUR));
        // The hit test takes world pixels, without ViewOffset taken off. With half the body's
        // width at 15, 10 to the right hits and 20 misses.
        EXPECT_TRUE(AnimHitTest(corpse, 22 * corpse->isoX + 1 + 10, corpse->drawBaseLine + 2));
        EXPECT_FALSE(AnimHitTest(corpse, 22 * corpse->isoX + 1 + 20, corpse->drawBaseLine + 2));
        corpse->Release();
    }
}

} // namespace
