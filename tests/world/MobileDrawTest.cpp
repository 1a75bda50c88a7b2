// A dressed mobile drawn from the animation files: the equipment in its facing's order,
// covered layers, the hue rules, the rectangle and what lies outside it.
#include "ObjectWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "render/AnimFrames.h"
#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "net/PacketManager.h"
#include "platform/Clock.h"
#include "render/hue.h"
#include "support/HookScope.h"
#include "support/datagen/AnimWriter.h"
#include "support/datagen/DemoMobiles.h"
#include "support/datagen/RenderData.h"
#include "support/render/TestArt.h"
#include "world/AttachedEffects.h"
#include "world/MobileDraw.h"
#include "world/Movement.h"

using namespace kvtest;

namespace {

// BODY_INDEX is the palette slot of the body's pixels. The layers' slots start at 100, so the two
// never clash.
constexpr uint8_t BODY_INDEX = 20;
constexpr int32_t STANDING = 4;
constexpr int32_t ROBE = 7939, HAIR = 8251, BEARD = 8267;

// The layer orders as a player would read them off the screen.
const std::vector<int32_t> kNorth = {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21, 20};
// Differs from kNorth only in layer 2, which moves from before 21 and 20 to the very end, in front
// of everything.
const std::vector<int32_t> kSide = {25, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 21, 20, 2};
// Here layer 20 is drawn right after 25, so all other equipment covers it.
const std::vector<int32_t> kSouthEast = {25, 20, 5, 4, 3, 24, 13, 8, 9, 14, 15, 19, 7, 23, 17, 22, 12, 10, 11, 16, 18, 6, 1, 2, 21};
// Takes a direction group, not a facing. Group 0 is facing 3 alone, and groups 1 and 2 serve two
// facings each, one of them mirrored.
const std::vector<int32_t>& orderOfGroup(int32_t g) { return g == 0 ? kSouthEast : (g <= 2 ? kSide : kNorth); }
// The place in the order, which doubles as the column a layer is painted at. All three orders hold
// each layer from 1 to 25 once, so -1 comes back only for other numbers.
int32_t position(const std::vector<int32_t>& order, int32_t layer) {
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == layer) return int32_t(i);
    return -1;
}

// Red is the layer number itself, so each layer up to 31 has its own colour and a pixel names the
// layer that painted it.
uint16_t layerColour(int32_t layer) { return rgb555(layer, 31 - layer, 7); }

// Item graphics: one per layer, animation number 500 + layer.
int32_t itemGraphic(int32_t layer) { return 5000 + layer; }

// Holds the tiles, hues and animation records in memory. The records reach the disk only in
// open(), so a test adds its own before calling it and makes its mobiles after it.
struct DressWorld : ObjectWorld {
    AnimFilesWriter anims;
    HuesFile hues;

