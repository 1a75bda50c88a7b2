// The world pass at full view size (800 x 600), each next to a memcpy of the back buffer:
// flat land, hilly (stretched) land, a dense town of statics, and the light pass with
// 0, 50 and 300 light sources.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "world/DrawPass.h"
#include "render/GraphicManager.h"
#include "world/thelightthingie.h"
#include "support/WorldScene.h"
#include "support/datagen/MapFiles.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/WorldArt.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/TileData.h"
#include "world/obj_mem.h"
#include "world/objects.h"

namespace {

// Each scene is made from data files written into the scene's own directory, then opened through
// the ordinary loaders, so the timed code works on loaded map, art and tile data. makeScene does
// all of this before a timed loop begins and centres the view on the player's cell. The redraw
// benchmarks repeat DrawRect over the whole surface, the light benchmark repeats LightPass alone,
// and the last one runs both in frame order.
constexpr int W = 800, H = 600;
constexpr int CX = 64, CY = 64;

enum class Kind { Flat, Hills, Town };

std::vector<uint8_t> solid(int w, int h, uint16_t c) { return kvtest::makeArtImage(w, h, std::vector<uint16_t>(size_t(w) * h, c)); }

// The order matters: the files must be written before openData and LoadFile read them, and the
// player and map centre are set once the data is there. The caller owns the scene and must keep it
// alive while drawing to its surface.
std::unique_ptr<kvtest::WorldScene> makeScene(Kind kind, int lights) {
    auto s = std::make_unique<kvtest::WorldScene>(W, H);
    GraphicManager::setGameplayWindowPixelWidthAndHeight(W, H);
    kvtest::MapWriter map(16, 3, 0);
    // Heights stay within -22 to 22, the sum of both amplitudes, so they fit int8_t. Cell (0, 0)
    // gets 12 * 0 + 10 * 1 = 10. Differing neighbours are what makes the land stretch.
    if (kind == Kind::Hills)
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                map.setCell(x, y, 3, int8_t(std::lround(12 * std::sin(x * 0.4) + 10 * std::cos(y * 0.3))));
    map.write(s->dir().file("map0.mul"));
    kvtest::StaticsWriter statics;
    // The 40 x 40 cells get 1,600 pieces of 1002, 1,600 of 1003 at height 40, 533 of 1000 and 320
    // of 1010, together 4,053 statics. The two remainders spread the taller pieces without random
    // numbers, so the town is the same at every run.
    if (kind == Kind::Town)
        for (int y = CY - 20; y < CY + 20; ++y)
            for (int x = CX - 20; x < CX + 20; ++x) {
                statics.add(x, y, 0, 1002);
                if ((x + y) % 3 == 0) statics.add(x, y, 0, 1000);
                if ((x * 7 + y) % 5 == 0) statics.add(x, y, 0, 1010);
                statics.add(x, y, 40, 1003);
            }
    // The fixed seed repeats the same number sequence at every run. Offsets of 0 to 23 put the
    // lamps in cells 52 to 75 on both axes, and several may share a cell.
    std::mt19937 rng(7);
    for (int i = 0; i < lights; ++i) statics.add(CX - 12 + int(rng() % 24), CY - 12 + int(rng() % 24), 0, 1020);
    statics.write(s->dir().file("staidx0.mul"), s->dir().file("statics0.mul"), 16 * 512);
    kvtest::ArtFilesWriter art;
    art.addLand(3, kvtest::makeLandTile([](int x, int y) { return uint16_t(0x0200 + ((x ^ y) & 31)); }));
    art.addItem(1000, solid(44, 100, 0x5294));
    art.addItem(1002, solid(44, 44, 0x4210));
    art.addItem(1003, solid(44, 44, 0x6000));
    art.addItem(1010, solid(50, 100, 0x0300));
    art.addItem(1020, solid(10, 60, 0x7fe0));
    art.write(s->dir().file("artidx.mul"), s->dir().file("art.mul"));
    kvtest::TextureWriter tex;
    std::vector<uint16_t> t(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) t[size_t(i)] = uint16_t(0x0100 + (i % 31));
    tex.add(1, 64, t);
    tex.write(s->dir().file("texidx.mul"), s->dir().file("texmaps.mul"));
    kvtest::TileDataWriter tiles;
    // Only the hills name a texture, and the number must match the one given to tex.add above.
    tiles.land(3).texture = kind == Kind::Hills ? 1 : 0;
    tiles.item(1000).height = 20;
    tiles.item(1003).flags = 0x10000000;
    tiles.item(1010).flags = 0x20000;
    tiles.item(1020).flags = 0x800000;
    tiles.item(1020).layer = 1;
    tiles.write(s->dir().file("tiledata.mul"));
    kvtest::LightShapeWriter shapes;
    shapes.addRound(1, 60);
    shapes.write(s->dir().file("lightidx.mul"), s->dir().file("light.mul"));
    s->openData();
    TileData::LoadFile(s->dir().file("tiledata.mul").c_str());
    thelightthingie::startup();
    s->makePlayer(CX, CY, 0, 1);
    // A cell lies at pixel 22 * (x - y + 6144), 22 * (x + y). Taking off half the view puts the
    // centre cell in the middle: for (64, 64) the offset is 134768, 2516, and the cell lands at
    // 400, 300.
    ViewOffset.x = 22 * (CX - CY + 6144) - W / 2;
    ViewOffset.y = 22 * (CX + CY) - H / 2;
    MapManager::SetCenter(MapCell(CX, CY), 0, 0);
    return s;
}

void BM_MemcpyBackBuffer(benchmark::State& state) {
    std::vector<uint16_t> a(size_t(W) * H, 1), b(size_t(W) * H);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 2);
}
BENCHMARK(BM_MemcpyBackBuffer);

