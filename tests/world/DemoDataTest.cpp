// The demo install folder's data files load the way the start-up loads them, patches
// included.
#include "core/Settings.h"
#include "ingame/ToolTipGump.h"
#include "render/SkipDrawHandler.h"
#include "render/hue.h"
#include "support/DataCache.h"
#include "support/InstallFolder.h"
#include "support/ReportLog.h"
#include "support/TempDir.h"
#include "support/datagen/CursorArt.h"
#include "support/datagen/DataFiles.h"
#include "support/datagen/DemoMap.h"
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

    // The demo world's own tile data and art, and the patched item beside them.
    EXPECT_EQ(TileData::GetTileFlags(kvtest::DemoGraphic::ROOF) & TileFlag::ROOF, TileFlag::ROOF);
    EXPECT_STREQ(TileData::Item(kvtest::DEMO_PATCHED_ITEM)->name, "patched post");
    EXPECT_EQ(TileData::GetHeight(kvtest::DEMO_PATCHED_ITEM), 10);
    EXPECT_EQ(TileData::GetTileFlags(kvtest::DEMO_PATCHED_ITEM), 0x200u);
    EXPECT_EQ(GetArtImage(kvtest::DemoGraphic::GRASS).size, 1012u * 2);
    EXPECT_TRUE(GetArtImage(0x4000 + kvtest::DemoGraphic::ROOF));
    const ArtImage post = GetArtImage(0x4000 + kvtest::DEMO_PATCHED_ITEM);
    ASSERT_TRUE(post);
    EXPECT_EQ(post.width(), 12);
    EXPECT_EQ(GetArtPixel(post, 5, 5), (28 << 10) | (28 << 5) | 28);
    // Gump art (file pair 11/12, the size in the extra word) and the cursor arts.
    int32_t length = 0, extra = 0;
    EXPECT_TRUE(CDHDCache::GetCacheItem(11, 12, 2600, &length, &extra));
    EXPECT_EQ(extra, (20 << 16) | 36);
    for (int32_t art = kvtest::CURSOR_FIRST_ART; art <= kvtest::CURSOR_LAST_ART; ++art)
        EXPECT_EQ(GetArtImage(art).width(), kvtest::cursorArt(art).w) << art;
    // The tooltip box refuses (fatally) pieces of other sizes: the demo's pass.
    EXPECT_TRUE(ToolTipArtsValid());
    // The reading corner's items and windows are there.
    EXPECT_EQ(TileData::GetTileFlags(kvtest::DemoGraphic::ITEM_BOARD) & TileFlag::CONTAINER, TileFlag::CONTAINER);
    EXPECT_TRUE(GetArtImage(0x4000 + kvtest::DemoGraphic::ITEM_SPELLBOOK));
    for (int32_t art : {2170, 510, 2220, 2080})
        EXPECT_TRUE(CDHDCache::GetCacheItem(11, 12, art, &length, &extra)) << art;
    // Hue group 374 is red; the group before it is as hues.mul has it.
    for (int h = 2992; h < 3000; ++h) EXPECT_EQ(HueManager::GetHueEntry(h).colors[31], 0x7c00 | (4 << 5) | 4);
    EXPECT_NE(HueManager::GetHueEntry(2991).colors[31], 0x7c00 | (4 << 5) | 4);
    kvtest::closeDataFolder();
    ResetSettingsToStartValues();
}

} // namespace
