#include "support/ui/UiData.h"

#include "core/FileManager.h"

#include "support/DataCache.h"
#include "support/datagen/CursorArt.h"
#include "support/datagen/WorldArt.h"

namespace kvtest {

UiDataFolder::UiDataFolder(const GumpArtWriter& gumps, bool cursors, void (*items)(ArtFilesWriter&)) {
    gumps.write(m_dir.path());
    if (cursors || items) {
        ArtFilesWriter art;
        if (cursors) addCursorArts(art);
        if (items) items(art);
        art.write(m_dir.file("artidx.mul"), m_dir.file("art.mul"));
    }
    openDataFolder(m_dir.path());
}

UiDataFolder::~UiDataFolder() {
    closeDataFolder();
    // The folder goes: the file manager forgets the files it opened there (a character's
    // files a test saved), whose names would otherwise lead a later open to a file that is
    // gone.
    FileManager::shutdown();
    FileManager::startup();
}

} // namespace kvtest