    DressWorld() {
        for (int32_t l = 1; l <= 25; ++l) tiles.item(itemGraphic(l)) = {TileFlag::WEARABLE, 1, uint8_t(l), 0, uint16_t(500 + l), 0, 0, 1, "thing"};
        tiles.item(ROBE) = {TileFlag::WEARABLE, 1, 22, 0, uint16_t(500 + 22), 0, 0, 1, "robe"};
        // Shares layer 22 and animation 522 with ROBE and differs only in graphic and name, so its
        // covering of the hair cannot come from the tile's layer or animation.
        tiles.item(8270) = {TileFlag::WEARABLE, 1, 22, 0, uint16_t(500 + 22), 0, 0, 1, "hooded robe"};
        tiles.item(HAIR) = {TileFlag::WEARABLE, 1, 11, 0, uint16_t(500 + 11), 0, 0, 1, "hair"};
        tiles.item(BEARD) = {TileFlag::WEARABLE, 1, 16, 0, uint16_t(500 + 16), 0, 0, 1, "beard"};
        // Worn on layer 5 with animation 538, the one number whose picture depends on the body
        // wearing it.
        tiles.item(6000) = {TileFlag::WEARABLE | TileFlag::PARTIAL_HUE, 1, 5, 0, 538, 0, 0, 1, "tunic"};
        reload();
        // The world window and the view centred on cell (100, 100).
        DrawManager::ScrollCells(100, 100);
        // Puts the anchor of cell (100, 100) at window pixel (320, 240): 22 * 200 is 22 times the
        // sum of its coordinates, and 22 * 6144 stands for a difference of 0.
        ViewOffset.x = 22 * 6144 - 320;
        ViewOffset.y = 22 * 200 - 240;
        // Hue numbers start at 1 and ramps at 0, hence h - 1. The | 1 keeps blue above zero, so no
        // hue is black and a hued pixel always differs from a window filled with 0. Hue 77 becomes
        // rgb555(27, 9, 7).
        for (int32_t h = 1; h <= 1000; ++h) hues.setRamp(h - 1, rgb555((h * 7) % 32, (h * 13) % 32, (h * 3) % 32 | 1));
        HueManager::LoadFromBytes(hues.bytes().data(), hues.bytes().size());
        for (int32_t body : {400, 401}) addBody(body);
        for (int32_t l = 1; l <= 25; ++l) addLayer(500 + l, l);
        addLayer(538, 6);
        addLayer(986, 9);
    }
    static AnimRecordSpec recordSpec() {
        AnimRecordSpec r;
        r.palette[BODY_INDEX] = rgb555(31, 8, 8);
        // Slots 100 to 129 hold the colours of layers 0 to 29, so an equipment pixel of value 100
        // + layer shows that layer's colour.
        for (int32_t l = 0; l < 30; ++l) r.palette[100 + l] = layerColour(l);
        return r;
    }
    void addBody(int32_t body) {
        for (int32_t g = 0; g < 5; ++g) {
            AnimRecordSpec r = recordSpec();
            AnimFrameSpec f;
            f.centreX = 3;
            f.centreY = 8;
            f.width = 6;
            f.height = 4;
            // The rows lie 12 and 9 pixels above the anchor, while equipment is painted at 1 above
            // it, so the body never disturbs the equipment row. The hue tests read the upper of
            // the two.
            f.runs = {{-3, -12, std::vector<uint8_t>(6, BODY_INDEX)}, {-3, -9, std::vector<uint8_t>(6, BODY_INDEX)}};
            r.frames = {f};
            anims.addRecord(AnimFilesWriter::recordIndex(body, STANDING, g), makeAnimRecord(r));
        }
    }
    // An equipment record: two pixels of the layer's colour at the column of its order
    // position, so that each later item covers half of the one before.
    void addLayer(int32_t animation, int32_t colourLayer) {
        // All five direction groups get a record because each facing may draw from a different
        // one, and the column depends on the group's order.
        for (int32_t g = 0; g < 5; ++g) {
            AnimRecordSpec r = recordSpec();
            AnimFrameSpec f;
            f.width = 30;
            f.height = 1;
            // Animations 538 and 986 lie outside 500 to 525 and both borrow the column of layer 6;
            // only their colours, of layers 6 and 9, tell them apart.
            const int32_t layer = animation >= 500 && animation <= 525 ? animation - 500 : 6;
            f.runs = {{position(orderOfGroup(g), layer), -1, {uint8_t(100 + colourLayer), uint8_t(100 + colourLayer)}}};
            r.frames = {f};
            anims.addRecord(AnimFilesWriter::recordIndex(animation, STANDING, g), makeAnimRecord(r));
        }
    }
    // Files first, then openData(): records added after this call would not be in the files it
    // opens.
    void open() {
        anims.write(dir().path());
        openData();
    }
    CMobile* dressed(uint32_t serial, int32_t body, const std::vector<std::pair<int32_t, int32_t>>& items) {
        CMobile* m = new CMobile(serial, body, 0);
        // Standing selects action 4 in peace, the action that addBody and addLayer write records
        // for.
        m->standing = 1;
        uint32_t s = serial << 8;
        for (auto [layer, graphic] : items) CMobile::Equip(CObjectManager::MakeObject(0x40000000u | ++s, graphic, 0), m, layer);
        m->PlaceAt(100, 100, 0);
        return m;
    }
    // The row of equipment pixels of the mobile's anchor, read left to right.
    std::vector<uint16_t> equipmentRow(CMobile* m) {
        // Covers 30 columns on either side of the anchor, so entry 30 is the anchor's own column.
        // The row is the one just above the anchor, where the equipment runs lie.
        int32_t ax, ay;
        m->GetAnchor(ax, ay);
        std::vector<uint16_t> row;
        for (int32_t x = ax - 30; x < ax + 30; ++x) row.push_back(pixel(x - ViewOffset.x, ay - 1 - ViewOffset.y));
        return row;
    }
};

