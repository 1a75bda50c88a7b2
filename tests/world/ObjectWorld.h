// A world scene for the object classes: tile data written by the tile-data writer (bags and
// other containers, a map item, wearables, stackables with bracketed names and articles,
// lights, a wall), the map centre at (100, 100) and the world's hooks recorded.
#pragma once
#include "support/WorldHookRecorder.h"
#include "support/WorldScene.h"
#include "support/datagen/TileDataWriter.h"
#include "world/CContainerObj.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/TileData.h"

namespace kvtest {

namespace G {
constexpr int32_t BAG = 3701;
constexpr int32_t BOARD = 7774;
constexpr int32_t MAP = 5355;
constexpr int32_t SHIRT = 5399; // wearable, layer 5
constexpr int32_t TORCH = 2578; // light source
constexpr int32_t LOAF = 4155;  // stackable, "a", loa%ves/f%
constexpr int32_t COIN = 3821;  // stackable, bag%s% style plural
constexpr int32_t WALL = 1801;  // impassable, 20 high
constexpr int32_t CRATE = 3645;
} // namespace G

struct ObjectWorld : WorldScene {
    WorldHookRecorder hooks;
    TileDataWriter tiles;

    ObjectWorld() {
        for (int32_t g : {G::BAG, G::BOARD, 11000, 4006, 3834, 3643, G::CRATE}) tiles.item(g).flags = TileFlag::CONTAINER;
        tiles.item(G::BAG).flags |= TileFlag::ARTICLE_A;
        tiles.item(G::BAG).name = "bag%s%";
        tiles.item(G::MAP).flags = TileFlag::MAP_ITEM;
        tiles.item(G::SHIRT) = {TileFlag::WEARABLE | TileFlag::ARTICLE_A, 1, 5, 0, 0, 0, 0, 1, "shirt"};
        tiles.item(G::TORCH) = {TileFlag::LIGHT_SOURCE | TileFlag::WEARABLE, 1, 2, 0, 0, 0, 0, 1, "torch"};
        tiles.item(G::LOAF) = {TileFlag::STACKABLE | TileFlag::ARTICLE_A, 1, 0, 0, 0, 0, 0, 1, "loa%ves/f%"};
        tiles.item(G::COIN) = {TileFlag::STACKABLE, 1, 0, 0, 0, 0, 0, 0, "gold coin%s%"};
        tiles.item(G::WALL) = {TileFlag::IMPASSABLE, 255, 0, 0, 0, 0, 0, 20, "wall"};
        reload();
        MapManager::SetCenter(MapCell(100, 100), 0, 0);
    }
    // Loads what `tiles` holds now.
    void reload() {
        const Bytes b = tiles.bytes();
        TileData::LoadFromBytes(b.data(), b.size());
    }
    // An item placed in the world.
    CDynamicObj* item(uint32_t serial, int32_t graphic, int32_t px = 100, int32_t py = 100, int32_t pz = 0) {
        CDynamicObj* o = CObjectManager::MakeObject(serial, graphic, 0);
        o->PlaceAt(px, py, pz);
        return o;
    }
    CContainerObj* container(uint32_t serial, int32_t graphic = G::BAG) {
        return static_cast<CContainerObj*>(item(serial, graphic));
    }
    CMobile* mobile(uint32_t serial, int32_t body = 400, int32_t px = 101, int32_t py = 101) {
        CMobile* m = new CMobile(serial, body, 0);
        m->PlaceAt(px, py, 0);
        return m;
    }
    // Releases everything the test left in the world or the registry (the player stays).
    ~ObjectWorld() { CObjectManager::RemoveAllButPlayer(); }
};

} // namespace kvtest
