// Draws the world of an install folder as the client would show it and saves a BMP:
//   kvview FOLDER X Y Z LIGHT OUT.bmp [WIDTH HEIGHT] [plain]
// X, Y, Z: the player's cell; LIGHT: the global light level (0 day .. 31 darkest). The
// world is loaded and drawn through the real map, draw pass and light pass.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppHooks.h"
#include "core/FileManager.h"
#include "core/KVReport.h"
#include "core/Settings.h"
#include "render/BackBuffer.h"
#include "render/DrawManager.h"
#include "world/DrawPass.h"
#include "render/GraphicManager.h"
#include "render/hue.h"
#include "world/thelightthingie.h"
#include "support/Bmp16.h"
#include "support/DataCache.h"
#include "support/RunFolder.h"
#include "support/WorldScene.h"
#include "support/datagen/DemoMap.h"
#include "world/CDHDCache.h"
#include "world/CObjectManager.h"
#include "world/MapManager.h"
#include "world/TileData.h"

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: kvview FOLDER X Y Z LIGHT OUT.bmp [WIDTH HEIGHT] [plain]\n");
        return 2;
    }
    std::string folder = kvtest::fromStartFolder(argv[1]);
    if (folder.back() != '/') folder += '/';
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), z = std::atoi(argv[4]), light = std::atoi(argv[5]);
    const std::string out = kvtest::fromStartFolder(argv[6]);
    int w = 640, h = 480;
    if (argc >= 9) {
        w = std::atoi(argv[7]);
        h = std::atoi(argv[8]);
    }
    if (!((w == 640 && h == 480) || (w == 800 && h == 600))) {
        std::fprintf(stderr, "kvview: the view is 640 x 480 or 800 x 600\n");
        return 2;
    }
    ColoredLighting = !(argc >= 10 && std::string(argv[9]) == "plain");
    // As the program: the frame's world and light passes and the art come through the hooks.
    AppHooks::install();

    // The data layer finds the folder as the install folder through the registry stand-in,
    // which is the private run folder's own.
    kvtest::openDataFolder(folder);
    if (!std::filesystem::exists(folder + "tiledata.mul"))
        std::fprintf(stderr, "kvview: no tiledata.mul in %s\n", folder.c_str());
    GraphicManager::startup();
    GraphicManager::setGameplayWindowPixelWidthAndHeight(w, h);
    HueManager::startup();
    thelightthingie::startup();
    InitLightTables();
    DrawManager::startup();
    DrawManager::ClearTable();
    DrawManager::InitCellOrder();
    MapManager::startup();

    std::vector<uint16_t> pixels(size_t(w) * h, 0);
    BackBuffer.bits = pixels.data();
    BackBuffer.width = w;
    BackBuffer.height = h;

    kvtest::TestPlayer* player = new kvtest::TestPlayer();
    player->serial = 1;
    player->graphic = kvtest::DemoGraphic::MARKER;
    CObjectManager::SetPlayer(player);
    player->PlaceAt(x, y, z);
    ViewOffset.x = 22 * (x - y + 6144) - w / 2;
    ViewOffset.y = 22 * (x + y) - 4 * z - h / 2;
    MapManager::SetCenter(x, y, z, 0);
    DrawManager::UpdateRoofCutoff();
    thelightthingie::SetGlobalLightLevel(light);
    RedrawAll();
    RenderDirtyAreas();

    const bool ok = kvtest::writeBackBufferBmp(out);
    if (!ok) std::fprintf(stderr, "kvview: cannot write %s\n", out.c_str());
    player->RemoveFromWorld();
    CObjectManager::SetPlayer(nullptr);
    return ok ? 0 : 1;
}
