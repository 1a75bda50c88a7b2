#include "support/ui/UiData.h"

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

UiDataFolder::~UiDataFolder() { closeDataFolder(); }

} // namespace kvtest