// What a person expects to see: each present layer paints its two pixels in drawing order.
std::vector<uint16_t> expectedRow(const std::vector<int32_t>& order, bool mirror, const std::vector<int32_t>& shown,
                                  uint16_t background) {
    std::vector<uint16_t> row(60, background);
    // Starts at 1 because position 0 is layer 25 in all three orders, and no mobile drawn here
    // wears it.
    for (size_t pos = 1; pos < order.size(); ++pos) {
        const int32_t l = order[pos];
        if (std::find(shown.begin(), shown.end(), l) == shown.end()) continue;
        for (int32_t k = 0; k < 2; ++k) {
            // Position 5 paints entries 35 and 36, or 23 and 24 when mirrored. The next position
            // overwrites one of the two, so a wrong drawing order shows up as a wrong colour.
            const int32_t x = mirror ? 30 - int32_t(pos) - 2 + k : 30 + int32_t(pos) + k;
            row[size_t(x)] = layerColour(l);
        }
    }
    return row;
}

TEST(MobileDraw, EquipmentInEachFacingsOrder) {
    DressWorld w;
    w.open();
    w.makePlayer(90, 90, 0);
    std::vector<std::pair<int32_t, int32_t>> items;
    std::vector<int32_t> shown;
    // Layers 22 and 24 are left out because they hide others, which the next test covers; 25 would
    // mount the body and change its action.
    for (int32_t l = 1; l <= 20; ++l) {
        items.push_back({l, itemGraphic(l)});
        shown.push_back(l);
    }
    items.push_back({23, itemGraphic(23)});
    shown.push_back(23);
    // Equipped but not added to shown, so its colour turning up anywhere in the row fails the
    // comparison.
    items.push_back({21, itemGraphic(21)}); // never drawn
    CMobile* m = w.dressed(0x10, 400, items);
    for (int32_t facing = 0; facing < 8; ++facing) {
        SCOPED_TRACE(facing);
        m->direction = uint8_t(facing);
        // Called again for each facing, after the direction is set, so the mobile is listed with
        // the bounds of the new facing.
        m->AddToDrawList();
        // 0x1234 has a blue of 20 and the layer colours have 7, so an unpainted pixel cannot pass
        // for a layer.
        w.fill(0x1234);
        w.drawAll();
        EXPECT_EQ(w.equipmentRow(m),
                  expectedRow(orderOfGroup(AnimFrames::DirectionGroup(facing)), AnimFrames::IsMirrored(facing), shown, 0x1234));
    }
}

TEST(MobileDraw, CoveredLayersHairAndTheSubstitutedTunic) {
    DressWorld w;
    w.open();
    w.makePlayer(90, 90, 0);
    struct Case {
        const char* name;
        int32_t body;
        std::vector<std::pair<int32_t, int32_t>> items;
        // The layers that must remain visible. Their order here does not matter, since expectedRow
        // paints them in the order of the facing.
        std::vector<int32_t> shown;
    } cases[] = {
        {"a robe hides the layers 13 and 19", 400, {{22, ROBE}, {13, itemGraphic(13)}, {19, itemGraphic(19)}, {11, HAIR}, {16, BEARD}}, {22, 11, 16}},
        {"the hooded robe hides the hair too", 400, {{22, 8270}, {13, itemGraphic(13)}, {11, HAIR}, {16, BEARD}, {10, itemGraphic(10)}}, {22, 10}},
        {"layer 24 covers 3 and 4", 400, {{24, itemGraphic(24)}, {3, itemGraphic(3)}, {4, itemGraphic(4)}, {5, itemGraphic(5)}}, {24, 5}},
    };
    uint32_t serial = 0x20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMobile* m = w.dressed(++serial, c.body, c.items);
        // Facing 3 is group 0 and not mirrored, which is why kSouthEast and false are expected
        // below.
        m->direction = 3;
        m->AddToDrawList();
        w.fill(0x1234);
        w.drawAll();
        EXPECT_EQ(w.equipmentRow(m), expectedRow(kSouthEast, false, c.shown, 0x1234));
        // The next case stands in the same cell, so this mobile has to go first or its pixels
        // would mix in.
        m->Release();
    }
    // An item of animation 538 shows animation 986 on body 401 (colour of layer 9), its
    // own on body 400 (colour of layer 6).
    for (auto [body, colourLayer] : {std::pair{400, 6}, std::pair{401, 9}}) {
        CMobile* m = w.dressed(++serial, body, {{5, 6000}});
        m->direction = 3;
        m->AddToDrawList();
        w.fill(0x1234);
        w.drawAll();
        const std::vector<uint16_t> row = w.equipmentRow(m);
        // The search takes the whole row because the column is the same for both bodies and only
        // the colour shows which animation was used.
        EXPECT_NE(std::find(row.begin(), row.end(), layerColour(colourLayer)), row.end()) << body;
        m->Release();
    }
}

