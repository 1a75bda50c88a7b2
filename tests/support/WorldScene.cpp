#include "support/WorldScene.h"

#include <cstdio>

#include "app/FileManager.h"
#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/DrawPass.h"
#include "render/GraphicManager.h"
#include "render/thelightthingie.h"
#include "world/CDHDCache.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/TileData.h"
#include "app/Settings.h"
#include "world/obj_mem.h"
#include "world/objects.h"

namespace kvtest {

namespace {
void resetWorld() {
    DrawManager::ClearTable();
    CObjectManager::ClearLists();
    CObjectManager::SetPlayer(nullptr);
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
    // Data files are found in the scene's folder.
    FileManager::shutdown();
    FileManager::startup();
    FileManager::addSearchPath(m_dir.path().c_str());
    TileData::Clear();
    GraphicManager::startup();
    MapManager::startup();
    BackBuffer.bits = m_pixels.data();
    BackBuffer.width = width;
    BackBuffer.height = height;
    BackBuffer.start = BackBuffer.startColumn = BackBuffer.startRow = 0;
    BackBuffer.drawingOrigin = 0;
    DrawManager::InitCellOrder();
}

WorldScene::~WorldScene() {
    if (m_player) {
        if (!m_player->notInWorld) m_player->RemoveFromWorld();
        delete m_player;
    }
    resetWorld();
    MapManager::shutdown();
    thelightthingie::shutdown();
    CDHDCache::shutdown();
    FileManager::shutdown();
    BackBuffer.bits = nullptr;
}

void WorldScene::openData() { CDHDCache::OpenFolder(m_dir.path()); }

void WorldScene::fill(uint16_t colour) { std::fill(m_pixels.begin(), m_pixels.end(), colour); }

void WorldScene::drawAll() {
    BackBuffer.drawingOrigin = 0;
    DrawManager::DrawRect({0, 0, m_width, m_height});
}

TestPlayer* WorldScene::makePlayer(int32_t x, int32_t y, int32_t z, int32_t body) {
    if (!m_player) m_player = new TestPlayer();
    m_player->serial = 1;
    m_player->graphic = uint16_t(body);
    CObjectManager::SetPlayer(m_player);
    m_player->PlaceAt(x, y, z);
    return m_player;
}

bool WorldScene::saveBmp(const std::string& path) const { return SaveBmp555(path, m_pixels.data(), m_width, m_height); }

bool SaveBmp555(const std::string& path, const uint16_t* pixels, int32_t width, int32_t height, bool is565) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const int32_t rowBytes = (width * 3 + 3) & ~3;
    const uint32_t size = 54 + uint32_t(rowBytes) * height;
    uint8_t h[54] = {'B', 'M'};
    auto put32 = [&](int o, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[o + i] = uint8_t(v >> (8 * i));
    };
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    h[26] = 1;
    h[28] = 24;
    put32(34, uint32_t(rowBytes) * height);
    bool ok = std::fwrite(h, 1, 54, f) == 54;
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    for (int32_t y = height - 1; y >= 0 && ok; --y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint16_t p = pixels[size_t(y) * width + x];
            int r, g, b;
            if (is565) {
                r = (p >> 11) & 31, g = (p >> 6) & 31, b = p & 31;
            } else {
                r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
            }
            row[size_t(x) * 3 + 0] = uint8_t(b << 3 | b >> 2);
            row[size_t(x) * 3 + 1] = uint8_t(g << 3 | g >> 2);
            row[size_t(x) * 3 + 2] = uint8_t(r << 3 | r >> 2);
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return std::fclose(f) == 0 && ok;
}

} // namespace kvtest
