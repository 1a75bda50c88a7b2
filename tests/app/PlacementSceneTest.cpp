// The server's messages in the world: an item message naming a multi makes the house stand
// at its cell, the multi-placement message shows the house see-through where the pointer
// points, and the weather message makes it rain.
#include "app/CApp.h"
#include "app/ServerMessages.h"
#include "app/WorldStateMessages.h"
#include "ingame/WeatherManager.h"
#include "net/PacketManager.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "support/HookScope.h"
#include "support/WorldScene.h"
#include "support/datagen/MapFiles.h"
#include "support/datagen/MultiFiles.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/TileDataWriter.h"
#include "support/datagen/WorldArt.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/WorldMessages.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"
#include "ui/MouseManager.h"
#include "ui/UiHooks.h"
#include "world/CMultiCompObj.h"
#include "world/CObjectManager.h"
#include "world/DrawPass.h"
#include "world/LandTile.h"
#include "world/MapManager.h"
#include "world/MultiComponents.h"
#include "world/MultiPreview.h"
#include "world/PlayerView.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kvtest;
namespace msg = kvtest::shardmsg;

constexpr int32_t CX = 64, CY = 64;
// Used twice: as the index the multi is written under, and added to 0x4000 to form the item
// graphic that names it.
constexpr int32_t HOUSE = 3;
constexpr uint16_t FLOOR = 1002, WALL = 1000;
// The two colours must differ, since the pixel checks tell floor from bare ground by colour alone.
constexpr uint16_t GRASS_COLOUR = 0x0200, FLOOR_COLOUR = 0x7c00;

std::vector<uint8_t> solid(int w, int h, uint16_t c) {
    return makeArtImage(w, h, std::vector<uint16_t>(size_t(w) * h, c));
}

// Builds a small world on disk, loads it and starts the managers the messages act on. The data
// files have to be written before they are opened, and the handlers installed before send() can
// find one.
struct PlacementScene : WorldScene {
    PlacementScene() {
        resetGumps();
        GraphicManager::setGameplayWindowPixelWidthAndHeight(640, 480);
        MapWriter map(16, 3, 0);
        map.write(dir().file("map0.mul"));
        ArtFilesWriter art;
        art.addLand(3, makeLandTile([](int, int) { return GRASS_COLOUR; }));
        art.addItem(FLOOR, solid(44, 44, FLOOR_COLOUR));
        art.addItem(WALL, solid(44, 90, 0x5294));
        art.write(dir().file("artidx.mul"), dir().file("art.mul"));
        TileDataWriter tiles;
        tiles.item(WALL).height = 20;
        tiles.write(dir().file("tiledata.mul"));
        // A 3 x 3 floor with one wall.
        std::vector<MultiEntry> house = {{1, 0, 0, 0, 0}};
        // The x loop runs inside the y loop, so the entry at offset 0,0 is the fifth floor piece.
        // With the leading entry and the wall, the multi has 1 + 9 + 1 = 11 entries.
        for (int16_t y = -1; y <= 1; ++y)
            for (int16_t x = -1; x <= 1; ++x) house.push_back({FLOOR, x, y, 0, 1});
        house.push_back({WALL, -1, -1, 0, 1});
        writeMultiFiles(dir().path(), {{HOUSE, house}});
        openData();
        TileData::LoadFile(dir().file("tiledata.mul").c_str());
        makePlayer(CX, CY, 0, 1);
        CObjectManager::SetPlayerSerial(1);
        // Object rectangles are turned into view pixels by subtracting this offset, so it has to
        // match the player's cell.
        ViewOffset = PlayerViewOffset(CX, CY, 0);
        MapManager::SetCenter(MapCell(CX, CY), 0, 0);
        MultiPreview::Create();
        WeatherManager::startup();
        ServerMessages::Install();
        CApp::ClearTargetCursor();
    }
    // The managers keep static state that outlives the fixture, so ghosts, weather, target cursor,
    // objects and gumps are cleared here for the next test.
    ~PlacementScene() {
        MultiPreview::RemoveGhosts();
        MultiPreview::Shutdown();
        WeatherManager::shutdown();
        CApp::ClearTargetCursor();
        CObjectManager::RemoveAllButPlayer();
        resetGumps();
    }
    // The first byte of a message selects its handler. A failed assertion leaves only this
    // function, so the calling test carries on.
    void send(const Bytes& m) {
        PacketHandler h = PacketManager::GetHandler(m[0]);
        ASSERT_NE(h, nullptr) << std::hex << int(m[0]);
        h(m.data(), int32_t(m.size()));
    }
    // The view pixel at the middle of an object's picture.
    uint16_t middleOf(const CDrawItem* o) {
        // The rectangle has to be up to date, so the object must have been drawn or placed before
        // this is called.
        const int32_t x = (o->screenRect.left + o->screenRect.right) / 2 - ViewOffset.x;
        const int32_t y = (o->screenRect.top + o->screenRect.bottom) / 2 - ViewOffset.y;
        return pixel(x, y);
    }
};

