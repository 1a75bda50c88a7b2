// The radar over synthetic maps: the colour of a cell (light, hue, the fixed grey, the
// 5-6-5 form), the land with its wrap and the eastern region, statics and world objects by
// height, the turned picture inside arts of every shape, the blinking dot, the minimised
// form, dragging, the throttled update and the single radar of the gump manager.
#include "ingame/CRadarGump.h"
#include "ingame/OpenGump.h"
#include "platform/Clock.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/hue.h"
#include "support/ReportCapture.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/datagen/MapFiles.h"
#include "support/datagen/ReaderFiles.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "ui/CGumpManager.h"
#include "ui/Desktop.h"
#include "ui/UiHooks.h"
#include "world/ObjectWorld.h"
#include "world/WorldHooks.h"
#include "world/thelightthingie.h"
#include "support/HookScope.h"
#include "net/ObjectMessageHooks.h"
#include "ingame/PlayerWindows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using kvtest::rgb555;

// Land tiles of the synthetic map and their radar colours.
constexpr uint16_t LAND[4] = {10, 11, 12, 13};
constexpr uint16_t WEST_EDGE = 20, EAST = 21;
// Item graphics.
constexpr uint16_t A = 100, B = 101, LOW = 102, OBJ = 103;
constexpr int32_t TALL_ART = 6000, WIDE_ART = 6001;

uint16_t colorOf(int32_t entry) {
    switch (entry) {
    case 10: return rgb555(6, 20, 6);
    case 11: return rgb555(20, 15, 8);
    case 12: return rgb555(4, 10, 26);
    case 13: return rgb555(16, 16, 17);
    case 20: return rgb555(30, 2, 2);
    case 21: return rgb555(2, 30, 30);
    case 0x4000 + A: return rgb555(24, 22, 18);
    case 0x4000 + B: return rgb555(12, 3, 29);
    case 0x4000 + LOW: return rgb555(31, 31, 0);
    case 0x4000 + OBJ: return rgb555(9, 27, 14);
    case 0xFFFF: return rgb555(17, 17, 3);
    default: return 0;
    }
}

uint16_t landAt(int32_t x, int32_t y) {
    if (x >= 5120) return EAST;
    if (x >= 5104) return WEST_EDGE;
    if (x == 40 && y == 44) return 2;
    if (x == 41 && y == 44) return 0x4000;
    return LAND[(x + y) % 4];
}

// The map's block; `shift` turns the plain land tiles to others.
std::string blockBytes(int32_t bx, int32_t by, int32_t shift = 0) {
    std::string b(196, '\0');
    for (int32_t cy = 0; cy < 8; ++cy)
        for (int32_t cx = 0; cx < 8; ++cx) {
            const int32_t x = bx * 8 + cx, y = by * 8 + cy;
            uint16_t t = landAt(x, y);
            if (shift && t >= LAND[0] && t <= LAND[3]) t = LAND[(t - LAND[0] + shift) % 4];
            const size_t at = 4 + size_t(cy * 8 + cx) * 3;
            b[at] = char(t & 0xff);
            b[at + 1] = char(t >> 8);
            b[at + 2] = char(x == 44 && y == 44 ? 10 : 0);
        }
    return b;
}

class Radar : public ::testing::Test {
protected:
    kvtest::ObjectWorld world;
    kvtest::HookScope<PlayerWindowHooks> playerHooks{playerWindowHooks};
    kvtest::HookScope<UiHooks> ui{uiHooks};
    kvtest::HookScope<WorldHooks> worldHookTable{worldHooks};
    kvtest::HookScope<ObjectMessageHooks> objectHooks{objectMessageHooks};

