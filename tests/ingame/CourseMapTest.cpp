// The course map in the real gump tree: the server's 0x90 (which items, arts and sizes open
// a map), the world-map image's density grid and colours, editing pins with the mouse in
// edit mode and what each edit sends (0x56, read at the test shard), the server's edits and
// edit mode, and a map item that goes while its map is open.
#include "ingame/CCourseGump.h"
#include "ingame/CContainerGump.h"
#include "app/ServerMessages.h"
#include "ingame/WindowMessages.h"
#include "net/ObjectMessageHooks.h"
#include "net/PacketManager.h"
#include "render/hue.h"
#include "support/HookScope.h"
#include "support/ReportCapture.h"
#include "support/ShardClient.h"
#include "support/datagen/ReaderFiles.h"
#include "support/testshard/ObjectWindowMessages.h"
#include "support/testshard/WorldMessages.h"
#include "support/ui/ControlData.h"
#include "support/ui/InputDriver.h"
#include "support/ui/TestGumps.h"
#include "ui/CButtonGump.h"
#include "ui/CGumpManager.h"
#include "world/ObjectWorld.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
namespace msg = kvtest::shardmsg;
using Pins = std::vector<CCourseGump::Point>;

constexpr uint32_t MAP = 0x40000300, BAG = 0x40000301;

struct PinMessage {
    int action, pin, x, y;
    bool operator==(const PinMessage& o) const {
        return action == o.action && pin == o.pin && x == o.x && y == o.y;
    }
};
std::ostream& operator<<(std::ostream& o, const PinMessage& p) {
    return o << "{" << p.action << ", " << p.pin << ", " << p.x << ", " << p.y << "}";
}

class CourseMap : public ::testing::Test {
protected:
    kvtest::ObjectWorld world;
    kvtest::InputDriver input;
    kvtest::ControlData data{kvtest::addReaderArts};
    kvtest::TestShard shard;
    kvtest::HookScope<ObjectMessageHooks> objectHooks{objectMessageHooks};
    kvtest::HookScope<WindowMessageHooks> windowHooks{windowMessages};
    CMapItem* item = nullptr;
    void SetUp() override {
        ASSERT_NE(kvtest::connectClient(shard), nullptr);
        world.reload(); // the data folder brought tile data of its own
        InstallCourseHooks();
        ServerMessages::Install();
        kvtest::HuesFile hues;
        hues.setRamp(348, kvtest::rgb555(31, 31, 0));
        const Bytes h = hues.bytes();
        HueManager::LoadFromBytes(h.data(), h.size());
        item = static_cast<CMapItem*>(world.item(MAP, kvtest::G::MAP, 100, 100));
        world.container(BAG);
        ASSERT_TRUE(item->IsMapItem());
    }
    void TearDown() override {
        kvtest::resetGumps();
        kvtest::disconnectClient(shard);
        PacketManager::ResetHandlers();
    }
    void deliver(const Bytes& m) {
        auto h = PacketManager::GetHandler(m[0]);
        ASSERT_NE(h, nullptr);
        h(m.data(), int32_t(m.size()));
    }
    CCourseGump* open(uint16_t art = 5021, uint16_t w = 200, uint16_t h = 150, uint32_t serial = MAP) {
        const uint16_t v[6] = {0, 0, 512, 512, w, h};
        deliver(msg::mapDisplay(serial, art, v));
        return static_cast<CCourseGump*>(item->mapGump.get());
    }
    std::vector<PinMessage> sent() {
        std::vector<PinMessage> out;
        Bytes m;
        while (shard.receiveMessage(m, 200)) {
            if (m.size() != 11 || m[0] != 0x56) continue;
            out.push_back({m[5], m[6], int16_t((m[7] << 8) | m[8]), int16_t((m[9] << 8) | m[10])});
        }
        return out;
    }
    // Clicks and lets the double-click time pass, so that a single click counts.
    void clickAt(CGump* g, int32_t x, int32_t y) {
        input.click(g->x + x, g->y + y);
        input.run(1000);
    }
    void editMode(CCourseGump* g) {
        deliver(msg::mapPin(MAP, 7, 1, 0, 0));
        ASSERT_EQ(g->editMode, 1);
    }
    // Server pins in gump coordinates.
    void serverPin(int32_t x, int32_t y) { deliver(msg::mapPin(MAP, 1, 0, uint16_t(x - 24), uint16_t(y - 31))); }
};