TEST(PlacementScene, AHouseStandsItsGhostFollowsThePointerAndItRains) {
    PlacementScene s;
    msg::WorldItem item;
    item.serial = 0x40000500;
    item.graphic = uint16_t(0x4000 + HOUSE);
    // The house covers cells 66 to 68 by 60 to 62, and the ghosts later cover 60 to 62 by 66 to
    // 68, so neither hides the other.
    item.x = CX + 3;
    item.y = CY - 3;
    s.send(msg::worldItem(item));
    CDynamicObj* house = CObjectManager::FindObject(0x40000500);
    ASSERT_NE(house, nullptr);
    ASSERT_NE(house->multiComponents, nullptr);
    // Nine floor pieces and one wall: the leading entry, whose last field is 0, gets no component.
    ASSERT_EQ(house->multiComponents->Count(), 10);
    s.drawAll();
    // Four steps from the first component reach the fifth, which is offset 0,0 in the order the
    // entries were written.
    CObj* floor = house->multiComponents->first->next->next->next->next->obj; // the middle floor cell
    ASSERT_EQ(floor->x, CX + 3);
    ASSERT_EQ(floor->y, CY - 3);
    EXPECT_EQ(s.middleOf(floor), FLOOR_COLOUR);

    // The placement target: the ghosts at the cell the pointer is over, drawn see-through.
    s.send(msg::multiPlacement(0x77, HOUSE, 0, 0, 0));
    EXPECT_TRUE(CApp::targeting);
    ASSERT_TRUE(MultiPreview::HasComponentList());
    // Places the ghosts and returns the floor piece at the centre. The graphic is compared too,
    // because the multi's leading entry also has offset 0,0.
    auto place = [] {
        MultiPreview::Place(FrameCell(CX - 3, CY + 3));
        CMultiCompObj* middle = nullptr;
        for (CMultiCompObj* g = CObjectManager::ghostList.head; g; g = g->ghostNext)
            if (g->x == CX - 3 && g->y == CY + 3 && g->graphic == FLOOR) middle = g;
        return middle;
    };
    CMultiCompObj* middle = place();
    ASSERT_NE(middle, nullptr);
    int32_t ghosts = 0;
    for (CMultiCompObj* g = CObjectManager::ghostList.head; g; g = g->ghostNext) ++ghosts;
    EXPECT_EQ(ghosts, 11); // every entry, the multi's own graphic too
    // The pixel position is kept as plain numbers, so the checks after the ghosts are removed need
    // no ghost pointer.
    const int32_t px = (middle->screenRect.left + middle->screenRect.right) / 2 - ViewOffset.x;
    const int32_t py = (middle->screenRect.top + middle->screenRect.bottom) / 2 - ViewOffset.y;
    MultiPreview::RemoveGhosts();
    s.drawAll();
    // The same pixel without ghosts is the reference for both later comparisons.
    const uint16_t plain = s.pixel(px, py);
    ASSERT_NE(place(), nullptr);
    s.drawAll();
    const uint16_t seeThrough = s.pixel(px, py);
    // Equal to the floor colour would mean the ghost was drawn opaque; equal to the plain pixel
    // would mean it was not drawn at all.
    EXPECT_NE(seeThrough, FLOOR_COLOUR);
    EXPECT_NE(seeThrough, plain);
    // Taken out again, the ground shows as before.
    MultiPreview::RemoveGhosts();
    EXPECT_EQ(CObjectManager::ghostList.head, nullptr);
    s.drawAll();
    EXPECT_EQ(s.pixel(px, py), plain);

    // Rain.
    s.send(msg::weather(0, 70, 20));
    EXPECT_EQ(WeatherManager::Kind(), WeatherManager::KIND_RAIN);
    EXPECT_EQ(WeatherManager::LiveCount(), 23);
    // With 23 live, the slots in use run from 0 to 22, and the last of them has to be the top
    // gump.
    EXPECT_EQ(CGumpManager::topGump, WeatherManager::Slot(22));
}

// The placement's map point is the land under the pointer, also where a tall object drawn
// over it stands on another cell.
TEST(PlacementScene, TheMapPointUnderThePointerIsTheLandsCell) {
    PlacementScene s;
    kvtest::HookScope<UiHooks> hooks{uiHooks};
    // With the play area at 0,0, view pixels and pointer positions are the same numbers.
    uiHooks.playAreaOffset = [](int32_t* x, int32_t* y) { *x = *y = 0; };
    CDynamicObj* wall = CObjectManager::MakeObject(0x40000600, WALL, 0);
    wall->PlaceAt(CX + 2, CY + 2, 0);
    s.drawAll();
    // High on the wall's picture, well above its own cell.
    const int32_t vx = (wall->screenRect.left + wall->screenRect.right) / 2 - ViewOffset.x;
    // The wall's picture is 90 pixels high and a land tile 44, so 4 pixels below its top lies over
    // land further back.
    const int32_t vy = wall->screenRect.top + 4 - ViewOffset.y;
    // Confirms the wall really is what gets picked here; otherwise the test would not cover a tall
    // object in the way.
    ASSERT_EQ(DrawManager::PickObject(vx, vy, true), wall);
    const CDrawItem* land = DrawManager::PickLandTile(vx, vy);
    ASSERT_NE(land, nullptr);
    // If both stood on one cell, the final checks would pass even when the map point was taken
    // from the wall.
    ASSERT_FALSE(land->x == wall->x && land->y == wall->y);
    FrameCell cell;
    ASSERT_TRUE(MouseManager::GetMapPointAt(vx, vy, cell));
    EXPECT_EQ(cell.x, land->x);
    EXPECT_EQ(cell.y, land->y);
}

} // namespace
