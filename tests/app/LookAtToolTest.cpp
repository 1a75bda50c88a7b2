// The look-at tool (kvview) draws a world as the program would: it starts through the
// program's own start-up steps, so that the patch file's hue groups outlive hues.mul, and
// it places the game view by the rule that follows the player.
#include "support/Bmp16.h"
#include "support/Subprocess.h"
#include "support/TempDir.h"
#include "support/datagen/DataFiles.h"
#include "support/datagen/DemoWorld.h"
#include "support/datagen/MapFiles.h"
#include "support/datagen/MulWriter.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/TileDataWriter.h"
#include "support/datagen/VerdataWriter.h"
#include "world/CVersionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kPost = 600;       // an item graphic of this test's own
constexpr int kHueEntry = 2992;  // in hue group 374; a static hued 2993 is drawn with it
constexpr int kShade = 20;       // the red channel of the post's pixels picks this shade
constexpr int kSide = 4;         // the post is a kSide x kSide square
const int kPlayer[3] = {40, 40, 5};
const int kStatic[3] = {42, 38, 0};

TEST(LookAtTool, DrawsAPatchedHueWhereTheGameViewShowsIt) {
    kvtest::TempDir install;
    const std::string& dir = install.path();
    kvtest::HuesFile file, patch;
    file.setRamp(kHueEntry, kvtest::rgb555(4, 4, 31), "file blue");
    patch.setRamp(kHueEntry, kvtest::rgb555(31, 4, 4), "patched red");
    ASSERT_TRUE(file.write(dir + "hues.mul"));
    kvtest::VerdataWriter ver;
    ver.add(VerdataFile::HUES, kHueEntry / 8, patch.groupPayload(kHueEntry / 8));
    ASSERT_TRUE(ver.write(dir + "verdata.mul"));

    kvtest::MulWriter art(0x8000);
    art.add(0x4000 + kPost, kvtest::makeArtImage(kSide, kSide, std::vector<uint16_t>(kSide * kSide, kvtest::rgb555(kShade, 0, 0))));
    ASSERT_TRUE(art.write(dir + "artidx.mul", dir + "art.mul"));
    kvtest::TileDataWriter tiles;
    tiles.item(kPost).height = 1;
    tiles.item(kPost).name = "post";
    ASSERT_TRUE(tiles.write(dir + "tiledata.mul"));
    // Land without art: the view is black but for the post.
    ASSERT_TRUE(kvtest::MapWriter(16).write(dir + "map0.mul"));
    kvtest::StaticsWriter statics;
    statics.add(kStatic[0], kStatic[1], int8_t(kStatic[2]), kPost, kHueEntry + 1);
    ASSERT_TRUE(statics.write(dir + "staidx0.mul", dir + "statics0.mul", 16 * 512));
    ASSERT_TRUE(kvtest::writeMissingDataFiles(dir));

    const uint32_t patched = kvtest::bmpColour(patch.entry(kHueEntry).colors[kShade], false);
    ASSERT_NE(patched, kvtest::bmpColour(file.entry(kHueEntry).colors[kShade], false));

    struct Case {
        int w, h;
    } cases[] = {{640, 480}, {800, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const std::string out = dir + "view" + std::to_string(c.w) + ".bmp";
        kvtest::Subprocess tool(KV_VIEW_EXE, dir, {},
                                {dir, std::to_string(kPlayer[0]), std::to_string(kPlayer[1]), std::to_string(kPlayer[2]),
                                 "0", out, std::to_string(c.w), std::to_string(c.h)});
        ASSERT_TRUE(tool.wait(20000)) << "the tool did not end";
        ASSERT_EQ(tool.exitCode(), 0) << tool.stderrText();
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(kvtest::readBmp24(out, w, h, px));
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);

        // The game view's top-left is the player's cell's top corner less (w/2 - 1, h/2 - 23);
        // an item's image has its bottom 43 pixels below its cell's top corner, centred on it.
        const int viewX = 22 * (kPlayer[0] - kPlayer[1] + 6144) - (c.w / 2 - 1);
        const int viewY = 22 * (kPlayer[0] + kPlayer[1]) - 4 * kPlayer[2] - (c.h / 2 - 23);
        const int left = 22 * (kStatic[0] - kStatic[1] + 6144) - kSide / 2 - viewX;
        const int top = 22 * (kStatic[0] + kStatic[1]) - 4 * kStatic[2] + 43 - kSide - viewY;
        ASSERT_TRUE(left > 0 && top > 0 && left + kSide < w && top + kSide < h);
        for (int y = top - 1; y <= top + kSide; ++y)
            for (int x = left - 1; x <= left + kSide; ++x) {
                const bool inside = x >= left && x < left + kSide && y >= top && y < top + kSide;
                const uint32_t p = px[size_t(y) * size_t(w) + size_t(x)];
                if (inside) EXPECT_EQ(p, patched) << x << "," << y;
                else EXPECT_NE(p, patched) << x << "," << y;
            }
    }
}

// The effects scene of the demo install: effects, the animated banner and the circle of
// transparency change the picture; the scene is saved for a person to look at.
TEST(LookAtTool, DrawsTheEffectsScene) {
    kvtest::TempDir install;
    const std::string& dir = install.path();
    ASSERT_TRUE(kvtest::writeDemoInstall(dir));
    std::vector<std::vector<uint32_t>> pictures;
    for (const char* scene : {"", "effects"}) {
        const std::string out = dir + "scene" + scene + ".bmp";
        std::vector<std::string> args = {dir, "57", "56", "0", "0", out, "640", "480", "plain"};
        if (*scene) args.push_back(scene);
        kvtest::Subprocess tool(KV_VIEW_EXE, dir, {}, args);
        ASSERT_TRUE(tool.wait(20000)) << "the tool did not end";
        ASSERT_EQ(tool.exitCode(), 0) << tool.stderrText();
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(kvtest::readBmp24(out, w, h, px));
        ASSERT_EQ(w, 640);
        pictures.push_back(px);
    }
    size_t changed = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) changed += pictures[0][i] != pictures[1][i];
    EXPECT_GT(changed, 2000u);
}

} // namespace