// The scene is built outside the loop, so writing and loading its files is not timed. It has no
// lamps, and no light pass is run.
void redraw(benchmark::State& state, Kind kind) {
    auto scene = makeScene(kind, 0);
    for (auto _ : state) {
        DrawManager::DrawRect(scene->surface(), 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 2);
}
void BM_RedrawFlatLand(benchmark::State& state) { redraw(state, Kind::Flat); }
void BM_RedrawHillyLand(benchmark::State& state) { redraw(state, Kind::Hills); }
void BM_RedrawDenseTown(benchmark::State& state) { redraw(state, Kind::Town); }
BENCHMARK(BM_RedrawFlatLand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawHillyLand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawDenseTown)->Unit(benchmark::kMillisecond);

void BM_LightPass(benchmark::State& state) {
    auto scene = makeScene(Kind::Flat, int(state.range(0)));
    // The land is drawn once, untimed, to give the light pass a finished picture. Nothing redraws
    // it between iterations.
    DrawManager::DrawRect(scene->surface(), 0, 0);
    thelightthingie::SetGlobalLightLevel(20);
    int32_t lights = 0;
    // Counts the lights that are really listed, so the reported figure can be checked against the
    // number asked for.
    for (CObj* o = CObjectManager::lightList.head; o; o = o->lightNext) ++lights;
    for (auto _ : state) {
        thelightthingie::LightPass(scene->surface(), 0, 0);
        benchmark::ClobberMemory();
    }
    state.counters["sources"] = lights;
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 2);
}
BENCHMARK(BM_LightPass)->Arg(0)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

// The frame goal: the dense town redrawn and lit (50 lamps).
void BM_DenseTownWithLight(benchmark::State& state) {
    auto scene = makeScene(Kind::Town, 50);
    thelightthingie::SetGlobalLightLevel(20);
    for (auto _ : state) {
        DrawManager::DrawRect(scene->surface(), 0, 0);
        thelightthingie::LightPass(scene->surface(), 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 2);
}
BENCHMARK(BM_DenseTownWithLight)->Unit(benchmark::kMillisecond);

} // namespace
