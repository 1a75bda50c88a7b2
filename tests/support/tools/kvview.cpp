// Draws the world of an install folder as the client would show it and saves a BMP:
//   kvview FOLDER X Y Z LIGHT OUT.bmp [WIDTH HEIGHT] [plain] [mobiles]
// X, Y, Z: the player's cell; LIGHT: the global light level (0 day .. 31 darkest);
// "mobiles" places the demo's mobiles scene around the player's cell. The
// world is started as the program starts it and drawn through the real map, draw pass and
// light pass, with the game view placed as it follows the player.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppHooks.h"
#include "app/multcli.h"
#include "core/Settings.h"
#include "platform/System.h"
#include "render/BackBuffer.h"
#include "render/GraphicManager.h"
#include "support/Bmp16.h"
#include "support/InstallFolder.h"
#include "support/RunFolder.h"
#include "support/WorldScene.h"
#include "support/render/MobileScene.h"
#include "support/datagen/DemoMap.h"
#include "world/CObjectManager.h"
#include "world/DrawPass.h"
#include "world/MapManager.h"
#include "world/PlayerView.h"
#include "world/thelightthingie.h"

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: kvview FOLDER X Y Z LIGHT OUT.bmp [WIDTH HEIGHT] [plain] [mobiles]\n");
        return 2;
    }
    std::string folder = kvtest::fromStartFolder(argv[1]);
    if (folder.back() != '/') folder += '/';
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), z = std::atoi(argv[4]), light = std::atoi(argv[5]);
    const std::string out = kvtest::fromStartFolder(argv[6]);
    int w = 640, h = 480;
    bool plain = false, mobiles = false;
    int first = 7;
    if (argc >= 9 && std::isdigit(static_cast<unsigned char>(argv[7][0]))) {
        w = std::atoi(argv[7]);
        h = std::atoi(argv[8]);
        first = 9;
    }
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        plain = plain || a == "plain";
        mobiles = mobiles || a == "mobiles";
    }
    if (!((w == 640 && h == 480) || (w == 800 && h == 600))) {
        std::fprintf(stderr, "kvview: the view is 640 x 480 or 800 x 600\n");
        return 2;
    }
    ColoredLighting = !plain;
    // As the program: the frame's world and light passes and the art come through the hooks.
    AppHooks::install();

    // The folder is the install folder, named through the registry stand-in of the tool's
    // private run folder; then the program's own start-up steps for the world view run, in
    // the program's order (the hues before the patch file, which patches hue groups).
    kvtest::useInstallFolder(folder);
    RunStartupSteps(StartupScope::WorldView, plat::atExit);
    GraphicManager::setGameplayWindowPixelWidthAndHeight(w, h);

    std::vector<uint16_t> pixels(size_t(w) * h, 0);
    BackBuffer.bits = pixels.data();
    BackBuffer.width = w;
    BackBuffer.height = h;

    kvtest::TestPlayer* player = new kvtest::TestPlayer();
    player->serial = 1;
    player->graphic = kvtest::DemoGraphic::MARKER;
    CObjectManager::SetPlayer(player);
    player->PlaceAt(x, y, z);
    ViewOffset = PlayerViewOffset(x, y, z);
    MapManager::SetCenter(x, y, z, 0);
    if (mobiles) kvtest::placeDemoMobiles(x, y, z);
    DrawManager::UpdateRoofCutoff();
    thelightthingie::SetGlobalLightLevel(light);
    RedrawAll();
    RenderDirtyAreas();

    const bool ok = kvtest::writeBackBufferBmp(out);
    if (!ok) std::fprintf(stderr, "kvview: cannot write %s\n", out.c_str());
    CObjectManager::RemoveAllButPlayer();
    player->RemoveFromWorld();
    CObjectManager::SetPlayer(nullptr);
    return ok ? 0 : 1;
}