    void SetUp() override {
        const std::string dir = world.dir().path() + "/";
        kvtest::GumpArtWriter arts;
        kvtest::addRadarArts(arts);
        kvtest::addRadarFrame(arts, TALL_ART, 60, 100);
        kvtest::addRadarFrame(arts, WIDE_ART, 100, 60);
        ASSERT_TRUE(arts.write(dir));
        ASSERT_TRUE(writeMap(0));
        kvtest::StaticsWriter statics;
        statics.add(30, 30, -5, LOW);                       // under the land: not drawn
        statics.add(31, 30, 5, A), statics.add(31, 30, 10, B); // the higher wins
        statics.add(32, 30, 5, A), statics.add(32, 30, 5, B);  // equal: the later one
        statics.add(33, 30, 3, B), statics.add(33, 30, 1, A);  // the lower stays hidden
        statics.add(34, 30, 0, A, 5);                       // hued
        statics.add(35, 30, 0, 0xC000);                     // past the colour table
        statics.add(36, 30, 0, A, 2000);                    // a hue above 1024 counts as none
        statics.add(37, 30, 0, A);                          // as high as the land
        statics.add(38, 30, 0, 0xBFFF);                     // the table's last entry
        statics.add(79, 30, 0, B);                          // the last block column of the file
        ASSERT_TRUE(statics.write(dir + "staidx0.mul", dir + "statics0.mul", 10 * 512));
        kvtest::RadarColorWriter colors;
        for (int32_t e : {10, 11, 12, 13, 20, 21, 0x4000 + A, 0x4000 + B, 0x4000 + LOW, 0x4000 + OBJ, 0xFFFF})
            colors.set(e, colorOf(e));
        ASSERT_TRUE(colors.write(dir + "radarcol.mul"));
        kvtest::HuesFile hues;
        hues.setRamp(4, rgb555(31, 0, 0)); // hue 5
        const kvtest::Bytes h = hues.bytes();
        HueManager::LoadFromBytes(h.data(), h.size());
        world.openData();
        InitLightTables();
        GraphicManager::setUse565(false);
        plat::setFakeClock(true, 10000);
    }
    void TearDown() override {
        kvtest::resetGumps();
        plat::setFakeClock(false);
    }
    bool writeMap(int32_t shift) {
        std::map<int32_t, std::string> blocks;
        for (int32_t by = 0; by < 10; ++by) {
            for (int32_t bx = 0; bx < 10; ++bx) blocks[bx * 512 + by] = blockBytes(bx, by, shift);
            for (int32_t bx = 638; bx < 645; ++bx) blocks[bx * 512 + by] = blockBytes(bx, by, shift);
        }
        return kvtest::WriteSparseMap(world.dir().path() + "/map0.mul", blocks, 645 * 512);
    }

    CRadarGump* radarAt(int32_t px, int32_t py, int32_t art = 5010, int32_t body = 400) {
        world.makePlayer(px, py, 0, body);
        CRadarGump* r = CRadarGump::Make(0, 0, art);
        if (r) CGump::Link(r, nullptr);
        return r;
    }
    // The flat map's pixel of a cell (x0, y0 the area's corner).
    static uint16_t cell(CRadarGump* r, int32_t x, int32_t y, int32_t px, int32_t py) {
        return r->MapImage()->at(x - (px - r->mapWidth / 2), y - (py - r->mapHeight / 2));
    }
    static uint16_t lit(int32_t entry, int32_t level = 0) { return RadarPixelColor(colorOf(entry), level, false); }
};

TEST(RadarColors, LightHueAndFormat) {
    InitLightTables();
    const uint16_t c = rgb555(31, 16, 8);
    auto shade = [](int v, int l) { return v * (32 - l) / 32; };
    const struct {
        uint16_t colour;
        int32_t level;
        bool use565;
        uint16_t expected;
    } cases[] = {
        {0x7fff, 0, false, rgb555(30, 30, 30)},
        {0x7fff, 20, false, rgb555(30, 30, 30)}, // the fixed grey is never darkened
        {0x7fff, 0, true, uint16_t((30 << 11) | (60 << 5) | 30)},
        {c, 0, false, uint16_t(c | 1)},
        {c, -5, false, uint16_t(c | 1)},
        {c, 16, false, uint16_t(rgb555(shade(31, 16), shade(16, 16), shade(8, 16)) | 1)},
        {c, 31, false, 1},
        {c, 200, false, 1},
        {c, 0, true, uint16_t((31 << 11) | (16 << 6) | 8 | 1)},
        {0, 0, false, 1}, // bit 0 keeps a black cell from being a hole
    };
    for (const auto& t : cases)
        EXPECT_EQ(RadarPixelColor(t.colour, t.level, t.use565), t.expected)
            << std::hex << t.colour << " level " << std::dec << t.level << " 565 " << t.use565;

    const struct {
        int32_t global, personal, body, expected;
    } levels[] = {{10, 3, 400, 7}, {2, 10, 400, 0}, {40, 0, 400, 31}, {200, -100, 400, 31},
                  {20, 0, 402, 0}, {20, 0, 403, 0}, {0, 0, 400, 0}};
    for (const auto& t : levels)
        EXPECT_EQ(RadarLightLevel(t.global, t.personal, t.body), t.expected) << t.global << " " << t.personal;
}

