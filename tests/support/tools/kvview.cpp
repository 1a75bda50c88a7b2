// Draws the world of an install folder as the client would show it and saves a BMP:
//   kvview FOLDER X Y Z LIGHT OUT.bmp [WIDTH HEIGHT] [plain] [mobiles] [effects] [--multi ID X Y Z]
//          [--ghost ID CX CY]
// X, Y, Z: the player's cell; LIGHT: the global light level (0 day .. 31 darkest);
// "mobiles" places the demo's mobiles scene around the player's cell; "effects" the demo's
// effects (fireballs in the render modes 0 to 7, hued plain and blended ones, arrows in
// eight directions, lightning, explosions), the animated banner a few ticks on and the
// circle of transparency about the player. The world is started as the program starts it
// and drawn through the real map, draw pass and light pass, with the game view placed as
// it follows the player.
//   --multi ID X Y Z  a multi item standing at X Y Z, placed as the server's item message
//                     places it (its components through UpdateMultiObject)
//   --ghost ID CX CY  the placement preview of multi ID with the pointer over cell CX CY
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
#include "world/MultiPreview.h"
#include "world/PlayerView.h"
#include "world/thelightthingie.h"
#include "world/animedit.h"
#include "render/CircleTrans.h"
#include "ui/CMissileGump.h"

namespace {

// The effects scene around the player at (x, y, z), on open ground beside the house the demo
// player stands in. The effects float at about a mobile's middle (z + 8), as the server's
// effects between mobiles do: at ground height the land of the cells in front, drawn
// after them, covers their lower corners.
void placeEffects(int x, int y, int z, int w, int h) {
    using namespace kvtest::DemoGraphic;
    auto at = [&](int dx, int dy) { return EffectPoint{int16_t(x + dx), int16_t(y + dy), int16_t(z + 8)}; };
    auto link = [](CMissileGump* e) { CGump::Link(e, nullptr); };
    // The render modes 0 .. 7 of an unhued fireball, left to right in a row below the house
    // (over grass and road).
    for (int mode = 0; mode < 8; ++mode) {
        const int k = 2 * mode - 9; // the column: dx - dy; the row: dx + dy = 7
        link(new CMissileGump(at((7 + k) / 2, (7 - k) / 2), nullptr, FIREBALL + 4, 10, 50, 0, 0, 0, mode));
    }
    // A column right of the house, top to bottom: the last frames of the two explosions,
    // then a hued fireball plain and blended.
    link(new CMissileGump(at(3, -7), nullptr, EXPLOSION + 3, 10, 50, 0, 0, 0, 0));
    link(new CMissileGump(at(4, -6), nullptr, MOBILE_EXPLOSION + 3, 10, 50, 0, 0, 0, 2));
    link(new CMissileGump(at(5, -5), nullptr, FIREBALL + 4, 10, 50, 0, 0, 38, 0));
    link(new CMissileGump(at(6, -4), nullptr, FIREBALL + 4, 10, 50, 0, 0, 38, 2));
    // Arrows flying out in eight directions from a point left of the house.
    static const int dirs[8][2] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};
    for (const auto& d : dirs)
        link(new CMissileGump(ARROW, at(-3 + d[0], 4 + d[1]), nullptr, at(-3 + 9 * d[0], 4 + 9 * d[1]), nullptr, 0, 0, 0,
                              0, 0));
    // Lightning in the grass at the left.
    link(new CMissileGump(at(-6, 7), nullptr, 0, 0));
    // The banner a few world ticks on.
    for (int t = 0; t < 5; ++t) animCrap::Update();
    // The circle about the player.
    UseCircleTrans = 1;
    CircleTrans::Init(w, h);
    CircleTrans::SetRadius(80);
    CircleTrans::SetCenter(w / 2, h / 2 - 5);
}

} // namespace

int main(int argc, char** argv) {
    // The options first; what is left are the positional arguments.
    std::vector<char*> args;
    int multi[4] = {-1, 0, 0, 0}, ghost[3] = {-1, 0, 0};
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--multi" && i + 4 < argc) {
            for (int k = 0; k < 4; ++k) multi[k] = std::atoi(argv[++i]);
        } else if (a == "--ghost" && i + 3 < argc) {
            for (int k = 0; k < 3; ++k) ghost[k] = std::atoi(argv[++i]);
        } else {
            args.push_back(argv[i]);
        }
    }
    argc = int(args.size());
    argv = args.data();
    if (argc < 7) {
        std::fprintf(stderr, "usage: kvview FOLDER X Y Z LIGHT OUT.bmp [WIDTH HEIGHT] [plain] [mobiles] [effects] "
                             "[--multi ID X Y Z] [--ghost ID CX CY]\n");
        return 2;
    }
    std::string folder = kvtest::fromStartFolder(argv[1]);
    if (folder.back() != '/') folder += '/';
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), z = std::atoi(argv[4]), light = std::atoi(argv[5]);
    const std::string out = kvtest::fromStartFolder(argv[6]);
    int w = 640, h = 480;
    bool plain = false, mobiles = false, effects = false;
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
        effects = effects || a == "effects";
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
    MapManager::SetCenter(MapCell(x, y), z, 0);
    if (mobiles) kvtest::placeDemoMobiles(x, y, z);
    if (multi[0] >= 0)
        CObjectManager::HandleMove(0x40000f00, 0x4000 + multi[0], 0, 1, MapCell(multi[1], multi[2]), multi[3], 0, 0, 0);
    DrawManager::UpdateRoofCutoff();
    thelightthingie::SetGlobalLightLevel(light);
    if (effects) placeEffects(x, y, z, w, h);
    RedrawAll();
    // The ghosts stand in the world for this one frame; the frame takes them out again.
    MultiPreview::Create();
    if (ghost[0] >= 0) {
        if (!MultiPreview::LoadMulti(ghost[0], 0, 0, 0)) std::fprintf(stderr, "kvview: multi %d has no record\n", ghost[0]);
        MultiPreview::Place(FrameCell(ghost[1], ghost[2]));
    }
    RenderDirtyAreas();
    MultiPreview::Shutdown();

    const bool ok = kvtest::writeBackBufferBmp(out);
    if (!ok) std::fprintf(stderr, "kvview: cannot write %s\n", out.c_str());
    CObjectManager::RemoveAllButPlayer();
    if (!player->notInWorld) player->RemoveFromWorld();
    CObjectManager::SetPlayer(nullptr);
    return ok ? 0 : 1;
}
