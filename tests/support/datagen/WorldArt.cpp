/*
 * Packs the collected art records into an index file and a data file; if writing the index fails,
 * the data file is not attempted.
 */
#include "support/datagen/WorldArt.h"

#include "support/datagen/MapFiles.h"

namespace kvtest {

bool ArtFilesWriter::write(const std::string& indexPath, const std::string& dataPath, int32_t recordCount) const {
    std::map<int32_t, IndexedItem> items;
    for (const auto& [id, rec] : m_items) items[id].data = rec;
    IndexedFiles f = BuildIndexedFiles(items, recordCount);
    return WriteFileBytes(indexPath, f.index) && WriteFileBytes(dataPath, f.data);
}

} // namespace kvtest
