// Draws the synthetic demo scene through the real frame path and saves what was presented
// as a BMP: kvframe OUT.bmp [--sdl] [--fullscreen] [--hold MS] [--scroll]
//   --sdl         present through the SDL target (a window, or SDL's dummy driver) and read
//                 the presented picture back from the renderer
//   --fullscreen  present full screen (desktop size, logical 640 x 480, 5-6-5 surface)
//   --hold MS     keep presenting for MS milliseconds (to look at the window)
//   --scroll      walk a few steps first, so that the ring's start offset is not 0
//   --weather rain|snow TICKS
//                 the weather message for rain (type 0) or snow (type 2) with 70
//                 particles, then TICKS world ticks of the weather before the frame
#include "app/AppHooks.h"
#include "ingame/WeatherManager.h"
#include "platform/PresentTarget.h"
#include "render/BackBuffer.h"
#include "render/Display.h"
#include "render/GraphicManager.h"
#include "render/RenderHooks.h"
#include "support/Bmp16.h"
#include "support/DataCache.h"
#include "support/RunFolder.h"
#include "support/TempDir.h"
#include "support/datagen/DataFiles.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/render/DemoScene.h"
#include "support/render/RenderTestEnv.h"
#include "ui/CGumpManager.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

bool writeArgbBmp(const std::string& path, const std::vector<uint32_t>& argb, int w, int h) {
    std::vector<uint16_t> px(argb.size());
    for (size_t i = 0; i < argb.size(); ++i) {
        const uint32_t c = argb[i];
        px[i] = uint16_t((((c >> 19) & 31) << 10) | (((c >> 11) & 31) << 5) | ((c >> 3) & 31));
    }
    return kvtest::writeBmp16(path, px.data(), w, h, w, false);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvframe OUT.bmp [--sdl] [--fullscreen] [--hold MS] [--scroll] "
                             "[--weather rain|snow TICKS]\n");
        return 2;
    }
    const std::string out = kvtest::fromStartFolder(argv[1]);
    bool sdl = false, fullScreen = false, scroll = false;
    int holdMs = 0, weatherType = -1, weatherTicks = 0;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sdl")) sdl = true;
        else if (!std::strcmp(argv[i], "--fullscreen")) fullScreen = true;
        else if (!std::strcmp(argv[i], "--scroll")) scroll = true;
        else if (!std::strcmp(argv[i], "--hold") && i + 1 < argc) holdMs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--weather") && i + 2 < argc) {
            weatherType = !std::strcmp(argv[i + 1], "snow") ? 2 : 0;
            weatherTicks = std::atoi(argv[i + 2]);
            i += 2;
        }
    }

    kvtest::resetRenderState();
    std::unique_ptr<plat::PresentTarget> target;
    plat::MemoryPresentTarget memory;
    if (sdl) {
        target = plat::createSdlPresentTarget(nullptr, "Kelvarn Online");
        if (!target) {
            std::fprintf(stderr, "kvframe: no SDL renderer\n");
            return 1;
        }
        Display::SetPresentTarget(target.get());
    } else {
        Display::SetPresentTarget(&memory);
    }
    AppHooks::install();
    renderHooks.hasClientConnection = [] { return true; };
    if (fullScreen) {
        CreatePrimarySurface();
        if (!Display::IsFullScreenActive()) std::fprintf(stderr, "kvframe: full screen refused, staying windowed\n");
    }

    kvtest::DemoScene scene;
    kvtest::buildDemoScene(scene);
    // The weather's particles are gumps; a snowflake needs the snow arts of the demo's gump
    // art, read from a private folder.
    kvtest::TempDir weatherData;
    if (weatherType >= 0) {
        kvtest::writeGumpDemoFiles(weatherData.path());
        kvtest::writeMissingDataFiles(weatherData.path());
        kvtest::mapDataFolder(weatherData.path());
        WeatherManager::startup();
        WeatherManager::SetWeather(weatherType, 70, 0);
        for (int t = 0; t < weatherTicks; ++t) WeatherManager::Update();
    }
    GraphicManager::drawFrame();
    if (scroll) kvtest::scrollDemoView(12);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
    while (std::chrono::steady_clock::now() < until) {
        DirtyRect(ScreenRect{0, 0, 1, 1});
        GraphicManager::drawFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    bool ok;
    if (sdl) {
        std::vector<uint32_t> argb;
        int32_t w = 0, h = 0;
        ok = plat::readSdlPresentTarget(*target, argb, w, h) && writeArgbBmp(out, argb, w, h);
    } else {
        ok = kvtest::writeBmp16(out, memory.frame().data(), memory.width(), memory.height(), memory.width(),
                                memory.format() == plat::Pixel16::RGB565);
    }
    if (weatherType >= 0) {
        WeatherManager::shutdown();
        CGumpManager::FreeClosedGumps();
        kvtest::closeDataFolder();
    }
    ReleaseDirectDraw();
    Display::SetPresentTarget(nullptr);
    if (!ok) std::fprintf(stderr, "kvframe: cannot write %s\n", out.c_str());
    return ok ? 0 : 1;
}