TEST_F(CourseMap, WhichMessagesOpenAMap) {
    kvtest::ReportCapture log;
    const uint16_t v[6] = {0, 0, 512, 512, 200, 150};
    deliver(msg::mapDisplay(BAG, 5021, v)); // not a map item
    deliver(msg::mapDisplay(MAP, 5020, v)); // below 5021
    EXPECT_EQ(item->mapGump.get(), nullptr);
    const uint16_t huge[6] = {0, 0, 512, 512, 60000, 60000};
    deliver(msg::mapDisplay(MAP, 5021, huge));
    EXPECT_EQ(item->mapGump.get(), nullptr);
    EXPECT_TRUE(log.sawPart("larger than 2048"));
    CCourseGump* g = open(5021, 200, 150);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, 244);
    EXPECT_EQ(g->height, 211);
    EXPECT_EQ(g->x, 0);
    // A second 0x90 for the item replaces the open map.
    CCourseGump* other = open(5022);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, g);
    EXPECT_FALSE(kvtest::isTopLevel(g));
    EXPECT_EQ(other->width, GumpArtWidth(5022));
    EXPECT_EQ(other->frames[0]->at(5, 5), data.artPixel(5022, 5, 5));
    // A size of 0 opens the frame with no land.
    CCourseGump* empty = open(5021, 0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->width, 44);
    EXPECT_EQ(empty->height, 61);
}