TEST_F(Radar, LandStaticsAndObjectsByHeight) {
    world.item(0x40000001, OBJ, 39, 30, 0)->hue = 0;
    world.item(0x40000002, OBJ, 34, 31, 0)->hue = 5;
    CRadarGump* r = radarAt(40, 40);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(CGumpManager::radarGump, r);
    EXPECT_EQ(r->mapWidth, 48);
    EXPECT_EQ(r->mapHeight, 48);
    const uint16_t key = r->KeyColor();
    EXPECT_EQ(key, 0x0421);
    auto at = [&](int32_t x, int32_t y) { return cell(r, x, y, 40, 40); };
    // Land by id; 2 and ids from 0x4000 on are holes of the key colour.
    EXPECT_EQ(at(20, 20), lit(landAt(20, 20)));
    EXPECT_EQ(at(63, 63), lit(landAt(63, 63)));
    EXPECT_EQ(at(40, 44), key);
    EXPECT_EQ(at(41, 44), key);
    const uint16_t hued = RadarPixelColor(HueManager::GetHueByNumber(5).colors[(colorOf(0x4000 + A) >> 10) & 31], 0, false);
    const struct {
        int32_t x, y;
        uint16_t expected;
        const char* what;
    } cells[] = {
        {30, 30, lit(landAt(30, 30)), "a static under the land"},
        {31, 30, lit(0x4000 + B), "the higher of two statics"},
        {32, 30, lit(0x4000 + B), "the later of two equal statics"},
        {33, 30, lit(0x4000 + B), "a lower static after a higher one"},
        {34, 30, hued, "a hued static"},
        {35, 30, lit(landAt(35, 30)), "graphic 0xC000"},
        {36, 30, lit(0x4000 + A), "a hue above 1024"},
        {37, 30, lit(0x4000 + A), "a static as high as the land"},
        {38, 30, lit(0xFFFF), "graphic 0xBFFF"},
        {39, 30, lit(0x4000 + OBJ), "a world object"},
        {34, 31, RadarPixelColor(HueManager::GetHueByNumber(5).colors[(colorOf(0x4000 + OBJ) >> 10) & 31], 0, false),
         "a hued world object"},
    };
    for (const auto& c : cells) EXPECT_EQ(at(c.x, c.y), c.expected) << c.what;
    // The high land cell (z 10) hides a static at 5 and shows one at 12.
    EXPECT_EQ(r->zBuffer[size_t(44 - 16) * 48 + (44 - 16)], 138);
}

TEST_F(Radar, LightDarkensEveryCellButTheGhosts) {
    thelightthingie::SetGlobalLightLevel(20);
    thelightthingie::AddPersonalLightLevel(5);
    CRadarGump* r = radarAt(40, 40);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(cell(r, 20, 20, 40, 40), lit(landAt(20, 20), 15));
    EXPECT_EQ(cell(r, 31, 30, 40, 40), lit(0x4000 + B, 15));
    r->Destroy(1);
    CGumpManager::FreeClosedGumps();
    CRadarGump* ghost = radarAt(40, 40, 5010, 402);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(cell(ghost, 20, 20, 40, 40), lit(landAt(20, 20), 0));
}

TEST_F(Radar, WrapsWestOfTheWorldAndKeepsTheEastApart) {
    // At x 10 the area starts 14 cells west of 0: those come from the far side, 5106 on.
    CRadarGump* r = radarAt(10, 40);
    ASSERT_NE(r, nullptr);
    for (int32_t col = 0; col < 14; ++col) EXPECT_EQ(r->MapImage()->at(col, 24), lit(WEST_EDGE)) << col;
    EXPECT_EQ(r->MapImage()->at(14, 24), lit(landAt(0, 40)));
    r->Destroy(1);
    CGumpManager::FreeClosedGumps();
    // At (5125, 5) the cells west of 5120 and north of 0 are outside the eastern region.
    CRadarGump* e = radarAt(5125, 5);
    ASSERT_NE(e, nullptr);
    const uint16_t key = e->KeyColor();
    const FrameBitmap& m = *e->MapImage();
    for (int32_t col = 0; col < 48; ++col)
        for (int32_t row = 0; row < 48; ++row) {
            if (col == 24 && row == 24) continue; // the player, a world object of its own
            const bool outside = col < 19 || row < 19;
            EXPECT_EQ(m.at(col, row), outside ? key : lit(EAST)) << col << "," << row;
        }
}

