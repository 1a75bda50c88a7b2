// A small world beside the seams of the map's wrapping part, driven through the real message
// handlers: the walking ground's columns (with, when asked, map blocks of other columns, such
// as the first columns of the eastern part), the player placed and the map centred on it.
#pragma once
#include "support/HookScope.h"
#include "support/MessageDelivery.h"
#include "support/WorldScene.h"
#include "support/datagen/MapFiles.h"
#include "support/datagen/MultiFiles.h"
#include "support/datagen/WalkingFixture.h"
#include "support/testshard/PlacementMessages.h"
#include "support/testshard/WorldMessages.h"

#include "app/ServerMessages.h"
#include "core/AppState.h"
#include "render/GraphicManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapGeometry.h"
#include "world/MapManager.h"
#include "world/Movement.h"
#include "world/TileData.h"
#include "world/Walking.h"
#include "world/WorldHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

namespace seam {
constexpr int32_t HOUSE = 5, WIDE_HOUSE = 6;
constexpr uint32_t WALKER = 0x200, HOUSE_SERIAL = 0x40005000, STONE = 0x40005100;
constexpr int32_t X = 32;
} // namespace seam

// The walking ground's columns, the player on the map's last row facing south.
struct SeamWorld : WorldScene {
    WalkingFixture fixture;
    HookScope<WorldHooks> hookScope{worldHooks};
    TestPlayer* player = nullptr;

    // The player at (px, py); `statics` besides the walking ground's, anywhere on the map;
    // `blocks` map blocks (by number) besides the walking ground's.
    // `shape` changes the walking ground before it is written.
    explicit SeamWorld(int32_t px = seam::X, int32_t py = 4095, const std::vector<StaticItem>& statics = {},
                       const std::map<int32_t, std::string>& blocks = {},
                       const std::function<void(WalkingFixture&)>& shape = {}) {
        if (shape) shape(fixture);
        for (const StaticItem& s : statics) fixture.statics.add(s);
        fixture.write(dir().path());
        // Statics beyond the written map's columns: an index of every block.
        if (!statics.empty()) {
            EXPECT_TRUE(fixture.statics.write(dir().file("staidx0.mul"), dir().file("statics0.mul"),
                                              MapGeometry::BLOCK_COUNT));
        }
        if (!blocks.empty()) {
            std::map<int32_t, std::string> all = blocks;
            for (int32_t b = 0; b < fixture.map.widthCells() / 8 * MapGeometry::BLOCKS_Y; ++b)
                all.emplace(b, fixture.map.block(b));
            EXPECT_TRUE(WriteSparseMap(dir().file("map0.mul"), all, MapGeometry::BLOCK_COUNT));
        }
        // A house with one part 15 cells south of its middle, and a wide one with a part 12
        // cells west of it.
        EXPECT_TRUE(writeMultiFiles(dir().path(), {{seam::HOUSE, {{1, 0, 0, 0, 0}, {WalkGraphic::WALL, 0, 15, 0, 1}}},
                                                   {seam::WIDE_HOUSE, {{1, 0, 0, 0, 0}, {WalkGraphic::WALL, -12, 0, 0, 1}}}}));
        openData();
        GraphicManager::startup();
        TileData::LoadFile(dir().file("tiledata.mul").c_str());
        ServerMessages::Install();
        AppState::inWorld = true;
        worldHooks.sendPickUp = [](uint32_t, uint16_t) {};
        worldHooks.startDrag = [] {};
        player = makePlayer(px, py, 0);
        player->direction = 4;
        MapManager::SetCenter(MapCell(px, py), 0, 0);
        ResetWalkState();
        player->UpdateStepPosition();
    }
    ~SeamWorld() {
        ResetWalkState();
        CObjectManager::pickup = {};
        CObjectManager::holding = false;
        CObjectManager::RemoveAllButPlayer();
        AppState::inWorld = false;
    }
    static void mobileAt(uint16_t x, uint16_t y, uint8_t direction, bool first = false) {
        shardmsg::Mobile m;
        m.serial = seam::WALKER;
        m.x = x;
        m.y = y;
        m.direction = direction;
        deliverToHandler(first ? shardmsg::incomingMobile(m, {}) : shardmsg::mobileMoving(m));
    }
    // A world tick: the player's walking and every object's movement.
    static void tick() {
        UpdateWalking();
        CObjectManager::UpdateMovement();
    }
    // The player put at (x, y, z) by the server (0x20).
    void placePlayer(uint16_t x, uint16_t y, int8_t z = 0) const {
        shardmsg::PlayerUpdate p;
        p.serial = player->serial;
        p.x = x;
        p.y = y;
        p.z = z;
        deliverToHandler(shardmsg::playerUpdate(p));
    }
    // A forced step (0x97), walked to its end.
    static void stepOver(uint8_t direction) {
        deliverToHandler(shardmsg::forcedStep(direction));
        for (int i = 0; i < 12; ++i) tick();
    }
};

} // namespace kvtest