TEST(WorldImage, DensityOfTheImagesLandInARectangle) {
    // An 8 x 4 image: the left half land, the right half water.
    kvtest::WorldImageWriter image(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.setLand(x, y);
    const kvtest::Bytes b = image.bytes();
    int32_t m = 0;
    // The whole world into a 2 x 1 grid: four columns of four rows each side.
    std::vector<uint8_t> g = WorldImageDensity(b.data(), b.size(), 0, 0, 5120, 4096, 2, 1, &m);
    EXPECT_EQ(g, (std::vector<uint8_t>{16, 0}));
    EXPECT_EQ(m, 16);
    const struct {
        int x1, y1, x2, y2;
        std::vector<uint8_t> expected;
        const char* what;
    } cases[] = {
        {0, 0, 2560, 4096, {8, 8}, "the land half"},
        {640, 0, 640, 4096, {0, 0}, "no width"},
        {0, 2048, 5120, 2048, {0, 0}, "no height"},
        {2560, 0, 0, 4096, {0, 0}, "reversed"},
        {2560, 0, 5120, 4096, {0, 0}, "the sea"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorldImageDensity(b.data(), b.size(), c.x1, c.y1, c.x2, c.y2, 2, 1, &m), c.expected) << c.what;
    // Runs cut short count what they hold; a header larger than the runs, or of no size,
    // reads nothing past the data.
    const kvtest::Bytes cut(b.begin(), b.begin() + 9);
    EXPECT_EQ(WorldImageDensity(cut.data(), cut.size(), 0, 0, 5120, 4096, 2, 1, &m), (std::vector<uint8_t>{4, 0}));
    const kvtest::Bytes liar = image.bytes(8000, 8000);
    EXPECT_EQ(WorldImageDensity(liar.data(), liar.size(), 0, 0, 5120, 4096, 1, 1, &m), (std::vector<uint8_t>{16}));
    for (int32_t w : {0, -8}) {
        const kvtest::Bytes none = image.bytes(w, 4);
        EXPECT_EQ(WorldImageDensity(none.data(), none.size(), 0, 0, 5120, 4096, 2, 1, &m),
                  (std::vector<uint8_t>{0, 0}));
    }
    EXPECT_EQ(WorldImageDensity(nullptr, 0, 0, 0, 5120, 4096, 2, 1, &m), (std::vector<uint8_t>{0, 0}));
}

TEST_F(CourseMap, DenserLandIsDarker) {
    // Land in the image's first 40 columns; hue 348's shades are never black.
    kvtest::HuesFile hues;
    for (int k = 0; k < 32; ++k) hues.entry(348).colors[k] = kvtest::rgb555(k, 31 - k, 5);
    const Bytes h = hues.bytes();
    HueManager::LoadFromBytes(h.data(), h.size());
    kvtest::WorldImageWriter image(1280, 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 40; ++x) image.setLand(x, y);
    ASSERT_TRUE(image.write(data.folder() + "mzododap.rle"));
    // Cells 0..256 x 0..16: image columns 0..63 and rows 0..3 into a 2 x 1 grid, 128 land
    // pixels in the left cell, 32 in the right one.
    const uint16_t v[6] = {0, 0, 256, 16, 2, 1};
    deliver(msg::mapDisplay(MAP, 5021, v));
    auto* g = static_cast<CCourseGump*>(item->mapGump.get());
    ASSERT_NE(g, nullptr);
    const HueEntry& hue = HueManager::GetHueEntry(348);
    EXPECT_EQ(g->frames[0]->at(24, 31), hue.colors[0]);
    EXPECT_EQ(g->frames[0]->at(25, 31), hue.colors[31 * (128 - 32) / 128]);
    // Outside the grid the background shows.
    EXPECT_EQ(g->frames[0]->at(26, 31), data.artPixel(5174, 26 - 16, 31 - 16));
}

TEST_F(CourseMap, EditingWithTheMouse) {
    CCourseGump* g = open();
    ASSERT_NE(g, nullptr);
    // View mode: clicks add nothing, the clear button is hidden.
    EXPECT_EQ(g->clearButton->visible, 0);
    clickAt(g, 60, 60);
    EXPECT_TRUE(g->Pins().empty());
    EXPECT_TRUE(sent().empty());
    // After the server's 7, a click appends a pin at the point less (24, 31).
    editMode(g);
    EXPECT_EQ(g->clearButton->visible, 1);
    clickAt(g, 60, 60);
    EXPECT_EQ(sent(), (std::vector<PinMessage>{{1, 0, 36, 29}}));
    serverPin(140, 60);
    serverPin(140, 140);
    EXPECT_EQ(g->Pins(), (Pins{{60, 60}, {140, 60}, {140, 140}}));
    // On the middle of the segment from pin 2 to pin 3: inserted as pin 3.
    clickAt(g, 142, 100);
    EXPECT_EQ(sent(), (std::vector<PinMessage>{{2, 2, 140 - 24, 100 - 31}}));
    EXPECT_EQ(g->Pins(), (Pins{{60, 60}, {140, 60}, {140, 100}, {140, 140}}));
    // Pin 2 dragged off the map: removed (action 4, index 1).
    input.press(g->x + 140, g->y + 60);
    input.move(g->x + 170, g->y + 60);
    input.run(50);
    input.move(g->x + g->width + 40, g->y + 60);
    input.run(50);
    input.release(g->x + g->width + 40, g->y + 60);
    input.run(1000);
    EXPECT_EQ(sent(), (std::vector<PinMessage>{{4, 1, 0, 0}}));
    EXPECT_EQ(g->Pins(), (Pins{{60, 60}, {140, 100}, {140, 140}}));
    // Pin 2 dropped inside: moved (action 3) and back at its index.
    input.press(g->x + 140, g->y + 100);
    input.move(g->x + 180, g->y + 120);
    input.run(50);
    input.release(g->x + 180, g->y + 120);
    input.run(1000);
    EXPECT_EQ(sent(), (std::vector<PinMessage>{{3, 1, 180 - 24, 120 - 31}}));
    EXPECT_EQ(g->Pins(), (Pins{{60, 60}, {180, 120}, {140, 140}}));
    // Clear: action 5 and no pins.
    clickAt(g, g->clearButton->x + 2, g->clearButton->y + 2);
    EXPECT_EQ(sent(), (std::vector<PinMessage>{{5, 0, 0, 0}}));
    EXPECT_TRUE(g->Pins().empty());
    // The plot button asks to leave edit mode (action 6); the server decides.
    clickAt(g, g->plotButton->x + 2, g->plotButton->y + 2);
    EXPECT_EQ(sent(), (std::vector<PinMessage>{{6, 0, 0, 0}}));
    deliver(msg::mapPin(MAP, 7, 0, 0, 0));
    EXPECT_EQ(g->editMode, 0);
    EXPECT_EQ(g->clearButton->visible, 0);
}

TEST_F(CourseMap, PinLimitsAndOddPins) {
    CCourseGump* g = open();
    ASSERT_NE(g, nullptr);
    editMode(g);
    for (int i = 0; i < 50; ++i) serverPin(30 + i, 200);
    clickAt(g, 100, 40);
    EXPECT_TRUE(sent().empty()); // the 51st is not added
    EXPECT_EQ(item->PinCount(), 50);
    deliver(msg::mapPin(MAP, 5, 0, 0, 0));
    // Two pins on one point make no segment: a click near them appends.
    serverPin(100, 100);
    serverPin(100, 100);
    clickAt(g, 100, 103);
    const std::vector<PinMessage> m = sent();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].action, 1);
    // Pins far outside the frame draw nothing outside it.
    deliver(msg::mapPin(MAP, 5, 0, 0, 0));
    for (int32_t x : {32767, -32768, 0})
        for (int32_t y : {32767, -32768, 0}) deliver(msg::mapPin(MAP, 1, 0, uint16_t(x), uint16_t(y)));
    EXPECT_EQ(item->PinCount(), 9);
    g->DrawWorldMapImage();
}

