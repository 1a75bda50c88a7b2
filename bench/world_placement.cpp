// One frame of placing a 1,000-entry multi (its ghosts made at the pointer's cell, the
// dirty rectangles rendered, the ghosts removed) beside the same frame without ghosts:
// the same rectangle of the view rendered with nothing placed. Goal: the ghosts add under
// 1/20 of a 50 ms frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "support/HookScope.h"
#include "support/WorldScene.h"
#include "support/datagen/MapFiles.h"
#include "support/datagen/MultiFiles.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/TileDataWriter.h"
#include "support/datagen/WorldArt.h"
#include "world/CMultiCompObj.h"
#include "world/CObjectManager.h"
#include "world/DrawPass.h"
#include "world/MapManager.h"
#include "world/MultiPreview.h"
#include "world/TileData.h"

namespace {

// Compares rendering one fixed rectangle with and without the ghosts of a multi. makeScene writes
// and loads the data and the preview, ghostArea measures the rectangle by a trial placement, and
// placementFrame marks it dirty and renders it in each iteration. Placing and removing are hung on
// the render hooks around the world passes, so their cost falls inside the timed frame. A third
// benchmark times the placing and removing alone. MultiPreview is shared state: each benchmark
// that creates it through makeScene shuts it down at its end.
constexpr int W = 640, H = 480;
constexpr int CX = 64, CY = 64;
constexpr int MULTI = 5;

std::vector<uint8_t> solid(int w, int h, uint16_t c) {
    return kvtest::makeArtImage(w, h, std::vector<uint16_t>(size_t(w) * h, c));
}

std::unique_ptr<kvtest::WorldScene> makeScene() {
    auto s = std::make_unique<kvtest::WorldScene>(W, H);
    GraphicManager::setGameplayWindowPixelWidthAndHeight(W, H);
    kvtest::MapWriter map(16, 3, 0);
    map.write(s->dir().file("map0.mul"));
    kvtest::ArtFilesWriter art;
    art.addLand(3, kvtest::makeLandTile([](int x, int y) { return uint16_t(0x0200 + ((x ^ y) & 31)); }));
    art.addItem(1000, solid(44, 90, 0x5294));
    art.addItem(1002, solid(44, 44, 0x4210));
    art.addItem(1003, solid(44, 44, 0x6000));
    art.write(s->dir().file("artidx.mul"), s->dir().file("art.mul"));
    kvtest::TileDataWriter tiles;
    tiles.item(1000).height = 20;
    tiles.write(s->dir().file("tiledata.mul"));
    // 1,000 entries: a 20 x 20 floor, walls around it and a two-level roof.
    std::vector<kvtest::MultiEntry> entries = {{1, 0, 0, 0, 0}};
    // With the entry at the origin, this floor and the level at height 40 bring the list to 1 +
    // 400 + 400 = 801.
    for (int16_t y = -10; y < 10; ++y)
        for (int16_t x = -10; x < 10; ++x) entries.push_back({1002, x, y, 0, 1});
    for (int16_t y = -10; y < 10; ++y)
        for (int16_t x = -10; x < 10; ++x) entries.push_back({1003, x, y, 40, 1});
    // Walls stand along the edges x = -10 and y = -10 only, and the corner gets two. These 40
    // pieces make 841, so the loop below adds 159 more at height 60, all in row 9, several to a
    // cell. Its first x is 841 % 20 - 10, which wraps in size_t and becomes -9 in int16_t.
    for (int16_t i = -10; i < 10 && entries.size() < 1000; ++i) {
        entries.push_back({1000, -10, i, 0, 1});
        entries.push_back({1000, i, -10, 0, 1});
    }
    while (entries.size() < 1000) entries.push_back({1003, int16_t(entries.size() % 20 - 10), 9, 60, 0});
    // Must come before openData, like the other files.
    kvtest::writeMultiFiles(s->dir().path(), {{MULTI, entries}});
    s->openData();
    TileData::LoadFile(s->dir().file("tiledata.mul").c_str());
    s->makePlayer(CX, CY, 0, 1);
    ViewOffset.x = 22 * (CX - CY + 6144) - W / 2;
    ViewOffset.y = 22 * (CX + CY) - H / 2;
    MapManager::SetCenter(MapCell(CX, CY), 0, 0);
    MultiPreview::Create();
    MultiPreview::LoadMulti(MULTI, 0, 0, 0);
    return s;
}

// The view rectangle the ghosts cover.
ScreenRect ghostArea() {
    MultiPreview::Place(FrameCell(CX, CY));
    // Starts inside out, so that the first ghost sets all four sides. With no ghost it would stay
    // so, and the result would be an empty rectangle.
    ScreenRect u{W, H, 0, 0};
    for (CMultiCompObj* g = CObjectManager::ghostList.head; g; g = g->ghostNext) {
        // screenRect is in world pixels; taking off ViewOffset turns it into view pixels, the form
        // in which the sides are clipped below.
        const ScreenRect& r = g->screenRect;
        u.left = std::min(u.left, r.left - ViewOffset.x);
        u.top = std::min(u.top, r.top - ViewOffset.y);
        u.right = std::max(u.right, r.right - ViewOffset.x);
        u.bottom = std::max(u.bottom, r.bottom - ViewOffset.y);
    }
    // The ghosts go only after the loop has read their list. Emptying the dirty list and the
    // redraw flag then lets the first timed frame start with nothing pending but its own
    // rectangle.
    MultiPreview::RemoveGhosts();
    DirtyRectList.count = 0;
    SetFullRedrawPending(false);
    return ScreenRect{std::max(u.left, 0), std::max(u.top, 0), std::min(u.right, W), std::min(u.bottom, H)};
}

void placementFrame(benchmark::State& state, bool ghosts) {
    auto scene = makeScene();
    kvtest::HookScope<RenderHooks> keep(renderHooks);
    renderHooks.drawWorld = DrawManager::DrawRect;
    // An empty light pass keeps lighting out of both frames, leaving the world drawing and the
    // ghosts to be compared.
    renderHooks.lightPass = [](const Surface&, int32_t, int32_t, bool) {};
    if (ghosts) {
        renderHooks.beforeWorldPasses = [] { MultiPreview::Place(FrameCell(CX, CY)); };
        renderHooks.afterWorldPasses = [] { MultiPreview::RemoveGhosts(); };
    } else {
        renderHooks.beforeWorldPasses = [] {};
        renderHooks.afterWorldPasses = [] {};
    }
    // Measured in both variants, even where no ghosts are drawn, so that both render the same
    // area.
    const ScreenRect area = ghostArea();
    for (auto _ : state) {
        // Marked anew in every iteration, to give each frame the same area to render.
        DirtyRect(&area);
        RenderDirtyAreas();
        benchmark::ClobberMemory();
    }
    state.counters["ghosts"] = ghosts ? double(MultiPreview::ComponentCount()) : 0.0;
    MultiPreview::Shutdown();
}

// The ghosts' own share without drawing: made, listed and taken out again.
void BM_PlaceAndRemove1000Ghosts(benchmark::State& state) {
    auto scene = makeScene();
    for (auto _ : state) {
        MultiPreview::Place(FrameCell(CX, CY));
        MultiPreview::RemoveGhosts();
        // Nothing renders in this loop, so the dirty state is dropped by hand; otherwise it would
        // carry over from one iteration to the next.
        DirtyRectList.count = 0;
        SetFullRedrawPending(false);
        benchmark::ClobberMemory();
    }
    MultiPreview::Shutdown();
}
BENCHMARK(BM_PlaceAndRemove1000Ghosts)->Unit(benchmark::kMillisecond);

void BM_PlacementFrameWithoutGhosts(benchmark::State& state) { placementFrame(state, false); }
void BM_PlacementFrameWith1000Ghosts(benchmark::State& state) { placementFrame(state, true); }
BENCHMARK(BM_PlacementFrameWithoutGhosts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlacementFrameWith1000Ghosts)->Unit(benchmark::kMillisecond);

} // namespace