TEST_F(Radar, TheTurnedPictureStaysInsideEveryShapeOfArt) {
    for (int32_t art : {5010, 5011, TALL_ART, WIDE_ART}) {
        CRadarGump* r = radarAt(40, 40, art);
        ASSERT_NE(r, nullptr) << art;
        const FrameBitmap& out = *r->RotatedFrame();
        const FrameBitmap& map = *r->MapImage();
        const int32_t W = out.width, H = out.height;
        EXPECT_EQ(W, r->width);
        EXPECT_EQ(map.width, W / 2);
        EXPECT_EQ(map.height, H / 2);
        int32_t shown = 0;
        for (int32_t row = 0; row < map.height; ++row)
            for (int32_t j = 1; j < map.width; ++j)
                for (int32_t second = 0; second < 2; ++second) {
                    const int32_t x = W / 2 - 1 - row + j, y = row + j + second;
                    if (x < kvtest::RW::RADAR_BORDER || y < kvtest::RW::RADAR_BORDER ||
                        x >= W - kvtest::RW::RADAR_BORDER || y >= H - kvtest::RW::RADAR_BORDER)
                        continue;
                    // Another map pixel may have been laid there first.
                    if (out.at(x, y) == map.at(j, row)) ++shown;
                }
        EXPECT_GT(shown, 0) << art;
        // The border of the art stays on top.
        EXPECT_EQ(out.at(0, H / 2), kvtest::readableGumpPixels(art, W, H)[size_t(H / 2) * W]) << art;
        EXPECT_NE(out.at(1, 1), r->KeyColor());
        r->Destroy(1);
        CGumpManager::FreeClosedGumps();
    }
    // Square: the middle of the picture is the player's cell, one row above the middle of
    // the map laid along the first diagonal.
    CRadarGump* r = radarAt(40, 40, 5010);
    ASSERT_NE(r, nullptr);
    const int32_t W = r->width;
    EXPECT_EQ(r->RotatedFrame()->at(W / 2 - 1 - 10 + 5, 10 + 5), r->MapImage()->at(5, 10));
}

TEST_F(Radar, TheDotBlinksEveryFifthStep) {
    CRadarGump* r = radarAt(40, 40);
    ASSERT_NE(r, nullptr);
    const int32_t cx = r->width / 2, cy = r->height / 2;
    const uint16_t under = r->RotatedFrame()->at(cx, cy);
    EXPECT_EQ(r->blinkCounter, 100);
    r->BlinkPlayerDot(); // 101 passes 4: white at once after a render
    EXPECT_EQ(r->RotatedFrame()->at(cx, cy), 0x7fff);
    for (int i = 0; i < 4; ++i) r->BlinkPlayerDot();
    EXPECT_EQ(r->RotatedFrame()->at(cx, cy), 0x7fff);
    r->BlinkPlayerDot();
    EXPECT_EQ(r->RotatedFrame()->at(cx, cy), under);
    for (int i = 0; i < 5; ++i) r->BlinkPlayerDot();
    EXPECT_EQ(r->RotatedFrame()->at(cx, cy), 0x7fff);
    // A render forgets the white dot: the picture is laid anew.
    r->Render();
    EXPECT_EQ(r->RotatedFrame()->at(cx, cy), under);
    // The window is drawn over the world every frame: neither step makes the world under it
    // dirty.
    SetFullRedrawPending(false); // (as a render of the dirty areas leaves the list)
    DirtyRectList.count = 0;
    for (int i = 0; i < 10; ++i) r->BlinkPlayerDot();
    r->Render();
    EXPECT_EQ(DirtyRectList.count, 0);
    DirtyRect(ScreenRect{r->x, r->y, r->x + r->width, r->y + r->height}); // (the list takes rectangles)
    EXPECT_EQ(DirtyRectList.count, 1);
    DirtyRectList.count = 0;
}

