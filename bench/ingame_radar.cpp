// The radar over the demo town: Render of the 5010 frame with 300 world objects around the
// player, beside a memcpy of the picture it makes (rotatedFrame); and 500 objects placed in
// the world in one tick with the radar open (each placement asks for a new picture).
#include "app/GumpHooksSetup.h"
#include "ingame/CRadarGump.h"
#include "render/hue.h"
#include "support/DataCache.h"
#include "support/TempDir.h"
#include "support/WorldScene.h"
#include "support/datagen/DemoWorld.h"
#include "support/render/RenderTestEnv.h"
#include "support/ui/TestGumps.h"
#include "ui/CGumpManager.h"
#include "ui/UiHooks.h"
#include "world/CObjectManager.h"
#include "world/thelightthingie.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The scene the three benchmarks share. Each builds its own as a local, so nothing placed by one
// is left for the next. The destructor body runs before the members are destroyed, so player and
// demo still exist while the world and the data folder let go of them.
struct RadarWorld {
    kvtest::TempDir demo;
    kvtest::TestPlayer player;
    CRadarGump* radar = nullptr;
    RadarWorld() {
        kvtest::resetRenderState(800, 600);
        kvtest::resetGumps();
        kvtest::writeDemoInstall(demo.path());
        kvtest::openDataFolder(demo.path());
        HueManager::startup();
        InitLightTables();
        player.serial = 1;
        CObjectManager::SetPlayer(&player);
        player.x = 64;
        player.y = 64;
        // The objects stand in rows of 48, seven tiles apart, around the player at 64, 64: number
        // 299 gets x = 40 + 11 = 51 and y = 40 + 6 * 7 = 82.
        for (uint32_t i = 0; i < 300; ++i) {
            CDynamicObj* o = CObjectManager::MakeObject(0x40001000 + i, 1040 + int32_t(i % 4), 0);
            o->PlaceAt(40 + int32_t(i % 48), 40 + int32_t(i / 48) * 7, 0);
        }
        radar = CRadarGump::Make(0, 0, 5010);
        // Make may give null; radar then stays null and each benchmark has to test it before use.
        if (radar) CGump::Link(radar, nullptr);
    }
    ~RadarWorld() {
        kvtest::resetGumps();
        CObjectManager::RemoveAllButPlayer();
        // The registered player is a member of this struct, so the pointer is cleared before that
        // member dies.
        CObjectManager::SetPlayer(nullptr);
        kvtest::closeDataFolder();
    }
};

void BM_RadarRender(benchmark::State& state) {
    RadarWorld w;
    if (!w.radar) {
        state.SkipWithError("no radar");
        return;
    }
    for (auto _ : state) {
        w.radar->Render();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RadarRender)->Unit(benchmark::kMicrosecond);

void BM_RadarFrameMemcpy(benchmark::State& state) {
    RadarWorld w;
    if (!w.radar) {
        state.SkipWithError("no radar");
        return;
    }
    const FrameBitmap& frame = *w.radar->RotatedFrame();
    // Sized from the radar's own frame, so the copy moves exactly the picture's bytes.
    std::vector<uint16_t> copy(frame.pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.pixels.data(), copy.size() * 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RadarFrameMemcpy)->Unit(benchmark::kMicrosecond);

void BM_RadarFiveHundredPlacements(benchmark::State& state) {
    RadarWorld w;
    if (!w.radar) {
        state.SkipWithError("no radar");
        return;
    }
    InstallRadarHooks();
    std::vector<CDynamicObj*> objects;
    // The objects are made once, outside the timing; only placing them and the update are
    // measured. Their serials start at 0x40002000, clear of the scene's 0x40001000 to 0x4000112B.
    for (uint32_t i = 0; i < 500; ++i) objects.push_back(CObjectManager::MakeObject(0x40002000 + i, 1041, 0));
    for (auto _ : state) {
        // Rows of 60 from y = 90, below the scene's last row at 82: number 499 goes to x = 30 + 19
        // = 49, y = 90 + 8 = 98.
        for (size_t i = 0; i < objects.size(); ++i) objects[i]->PlaceAt(30 + int32_t(i % 60), 90 + int32_t(i / 60), 0);
        // The tick's update.
        uiHooks.radarUpdate(w.radar);
        state.PauseTiming();
        // Taken out with the clock stopped, so that the next round places the same objects anew.
        for (CDynamicObj* o : objects) o->RemoveFromWorld();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RadarFiveHundredPlacements)->Unit(benchmark::kMillisecond);

} // namespace