// Each case sets several reasons for a hue at once or alone, and the expected number shows which
// one wins. Hidden (995) beats the attack target, a mark turns hidden into 8, and a mark in the
// help queue turns 53 into 368.
TEST(MobileDraw, HuePrecedence) {
    DressWorld w;
    w.open();
    struct Case {
        const char* name;
        uint8_t status;
        bool attackTarget, marked, helpQueue, ghostPlayer;
        // Besides 0, the value -1 stands for the notoriety hue, looked up when the case runs;
        // other values are the hue itself.
        int32_t hue; // 0: the mobile's own
        bool underPointer = false, war = false, targetCursor = false;
    } cases[] = {
        {"own hue", 0, false, false, false, false, 0},
        {"attack target: notoriety", 0, true, false, false, false, -1},
        {"hidden", 0x80, false, false, false, false, 995},
        {"hidden attack target", 0x80, true, false, false, false, 995},
        {"marked hidden", 0x80, false, true, false, false, 8},
        {"help queue", 0, false, false, true, false, 53},
        {"help queue and marked", 0, false, true, true, false, 368},
        {"seen by a ghost", 0, false, false, false, true, 995},
        {"under the pointer in peace", 0, false, false, false, false, 0, true},
        {"under the pointer in war: notoriety", 0, false, false, false, false, -1, true, true},
        {"under the target cursor: notoriety", 0, false, false, false, false, -1, true, false, true},
        {"in war, not under the pointer", 0, false, false, false, false, 0, false, true},
    };
    static uint32_t s_serial;
    MobileDrawHooks saved = mobileDrawHooks;
    mobileDrawHooks.attackTarget = [] { return s_serial; };
    uint32_t serial = 0x40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Static because the hook lambdas capture nothing; each case assigns them afresh before
        // drawing.
        static bool s_marked, s_help, s_war, s_cursor;
        static CDynamicObj* s_under;
        s_marked = c.marked;
        s_help = c.helpQueue;
        s_war = c.war;
        s_cursor = c.targetCursor;
        mobileDrawHooks.isMarked = [](uint32_t) { return s_marked; };
        // When no help is asked for, the hook returns a serial none of the test's mobiles has.
        mobileDrawHooks.helpQueueMobile = [] { return s_help ? s_serial : 0xFFFFFFFFu; };
        mobileDrawHooks.playerInWarMode = [] { return s_war; };
        mobileDrawHooks.targetCursorUp = [] { return s_cursor; };
        mobileDrawHooks.mobileUnderMouse = [] { return s_under; };
        // The player is made anew for each case, since body 402 turns the viewer into a ghost.
        w.makePlayer(90, 90, 0, c.ghostPlayer ? 402 : 400);
        CMobile* m = w.dressed(++serial, 400, {});
        s_under = c.underPointer ? m : nullptr;
        // The attack target and the help queue hooks both return this serial, so in the two help
        // queue cases the mobile is the attack target as well, and 53 and 368 have to win over the
        // notoriety hue.
        s_serial = c.attackTarget || c.helpQueue ? serial : 0;
        m->hue = 77;
        m->notoriety = 5;
        CDynamicObj::SetStatusFlags(m, c.status);
        m->AddToDrawList();
        w.fill(0);
        w.drawAll();
        int32_t ax, ay;
        m->GetAnchor(ax, ay);
        // Turns the case's code into a hue number: 0 becomes the mobile's 77, -1 the hue of
        // notoriety 5.
        const int32_t hue = c.hue == 0 ? 77 : c.hue == -1 ? GetNotorietyHue(5) : c.hue;
        // The body's colour has a red of 31, the ramp entry asked for here. GetHueColor counts
        // hues from 0, and a hue of 0 would leave the palette's own colour.
        const uint16_t expected = hue == 0 ? rgb555(31, 8, 8) : HueManager::GetHueColor(hue - 1, 31);
        EXPECT_EQ(w.pixel(ax - ViewOffset.x, ay - 12 - ViewOffset.y), expected);
        m->Release();
    }
    mobileDrawHooks = saved;
}