// The land and statics of one render are kept for the next while the player stays near, and
// made anew when he goes further, the light changes or the data files are mapped again: every
// picture is the one a new radar makes there.
TEST_F(Radar, EveryRenderShowsWhatANewRadarShowsThere) {
    CRadarGump* r = radarAt(40, 40);
    ASSERT_NE(r, nullptr);
    world.item(0x40000001, OBJ, 42, 41, 0)->hue = 0;
    CObj* player = CObjectManager::GetPlayer();
    ASSERT_NE(player, nullptr);
    const auto same = [&](const std::string& what) {
        SCOPED_TRACE(what);
        r->Render();
        CRadarGump* fresh = CRadarGump::Make(0, 0, 5010);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(r->MapImage()->pixels, fresh->MapImage()->pixels);
        EXPECT_EQ(r->zBuffer, fresh->zBuffer);
        CGump::Link(fresh, nullptr);
        fresh->Destroy(1);
        CGumpManager::FreeClosedGumps();
        CGumpManager::radarGump = r;
    };
    const struct {
        int32_t x, y;
    } places[] = {{41, 40}, {41, 41}, {33, 30}, {56, 41}, {57, 41}, {30, 28}, {10, 40}, {3, 3}, {5110, 40}, {5116, 40},
                  {5121, 40}, {5125, 5}, {40, 40}};
    for (const auto& p : places) {
        player->x = uint16_t(p.x);
        player->y = uint16_t(p.y);
        same("at " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    thelightthingie::SetGlobalLightLevel(12);
    same("another light");
    ASSERT_TRUE(writeMap(1));
    world.openData();
    same("the map mapped anew");
    EXPECT_NE(cell(r, 42, 40, 40, 40), lit(landAt(42, 40), 12)) << "the new map's land";
}

TEST_F(Radar, RendersAtMostEveryHalfSecond) {
    CRadarGump* r = radarAt(40, 40);
    ASSERT_NE(r, nullptr);
    const uint16_t before = cell(r, 20, 20, 40, 40);
    worldHooks.renderRadar = [] {};
    thelightthingie::SetGlobalLightLevel(10);
    plat::advanceFakeClock(499);
    r->UpdateThrottled();
    EXPECT_EQ(cell(r, 20, 20, 40, 40), before);
    plat::advanceFakeClock(1);
    r->UpdateThrottled();
    EXPECT_EQ(cell(r, 20, 20, 40, 40), lit(landAt(20, 20), 10));
    // With the hooks in, a placement (or a removal) asks for a picture: the next update
    // makes one, however soon.
    InstallRadarHooks();
    thelightthingie::SetGlobalLightLevel(0);
    // (A pooled object keeps the hue of its last use until the server gives it one.)
    world.item(0x40000003, OBJ, 20, 21, 0)->hue = 0;
    EXPECT_EQ(cell(r, 20, 21, 40, 40), lit(landAt(20, 21), 10));
    plat::advanceFakeClock(10);
    uiHooks.radarUpdate(r);
    EXPECT_EQ(cell(r, 20, 21, 40, 40), lit(0x4000 + OBJ));
    CObjectManager::FindObject(0x40000003)->RemoveFromWorld();
    plat::advanceFakeClock(10);
    uiHooks.radarUpdate(r);
    EXPECT_EQ(cell(r, 20, 21, 40, 40), lit(landAt(20, 21)));
}

TEST_F(Radar, MissingArtMakesNoRadarAndMissingColoursAreBlack) {
    kvtest::ReportCapture log;
    world.makePlayer(40, 40, 0);
    EXPECT_EQ(CRadarGump::Make(0, 0, 4999), nullptr);
    EXPECT_TRUE(log.sawPart("no radar"));
    EXPECT_EQ(CGumpManager::radarGump, nullptr);
    // A colour table cut short: the entries past its end are 0.
    const std::string dir = world.dir().path() + "/";
    kvtest::RadarColorWriter colors;
    for (int32_t e : {10, 11, 12, 13}) colors.set(e, colorOf(e));
    ASSERT_TRUE(colors.write(dir + "radarcol.mul", 2 * 12));
    CRadarGump* r = CRadarGump::Make(0, 0, 5010);
    ASSERT_NE(r, nullptr);
    CGump::Link(r, nullptr);
    EXPECT_EQ(r->radarColors[11], colorOf(11));
    EXPECT_EQ(r->radarColors[12], 0);
    r->Destroy(1);
    CGumpManager::FreeClosedGumps();
    std::remove((dir + "radarcol.mul").c_str());
    log.clear();
    CRadarGump* none = CRadarGump::Make(0, 0, 5010);
    ASSERT_NE(none, nullptr);
    CGump::Link(none, nullptr);
    EXPECT_TRUE(log.saw("CRadarGump::CRadarGump: cannot open file ''.\n"));
    EXPECT_EQ(cell(none, 20, 20, 40, 40), 1);
}

TEST_F(Radar, OneRadarAndItsSecondForm) {
    InstallRadarHooks();
    world.makePlayer(40, 40, 0);
    CGump* first = CGumpManager::OpenGump(nullptr, 5010, nullptr, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CGumpManager::radarGump, first);
    EXPECT_EQ(first->width, kvtest::RW::RADAR_W);
    // Asked again, the open radar goes and the second form comes at (0, 0).
    CGump* second = CGumpManager::OpenGump(nullptr, 5010, nullptr, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->width, kvtest::RW::RADAR_WIDE_W);
    EXPECT_EQ(CGumpManager::radarGump, second);
    // Freeing the first must not forget the second.
    CGumpManager::FreeClosedGumps();
    EXPECT_EQ(CGumpManager::radarGump, second);
    // The server's 0x24 with serial 0 closes it; the manager's update renders and blinks.
    objectMessageHooks.openRadar(5010);
    CGump* third = CGumpManager::radarGump;
    ASSERT_NE(third, nullptr);
    auto* radar = static_cast<CRadarGump*>(third);
    const uint16_t counter = radar->blinkCounter;
    uiHooks.radarUpdate(third);
    EXPECT_NE(radar->blinkCounter, counter);
    objectMessageHooks.closeRadar();
    EXPECT_EQ(CGumpManager::radarGump, nullptr);
    // The desktop writes the form a radar shows: 5010 is the large one.
    objectMessageHooks.openRadar(5010);
    EXPECT_TRUE(desktopHooks.radarIsLarge(CGumpManager::radarGump));
    EXPECT_FALSE(desktopHooks.radarIsLarge(nullptr));
    objectMessageHooks.closeRadar();
    // The desktop's seam opens either form at its place.
    CGump* restored = OpenRadarAt(5011, 200, 150);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->width, kvtest::RW::RADAR_WIDE_W);
    EXPECT_FALSE(desktopHooks.radarIsLarge(restored));
    EXPECT_EQ(restored->x, 200);
    EXPECT_EQ(restored->y, 150);
}

// Dragging and the minimised form go through the window procedure.
class RadarWindow : public ::testing::Test {
protected:
    kvtest::InputDriver input{640, 480};
    kvtest::ControlData data{kvtest::addRadarArts};
    void TearDown() override { kvtest::resetGumps(); }
};

TEST_F(RadarWindow, DragKeeps160PixelsOnTheScreenAndMinimisesDark) {
    CRadarGump* r = CRadarGump::Make(100, 100, 5010);
    ASSERT_NE(r, nullptr);
    CGump::Link(r, nullptr);
    const int32_t w = r->width, h = r->height;
    input.press(100 + 1, 100 + 1);
    input.move(90, 90);
    input.move(-900, -900);
    input.run(20);
    EXPECT_EQ(r->x, 160 - w);
    EXPECT_EQ(r->y, 160 - h);
    EXPECT_EQ(r->dragging, 1);
    input.move(300, 300);
    input.run(20);
    input.move(5000, 5000);
    input.run(20);
    EXPECT_EQ(r->x, 640 - 160);
    EXPECT_EQ(r->y, 480 - 160);
    input.release(5000, 5000);
    input.run(20);
    EXPECT_EQ(r->dragging, 0);
    EXPECT_EQ(r->mouseDown, 0);
    // Minimised: the dark 40 x 20 picture is what is hit and drawn.
    CGump::Minimize(r);
    EXPECT_EQ(r->HitTest(39, 19), 1);
    EXPECT_EQ(r->HitTest(40, 5), 0);
    EXPECT_EQ(r->frames[1]->at(39, 19), CRadarGump::MINIMIZED_COLOR);
    CGump::Restore(r);
    EXPECT_EQ(r->HitTest(1, 1), 1);
    // A right click closes it.
    input.click(r->x + 1, r->y + 1, true);
    input.run(20);
    EXPECT_EQ(CGumpManager::radarGump, nullptr);
}

} // namespace
