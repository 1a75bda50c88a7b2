/*
 * Both entry points share one routine that restarts the data-file layer on a folder. They differ
 * only in whether the tile data is read before CDHDCache starts.
 */
#include "support/DataCache.h"

#include <filesystem>

#include "core/Settings.h"
#include "support/InstallFolder.h"
#include "support/TempDir.h"
#include "support/datagen/DataFiles.h"
#include "world/CDHDCache.h"
#include "world/CVersionManager.h"
#include "world/TileData.h"

namespace kvtest {

namespace {
void open(const std::string& hd, const std::string& cd, bool tileData) {
    // An earlier opening is shut down first, so a caller may open another folder without closing.
    if (CDHDCache::isInitialised()) CDHDCache::shutdown();
    if (cd.empty() || HdUsage == MaxHD) {
        writeMissingDataFiles(hd);
    } else {
        // Files in neither place are put on the CD (a maximum install has them all on the hard disk).
        const std::string cdData = cd + "client/";
        std::filesystem::create_directories(cdData);
        TempDir stage;
        writeMissingDataFiles(stage.path());
        for (const auto& e : CDHDCache::dataFiles)
            if (!std::filesystem::exists(hd + e.name) && !std::filesystem::exists(cdData + e.name))
                std::filesystem::copy_file(stage.file(e.name), cdData + e.name);
    }
    useInstallFolder(hd, cd);
    if (tileData) TileData::LoadTileData();
    CDHDCache::startup();
    CDHDCache::Init();
    LoadVersionFile();
}
} // namespace

void openDataFolder(const std::string& hd, const std::string& cd) { open(hd, cd, true); }
void mapDataFolder(const std::string& hd, const std::string& cd) { open(hd, cd, false); }

void closeDataFolder() { CDHDCache::shutdown(); }

} // namespace kvtest
