// Dressed humans drawn from the animation files in a full 800 x 600 redraw (shadow, six
// equipment layers, every third one mounted), standing and seated, beside a memcpy of the
// back buffer in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "render/GraphicManager.h"
#include "support/WorldScene.h"
#include "support/datagen/AnimWriter.h"
#include "support/datagen/TileDataWriter.h"
#include "world/CMobile.h"
#include "world/CObjectManager.h"
#include "world/TileData.h"

namespace {

// Builds a crowd on flat screen coordinates and times drawAll over it, once with standing and once
// with seated figures. Animations and tile data are generated first, since the objects made
// afterwards refer to them by number. Layers, item numbers and body numbers are tied together by
// one index from 0 to 5. The objects belong to CObjectManager's world, so they are removed while
// the scene still exists.
constexpr int W = 800, H = 600;
constexpr int CX = 100, CY = 100;
constexpr int32_t CHAIR = 2895; // a seat facing south
// Entry l is the layer of item 6000 + l, which is drawn with body 600 + l. The tile data and the
// Equip calls both read this table, so they agree.
const int32_t kLayers[6] = {5, 4, 13, 3, 11, 2};

// The mobiles are plain pointers: destroying a Scene does not delete them.
struct Scene {
    std::unique_ptr<kvtest::WorldScene> world;
    std::vector<CMobile*> mobiles;
};

std::unique_ptr<Scene> makeScene(int count, bool seated) {
    auto s = std::make_unique<Scene>();
    s->world = std::make_unique<kvtest::WorldScene>(W, H);
    GraphicManager::setGameplayWindowPixelWidthAndHeight(W, H);
    kvtest::AnimFilesWriter anims;
    kvtest::FigureSpec body;
    body.width = 24;
    body.height = 60;
    body.centreX = 12;
    anims.addBody(400, {4, 25}, 1, body);
    kvtest::FigureSpec piece;
    piece.width = 20;
    piece.height = 30;
    piece.centreX = 10;
    piece.centreY = 10;
    for (int32_t l = 0; l < 6; ++l) anims.addBody(600 + l, {4, 25}, 1, piece);
    kvtest::FigureSpec horse;
    horse.width = 44;
    horse.height = 30;
    horse.centreX = 22;
    anims.addBody(470, {25}, 1, horse);
    anims.write(s->world->dir().path());
    kvtest::TileDataWriter tiles;
    for (int32_t l = 0; l < 6; ++l) tiles.item(6000 + l) = {0x400000, 1, uint8_t(kLayers[l]), 0, uint16_t(600 + l), 0, 0, 1, "piece"};
    tiles.item(6100) = {0, 1, 25, 0, 470, 0, 0, 1, "horse"};
    tiles.item(CHAIR) = {0, 1, 0, 0, 0, 0, 0, 5, "chair"};
    const kvtest::Bytes t = tiles.bytes();
    TileData::LoadFromBytes(t.data(), t.size());
    s->world->openData();
    DrawManager::ScrollCells(CX, CY);
    // CX and CY are equal, so the x - y term drops out and cell (100, 100) lands at 400, 300.
    ViewOffset.x = 22 * 6144 - W / 2;
    ViewOffset.y = 22 * 2 * CY - H / 2;
    // Forty less in x + y puts the player 880 pixels above the centre, outside the view, so it
    // does not add to the crowd.
    s->world->makePlayer(CX - 20, CY - 20, 0);
    uint32_t serial = 0x100;
    for (int i = 0; i < count; ++i) {
        // Spread over the view: columns along x - y, rows along x + y.
        const int col = i % 10 - 5, row = i / 10 - 5;
        // This gives x - y = 2 * col and x + y = 200 + 2 * row, so neighbours are 44 pixels apart
        // both ways. For i = 37, col is 2 and row is -2, giving cell (100, 96). Up to 100 mobiles
        // each get a cell of their own.
        const int x = CX + row + col, y = CY + row - col;
        CMobile* m = new CMobile(++serial, 400, 0);
        m->standing = 1;
        m->direction = uint8_t(seated ? 4 : i % 8);
        // Shifting the serial by 4 leaves 16 numbers per mobile: 0 to 5 for the layers and 15 for
        // the mount. Mobile 0x101 owns 0x40001010 to 0x40001015 and 0x4000101f, so no two items
        // share a serial.
        for (int32_t l = 0; l < 6; ++l)
            CMobile::Equip(CObjectManager::MakeObject(0x40000000u | (serial << 4) | uint32_t(l), 6000 + l, 0), m, kLayers[l]);
        if (!seated && i % 3 == 0) CMobile::Equip(CObjectManager::MakeObject(0x40000000u | (serial << 4) | 15u, 6100, 0), m, 25);
        // The chair goes into the mobile's own cell, with a serial in a range apart from the
        // equipment.
        if (seated) CObjectManager::MakeObject(0x50000000u | serial, CHAIR, 0)->PlaceAt(x, y, 0);
        m->PlaceAt(x, y, 0);
        s->mobiles.push_back(m);
    }
    return s;
}

void drawMobiles(benchmark::State& state, bool seated) {
    auto s = makeScene(int(state.range(0)), seated);
    for (auto _ : state) {
        s->world->drawAll();
        benchmark::DoNotOptimize(s->world->pixels().data());
    }
    state.counters["mobiles"] = double(state.range(0));
    // Clears the crowd so that the next run starts without it.
    CObjectManager::RemoveAllButPlayer();
}

void BM_DressedHumans(benchmark::State& state) { drawMobiles(state, false); }
void BM_SeatedHumans(benchmark::State& state) { drawMobiles(state, true); }

void BM_BackBufferMemcpy(benchmark::State& state) {
    std::vector<uint16_t> a(size_t(W) * H, 0x1234), b(size_t(W) * H);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size() * sizeof(uint16_t)));
}

} // namespace

BENCHMARK(BM_BackBufferMemcpy);
BENCHMARK(BM_DressedHumans)->Arg(10)->Arg(50)->Arg(100);
BENCHMARK(BM_SeatedHumans)->Arg(10)->Arg(50)->Arg(100);
