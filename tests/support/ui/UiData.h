// The data files the gump and mouse tests read: gump art from a GumpArtWriter and the
// cursor arts (art.mul), written into a temporary install folder and opened through the
// data cache as the start-up opens them. Closes the cache at the end.
#pragma once
#include "support/TempDir.h"
#include "support/datagen/GumpArtWriter.h"
#include "support/datagen/WorldArt.h"

namespace kvtest {

class UiDataFolder {
public:
    // `items` adds item art to art.mul (written then even without the cursors).
    explicit UiDataFolder(const GumpArtWriter& gumps, bool cursors = true, void (*items)(ArtFilesWriter&) = nullptr);
    ~UiDataFolder();
    UiDataFolder(const UiDataFolder&) = delete;
    UiDataFolder& operator=(const UiDataFolder&) = delete;
    const std::string& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
};

} // namespace kvtest
