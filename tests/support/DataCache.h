// Starts the data-file layer on a folder the way the program's start-up does: the file
// manager on the folder (and the CD folder), the tile data, CDHDCache::startup and Init,
// then LoadVersionFile. Missing data files are written as minimal stand-ins first (on the
// hard disk, or on the CD when one is given and HdUsage is not "max"), so that a test only
// writes the files it is about.
#pragma once
#include <string>

namespace kvtest {

// `hd` (and `cd`, the CD's root, whose "client/" folder holds the CD's data files) end in
// '/'. Uses the HdUsage, CacheSize and UseVerData settings as they are.
void openDataFolder(const std::string& hd, const std::string& cd = "");
// The same without reading the tile data (for callers that set up the tile tables themselves).
void mapDataFolder(const std::string& hd, const std::string& cd = "");
// CDHDCache::shutdown.
void closeDataFolder();

// Scoped form: opens in the constructor, closes in the destructor.
class DataCacheSession {
public:
    explicit DataCacheSession(const std::string& hd, const std::string& cd = "") { openDataFolder(hd, cd); }
    ~DataCacheSession() { closeDataFolder(); }
    DataCacheSession(const DataCacheSession&) = delete;
    DataCacheSession& operator=(const DataCacheSession&) = delete;
};

} // namespace kvtest