// The server's war mode (0x72) is the player's one flag, and every reader of the world
// follows it: the player's stance (action 7 in war, 4 in peace), the mobile under the
// pointer drawn in its notoriety hue, and the standing player turning to face its opponent.
TEST(MobileDraw, TheServersWarModeReachesStanceHighlightAndFacing) {
    DressWorld w;
    w.open();
    kvtest::HookScope<MobileDrawHooks> drawScope{mobileDrawHooks};
    kvtest::HookScope<MovementHooks> moveScope{movementHooks};
    // Two cells north of the mobile at (100, 100) and facing north, so turning to it means
    // direction 4.
    TestPlayer* player = w.makePlayer(100, 98, 0);
    player->standing = 1;
    player->direction = 0;
    CMobile* m = w.dressed(0x40, 400, {});
    m->hue = 77;
    m->notoriety = 5;
    m->AddToDrawList();
    static CMobile* s_under;
    s_under = m;
    mobileDrawHooks.mobileUnderMouse = [] { return static_cast<CDynamicObj*>(s_under); };
    // The target cursor and the attack target would also bring out the notoriety hue. With both
    // switched off, only the war mode can change the colour.
    mobileDrawHooks.targetCursorUp = [] { return false; };
    mobileDrawHooks.attackTarget = [] { return 0u; };
    static std::vector<int32_t> s_turns;
    s_turns.clear();
    // No step is pending and the last request lies 1000 seconds back on the fake clock, so neither
    // can hold up a turn.
    movementHooks.walkStepsPending = [] { return false; };
    movementHooks.lastWalkRequestSecond = [] { return uint32_t(0); };
    movementHooks.sendWalkRequest = [](int32_t direction) { s_turns.push_back(direction); };
    plat::setFakeSeconds(true, 1000);
    CObjectManager::opponentSerial = m->serial;
    // The packet goes through the handler table as one from the server would. The assertion stops
    // the test before a null handler is called.
    const PacketHandler warMode = PacketManager::GetHandler(0x72);
    ASSERT_NE(warMode, nullptr);
    // War comes first and peace second, so the second pass also shows that the flag can be cleared
    // again.
    for (uint8_t war : {1, 0}) {
        SCOPED_TRACE(war ? "war" : "peace");
        // Five bytes: the packet number, the war flag and three zeros.
        const Bytes confirm = {0x72, war, 0, 0, 0};
        warMode(confirm.data(), int32_t(confirm.size()));
        EXPECT_EQ(player->warMode, war);
        EXPECT_EQ(player->inList, 1);
        // No action is playing (frame -1), so the stance decides. Direction 0 is group 3, which
        // gives record 35000 + 35 + 3 in war and 35000 + 20 + 3 in peace.
        const MobileDraw::AnimChoice stance = MobileDraw::GetMobileAnimIndex(400, player->direction, 0, -1, 0, false, player);
        EXPECT_EQ(stance.index, AnimFilesWriter::recordIndex(400, war ? 7 : STANDING, AnimFrames::DirectionGroup(0)));
        w.fill(0);
        w.drawAll();
        int32_t ax, ay;
        m->GetAnchor(ax, ay);
        const int32_t hue = war ? GetNotorietyHue(5) : 77;
        EXPECT_EQ(w.pixel(ax - ViewOffset.x, ay - 12 - ViewOffset.y), HueManager::GetHueColor(hue - 1, 31));
        // Emptied right before the update, so the list holds only the turns this one call asks
        // for.
        s_turns.clear();
        CObjectManager::UpdateMovement();
        // The opponent stands south of the player facing north: a turn towards it in war,
        // none in peace.
        EXPECT_EQ(s_turns, war ? std::vector<int32_t>{4} : std::vector<int32_t>{});
    }
    // The opponent and the fake clock are shared by all tests and are put back here.
    CObjectManager::opponentSerial = 0;
    plat::setFakeSeconds(false);
    m->Release();
}

