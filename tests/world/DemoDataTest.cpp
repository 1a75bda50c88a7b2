// The demo install folder's data files load the way the start-up loads them, patches
// included.
#include "app/Settings.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "support/DataCache.h"
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"
#include "support/datagen/DemoWorld.h"
#include "world/CDHDCache.h"
#include "world/TileData.h"

#include <gtest/gtest.h>

namespace {

TEST(DemoData, LoadsWithItsPatches) {
    ResetSettingsToStartValues();
    kvtest::TempDir demo;
    ASSERT_TRUE(kvtest::writeDemoInstall(demo.path()));
    kvtest::useInstallFolder(demo.path());
    HueManager::startup();
    kvtest::ReportLog log;
    kvtest::openDataFolder(demo.path());
    // (No CD path is set up: the file manager says so; nothing of the data layer complains.)
    for (auto& r : log.reports())
        if (r.caption == kvtest::kError && r.text.rfind("FileManager::", 0) != 0) ADD_FAILURE() << r.text;
    for (int32_t f = 0; f < CDHDCache::NUM_FILES; ++f) EXPECT_TRUE(CDHDCache::isOnHardDisk(f)) << f;

    EXPECT_STREQ(TileData::Item(1)->name, "wooden crate");
    EXPECT_STREQ(TileData::Item(2)->name, "post");
    EXPECT_EQ(TileData::GetHeight(2), 20);
    EXPECT_EQ(TileData::GetLandFlags(168), 0x40u);
    EXPECT_EQ(HueManager::GetHueEntry(0).colors[31], 0x7c00 | (4 << 5) | 4);
    // Land tiles and item images come through the renderer's art source; the post is the
    // patched, lighter one.
    EXPECT_EQ(GetArtImage(3).size, 1012u * 2);
    const ArtImage post = GetArtImage(0x4000 + 2);
    ASSERT_TRUE(post);
    EXPECT_EQ(post.width(), 12);
    EXPECT_EQ(GetArtPixel(post, 5, 5), (28 << 10) | (28 << 5) | 28);
    EXPECT_TRUE(GetArtImage(0x4000 + 1));
    kvtest::closeDataFolder();
    ResetSettingsToStartValues();
}

} // namespace
