#include "support/ui/UiData.h"

#include "support/DataCache.h"
#include "support/datagen/CursorArt.h"
#include "support/datagen/WorldArt.h"

namespace kvtest {

UiDataFolder::UiDataFolder(const GumpArtWriter& gumps, bool cursors) {
    gumps.write(m_dir.path());
    if (cursors) {
        ArtFilesWriter art;
        addCursorArts(art);
        art.write(m_dir.file("artidx.mul"), m_dir.file("art.mul"));
    }
    openDataFolder(m_dir.path());
}

UiDataFolder::~UiDataFolder() { closeDataFolder(); }

} // namespace kvtest