TEST(MobileDraw, BoundsCellShiftAndNothingOutside) {
    DressWorld w;
    // A body reaching 30 pixels right of its anchor.
    AnimRecordSpec r = DressWorld::recordSpec();
    AnimFrameSpec f;
    f.centreX = 2;
    f.centreY = 0;
    f.width = 32;
    f.height = 20;
    // Only the top and the bottom row are painted. The gap between them is used at the end, where
    // a point inside the rectangle but off the pixels must miss.
    f.runs = {{-2, -20, std::vector<uint8_t>(32, BODY_INDEX)}, {-2, -1, std::vector<uint8_t>(32, BODY_INDEX)}};
    r.frames = {f};
    // Only group 0 has a record, so the mobile has to face direction 3 to be drawn.
    w.anims.addRecord(AnimFilesWriter::recordIndex(410, STANDING, 0), makeAnimRecord(r));
    for (int32_t action = 0; action < 13; ++action) // a smaller body, whatever it stands in
        w.anims.addRecord(AnimFilesWriter::recordIndex(210, action, 0), makeAnimRecord(r));
    w.open();
    w.makePlayer(90, 90, 0);
    CMobile* wide = w.dressed(0x60, 410, {});
    wide->direction = 3;
    wide->AddToDrawList();
    EXPECT_EQ(wide->cellShift, 1);
    int32_t ax, ay;
    wide->GetAnchor(ax, ay);
    // Frame plus the shadow's room (half of the 20 rows).
    EXPECT_EQ(wide->screenRect.left, ax - 2);
    // The frame ends 30 pixels right of the anchor (32 wide, centre 2), and the shadow adds 20 / 2
    // = 10.
    EXPECT_EQ(wide->screenRect.right, ax + 30 + 10);
    EXPECT_EQ(wide->screenRect.bottom, ay);
    EXPECT_EQ(wide->screenRect.top, ay - 20);
    w.fill(0x2222);
    w.drawAll();
    const ScreenRect& s = wide->screenRect;
    int32_t outside = 0, inside = 0;
    for (int32_t y = 0; y < w.height(); ++y)
        for (int32_t x = 0; x < w.width(); ++x) {
            const int32_t wx = x + ViewOffset.x, wy = y + ViewOffset.y;
            // Right and bottom are exclusive: a pixel in column s.right already counts as outside.
            const bool in = wx >= s.left && wx < s.right && wy >= s.top && wy < s.bottom;
            if (w.pixel(x, y) != 0x2222) (in ? inside : outside)++;
        }
    EXPECT_EQ(outside, 0);
    // The body's two rows make 64 pixels, so more than 64 means something besides them, such as
    // the shadow, was painted within the rectangle.
    EXPECT_GT(inside, 64);
    // An attached effect larger than the mobile widens and heightens its rectangle evenly,
    // so that dirty rectangles take the whole effect; the growth is kept.
    {
        ArtStore art;
        // A solid block of 100 by 60 pixels in one colour, which neither the body nor the
        // background uses, so the effect's pixels can be counted apart.
        art.put(0x4000 + 14000, makeArtImage(100, 60, std::vector<uint16_t>(6000, 0x7c00)));
        AttachedEffect effect;
        effect.art = 14000;
        AttachedEffects::Attach(wide, &effect);
        wide->UpdateBounds();
        // The mobile's rectangle is 42 by 20 and the effect 100 by 60. Half of each difference
        // goes to each side: (100 - 42) / 2 = 29 and (60 - 20) / 2 = 20.
        EXPECT_EQ(wide->screenRect.left, ax - 2 - 29);
        EXPECT_EQ(wide->screenRect.right, ax + 40 + 29);
        EXPECT_EQ(wide->screenRect.top, ay - 20 - 20);
        EXPECT_EQ(wide->screenRect.bottom, ay + 20);
        EXPECT_EQ(wide->boundsA, 29);
        EXPECT_EQ(wide->boundsB, 20);
        // Drawn, it keeps to the body's clip: a body below 400 is cut at its base line,
        // effect and all (the bands from the cells in front draw the rest); a larger body
        // is not.
        for (int32_t body : {410, 210}) {
            SCOPED_TRACE(body);
            wide->graphic = uint16_t(body);
            // The body has just changed, so the mobile is listed again before it is drawn.
            wide->AddToDrawList();
            w.fill(0x2222);
            // Draws this mobile alone, without the pass over the cells, so the pixels below the
            // base line can only come from its own call.
            wide->Draw(w.surface(), ViewOffset.x, ViewOffset.y);
            int32_t above = 0, below = 0;
            for (int32_t y = 0; y < w.height(); ++y)
                for (int32_t x = 0; x < w.width(); ++x)
                    if (w.pixel(x, y) == 0x7c00) (y + ViewOffset.y >= ay ? below : above)++;
            // Guards the check below: without it, an effect that was not drawn at all would pass
            // for one cut off at the base line.
            EXPECT_GT(above, 0);
            EXPECT_EQ(below > 0, body >= 400);
        }
        // The body goes back to 410 before the bounds are taken, since the rectangle expected
        // below is that of the wide frame.
        wide->graphic = 410;
        // Detached while effect still exists; it is a local of this block and was attached by its
        // address.
        AttachedEffects::Detach(wide, &effect);
        wide->UpdateBounds();
        EXPECT_EQ(wide->screenRect.left, ax - 2);
        EXPECT_EQ(wide->boundsA, 0);
    }
    // Bodies of 1000 and above: an empty rectangle, never drawn.
    CMobile* big = w.dressed(0x61, 1200, {});
    big->AddToDrawList();
    EXPECT_TRUE(big->screenRect.empty());
    // Picking goes by the frame's pixels.
    EXPECT_TRUE(AnimHitTest(wide, ax + 10, ay - 1));
    EXPECT_FALSE(AnimHitTest(wide, ax + 10, ay - 5));
}

} // namespace