TEST_F(CourseMap, ClosingInEditModeLeavesIt) {
    CCourseGump* g = open();
    ASSERT_NE(g, nullptr);
    editMode(g);
    input.click(g->x + 60, g->y + 60, true);
    input.run(50);
    EXPECT_EQ(item->mapGump.get(), nullptr);
    EXPECT_EQ(sent(), (std::vector<PinMessage>{{6, 0, 0, 0}}));
    // Released with the contents of a container window that goes with its parent (a
    // trade window's box): nothing sent.
    CObjectManager::AddItemToContainer(MAP, kvtest::G::MAP, 0, 1, 10, 10, BAG, 0);
    item = static_cast<CMapItem*>(CObjectManager::FindObject(MAP));
    ASSERT_TRUE(item && item->IsMapItem() && item->parent == CObjectManager::FindObject(BAG));
    CCourseGump* h = open();
    ASSERT_NE(h, nullptr);
    editMode(h);
    auto* trade = kvtest::linked<kvtest::TestGump>(nullptr, 0, 0, 300, 300, 0x77);
    auto* box = new CContainerGump(10, 10, trade, static_cast<CContainerObj*>(CObjectManager::FindObject(BAG)), 1, 100, 100, 60);
    CGump::Link(box, trade);
    {
        kvtest::HookScope<WorldHooks> scope{worldHooks};
        worldHooks.closeGump = [](CGump* gump) {
            if (gump && gump->IsAlive()) gump->Destroy(1);
        };
        trade->Destroy(1);
    }
    EXPECT_EQ(CObjectManager::FindObject(MAP), nullptr);
    EXPECT_TRUE(h->closedWithContents);
    EXPECT_TRUE(sent().empty());
    item = static_cast<CMapItem*>(world.item(MAP, kvtest::G::MAP, 100, 100));
    // In view mode nothing is sent either.
    CCourseGump* v = open();
    ASSERT_NE(v, nullptr);
    v->Destroy(1);
    EXPECT_TRUE(sent().empty());
}

TEST_F(CourseMap, TheItemGoesUnderItsMap) {
    kvtest::HookScope<WorldHooks> scope{worldHooks};
    worldHooks.closeGump = [](CGump* gump) {
        if (gump && gump->IsAlive()) gump->Destroy(1);
    };
    CCourseGump* g = open();
    ASSERT_NE(g, nullptr);
    editMode(g);
    serverPin(60, 60);
    // The server deletes the item: its map closes and never reaches back into it.
    CObjectManager::RemoveAllButPlayer();
    item = nullptr;
    EXPECT_FALSE(kvtest::isTopLevel(g));
    const std::vector<PinMessage> m = sent();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].action, 6);
    CGumpManager::FreeClosedGumps();
}

} // namespace
