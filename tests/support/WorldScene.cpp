/*
 * Sets up the world's global state for one test and takes it down again. The constructor resets
 * the world, makes the scene's folder the install folder and points the global back buffer at the
 * scene's own pixels. A test then writes its data files, calls openData, places a player if it
 * needs one, and draws. As all of this state is global, two scenes must not overlap.
 */
#include "support/WorldScene.h"
#include "support/DataCache.h"
#include "support/InstallFolder.h"

#include <algorithm>

#include "support/Bmp16.h"

#include "render/BackBuffer.h"
#include "render/RenderHooks.h"
#include "render/DrawManager.h"
#include "world/DrawPass.h"
#include "render/GraphicManager.h"
#include "world/thelightthingie.h"
#include "world/CDHDCache.h"
#include "world/CContainerObj.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/TileData.h"
#include "core/Settings.h"
#include "world/obj_mem.h"
#include "world/objects.h"

namespace kvtest {

namespace {
// Runs at both ends of a scene, so nothing is taken over from earlier code and nothing set by the
// test stays behind.
void resetWorld() {
    DrawManager::ClearTable();
    CObjectManager::ClearLists();
    CObjectManager::SetPlayer(nullptr);
    CObjectManager::SetPlayerSerial(0);
    CObjectManager::ClearSavedTexts();
    CObjectManager::holding = false;
    DeathTable::Clear();
    DrawManager::showBelowZ = false;
    DrawManager::showBelowZLimit = 0;
    DrawManager::roofCutoff = DrawManager::roofLevel = 127;
    thelightthingie::ResetLightLevels();
    Season = 1;
    TreeCanopies = false;
    DarkNights = false;
    ColoredLighting = true;
    CensorFlesh = CensorBlood = false;
    ViewOffset = {};
    DirtyRectList.count = 0;
    SetFullRedrawPending(false);
}
} // namespace

WorldScene::WorldScene(int32_t width, int32_t height)
    : m_width(width), m_height(height), m_pixels(size_t(width) * height, 0) {
    resetWorld();
    // Data files are found in the scene's folder alone: it is the install folder, searched
    // first, with no CD folder.
    useInstallFolder(m_dir.path());
    TileData::Clear();
    GraphicManager::startup();
    MapManager::startup();
    // The back buffer borrows the vector's memory, so a test may change values through pixels()
    // but must not resize it.
    BackBuffer.bits = m_pixels.data();
    BackBuffer.width = width;
    BackBuffer.height = height;
    BackBuffer.start = BackBuffer.startColumn = BackBuffer.startRow = 0;
    DrawManager::InitCellOrder();
}

WorldScene::~WorldScene() {
    // The player leaves the world before the lists are cleared. Its Release does nothing, so this
    // delete is what frees it.
    if (m_player) {
        if (!m_player->notInWorld) m_player->RemoveFromWorld();
        delete m_player;
    }
    resetWorld();
    MapManager::shutdown();
    thelightthingie::shutdown();
    CDHDCache::shutdown();
    forgetInstallFolder();
    BackBuffer.bits = nullptr;
}

void WorldScene::openData() {
    mapDataFolder(m_dir.path());
    // Art comes from the data cache, as the composition root wires it.
    renderHooks.artRecord = CDHDCache::ArtRecord;
}

void WorldScene::fill(uint16_t colour) { std::fill(m_pixels.begin(), m_pixels.end(), colour); }

void WorldScene::drawAll() { DrawManager::DrawRect(surface(), 0, 0); }

// Rows are packed without padding, so the width also serves as the row pitch.
Surface WorldScene::surface() { return WholeSurface(m_pixels.data(), m_width, m_width, m_height); }

TestPlayer* WorldScene::makePlayer(int32_t x, int32_t y, int32_t z, int32_t body) {
    // A second call reuses the same player, changing its graphic and moving it to the new cell.
    if (!m_player) m_player = new TestPlayer();
    m_player->serial = 1;
    m_player->graphic = uint16_t(body);
    CObjectManager::SetPlayer(m_player);
    m_player->PlaceAt(x, y, z);
    return m_player;
}

bool WorldScene::saveBmp(const std::string& path) const {
    return writeBmp16(path, m_pixels.data(), m_width, m_height, m_width, false);
}

} // namespace kvtest
