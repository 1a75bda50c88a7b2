/*
 * Hands one folder path to the writer of each data format in turn and joins their results into a
 * single success flag. The folder is created first because the writers put their files straight
 * into it. Most writers are skipped once something has failed, while two run regardless, and a
 * failure leaves the files already written in place.
 */
#include "support/datagen/DemoWorld.h"
#include "support/datagen/ConfigFiles.h"
#include "support/datagen/CreationFiles.h"
#include "support/datagen/DataFiles.h"
#include "support/datagen/DemoMobiles.h"
#include "support/datagen/DesktopFiles.h"
#include "support/datagen/DemoMap.h"
#include "support/datagen/SkillFiles.h"
#include "support/datagen/FontFiles.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/datagen/RenderData.h"
#include "support/datagen/LanguageFiles.h"
#include "support/datagen/MpegWriter.h"
#include "support/datagen/MultiFiles.h"
#include "support/datagen/QmWriter.h"
#include "support/datagen/ReaderFiles.h"
#include "support/datagen/SoundFiles.h"

#include <filesystem>

namespace kvtest {

bool writeDemoInstall(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = !ec;
    // Each data format adds its demo files here, one call a format.
    ok = ok && writeDemoConfig(folder);
    ok = ok && writeRenderDemoFiles(folder);
    ok = ok && writeFontDemoFiles(folder);
    ok = ok && writeWorldDemoFiles(folder);
    ok = ok && writeReaderDemoFiles(folder);
    ok = ok && writeDemoAnimFiles(folder);
    ok = ok && writeGumpDemoFiles(folder);
    ok = ok && writeMultiDemoFiles(folder);
    ok = ok && writeSkillDemoFiles(folder);
    // With the call on the left of && this runs even after an earlier failure, and the old flag
    // still counts: true && false stays false.
    ok = writeDemoLanguageSet(folder) && ok;
    ok = ok && writeCreationDemoFiles(folder);
    ok = ok && writeKeyNames(folder);
    ok = ok && writeDemoSounds(folder);
    ok = ok && writeDemoIntro(folder);
    ok = ok && writeDemoIntroMpeg(folder);
    // Verdata, and stand-ins for the data files no writer made: keep last.
    ok = writeDemoDataFiles(folder) && ok;
    return ok;
}

} // namespace kvtest