// The demo's figures standing idle start the idle actions of their body kind (humans 5 and 6,
// bodies 200-399 9 and 10). A missing record draws nothing, so each frame of those actions
// must be in the demo's animation files, or the figure vanishes while it fidgets.
TEST(MobileDraw, DemoFiguresStayDrawnThroughTheirIdleActions) {
    // The number of frames is that of the action as it is played, so a demo file with fewer frames
    // fails at the first missing one.
    struct Case {
        int32_t body, action, frames;
    };
    const Case cases[] = {{DemoMobile::HUMAN, 5, 5},        {DemoMobile::HUMAN, 6, 5},
                          {DemoMobile::HUMAN_FEMALE, 5, 5}, {DemoMobile::HUMAN_FEMALE, 6, 5},
                          {DemoMobile::TALL, 9, 5},         {DemoMobile::TALL, 10, 3}};
    ObjectWorld w;
    // Asserted, because without the files each case below would fail for the same reason.
    ASSERT_TRUE(writeDemoAnimFiles(w.dir().path()));
    w.openData();
    DrawManager::ScrollCells(100, 100);
    ViewOffset.x = 22 * 6144 - 320;
    ViewOffset.y = 22 * 200 - 240;
    w.makePlayer(90, 90, 0);
    uint32_t serial = 0x20;
    for (const Case& c : cases) {
        CMobile* m = w.mobile(++serial, c.body, 100, 100);
        m->standing = 1;
        m->direction = 4;
        // Started only to make the action current. The ticker never runs here; the loop sets each
        // frame by hand.
        m->StartAnimation(c.action, c.frames, 0, 1, false, false);
        for (int32_t frame = 0; frame < c.frames; ++frame) {
            SCOPED_TRACE(testing::Message() << "body " << c.body << " action " << c.action << " frame " << frame);
            m->anim.currentFrame = uint16_t(frame);
            // Frames may differ in size, so the rectangle is taken again before each drawing.
            m->UpdateBounds();
            w.fill(0);
            w.drawAll();
            int lit = 0;
            // The window was filled with 0, so each pixel of another value was drawn. Asking for
            // more than 200 keeps a few stray pixels from passing for a figure.
            for (uint16_t p : w.pixels()) lit += p != 0;
            EXPECT_GT(lit, 200);
        }
        m->Release();
    }
}
