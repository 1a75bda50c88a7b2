/*
 * Sets up the global world state around one player and takes it down again in an order that keeps
 * pointers valid. Gumps go first, while the objects they may show still exist; the manager's
 * player pointer and serial are cleared before the player is deleted, and the map and tile data go
 * last.
 */
#include "support/ui/PlayerWorld.h"

#include "support/datagen/TileDataWriter.h"
#include "support/ui/PlayerWindowData.h"
#include "ui/CGumpManager.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/TileData.h"

namespace kvtest {

PlayerWorld::PlayerWorld() {
    TileDataWriter tiles;
    addPlayerWindowTiles(tiles);
    const Bytes b = tiles.bytes();
    TileData::LoadFromBytes(b.data(), b.size());
    MapManager::startup();
    MapManager::SetCenter(MapCell(100, 100), 0, 0);
    player = new TestPlayer();
    player->serial = 1;
    CObjectManager::SetPlayer(player);
    CObjectManager::SetPlayerSerial(1);
    player->PlaceAt(100, 100, 0);
    CObjectManager::pickup = {};
    CObjectManager::holding = false;
}

PlayerWorld::~PlayerWorld() {
    CGumpManager::CloseAllGumps();
    CGumpManager::FreeClosedGumps();
    CObjectManager::pickup = {};
    CObjectManager::holding = false;
    CObjectManager::RemoveAllButPlayer();
    // The worn objects went with RemoveAllButPlayer, so the slots are emptied before the player's
    // own removal and deletion could follow them.
    for (CDynamicObj*& slot : player->layers) slot = nullptr;
    if (!player->notInWorld) player->RemoveFromWorld();
    CObjectManager::SetPlayer(nullptr);
    CObjectManager::SetPlayerSerial(0);
    delete player;
    MapManager::shutdown();
    TileData::Clear();
}

} // namespace kvtest
